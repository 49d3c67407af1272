// The audio output on a scripted sound device and a manual clock: hand-overs, the audio clock,
// media times, pause and reopen, and blocks that stay intact while the ring is refilled.
#include "manual_clock.h"
#include "media/g711.h"
#include "media/sound_device.h"
#include "test_support/wait.h"
#include "zuAudio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One second of sound: 8000 mu-law bytes at the 8000 Hz the output opens with. Each byte decodes
// to one 16-bit sample, so a block is 16000 bytes on the device side.
constexpr DWORD block = 8000;

// Each test queues blocks with put(), opens the output, then stands in for the hardware by calling
// play() on the scripted device. The feeder works on its own, so a test waits for the expected
// block counts before it checks sound or moves on.
class ZuAudio : public testing::Test {
protected:
    ZuAudio()
        : device(std::make_shared<media::scripted_sound_device>()),
          previous(media::use_sound_device(device)) {
        clock.drives = [] { return false; }; // time moves only when the test moves it
        ring.allocate(block, 10, true);
        audio.set_format(block);
        audio.attach_ring(&ring);
    }
    ~ZuAudio() override {
        // Closed while the scripted device is still the installed one; only then does the earlier
        // device go back.
        audio.close();
        media::use_sound_device(previous);
    }
    // A block of one repeated mu-law byte, put as the engine puts one: the feeder is woken.
    void put(std::uint8_t value) {
        {
            // The lock covers both the fill and the advance, so a reader holding it can't meet a
            // half-written slot. It is released before wake(). There is no check for a full ring
            // here.
            ring_lock lock(ring);
            ring_buffer* r = ring.ring;
            std::memset(r->at(r->write), value, block);
            ring_buffer::write_advance(r, 1);
        }
        audio.wake();
    }
    DWORD queued() {
        ring_lock lock(ring);
        return ring_buffer_count(ring.ring);
    }
    // Plays n whole blocks of the device and checks they sound as the given bytes.
    void expect_played(const std::vector<std::uint8_t>& values) {
        // A failed ASSERT leaves only this helper, not the calling test.
        for (std::uint8_t v : values) {
            const std::vector<std::uint8_t> pcm = device->play(block * 2);
            ASSERT_EQ(pcm.size(), block * 2);
            const auto s = static_cast<std::int16_t>(pcm[0] | pcm[1] << 8);
            EXPECT_EQ(s, media::ulaw_to_linear(v));
            // Comparing the buffer with itself shifted by one sample makes each sample equal the
            // next, so all match the first one checked above.
            EXPECT_EQ(std::memcmp(pcm.data(), pcm.data() + 2, pcm.size() - 2), 0) << "one value throughout";
        }
    }

    std::shared_ptr<media::scripted_sound_device> device;
    // Must stay declared after device, because its initializer installs device and keeps the one
    // that was replaced.
    std::shared_ptr<media::sound_device> previous;
    manual_clock clock;
    mutex_holder ring;
    // Declared last, so it is destroyed before the clock and ring it refers to.
    zuAudio audio{clock};
};

TEST_F(ZuAudio, two_blocks_go_at_once_the_third_after_a_completion_and_the_clock_counts_them) {
    put(0x10);
    put(0x20);
    put(0x30);
    const DWORD t = 100000;
    // Set before open(), so that the audio clock counts from t.
    clock.now = t;
    ASSERT_TRUE(audio.open());
    ASSERT_TRUE(test_support::wait_until([&] { return audio.blocks_in_device() == 2 && queued() == 1; }));
    EXPECT_EQ(device->output_format().rate, 8000);
    clock.now = t + 500;
    EXPECT_EQ(audio.clock_ms(), 500);
    clock.now = t + 1000;
    expect_played({0x10});
    // Playing the first block out frees a place, and the feeder moves the third from the ring into
    // the device.
    ASSERT_TRUE(test_support::wait_until([&] { return audio.blocks_in_device() == 2 && queued() == 0; }));
    clock.now = t + 1200;
    EXPECT_EQ(audio.clock_ms(), 1200);
    expect_played({0x20, 0x30});
    EXPECT_TRUE(test_support::wait_until([&] { return audio.blocks_in_device() == 0; }));
}

TEST_F(ZuAudio, blocks_in_the_device_stay_intact_while_the_ring_is_refilled) {
    put(0x11);
    put(0x22);
    ASSERT_TRUE(audio.open());
    // Both blocks must have left the ring first; with nothing played yet, the device still holds
    // them during the refill.
    ASSERT_TRUE(test_support::wait_until([&] { return audio.blocks_in_device() == 2 && queued() == 0; }));
    // Ten new blocks fill every slot, the two just handed over among them.
    for (int i = 0; i < 10; ++i)
        put(static_cast<std::uint8_t>(0x40 + i));
    expect_played({0x11, 0x22});
}

TEST_F(ZuAudio, media_times_reset_at_open_and_pause_when_idle_changes_nothing) {
    EXPECT_TRUE(audio.pause());
    EXPECT_FALSE(audio.has_device());
    EXPECT_EQ(device->open_outputs(), 0u);
    ASSERT_TRUE(audio.open());
    audio.set_media_time(5000);
    audio.set_media_time(7000);
    EXPECT_EQ(audio.first_media_time(), 5000);
    EXPECT_EQ(audio.latest_media_time(), 7000);
    ASSERT_TRUE(audio.pause());
    EXPECT_FALSE(audio.is_running());
    ASSERT_TRUE(audio.open());
    // Reopening cleared the first time to 0, so 9000 now counts as the first instead of only the
    // latest.
    EXPECT_EQ(audio.first_media_time(), 0);
    audio.set_media_time(9000);
    EXPECT_EQ(audio.first_media_time(), 9000);
}

TEST_F(ZuAudio, open_after_pause_leaves_one_device_and_an_emptied_ring) {
    for (std::uint8_t v : {0x01, 0x02, 0x03})
        put(v);
    ASSERT_TRUE(audio.open());
    ASSERT_TRUE(test_support::wait_until([&] { return audio.blocks_in_device() == 2; }));
    ASSERT_TRUE(audio.pause());
    // Two blocks were in the device and the third was still in the ring; pause() drops that one
    // too.
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(device->play(4), std::vector<std::uint8_t>(4, 0)) << "a paused device plays silence";
    ASSERT_TRUE(audio.open());
    EXPECT_EQ(device->open_outputs(), 1u);
    EXPECT_EQ(audio.blocks_in_device(), 0);
    put(0x05);
    ASSERT_TRUE(test_support::wait_until([&] { return audio.blocks_in_device() == 1; }));
    // Hearing 0x05 first shows that nothing of the three earlier blocks survived the pause.
    expect_played({0x05});
    EXPECT_TRUE(audio.close());
    EXPECT_EQ(device->open_outputs(), 0u);
}

TEST_F(ZuAudio, a_refused_device_plays_nothing) {
    device->refuse_opens(true);
    EXPECT_FALSE(audio.open());
    EXPECT_FALSE(audio.is_running());
}

} // namespace
