// The agents' stream threads against both simulated recorders over loopback, drawing into a real
// wall back end and playing into the scripted sound device.
#include "agent_fixture.h"
#include "audio/zuDXSound.h"
#include "sim/media.h"
#include "sim/test_clip.h"
#include "test_support/agent_owner.h"
#include "test_support/av_decode.h"
#include "test_support/av_fixtures.h"
#include "test_support/machine_pace.h"
#include "test_support/sound_test_util.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "tirvan_settings.h"
#include "ui/testing/driver.h"
#include "wall/zuDisplayEx.h"
#include "test_support/wall_test_util.h"
#include "test_support/x264_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

namespace {

using nZuLib::nZuDraw::tile_info;
using nZuLib::nZuVfw::zuDXSound;
using wall_test::kind;

constexpr std::uint32_t base_time = 1767225600; // 2026-01-01 00:00:00 GMT

// A key picture of the H.264 recorder's on `channel`, at the tests' time.
sim::media_frame key_picture(const fixture::bytes& annexb, int channel = 0) {
    sim::media_frame f;
    f.channel = static_cast<std::uint8_t>(channel);
    f.stream_type = 4;
    f.kind = 1;
    f.resolution = 1;
    f.gmt_time = base_time;
    f.payload.assign(annexb.begin(), annexb.end());
    return f;
}

// The recorder's end of video.
sim::media_frame end_of_video() {
    sim::media_frame end;
    end.kind = 8;
    end.gmt_time = base_time;
    return end;
}

// The dialog of a live view with sound and every on-screen text.
class test_owner : public test_support::agent_owner {
public:
    test_owner() {
        mute = false;
        osd = osd_name | osd_title | osd_date | osd_time | osd_resolution;
    }
};

// Luma the recorders paint: the MPEG-4 clip's first picture (a ramp and a bright box) and the
// H.264 fixture's first picture.
// The MPEG-4 recorder's first picture of its first channel as libavcodec decodes it.
int mpeg4_luma(int x, int y) {
    static const std::vector<std::uint8_t> luma = [] {
        const auto pictures = av_test::decode_in_order("mpeg4", {sim::mpeg4_test_clip(0).frames.at(0)});
        return pictures.empty() ? std::vector<std::uint8_t>() : pictures.front().planes;
    }();
    const auto at = static_cast<std::size_t>(y * 352 + x);
    return at < luma.size() ? luma[at] : 0;
}
int h264_luma(int x, int y) {
    return ((x / 16 + y / 16) % 2) * 120 + (x * 7 + y * 3) % 100 + 10;
}

int shown_luma(DWORD rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return static_cast<int>(std::lround(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256));
}

// What live saving would receive.
class recording_sink : public agent_live_sink {
public:
    void write_frame(const dvr_frame_info& info, const BYTE*, int format, int model) override {
        std::lock_guard<std::mutex> hold(lock);
        frames.push_back({info.kind, info.width, format, model});
    }
    struct entry {
        int kind, width, format, model;
    };
    std::vector<entry> taken() {
        std::lock_guard<std::mutex> hold(lock);
        return frames;
    }

private:
    std::mutex lock;
    std::vector<entry> frames;
};

class agent_streams : public agent_fixture, public ::testing::WithParamInterface<kind> {
protected:
    void SetUp() override {
        agent_fixture::SetUp();
        tirvan::settings ts = tirvan::get_settings();
        saved = ts;
        ts.live_buffer_ms = 0; // a live frame is handed out as soon as it is queued
        tirvan::set_settings(ts);
        host = wall_test::make_host(704, 480);
        ASSERT_NE(host, nullptr);
        wall = wall_test::make_wall(GetParam(), host, nZuLib::nZuDraw::div_4);
        display.setDraw(wall.get());
        ASSERT_EQ(sound.open(1, 8000, 16, 7), 0);
        owner.draw = wall.get();
        owner.display = &display;
        owner.sound = &sound;
        owner.window = window.hwnd();
        owner.output = GetParam() == kind::gdi ? 2 : GetParam() == kind::overlay ? 0 : 1;
    }
    void TearDown() override {
        for (auto& a : agents) {
            a->close();
            EXPECT_FALSE(a->liveRunning());
            EXPECT_FALSE(a->searchRunning());
        }
        agents.clear();
        wall.reset();
        DestroyWindow(host);
        tirvan::set_settings(saved);
        agent_fixture::TearDown();
    }

    void show(int position, int key, int channel, const char16_t* name, const char16_t* title) {
        tile_info& r = records[position];
        r.dvr_key = static_cast<std::int16_t>(key);
        r.channel = static_cast<std::int16_t>(channel);
        r.recorder_name = name;
        r.camera_title = title;
        wall->setTileInfo(position, &r);
    }
    zuDVRAgent& add(int index, int kind, std::uint16_t port) {
        agents.push_back(std::make_unique<zuDVRAgent>());
        zuDVRAgent& a = *agents.back();
        a.setIndex(index);
        a.setOwner(&owner);
        a.setDvrInfo(test_support::recorder_entry(u"", port, kind));
        EXPECT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        EXPECT_TRUE(a.isConnected()) << a.getLastError();
        return a;
    }
    // The H.264 recorder sends one key picture of the fixture after each PLAY.
    void script_h264_picture(bool withAudio) {
        const auto units = fixture::encode(352, 240, {0});
        ASSERT_EQ(units.size(), 1u);
        std::string script;
        std::uint16_t seq = 0;
        sim::media_frame f = key_picture(units[0].annexb);
        f.rate = 3;
        for (int i = 0; withAudio && i < 4; ++i) {
            sim::media_frame a;
            a.channel = 1;
            a.kind = 10;
            a.stream_type = 2;
            a.gmt_time = base_time;
            a.payload.assign(800, static_cast<char>(0x10 + i));
            script += sim::packetize(a, 1400, seq);
        }
        script += sim::packetize(f, 1400, seq);
        h264.set_media_script(script);
    }
    bool sound_heard() {
        LPVOID p = nullptr;
        DWORD n = 0;
        if (sound.soundBuffer()->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) != DS_OK) {
            return false;
        }
        const auto* b = static_cast<const std::uint8_t*>(p);
        const bool any = std::any_of(b, b + n, [](std::uint8_t c) { return c != 0; });
        sound.soundBuffer()->Unlock(p, n, nullptr, 0);
        return any;
    }
    // Every sampled point of a tile shows the recorder's picture: its luma lies within the range of
    // the painted luma around the matching picture point (scaling moves a point by a pixel or two).
    void expect_tile_shows(int position, int (*luma)(int, int)) {
        RECT r{};
        wall->getTileRect(&r, position);
        const int tw = r.right - r.left, th = r.bottom - r.top;
        ASSERT_GT(tw, 100);
        int checked = 0;
        for (int py = 20; py < 230; py += 37) {
            for (int px = 10; px < 340; px += 41) {
                int lo = 255, hi = 0;
                for (int dy = -3; dy <= 3; ++dy) {
                    for (int dx = -3; dx <= 3; ++dx) {
                        const int v = luma(std::clamp(px + dx, 0, 351), std::clamp(py + dy, 0, 239));
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                }
                const int got =
                    shown_luma(wall_test::shown(host, r.left + px * tw / 352, r.top + py * th / 240));
                EXPECT_GE(got, lo - 20) << "tile " << position << " at " << px << "," << py;
                EXPECT_LE(got, hi + 20) << "tile " << position << " at " << px << "," << py;
                ++checked;
            }
        }
        EXPECT_GT(checked, 20);
    }

    tirvan::settings saved;
    HWND host = nullptr;
    std::unique_ptr<nZuLib::nZuDraw::zuDrawCore> wall;
    zuDisplayEx display;
    scripted_sound_scope device;
    zuDXSound sound;
    test_owner owner;
    tile_info records[64];
    std::vector<std::unique_ptr<zuDVRAgent>> agents;
};

TEST_P(agent_streams, live_pictures_and_texts_of_both_recorders_reach_their_tiles) {
    // One MPEG-4 channel that goes silent after its first picture, so the wall holds still.
    sim::mpeg4_options o;
    o.channels = 1;
    sim::mpeg4_recorder still(o);
    ASSERT_TRUE(still.start());
    still.set_stream_fault(sim::stream_fault::stall, 1);
    script_h264_picture(false);
    show(0, 0, 0, u"MP4", u"Cam1");
    show(1, 1, 0, u"H264", u"Door");
    zuDVRAgent& m = add(0, 0, still.port());
    zuDVRAgent& h = add(1, 1, h264.http_port());
    recording_sink saved_h264, saved_mpeg4;
    h.setLiveSink(&saved_h264);
    m.setLiveSink(&saved_mpeg4);
    ASSERT_EQ(m.playLiveStream(1, 0, 0), 0);
    ASSERT_EQ(h.playLiveStream(1, 0, 0), 0);
    EXPECT_TRUE(m.liveRunning());
    ASSERT_TRUE(test_support::wait_pumping(
        [&] { return !wall->tileText(0, 1).empty() && !wall->tileText(1, 1).empty(); }));
    // Both pictures are in (the texts come first): wait until the tiles stop being black.
    ASSERT_TRUE(test_support::wait_pumping([&] {
        wall_test::show(*wall);
        RECT a{}, b{};
        wall->getTileRect(&a, 0);
        wall->getTileRect(&b, 1);
        return shown_luma(wall_test::shown(host, a.left + 24 * (a.right - a.left) / 352,
                                           a.top + 110 * (a.bottom - a.top) / 240)) > 180 &&
               wall_test::shown(host, b.left + 30, b.top + 30) != 0;
    }));
    wall_test::show(*wall);
    expect_tile_shows(0, mpeg4_luma);
    expect_tile_shows(1, h264_luma);
    RECT empty{};
    wall->getTileRect(&empty, 3);
    EXPECT_EQ(wall_test::shown(host, (empty.left + empty.right) / 2, (empty.top + empty.bottom) / 2), 0u);

    EXPECT_EQ(wall->tileText(0, 0), u"\u2068MP4\u2069 [ \u2068Cam1\u2069 ]");
    EXPECT_EQ(wall->tileText(1, 0), u"\u2068H264\u2069 [ \u2068Door\u2069 ]");
    const std::regex stamp(R"(\d{4}:\d{2}:\d{2}-\d{2}:\d{2}:\d{2})");
    for (int p : {0, 1}) {
        SCOPED_TRACE(p);
        const std::u16string t = wall->tileText(p, 1);
        EXPECT_TRUE(std::regex_match(std::string(t.begin(), t.end()), stamp));
        EXPECT_EQ(wall->tileText(p, 3), u"352x240 ");
        EXPECT_EQ(wall->tileText(p, 2), u"   ");
    }
    ui::testing::driver::grab(host, std::string("zuDVRAgent_live_") + wall_test::name_of(GetParam()));
    // The H.264 picture goes to live saving as received; this MPEG-4 model saves through fenrix.
    const auto taken = saved_h264.taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].kind, 1);
    EXPECT_EQ(taken[0].width, 352);
    EXPECT_EQ(taken[0].format, 1024);
    EXPECT_TRUE(saved_mpeg4.taken().empty());

    m.stopLiveStream(); // the silent recorder may count as lost by now
    EXPECT_FALSE(m.liveRunning());
    h.stopLiveStream();
    EXPECT_FALSE(h.liveRunning());
}

// What a moving wall saw: whether its page moved, and the pictures asked of it.
struct wall_moves {
    const std::thread::id window = std::this_thread::get_id();
    std::atomic<bool> moved{false};
    std::atomic<int> pictures{0};
};

// A wall whose page moves on just as a stream thread writes to the place it found for its camera,
// as a switch on the window's thread (the automatic sequence, say) may at that moment.
template <class Wall> class moving_wall : public Wall {
public:
    template <class... Args>
    explicit moving_wall(wall_moves& moves, Args... args) : Wall(args...), moves_(moves) {}
    bool setTextFor(const tile_info* info, int position, int line, const WCHAR* text,
                    COLORREF colour) override {
        if (line != 2 && line != 4) // the picture's texts, not the recorder's state
            move_once();
        return Wall::setTextFor(info, position, line, text, colour);
    }
    bool drawPictureFor(const tile_info* info, int position, int width, int height, const BYTE* picture,
                        int bpp) override {
        move_once();
        const bool drawn = Wall::drawPictureFor(info, position, width, height, picture, bpp);
        ++moves_.pictures;
        return drawn;
    }

private:
    void move_once() {
        if (std::this_thread::get_id() != moves_.window && !moves_.moved.exchange(true))
            Wall::rotate(1, 1, 1);
    }
    wall_moves& moves_;
};

// The DirectDraw back end stands for all three: the check is the wall core's, which they share (the
// others cannot be derived from).
class agent_moving_wall : public agent_streams {
protected:
    wall_moves moves; // outlives the wall's stream threads
};

TEST_P(agent_moving_wall, a_page_moved_on_while_a_picture_is_drawn_takes_none_of_its_camera) {
    wall =
        std::make_unique<moving_wall<nZuLib::nZuDraw::zuDDraw>>(moves, host, 4, nZuLib::nZuDraw::div_4, 1u);
    display.setDraw(wall.get());
    owner.draw = wall.get();
    script_h264_picture(false);
    show(0, 1, 0, u"H264", u"Door"); // the page's next place (1) has no camera
    std::u16string next[4];
    for (int line = 0; line < 4; ++line)
        next[line] = wall->tileText(1, line);
    zuDVRAgent& h = add(1, 1, h264.http_port());
    ASSERT_EQ(h.playLiveStream(1, 0, 0), 0);
    // The recorder's one picture reaches the wall, its camera's tile moved off the page by then.
    ASSERT_TRUE(test_support::wait_pumping([&] { return moves.pictures > 0; }, std::chrono::seconds(60)));
    h.stopLiveStream();
    EXPECT_TRUE(moves.moved);
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(wall->tileText(0, line), next[line]) << "line " << line << " of the place without a camera";
    wall_test::show(*wall);
    RECT r{};
    wall->getTileRect(&r, 0);
    EXPECT_EQ(wall_test::shown(host, (r.left + r.right) / 2, (r.top + r.bottom) / 2), 0u)
        << "the camera's picture on the tile moved to its place";
}

TEST_P(agent_streams, covert_tiles_and_crowded_layouts_hide_their_texts) {
    const wall_test::rgb red{220, 20, 20};
    owner.covert = wall_test::picture(GetParam(), 320, 240, red);
    wall->setDivision(nZuLib::nZuDraw::div_36, 0, 0, 1);
    show(0, 0, 0, u"MP4", u"Cam1");
    records[0].covert = 1;
    for (int line : {0, 1, 3}) {
        wall->setText(0, line, u"x", 0); // the agent must clear them
    }
    show(1, 0, 1, u"MP4", u"Cam2");
    zuDVRAgent& m = add(0, 0, mpeg4.port());
    ASSERT_EQ(m.playLiveStream(0x3, 0, 0), 0);
    ASSERT_TRUE(test_support::wait_pumping(
        [&] { return !wall->tileText(1, 1).empty() && !wall->tileText(0, 4).empty(); }));
    m.stopLiveStream();
    EXPECT_EQ(wall->tileText(0, 4), u"COVERT");
    for (int line : {0, 1, 3}) {
        EXPECT_EQ(wall->tileText(0, line), u"") << line;
    }
    EXPECT_EQ(wall->tileText(1, 0), u"\u2068MP4\u2069 [ \u2068Cam2\u2069 ]");
    EXPECT_EQ(wall->tileText(1, 3), u" ") << "no room for the size in 36 tiles";
    wall_test::show(*wall);
    RECT r{};
    wall->getTileRect(&r, 0);
    EXPECT_TRUE(
        wall_test::near(wall_test::shown(host, (r.left + r.right) / 2, (r.top + r.bottom) / 2 + 8), red, 24));
}

TEST_P(agent_streams, only_the_selected_tile_is_heard) {
    show(0, 0, 0, u"MP4", u"");
    show(1, 1, 1, u"H264", u"");
    zuDVRAgent& m = add(0, 0, mpeg4.port());
    owner.selected = agent_source(1, 1); // the H.264 tile, which sends no sound yet
    ASSERT_EQ(m.playLiveStream(1, 1, 0), 0);
    const int from = mpeg4.frames_sent();
    ASSERT_TRUE(test_support::wait_pumping(
        [&] { return mpeg4.frames_sent() > from + 5 && !wall->tileText(0, 1).empty(); }));
    EXPECT_FALSE(sound_heard()) << "the MPEG-4 recorder is not selected";
    owner.mute = true;
    owner.selected = agent_source(0, 3); // any tile of the recorder carries its sound
    const int muted = mpeg4.frames_sent();
    ASSERT_TRUE(test_support::wait_pumping([&] { return mpeg4.frames_sent() > muted + 5; }));
    EXPECT_FALSE(sound_heard()) << "muted";
    owner.mute = false;
    EXPECT_TRUE(test_support::wait_pumping([&] { return sound_heard(); }));
    m.stopLiveStream();

    // The H.264 recorder's sound comes per channel: channel 1's only while channel 1 is selected.
    zuDVRAgent& h = add(1, 1, h264.http_port());
    show(2, 1, 0, u"H264", u"");
    zuDXSound quiet;
    ASSERT_EQ(quiet.open(1, 8000, 16, 7), 0);
    owner.sound = &quiet;
    auto heard = [&] {
        LPVOID p = nullptr;
        DWORD n = 0;
        quiet.soundBuffer()->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
        const auto* b = static_cast<const std::uint8_t*>(p);
        const bool any = std::any_of(b, b + n, [](std::uint8_t c) { return c != 0; });
        quiet.soundBuffer()->Unlock(p, n, nullptr, 0);
        return any;
    };
    script_h264_picture(true); // the sound comes before the picture
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        owner.selected = agent_source(1, channel);
        wall->setText(2, 1, u"", 0);
        ASSERT_EQ(h.playLiveStream(1, 0, 0), 0);
        ASSERT_TRUE(test_support::wait_pumping([&] { return !wall->tileText(2, 1).empty(); }));
        EXPECT_EQ(heard(), channel == 1);
        h.stopLiveStream();
    }
    owner.sound = &sound;
}

TEST_P(agent_streams, playback_marks_channels_without_data_and_ends_with_end_video) {
    show(0, 0, 0, u"MP4", u"Cam1");
    show(2, 0, 5, u"MP4", u"Cam6"); // a channel the playback does not carry
    zuDVRAgent& m = add(0, 0, mpeg4.port());
    owner.play_mode = 1;
    owner.search_active = true;
    owner.search_state = 1;
    _sDVR_DTIME start{};
    m.time().toTime(static_cast<std::int32_t>(base_time), start, zuXTime::TIME_EXACT);
    _sDVR_DTIME end{};
    m.time().toTime(static_cast<std::int32_t>(base_time + 3600), end, zuXTime::TIME_EXACT);
    ASSERT_EQ(m.playSearchStream(start, end, 1, 0, 1, 1, 0), 0);
    ASSERT_TRUE(window.wait_for(WM_AGENT_STOP_SEARCH));
    EXPECT_EQ(window.received.back().wParam, 0u);
    m.stopSearchStream();
    EXPECT_FALSE(m.searchRunning());
    EXPECT_EQ(window.count(WM_AGENT_STOP_SEARCH), 1);
    EXPECT_EQ(wall->tileText(0, 4), u"End Video");
    EXPECT_EQ(wall->tileText(2, 4), u"End Video");
    EXPECT_EQ(records[2].no_data, 1) << "channel 5 had no marker";
    EXPECT_EQ(records[0].no_data, 0);
    // One play time for each second of pictures: the recorder's local date of the frames.
    std::vector<agent_play_time> times;
    for (const MSG& msg : window.received) {
        if (msg.message == WM_AGENT_PLAY_TIME) {
            times.push_back(unpack_play_time(msg.wParam));
            EXPECT_GE(static_cast<std::uint32_t>(msg.lParam), base_time);
        }
    }
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0].agent, 0);
    EXPECT_EQ(times[0].year, start.year);
    EXPECT_EQ(times[0].day, start.day);
    EXPECT_EQ(times[1].second, (times[0].second + 1) % 60);
    EXPECT_EQ(wall->tileText(0, 3), u"352x240 ");
    wall_test::show(*wall);
    ui::testing::driver::grab(host, std::string("zuDVRAgent_playback_") + wall_test::name_of(GetParam()));
}

TEST_P(agent_streams, h264_playback_draws_and_ends_with_end_video) {
    const auto units = fixture::encode(352, 240, {0});
    ASSERT_EQ(units.size(), 1u);
    std::string script;
    std::uint16_t seq = 0;
    sim::media_frame marker;
    marker.kind = 3; // channel 0 has data
    marker.gmt_time = base_time;
    script += sim::packetize(marker, 1400, seq);
    script += sim::packetize(key_picture(units[0].annexb), 1400, seq);
    script += sim::packetize(end_of_video(), 1400, seq);
    h264.set_media_script(script);
    show(0, 1, 0, u"H264", u"Door");
    zuDVRAgent& h = add(1, 1, h264.http_port());
    owner.play_mode = 1;
    owner.search_active = true;
    owner.search_state = 1;
    _sDVR_DTIME start{}, stop{};
    h.time().toTime(static_cast<std::int32_t>(base_time), start, zuXTime::TIME_EXACT);
    h.time().toTime(static_cast<std::int32_t>(base_time + 60), stop, zuXTime::TIME_EXACT);
    ASSERT_EQ(h.playSearchStream(start, stop, 1, 0, 1, 1, 0), 0);
    ASSERT_TRUE(window.wait_for(WM_AGENT_STOP_SEARCH));
    EXPECT_EQ(window.received.back().wParam, 1u);
    h.stopSearchStream();
    EXPECT_FALSE(h.searchRunning());
    EXPECT_EQ(wall->tileText(0, 4), u"End Video");
    EXPECT_EQ(window.count(WM_AGENT_PLAY_TIME), 1);
    wall_test::show(*wall);
    expect_tile_shows(0, h264_luma);
}

TEST_P(agent_streams, a_silent_or_closed_recorder_does_not_hold_up_the_others) {
    for (sim::stream_fault fault : {sim::stream_fault::stall, sim::stream_fault::close}) {
        SCOPED_TRACE(fault == sim::stream_fault::stall ? "stall" : "close");
        sim::mpeg4_recorder faulty;
        ASSERT_TRUE(faulty.start());
        faulty.set_stream_fault(fault, 3);
        show(0, 0, 0, u"A", u"");
        show(1, 1, 0, u"B", u"");
        zuDVRAgent& a = add(0, 0, faulty.port());
        zuDVRAgent& b = add(1, 0, mpeg4.port());
        ASSERT_EQ(a.playLiveStream(1, 0, 0), 0);
        ASSERT_EQ(b.playLiveStream(1, 0, 0), 0);
        ASSERT_TRUE(test_support::wait_pumping([&] { return faulty.frames_sent() >= 3; }));
        // B's picture keeps moving: its box crosses the tile.
        RECT r{};
        wall->getTileRect(&r, 1);
        auto row = [&] {
            wall_test::show(*wall);
            std::vector<DWORD> all;
            int w = 0, h = 0;
            std::vector<DWORD> out;
            if (media::presented_pixels(host, all, w, h)) {
                const int y = r.top + 110 * (r.bottom - r.top) / 240;
                out.assign(all.begin() + y * w + r.left, all.begin() + y * w + r.right);
            }
            return out;
        };
        int changes = 0;
        auto last = row();
        EXPECT_TRUE(test_support::wait_pumping([&] {
            auto now = row();
            if (now != last) {
                ++changes;
                last = now;
            }
            return changes >= 5;
        }));
        a.stopLiveStream();
        b.stopLiveStream();
        EXPECT_FALSE(a.liveRunning());
        EXPECT_FALSE(b.liveRunning());
        for (auto& agent : agents) {
            agent->close();
        }
        agents.clear();
    }
}

// The camera titles and the recorder names change on this thread (a title notification, a setup
// saved) while the live thread builds the tiles' lines from them: each line is built from a whole
// text, never from one being replaced.
TEST_P(agent_streams, titles_change_while_live_pictures_draw) {
    const auto units = fixture::encode(352, 240, {0});
    sim::media_loop loop;
    loop.clip = {sim::h264_key_picture(std::string(units[0].annexb.begin(), units[0].annexb.end()))};
    loop.channels = 2;
    h264.set_media_loop(loop);
    show(0, 1, 0, u"H264", u"");
    show(1, 1, 1, u"H264", u"");
    zuDVRAgent& h = add(1, 1, h264.http_port());
    ASSERT_EQ(h.playLiveStream(0x3, 0, 0), 0);
    ASSERT_TRUE(test_support::wait_pumping([&] { return !wall->tileText(1, 0).empty(); }));

    // Two seconds of pictures, so that each tile's lines are built again from the texts while this
    // thread rewrites them without touching the wall (whose lock would order the two threads).
    const long long from = h264.loop_frames_sent();
    const std::u16string long_name(300, u'N');
    sim::recorder_state st = h264.state();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (long round = 0; h264.loop_frames_sent() < from + 60 && std::chrono::steady_clock::now() < limit;
         ++round) {
        const bool odd = round % 2 != 0;
        if (round % 4096 == 0) {
            st.cameras[0].title = (round / 4096) % 2 != 0 ? "Gate" : "Loading%20Bay";
            h264.set_state(st);
            h.updateCameraInfo();
        }
        records[0].camera_title = odd ? long_name : u"Gate";
        records[1].recorder_name = odd ? long_name : u"H264";
    }
    st.cameras[0].title = "Final";
    h264.set_state(st);
    h.updateCameraInfo();
    records[1].recorder_name = u"Last";
    EXPECT_TRUE(test_support::wait_pumping([&] {
        return wall->tileText(0, 0) == u"\u2068H264\u2069 [ \u2068Final\u2069 ]" &&
               wall->tileText(1, 0) == u"\u2068Last\u2069 [  ]";
    })) << std::string(wall->tileText(0, 0).begin(), wall->tileText(0, 0).end());
    h.stopLiveStream();
}

// A D1 picture (704 x 480) as these recorders send it: its two fields stacked, the top field in the
// upper half of each plane and the bottom field below. The camera sees a bright upper half and a dark
// lower half; every back end must show that scene, GDI from the top field alone at half the height,
// DirectDraw and the overlay from both fields woven.
constexpr int d1_width = 704, d1_height = 480;
constexpr int scene_bright = 200, scene_dark = 50;
int d1_scene_luma(int y) {
    return y < d1_height / 2 ? scene_bright : scene_dark;
}
std::vector<std::uint8_t> stacked_d1_picture() {
    std::vector<std::uint8_t> p(d1_width * d1_height * 3 / 2, 128);
    for (int row = 0; row < d1_height; ++row) {
        // Row k of the top field is scene row 2k, row k of the bottom field scene row 2k + 1.
        const int k = row % (d1_height / 2);
        const int scene_row = 2 * k + (row < d1_height / 2 ? 0 : 1);
        std::fill_n(p.begin() + row * d1_width, d1_width,
                    static_cast<std::uint8_t>(d1_scene_luma(scene_row)));
    }
    return p;
}

TEST_P(agent_streams, a_d1_picture_shows_its_scene_from_either_recorder) {
    const std::vector<std::uint8_t> stacked = stacked_d1_picture();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "MPEG-4" : "H.264");
        std::unique_ptr<sim::mpeg4_recorder> d1_mpeg4;
        std::uint16_t port = 0;
        if (kind == 0) {
            const auto packets =
                av_test::encode_pictures("mpeg4", d1_width, d1_height, {stacked}, "yuv420p", 1);
            ASSERT_EQ(packets.size(), 1u);
            auto clip = std::make_shared<sim::test_clip>();
            clip->width = d1_width;
            clip->height = d1_height;
            clip->frames = {std::string(packets[0].begin(), packets[0].end())};
            clip->key = {true};
            sim::mpeg4_options o;
            o.channels = 1;
            o.live_clip = clip;
            d1_mpeg4 = std::make_unique<sim::mpeg4_recorder>(o);
            ASSERT_TRUE(d1_mpeg4->start());
            port = d1_mpeg4->port();
        } else {
            const auto packets = av_test::encode_pictures("libx264", d1_width, d1_height, {stacked},
                                                          "yuv420p", 1, "profile=baseline");
            ASSERT_EQ(packets.size(), 1u);
            // A model whose D1 pictures are stacked fields (the whole-picture models draw them as
            // they are).
            sim::recorder_state st = h264.state();
            st.swver = "NVR16099.1.0.3";
            h264.set_state(st);
            sim::media_frame f;
            f.stream_type = 4;
            f.kind = 1;
            f.resolution = 4;
            f.gmt_time = base_time;
            f.payload.assign(packets[0].begin(), packets[0].end());
            std::uint16_t seq = 0;
            h264.set_media_script(sim::packetize(f, 1400, seq));
            port = h264.http_port();
        }
        wall->clearWall();
        show(0, kind, 0, u"D1", u"");
        zuDVRAgent& a = add(kind, kind, port);
        ASSERT_EQ(a.playLiveStream(1, 0, 0), 0);
        RECT r{};
        wall->getTileRect(&r, 0);
        const int tw = r.right - r.left, th = r.bottom - r.top;
        auto luma_at = [&](double fx, double fy) {
            return shown_luma(wall_test::shown(host, r.left + static_cast<int>(fx * tw),
                                               r.top + static_cast<int>(fy * th)));
        };
        ASSERT_TRUE(test_support::wait_pumping([&] {
            wall_test::show(*wall);
            return std::abs(luma_at(0.5, 0.1) - scene_bright) < 30;
        })) << "the picture arrived";
        wall_test::show(*wall);
        for (double fy : {0.1, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 0.9}) {
            for (double fx : {0.15, 0.5, 0.85}) {
                const int expected = d1_scene_luma(static_cast<int>(fy * d1_height));
                EXPECT_NEAR(luma_at(fx, fy), expected, 30) << "at " << fx << ", " << fy;
            }
        }
        ui::testing::driver::grab(host, std::string("zuDVRAgent_d1_") + (kind == 0 ? "mpeg4_" : "h264_") +
                                            wall_test::name_of(GetParam()));
        a.stopLiveStream();
        a.close();
        agents.clear();
    }
}

// Playback sound belongs to the recorder played on the single tile, whichever of its cameras the tile
// shows: both recorders send it as channel 0's.
TEST_P(agent_streams, playback_sound_plays_for_the_single_tile_of_its_recorder) {
    sim::mpeg4_options o;
    o.channels = 2;
    o.playback_sound = true;
    sim::mpeg4_recorder with_sound(o);
    ASSERT_TRUE(with_sound.start());
    const auto units = fixture::encode(352, 240, {0});
    ASSERT_EQ(units.size(), 1u);
    std::string script;
    std::uint16_t seq = 0;
    sim::media_frame marker;
    marker.kind = 3;
    marker.channel = 1;
    marker.gmt_time = base_time;
    script += sim::packetize(marker, 1400, seq);
    sim::media_frame block;
    block.kind = 10;
    block.stream_type = 2;
    block.gmt_time = base_time;
    block.payload.assign(800, static_cast<char>(0x10));
    script += sim::packetize(block, 1400, seq);
    script += sim::packetize(key_picture(units[0].annexb, 1), 1400, seq);
    script += sim::packetize(end_of_video(), 1400, seq);
    h264.set_media_script(script);

    wall->setDivision(nZuLib::nZuDraw::div_single, 0, 0, 1);
    owner.play_mode = 1;
    owner.search_active = true;
    owner.search_state = 1;
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "MPEG-4" : "H.264");
        zuDXSound quiet;
        ASSERT_EQ(quiet.open(1, 8000, 16, 7), 0);
        owner.sound = &quiet;
        show(0, kind, 1, u"Played", u"Cam2");
        owner.selected = agent_source(kind, 1);
        zuDVRAgent& a = add(kind, kind, kind == 0 ? with_sound.port() : h264.http_port());
        _sDVR_DTIME start{}, stop{};
        a.time().toTime(static_cast<std::int32_t>(base_time), start, zuXTime::TIME_EXACT);
        a.time().toTime(static_cast<std::int32_t>(base_time + 60), stop, zuXTime::TIME_EXACT);
        window.received.clear();
        ASSERT_EQ(a.playSearchStream(start, stop, 0x2, 0, 1, 1, 0), 0);
        ASSERT_TRUE(window.wait_for(WM_AGENT_STOP_SEARCH));
        a.stopSearchStream();
        LPVOID p = nullptr;
        DWORD n = 0;
        ASSERT_EQ(quiet.soundBuffer()->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        const auto* b = static_cast<const std::uint8_t*>(p);
        EXPECT_TRUE(std::any_of(b, b + n, [](std::uint8_t c) { return c != 0; })) << "the sound was played";
        quiet.soundBuffer()->Unlock(p, n, nullptr, 0);
        owner.sound = &sound;
        a.close();
        agents.clear();
    }
}

// A DirectDraw wall that judges every H.264 picture it is given against what the camera saw and
// against a plain libavcodec decode of the recorder's clip, by tile.
class judging_wall : public nZuLib::nZuDraw::zuDDraw {
public:
    struct verdict {
        int position;
        int index;      // the clip's picture it shows
        int worst;      // mean luma error of its worst 16 x 16 block against the camera's picture
        int off_decode; // largest luma difference from libavcodec's decode of that frame
    };
    struct channel_pictures {
        std::vector<std::vector<std::uint8_t>> camera; // per clip index, planar 4:2:0
        std::vector<av_test::decoded_picture> decoded; // per clip index
    };
    judging_wall(HWND host, std::map<int, const channel_pictures*> by_position)
        : zuDDraw(host, 4, nZuLib::nZuDraw::div_4, 1), by_position_(std::move(by_position)) {}

    bool drawPictureFor(const nZuLib::nZuDraw::tile_info* info, int position, int width, int height,
                        const BYTE* picture, int bpp) override {
        const auto it = by_position_.find(position);
        if (it != by_position_.end() && width == 704 && height == 480)
            judge(position, *it->second, picture);
        return zuDDraw::drawPictureFor(info, position, width, height, picture, bpp);
    }
    std::vector<verdict> verdicts() {
        std::lock_guard<std::mutex> hold(lock_);
        return verdicts_;
    }

private:
    static constexpr int w = 704, h = 480;
    void judge(int position, const channel_pictures& c, const BYTE* y) {
        // The clip's picture nearest on a coarse grid: its moving box and ramp set each apart.
        int index = 0;
        long best = -1;
        for (std::size_t i = 0; i < c.camera.size(); ++i) {
            long d = 0;
            for (int py = 8; py < h; py += 16)
                for (int px = 8; px < w; px += 16)
                    d += std::abs(int{y[py * w + px]} -
                                  int{c.camera[i][static_cast<std::size_t>(py * w + px)]});
            if (best < 0 || d < best) {
                best = d;
                index = static_cast<int>(i);
            }
        }
        const int worst =
            av_test::worst_block_error(y, c.camera[static_cast<std::size_t>(index)].data(), w, h);
        int off = 0;
        const auto& decoded = c.decoded[static_cast<std::size_t>(index)].planes;
        for (std::size_t i = 0; i < static_cast<std::size_t>(w * h) && i < decoded.size(); ++i)
            off = std::max(off, std::abs(int{y[i]} - int{decoded[i]}));
        std::lock_guard<std::mutex> hold(lock_);
        verdicts_.push_back({position, index, worst, off});
    }

    std::map<int, const channel_pictures*> by_position_;
    std::mutex lock_; // guards verdicts_
    std::vector<verdict> verdicts_;
};

// Four channels of the H.264 recorder's looping D1 clip live on a 4-tile wall, buffered as the
// recorder's live stream is, for many rounds of the clip: every picture a tile is given is the
// camera's picture within the codec's own loss, and libavcodec's decode of the same frame.
// The pictures are judged as the DirectDraw back end is given them: planar 4:2:0.
class agent_h264_tiles : public agent_streams {};

TEST_P(agent_h264_tiles, h264_live_tiles_show_the_cameras_pictures_round_after_round) {
    tirvan::set_settings(saved); // the live stream held back as usual
    constexpr int channels = 4;
    sim::recorder_state state = h264.state();
    state.channels = channels;
    h264.set_state(state);
    sim::media_loop loop = sim::h264_channel_loop(channels);
    ASSERT_FALSE(loop.clip.empty()) << "no H.264 encoder";
    h264.set_media_loop(std::move(loop));
    std::vector<judging_wall::channel_pictures> pictures(channels);
    std::map<int, const judging_wall::channel_pictures*> by_position;
    for (int ch = 0; ch < channels; ++ch) {
        const sim::test_clip& clip = sim::h264_test_clip(ch);
        auto& p = pictures[static_cast<std::size_t>(ch)];
        p.decoded = av_test::decode_from_key("h264", clip.frames, clip.key);
        for (std::size_t i = 0; i < clip.frames.size(); ++i)
            p.camera.push_back(sim::h264_test_picture(ch, static_cast<int>(i)));
        by_position[ch] = &p;
    }
    auto judged = std::make_unique<judging_wall>(host, by_position);
    judging_wall& judge = *judged;
    display.setDraw(judged.get());
    owner.draw = judged.get();
    wall = std::move(judged);
    for (int ch = 0; ch < channels; ++ch)
        show(ch, 0, ch, u"H264", u"");
    zuDVRAgent& a = add(0, 1, h264.http_port());
    ASSERT_EQ(a.playLiveStream(0xF, 0, 0), 0);
    // Five rounds of the clip on every tile, after the three seconds the live stream is held back.
    constexpr int rounds = 5;
    const auto enough = [&] {
        std::map<int, int> seen;
        for (const auto& v : judge.verdicts())
            ++seen[v.position];
        return std::all_of(by_position.begin(), by_position.end(),
                           [&](const auto& p) { return seen[p.first] >= rounds * 30; });
    };
    // A round takes the clip's own time on a machine that decodes as fast as the pictures come; a busy
    // one shows them later.
    EXPECT_TRUE(test_support::wait_pumping(
        enough, test_support::paced(std::chrono::seconds(60), std::chrono::seconds(240))));
    a.stopLiveStream();
    const auto verdicts = judge.verdicts();
    std::map<int, int> worst_by_index;
    int off_decode = 0;
    for (const auto& v : verdicts) {
        worst_by_index[v.index] = std::max(worst_by_index[v.index], v.worst);
        off_decode = std::max(off_decode, v.off_decode);
    }
    EXPECT_GT(worst_by_index.size(), 15u) << "the inter pictures were judged too";
    for (const auto& [index, worst] : worst_by_index)
        EXPECT_LE(worst, sim::h264_clip_block_loss)
            << "picture " << index << " of the clip: a block that is not the camera's";
    EXPECT_EQ(off_decode, 0) << "a tile's picture differs from libavcodec's decode of its frame";
}

// A wall that takes 20 ms over each picture, as the client of a slow or busy machine does: 50
// pictures a second where a recorder's 16 channels send hundreds. It notes when each tile was last
// given one, and how many each was given.
class slow_wall : public nZuLib::nZuDraw::zuDDraw {
public:
    using clock = std::chrono::steady_clock;
    explicit slow_wall(HWND host) : zuDDraw(host, 4, nZuLib::nZuDraw::div_16, 1) {}

    bool drawPictureFor(const nZuLib::nZuDraw::tile_info* info, int position, int width, int height,
                        const BYTE* picture, int bpp) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the client's work on a picture
        const bool drawn = zuDDraw::drawPictureFor(info, position, width, height, picture, bpp);
        if (drawn && position >= 0 && position < static_cast<int>(last_.size())) {
            std::lock_guard<std::mutex> hold(lock_);
            last_[static_cast<std::size_t>(position)] = clock::now();
            ++given_[static_cast<std::size_t>(position)];
            ++pictures_;
        }
        return drawn;
    }
    // The tiles of the first `tiles` that were given no picture since `since`.
    std::vector<int> waiting(int tiles, clock::time_point since) {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<int> out;
        for (int p = 0; p < tiles; ++p) {
            if (last_[static_cast<std::size_t>(p)] < since) {
                out.push_back(p);
            }
        }
        return out;
    }
    long pictures() {
        std::lock_guard<std::mutex> hold(lock_);
        return pictures_;
    }
    std::array<long, 16> given() {
        std::lock_guard<std::mutex> hold(lock_);
        return given_;
    }

private:
    std::mutex lock_; // guards the three below
    std::array<clock::time_point, 16> last_{};
    std::array<long, 16> given_{};
    long pictures_ = 0;
};

// Sixteen channels of the H.264 recorder's looping D1 clip live, buffered as the recorder's live
// stream is, on a client that falls far behind: the recorder sends 120 pictures a second a channel,
// more frames than a live thread that pauses 1 ms after each call that hands out nothing could pass
// over one a call. Every tile keeps being given pictures, window after window.
class agent_h264_slow_client : public agent_streams {};

TEST_P(agent_h264_slow_client, every_tile_keeps_getting_pictures_when_the_client_falls_far_behind) {
    tirvan::set_settings(saved); // the live stream held back as usual
    constexpr int channels = 16;
    constexpr int rate = 120;
    sim::recorder_state state = h264.state();
    state.channels = channels;
    h264.set_state(state);
    sim::media_loop loop = sim::h264_channel_loop(channels);
    ASSERT_EQ(loop.channel_clips.size(), static_cast<std::size_t>(channels)) << "no H.264 encoder";
    loop.rate = rate;
    h264.set_media_loop(std::move(loop));
    auto slow = std::make_unique<slow_wall>(host);
    slow_wall& tiles = *slow;
    display.setDraw(slow.get());
    owner.draw = slow.get();
    wall = std::move(slow);
    for (int ch = 0; ch < channels; ++ch) {
        show(ch, 0, ch, u"H264", u"");
    }
    zuDVRAgent& a = add(0, 1, h264.http_port());
    ASSERT_EQ(a.playLiveStream(0xFFFF, 0, 0), 0);
    const long long sent_from = h264.loop_frames_sent();
    // Past the held-back start and the client's first fall behind, then window after window.
    const auto describe = [&](const std::vector<int>& waiting) {
        std::string text = "tiles without a picture:";
        for (int p : waiting) {
            text += " " + std::to_string(p);
        }
        text += "; pictures each tile was given:";
        for (long n : tiles.given()) {
            text += " " + std::to_string(n);
        }
        return text + "; pictures drawn " + std::to_string(tiles.pictures()) + " of " +
               std::to_string(h264.loop_frames_sent() - sent_from) + " frames sent";
    };
    const auto every_tile_since = [&](slow_wall::clock::time_point since, std::chrono::seconds limit) {
        EXPECT_TRUE(test_support::wait_pumping([&] { return tiles.waiting(channels, since).empty(); }, limit))
            << describe(tiles.waiting(channels, since));
    };
    every_tile_since(slow_wall::clock::now(), std::chrono::seconds(30));
    // Far behind: eight seconds of the recorder's frames more than the client drew.
    const long long behind = 8LL * rate * channels;
    EXPECT_TRUE(test_support::wait_pumping(
        [&] { return h264.loop_frames_sent() - sent_from - tiles.pictures() > behind; },
        std::chrono::seconds(60)));
    for (int window = 0; window < 4 && !HasFailure(); ++window) {
        SCOPED_TRACE("window " + std::to_string(window));
        every_tile_since(slow_wall::clock::now(), std::chrono::seconds(6));
    }
    EXPECT_LT(tiles.pictures(), (h264.loop_frames_sent() - sent_from) / 3) << "the client kept up";
    a.stopLiveStream();
}

INSTANTIATE_TEST_SUITE_P(back_ends, agent_streams, wall_test::all_back_ends,
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });
INSTANTIATE_TEST_SUITE_P(direct_draw, agent_moving_wall, ::testing::Values(kind::ddraw),
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });
INSTANTIATE_TEST_SUITE_P(direct_draw, agent_h264_tiles, ::testing::Values(kind::ddraw),
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });
INSTANTIATE_TEST_SUITE_P(direct_draw, agent_h264_slow_client, ::testing::Values(kind::ddraw),
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });

} // namespace
