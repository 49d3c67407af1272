/*
 * Drives DrAudioRecorder with a scripted sound device and checks what its owner receives. Samples
 * recorded into the device come back as mu-law blocks through the owner's callback, which stores
 * them under a mutex and signals a condition variable. The count of queued buffers and the timing
 * are static to the recorder class, so tests wait on that count before feeding samples and put the
 * timing back afterwards. The later tests cover stopping, owners that are not ready or were
 * cleared, and destruction while recording.
 */
#include "audio/DrAudioRecorder.h"
#include "media/g711.h"
#include "test_support/sound_test_util.h"
#include "test_support/thread_state.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// Collects the blocks; can hold the callback inside send_mic_audio until released.
class owner : public DrAudioOwner {
public:
    // The address is kept only to tell the buffers apart; the bytes are copied because the
    // recorder uses its buffers again.
    struct block {
        const BYTE* where;
        bytes data;
    };
    // Read without the mutex, so the flag is atomic.
    bool audioOwnerReady() const override { return ready.load(); }
    void send_mic_audio(const BYTE* data, DWORD length) override {
        std::unique_lock lock(mutex);
        blocks.push_back({data, bytes(data, data + length)});
        // Set and signalled before the wait, so a test can tell that the callback has been
        // entered.
        inside = true;
        changed.notify_all();
        // Waiting gives up the mutex, so a test can inspect the state or call release while the
        // callback is held.
        changed.wait(lock, [this] { return !hold; });
        inside = false;
        ++finished;
    }
    // Has no time limit: a block that never arrives hangs the test here.
    std::size_t wait_for(std::size_t n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return blocks.size() >= n; });
        return blocks.size();
    }
    void release() {
        std::lock_guard lock(mutex);
        hold = false;
        changed.notify_all();
    }

    std::atomic<bool> ready{true};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<block> blocks;
    bool hold = false;
    bool inside = false;
    int finished = 0;
};

// Short pauses: the re-queue loop's round stays, the settle before the device stops is dropped.
struct fast_timing {
    // The timing belongs to the class and not to one recorder, so the destructor restores it for
    // the tests that follow.
    fast_timing() : saved(DrAudioRecorder::getTiming()) {
        DrAudioRecorder::timing t = saved;
        t.stop_settle_ms = 0;
        DrAudioRecorder::setTiming(t);
    }
    ~fast_timing() { DrAudioRecorder::setTiming(saved); }
    DrAudioRecorder::timing saved;
};

void wait_until_queued(LONG n) {
    ASSERT_TRUE(test_support::wait_until([n] { return DrAudioRecorder::queuedBuffers() == n; }))
        << n << " buffers in the driver";
}

// Repeatable samples from -10,000 to 9,999. The seed shifts the start so that blocks differ: seed
// 1 begins 7919 - 10000 = -2081, then -1950.
std::vector<std::int16_t> voice(std::size_t n, int seed) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(((seed * 7919 + static_cast<int>(i) * 131) % 20000) - 10000);
    return s;
}

bytes mulaw_of(const std::vector<std::int16_t>& s) {
    bytes b;
    for (const auto v : s)
        b.push_back(media::linear_to_ulaw(v));
    return b;
}

class Talk : public ::testing::Test {
protected:
    Talk() {
        recorder.setFormat(WAVE_FORMAT_MULAW);
        recorder.setOwner(&me);
    }
    void record(const std::vector<std::int16_t>& s) {
        const auto b = pcm16_bytes(s);
        ASSERT_TRUE(sound.device->record(b.data(), b.size()));
    }
    // Members are destroyed in reverse, so the recorder goes first, while its owner, the device
    // and the short timing still exist.
    fast_timing timing;
    scripted_sound_scope sound;
    owner me;
    DrAudioRecorder recorder;
};

TEST_F(Talk, StartTwiceAndStopWhenIdleAnswerTrue) {
    EXPECT_TRUE(recorder.stop());
    ASSERT_TRUE(recorder.start());
    EXPECT_TRUE(recorder.start());
    // The second start must not open another input.
    EXPECT_EQ(sound.device->open_inputs(), 1u);
    const auto f = sound.device->input_format();
    EXPECT_EQ(f.rate, 8000);
    EXPECT_EQ(f.channels, 1);
    EXPECT_TRUE(recorder.stop());
    EXPECT_EQ(sound.device->open_inputs(), 0u);
    EXPECT_TRUE(recorder.stop());
}

// Two 800-byte buffers take turns, and every block reaches the owner in order, as mu-law.
TEST_F(Talk, BuffersAlternateAndBlocksArriveInOrder) {
    ASSERT_TRUE(recorder.start());
    std::vector<bytes> sent;
    for (int k = 0; k < 6; ++k) {
        // Both buffers must be back in the driver before the next block, or the strict alternation
        // checked below would not be certain.
        wait_until_queued(2);
        const auto samples = voice(800, k);
        sent.push_back(mulaw_of(samples));
        record(samples);
        me.wait_for(static_cast<std::size_t>(k) + 1);
    }
    ASSERT_TRUE(recorder.stop());
    std::lock_guard lock(me.mutex);
    ASSERT_GE(me.blocks.size(), 6u);
    EXPECT_NE(me.blocks[0].where, me.blocks[1].where);
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // Blocks 2 and 4 must share block 0's address, and blocks 3 and 5 that of block 1.
        EXPECT_EQ(me.blocks[k].where, me.blocks[k % 2].where);
        EXPECT_EQ(me.blocks[k].data, sent[k]);
    }
    // Stop hands back the two empty buffers still in the driver.
    for (std::size_t k = 6; k < me.blocks.size(); ++k)
        EXPECT_TRUE(me.blocks[k].data.empty());
}

// What the driver holds when talk stops still reaches the owner.
TEST_F(Talk, StopReturnsAPartBlock) {
    ASSERT_TRUE(recorder.start());
    wait_until_queued(2);
    // 300 samples make 300 mu-law bytes, too few to fill an 800-byte buffer, so it is the stop
    // that brings them out.
    const auto samples = voice(300, 4);
    record(samples);
    ASSERT_TRUE(recorder.stop());
    std::lock_guard lock(me.mutex);
    ASSERT_FALSE(me.blocks.empty());
    EXPECT_EQ(me.blocks[0].data, mulaw_of(samples));
    EXPECT_EQ(DrAudioRecorder::queuedBuffers(), 0);
}

TEST_F(Talk, StopWaitsForARunningCallback) {
    ASSERT_TRUE(recorder.start());
    wait_until_queued(2);
    {
        std::lock_guard lock(me.mutex);
        // Set before any sample is recorded, so the first callback cannot run through before it is
        // held.
        me.hold = true;
    }
    record(voice(800, 1));
    {
        std::unique_lock lock(me.mutex);
        // Stop must not be called until the callback is really inside, or there would be nothing
        // for it to wait for.
        me.changed.wait(lock, [this] { return me.inside; });
    }
    std::atomic<bool> stopped{false};
    std::atomic<pid_t> stopper_tid{0};
    // A plain int is enough: the stopper writes it and this thread reads it only after the join.
    int finished_when_stopped = -1;
    std::thread stopper([&] {
        stopper_tid = test_support::this_thread_tid();
        EXPECT_TRUE(recorder.stop());
        std::lock_guard lock(me.mutex);
        // Taken right after stop returns, so it shows whether the held callback had ended by then.
        finished_when_stopped = me.finished;
        stopped = true;
    });
    // Stop has gone as far as it can: its thread sleeps inside it while the callback is held.
    EXPECT_TRUE(test_support::wait_until(
        [&] { return stopper_tid != 0 && test_support::thread_asleep(stopper_tid); }));
    EXPECT_FALSE(stopped.load());
    me.release();
    stopper.join();
    EXPECT_GE(finished_when_stopped, 1);
    std::lock_guard lock(me.mutex);
    // Equal counts mean that no callback is still running: each one that stored a block has also
    // finished.
    EXPECT_EQ(me.finished, static_cast<int>(me.blocks.size()));
}

TEST_F(Talk, BlocksForAnOwnerThatIsNotReadyAreDropped) {
    me.ready = false;
    ASSERT_TRUE(recorder.start());
    wait_until_queued(2);
    record(voice(800, 2));
    wait_until_queued(2); // the buffer came back and went out again
    ASSERT_TRUE(recorder.stop());
    std::lock_guard lock(me.mutex);
    EXPECT_TRUE(me.blocks.empty());
}

// Destroying any recorder clears the module's owner.
TEST_F(Talk, AnotherRecorderGoingClearsTheOwner) {
    { DrAudioRecorder second; }
    ASSERT_TRUE(recorder.start());
    wait_until_queued(2);
    record(voice(800, 3));
    // The buffer going out again shows that the recorder has dealt with the block, so an empty
    // list is not just a matter of timing.
    wait_until_queued(2);
    ASSERT_TRUE(recorder.stop());
    std::lock_guard lock(me.mutex);
    EXPECT_TRUE(me.blocks.empty());
}

TEST_F(Talk, NoCaptureDeviceMeansNoStart) {
    sound.device->refuse_opens(true);
    EXPECT_FALSE(recorder.start());
    // After a failed start the recorder counts as idle, and stopping it succeeds.
    EXPECT_TRUE(recorder.stop());
}

// A recorder destroyed while talk is on stops first and the driver gives back both buffers.
TEST(TalkLifetime, DestroyingARunningRecorderStopsIt) {
    // The fixture is not used because the recorder has to die before the device and the owner; the
    // inner scope sees to that.
    fast_timing timing;
    scripted_sound_scope sound;
    owner me;
    {
        DrAudioRecorder recorder;
        recorder.setFormat(WAVE_FORMAT_MULAW);
        recorder.setOwner(&me);
        ASSERT_TRUE(recorder.start());
        wait_until_queued(2);
    }
    EXPECT_EQ(sound.device->open_inputs(), 0u);
    EXPECT_EQ(DrAudioRecorder::queuedBuffers(), 0);
}

} // namespace
