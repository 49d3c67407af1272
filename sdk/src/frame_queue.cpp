#include "frame_queue.h"

#include "frame_info.h"

#include <algorithm>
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

void dvrFrameQueue::setLimits(std::size_t byte_limit, int jump_ms) {
    std::lock_guard<std::mutex> guard(lock_);
    byte_limit_ = byte_limit;
    jump_ms_ = jump_ms;
}

namespace {
// A block's record and the largest payload a frame has.
constexpr std::size_t largest_block = tirvan::frame_info_size + TIRVAN_RAW_BUFFER_SIZE;
} // namespace

int dvrFrameQueue::insertLocked(entry&& e) {
    if (blocks_.size() > limit_ || e.block.size() > byte_limit_ - std::min(bytes_, byte_limit_)) {
        refused_ = true;
        return 0;
    }
    // Within one largest block of the bound, the next one may be refused: a steady stream whose
    // buffer fits the bound never comes here, only a burst that outruns the reader.
    if (bytes_ + e.block.size() + largest_block > byte_limit_) {
        refused_ = true;
    }
    const std::int64_t t = tirvan::frame_time_ms(e.block.data());
    const std::int64_t step = t - last_time_;
    e.jump =
        have_last_ && !blocks_.empty() && (step > jump_ms_ || step < -static_cast<std::int64_t>(jump_ms_));
    have_last_ = true;
    last_time_ = t;
    bytes_ += e.block.size();
    jumps_ += e.jump ? 1 : 0;
    const BYTE channel = e.block[0];
    if (e.block[1] == tirvan::kind_key && channel < channel_count) {
        ++keys_[channel];
    }
    auto at = blocks_.end();
    if (e.block[1] == tirvan::kind_audio) {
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
    removedLocked(blocks_.front());
    buffer.swap(blocks_.front().block);
    std::vector<BYTE> old = std::move(blocks_.front().block);
    blocks_.pop_front();
    afterRemovalLocked();
    keepSpareLocked(std::move(old));
    return 1;
}

namespace {
bool is_video(BYTE kind) {
    return kind != tirvan::kind_audio && !tirvan::is_control_kind(kind);
}
} // namespace

int dvrFrameQueue::channelWithKeyLocked(int from) const {
    for (int i = 0; i < channel_count; ++i) {
        const int c = ((from % channel_count + channel_count) % channel_count + i) % channel_count;
        if (keys_[c] > 0) {
            return c;
        }
    }
    return -1;
}

int dvrFrameQueue::channelWithKey(int from) const {
    std::lock_guard<std::mutex> guard(lock_);
    return channelWithKeyLocked(from);
}

int dvrFrameQueue::takeNewestKey(int from, std::vector<BYTE>& buffer, std::uint32_t* arrival) {
    std::lock_guard<std::mutex> guard(lock_);
    const int channel = channelWithKeyLocked(from);
    if (channel < 0) {
        return -1;
    }
    std::size_t key = blocks_.size();
    while (key > 0 &&
           !(blocks_[key - 1].block[0] == channel && blocks_[key - 1].block[1] == tirvan::kind_key)) {
        --key;
    }
    if (key-- == 0) {
        return -1; // the count and the blocks disagree: never so while both change under the lock
    }
    if (arrival != nullptr) {
        *arrival = blocks_[key].arrival;
    }
    // The channel's older video, all older audio and the key frame leave; control frames keep their
    // order. Audio older than the picture handed out is late sound: kept, it would pile up before the
    // newest key frames taken past it until the queue is full and refuses every new frame.
    std::vector<BYTE> old;
    std::size_t kept = 0;
    for (std::size_t i = 0; i <= key; ++i) {
        entry& e = blocks_[i];
        if (i == key || e.block[1] == tirvan::kind_audio || (e.block[0] == channel && is_video(e.block[1]))) {
            removedLocked(e);
            jumps_ -= e.jump ? 1 : 0;
            if (i == key) {
                buffer.swap(e.block);
                old = std::move(e.block);
            } else {
                keepSpareLocked(std::move(e.block));
            }
        } else {
            if (kept != i) {
                blocks_[kept] = std::move(e);
            }
            ++kept;
        }
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(kept),
                  blocks_.begin() + static_cast<std::ptrdiff_t>(key + 1));
    afterRemovalLocked();
    keepSpareLocked(std::move(old));
    return channel;
}

void dvrFrameQueue::afterRemovalLocked() {
    // A burst stays one until it has drained to half the bound, or it would look short again after
    // each pop and its backlog be handed out frame by frame.
    if (bytes_ <= byte_limit_ / 2) {
        refused_ = false;
    }
    if (!blocks_.empty() && blocks_.front().jump) {
        // The times jump at the oldest block: from it on they run on again.
        blocks_.front().jump = false;
        --jumps_;
    }
}

void dvrFrameQueue::keepSpareLocked(std::vector<BYTE>&& old) {
    if (old.capacity() > 0 && old.capacity() <= spare_capacity && spares_.size() < spare_count) {
        old.clear();
        try {
            spares_.push_back(std::move(old));
        } catch (const std::bad_alloc&) {
            // not kept: freed on the way out
        }
    }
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

void dvrFrameQueue::removedLocked(const entry& e) {
    bytes_ -= e.block.size();
    const BYTE channel = e.block[0];
    if (e.block[1] == tirvan::kind_key && channel < channel_count) {
        --keys_[channel];
    }
}

void dvrFrameQueue::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    blocks_.clear();
    bytes_ = 0;
    jumps_ = 0;
    refused_ = false;
    have_last_ = false;
    keys_.fill(0);
}

std::size_t dvrFrameQueue::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return blocks_.size();
}

std::size_t dvrFrameQueue::bytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
}

int dvrFrameQueue::keyFrames(int channel) const {
    std::lock_guard<std::mutex> guard(lock_);
    return channel >= 0 && channel < channel_count ? keys_[channel] : 0;
}

bool dvrFrameQueue::nextOf(int channel, next_frame& next) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const entry& e : blocks_) {
        if (e.block[0] == channel) {
            next.kind = e.block[1];
            next.time = tirvan::frame_time_ms(e.block.data());
            next.arrival = e.arrival;
            return true;
        }
    }
    return false;
}

dvrFrameQueue::status dvrFrameQueue::look() const {
    std::lock_guard<std::mutex> guard(lock_);
    status s;
    s.blocks = blocks_.size();
    s.bytes = bytes_;
    s.frame_span = spanLocked();
    s.jumped = jumps_ > 0;
    s.full = refused_;
    if (!blocks_.empty()) {
        s.oldest_arrival = blocks_.front().arrival;
        s.arrival_span = static_cast<std::int32_t>(blocks_.back().arrival - blocks_.front().arrival);
    }
    return s;
}
