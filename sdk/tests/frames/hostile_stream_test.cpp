// Live streams from the simulated recorder's hostile personality: its clock jumps forward and back
// or stands still, its stream carries messages on channels nobody set up, it floods large damaged
// key frames with one time. Pictures keep coming, every tirvan_getFrame call ends, a stop ends a
// call waiting on the stream's clock at once, and the queue holds no more bytes than its bound.

#include "../sim_fixture.h"
#include "test_support/wait.h"

#include "TIRVANLIB.h"
#include "device_table.h"
#include "dvrsession.h"

#include "sim/hostile.h"
#include "sim/media.h"
#include "sim/test_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

// Packed fields are read by value, never bound to a reference.
template <class T> T copy(T value) {
    return value;
}

const auto product = static_cast<ZRV_PRODUCT_CODE>(173);

// Frame time of a delivered record, in milliseconds.
std::int64_t frame_ms(const _sZRV_FRAME_INFO& info) {
    return static_cast<std::int64_t>(copy(info.gmt_time)) * 1000 + copy(info.count_5ms) * 5;
}

// Ends a call that hangs: after `limit` it stops the stream the way the old library could always
// be woken (a stop that tears the stream down), so a failing test reports instead of hanging.
class watchdog {
public:
    watchdog(int id, std::chrono::milliseconds limit) : id_(id), limit_(limit) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> guard(lock_);
            while (!done_) {
                const auto start = started_;
                if (busy_ && steady::now() - start > limit_) {
                    fired_ = true;
                    guard.unlock();
                    tirvan_playStop(id_, 1);
                    guard.lock();
                    busy_ = false;
                }
                wake_.wait_for(guard, std::chrono::milliseconds(50));
            }
        });
    }
    ~watchdog() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    watchdog(const watchdog&) = delete;
    watchdog& operator=(const watchdog&) = delete;
    // Runs one call under watch; answers how long it took.
    template <class F> std::chrono::milliseconds time(F&& call) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            started_ = steady::now();
            busy_ = true;
        }
        const auto start = steady::now();
        call();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start);
        std::lock_guard<std::mutex> guard(lock_);
        busy_ = false;
        return took;
    }
    bool fired() const {
        std::lock_guard<std::mutex> guard(lock_);
        return fired_;
    }

private:
    int id_;
    std::chrono::milliseconds limit_;
    mutable std::mutex lock_; // guards the flags and the start below
    std::condition_variable wake_;
    bool done_ = false;
    bool busy_ = false;
    bool fired_ = false;
    steady::time_point started_;
    std::thread thread_;
};

class HostileStream : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        tirvan::settings s = tirvan::get_settings();
        s.rtsp_reply_timeout_ms = 5000;
        s.rtsp_connect_timeout_ms = 2000;
        // A second of live buffer instead of three: the same rules, a shorter test.
        s.live_buffer_ms = 1000;
        s.late_drop_ms = 1500;
        tirvan::set_settings(s);
        NORVANE_TIRVAN::instance().reset();
        ASSERT_EQ(tirvan_initialize(), 0);
    }
    void TearDown() override {
        tirvan_uninitialize();
        sim_fixture::TearDown();
    }
    // Connects and plays live the looping H.264 clip of two channels.
    int play_loop() {
        sim::media_loop loop = sim::h264_channel_loop(2);
        if (loop.clip.empty()) {
            return -1;
        }
        rec.set_media_loop(std::move(loop));
        const int id =
            tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
        if (id < 1000 || tirvan_playLiveStream(id, 0x3, 0) != 0) {
            return -1;
        }
        return id;
    }
    // Plays the loop live under a watchdog, its first pictures taken.
    static constexpr int no_encoder = -2;
    int playing() {
        if (sim::h264_test_clip().frames.empty()) {
            return no_encoder;
        }
        const int id = play_loop();
        EXPECT_GE(id, 1000);
        dog_ = std::make_unique<watchdog>(id, std::chrono::seconds(15));
        EXPECT_EQ(pictures(
                      id, 15, [](std::int64_t) { return true; }, std::chrono::seconds(20)),
                  15);
        return id;
    }
    std::shared_ptr<dvrsession> session(int id) {
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        return entry ? entry->session : nullptr;
    }
    void command(const std::string& line) {
        sim::hostile_modes m = rec.hostile();
        ASSERT_TRUE(sim::hostile_command(line, m)) << line;
        rec.set_hostile(m);
    }

    // One tirvan_getFrame call under the watchdog, its time kept when it is the longest so far.
    int take(int id, _sZRV_FRAME_INFO& info) {
        _sZRV_FRAME_INFO rawInfo{};
        int r = 1;
        longest = std::max(longest, dog_->time([&] {
            r = tirvan_getFrame(id, &rawInfo, raw.data(), &info, out.data(), 0);
        }));
        return r;
    }
    // Takes frames until `enough` pictures of channel 0 passed `wanted` or `limit` ran out; every
    // call is timed. Answers the number that passed.
    int pictures(int id, int enough, const std::function<bool(std::int64_t)>& wanted,
                 std::chrono::milliseconds limit) {
        int passed = 0;
        const auto end = steady::now() + limit;
        while (passed < enough && steady::now() < end && !dog_->fired()) {
            _sZRV_FRAME_INFO info{};
            if (take(id, info) != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (copy(info.channel) == 0 && copy(info.frame_kind) <= 1 && copy(info.width) == 704 &&
                wanted(frame_ms(info))) {
                ++passed;
            }
            last_ms = frame_ms(info);
        }
        return passed;
    }

    std::vector<char> raw = std::vector<char>(TIRVAN_RAW_BUFFER_SIZE);
    std::vector<char> out = std::vector<char>(TIRVAN_PICTURE_BUFFER_SIZE);
    std::unique_ptr<watchdog> dog_;
    std::chrono::milliseconds longest{0};
    std::int64_t last_ms = 0;
};

// What the recorder does, and how a picture's time tells that it was sent after it: against the
// time of the last picture before the command and of the picture before it on channel 0.
struct hostile_case {
    const char* name;
    const char* command;
    bool (*after)(std::int64_t ms, std::int64_t before, std::int64_t previous);
};

const hostile_case cases[] = {
    {"clock_60_s_ahead", "clock +60",
     [](std::int64_t ms, std::int64_t before, std::int64_t) { return ms >= before + 55000; }},
    {"clock_1_h_ahead", "clock +3600",
     [](std::int64_t ms, std::int64_t before, std::int64_t) { return ms >= before + 3500000; }},
    {"clock_1_h_back", "clock -3600",
     [](std::int64_t ms, std::int64_t before, std::int64_t) { return ms <= before - 3500000; }},
    // Pictures still come, every one with the time the clock stood at.
    {"clock_standing", "clock stand",
     [](std::int64_t ms, std::int64_t before, std::int64_t previous) {
         return ms == previous && ms >= before;
     }},
    {"messages_on_foreign_channels", "foreign on",
     [](std::int64_t ms, std::int64_t before, std::int64_t) { return ms > before + 1000; }},
};

class HostileLive : public HostileStream, public ::testing::WithParamInterface<hostile_case> {};

TEST_P(HostileLive, PicturesKeepComingAndNoCallWaitsOnTheRecordersClock) {
    const hostile_case& c = GetParam();
    const int id = playing();
    if (id == no_encoder) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    ASSERT_FALSE(HasFailure());
    const std::int64_t before = last_ms;
    command(c.command);
    // Two seconds of channel 0 sent after the change, well within what the buffer and the stream
    // take; no single call held by the recorder's clock.
    std::int64_t previous = -1;
    const int seen = pictures(
        id, 60,
        [&](std::int64_t ms) {
            const bool passed = c.after(ms, before, previous);
            previous = ms;
            return passed;
        },
        std::chrono::seconds(25));
    EXPECT_FALSE(dog_->fired()) << "a tirvan_getFrame call was still waiting after 15 s";
    EXPECT_EQ(seen, 60) << "pictures sent after the change";
    EXPECT_LT(longest, std::chrono::seconds(10)) << "the longest tirvan_getFrame call";
    auto s = session(id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isRunning()) << "the stream ended";
    dog_.reset();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileLive, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A flood of large damaged key frames that all carry one time: the queue never holds more bytes
// than its bound, the backlog nobody will see is not decoded, and the pictures go on.
TEST_F(HostileStream, KeyFrameFloodStaysWithinTheByteBoundAndIsNotDecodedFrameByFrame) {
    const int id = playing();
    if (id == no_encoder) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    ASSERT_FALSE(HasFailure());
    auto s = session(id);
    ASSERT_NE(s, nullptr);
    const long long sent_before = rec.loop_frames_sent();
    const long long keys_before = s->delivery().keyDecodes();
    constexpr int flood = 100;
    constexpr std::size_t flood_bytes = 400000;
    const std::size_t bound = tirvan::get_settings().frame_queue_bytes;
    ASSERT_GT(flood * flood_bytes, bound) << "a flood the bound must stop";
    command("flood " + std::to_string(flood) + " " + std::to_string(flood_bytes));
    const std::int64_t before = last_ms;
    // Nothing is taken while the flood comes in, so its backlog stands at the queue's bound whatever
    // this machine's pace: taking frames meanwhile, a slow machine assembles the flood's frames
    // farther apart than a burst and decodes as many as it keeps up with, a fast one none.
    ASSERT_TRUE(test_support::wait_until(
        [&] { return s->delivery().queuedBytes() + 2 * flood_bytes >= bound; }, std::chrono::seconds(60)))
        << "the flood's backlog reached the bound; queued " << s->delivery().queuedBytes();
    const int held = s->delivery().queuedKeyFrames(0);
    // Pictures of channel 1 keep coming through the flood on channel 0, and channel 0's own after it.
    const auto end = steady::now() + std::chrono::seconds(25);
    int after_flood = 0;
    while (after_flood < 30 && steady::now() < end && !dog_->fired()) {
        _sZRV_FRAME_INFO info{};
        if (take(id, info) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (copy(info.frame_kind) <= 1 && copy(info.channel) == 0 && frame_ms(info) > before + 2500) {
            ++after_flood;
        }
    }
    EXPECT_FALSE(dog_->fired());
    EXPECT_EQ(after_flood, 30) << "channel 0's pictures after the flood";
    EXPECT_LE(s->delivery().peakBytes(), bound) << "bytes queued at once";
    // Key frames handed to the decoder beyond those of the clip (one a second on each channel: a
    // second of them queued before the flood, and those sent since): the flood's. Of the backlog
    // held at the bound only its newest is decoded; the flood's frames that came in after it (as
    // many as it left out of the flood at most) go at this machine's pace, decoded or skipped.
    const long long clip_keys = 2 + (rec.loop_frames_sent() - sent_before) / 30;
    const long long flood_decoded = s->delivery().keyDecodes() - keys_before - clip_keys;
    EXPECT_GT(held, flood / 2) << "the flood's key frames queued at the bound";
    EXPECT_LE(flood_decoded, flood - held + 2) << "damaged key frames decoded, of " << held << " held";
    dog_.reset();
}

// A stop of the stream from another thread ends a tirvan_getFrame call that waits on the stream's
// own clock at once, whichever stop it is.
struct stop_case {
    const char* name;
    int (*stop)(int id);
};

const stop_case stops[] = {
    {"live_stop", [](int id) { return tirvan_playStop(id); }},
    {"stop_and_teardown", [](int id) { return tirvan_playStop(id, 1); }},
    {"disconnect", [](int id) { return tirvan_deviceDisconnect(id); }},
};

class StopWakesDelivery : public HostileStream, public ::testing::WithParamInterface<stop_case> {};

TEST_P(StopWakesDelivery, AWaitOnTheStreamsClockEndsAtOnce) {
    // Key frames 30 s apart by their times that arrive together: the second is due 30 s after the
    // first, a step the pacing waits out (it is below the gap this test sets).
    tirvan::settings s = tirvan::get_settings();
    s.pace_gap_ms = 60000;
    s.late_drop_ms = 120000; // the queue's 90 s are not a backlog here
    tirvan::set_settings(s);
    const sim::test_clip& clip = sim::h264_test_clip(0);
    if (clip.frames.empty()) {
        GTEST_SKIP() << "no H.264 encoder";
    }
    std::string script;
    std::uint16_t seq = 0;
    for (int i = 0; i < 4; ++i) {
        sim::media_frame f;
        f.stream_type = 4;
        f.kind = 1;
        f.resolution = 4;
        f.gmt_time = 1700000000u + static_cast<std::uint32_t>(i * 30);
        f.payload = clip.frames.front();
        script += sim::packetize(f, 1400, seq);
    }
    rec.set_media_script(script);
    const int id =
        tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(id, 1000);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0), 0);
    dog_ = std::make_unique<watchdog>(id, std::chrono::seconds(40));
    ASSERT_EQ(pictures(
                  id, 1, [](std::int64_t) { return true; }, std::chrono::seconds(20)),
              1);

    std::atomic<bool> waiting{false};
    auto second = std::async(std::launch::async, [&] {
        _sZRV_FRAME_INFO rawInfo{};
        _sZRV_FRAME_INFO info{};
        waiting = true;
        return dog_->time([&] { tirvan_getFrame(id, &rawInfo, raw.data(), &info, out.data(), 0); });
    });
    ASSERT_TRUE(test_support::wait_until([&] { return waiting.load(); }));
    // Long enough to be inside the call's wait on a loaded machine; far below the 30 s it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto stopped_at = steady::now();
    GetParam().stop(id);
    ASSERT_EQ(second.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto after_stop = std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - stopped_at);
    EXPECT_GE(second.get(), std::chrono::milliseconds(400)) << "the call did not wait for the frame";
    EXPECT_LT(after_stop, std::chrono::seconds(5)) << "the call went on waiting after the stop";
    EXPECT_FALSE(dog_->fired());
    dog_.reset();
}

// The same stops while another thread's stream start waits for a recorder that never answers its
// handshake: the stop takes the device at once, and the start gives up.
TEST_P(StopWakesDelivery, AStreamStartWaitingOnTheRecorderEndsAtOnce) {
    tirvan::settings s = tirvan::get_settings();
    s.rtsp_reply_timeout_ms = 30000;
    tirvan::set_settings(s);
    const int id =
        tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(id, 1000);
    rec.push_rtsp_fault("DESCRIBE", sim::rtsp_fault::stall);
    auto start = std::async(std::launch::async, [id] { return tirvan_playLiveStream(id, 0x1, 0); });
    ASSERT_TRUE(test_support::wait_until([&] {
        const auto asked = rec.rtsp_requests();
        return std::any_of(asked.begin(), asked.end(), [](const auto& r) { return r.method == "DESCRIBE"; });
    }));
    const auto at = steady::now();
    auto stop = std::async(std::launch::async, [&] { return GetParam().stop(id); });
    const bool stopped = stop.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const bool gave_up = start.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!stopped || !gave_up) {
        rec.stop(); // ends the handshake's wait, so the test reports
    }
    EXPECT_TRUE(stopped) << "the stop waited for the handshake";
    EXPECT_TRUE(gave_up) << "the start went on waiting";
    EXPECT_LT(steady::now() - at, std::chrono::seconds(5));
    EXPECT_EQ(stop.get(), 0);
    EXPECT_NE(start.get(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StopWakesDelivery, ::testing::ValuesIn(stops),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
