/*
 * Exercises a ring of fixed-size records whose positions are byte offsets into one block, and the
 * mutex_holder that allocates the block and guards it. The two helpers act as writer and reader:
 * add() appends a numbered record and contents() reads the numbers back in order, so a test can
 * tell which records survived. The area holds one record more than the capacity asked for, because
 * equal read and write offsets mean empty and a full ring must look different. The last test
 * checks the lock rather than the records.
 */
#include "gthread/ring_buffer.h"

#include "gthread/GThread.h"
#include "test_support/wait.h"

#include "win/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The writers' rule: make room by dropping the oldest record, then copy and advance.
void add(ring_buffer* ring, DWORD capacity, DWORD value) {
    // Room is made before the copy, so the write position never catches up with the read position,
    // which would make a full ring count as empty.
    if (ring_buffer_count(ring) >= capacity)
        ring_buffer::read_advance(ring, 1);
    // The value fills only the first four bytes, so the rest of a longer record is cleared of what
    // an earlier lap left there.
    std::memset(ring->at(ring->write), 0, ring->record_size);
    std::memcpy(ring->at(ring->write), &value, sizeof value);
    ring_buffer::write_advance(ring, 1);
}

// The readers' way: the contiguous records from the read position, then the rest from begin.
std::vector<DWORD> contents(ring_buffer* ring) {
    std::vector<DWORD> out;
    DWORD count = ring_buffer_count(ring), first = ring_buffer_contiguous(ring);
    for (DWORD i = 0; i < count; ++i) {
        // With read at 36, end at 44 and 4-byte records, first is 2: records 0 and 1 come from 36
        // and 40, records 2 and 3 from 24 and 28.
        DWORD pos =
            i < first ? ring->read + i * ring->record_size : ring->begin + (i - first) * ring->record_size;
        DWORD v;
        std::memcpy(&v, ring->at(pos), sizeof v);
        out.push_back(v);
    }
    return out;
}

} // namespace

TEST(RingBuffer, EventRingHolds256RecordsAndDropsTheOldest) {
    mutex_holder holder;
    ASSERT_NE(holder.mutex, nullptr);
    // A zero timeout succeeds at once only if nobody owns the new mutex; the release then undoes
    // this acquisition.
    EXPECT_EQ(WaitForSingleObject(holder.mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(holder.mutex);
    ASSERT_TRUE(holder.allocate(108, 256, false));
    // 24 bytes of header plus 257 records of 108 bytes: 24 + 27756 = 27780.
    EXPECT_EQ(holder.block_size(), 27780u);
    ring_buffer* ring = holder.ring;
    EXPECT_EQ(ring->begin, 24u);
    EXPECT_EQ(ring->end, 27780u);
    EXPECT_EQ(ring->read, 24u);
    EXPECT_EQ(ring->write, 24u);
    EXPECT_EQ(ring->record_size, 108u);
    for (DWORD i = 0; i < 256; ++i)
        add(ring, 256, i);
    EXPECT_EQ(ring_buffer_count(ring), 256u);
    add(ring, 256, 256);
    auto held = contents(ring);
    ASSERT_EQ(held.size(), 256u);
    EXPECT_EQ(held.front(), 1u) << "record 0 was dropped";
    EXPECT_EQ(held.back(), 256u);
}

TEST(RingBuffer, CountsAndReadsAcrossTheWrap) {
    mutex_holder holder;
    ASSERT_TRUE(holder.allocate(4, 4, true)); // area of 5 records: bytes 24..44
    ring_buffer* ring = holder.ring;
    for (DWORD i = 0; i < 4; ++i)
        add(ring, 4, i);
    EXPECT_EQ(ring_buffer::read_advance(ring, 3), 1);
    for (DWORD i = 4; i < 7; ++i)
        add(ring, 4, i);
    // Seven records were written in all: the first five fill offsets 24 to 44, and the last two go
    // to 24 and 28.
    EXPECT_EQ(ring->write, 32u) << "wrapped";
    EXPECT_EQ(ring->read, 36u);
    EXPECT_EQ(ring_buffer_count(ring), 4u);
    EXPECT_EQ(ring_buffer_contiguous(ring), 2u);
    EXPECT_EQ(contents(ring), (std::vector<DWORD>{3, 4, 5, 6}));
    EXPECT_EQ(ring_buffer::read_advance(ring, 3), 1);
    // From 36 three records on: 40, then the wrap to 24, then 28, which leaves only the record at
    // 28.
    EXPECT_EQ(ring->read, 28u) << "the reader wrapped too";
    EXPECT_EQ(contents(ring), (std::vector<DWORD>{6}));
}

TEST(RingBuffer, ReadAdvanceClampsAtTheWriterAndRefusesAnEmptyRing) {
    // `consumed` is used twice: that many records are read and then as many are written again. For
    // {4, 3, 5} this leaves four records with read at 36 and write at 32, so an advance of 5 has
    // to stop at the fourth.
    struct {
        DWORD written, consumed, advance;
    } const cases[] = {
        {3, 0, 3}, {3, 0, 10}, {3, 0, 0xFFFFFFFF}, // read before write
        {4, 3, 5}, {4, 3, 4},                      // read after a wrapped write (see above)
    };
    for (auto& c : cases) {
        mutex_holder holder;
        ASSERT_TRUE(holder.allocate(4, 4, false));
        ring_buffer* ring = holder.ring;
        for (DWORD i = 0; i < c.written; ++i)
            add(ring, 4, i);
        ring_buffer::read_advance(ring, c.consumed);
        for (DWORD i = 0; i < c.consumed; ++i)
            add(ring, 4, i);
        EXPECT_EQ(ring_buffer::read_advance(ring, c.advance), 1);
        EXPECT_EQ(ring->read, ring->write) << c.advance;
        EXPECT_EQ(ring_buffer_count(ring), 0u);
        // A refused advance must leave both offsets as they were, so they are saved for
        // comparison.
        DWORD read = ring->read, write = ring->write;
        EXPECT_EQ(ring_buffer::read_advance(ring, 1), 0);
        EXPECT_EQ(ring->read, read);
        EXPECT_EQ(ring->write, write);
    }
}

TEST(RingBuffer, AllocateReusesOrReplacesTheBlock) {
    struct {
        DWORD count;
        bool exact;
        std::size_t block; // after a first allocation of 108-byte records, count 256
    } const cases[] = {
        {256, true, 27780},
        {100, false, 27780},          // smaller: reused
        {100, true, 108 * 101 + 24},  // exact and different: replaced
        {300, false, 108 * 301 + 24}, // larger: replaced
    };
    for (auto& c : cases) {
        mutex_holder holder;
        ASSERT_TRUE(holder.allocate(108, 256, false));
        // One pending record makes the reset visible: without it the count would be 0 even if
        // allocate() left a reused block's offsets alone.
        holder.ring->write = holder.ring->begin + 108; // not empty
        ASSERT_TRUE(holder.allocate(108, c.count, c.exact));
        EXPECT_EQ(holder.block_size(), c.block) << c.count << c.exact;
        // The end follows the requested count even in a reused block: for 100 records it is 10932
        // while the block keeps its 27780 bytes.
        EXPECT_EQ(holder.ring->end, 24u + 108 * (c.count + 1));
        EXPECT_EQ(ring_buffer_count(holder.ring), 0u) << "re-initialised empty";
    }
    mutex_holder holder;
    EXPECT_FALSE(holder.allocate(0, 10, false));
    EXPECT_FALSE(holder.allocate(0x10000, 0x10000, false)) << "does not fit the 32-bit header";
    EXPECT_EQ(holder.ring, nullptr);
    EXPECT_EQ(holder.block_size(), 0u);
}

// A worker waiting for a ring's lock is ended by its stop; once released, the lock serves again.
TEST(RingBuffer, StopEndsAWorkerWaitingForTheLock) {
    // Declared before the worker, so the state that the thread points to outlives the GThread
    // object.
    struct shared {
        mutex_holder holder;
        std::atomic<int> state{0}; // 1: waiting, 2: got the lock
    } s;
    s.holder.lock();
    GThread worker;
    ASSERT_TRUE(worker.start(
        [](GThread*, void* data) {
            auto* p = static_cast<shared*>(data);
            p->state = 1;
            ring_lock lock(p->holder);
            p->state = 2;
            return 0;
        },
        &s));
    ASSERT_TRUE(test_support::wait_until([&] { return s.state.load() == 1; }))
        << "the worker waits on the lock";
    EXPECT_TRUE(worker.stop());
    // Still 1: the worker never got past the ring_lock line, although the lock is free only after
    // the unlock below.
    EXPECT_EQ(s.state.load(), 1);
    s.holder.unlock();
    ring_lock again(s.holder);
    EXPECT_NE(s.holder.mutex, nullptr);
}
