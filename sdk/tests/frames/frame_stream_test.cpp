// Whole streams over loopback: the simulated recorder sends real H.264 on 16 channels with audio,
// and tirvan_getFrame hands out every frame byte for byte with its record and the same picture a
// plain libavcodec decode gives; a search backup announces its key frames and its end.

#include "../sim_fixture.h"
#include "test_support/backup_file.h"
#include "test_support/pump.h"
#include "test_support/temp_folder.h"

#include "TIRVANLIB.h"
#include "device_table.h"
#include "dvrsession.h"
#include "test_support/x264_fixture.h"

#include "sim/media.h"
#include "win/message.h"
#include "win/window.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

namespace {

// Packed fields are read by value, never bound to a reference.
template <class T> T copy(T value) {
    // The gtest macros take their arguments by const reference, so a packed member handed to them
    // directly could bind to a misaligned address; passing it through here gives them an aligned
    // temporary.
    return value;
}

const auto product = static_cast<ZRV_PRODUCT_CODE>(173);
// Start of every requested search range and time base of the scripted frames, in seconds; the
// ranges end 60 seconds later.
constexpr std::uint32_t base_time = 1700000000;

// One WM_DVR_NOTIFY message as the window procedure saw it; the record is filled for key frame
// notices and stays zeroed for the others.
struct notice {
    WPARAM wparam;
    _sZRV_FRAME_INFO record; // read when the message is handled
    // Kept raw because its meaning depends on the code in wparam: an address for a key frame
    // notice, packed numbers for a failed backup.
    LPARAM lparam = 0;
};
// Global because the window procedure is a plain function with no access to the fixture. SetUp
// clears both this list and the counter, and no lock guards them, so they must be touched only on
// the thread that pumps messages.
std::vector<notice> notices;
int link_lost = 0;
LRESULT frame_notify_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DVR_NOTIFY) {
        notice n{wp, {}, lp};
        // Only this code makes lp the address of a frame record. The record is copied while the
        // message is handled, so the tests can inspect it later without relying on the sender's
        // memory.
        if (wp == WM_DVR_NOTIFY_BACKUP_KEYFRAME) {
            std::memcpy(&n.record, reinterpret_cast<const void*>(lp), sizeof(n.record));
        }
        notices.push_back(n);
        return 0;
    }
    if (msg == WM_DVR_LINKLOST) {
        ++link_lost;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Fixture for streams from the simulated recorder: it initializes the library and owns a window
// that collects the library's notifications for the tests to check.
class FrameStream : public sim_fixture {
protected:
    void SetUp() override {
        // The base fixture comes first because the recorder used by connect() and the media
        // scripts belongs to it.
        sim_fixture::SetUp();
        tirvan::settings s = tirvan::get_settings();
        s.rtsp_reply_timeout_ms = 3000;
        s.rtsp_connect_timeout_ms = 2000;
        tirvan::set_settings(s);
        // The device table is one instance shared by the whole process, so it is reset before the
        // library is initialized for the next test.
        NORVANE_TIRVAN::instance().reset();
        ASSERT_EQ(tirvan_initialize(), 0);
        WNDCLASS wc{};
        wc.lpfnWndProc = frame_notify_proc;
        wc.lpszClassName = u"sdk_frame_notify";
        // The result is ignored: TearDown never unregisters the class, so a later test in the same
        // process finds the name taken and creates its window from the earlier registration, which
        // has the same procedure.
        RegisterClass(&wc);
        // A message-only window is enough, since it exists just to receive notifications. They are
        // handled only while a test pumps messages.
        window = CreateWindowEx(0, u"sdk_frame_notify", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(window, nullptr);
        notices.clear();
        link_lost = 0;
    }
    void TearDown() override {
        // The library shuts down while its notification window still exists; the other order would
        // leave it holding a dead handle.
        tirvan_uninitialize();
        DestroyWindow(window);
        sim_fixture::TearDown();
    }
    // Returns the device id that the other calls take; the tests treat 1000 and above as a
    // successful connection.
    int connect() {
        return tirvan_deviceConnect(window, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
    }
    void pump() { test_support::pump_messages(); }
    // Compares the whole wparam, so a code with extra bits in its upper half does not count as the
    // end.
    bool backup_ended() const {
        return std::any_of(notices.begin(), notices.end(),
                           [](const auto& n) { return n.wparam == WM_DVR_NOTIFY_BACKUP_END; });
    }
    HWND window = nullptr;
};

// Builds the frame sent for one channel and index. The checking loop calls it again with the same
// arguments to get the expected header values, so it must stay free of state.
sim::media_frame video(int channel, int index, const fixture::bytes& unit, bool key) {
    sim::media_frame f;
    f.channel = static_cast<std::uint8_t>(channel);
    f.stream_type = 4; // complete Annex B access units
    f.kind = key ? 1 : 0;
    f.resolution = 1; // 352 x 240
    f.rate = 3;
    f.flags = 0x0D;
    // Ten frames make one second: each index adds 20 units of 5 ms, and every tenth moves gmt_time
    // on. Index 3 gives base_time and 60, which is 300 ms; index 12 would give base_time + 1 and
    // 40. The count peaks at 180 and fits its byte.
    f.gmt_time = base_time + static_cast<std::uint32_t>(index / 10);
    f.count_5ms = static_cast<std::uint8_t>(index % 10 * 20);
    // Each channel has its own block of 0x1000 numbers, so a sequence names both channel and
    // index: channel 15, index 3 gives 0xF003.
    f.sequence = static_cast<std::uint32_t>(0x1000 * channel + index);
    f.payload.assign(unit.begin(), unit.end());
    return f;
}

// A byte ramp whose start depends on channel and index, wrapping at 256. Channel 2, index 1 starts
// at 62 + 7 = 69. The 64 payloads of the test all start with different bytes, so a swapped or
// misrouted block shows up.
std::string audio_payload(int channel, int index) {
    std::string p(120, '\0');
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<char>(channel * 31 + index * 7 + static_cast<int>(i));
    }
    return p;
}

TEST_F(FrameStream, SixteenChannelsWithAudioArriveWholeAndDecodeAsLibavcodecDoes) {
    // One key frame and three inter frames for each channel.
    constexpr int frames = 4;
    // These recorders predict every inter frame from the last key picture: each inter frame is
    // encoded after the same key frame, and its reference picture is the decode of that pair.
    std::vector<fixture::bytes> units;
    // Runs parallel to units: reference[i] is the picture expected once units[i] has been decoded
    // after the key frame.
    std::vector<fixture::bytes> reference;
    for (int i = 1; i < frames; ++i) {
        const auto pair = fixture::encode(352, 240, {0, i});
        ASSERT_EQ(pair.size(), 2u);
        const auto pictures = fixture::reference_decode({pair[0].annexb, pair[1].annexb});
        ASSERT_EQ(pictures.size(), 2u);
        // Only the first pair supplies the key frame, at index 0. Each pass then appends its inter
        // frame, so pass i fills index i.
        if (units.empty()) {
            units.push_back(pair[0].annexb);
            reference.push_back(pictures[0]);
        }
        // The stream carries just units[0] as key frame, yet each inter frame was encoded against
        // the key frame of its own pair. If those differed, the reference pictures would not match
        // what the stream decodes to.
        ASSERT_EQ(pair[0].annexb, units[0]) << "x264 must make the same key frame";
        units.push_back(pair[1].annexb);
        reference.push_back(pictures[1]);
    }

    std::string script;
    std::uint16_t seq = 0;
    // Channels are interleaved within each index, so between two frames of one channel come those
    // of the 15 others. Reassembly and decoding must therefore keep their state per channel.
    for (int i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 16; ++ch) {
            // Multi-packet video (small packets force several per frame) and single-packet audio.
            script += sim::packetize(video(ch, i, units[static_cast<std::size_t>(i)], i == 0), 700, seq);
            sim::media_frame a;
            a.channel = static_cast<std::uint8_t>(ch);
            a.kind = 10;
            a.stream_type = 2;
            a.gmt_time = base_time;
            a.count_5ms = static_cast<std::uint8_t>(i * 20 + 1);
            a.payload = audio_payload(ch, i);
            script += sim::packetize(a, 1400, seq);
        }
    }
    sim::media_frame end;
    // Kind 4 closes the played stream; the reading loop below stops on it.
    end.kind = 4;
    end.gmt_time = base_time + 1;
    script += sim::packetize(end, 1400, seq);
    rec.set_media_script(script);

    int id = connect();
    ASSERT_GE(id, 1000);
    // Each 0xFFFF mask has one bit set for each of the 16 channels.
    ASSERT_EQ(tirvan_playSearchStream(id, 0xFFFFL, 0xFFFFL, static_cast<long>(base_time),
                                      static_cast<long>(base_time + 60), 1, 64),
              0);
    // tirvan_getFrame is given no buffer sizes, so both buffers must have the full size the
    // library defines.
    std::vector<char> raw(TIRVAN_RAW_BUFFER_SIZE);
    std::vector<char> out(TIRVAN_PICTURE_BUFFER_SIZE);
    // Frames taken so far per channel. A missing key starts at zero, so the count before its
    // increment is also the index of the frame expected next.
    std::map<int, int> video_seen;
    std::map<int, int> audio_seen;
    bool ended = false;
    while (!ended) {
        _sZRV_FRAME_INFO rawInfo{};
        _sZRV_FRAME_INFO info{};
        // A nonzero result means no frame was taken, so the call is repeated until one arrives or
        // the wait runs out.
        if (!test_support::wait_until(
                [&] { return tirvan_getFrame(id, &rawInfo, raw.data(), &info, out.data(), 0) == 0; }))
            break; // no next frame: the stream stalled before its end
        if (info.frame_kind == 4) {
            ended = true;
            continue;
        }
        const int ch = info.channel;
        ASSERT_LT(ch, 16);
        if (info.frame_kind == 10) {
            const int i = audio_seen[ch]++;
            const std::string expected = audio_payload(ch, i);
            EXPECT_EQ(copy(info.payload_size), expected.size());
            // Audio must come out unchanged, so the output buffer and the raw buffer are both
            // compared with the payload sent.
            EXPECT_EQ(std::string(out.data(), expected.size()), expected) << "audio " << ch << "/" << i;
            EXPECT_EQ(std::string(raw.data(), expected.size()), expected);
            EXPECT_EQ(copy(info.stream_type), 2);
            EXPECT_EQ(copy(info.stream_type_again), 2);
            EXPECT_EQ(copy(rawInfo.stream_type_again), 2);
            continue;
        }
        const int i = video_seen[ch]++;
        // Must stop the test here, because the index is used on units and reference next; a
        // repeated frame would read past their ends.
        ASSERT_LT(i, frames);
        const auto& unit = units[static_cast<std::size_t>(i)];
        // The raw frame byte for byte, the picture as a plain decoder gives it.
        EXPECT_EQ(copy(rawInfo.payload_size), unit.size());
        EXPECT_EQ(std::memcmp(raw.data(), unit.data(), unit.size()), 0) << "raw " << ch << "/" << i;
        const auto& picture = reference[static_cast<std::size_t>(i)];
        // Asserted rather than expected, so that the comparison after it covers exactly one whole
        // picture.
        ASSERT_EQ(copy(info.payload_size), picture.size());
        EXPECT_EQ(std::memcmp(out.data(), picture.data(), picture.size()), 0) << "picture " << ch << "/" << i;

        // The golden record: header fields, the picture size, the frame time in the recorder's zone.
        const sim::media_frame sent = video(ch, i, unit, i == 0);
        EXPECT_EQ(copy(info.frame_kind), i == 0 ? 1 : 0);
        EXPECT_EQ(copy(info.rate), 3);
        EXPECT_EQ(copy(info.stream_type), 4);
        // The raw record reports 8 for the stream type sent as 4, while the record of the decoded
        // picture keeps 4.
        EXPECT_EQ(copy(rawInfo.stream_type), 8);
        EXPECT_EQ(copy(info.stream_type_again), 4); // byte 58 keeps the stream type in both records
        EXPECT_EQ(copy(rawInfo.stream_type_again), 4);
        EXPECT_EQ(copy(info.width), 352);
        EXPECT_EQ(copy(info.height), 240);
        EXPECT_EQ(copy(info.sequence), sent.sequence);
        // The sent flags byte 0x0D is expected back as 0x01 here and as 0xC1 in the next field.
        EXPECT_EQ(copy(info.flags_low), 0x01);
        EXPECT_EQ(copy(info.flags), 0xC1);
        EXPECT_EQ(copy(info.gmt_time), sent.gmt_time);
        EXPECT_EQ(copy(info.count_5ms), sent.count_5ms);
        EXPECT_EQ(copy(info.resolution), 1);
        _sZRV_DTIME expected_time{};
        zuXTime t;
        // The same zone the record must report below; with another one the expected hour would be
        // off.
        t.setTimezone(13, 0);
        t.toTime(static_cast<std::int32_t>(sent.gmt_time), expected_time, zuXTime::TIME_EXACT);
        EXPECT_EQ(copy(info.time.year), expected_time.year);
        EXPECT_EQ(copy(info.time.hour), expected_time.hour);
        EXPECT_EQ(copy(info.time.second), expected_time.second);
        // The record counts milliseconds where the header counts units of 5 ms: index 3 is sent as
        // 60 and must read 300.
        EXPECT_EQ(copy(info.time.subsecond), sent.count_5ms * 5);
        EXPECT_EQ(copy(info.time.timezone), 13);
    }
    EXPECT_TRUE(ended) << "no end-of-stream frame came within the wait";
    // Catches channels that came up short, which the checks inside the loop cannot notice.
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(video_seen[ch], frames) << "channel " << ch;
        EXPECT_EQ(audio_seen[ch], frames) << "channel " << ch;
    }
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

TEST_F(FrameStream, LiveStreamQueuesAChannelFromItsFirstKeyFrame) {
    tirvan::settings s = tirvan::get_settings();
    s.live_buffer_ms = 0;
    tirvan::set_settings(s);
    std::string script;
    std::uint16_t seq = 0;
    // Appends one frame filled with the letter 'A' + index, so the first raw byte tells which
    // frame arrived: index 2 is 'C', index 5 is 'F'. At 1000 bytes a packet, 3000 bytes need
    // several packets and 300 fit in one; size 0 leaves the payload empty.
    auto frame = [&](int ch, BYTE kind, int index, std::size_t size, std::uint8_t stream_type = 0) {
        sim::media_frame f;
        f.channel = static_cast<std::uint8_t>(ch);
        f.kind = kind;
        f.stream_type = stream_type;
        f.gmt_time = base_time;
        f.count_5ms = static_cast<std::uint8_t>(index);
        f.payload.assign(size, static_cast<char>('A' + index));
        script += sim::packetize(f, 1000, seq);
    };
    frame(0, 0, 0, 3000); // inter before any key frame: dropped
    frame(0, 8, 1, 0);    // a control frame is queued at once
    frame(0, 1, 2, 3000); // key frame opens the channel
    frame(0, 0, 3, 3000);
    frame(0, 0, 4, 3000, 6); // stream type 6 in several packets: never queued
    frame(0, 0, 5, 300, 6);  // in one packet: queued
    frame(0, 4, 6, 0);
    rec.set_media_script(script);
    int id = connect();
    ASSERT_GE(id, 1000);
    ASSERT_EQ(tirvan_playLiveStream(id, 0x1, 0x0), 0);
    std::vector<char> raw(TIRVAN_RAW_BUFFER_SIZE, 0);
    std::vector<char> out(TIRVAN_PICTURE_BUFFER_SIZE);
    std::vector<char> firsts;
    while (firsts.size() < 5) {
        _sZRV_FRAME_INFO rawInfo{};
        _sZRV_FRAME_INFO info{};
        const bool taken = test_support::wait_until([&] {
            // Everything the condition looks at is cleared before each try, or leftovers of the
            // previous frame would pass for a new one.
            rawInfo = {};
            info = {};
            raw[0] = 0;
            // The result is ignored because these payloads do not decode. A frame counts as taken
            // when its first raw byte is set or, for the empty control and end frames, when its
            // kind is filled in.
            tirvan_getFrame(id, &rawInfo, raw.data(), &info, out.data(), 0);
            return raw[0] != 0 || info.frame_kind == 8 || info.frame_kind == 4;
        });
        if (!taken)
            break; // the stream stalled: the comparison below shows what came
        // Frames without payload are noted by their kind as a digit, the others by their letter.
        // Sent are A, 8, C, D, E, F, 4; with A and E dropped, "8CDF4" remains.
        firsts.push_back(
            info.frame_kind == 8 || info.frame_kind == 4 ? static_cast<char>('0' + info.frame_kind) : raw[0]);
    }
    // The key frame and the inter frame after it are taken (their payload is no picture).
    EXPECT_EQ(std::string(firsts.begin(), firsts.end()), "8CDF4");
}

TEST_F(FrameStream, BackupAnnouncesKeyFramesAndItsEndOnce) {
    test_support::temp_folder temp("frames_backup");
    const auto dir = temp.fs_path();
    std::string script;
    std::uint16_t seq = 0;
    sim::media_frame key;
    key.channel = 0;
    key.kind = 1;
    key.resolution = 4;
    key.rate = 2;
    key.gmt_time = base_time;
    key.count_5ms = 40;
    key.flags = 0x0C;
    key.payload = std::string(500, 'k'); // one packet
    script += sim::packetize(key, 1400, seq);
    sim::media_frame end;
    // The backup tests end their stream with kind 8, unlike the playback test, which uses kind 4.
    end.kind = 8;
    end.gmt_time = base_time + 1;
    script += sim::packetize(end, 1400, seq);
    // If the backup read on past its end, this key frame would raise a third notice and break the
    // count below.
    script += sim::packetize(key, 1400, seq); // never read
    rec.set_media_script(script);

    int id = connect();
    ASSERT_GE(id, 1000);
    _sZRV_SEARCHBACKUP request{};
    request.channel[0].video_on = 1;
    zuXTime t;
    t.setTimezone(13, 0);
    // The request takes calendar times, so the range is converted in the same zone 13 that the
    // frame records use.
    t.toTime(static_cast<std::int32_t>(base_time), request.channel[0].start, zuXTime::TIME_EXACT);
    t.toTime(static_cast<std::int32_t>(base_time + 60), request.channel[0].end, zuXTime::TIME_EXACT);
    std::snprintf(request.channel[0].folder, sizeof(request.channel[0].folder), "%s", dir.c_str());
    std::snprintf(request.channel[0].file_name, sizeof(request.channel[0].file_name), "ch0.avi");
    ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);
    ASSERT_TRUE(test_support::wait_pumping([&] { return backup_ended(); }));
    // Nothing follows the end: the frame after it is never read.
    test_support::wait_pumping([] { return false; }, std::chrono::milliseconds(50));
    // Asserted because both entries are indexed below; exactly one key frame notice and one end
    // are allowed.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].wparam, WM_DVR_NOTIFY_BACKUP_KEYFRAME);
    const _sZRV_FRAME_INFO& r = notices[0].record;
    EXPECT_EQ(copy(r.frame_kind), 1);
    // Rate code 2 is announced as 15, and resolution code 4 as 704 x 480.
    EXPECT_EQ(copy(r.rate), 15);
    EXPECT_EQ(copy(r.width), 704);
    EXPECT_EQ(copy(r.height), 480);
    EXPECT_EQ(copy(r.payload_size), 500u);
    // Here the count of 40 is passed on as it is, not multiplied by 5 as in the records of
    // tirvan_getFrame.
    EXPECT_EQ(copy(r.time.subsecond), 40);
    EXPECT_EQ(copy(r.reserved1), 16);
    EXPECT_EQ(copy(r.flags), 0x03);
    // The notice leaves this field zero although the frame was sent with base_time.
    EXPECT_EQ(copy(r.gmt_time), 0u);
    EXPECT_EQ(notices[1].wparam, WM_DVR_NOTIFY_BACKUP_END);
    EXPECT_EQ(link_lost, 0);
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

// A whole search backup through the receive path: the selected channel with a key frame gets a
// complete signed file holding its frames behind their headers; a channel that never sent a key
// frame gets none.
TEST_F(FrameStream, BackupWritesSignedFilesOnlyForChannelsWithAKeyFrame) {
    test_support::temp_folder temp("frames_backup_files");
    const auto dir = temp.fs_path();
    std::string script;
    std::uint16_t seq = 0;
    sim::media_frame frame;
    frame.resolution = 4;
    frame.rate = 2;
    frame.gmt_time = base_time;
    frame.channel = 0;
    frame.kind = 1;
    frame.payload = std::string(700, 'k');
    script += sim::packetize(frame, 1400, seq);
    frame.channel = 1; // an inter frame on channel 1 before any key frame of it
    frame.kind = 0;
    frame.payload = std::string(300, 'x');
    script += sim::packetize(frame, 1400, seq);
    frame.channel = 0;
    frame.kind = 0;
    frame.count_5ms = 20;
    frame.payload = std::string(3000, 'd'); // spans several packets
    script += sim::packetize(frame, 1400, seq);
    sim::media_frame end;
    end.kind = 8;
    end.gmt_time = base_time + 1;
    script += sim::packetize(end, 1400, seq);
    rec.set_media_script(script);

    int id = connect();
    ASSERT_GE(id, 1000);
    _sZRV_SEARCHBACKUP request{};
    zuXTime t;
    t.setTimezone(13, 0);
    for (int ch = 0; ch < 2; ++ch) {
        // Both channels are selected, so a missing ch1.avi can only come from its lack of a key
        // frame, not from the request.
        request.channel[ch].video_on = 1;
        t.toTime(static_cast<std::int32_t>(base_time), request.channel[ch].start, zuXTime::TIME_EXACT);
        t.toTime(static_cast<std::int32_t>(base_time + 60), request.channel[ch].end, zuXTime::TIME_EXACT);
        std::snprintf(request.channel[ch].folder, sizeof(request.channel[ch].folder), "%s", dir.c_str());
        std::snprintf(request.channel[ch].file_name, sizeof(request.channel[ch].file_name), "ch%d.avi", ch);
    }
    ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);
    ASSERT_TRUE(test_support::wait_pumping([&] { return backup_ended(); }));
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);

    // Channel 1 sent just an inter frame, and not even an empty file may be left for it.
    EXPECT_FALSE(std::filesystem::exists(dir / "ch1.avi"));
    const backup_test::bytes f = backup_test::read_file((dir / "ch0.avi").string());
    // Guards the fixed offsets read next against a short or missing file.
    ASSERT_GT(f.size(), 2048u + 64u);
    EXPECT_EQ(backup_test::id(f, 0), "RIFF");
    EXPECT_EQ(backup_test::id(f, 8), "AVI ");
    // Handed to movi_chunks to receive the offset of the index, which is checked after the chunks.
    std::size_t idx1_at = 0;
    const auto chunks = backup_test::movi_chunks(f, idx1_at);
    // The key frame and the inter frame, each behind its 24-byte frame header; the empty video
    // chunks between them only pad the frame rate.
    std::vector<std::pair<std::string, std::string>> video;
    for (const auto& c : chunks) {
        // Key frames are stored as 00db and inter frames as 00dc. Other chunks and the empty
        // padding ones are skipped.
        if ((c.id == "00db" || c.id == "00dc") && c.size > 0) {
            // These bounds must hold before the header and payload are read through a raw pointer.
            ASSERT_GE(c.size, 24u);
            ASSERT_LE(c.data + c.size, f.size());
            const auto* p = reinterpret_cast<const char*>(f.data() + c.data);
            // The payload length is stored 4 bytes into the frame header. A chunk may be longer
            // than header and payload together: the 700-byte key frame needs at least 724.
            const std::uint32_t payload = backup_test::u32(f, c.data + 4);
            ASSERT_LE(24u + payload, c.size);
            video.emplace_back(c.id, std::string(p + 24, payload));
        }
    }
    ASSERT_EQ(video.size(), 2u);
    EXPECT_EQ(video[0].first, "00db");
    EXPECT_EQ(video[0].second, std::string(700, 'k'));
    EXPECT_EQ(video[1].first, "00dc");
    EXPECT_EQ(video[1].second, std::string(3000, 'd'));
    EXPECT_EQ(backup_test::id(f, idx1_at), "idx1");
    EXPECT_TRUE(backup_test::player_check(f));
}

// The camera the backup was writing is told as not saved whole, the recorder's close as its reason, then
// the loss itself, once.
TEST_F(FrameStream, BackupEndsWithOneLostLinkWhenTheRecorderCloses) {
    test_support::temp_folder temp("frames_backup_closed");
    // No media script is set, so no end frame is scripted that could finish the backup before the
    // connection is closed.
    int id = connect();
    ASSERT_GE(id, 1000);
    _sZRV_SEARCHBACKUP request{};
    // Channel 1 rather than 0, so that the camera number in the failure notice cannot be mistaken
    // for a zeroed field.
    request.channel[1].video_on = 1;
    std::snprintf(request.channel[1].folder, sizeof(request.channel[1].folder), "%s", temp.path().c_str());
    std::snprintf(request.channel[1].file_name, sizeof(request.channel[1].file_name), "ch1.avi");
    zuXTime t;
    t.setTimezone(13, 0);
    t.toTime(static_cast<std::int32_t>(base_time), request.channel[1].start, zuXTime::TIME_EXACT);
    t.toTime(static_cast<std::int32_t>(base_time + 60), request.channel[1].end, zuXTime::TIME_EXACT);
    ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);
    rec.close_rtsp_connections();
    EXPECT_TRUE(test_support::wait_pumping([&] { return link_lost > 0; }));
    // A second loss or a backup end would come now, if at all.
    test_support::wait_pumping([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(link_lost, 1);
    int failed = 0;
    for (const auto& n : notices) {
        EXPECT_NE(n.wparam, WM_DVR_NOTIFY_BACKUP_END);
        // A failure notice packs two values into wparam: the code in the low 16 bits and the errno
        // value above them. The code must be masked out before comparing.
        if ((n.wparam & 0xFFFF) == WM_DVR_NOTIFY_BACKUP_FAILED) {
            ++failed;
            EXPECT_EQ(n.wparam >> 16, static_cast<WPARAM>(ECONNRESET));
            // Bits 16 to 31 of lparam hold the camera number, here 1 for the selected channel.
            EXPECT_EQ((static_cast<std::uint64_t>(n.lparam) >> 16) & 0xFFFF, 1u);
        }
    }
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

// A session that keeps what its frame hook is given.
class hooked_session : public dvrsession {
public:
    int onFrame(const BYTE* block, int length) override {
        // Frames may arrive on another thread while the test polls count(), so both take the same
        // lock.
        std::lock_guard<std::mutex> guard(lock);
        // The block is copied, so nothing depends on the caller's buffer after the hook returns.
        blocks.emplace_back(reinterpret_cast<const char*>(block), static_cast<std::size_t>(length));
        return 0;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> guard(lock);
        return blocks.size();
    }
    std::mutex lock;
    std::vector<std::string> blocks;
};

TEST_F(FrameStream, FrameHookGetsEveryFrameAsRecordAndPayload) {
    std::string script;
    std::uint16_t seq = 0;
    sim::media_frame largest;
    largest.channel = 7;
    largest.kind = 0; // before any key frame: not queued, still hooked
    largest.gmt_time = base_time;
    // The largest payload that still fits the raw buffer; record and payload together make the
    // 409600 bytes checked below.
    largest.payload.assign(TIRVAN_RAW_BUFFER_SIZE, 'z');
    script += sim::packetize(largest, 1400, seq);
    sim::media_frame ctrl;
    ctrl.kind = 9;
    script += sim::packetize(ctrl, 1400, seq);
    rec.set_media_script(script);

    hooked_session session;
    ASSERT_EQ(session.queryNetworkSetup("127.0.0.1", rec.http_port(), "admin", "1234"), 0);
    // Set before the stream starts, so that the first frame cannot slip past the hook.
    session.setRecordHook(true);
    // 0x80 is bit 7, the channel the large frame is sent on.
    ASSERT_EQ(session.startLive(0x80, 0), 0);
    // Waits for the hook and the queue together, since one may be reached before the other.
    EXPECT_TRUE(test_support::wait_until([&] {
        return session.count() >= 2 && session.delivery().queued() >= 1;
    })) << "both blocks reached the hook and the control frame the queue";
    EXPECT_EQ(session.delivery().queued(), 1u); // only the control frame was queued
    // The stream is stopped before blocks is read, because the checks below access it without the
    // lock.
    session.teardown();
    ASSERT_EQ(session.blocks.size(), 2u);
    EXPECT_EQ(session.blocks[0].size(), 409600u);
    _sZRV_FRAME_INFO info;
    std::memcpy(&info, session.blocks[0].data(), sizeof(info));
    EXPECT_EQ(copy(info.channel), 7);
    EXPECT_EQ(copy(info.payload_size), TIRVAN_RAW_BUFFER_SIZE);
    EXPECT_EQ(session.blocks[0].substr(sizeof(info)), largest.payload);
    // The control frame has no payload, so its block is the bare record.
    EXPECT_EQ(session.blocks[1].size(), sizeof(info));
}

} // namespace
