#pragma once
// The session's frame queue: blocks of the 59-byte information record followed by the payload,
// in delivery order, under a lock of their own.

#include "win/windef.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class dvrFrameQueue {
public:
    static constexpr std::size_t default_limit = 2880;

    explicit dvrFrameQueue(std::size_t limit = default_limit) : limit_(limit) {}

    // 1 stored, 0 refused (over the limit, shorter than a record, or no memory). Audio goes before
    // the first later frame unless that is the oldest one; everything else is appended.
    int push(const BYTE* block, std::size_t length);
    // The same for a block built by the caller, taken over without a copy (left as it was when
    // refused), with the clock reading at which it came in.
    int push(std::vector<BYTE>&& block, std::uint32_t arrival = 0);
    // 1 with the oldest block moved into `buffer` (and its arrival clock into `arrival` when
    // given); 0 when empty. What `buffer` held before is kept as a spare for `spare`.
    int pop(std::vector<BYTE>& buffer, std::uint32_t* arrival = nullptr);
    // An empty buffer for the next block: a spare one handed back by pop when there is one, so a
    // steady stream reuses a few buffers instead of allocating one a frame.
    std::vector<BYTE> spare();
    // Frame time of the newest block less that of the oldest, in milliseconds.
    int span() const;
    void clear();
    std::size_t size() const;

private:
    struct entry {
        std::vector<BYTE> block;
        std::uint32_t arrival = 0;
    };
    int spanLocked() const;
    int insertLocked(entry&& e);

    // Spare buffers kept at most, and the largest kept (a rare big key frame's is let go): enough to
    // ride out the queue's swings over a round of 16 channels without freeing buffers and
    // allocating them again.
    static constexpr std::size_t spare_count = 32;
    static constexpr std::size_t spare_capacity = 256 * 1024;

    const std::size_t limit_;
    mutable std::mutex lock_; // guards blocks_ and spares_
    std::deque<entry> blocks_;
    std::vector<std::vector<BYTE>> spares_;
};
