#include "frame_queue.h"

#include "frame_info.h"

#include <new>

int dvrFrameQueue::push(const BYTE* block, std::size_t length) {
    if (block == nullptr || length < tirvan::frame_info_size) {
        return 0;
    }
    try {
        std::vector<BYTE> copy = spare();
        copy.assign(block, block + length);
        return push(std::move(copy));
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int dvrFrameQueue::push(std::vector<BYTE>&& block, std::uint32_t arrival) {
    if (block.size() < tirvan::frame_info_size) {
        return 0;
    }
    try {
        std::lock_guard<std::mutex> guard(lock_);
        entry e{std::move(block), arrival};
        const int stored = insertLocked(std::move(e));
        if (stored == 0) {
            block = std::move(e.block); // a refused block stays with the caller
        }
        return stored;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int dvrFrameQueue::insertLocked(entry&& e) {
    if (blocks_.size() > limit_) {
        return 0;
    }
    auto at = blocks_.end();
    if (e.block[1] == tirvan::kind_audio) {
        const std::int64_t t = tirvan::frame_time_ms(e.block.data());
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
            if (tirvan::frame_time_ms(it->block.data()) >= t) {
                if (it != blocks_.begin()) {
                    at = it;
                }
                break;
            }
        }
    }
    blocks_.insert(at, std::move(e));
    return 1;
}

int dvrFrameQueue::pop(std::vector<BYTE>& buffer, std::uint32_t* arrival) {
    std::lock_guard<std::mutex> guard(lock_);
    if (blocks_.empty()) {
        return 0;
    }
    if (arrival != nullptr) {
        *arrival = blocks_.front().arrival;
    }
    buffer.swap(blocks_.front().block);
    std::vector<BYTE> old = std::move(blocks_.front().block);
    blocks_.pop_front();
    if (old.capacity() > 0 && old.capacity() <= spare_capacity && spares_.size() < spare_count) {
        old.clear();
        try {
            spares_.push_back(std::move(old));
        } catch (const std::bad_alloc&) {
            // not kept: freed on the way out
        }
    }
    return 1;
}

std::vector<BYTE> dvrFrameQueue::spare() {
    std::lock_guard<std::mutex> guard(lock_);
    if (spares_.empty()) {
        return {};
    }
    std::vector<BYTE> b = std::move(spares_.back());
    spares_.pop_back();
    return b;
}

int dvrFrameQueue::spanLocked() const {
    if (blocks_.size() < 2) {
        return 0;
    }
    return static_cast<int>(tirvan::frame_time_ms(blocks_.back().block.data()) -
                            tirvan::frame_time_ms(blocks_.front().block.data()));
}

int dvrFrameQueue::span() const {
    std::lock_guard<std::mutex> guard(lock_);
    return spanLocked();
}

void dvrFrameQueue::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    blocks_.clear();
}

std::size_t dvrFrameQueue::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return blocks_.size();
}
