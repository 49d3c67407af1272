#pragma once
// A ring of fixed-size records kept in one block: a 24-byte header followed by room for
// count + 1 records (read == write means empty, so at most count records are held). Positions
// are byte offsets from the start of the header. The ring takes no lock; its users serialise.

#include "win/handle.h"
#include "win/windef.h"

#include <cstddef>
#include <memory>

struct ring_buffer {
    DWORD begin;         // first byte of the record area
    DWORD end;           // one past the last byte of the record area
    DWORD read;          // the oldest record
    DWORD write;         // where the next record goes
    DWORD record_size;   // bytes per record
    DWORD end_extension; // growth of end applied by the next wrapping read advance

    // Fills the header for an empty ring of count records; the block must hold
    // 24 + recordSize * (count + 1) bytes.
    static ring_buffer* init(DWORD recordSize, DWORD count, ring_buffer* header);
    // 0 on an empty ring; else moves the oldest record on by n records (never past the writer).
    static int read_advance(ring_buffer* ring, DWORD n);
    // Moves the write position on by n records, wrapping; writers make room first.
    static int write_advance(ring_buffer* ring, DWORD n);

    BYTE* at(DWORD position) { return reinterpret_cast<BYTE*>(this) + position; }
};
static_assert(sizeof(ring_buffer) == 24);
static_assert(offsetof(ring_buffer, record_size) == 16);

// Records waiting to be read.
DWORD ring_buffer_count(const ring_buffer* ring);
// Records readable from the read position without wrapping.
DWORD ring_buffer_contiguous(const ring_buffer* ring);

// Owns one ring's block, with a mutex for the ring's users.
class mutex_holder {
public:
    mutex_holder();
    ~mutex_holder();
    mutex_holder(const mutex_holder&) = delete;
    mutex_holder& operator=(const mutex_holder&) = delete;

    // Makes an empty ring for count records. An existing block is kept when its record area is
    // large enough (and, with exact, of exactly the needed size); else it is replaced. False,
    // with no ring held, when memory runs out or the size does not fit the 32-bit header.
    bool allocate(DWORD recordSize, DWORD count, bool exact);
    // One ring operation at a time. On a GThread's own thread a stop while waiting ends the thread.
    void lock();
    void unlock();

    // Bytes of the block held (0 when none).
    std::size_t block_size() const { return m_block_size; }

    ring_buffer* ring = nullptr; // null until allocated
    HANDLE mutex = nullptr;      // unnamed, not owned initially

private:
    std::unique_ptr<BYTE[]> m_block;
    std::size_t m_block_size = 0;
};

// Holds a ring's mutex for one ring operation.
class ring_lock {
public:
    explicit ring_lock(mutex_holder& holder) : m_holder(holder) { m_holder.lock(); }
    ~ring_lock() { m_holder.unlock(); }
    ring_lock(const ring_lock&) = delete;
    ring_lock& operator=(const ring_lock&) = delete;

private:
    mutex_holder& m_holder;
};
