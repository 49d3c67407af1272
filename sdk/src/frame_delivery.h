#pragma once
// Delivery of queued frames to the caller: live buffering, dropping of late live video, sequence
// checks, pacing per channel at the playback speed, and decoding on the caller's thread.

#include "frame_queue.h"
#include "frame_info.h"
#include "tirvan_settings.h"

#include "tirvan/decode_slots.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tirvan {

// The pacing clock in milliseconds (low 32 bits) and the 1-ms wait between pacing checks; tests
// give a simulated clock whose wait advances it.
struct delivery_clock {
    std::function<std::uint32_t()> now;
    std::function<void()> sleep_1ms;
    static delivery_clock system();
};

class frame_delivery {
public:
    static constexpr int channel_count = 16;

    explicit frame_delivery(delivery_clock clock = delivery_clock::system());
    frame_delivery(const frame_delivery&) = delete;
    frame_delivery& operator=(const frame_delivery&) = delete;

    // Takes the 16 decoder slots of the session's channels.
    void allocDecoderSlots() { decoders_.allocDecoderSlots(); }

    // Receive side: builds the record and queues the block; 1 stored, 0 dropped.
    int queueFrame(const _sZRV_FRAME_HEADER& header, const BYTE* payload, int zone, int dst);
    int span() const { return queue_.span(); }
    std::size_t queued() const { return queue_.size(); }
    std::size_t queuedBytes() const { return queue_.bytes(); }
    // The most bytes queued at once since the stream started.
    std::size_t peakBytes() const { return peak_bytes_; }
    // Frames, and key frames, handed to the decoder since the stream started.
    long long decodes() const { return decodes_; }
    long long keyDecodes() const { return key_decodes_; }
    // Key frames of a channel that are queued.
    int queuedKeyFrames(int channel) const { return queue_.keyFrames(channel); }

    // Live frames passed over without a picture (late, replaced by a newer key frame of their channel,
    // after a break in their channel's sequence, or that the decoder gave no picture for) are handed out
    // too when on: their payload and raw record as any frame's, the picture record's size 0 and no
    // picture; and so is the backlog's sound, late to be played. Behind, the backlog then goes in the
    // order it came instead of being skipped, so that a caller that saves what comes misses nothing the
    // recorder sent. Off by default.
    void handOutUnseen(bool on) { hand_out_unseen_ = on; }

    // A new stream: queue emptied, queue-long flag and pacing reset; a wait under way gives up.
    void reset();
    // A stop or teardown: the queue emptied and a wait under way given up.
    void clear();
    // Gives up a wait under way, at once and from any thread; what is queued stays.
    void abortWaits() { ++aborts_; }

    // One frame per call: the picture or audio size (above 0), 0 for a control frame or a frame handed
    // out without a picture, -1 when nothing was delivered. Frames dropped without decoding are passed over
    // within the call, so -1 means nothing was ready, or a decoded frame gave no picture. Never writes more
    // than TIRVAN_RAW_BUFFER_SIZE into raw and TIRVAN_PICTURE_BUFFER_SIZE into out. A pacing wait lasts at
    // most the pacing gap and ends at once when `stopped` becomes non-zero or the stream is stopped, reset or
    // torn down.
    int getFrame(char* raw, _sZRV_FRAME_INFO* rawInfo, char* out, _sZRV_FRAME_INFO* frameInfo, bool live,
                 bool forward, int speed, const std::atomic<int>* stopped = nullptr);
    // True when the frame is due now. A channel's time base starts at the clock its first frame
    // came in (`arrival`), so frames that waited in the queue before that frame was delivered are
    // behind and go at once instead of keeping the wait as a lasting delay. Without an arrival the
    // frame counts as having come in now.
    bool paceFrame(int channel, std::int64_t timestamp, bool forward, int speed);
    bool paceFrame(int channel, std::int64_t timestamp, bool forward, int speed, std::uint32_t arrival);
    void resetPacing(int channel);
    // The decode options the channel's last accepted video frame set.
    decode_option lastOption(int channel) const;

private:
    struct pacing {
        bool first = true;
        std::int32_t interval = 0;
        std::uint32_t base_clock = 0;
        std::uint32_t last_release = 0;
        std::int64_t last_timestamp = 0;
        std::int64_t first_timestamp = 0;
    };

    // Live frames are handed out once the queue holds the live buffer, or its oldest frame waited
    // that long (a clock that stands or went back never makes the span), or it fills up.
    static bool liveReady(const dvrFrameQueue::status& q, std::uint32_t now, const settings& cfg);
    // Behind: more than the late drop queued by frame time (by arrival where the times jump) or by
    // the oldest frame's wait, or a queue filling up. Behind, live video goes as key frames only: the
    // newest of each channel in turn, everything older of that channel (and all older audio) dropped
    // with it.
    static bool late(const dvrFrameQueue::status& q, std::uint32_t now, const settings& cfg);
    // The next frame into block_: the next channel's newest key frame when asked (behind, unless the
    // frames passed over are handed out) and one is queued; otherwise the oldest.
    bool take(bool newest_key, std::uint32_t& arrival);
    // What becomes of a frame taken: decoded (or handed out as it is: audio, control); passed over
    // unseen, a whole frame of the recorder's that is not decoded; or dropped, nothing to hand out.
    enum class verdict { deliver, unseen, drop };
    // Video frames of no channel and empty ones are dropped; live frames skipped as unseen and frames
    // that break their channel's sequence are unseen. `chosen`: behind, the channel whose newest key
    // frame is shown next (-1: any channel's newest).
    verdict passOver(const _sZRV_FRAME_INFO& rec, std::uint32_t arrival, bool live, bool behind, int chosen);
    // A live frame nobody will see: an inter frame behind; a key frame that a key frame of its channel
    // queued after it replaces at once (one from the same burst, or any newer one while behind), with the
    // frames that depend on it; behind, a key frame of another channel than the chosen one.
    bool skipUnseen(const _sZRV_FRAME_INFO& rec, std::uint32_t arrival, bool behind, int chosen);
    // Frames of one channel that came in within this of each other came in one burst: no recorder
    // sends a channel's pictures this fast.
    static constexpr std::int32_t burst_ms = 10;

    delivery_clock clock_;
    dvrFrameQueue queue_;
    std::atomic<std::uint64_t> aborts_{0}; // raised to give up waits under way
    std::atomic<std::size_t> peak_bytes_{0};
    std::atomic<long long> decodes_{0};
    std::atomic<long long> key_decodes_{0};
    std::mutex delivery_lock_; // held from a pop to the return: the popped block, pacing, sequence, decoders
    std::vector<BYTE> block_;
    std::array<bool, channel_count> skip_to_key_{}; // a key frame of the channel was skipped
    int turn_ = 0; // behind, the channel whose newest key frame is shown next (when it has one)
    // Handing out what is passed over: the channel whose newest key frame the backlog is gone through
    // to (-1: none), whether a round of the channels is under way, and the channels shown in it.
    int catch_up_ = -1;
    bool in_round_ = false;
    std::uint32_t served_ = 0;
    // Behind since the queue last ran dry: the live buffer is not waited for.
    std::atomic<bool> skipped_ahead_{false};
    std::atomic<bool> hand_out_unseen_{false};
    std::array<std::int32_t, channel_count> sequence_;
    std::array<decode_option, channel_count> options_{};
    std::array<pacing, channel_count> pacing_{};
    session_decoders decoders_;
};

} // namespace tirvan
