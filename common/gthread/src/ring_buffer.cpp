/*
 * Keeps fixed-size records in a circular block by moving two byte offsets, read and write, through
 * the area between begin and end. The advance functions move only the positions; copying the
 * records is left to the users, who reach them by offset. The holder owns the block and its mutex,
 * but neither allocating nor advancing takes the lock, so callers must hold it around a whole
 * operation.
 */
#include "gthread/ring_buffer.h"

#include "gthread/GThread.h"

#include "win/sync.h"

#include <new>

namespace {
constexpr DWORD header_size = sizeof(ring_buffer);

// Applies a pending growth of the ring's end after a wrap or a clamp.
void apply_extension(ring_buffer* ring) {
    if (ring->end_extension != 0) {
        ring->end += ring->end_extension;
        ring->end_extension = 0;
    }
}
} // namespace

ring_buffer* ring_buffer::init(DWORD recordSize, DWORD count, ring_buffer* header) {
    header->begin = header_size;
    // The spare record keeps a full ring distinct from an empty one. Three records of 8 bytes give
    // an end of 24 + 8 * 4 = 56.
    header->end = header_size + recordSize * (count + 1);
    header->read = header_size;
    header->write = header_size;
    header->record_size = recordSize;
    header->end_extension = 0;
    return header;
}

int ring_buffer::read_advance(ring_buffer* ring, DWORD n) {
    if (ring->read == ring->write)
        return 0;
    // Advancing by all waiting records or more empties the ring; the reader never passes the
    // writer, however large n is.
    if (n >= ring_buffer_count(ring)) {
        ring->read = ring->write;
        apply_extension(ring);
        return 1;
    }
    const std::uint64_t step = static_cast<std::uint64_t>(n) * ring->record_size;
    std::uint64_t read = ring->read + step;
    if (ring->read < ring->write) {
        // Fewer records than are waiting: stays below the writer without wrapping.
        ring->read = static_cast<DWORD>(read);
        return 1;
    }
    if (read < ring->end) {
        ring->read = static_cast<DWORD>(read);
        return 1;
    }
    // The overshoot is measured against the old end, so the extension may be applied only
    // afterwards. With begin 24, end 56, read 48, write 32 and 8-byte records, two are waiting;
    // advancing by one gives 56, which wraps to 24.
    ring->read = static_cast<DWORD>(ring->begin + (read - ring->end));
    apply_extension(ring);
    return 1;
}

int ring_buffer::write_advance(ring_buffer* ring, DWORD n) {
    const std::uint64_t area = ring->end - ring->begin;
    if (area == 0)
        return 1;
    // Wraps modulo the area, so even an advance beyond the ring stays inside it.
    const std::uint64_t offset =
        (ring->write - ring->begin + static_cast<std::uint64_t>(n) * ring->record_size) % area;
    // The reader is not looked at: a write that lands on the read position makes the ring count as
    // empty.
    ring->write = static_cast<DWORD>(ring->begin + offset);
    return 1;
}

DWORD ring_buffer_count(const ring_buffer* ring) {
    if (ring->record_size == 0)
        return 0;
    if (ring->read <= ring->write)
        return (ring->write - ring->read) / ring->record_size;
    // Wrapped: the records up to the end plus those from begin to the writer. Read 48, write 32,
    // begin 24 and end 56 give (8 + 8) / 8 = 2.
    return (ring->end - ring->read + ring->write - ring->begin) / ring->record_size;
}

DWORD ring_buffer_contiguous(const ring_buffer* ring) {
    if (ring->record_size == 0)
        return 0;
    if (ring->read <= ring->write)
        return (ring->write - ring->read) / ring->record_size;
    return (ring->end - ring->read) / ring->record_size;
}

mutex_holder::mutex_holder() : mutex(CreateMutex(nullptr, FALSE, nullptr)) {}

mutex_holder::~mutex_holder() {
    if (mutex)
        CloseHandle(mutex);
}

void mutex_holder::lock() {
    // A stop leaves by exception before the mutex is taken. The constructor of ring_lock is then
    // unfinished, so its destructor does not release a mutex that was never held.
    gthread_wait(mutex);
}

void mutex_holder::unlock() {
    ReleaseMutex(mutex);
}

bool mutex_holder::allocate(DWORD recordSize, DWORD count, bool exact) {
    // Widened before the addition, as a count of 0xFFFFFFFF plus one would wrap to 0 in 32 bits.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(recordSize) * (static_cast<std::uint64_t>(count) + 1);
    if (m_block) {
        const DWORD area = ring->end - ring->begin;
        if (area < needed || (exact && area != needed)) {
            m_block.reset();
            m_block_size = 0;
            ring = nullptr;
        }
    }
    if (recordSize == 0 || needed + header_size > 0xFFFFFFFFu) {
        m_block.reset();
        m_block_size = 0;
        ring = nullptr;
        return false;
    }
    if (!m_block) {
        m_block.reset(new (std::nothrow) BYTE[needed + header_size]);
        if (!m_block)
            return false;
        m_block_size = static_cast<std::size_t>(needed + header_size);
    }
    // A kept block is set up anew as well: its waiting records are dropped and its end follows the
    // new count, while block_size still tells the full block.
    ring = ring_buffer::init(recordSize, count, ::new (m_block.get()) ring_buffer{});
    return true;
}
