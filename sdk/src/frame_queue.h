#pragma once
// The session's frame queue: blocks of the 59-byte information record followed by the payload,
// in delivery order, under a lock of their own.

#include "win/windef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class dvrFrameQueue {
public:
    static constexpr std::size_t default_limit = 2880;
    // Bytes of blocks held at most: a burst of large frames cannot take more than this.
    static constexpr std::size_t default_byte_limit = 32u << 20;
    // A step in frame times of more than this between one pushed frame and the next is a jump of
    // the recorder's clock (or a gap in a recording), not the passing of time.
    static constexpr int default_jump_ms = 5000;

    explicit dvrFrameQueue(std::size_t limit = default_limit) : limit_(limit) {}

    // The byte bound and the jump step from now on.
    void setLimits(std::size_t byte_limit, int jump_ms);

    // 1 stored, 0 refused (over the limit of blocks or of bytes, shorter than a record, or no
    // memory). Audio goes before the first later frame unless that is the oldest one; everything
    // else is appended.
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
    std::size_t bytes() const;
    // Key frames (kind 1) of a channel that are queued.
    int keyFrames(int channel) const;
    // The oldest queued frame of a channel: its kind, frame time and arrival clock.
    struct next_frame {
        BYTE kind = 0;
        std::int64_t time = 0;
        std::uint32_t arrival = 0;
    };
    bool nextOf(int channel, next_frame& next) const;
    // The first channel from `from` on, in turn, that has a key frame queued; -1 when none has.
    int channelWithKey(int from) const;
    // The first channel from `from` on, in turn, that has a key frame queued: its newest key frame is
    // moved into `buffer` (its arrival clock into `arrival` when given), as pop does, and every older
    // video frame of the channel and every older audio frame is dropped; control frames stay. Answers
    // the channel, or -1 when no channel has a key frame queued.
    int takeNewestKey(int from, std::vector<BYTE>& buffer, std::uint32_t* arrival = nullptr);

    // What the queue holds, taken at once.
    struct status {
        std::size_t blocks = 0;
        std::size_t bytes = 0;
        int frame_span = 0;   // as span()
        bool jumped = false;  // the frame times jump somewhere after the oldest block
        int arrival_span = 0; // arrival clock of the newest block less that of the oldest
        std::uint32_t oldest_arrival = 0;
        // A push was refused, or came within one largest block of the byte bound, and the queue has
        // not drained to half the bound since.
        bool full = false;
    };
    status look() const;

private:
    struct entry {
        std::vector<BYTE> block;
        std::uint32_t arrival = 0;
        bool jump = false; // its frame time jumped from the frame pushed before it
    };
    int spanLocked() const;
    int channelWithKeyLocked(int from) const;
    int insertLocked(entry&& e);
    void removedLocked(const entry& e);
    // After blocks left: a burst over, the times running on from the oldest block, and the buffer
    // of a block that was handed out kept as a spare.
    void afterRemovalLocked();
    void keepSpareLocked(std::vector<BYTE>&& old);

    // Spare buffers kept at most, and the largest kept (a rare big key frame's is let go): enough to
    // ride out the queue's swings over a round of 16 channels without freeing buffers and
    // allocating them again.
    static constexpr std::size_t spare_count = 32;
    static constexpr std::size_t spare_capacity = 256 * 1024;
    static constexpr int channel_count = 16;

    const std::size_t limit_;
    mutable std::mutex lock_; // guards everything below
    std::size_t byte_limit_ = default_byte_limit;
    int jump_ms_ = default_jump_ms;
    std::deque<entry> blocks_;
    std::vector<std::vector<BYTE>> spares_;
    std::size_t bytes_ = 0;
    int jumps_ = 0; // blocks after the oldest whose time jumped
    bool refused_ = false;
    bool have_last_ = false;
    std::int64_t last_time_ = 0; // frame time of the block pushed last
    std::array<int, channel_count> keys_{};
};
