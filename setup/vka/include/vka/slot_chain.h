#pragma once
// The record's chained slot tables (groups, users, the event action lists): a head byte holds the
// slot number of the first entry and byte 0 of every slot the number of the next, 255 ending the
// chain. Row k of a page is the k-th entry of the chain. The recorder's chains may be damaged, so
// every walk stops at 255, at a slot number the table does not have, or after as many steps as the
// table has slots; nothing outside the table is ever read or written.

#include "setup/record_layout.h"
#include "setup/record_view.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vka {

class slot_chain {
public:
    static constexpr std::uint8_t END = 255;

    // `head` is the head byte's block, `entries` the slots' array (byte 0 of each its next byte).
    slot_chain(setup::record_view record, const setup::layout_block& head, const setup::layout_block& entries);

    int slot_count() const { return static_cast<int>(m_count); }
    // The slot numbers in chain order, as far as the chain can be followed.
    std::vector<int> walk() const;
    // The slot of the k-th entry (counted from 0), -1 when the chain has no such entry.
    int entry(int k) const;
    // The slot of the last entry, -1 when the chain is empty or has no end within the table.
    int last() const;
    // Whether the chain is empty or ends at 255 within the table: only such a chain may grow.
    bool sound() const;
    // The lowest slot whose next byte is 255 and that is not the chain's last entry, -1 when none is.
    int lowest_free() const;
    // Links the lowest free slot at the end of a sound chain, zeroed but for its next byte 255, and
    // answers it; -1 with nothing written when the chain is not sound or the table is full.
    int append();
    // Unlinks the k-th entry (its predecessor or the head takes its next) and sets its next byte to
    // 255; its other bytes stay. Answers the slot, -1 with nothing written when there is no such entry.
    int unlink(int k);

    // The record offset of a slot's first byte (slot numbers the table has).
    std::size_t slot_offset(int slot) const { return m_first + static_cast<std::size_t>(slot) * m_stride; }
    std::size_t slot_size() const { return m_size; }

private:
    std::uint8_t next_of(int slot) const { return m_record.u8(slot_offset(slot)); }
    // The slot number a link names, -1 for the end or a number the table lacks.
    int follow(std::uint8_t link) const { return link < m_count ? link : -1; }

    setup::record_view m_record;
    std::size_t m_head;
    std::size_t m_first;
    std::size_t m_stride;
    std::size_t m_size;
    std::size_t m_count;
};

} // namespace vka
