/*
 * Runs the waveIn functions against a scripted sound device that is fed 16-bit samples by hand,
 * and checks what comes back through the callback. The fixture opens an input and prepares two
 * headers; a test queues them, starts the input and records, while callback_log collects the
 * messages under its mutex. The fixture's tests end with a close, because the callback writes into
 * the fixture's own log. A table apart from the fixture covers opens that are refused or merely
 * queried.
 */
#include "media/g711.h"
#include "media/mmsystem.h"
#include "test_support/sound_test_util.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the callback saw, in order, and on which thread.
struct callback_log {
    struct entry {
        UINT message;
        WAVEHDR* header;
        std::vector<std::uint8_t> data;
        std::thread::id thread;
        MMRESULT unprepare;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<entry> entries;

    // Buffers arrive on a thread other than the test's, so the findings are kept in the entry for
    // the test to check. The bytes are copied before the header is given up, and the entry is
    // logged last: once a waiter sees it, the unprepare is done.
    static void CALLBACK proc(HWAVEIN input, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
        auto* self = reinterpret_cast<callback_log*>(instance);
        auto* h = reinterpret_cast<WAVEHDR*>(p1);
        entry e{message, h, {}, std::this_thread::get_id(), MMSYSERR_NOERROR};
        if (message == WIM_DATA) {
            e.data.assign(h->lpData, h->lpData + h->dwBytesRecorded);
            e.unprepare = waveInUnprepareHeader(input, h, sizeof(WAVEHDR));
        }
        std::lock_guard lock(self->mutex);
        self->entries.push_back(std::move(e));
        self->changed.notify_all();
    }
    // n counts from the open, so WIM_OPEN is entry one and the first buffer needs wait_for(2). The
    // result is a copy, which the test can read without the lock while further callbacks append.
    std::vector<entry> wait_for(std::size_t n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entries.size() >= n; });
        return entries;
    }
};

class WaveIn : public ::testing::Test {
protected:
    void open(WORD tag, WORD bits) {
        const WAVEFORMATEX f = wave_format(tag, bits);
        ASSERT_EQ(waveInOpen(&input, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&callback_log::proc),
                             reinterpret_cast<DWORD_PTR>(&log), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        // Preparing takes the open handle, so it comes after waveInOpen. In the 8-bit formats used
        // here 800 bytes hold 800 samples.
        for (int i = 0; i < 2; ++i) {
            headers[i] = WAVEHDR{};
            headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
            headers[i].dwBufferLength = 800;
            ASSERT_EQ(waveInPrepareHeader(input, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
    }
    void record(const std::vector<std::int16_t>& samples) {
        const auto b = pcm16_bytes(samples);
        ASSERT_TRUE(sound.device->record(b.data(), b.size()));
    }

    scripted_sound_scope sound;
    callback_log log;
    HWAVEIN input = nullptr;
    std::array<std::array<std::uint8_t, 800>, 2> buffers{};
    std::array<WAVEHDR, 2> headers{};
};

// Steps of 37 that wrap within -15000 to 14999 for a start of zero or more: ramp(1700, 5) begins
// -14995, -14958 and falls from 14975 at index 810 to -14988 at index 811.
std::vector<std::int16_t> ramp(std::size_t n, int start) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>((start + static_cast<int>(i) * 37) % 30000 - 15000);
    return s;
}

TEST_F(WaveIn, FullBuffersReachTheCallbackInOrderOnTheDriverThread) {
    open(WAVE_FORMAT_MULAW, 8);
    EXPECT_EQ(sound.device->input_format().rate, 8000);
    ASSERT_EQ(waveInAddBuffer(input, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(input, &headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    record(ramp(100, 0)); // before start: not recorded
    ASSERT_EQ(waveInStart(input), MMSYSERR_NOERROR);
    const auto samples = ramp(1700, 5);
    record(std::vector<std::int16_t>(samples.begin(), samples.begin() + 500));
    // The split does not match the buffers: after the first 500 samples, these 1200 give 300 to
    // the first buffer, 800 to the second and 100 to none.
    record(
        std::vector<std::int16_t>(samples.begin() + 500, samples.end())); // 100 beyond both buffers are lost

    const auto seen = log.wait_for(3);
    ASSERT_EQ(seen[0].message, WIM_OPEN);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& e = seen[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(e.message, WIM_DATA);
        EXPECT_EQ(e.header, &headers[static_cast<std::size_t>(i)]);
        EXPECT_NE(e.thread, std::this_thread::get_id());
        EXPECT_EQ(e.unprepare, MMSYSERR_NOERROR);
        ASSERT_EQ(e.data.size(), 800u);
        for (std::size_t k = 0; k < 800; ++k)
            ASSERT_EQ(e.data[k], media::linear_to_ulaw(samples[static_cast<std::size_t>(i) * 800 + k])) << k;
    }
    EXPECT_EQ(headers[0].dwFlags & (WHDR_DONE | WHDR_PREPARED | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveInClose(input), MMSYSERR_NOERROR);
    EXPECT_EQ(log.wait_for(4)[3].message, WIM_CLOSE);
}

TEST_F(WaveIn, EightBitPcmIsUnsigned) {
    open(WAVE_FORMAT_PCM, 8);
    ASSERT_EQ(waveInAddBuffer(input, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(input), MMSYSERR_NOERROR);
    // A full 800 samples, so that the buffer comes back without a stop. The high byte is kept and
    // raised by 128: -32768 gives 0, 32767 gives 255, 256 gives 1 + 128 = 129, and silence gives
    // 128.
    std::vector<std::int16_t> s(800, 0);
    s[0] = -32768;
    s[1] = 32767;
    s[2] = 256;
    record(s);
    const auto seen = log.wait_for(2);
    EXPECT_EQ(seen[1].data[0], 0);
    EXPECT_EQ(seen[1].data[1], 255);
    EXPECT_EQ(seen[1].data[2], 129);
    EXPECT_EQ(seen[1].data[3], 128);
    EXPECT_EQ(waveInClose(input), MMSYSERR_NOERROR);
}

// Stop returns the partly filled buffer; reset returns the rest and has waited for the callbacks.
TEST_F(WaveIn, StopAndResetReturnEveryBuffer) {
    open(WAVE_FORMAT_MULAW, 8);
    ASSERT_EQ(waveInAddBuffer(input, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(input, &headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(input), MMSYSERR_NOERROR);
    // This fills 300 of 800 bytes, so the header is still queued and can be neither queued again
    // nor left behind by a close.
    record(ramp(300, 1));
    EXPECT_EQ(waveInAddBuffer(input, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInClose(input), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInStop(input), MMSYSERR_NOERROR);
    const auto after_stop = log.wait_for(2);
    EXPECT_EQ(after_stop[1].header, &headers[0]);
    EXPECT_EQ(after_stop[1].data.size(), 300u);
    record(ramp(300, 1)); // stopped: nothing recorded
    ASSERT_EQ(waveInReset(input), MMSYSERR_NOERROR);
    {
        // Looks at the log at once rather than through wait_for, which would hide a reset that
        // returned before its callback. The second buffer comes back with 0 bytes, as what was
        // recorded after the stop was dropped.
        std::lock_guard lock(log.mutex);
        ASSERT_EQ(log.entries.size(), 3u);
        EXPECT_EQ(log.entries[2].header, &headers[1]);
        EXPECT_EQ(log.entries[2].data.size(), 0u);
    }
    EXPECT_EQ(waveInClose(input), MMSYSERR_NOERROR);
}

TEST_F(WaveIn, HeadersMustBePrepared) {
    open(WAVE_FORMAT_MULAW, 8);
    WAVEHDR loose{};
    std::array<char, 100> data{};
    loose.lpData = data.data();
    loose.dwBufferLength = 100;
    EXPECT_EQ(waveInAddBuffer(input, &loose, sizeof loose), WAVERR_UNPREPARED);
    EXPECT_EQ(waveInAddBuffer(input, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInUnprepareHeader(input, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    // Reset hands the queued header to the callback, which unprepares it, so the close can
    // succeed. headers[1] is still prepared, but as it was not queued it does not hold up the
    // close.
    EXPECT_EQ(waveInReset(input), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(input), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInStart(input), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(input), MMSYSERR_INVALHANDLE);
}

TEST(WaveInOpen, RefusalsTable) {
    scripted_sound_scope sound;
    HWAVEIN h = nullptr;
    const struct {
        const char* name;
        WAVEFORMATEX format;
        UINT device;
        DWORD flags;
        MMRESULT result;
    } rows[] = {
        {"mu-law 16 bits", wave_format(WAVE_FORMAT_MULAW, 16), WAVE_MAPPER, CALLBACK_FUNCTION,
         WAVERR_BADFORMAT},
        {"tag 2", wave_format(2, 8), WAVE_MAPPER, CALLBACK_FUNCTION, WAVERR_BADFORMAT},
        {"device 3", wave_format(WAVE_FORMAT_MULAW, 8), 3, CALLBACK_FUNCTION, MMSYSERR_BADDEVICEID},
        {"window callback", wave_format(WAVE_FORMAT_MULAW, 8), WAVE_MAPPER, 0x10000, MMSYSERR_INVALFLAG},
        {"query", wave_format(WAVE_FORMAT_PCM, 16), WAVE_MAPPER, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
    };
    // The rows share h because none is expected to leave an input open, not even the query that
    // succeeds; the open_inputs() check after the loop confirms it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(waveInOpen(&h, row.device, &row.format, 0, 0, row.flags), row.result);
    }
    EXPECT_EQ(sound.device->open_inputs(), 0u);
    sound.device->refuse_opens(true);
    const WAVEFORMATEX f = wave_format(WAVE_FORMAT_MULAW, 8);
    EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
}

} // namespace
