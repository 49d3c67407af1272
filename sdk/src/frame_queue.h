#pragma once
// The session's frame queue: blocks of the 59-byte information record followed by the payload,
// in delivery order, under a lock of their own.

#include "win/windef.h"

#include <cstddef>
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
    // 1 with the oldest block moved into `buffer`; 0 when empty.
    int pop(std::vector<BYTE>& buffer);
    // Frame time of the newest block less that of the oldest, in milliseconds.
    int span() const;
    void clear();
    std::size_t size() const;

private:
    int spanLocked() const;

    const std::size_t limit_;
    mutable std::mutex lock_; // guards blocks_
    std::deque<std::vector<BYTE>> blocks_;
};
