#include "frame_delivery.h"

#include "tirvan_settings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace tirvan {

delivery_clock delivery_clock::system() {
    return {[] {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
                return static_cast<std::uint32_t>(ms.count());
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }};
}

frame_delivery::frame_delivery(delivery_clock clock) : clock_(std::move(clock)) {
    sequence_.fill(-1);
}

int frame_delivery::queueFrame(const _sZRV_FRAME_HEADER& header, const BYTE* payload, int zone, int dst) {
    if (header.channel >= channel_count || header.payload_size > TIRVAN_RAW_BUFFER_SIZE ||
        (payload == nullptr && header.payload_size > 0)) {
        return 0;
    }
    const _sZRV_FRAME_INFO info = buildFrameInfo(header, zone, dst);
    const auto* record = reinterpret_cast<const BYTE*>(&info);
    try {
        // Built in a buffer the queue hands back from delivered frames, and moved in.
        std::vector<BYTE> block = queue_.spare();
        block.reserve(frame_info_size + header.payload_size);
        block.assign(record, record + frame_info_size);
        if (header.payload_size > 0) {
            block.insert(block.end(), payload, payload + header.payload_size);
        }
        const settings cfg = get_settings();
        const std::uint32_t now = clock_.now();
        queue_.setLimits(cfg.frame_queue_bytes, cfg.pace_gap_ms);
        const int stored = queue_.push(std::move(block), now);
        const std::size_t bytes = queue_.bytes();
        std::size_t peak = peak_bytes_;
        while (bytes > peak && !peak_bytes_.compare_exchange_weak(peak, bytes)) {
        }
        return stored;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void frame_delivery::reset() {
    queue_.clear();
    abortWaits(); // a delivery still waiting on the old stream's clock gives up
    std::lock_guard<std::mutex> guard(delivery_lock_);
    for (int c = 0; c < channel_count; ++c) {
        resetPacing(c);
    }
    skip_to_key_.fill(false);
    turn_ = 0;
    catch_up_ = -1;
    in_round_ = false;
    served_ = 0;
    skipped_ahead_ = false;
    peak_bytes_ = 0;
    decodes_ = 0;
    key_decodes_ = 0;
}

void frame_delivery::clear() {
    abortWaits();
    queue_.clear();
}

namespace {

// At its bound: the queue is filling faster than anyone takes from it (the queue keeps this until a
// burst has drained to half its bytes).
bool filling(const dvrFrameQueue::status& q) {
    return q.full;
}

} // namespace

bool frame_delivery::liveReady(const dvrFrameQueue::status& q, std::uint32_t now, const settings& cfg) {
    if (q.blocks == 0) {
        return false;
    }
    const int span = q.jumped ? q.arrival_span : q.frame_span;
    const auto waited = static_cast<std::int32_t>(now - q.oldest_arrival);
    return span >= cfg.live_buffer_ms || waited >= cfg.live_buffer_ms || filling(q);
}

bool frame_delivery::late(const dvrFrameQueue::status& q, std::uint32_t now, const settings& cfg) {
    if (q.blocks == 0) {
        return false;
    }
    const int span = q.jumped ? q.arrival_span : q.frame_span;
    const auto waited = static_cast<std::int32_t>(now - q.oldest_arrival);
    return span > cfg.late_drop_ms || waited > cfg.late_drop_ms || filling(q);
}

bool frame_delivery::skipUnseen(const _sZRV_FRAME_INFO& rec, std::uint32_t arrival, bool behind, int chosen) {
    const int ch = rec.channel;
    if (behind && rec.frame_kind == kind_inter) {
        return true;
    }
    if (rec.frame_kind == kind_key || rec.frame_kind == kind_reference) {
        // The channel's next frame replaces this one before anyone sees it when it is a key frame of
        // no later time that came in the same burst (a flood of key frames with one time); behind, so
        // does any newer key frame of the channel, and it waits for its channel's turn; so would it
        // everything decoded from this one.
        dvrFrameQueue::next_frame next;
        skip_to_key_[ch] =
            (behind && (queue_.keyFrames(ch) > 0 || (chosen >= 0 && chosen != ch))) ||
            (queue_.nextOf(ch, next) && next.kind == kind_key && next.time <= frame_time_ms(rec) &&
             static_cast<std::int32_t>(next.arrival - arrival) < burst_ms);
        return skip_to_key_[ch];
    }
    return skip_to_key_[ch] && rec.frame_kind == kind_inter;
}

frame_delivery::verdict frame_delivery::passOver(const _sZRV_FRAME_INFO& rec, std::uint32_t arrival,
                                                 bool live, bool behind, int chosen) {
    if (is_control_kind(rec.frame_kind) || rec.frame_kind == kind_audio) {
        return verdict::deliver;
    }
    const int ch = rec.channel;
    if (ch >= channel_count) {
        return verdict::drop;
    }
    if (live && skipUnseen(rec, arrival, behind, chosen)) {
        return verdict::unseen;
    }
    if (rec.stream_type == 1 || rec.stream_type == 6) {
        // After a gap, 0 or a key frame starts the count again: a key frame needs none of the lost
        // frames, and waiting for the byte to wrap would throw away up to 255 good frames.
        const int s = static_cast<int>(rec.sequence & 0xFF);
        if (s != 0 && s != sequence_[ch] + 1 && rec.frame_kind != kind_key) {
            return verdict::unseen;
        }
        sequence_[ch] = s;
    }
    return rec.frame_kind == kind_empty ? verdict::drop
                                        : verdict::deliver; // an empty frame: nothing to decode
}

bool frame_delivery::take(bool newest_key, std::uint32_t& arrival) {
    if (newest_key) {
        // Each channel in turn is handed its newest key frame, so none waits for the others' backlog
        // nor for a round that ends before its turn.
        const int channel = queue_.takeNewestKey(turn_, block_, &arrival);
        if (channel >= 0) {
            turn_ = (channel + 1) % channel_count;
            return true;
        }
    }
    return queue_.pop(block_, &arrival) != 0;
}

void frame_delivery::resetPacing(int channel) {
    if (channel < 0 || channel >= channel_count) {
        return;
    }
    pacing& p = pacing_[channel];
    p.first = true;
    p.interval = 0;
    p.base_clock = 0;
    p.last_release = 0;
    p.first_timestamp = 0;
}

decode_option frame_delivery::lastOption(int channel) const {
    return channel >= 0 && channel < channel_count ? options_[channel] : decode_option{};
}

bool frame_delivery::paceFrame(int channel, std::int64_t ts, bool forward, int speed) {
    return paceFrame(channel, ts, forward, speed, clock_.now());
}

bool frame_delivery::paceFrame(int channel, std::int64_t ts, bool forward, int speed, std::uint32_t arrival) {
    if (channel < 0 || channel >= channel_count) {
        return true;
    }
    pacing& p = pacing_[channel];
    const std::uint32_t now = clock_.now();
    if (speed < 1) {
        speed = 1;
    }
    const std::int64_t step = (forward ? ts - p.last_timestamp : p.last_timestamp - ts) / speed;
    const int gap = std::max(get_settings().pace_gap_ms, 0);
    if (!p.first && (step > gap || step < -static_cast<std::int64_t>(gap))) {
        // The recorder's clock jumped (or the recording has a gap): a new time base from here.
        p.first = true;
    }
    if (p.first) {
        p.first_timestamp = p.last_timestamp = ts;
        // An arrival after now (a clock that went back) starts the base now.
        p.base_clock = static_cast<std::int32_t>(now - arrival) >= 0 ? arrival : now;
        p.last_release = now;
        p.first = false;
        return true;
    }
    const std::int64_t due_media = p.first_timestamp + static_cast<std::uint32_t>(now - p.base_clock);
    const auto since_release = static_cast<std::int32_t>(now - p.last_release);
    bool due = false;
    if (forward) {
        if (ts <= p.last_timestamp) {
            return true;
        }
        p.interval = static_cast<std::int32_t>((ts - p.last_timestamp) / speed);
        due = ts <= due_media || since_release >= p.interval || since_release < 0;
    } else {
        if (ts >= p.last_timestamp) {
            return true;
        }
        p.interval = static_cast<std::int32_t>((p.last_timestamp - ts) / speed);
        due = ts > due_media || since_release >= p.interval || since_release < 0;
    }
    if (due) {
        p.last_timestamp = ts;
        p.last_release = now;
    }
    return due;
}

int frame_delivery::getFrame(char* raw, _sZRV_FRAME_INFO* rawInfo, char* out, _sZRV_FRAME_INFO* frameInfo,
                             bool live, bool forward, int speed, const std::atomic<int>* stopped) {
    // Taken before anything else, so a stop from here on ends a wait below.
    const std::uint64_t aborts = aborts_;
    const settings cfg = get_settings();
    dvrFrameQueue::status q = queue_.look();
    if (live && !skipped_ahead_ && !liveReady(q, clock_.now(), cfg)) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(delivery_lock_);
    // Whole frames of the recorder's that are not decoded are handed out (to a caller that saves them).
    const bool hand_out_unseen = live && hand_out_unseen_;
    // Frames nobody will see are passed over within this one call, up to as many as were queued when
    // it began: a caller that pauses after a call that hands out nothing would otherwise pass over
    // one a pause, fewer than a busy recorder sends, and fall behind for good.
    std::uint32_t arrival = 0;
    _sZRV_FRAME_INFO rec;
    bool skipping = false;
    int chosen = -1;
    verdict v = verdict::deliver;
    for (std::size_t left = q.blocks;; --left) {
        const bool behind = live && late(q, clock_.now(), cfg);
        if (hand_out_unseen) {
            // Handing out what it passes over, it goes through the backlog in order. Behind, it goes up
            // to the newest key frame of each channel in turn, shown then, a round of the channels
            // whether or not it is still behind on the way: stopping once it is not, it would show the
            // frames at the late bound, whichever channel they are of.
            if (catch_up_ >= 0 && queue_.keyFrames(catch_up_) == 0) {
                catch_up_ = -1; // its key frames went (a reset)
            }
            if (catch_up_ < 0 && (behind || in_round_)) {
                const int next = queue_.channelWithKey(turn_);
                if (next < 0 || (served_ >> next & 1u) != 0) {
                    in_round_ = false;
                    served_ = 0;
                }
                if (next >= 0 && (in_round_ || behind)) {
                    catch_up_ = next;
                    in_round_ = true;
                }
            }
            chosen = catch_up_;
        }
        skipping = behind || chosen >= 0;
        if (behind) {
            // What is left after skipping ahead is handed out as it comes, not held back for the
            // live buffer again: a caller that fell behind would otherwise see the picture stand
            // still for the buffer's length each time it skipped. Once the queue runs dry the
            // caller keeps up, and the buffer holds again.
            skipped_ahead_ = true;
        }
        if (left == 0 || !take(behind && !hand_out_unseen, arrival) || block_.size() < frame_info_size) {
            if (queue_.size() == 0) {
                skipped_ahead_ = false;
            }
            return -1;
        }
        std::memcpy(&rec, block_.data(), frame_info_size);
        const std::size_t size = block_.size() - frame_info_size;
        if (size != rec.payload_size || size > TIRVAN_RAW_BUFFER_SIZE) {
            return -1;
        }
        v = passOver(rec, arrival, live, skipping, chosen);
        if (v == verdict::deliver && rec.frame_kind == kind_audio && skipping && hand_out_unseen) {
            v = verdict::unseen; // sound of the backlog is late: handed out to be kept, not played
        }
        // A reference frame is never shown nor handed out whole: it only updates the decoder.
        if (v == verdict::deliver ||
            (v == verdict::unseen && hand_out_unseen && rec.frame_kind != kind_reference)) {
            break;
        }
        q = queue_.look();
    }
    const std::size_t payload = block_.size() - frame_info_size;
    // The payload is used where the queue's block holds it, until the next pop.
    const BYTE* data = block_.data() + frame_info_size;
    if (raw != nullptr) {
        std::memcpy(raw, data, payload);
    }

    // Bytes 0 to 48 and the stream type in byte 58: what every delivered record takes from the
    // block; the caller's bytes 49 to 57 are left as they were (byte 57 is written for pictures).
    constexpr std::size_t head_bytes = offsetof(_sZRV_FRAME_INFO, sequence_again);
    auto fill_head = [&](_sZRV_FRAME_INFO* dst, BYTE kind, DWORD size) {
        if (dst != nullptr) {
            std::memcpy(dst, &rec, head_bytes);
            dst->frame_kind = kind;
            dst->payload_size = size;
            dst->stream_type_again = rec.stream_type_again;
        }
    };

    // A frame handed out without a picture (or sound to play): its records say so by a size of 0.
    // Sound is in the out buffer as ever, for a caller that converts it to keep it.
    const auto without_picture = [&] {
        const bool audio = rec.frame_kind == kind_audio;
        if (audio && out != nullptr) {
            std::memcpy(out, data, payload);
        }
        fill_head(frameInfo, rec.frame_kind, 0);
        fill_head(rawInfo, rec.frame_kind, rec.payload_size);
        if (frameInfo != nullptr && !audio) {
            frameInfo->resolution = rec.resolution;
        }
        if (rawInfo != nullptr && !audio) {
            rawInfo->stream_type = 8;
        }
        return 0;
    };
    if (v == verdict::unseen) {
        return without_picture();
    }

    if (is_control_kind(rec.frame_kind)) {
        if (frameInfo != nullptr) {
            *frameInfo = rec;
        }
        if (rec.frame_kind == kind_restart) {
            resetPacing(rec.channel);
        }
        return 0;
    }
    if (rec.frame_kind == kind_audio) {
        if (out != nullptr) {
            std::memcpy(out, data, payload);
        }
        fill_head(frameInfo, kind_audio, rec.payload_size);
        fill_head(rawInfo, kind_audio, rec.payload_size);
        return static_cast<int>(payload);
    }

    const int ch = rec.channel;
    const bool reference = rec.frame_kind == kind_reference;
    const BYTE kind = reference ? BYTE{kind_key} : rec.frame_kind;
    decode_option& option = options_[ch];
    option.width = rec.width;
    option.height = rec.height;
    option.size = rec.payload_size;
    option.frame_type = kind;
    option.host_type = host_type_from_stream_type(rec.stream_type);
    option.codec_type = 0;

    const std::int64_t ts = (static_cast<std::int64_t>(rec.gmt_time) * 200 + rec.count_5ms) * 5;
    if (skipping) {
        // Taken ahead of the backlog, it is due now and its channel's frames are timed from it. Timed
        // from the frames before it, it would wait out the time skipped (up to the jump step, holding
        // every channel), and the stream would be as far behind again when the wait ended.
        resetPacing(ch);
        if (ch == chosen) {
            catch_up_ = -1;
            served_ |= 1u << ch;
            turn_ = (ch + 1) % channel_count;
        }
    }
    const std::uint32_t wait_start = clock_.now();
    while (!paceFrame(ch, ts, forward, speed, arrival)) {
        if (aborts_ != aborts || (stopped != nullptr && *stopped != 0)) {
            return -1;
        }
        if (static_cast<std::int32_t>(clock_.now() - wait_start) >= cfg.pace_gap_ms) {
            // Never held longer than a jump would be: the channel's time base starts again here.
            resetPacing(ch);
            paceFrame(ch, ts, forward, speed);
            break;
        }
        clock_.sleep_1ms();
    }
    if (out == nullptr || raw == nullptr) {
        return -1;
    }
    ++decodes_;
    if (kind == kind_key) {
        ++key_decodes_;
    }
    if (decoders_.decode(ch, option, data, reinterpret_cast<unsigned char*>(out),
                         TIRVAN_PICTURE_BUFFER_SIZE) != decode_picture) {
        return hand_out_unseen && !reference ? without_picture() : -1;
    }
    const DWORD picture = static_cast<DWORD>(rec.width / 2 * rec.height * 3);
    fill_head(frameInfo, kind, picture);
    if (frameInfo != nullptr) {
        frameInfo->resolution = rec.resolution;
    }
    fill_head(rawInfo, kind, rec.payload_size);
    if (rawInfo != nullptr) {
        rawInfo->stream_type = 8;
    }
    return reference ? -1 : static_cast<int>(picture);
}

} // namespace tirvan
