// The agents' notification handlers and live saving against both simulated recorders over the
// loopback: each notification kind into the event ring, the tiles and the dialog's callbacks; the
// event filter and the ring's wrap; the H.264 live status; live saving into signed AVI files with
// their final names.
#include "agent_fixture.h"

#include "agent/agent_notify_owner.h"
#include "test_support/backup_file.h"
#include "sim/media.h"
#include "test_support/agent_owner.h"
#include "test_support/pump.h"
#include "test_support/recorder_zones.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "tirvan_settings.h"
#include "viewer_settings/module_settings.h"
#include "wall/zuDisplayEx.h"
#include "test_support/wall_test_util.h"
#include "test_support/x264_fixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

namespace {

using nZuLib::nZuDraw::tile_info;

// The main dialog as the handlers see it: the wall (drawn through GDI), and what each callback was
// given.
class notify_owner : public test_support::agent_owner, public zuAgentNotifyOwner {
public:
    notify_owner() { output = 2; }

    void check_group_disconnected(int flag) override { group_checks.push_back(flag); }
    void on_timezone_changed(int agent) override { timezone_changes.push_back(agent); }
    void on_alarm_event(int, const dvr_log_record& e) override { alarm_events.push_back(e.category); }
    void add_event_to_viewer(int key, const dvr_log_record& e) override { viewer_lines.push_back({key, e}); }
    void show_warning(const std::u16string& text) override { warnings.push_back(text); }
    int current_tile_count() override { return tiles; }

    int tiles = 4;
    std::vector<int> group_checks, timezone_changes, alarm_events;
    std::vector<std::pair<int, dvr_log_record>> viewer_lines;
    std::vector<std::u16string> warnings;
};

class agent_notify : public agent_fixture {
protected:
    void SetUp() override {
        agent_fixture::SetUp();
        host = wall_test::make_host(704, 480);
        ASSERT_NE(host, nullptr);
        wall = wall_test::make_wall(wall_test::kind::gdi, host, nZuLib::nZuDraw::div_16);
        display.setDraw(wall.get());
        owner.draw = wall.get();
        owner.display = &display;
        ASSERT_TRUE(ring.allocate(108, 256, true));
    }
    void TearDown() override {
        if (agent)
            agent->close();
        agent.reset();
        wall.reset();
        DestroyWindow(host);
        agent_fixture::TearDown();
    }
    // Agent 2's channels 0..3 on positions 0..3.
    void show_channels() {
        for (int c = 0; c < 4; ++c) {
            records[c].dvr_key = 2;
            records[c].channel = static_cast<std::int16_t>(c);
            wall->setTileInfo(c, &records[c]);
        }
    }
    zuDVRAgent& connect_with_owner(int kind, agent_settings settings = {}) {
        zuDVRAgent& a = connect(kind, settings);
        a.setOwner(&owner);
        a.setNotifyOwner(&owner);
        return a;
    }
    // Waits for the SDK's notification and lets the agent handle its queue, as the dialog does.
    void deliver(zuDVRAgent& a) {
        window.received.clear();
        ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
        EXPECT_EQ(a.processNotify(ring), 0);
    }
    struct dvr_event_record_bytes {
        BYTE bytes[108];
        std::uint32_t key() const {
            return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
        }
        dvr_log_record record() const {
            dvr_log_record r;
            std::memcpy(&r, bytes + 4, sizeof r);
            return r;
        }
    };

    std::vector<dvr_event_record_bytes> ring_records() {
        std::vector<dvr_event_record_bytes> out;
        ring_buffer* r = ring.ring;
        for (DWORD n = ring_buffer_count(r); n > 0; --n) {
            dvr_event_record_bytes b;
            std::memcpy(b.bytes, r->at(r->read), sizeof b.bytes);
            out.push_back(b);
            ring_buffer::read_advance(r, 1);
        }
        return out;
    }
    HWND host = nullptr;
    std::unique_ptr<nZuLib::nZuDraw::zuDrawCore> wall;
    zuDisplayEx display;
    notify_owner owner;
    tile_info records[64];
    mutex_holder ring;
};

TEST_F(agent_notify, each_mpeg4_notification_kind_reaches_its_place) {
    sim::mpeg4_state st = mpeg4.state();
    st.camera_titles = {"Gate", "Yard", "Hall", "Dock"};
    st.camera_titles.resize(16);
    st.covert[1] = 1;
    st.alarm_bits = 0b0101;
    st.novideo[2] = 1;
    mpeg4.set_state(st);
    show_channels();
    agent_settings settings;
    settings.novideo_enable = 1;
    zuDVRAgent& a = connect_with_owner(0, settings);

    struct row {
        const char* name;
        int code, value1, value2;
        std::function<void()> check;
    };
    const row rows[] = {
        {"camera titles and covert", FENRIX_NOTE_CAMERA, 0, 0,
         [&] {
             EXPECT_EQ(records[0].camera_title, u"Gate");
             EXPECT_EQ(records[3].camera_title, u"Dock");
             EXPECT_EQ(records[1].covert, 1);
             EXPECT_EQ(records[0].covert, 0);
         }},
        {"no-video status", FENRIX_NOTE_NOVIDEO, 0, 0,
         [&] {
             EXPECT_EQ(records[2].no_video_status, 1);
             EXPECT_EQ(records[1].no_video_status, 0);
         }},
        {"date format", FENRIX_NOTE_DATE_FORMAT, 0x10002, 0x20003,
         [&] {
             EXPECT_EQ(records[0].date_format[1], 2);
             EXPECT_EQ(records[3].date_format[0], 3);
         }},
        {"alarm outputs", FENRIX_NOTE_ALARM, 0, 0,
         [&] {
             // The worker queries; the marks are set when its answer reaches the agent's window.
             EXPECT_TRUE(test_support::wait_pumping([&] { return records[2].relay_mark == 1; }));
             EXPECT_EQ(records[0].relay_mark, 1);
             EXPECT_EQ(records[1].relay_mark, 0);
         }},
        {"time zone", FENRIX_NOTE_TIMEZONE, 20, 1,
         [&] {
             ASSERT_EQ(owner.timezone_changes.size(), 1u);
             EXPECT_EQ(owner.timezone_changes[0], 2);
             _sDVR_TIMEZONE tz{};
             a.time().getTimezone(tz);
             EXPECT_EQ(tz.timezone, 20);
             EXPECT_EQ(tz.dst, 1);
         }},
        {"setup dropped", FENRIX_NOTE_SETUP_DROPPED, 0, 0,
         [&] {
             window.drain();
             EXPECT_EQ(window.count(WM_AGENT_SETUP_DROPPED), 1);
         }},
        {"unknown code", 150, 0, 0, [&] { EXPECT_TRUE(a.isConnected()); }},
        {"closed by the recorder", FENRIX_NOTE_CLOSED, 0x00010005, 0,
         [&] {
             EXPECT_FALSE(a.isConnected());
             EXPECT_EQ(owner.group_checks, std::vector<int>{1});
             ASSERT_EQ(owner.warnings.size(), 1u);
             EXPECT_EQ(owner.warnings[0], viewer::language_text(30076));
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        mpeg4.push_notify(r.code, r.value1, r.value2);
        deliver(a);
        r.check();
    }
    EXPECT_TRUE(ring_records().empty()); // none of these is an event
}

TEST_F(agent_notify, closed_reasons_outside_the_table_give_an_empty_text) {
    zuDVRAgent& a = connect_with_owner(0);
    mpeg4.push_notify(FENRIX_NOTE_CLOSED, 0x00030001, 0);
    deliver(a);
    ASSERT_EQ(owner.warnings.size(), 1u);
    EXPECT_TRUE(owner.warnings[0].empty());
    EXPECT_FALSE(a.isConnected());
}

// A kind-5 recorder without video events: the rejected event is skipped and the events behind it
// still arrive in the same round; every event is seen by the alarm pop-up.
TEST_F(agent_notify, rejected_events_are_skipped_and_the_rest_fetched) {
    sim::mpeg4_options o;
    o.model = 10; // kind 5
    sim::mpeg4_recorder kind5(o);
    ASSERT_TRUE(kind5.start());
    agent_settings s;
    zuDVRAgent& a = make(0, s);
    _DVR_INFO e = a.dvrInfo();
    e.port = kind5.port();
    e.event_system = 1;
    e.event_alarm = 1;
    e.event_video = 0;
    e.event_record = 1;
    a.setDvrInfo(e);
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    ASSERT_TRUE(a.isConnected());
    a.setOwner(&owner);
    a.setNotifyOwner(&owner);

    for (std::uint16_t category : {1, 16, 2}) {
        sim::mpeg4_log ev;
        ev.gmt = 1235902830;
        ev.category = category;
        ev.value = category;
        kind5.push_event(ev);
    }
    // Three notifications are on their way; the first round fetches all three events.
    ASSERT_TRUE(test_support::wait_pumping([&] {
        int n = 0;
        dvrGetEventCount(a.handle(), &n);
        return n == 3;
    }));
    EXPECT_EQ(a.fetchEvents(ring), 0);
    auto got = ring_records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].record().category, 1);
    EXPECT_EQ(got[1].record().category, 2);
    EXPECT_EQ(got[0].key(), static_cast<std::uint32_t>(a.eventKey()));
    EXPECT_EQ(got[0].key(), 2u); // the agent's index
    EXPECT_EQ(got[0].bytes[4 + 31], 10) << "the model code in byte 31";
    EXPECT_EQ(owner.alarm_events, (std::vector<int>{1, 16, 2}));
    EXPECT_EQ(owner.viewer_lines.size(), 2u);
    a.close();
    kind5.stop();
}

TEST_F(agent_notify, the_ring_keeps_the_last_256_events) {
    zuDVRAgent& a = connect_with_owner(0);
    // Two rounds of 150 events, no reader of the ring in between.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 150; ++i) {
            sim::mpeg4_log ev;
            ev.gmt = 1235902830 + i;
            ev.category = 2; // always accepted outside kind 5
            ev.value = round * 150 + i;
            mpeg4.push_event(ev);
        }
        ASSERT_TRUE(test_support::wait_pumping([&] {
            int n = 0;
            dvrGetEventCount(a.handle(), &n);
            return n == 150;
        }));
        EXPECT_EQ(a.fetchEvents(ring), 0);
    }
    auto got = ring_records();
    ASSERT_EQ(got.size(), 256u);
    EXPECT_EQ(got.front().record().value, 44);
    EXPECT_EQ(got.back().record().value, 299);
    EXPECT_EQ(owner.viewer_lines.size(), 300u);
}

// The network SDK's live-status notification, decoded as the main dialog decodes it: changed bits
// become events keyed by the agent, the alarm output a relay mark.
TEST_F(agent_notify, h264_live_status_changes_become_events_and_relay_marks) {
    show_channels();
    zuDVRAgent& a = connect_with_owner(1);
    auto status = [&](const char* motion, const char* alarm_out) {
        live.motion = motion;
        live.alarm_out = alarm_out;
        sim::set_live_status(h264, live);
    };
    // What the dialog does with each live-status notification that arrived.
    auto handle_seen = [&] {
        for (const MSG& m : window.received) {
            if (m.message != FENRIX_WM_DVR_NOTIFY || (m.wParam & 0xFFFF) != 19)
                continue;
            const int s = static_cast<int>((m.wParam >> 16) & 0xFF);
            const int channel = static_cast<int>((static_cast<std::uint64_t>(m.lParam) >> 16) & 0xFFFF);
            EXPECT_EQ(static_cast<int>(m.lParam & 0xFFFF), a.handle() & 0xFFFF);
            EXPECT_EQ(a.handleLiveStatus(ring, channel, (s >> 1) & 1, (s >> 2) & 1, (s >> 3) & 1, s & 1), 1);
        }
        window.received.clear();
    };
    // Motion on channel 3 goes 0 -> 1 -> 1 -> 0: two events; the relay of channel 1 comes on.
    status("0001", "0100");
    ASSERT_TRUE(test_support::wait_pumping([&] {
        handle_seen();
        return ring_buffer_count(ring.ring) >= 1 && records[1].relay_mark == 1;
    }));
    EXPECT_EQ(a.handleLiveStatus(ring, 3, 0, 1, 0, 0), 1); // the same bits again: nothing
    EXPECT_EQ(a.handleLiveStatus(ring, 3, 0, 0, 0, 0), 1);
    auto got = ring_records();
    std::vector<std::pair<int, int>> motion;
    for (const auto& r : got)
        if (r.record().category == 15 && r.record().sub_category == 3)
            motion.push_back({r.record().detail, static_cast<int>(r.key())});
    ASSERT_EQ(motion.size(), 2u);
    EXPECT_EQ(motion[0].first, 1);
    EXPECT_EQ(motion[1].first, 0);
    EXPECT_EQ(motion[0].second, a.eventKey()) << "keyed by the agent";
    EXPECT_EQ(motion[0].second, 2);
}

// A live-status change is told at the recorder's time, as its keep-alive last read the recorder's
// clock, without asking the recorder: one that answers a byte at a time does not hold the dialog's
// thread for its reply. The recorder's clock runs hours from this machine's, so that this machine's
// time is not taken for the recorder's.
TEST_F(agent_notify, a_slow_recorders_live_status_change_is_told_at_once_at_the_recorders_time) {
    constexpr std::int64_t offset = 5 * 3600 + 17 * 60;
    sim::recorder_state ahead = h264.state();
    ahead.clock_offset = offset;
    h264.set_state(ahead);
    show_channels();
    zuDVRAgent& a = connect_with_owner(1);
    std::int32_t recorder_now = 0;
    ASSERT_EQ(a.getCurrentTime(&recorder_now), 0);
    ASSERT_NEAR(recorder_now - std::time(nullptr), offset, 10) << "the recorder's clock runs ahead";
    a.startAliveCheck();
    ASSERT_TRUE(test_support::wait_until([&] { return !a.aliveCheckRunning(); }));
    sim::hostile_modes slow;
    slow.trickle_ms = 300;
    slow.keep_open = true;
    h264.set_hostile(slow);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(a.handleLiveStatus(ring, 2, 0, 1, 0, 0), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(3))
        << "the recorder was asked on the caller's thread";
    h264.set_hostile({});
    int found = 0;
    for (const auto& r : ring_records()) {
        if (r.record().category != 15 || r.record().sub_category != 2)
            continue;
        ++found;
        _sDVR_DTIME told = r.record().time;
        EXPECT_NEAR(a.time().toTime(told, zuXTime::TIME_EXACT), recorder_now, 10);
    }
    EXPECT_EQ(found, 1);
}

// Two H.264 recorders whose clocks differ from this machine's and from each other. The agent that
// served the first (a day ahead, an administrator's login, motion on channel 2) is closed and pointed
// at the second (two hours behind, which never tells a login's rights). What the second session tells
// and answers is the second recorder's alone: the time of its first live-status change and that
// change itself, and no rights nor group of the first recorder's login.
TEST_F(agent_notify, a_session_tells_and_answers_nothing_of_the_recorder_before_it) {
    constexpr std::int64_t day_ahead = 86400;
    constexpr std::int64_t hours_behind = -2 * 3600;
    sim::recorder_state first = h264.state();
    first.clock_offset = day_ahead;
    h264.set_state(first);
    sim::recorder second;
    sim::recorder_state behind = second.state();
    behind.clock_offset = hours_behind;
    second.set_state(behind);
    second.set_value("get_live.live.status", "return_code", "1");
    ASSERT_TRUE(second.start());
    show_channels();

    zuDVRAgent& a = connect_with_owner(1);
    a.startAliveCheck(); // as the keep-alive does: the first recorder's clock is read
    ASSERT_TRUE(test_support::wait_until([&] { return !a.aliveCheckRunning(); }));
    ASSERT_TRUE(a.canSearch());
    ASSERT_EQ(a.getAccountGroup(), 1);
    EXPECT_EQ(a.handleLiveStatus(ring, 2, 0, 1, 0, 0), 1);
    ASSERT_EQ(ring_records().size(), 1u) << "motion on channel 2 in the first session";
    a.close();

    _DVR_INFO entry = a.dvrInfo();
    entry.port = second.http_port();
    a.setDvrInfo(entry);
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    ASSERT_TRUE(a.isConnected()) << a.getLastError();
    EXPECT_FALSE(a.canSearch()) << "the first recorder's administrator rights";
    EXPECT_FALSE(a.canBackup()) << "the first recorder's administrator rights";
    EXPECT_EQ(a.getAccountGroup(), 0) << "the first recorder's login group";
    EXPECT_EQ(a.handleLiveStatus(ring, 2, 0, 1, 0, 0), 1);
    const auto got = ring_records();
    ASSERT_EQ(got.size(), 1u) << "the second recorder's first status is news";
    EXPECT_EQ(got[0].record().category, 15);
    _sDVR_DTIME at = got[0].record().time;
    const std::int64_t told = a.time().toTime(at, zuXTime::TIME_EXACT);
    const std::int64_t recorder_now = std::time(nullptr) + hours_behind;
    EXPECT_NEAR(told, recorder_now, 10)
        << "told " << told - recorder_now << " s from the new recorder's clock";
}

// A session whose recorder never gave its clock knows no time of it: neither the clock an earlier
// session read nor this machine's is answered as the recorder's.
TEST_F(agent_notify, a_session_that_never_read_its_recorders_clock_knows_no_time) {
    sim::recorder_state first = h264.state();
    first.clock_offset = 86400;
    h264.set_state(first);
    sim::recorder second;
    second.set_value("get_setup.system.datetime", "curr_gmttime", "unknown");
    ASSERT_TRUE(second.start());
    sim::set_live_status(second, live);

    zuDVRAgent& a = connect_with_owner(1);
    ASSERT_TRUE(a.lastKnownTime().has_value()) << "the connect reads the recorder's clock";
    EXPECT_NEAR(*a.lastKnownTime() - std::time(nullptr), 86400, 10);
    a.close();

    _DVR_INFO entry = a.dvrInfo();
    entry.port = second.http_port();
    a.setDvrInfo(entry);
    ASSERT_TRUE(a.connect(window.hwnd()));
    a.waitConnect();
    ASSERT_TRUE(a.isConnected()) << a.getLastError();
    std::int32_t asked = 0;
    EXPECT_NE(a.getCurrentTime(&asked), 0);
    EXPECT_FALSE(a.lastKnownTime().has_value())
        << "known " << a.lastKnownTime().value_or(0) - std::time(nullptr) << " s from this machine's clock";
}

// Which channel's picture the operator wants at full quality is told to each session's recorder: a
// reconnect to the same MPEG-4 recorder, showing the same channel, asks for it again.
TEST_F(agent_notify, each_session_tells_its_recorder_the_picture_wanted_at_full_quality) {
    constexpr int cmd_quality = 28; // of the framed protocol, as the simulated recorder records it
    const auto asked = [&] {
        int n = 0;
        for (const auto& c : mpeg4.calls())
            n += c.command == cmd_quality && !c.args.empty() && c.args[0] == 1;
        return n;
    };
    show_channels();
    zuDVRAgent& a = connect_with_owner(0);
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE(session);
        if (session == 2) {
            a.close();
            ASSERT_TRUE(a.connect(window.hwnd()));
            a.waitConnect();
            ASSERT_TRUE(a.isConnected());
        }
        ASSERT_EQ(a.playLiveStream(1, 0, 0), 0);
        EXPECT_TRUE(test_support::wait_pumping([&] { return asked() == session; }))
            << asked() << " asks for channel 1 at full quality";
        a.stopLiveStream();
    }
}

// Camera titles of an H.264 recorder lose their "%20" escapes; the covert rule follows the login.
TEST_F(agent_notify, h264_camera_information_and_the_covert_rule) {
    sim::recorder_state st = h264.state();
    st.cameras[0] = {"Front%20Door", "1"};
    st.cameras[1] = {"Back", "0"};
    h264.set_state(st);
    show_channels();
    for (WORD authority : {0, 3}) {
        SCOPED_TRACE(authority);
        agent_settings s;
        s.covert_authority = authority;
        zuDVRAgent& a = connect_with_owner(1, s);
        a.updateCameraInfo();
        EXPECT_EQ(records[0].camera_title, u"Front Door");
        EXPECT_EQ(records[1].camera_title, u"Back");
        EXPECT_EQ(records[0].covert, authority == 3 ? 0 : 1);
        a.close();
    }
}

// One title of an H.264 recorder far too long (10,000 characters) is cut alone: every other camera
// of the recorder keeps its title and covert flag.
TEST_F(agent_notify, an_overlong_h264_title_is_cut_alone) {
    sim::recorder_state st = h264.state();
    st.cameras[0] = {std::string(10000, 'E'), "0"};
    for (std::size_t n = 1; n < st.cameras.size(); ++n)
        st.cameras[n] = {"Cam%20" + std::to_string(n + 1), n == 1 ? "1" : "0"};
    h264.set_state(st);
    show_channels();
    zuDVRAgent& a = connect_with_owner(1);
    a.updateCameraInfo();
    EXPECT_EQ(records[0].camera_title, u"EEEEEEEEEEEE");
    for (int c = 1; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(records[c].camera_title, u"Cam " + std::u16string(1, static_cast<char16_t>(u'1' + c)));
        EXPECT_EQ(records[c].covert, c == 1 ? 1 : 0);
    }
    a.close();
}

// Live saving from each kind of recorder: files with the recorder's FourCC, signed, renamed to
// their final names, the covert channel left out; stopping again renames nothing.
// Live saving of an H.264 recorder (1) or an MPEG-4 recorder of a model the agent's own recorder
// saves (0), with live frames handed out as soon as they arrive.
// A live-save file's name is taken when the saving starts: its saving began once it holds more than its
// header.
bool holds_a_picture(const std::string& path) {
    std::error_code e;
    return std::filesystem::file_size(path, e) > 2048 && !e;
}

class agent_live_save : public agent_notify, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        agent_notify::SetUp();
        saved_ = tirvan::get_settings();
        tirvan::settings quick = saved_;
        quick.live_buffer_ms = 0;
        tirvan::set_settings(quick);
    }
    void TearDown() override {
        agent_notify::TearDown();
        tirvan::set_settings(saved_);
    }
    // The model-132 recorder with pictures on its first `channels` channels, started.
    sim::mpeg4_recorder& start_qx(int channels) {
        sim::mpeg4_options o;
        o.model = 132;
        o.channels = channels;
        o.frame_interval_ms = 40;
        qx_ = std::make_unique<sim::mpeg4_recorder>(o);
        EXPECT_TRUE(qx_->start());
        return *qx_;
    }
    // The agent of the parameter's kind, connected with the test's owner.
    zuDVRAgent& connect_saver() {
        zuDVRAgent& a = make(GetParam());
        _DVR_INFO e = a.dvrInfo();
        if (GetParam() == 0)
            e.port = qx_->port();
        a.setDvrInfo(e);
        a.setOwner(&owner);
        a.setNotifyOwner(&owner);
        EXPECT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        EXPECT_TRUE(a.isConnected());
        return a;
    }
    // A second of the H.264 recorder's pictures on cameras 1 and 2 from `gmt` on, each starting with
    // a key frame.
    static std::string two_cameras_script(std::uint32_t gmt) {
        const auto units = fixture::encode(352, 240, {0, 1, 2});
        std::string script;
        std::uint16_t seq = 0;
        for (int i = 0; i < 30; ++i) {
            sim::media_frame f;
            f.channel = static_cast<std::uint8_t>(i % 2);
            f.stream_type = 4;
            f.kind = i < 2 ? 1 : 0;
            f.resolution = 1;
            f.rate = 30;
            f.gmt_time = gmt + static_cast<std::uint32_t>(i / 20);
            f.count_5ms = static_cast<std::uint8_t>((i % 20) * 10);
            const auto& u = units[i < 2 ? 0 : 1 + i % 2];
            f.payload.assign(u.annexb.begin(), u.annexb.end());
            script += sim::packetize(f, 1400, seq);
        }
        return script;
    }
    tirvan::settings saved_;
    std::unique_ptr<sim::mpeg4_recorder> qx_;
};

TEST_P(agent_live_save, saves_signed_files_under_their_final_names) {
    const int kind = GetParam();
    test_support::temp_folder dir("agent_live");
    sim::mpeg4_recorder& qx = start_qx(2);
    sim::mpeg4_state st = qx.state();
    st.covert[1] = 1; // the second camera is covert: not saved
    qx.set_state(st);
    if (kind == 1) {
        sim::recorder_state hs = h264.state();
        hs.cameras[1].covert = "1";
        h264.set_state(hs);
        h264.set_media_script(two_cameras_script(1767225600));
    }
    show_channels();
    zuDVRAgent& a = connect_saver();
    ASSERT_TRUE(a.isConnected());
    EXPECT_TRUE(a.ownLiveRecorder());

    // Too little room refuses to start.
    a.setFreeSpaceProbe([](const std::string&) { return std::uint64_t{1024}; });
    EXPECT_EQ(a.startLiveBackup(win::utf8_to_u16(dir.path()), 0x3), -1);
    a.setFreeSpaceProbe(nullptr);

    ASSERT_EQ(a.startLiveBackup(win::utf8_to_u16(dir.path()), 0x3), 0);
    ASSERT_EQ(a.playLiveStream(0x3, 0, 0), 0);
    const std::string first = dir / "LIVEBACKUP_D02_C00.avi";
    ASSERT_TRUE(test_support::wait_pumping([&] { return holds_a_picture(first); }));
    // A few more frames after the key frame that opened the file.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    test_support::wait_pumping([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(std::filesystem::exists(dir / "LIVEBACKUP_D02_C01.avi")) << "covert channel";
    EXPECT_EQ(a.stopLiveBackup(), 0);
    a.stopLiveStream();

    const std::string name = a.savedFileName(0);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(std::filesystem::path(name).parent_path(), std::filesystem::path(dir.path()));
    const std::string base = std::filesystem::path(name).filename().string();
    EXPECT_EQ(base.rfind("LV_D02_C00_", 0), 0u) << base;
    EXPECT_NE(base.find(")"), std::string::npos) << base;
    EXPECT_FALSE(std::filesystem::exists(first));
    const backup_test::bytes f = backup_test::read_file(name);
    ASSERT_GT(f.size(), 2048u);
    EXPECT_EQ(backup_test::id(f, 172 + 8 + 16), kind == 1 ? "IMM5" : "IMM4");
    EXPECT_TRUE(backup_test::player_check(f));
    EXPECT_STREQ(a.savedFileName(1), "");

    // Stopping again is harmless: nothing is open, the names stay.
    EXPECT_EQ(a.stopLiveBackup(), 0);
    EXPECT_TRUE(std::filesystem::exists(name));
    a.close();
}

// An agent that goes while it still saves (the program's end with a saving no box stops, as an alarm's):
// its files are completed, signed and named as at Stop, none left under its working name for the next
// start to find.
TEST_P(agent_live_save, an_agent_that_goes_while_saving_names_its_files) {
    const int kind = GetParam();
    test_support::temp_folder dir("agent_live_gone");
    start_qx(1);
    if (kind == 1)
        h264.set_media_script(two_cameras_script(1767225600));
    show_channels();
    zuDVRAgent& a = connect_saver();
    ASSERT_EQ(a.startLiveBackup(win::utf8_to_u16(dir.path()), 0x1), 0);
    ASSERT_EQ(a.playLiveStream(0x1, 0, 0), 0);
    const std::string first = dir / "LIVEBACKUP_D02_C00.avi";
    ASSERT_TRUE(test_support::wait_pumping([&] {
        std::error_code e;
        return std::filesystem::file_size(first, e) > 2048 && !e;
    }));
    agent.reset();
    std::vector<std::string> saved;
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        saved.push_back(f.path().filename().string());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].rfind("LV_D02_C00_", 0), 0u) << saved[0];
    EXPECT_TRUE(backup_test::player_check(backup_test::read_file((dir / saved[0]).c_str())));
}

// Only the files that were written are named after a stop: a channel of the request that never sent
// a picture opened no file, and listing a name for it would show a failure as a saved file. The
// recorder is lost (its agent closed) before the operator stops: the file written is still
// completed and named.
TEST_P(agent_live_save, names_only_the_files_that_were_written) {
    test_support::temp_folder dir("agent_live_unwritten");
    start_qx(1); // pictures on channel 0 only
    if (GetParam() == 1) {
        const auto units = fixture::encode(352, 240, {0});
        std::uint16_t seq = 0;
        h264.set_media_script(sim::packetize(
            sim::h264_key_picture(std::string(units[0].annexb.begin(), units[0].annexb.end())), 1400, seq));
    }
    show_channels();
    zuDVRAgent& a = connect_saver();
    ASSERT_TRUE(a.isConnected());

    ASSERT_EQ(a.startLiveBackup(win::utf8_to_u16(dir.path()), 0x5), 0); // channels 0 and 2
    ASSERT_EQ(a.playLiveStream(0x5, 0, 0), 0);
    ASSERT_TRUE(test_support::wait_pumping([&] { return holds_a_picture(dir / "LIVEBACKUP_D02_C00.avi"); }));
    a.close();
    EXPECT_TRUE(a.liveSaving());
    a.stopLiveBackup();
    EXPECT_FALSE(a.liveSaving());

    const std::string written = a.savedFileName(0);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(std::filesystem::path(written).filename().string().rfind("LV_D02_C00_", 0), 0u) << written;
    EXPECT_TRUE(backup_test::player_check(backup_test::read_file(written)));
    EXPECT_STREQ(a.savedFileName(2), "") << "channel 2 never sent a picture";
    EXPECT_FALSE(std::filesystem::exists(dir / "LIVEBACKUP_D02_C02.avi"));
    a.close();
}

// The saved file records the zone the recorder reported when the agent connected, and its texts and
// its final name show the recorder's local time there: a recorder east of GMT (the MPEG-4 one) and
// one west of GMT in summer time (the H.264 one), each just after its local midnight, the PC's own
// zone another still.
TEST_P(agent_live_save, the_file_keeps_the_recorders_zone_and_local_time) {
    const test_support::recorder_zone_case& z =
        test_support::recorder_zone_cases().at(GetParam() == 0 ? 1 : 4);
    const std::int64_t first = test_support::first_frame_gmt(z);
    scoped_tz pc("EST5EDT,M3.2.0,M11.1.0");
    test_support::temp_folder dir("agent_live_zone");
    sim::mpeg4_recorder& qx = start_qx(1);
    sim::mpeg4_state st = qx.state();
    st.timezone = z.zone;
    st.dst = z.dst;
    st.clock = first;
    qx.set_state(st);
    sim::recorder_state hs = h264.state();
    hs.timezone = z.zone;
    hs.dst = z.dst;
    hs.clock = first;
    h264.set_state(hs);
    if (GetParam() == 1)
        h264.set_media_script(two_cameras_script(static_cast<std::uint32_t>(first)));
    show_channels();
    zuDVRAgent& a = connect_saver();
    ASSERT_TRUE(a.isConnected());
    ASSERT_EQ(a.startLiveBackup(win::utf8_to_u16(dir.path()), 0x1), 0);
    ASSERT_EQ(a.playLiveStream(0x1, 0, 0), 0);
    ASSERT_TRUE(test_support::wait_pumping([&] { return holds_a_picture(dir / "LIVEBACKUP_D02_C00.avi"); }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    test_support::wait_pumping([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_EQ(a.stopLiveBackup(), 0);
    a.stopLiveStream();

    const std::string name = a.savedFileName(0);
    ASSERT_FALSE(name.empty());
    // The name starts with the recorder's local time when saving started.
    const std::string local = test_support::local_text(z, first); // "YYYY-MM-DD HH:MM:SS"
    const std::string stamp = local.substr(2, 2) + local.substr(5, 2) + local.substr(8, 2) +
                              local.substr(11, 2) + local.substr(14, 2) + local.substr(17, 2);
    EXPECT_EQ(std::filesystem::path(name).filename().string().rfind("LV_D02_C00_" + stamp + "_", 0), 0u)
        << name;
    EXPECT_EQ(test_support::zone_mismatch(backup_test::read_file(name), z, "CH1, 352x240, "), "");
    a.close();
}

// Two savings whose times cannot be told apart (a recorder whose clock stands) get one final name: the
// second saving's file takes the first free name beside it, and the first one's stays as it was.
TEST_P(agent_live_save, a_second_saving_of_the_same_name_leaves_the_first_file) {
    test_support::temp_folder dir("agent_live_same_name");
    constexpr std::int64_t standing = 1767225600;
    sim::mpeg4_recorder& qx = start_qx(1);
    sim::mpeg4_state st = qx.state();
    st.clock = standing;
    qx.set_state(st);
    sim::recorder_state hs = h264.state();
    hs.clock = standing;
    h264.set_state(hs);
    show_channels();
    zuDVRAgent& a = connect_saver();
    ASSERT_TRUE(a.isConnected());
    std::vector<std::string> names;
    std::vector<backup_test::bytes> saved;
    for (int saving = 0; saving < 2; ++saving) {
        SCOPED_TRACE(saving);
        if (GetParam() == 1)
            h264.set_media_script(two_cameras_script(static_cast<std::uint32_t>(standing)));
        ASSERT_EQ(a.startLiveBackup(win::utf8_to_u16(dir.path()), 0x1), 0);
        ASSERT_EQ(a.playLiveStream(0x1, 0, 0), 0);
        ASSERT_TRUE(
            test_support::wait_pumping([&] { return holds_a_picture(dir / "LIVEBACKUP_D02_C00.avi"); }));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        test_support::wait_pumping([&] { return std::chrono::steady_clock::now() > until; });
        EXPECT_EQ(a.stopLiveBackup(), 0);
        a.stopLiveStream();
        names.push_back(a.savedFileName(0));
        saved.push_back(backup_test::read_file(names.back()));
        EXPECT_TRUE(backup_test::player_check(saved.back()));
    }
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(backup_test::read_file(names[0]), saved[0]) << "the first saving's file is left as it was";
    EXPECT_EQ(backup_test::read_file(names[1]), saved[1]);
    a.close();
}

INSTANTIATE_TEST_SUITE_P(kinds, agent_live_save, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "mpeg4_model_132" : "h264"; });

} // namespace
