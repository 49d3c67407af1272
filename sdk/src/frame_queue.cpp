#include "frame_queue.h"

#include "frame_info.h"

#include <new>

int dvrFrameQueue::push(const BYTE* block, std::size_t length) {
    if (block == nullptr || length < tirvan::frame_info_size) {
        return 0;
    }
    try {
        std::vector<BYTE> copy(block, block + length);
        std::lock_guard<std::mutex> guard(lock_);
        if (blocks_.size() > limit_) {
            return 0;
        }
        auto at = blocks_.end();
        if (block[1] == tirvan::kind_audio) {
            const std::int64_t t = tirvan::frame_time_ms(block);
            for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
                if (tirvan::frame_time_ms(it->data()) >= t) {
                    if (it != blocks_.begin()) {
                        at = it;
                    }
                    break;
                }
            }
        }
        blocks_.insert(at, std::move(copy));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int dvrFrameQueue::pop(std::vector<BYTE>& buffer) {
    std::lock_guard<std::mutex> guard(lock_);
    if (blocks_.empty()) {
        return 0;
    }
    buffer.swap(blocks_.front());
    blocks_.pop_front();
    return 1;
}

int dvrFrameQueue::spanLocked() const {
    if (blocks_.size() < 2) {
        return 0;
    }
    return static_cast<int>(tirvan::frame_time_ms(blocks_.back().data()) -
                            tirvan::frame_time_ms(blocks_.front().data()));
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
