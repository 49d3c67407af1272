/*
 * Keeps a linked list inside the record's bytes: a head byte holds the first slot's number, each
 * slot's first byte the next one, and END closes the chain. Reading a damaged chain just stops
 * early, while append asks sound() first and refuses. Positions k count along the chain, slots
 * count in the table.
 */
#include "vka/slot_chain.h"

namespace vka {

// Capping the count at END keeps each slot number below the END marker.
slot_chain::slot_chain(setup::record_view record, const setup::layout_block& head, const setup::layout_block& slots)
    : m_record(record), m_head(head.offset), m_first(slots.offset), m_stride(slots.stride),
      m_size(slots.size), m_count(slots.count < END ? slots.count : END) {}

std::vector<int> slot_chain::walk() const {
    std::vector<int> slots;
    for (int s = follow(m_record.u8(m_head)); s >= 0 && slots.size() < m_count; s = follow(next_of(s)))
        slots.push_back(s);
    return slots;
}

int slot_chain::entry(int k) const {
    if (k < 0)
        return -1;
    const std::vector<int> slots = walk();
    return static_cast<std::size_t>(k) < slots.size() ? slots[static_cast<std::size_t>(k)] : -1;
}

bool slot_chain::sound() const {
    std::uint8_t link = m_record.u8(m_head);
    // Two slots need up to three reads: 0, 1, END passes at step 2, while 0, 1, 0 fails there as a
    // loop.
    for (std::size_t steps = 0; steps <= m_count; ++steps) {
        if (link == END)
            return true;
        const int s = follow(link);
        if (s < 0 || steps == m_count)
            return false;
        link = next_of(s);
    }
    return false;
}

int slot_chain::last() const {
    if (!sound())
        return -1;
    const std::vector<int> slots = walk();
    return slots.empty() ? -1 : slots.back();
}

int slot_chain::lowest_free() const {
    if (m_record.u8(m_head) == END)
        return m_count > 0 ? 0 : -1; // an empty table starts at slot 0
    // The tail carries END just as a free slot does, so it has to be left out.
    const int tail = last();
    for (int s = 0; s < slot_count(); ++s)
        if (s != tail && next_of(s) == END)
            return s;
    return -1;
}

int slot_chain::append() {
    if (!sound())
        return -1;
    const int slot = lowest_free();
    if (slot < 0 || !m_record.contains(slot_offset(slot), m_size))
        return -1;
    const int tail = last();
    if (tail < 0)
        m_record.set_u8(m_head, static_cast<std::uint8_t>(slot));
    else
        m_record.set_u8(slot_offset(tail), static_cast<std::uint8_t>(slot));
    for (std::uint8_t& b : m_record.bytes(slot_offset(slot), m_size))
        b = 0;
    // A link of zero would point at slot 0, so END goes in after the clearing.
    m_record.set_u8(slot_offset(slot), END);
    return slot;
}

int slot_chain::unlink(int k) {
    const std::vector<int> slots = walk();
    if (k < 0 || static_cast<std::size_t>(k) >= slots.size())
        return -1;
    const int slot = slots[static_cast<std::size_t>(k)];
    const std::uint8_t next = next_of(slot);
    if (k == 0)
        m_record.set_u8(m_head, next);
    else
        m_record.set_u8(slot_offset(slots[static_cast<std::size_t>(k) - 1]), next);
    // END marks the slot free for lowest_free; its other bytes stay until append clears them.
    m_record.set_u8(slot_offset(slot), END);
    return slot;
}

} // namespace vka
