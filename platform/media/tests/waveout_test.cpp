/*
 * Checks the waveOut functions and the multimedia timers. Sound is pulled by hand: the scripted
 * device's play(n) returns the next n bytes of 16-bit sound and runs the callbacks that fall due
 * on the calling thread, so the log can be read as soon as it returns. The fixture owns the
 * headers and buffers, which must stay put until WOM_DONE. The timer tests run in real time
 * instead and poll atomic counters that the callback raises.
 */
#include "media/g711.h"
#include "media/mmtimer.h"
#include "media/waveout.h"
#include "test_support/sound_test_util.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Every callback, with the unprepare result it got from inside the callback.
struct out_log {
    struct entry {
        UINT message;
        WAVEHDR* header;
        std::thread::id thread;
        MMRESULT unprepare;
    };
    std::mutex mutex;
    std::vector<entry> entries;

    // Unprepares the header before logging it, so a WOM_DONE entry means the block has already
    // been given back. For other messages the result stays MMSYSERR_NOERROR.
    static void CALLBACK proc(HWAVEOUT output, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
        auto* self = reinterpret_cast<out_log*>(instance);
        auto* h = reinterpret_cast<WAVEHDR*>(p1);
        entry e{message, h, std::this_thread::get_id(), MMSYSERR_NOERROR};
        if (message == WOM_DONE)
            e.unprepare = waveOutUnprepareHeader(output, h, sizeof(WAVEHDR));
        std::lock_guard lock(self->mutex);
        self->entries.push_back(e);
    }
    std::vector<UINT> messages() {
        std::lock_guard lock(mutex);
        std::vector<UINT> m;
        for (const entry& e : entries)
            m.push_back(e.message);
        return m;
    }
};

class WaveOut : public ::testing::Test {
protected:
    void open(WORD tag, WORD bits) {
        const WAVEFORMATEX f = wave_format(tag, bits);
        ASSERT_EQ(waveOutOpen(&output, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&out_log::proc),
                              reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
    }
    // Slot i is 0 or 1 and must not be reused while its block is queued: assigning buffers[i] can
    // move the bytes lpData points to, and zeroing the header would wipe its flags. For the same
    // reason the copy is made before lpData is taken.
    void write(int i, const std::vector<std::uint8_t>& data) {
        buffers[i] = data;
        headers[i] = WAVEHDR{};
        headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
        headers[i].dwBufferLength = static_cast<DWORD>(buffers[i].size());
        ASSERT_EQ(waveOutPrepareHeader(output, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(output, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    scripted_sound_scope sound;
    out_log log;
    HWAVEOUT output = nullptr;
    WAVEHDR headers[2]{};
    std::vector<std::uint8_t> buffers[2];
};

TEST_F(WaveOut, plays_mulaw_blocks_in_order_and_reports_each_on_the_device_thread) {
    open(WAVE_FORMAT_MULAW, 8);
    EXPECT_EQ(sound.device->output_format().bits, 16);
    const std::vector<std::uint8_t> a = {0x00, 0x7F, 0x80, 0xFF};
    const std::vector<std::uint8_t> b = {0x10, 0x90};
    write(0, a);
    write(1, b);
    // Nothing has been played yet, so both blocks are queued and neither the header nor the output
    // can be given up.
    EXPECT_EQ(waveOutUnprepareHeader(output, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(output), WAVERR_STILLPLAYING);

    // The first block and one sample more, then the rest with silence behind it.
    std::vector<std::int16_t> expected;
    for (std::uint8_t v : a)
        expected.push_back(static_cast<std::int16_t>(media::ulaw_to_linear(v)));
    expected.push_back(static_cast<std::int16_t>(media::ulaw_to_linear(b[0])));
    // 10 bytes are 5 samples: the 4 of a and the first of b. Only the first block is finished, so
    // a single WOM_DONE is logged.
    EXPECT_EQ(sound.device->play(10), pcm16_bytes(expected));
    EXPECT_EQ(log.messages(), (std::vector<UINT>{WOM_OPEN, WOM_DONE}));
    EXPECT_EQ(sound.device->play(4),
              pcm16_bytes({static_cast<std::int16_t>(media::ulaw_to_linear(b[1])), 0}));
    ASSERT_EQ(log.messages(), (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_DONE}));
    // Entry 0 is WOM_OPEN, so entry i belongs to headers[i - 1]. The entries can be read without
    // the lock because the callbacks ran on this thread, inside play().
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.entries[static_cast<std::size_t>(i)].header, &headers[i - 1]);
        EXPECT_EQ(log.entries[static_cast<std::size_t>(i)].thread,
                  std::this_thread::get_id()); // play()'s thread
        EXPECT_EQ(log.entries[static_cast<std::size_t>(i)].unprepare, MMSYSERR_NOERROR);
        EXPECT_EQ(headers[i - 1].dwFlags, WHDR_DONE);
    }
    EXPECT_EQ(waveOutClose(output), MMSYSERR_NOERROR);
    EXPECT_EQ(log.messages().back(), WOM_CLOSE);
    EXPECT_EQ(sound.device->open_outputs(), 0u);
}

TEST_F(WaveOut, pause_plays_silence_keeping_the_blocks_and_reset_returns_them) {
    open(WAVE_FORMAT_PCM, 16);
    write(0, pcm16_bytes({1000, -1000}));
    ASSERT_EQ(waveOutPause(output), MMSYSERR_NOERROR);
    EXPECT_EQ(sound.device->play(4), pcm16_bytes({0, 0}));
    ASSERT_EQ(waveOutRestart(output), MMSYSERR_NOERROR);
    // After the restart the block begins with its first sample, 1000: the two silent samples
    // played during the pause took nothing from it.
    EXPECT_EQ(sound.device->play(2), pcm16_bytes({1000}));
    write(1, pcm16_bytes({5, 6, 7}));
    // Block 0 still has -1000 to play and block 1 is untouched. Reset reports both as done before
    // it returns, and the next play() finds silence.
    ASSERT_EQ(waveOutReset(output), MMSYSERR_NOERROR);
    EXPECT_EQ(log.messages(), (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_DONE}));
    EXPECT_EQ(sound.device->play(2), pcm16_bytes({0}));
    EXPECT_EQ(waveOutClose(output), MMSYSERR_NOERROR);
}

TEST_F(WaveOut, refuses_bad_formats_handles_and_unprepared_blocks) {
    WAVEFORMATEX f = wave_format(WAVE_FORMAT_MULAW, 16);
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    EXPECT_EQ(waveOutWrite(nullptr, &headers[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    sound.device->refuse_opens(true);
    f = wave_format(WAVE_FORMAT_MULAW, 8);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    sound.device->refuse_opens(false);
    open(WAVE_FORMAT_MULAW, 8);
    std::uint8_t byte = 0;
    WAVEHDR raw{};
    raw.lpData = reinterpret_cast<LPSTR>(&byte);
    raw.dwBufferLength = 1;
    EXPECT_EQ(waveOutWrite(output, &raw, sizeof raw), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutClose(output), MMSYSERR_NOERROR);
}

struct timer_count {
    std::atomic<int> fired{0};
    std::atomic<UINT> self_kill{0};
    std::atomic<int> killed_at{0}; // the count when the callback killed its timer
    static void CALLBACK proc(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
        auto* t = reinterpret_cast<timer_count*>(user);
        const int n = ++t->fired;
        // The timer may fire before the result of timeSetEvent reaches self_kill, so the id is
        // compared and the count tested with >= 3: if the third firing comes too early, a later
        // one does the kill. A nonzero killed_at then keeps further firings from trying again.
        if (n >= 3 && t->self_kill == id && t->killed_at == 0 && timeKillEvent(id) == TIMERR_NOERROR)
            t->killed_at = n;
    }
};

TEST(MultimediaTimer, periodic_runs_until_killed_one_shot_once) {
    timer_count periodic;
    const UINT p =
        timeSetEvent(1, 1, &timer_count::proc, reinterpret_cast<DWORD_PTR>(&periodic), TIME_PERIODIC);
    ASSERT_NE(p, 0u);
    EXPECT_TRUE(test_support::wait_until([&] { return periodic.fired >= 3; }));
    EXPECT_EQ(timeKillEvent(p), TIMERR_NOERROR);
    // Taken after timeKillEvent has returned, so a firing that comes later shows as a difference
    // in the comparison below.
    const int after_kill = periodic.fired;
    EXPECT_EQ(timeKillEvent(p), MMSYSERR_INVALPARAM);

    timer_count once;
    const UINT o = timeSetEvent(2, 1, &timer_count::proc, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
    ASSERT_NE(o, 0u);
    EXPECT_TRUE(test_support::wait_until([&] { return once.fired == 1; }));
    // A finished one-shot timer is gone; the killed periodic one never fired again.
    EXPECT_TRUE(test_support::wait_until([&] { return timeKillEvent(o) == MMSYSERR_INVALPARAM; }));
    EXPECT_EQ(periodic.fired, after_kill);
    EXPECT_EQ(timeSetEvent(0, 1, &timer_count::proc, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(5, 1, nullptr, 0, TIME_PERIODIC), 0u);
}

TEST(MultimediaTimer, a_callback_may_kill_its_own_timer) {
    timer_count t;
    t.self_kill = timeSetEvent(1, 1, &timer_count::proc, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC);
    ASSERT_NE(t.self_kill.load(), 0u);
    ASSERT_TRUE(test_support::wait_until([&] { return t.killed_at != 0; }));
    // The callback's own kill has already removed the id, so a second one is refused. Equal counts
    // show that no firing came after the one that killed the timer.
    EXPECT_EQ(timeKillEvent(t.self_kill), MMSYSERR_INVALPARAM);
    EXPECT_EQ(t.fired, t.killed_at);
}

} // namespace
