// The main dialog's connections over their whole life, made directly in a window with a recording
// control as the viewer control makes it, against simulated recorders on the loopback: connecting
// again after a recorder went, the camera information read at each start, a loss reported while a
// start runs, what a disconnect ends, the alarm outputs' marks and what edition 71 resets.
#include "maindlg/zumain_dlg.h"

#include "dialogs_archive/archive_dialogs.h"
#include "dialogs_archive/avi_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "dialogs_logs/zulog_search_dlg.h"
#include "lang/text_format.h"
#include "media/ddraw.h"
#include "sim/live_status_state.h"
#include "sim/media.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"
#include "test_support/answer_watch.h"
#include "test_support/dtime.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "test_support/child_process.h"
#include "test_support/recorder_process.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "tirvan_settings.h"
#include "avi_backup/avi_writer.h"
#include "ui/commctrl.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/quit.h"
#include "ui/window.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/setup_file.h"
#include "win/strconv.h"
#include "win/trace.h"
#include "xtime/zuXTime.h"
#include "test_support/x264_fixture.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace {

using test_support::recorder_entry;

using nZuLib::nZuDraw::tile_info;
using ui::testing::driver;

// The viewer control as the dialog sees it: what was fired and what was put, counted by name.
class recording_control final : public pelsar::zumain_control {
public:
    explicit recording_control(HWND window) : window_(window) {}
    HWND getWindow() override { return window_; }
    HRESULT fire_dvrOnMouse(LONG, LONG, LONG) override { return note("mouse"); }
    HRESULT fire_dvrOnMoveTlCursor(LONG, LONG) override { return note("move_tl_cursor"); }
    HRESULT fire_dvrOnPlayTime(LONG gmt, LONG) override {
        play_times.push_back(gmt);
        return note("play_time");
    }
    HRESULT fire_dvrOnGroupDisconnect(ULONG) override { return note("group_disconnect"); }
    HRESULT fire_dvrOnSearchStop() override { return note("search_stop"); }
    HRESULT fire_dvrOnHddSizeEvent(ULONG used, ULONG total) override {
        hdd_sizes.emplace_back(used, total);
        return note("hdd_size");
    }
    HRESULT fire_dvrOnBackwardEnable(BYTE) override { return note("backward_enable"); }
    HRESULT fire_dvrOnTimezoneChanged() override { return note("timezone_changed"); }
    HRESULT fire_dvrOnAlarmPopup() override { return note("alarm_popup"); }
    HRESULT fire_dvrOnEvent(LONG, LONG, LONG) override { return note("event"); }
    HRESULT fire_dvrOnLogViewerEnable(LONG, LONG, LONG) override { return note("log_viewer_enable"); }
    HRESULT fire_dvrOnAutoSequenceStop(LONG, LONG, LONG) override { return note("auto_sequence_stop"); }
    HRESULT put_dvrSpeed(SHORT value) override {
        speeds.push_back(value);
        return S_OK;
    }
    void onDisplayMouse(UINT, WPARAM, LPARAM) override {}
    void onTileSelected(LONG) override {}

    int count(const std::string& name) const {
        auto it = fired.find(name);
        return it == fired.end() ? 0 : it->second;
    }
    std::vector<SHORT> speeds;
    std::vector<LONG> play_times;                   // in the order told
    std::vector<std::pair<ULONG, ULONG>> hdd_sizes; // used, total, in the order told

private:
    HRESULT note(const std::string& name) {
        ++fired[name];
        return S_OK;
    }
    HWND window_;
    std::map<std::string, int> fired;
};

LRESULT host_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

// Lets the dialog's timers and posted messages run for a while.
void settle_ms(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    test_support::wait_pumping([&] { return std::chrono::steady_clock::now() > until; });
}

// A window standing in for an archive download dialog run from outside: the notifications it got.
std::vector<std::pair<WPARAM, LPARAM>> archive_notes;
LRESULT archive_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DVR_NOTIFY)
        archive_notes.emplace_back(w, l);
    return DefWindowProc(h, m, w, l);
}

void loop_h264_pictures(sim::recorder& r);

class connection_life : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        module_ = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
        module_.module_folder = folder_.path() + "/";
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = host_proc;
            wc.lpszClassName = u"connection_life_control";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        window_ = CreateWindowEx(0, u"connection_life_control", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        saved_ = tirvan::get_settings();
        tirvan::settings quick = saved_;
        quick.live_buffer_ms = 0; // a live picture is drawn as soon as it arrives
        tirvan::set_settings(quick);
    }
    void TearDown() override {
        dialog_.reset();
        DestroyWindow(window_);
        tirvan::set_settings(saved_);
    }

    // The dialog made with the edition, as the control makes it, for one group of the recorders.
    void open(std::vector<_DVR_INFO> dvrs, WORD company = 0) {
        std::vector<_GROUP_INFO> groups{test_support::group_of(u"Site", std::move(dvrs))};
        client_settings settings{};
        viewer::set_client_defaults(settings, company);
        settings.video_output = 2;
        viewer::store_text(settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(saves_.path()));
        ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
        module_.company_code = company;
        const float placement[4] = {0, 0, 640, 480};
        dialog_ = std::make_unique<maindlg::zumain_dlg>(placement, window_, module_);
        dialog_->set_control(&control_);
    }
    // Connects the group; a person closes the connection dialog once every row has settled.
    LONG connect() {
        d_.on_dialog(IDD_CONNECTION_STATUS, [](HWND dlg) {
            HWND list = driver::control(dlg, 275);
            const std::u16string connecting = viewer::language_text(10127);
            const std::u16string unused = viewer::language_text(10140);
            test_support::wait_pumping([&] {
                const auto n = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
                for (int i = 0; i < n; ++i) {
                    if (list_view::text(list, i, 0) == unused)
                        continue;
                    const std::u16string state = list_view::text(list, i, 2);
                    if (state.empty() || state == connecting)
                        return false;
                }
                return true;
            });
            if (IsWindow(dlg))
                driver::click(driver::control(dlg, 253));
        });
        return dialog_->connect_group(0).value_or(0);
    }
    // The group of one simulated recorder (a recorder-sim process), named so, connected.
    void connect_alone(test_support::recorder_process& sim, const char16_t* name, int kind) {
        const int port = sim.port(kind == 0 ? "mpeg4_port" : "http_port");
        ASSERT_GT(port, 0);
        open({recorder_entry(name, port, kind)});
        ASSERT_EQ(connect(), 4096);
    }
    // One H.264 recorder, "North", looping key pictures: started, connected and live.
    void live_with(sim::recorder& h264) {
        loop_h264_pictures(h264);
        ASSERT_TRUE(h264.start());
        open({recorder_entry(u"North", h264.http_port(), 1)});
        ASSERT_EQ(connect(), 4096);
        ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    }
    // Counts the retry boxes shown, and the recovery countdowns, each ended by a person's Cancel.
    void count_retries_and_cancel_recoveries(int& retries, int& recoveries) {
        d_.on_dialog(IDD_RETRY_TO_CONNECT, [&retries](HWND) { ++retries; });
        d_.on_dialog(IDD_RECONNECTION, [&recoveries](HWND dlg) {
            ++recoveries;
            driver::click(GetDlgItem(dlg, IDCANCEL));
        });
    }
    // The files saved live in the save folder, each checked complete.
    int complete_saves() const {
        int files = 0;
        for (const auto& f : std::filesystem::directory_iterator(saves_.path())) {
            ++files;
            EXPECT_EQ(avi_backup::read_state(f.path().string().c_str()), avi_backup::file_state::complete)
                << f.path();
        }
        return files;
    }
    // The texts of the message boxes shown, in order.
    std::vector<std::u16string> box_texts() const {
        std::vector<std::u16string> texts;
        for (const auto& box : d_.message_boxes())
            texts.push_back(box.text);
        return texts;
    }
    nZuLib::nZuDraw::zuDrawCore& wall() {
        return *dynamic_cast<nZuLib::nZuDraw::zuDrawCore*>(dialog_->draw());
    }
    // The pixels of a tile's inner part (its text lines aside) that the wall presents lit; without the
    // middle line too, where the wall says a tile has nothing to show.
    int lit_pixels(int position, bool middle_line = true) {
        std::vector<DWORD> rows;
        int w = 0, h = 0;
        RECT r{};
        if (!media::presented_pixels(wall().getWindow(), rows, w, h) || !wall().getTileRect(&r, position))
            return -1;
        int lit = 0;
        const int dy = (r.bottom - r.top) / 4;
        const int middle = (r.top + r.bottom) / 2;
        for (int y = std::max<int>(0, r.top + dy); y < std::min<int>(h, r.bottom - dy); ++y) {
            if (!middle_line && std::abs(y - middle) < dy / 2)
                continue;
            for (int x = std::max<int>(0, r.left + 4); x < std::min<int>(w, r.right - 4); ++x) {
                const DWORD p = rows[static_cast<std::size_t>(y) * w + x];
                lit += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 > 40;
            }
        }
        return lit;
    }

    test_support::temp_folder folder_{"connection_life"};
    test_support::temp_folder saves_{"connection_life_saves"};
    viewer::module_settings module_;
    HWND window_ = nullptr;
    recording_control control_{nullptr};
    tirvan::settings saved_;
    driver d_;
    std::unique_ptr<maindlg::zumain_dlg> dialog_;
};

// Key pictures of the x264 fixture on the first two channels of an H.264 recorder, looped.
void loop_h264_pictures(sim::recorder& r) {
    const auto units = fixture::encode(352, 240, {0});
    sim::media_loop loop;
    loop.clip = {sim::h264_key_picture(std::string(units[0].annexb.begin(), units[0].annexb.end()))};
    loop.channels = 2;
    loop.rate = 5;
    r.set_media_loop(loop);
}

// Connecting again after the first recorder went: its failed connect must not close the session
// the network SDK has meanwhile given the id the first one had.
TEST_F(connection_life, a_failed_connect_leaves_the_other_recorder_live) {
    sim::recorder first, second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    open({recorder_entry(u"First", first.http_port(), 1), recorder_entry(u"Second", second.http_port(), 1)});
    ASSERT_EQ(connect(), 4096);
    EXPECT_EQ(dialog_->disconnect().value_or(0), 4096);
    EXPECT_EQ(dialog_->dvr_agent(0).handle(), -1) << "a closed agent holds no id";

    first.set_refusing(true);
    ASSERT_EQ(connect(), 4096);
    EXPECT_FALSE(dialog_->dvr_agent(0).isConnected());
    ASSERT_TRUE(dialog_->dvr_agent(1).isConnected());
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    const int sent = second.media_packets_sent();
    EXPECT_TRUE(test_support::wait_pumping([&] { return second.media_packets_sent() > sent + 20; }))
        << "the second recorder streams";
    EXPECT_TRUE(dialog_->dvr_agent(1).isConnected());
    dialog_.reset();
    first.stop();
    second.stop();
}

// A later session with fewer recorders than the one before: giving up its last live recorder loses
// the group, whatever the earlier session left in the per-recorder flags.
TEST_F(connection_life, giving_up_the_last_recorder_of_a_later_session_loses_the_group) {
    sim::mpeg4_recorder mpeg4;
    sim::recorder h264;
    ASSERT_TRUE(mpeg4.start());
    ASSERT_TRUE(h264.start());
    open({recorder_entry(u"South", mpeg4.port(), 0), recorder_entry(u"North", h264.http_port(), 1)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_TRUE(dialog_->dvr_agent(1).isConnected());
    EXPECT_EQ(dialog_->disconnect().value_or(0), 4096);

    // The second session: the H.264 recorder is gone.
    h264.set_refusing(true);
    ASSERT_EQ(connect(), 4096);
    ASSERT_FALSE(dialog_->dvr_agent(1).isConnected());
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    ASSERT_TRUE(test_support::wait_pumping([&] { return mpeg4.frames_sent() > 5; }));
    int recoveries = 0;
    d_.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
        ++recoveries;
        driver::click(GetDlgItem(dlg, IDCANCEL));
    });
    mpeg4.push_login_result(1007, 1);
    mpeg4.set_stream_fault(sim::stream_fault::close);
    ASSERT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::seconds(30)));
    // The next notification finds every recorder given up.
    EXPECT_TRUE(test_support::wait_pumping([&] {
        PostMessage(dialog_->m_hWnd, WM_DVR_NOTIFY, 8, 0);
        return control_.count("group_disconnect") == 1;
    }));
    bool connected = true;
    dialog_->is_connect(connected);
    EXPECT_FALSE(connected);
    dialog_.reset();
    mpeg4.stop();
    h264.stop();
}

// A recorder that closes the connection itself (its notice 101) is not brought back: once the other
// recorder of the group is lost and given up too, no recorder of the group is left and the group is
// lost, as when the last one is given up.
TEST_F(connection_life, a_group_whose_recorders_closed_or_were_given_up_is_lost) {
    sim::mpeg4_recorder closing;
    sim::mpeg4_recorder failing;
    ASSERT_TRUE(closing.start());
    ASSERT_TRUE(failing.start());
    open({recorder_entry(u"South", closing.port(), 0), recorder_entry(u"West", failing.port(), 0)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    ASSERT_TRUE(test_support::wait_pumping([&] { return failing.frames_sent() > 5; }));

    closing.push_notify(FENRIX_NOTE_CLOSED, 0x00010001, 0);
    ASSERT_TRUE(test_support::wait_pumping([&] { return !dialog_->dvr_agent(0).isConnected(); }))
        << "the recorder's notice closes its agent";
    EXPECT_EQ(control_.count("group_disconnect"), 0) << "the other recorder is still there";

    int recoveries = 0;
    d_.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
        ++recoveries;
        driver::click(GetDlgItem(dlg, IDCANCEL));
    });
    failing.push_login_result(1007, 1);
    failing.set_stream_fault(sim::stream_fault::close);
    ASSERT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::seconds(30)));
    EXPECT_TRUE(test_support::wait_pumping(
        [&] {
            PostMessage(dialog_->m_hWnd, WM_DVR_NOTIFY, 8, 0);
            return control_.count("group_disconnect") == 1;
        },
        std::chrono::seconds(10)))
        << "no recorder of the group is left, and the group stays connected";
    bool connected = true;
    dialog_->is_connect(connected);
    EXPECT_FALSE(connected);
    dialog_.reset();
    closing.stop();
    failing.stop();
}

// The camera titles and covert marks are read at live start for every recorder, H.264 ones too: a
// covert camera is drawn covert and refuses pan-tilt-zoom, a title shows on its tile.
TEST_F(connection_life, live_start_reads_the_camera_information) {
    sim::recorder h264;
    sim::recorder_state st = h264.state();
    st.cameras[0].title = "Gate%20A";
    st.cameras[1].title = "Vault";
    st.cameras[1].covert = "1";
    h264.set_state(st);
    loop_h264_pictures(h264);
    ASSERT_TRUE(h264.start());
    sim::set_live_status(h264, sim::live_status{}); // the login may search
    open({recorder_entry(u"North", h264.http_port(), 1)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);

    ASSERT_TRUE(test_support::wait_pumping([&] {
        return wall().tileText(0, 0) == u"\u2068North\u2069 [ \u2068Gate A\u2069 ]" &&
               wall().tileText(1, 4) == module_.covert_name;
    })) << win::u16_to_utf8(wall().tileText(0, 0));
    EXPECT_EQ(wall().tileText(1, 0), u"") << "a covert tile shows no names";
    EXPECT_EQ(dialog_->draw()->getTileInfo(1)->covert, 1);
    settle_ms(300); // the wall's timers present the lines
    driver::grab(dialog_->m_hWnd, "zumain_dlg_covert");

    dialog_->set_camera(1);
    EXPECT_EQ(dialog_->ptz_control(1, 0, 0).value_or(0), 4097) << "a covert camera is not steered";
    dialog_->set_camera(0);
    EXPECT_NE(dialog_->ptz_control(1, 0, 0).value_or(0), 4097) << "the title's camera is not covert";

    // Each change of the play mode reads them again.
    st.cameras[0].title = "Dock";
    h264.set_state(st);
    dialog_->set_play_mode(1);
    ASSERT_EQ(dialog_->get_play_mode(), 1);
    EXPECT_EQ(dialog_->draw()->getTileInfo(0)->camera_title.get(), u"Dock");
    st.cameras[0].title = "Pier";
    h264.set_state(st);
    dialog_->set_play_mode(0);
    EXPECT_EQ(dialog_->draw()->getTileInfo(0)->camera_title.get(), u"Pier");
    dialog_.reset();
    h264.stop();
}

// Live pressed while an H.264 recorder that was playing back no longer answers (a recorder-sim process
// stopped with SIGSTOP: its sockets stay open, nothing is read or written): the window goes on taking
// its messages while live starts, the start's failure is handled as the recorder's loss (its tiles
// reset, the retry dialog shown), and once the recorder answers again live comes back by itself.
TEST_F(connection_life, live_pressed_while_the_recorder_is_stopped_comes_back_by_itself) {
    tirvan::settings quick = tirvan::get_settings();
    // Each wait on the silent recorder is seconds, so the test ends soon; the window must answer at
    // once all the same.
    quick.http_reply_timeout_ms = 6000;
    quick.http_request_ms = 6500;
    quick.rtsp_reply_timeout_ms = 6000;
    tirvan::set_settings(quick);

    test_support::recorder_process sim(RECORDER_SIM, {"--h264-loop", "2", "--recorded-hours", "4"});
    ASSERT_NO_FATAL_FAILURE(connect_alone(sim, u"North", 1));
    dialog_->set_play_mode(1);
    ASSERT_EQ(dialog_->get_play_mode(), 1);
    // An hour ago in the recorder's own time (zone 13 in the simulator).
    SYSTEMTIME at{};
    zuXTime(0, 13, 0).toTime(static_cast<std::int32_t>(std::time(nullptr) - 3600), at, zuXTime::TIME_EXACT);
    ASSERT_EQ(dialog_
                  ->seek(static_cast<SHORT>(at.wYear), static_cast<SHORT>(at.wMonth),
                         static_cast<SHORT>(at.wDay), static_cast<SHORT>(at.wHour),
                         static_cast<SHORT>(at.wMinute), static_cast<SHORT>(at.wSecond))
                  .value_or(0),
              4096);
    ASSERT_EQ(dialog_->search_start().value_or(0), 4096);
    const auto playback_text = [&] { return wall().tileText(0, 1); };
    ASSERT_TRUE(test_support::wait_pumping([&] { return !playback_text().empty() && lit_pixels(0) > 500; }))
        << "playback drawn";

    ASSERT_TRUE(sim.pause());
    settle_ms(500);
    int retries = 0;
    std::u16string time_at_retry = u"?", lost_text_at_retry;
    int lit_at_retry = std::numeric_limits<int>::max();
    d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) {
        ++retries;
        time_at_retry = wall().tileText(0, 1);
        lost_text_at_retry = wall().tileText(0, 4);
        lit_at_retry = lit_pixels(0, false); // the middle line says No Data
        EXPECT_TRUE(sim.resume());
    });
    // Live, as the panel's button puts it.
    {
        const test_support::answer_watch window;
        ASSERT_TRUE(window.watching());
        dialog_->set_play_mode(0);
        EXPECT_LT(window.longest(), std::chrono::seconds(3))
            << "the window stood still " << window.longest().count() << " ms";
    }
    EXPECT_EQ(dialog_->get_play_mode(), 0);
    // Once the switch is done.
    EXPECT_TRUE(test_support::wait_pumping([&] { return retries == 1; }, std::chrono::seconds(30)))
        << "the recorder that did not answer is handled as lost";
    EXPECT_TRUE(time_at_retry.empty())
        << "its tiles are reset, the playback time gone: " << win::u16_to_utf8(time_at_retry);
    // What is lit is the words that say it is lost, not a picture (which lights far more).
    EXPECT_LT(lit_at_retry, 200) << "no playback picture is left on its tile";
    EXPECT_EQ(lost_text_at_retry, u"No Data") << "its tile says it has nothing to show";
    sim.resume();

    // Live pictures again, without Search and Live pressed again: the tile's time runs on.
    std::u16string first;
    EXPECT_TRUE(test_support::wait_pumping(
        [&] {
            const std::u16string now = wall().tileText(0, 1);
            if (first.empty())
                first = now;
            return !now.empty() && now != first && dialog_->dvr_agent(0).liveRunning();
        },
        std::chrono::seconds(60)))
        << "live pictures come back";
    const tile_info* first_tile = dialog_->draw()->getTileInfo(0);
    ASSERT_NE(first_tile, nullptr);
    EXPECT_FALSE(first_tile->camera_title.get().empty()) << "the camera's title is read again";
    dialog_.reset();
}

// The start of a playback as the search panel's Play makes it: a seek to the time its pickers show,
// then the start.
LONG play_from(maindlg::zumain_dlg& dialog, const SYSTEMTIME& at) {
    dialog.seek(static_cast<SHORT>(at.wYear), static_cast<SHORT>(at.wMonth), static_cast<SHORT>(at.wDay),
                static_cast<SHORT>(at.wHour), static_cast<SHORT>(at.wMinute), static_cast<SHORT>(at.wSecond));
    return dialog.search_start().value_or(0);
}

// Play on a recorder that stopped answering (a recorder-sim process stopped with SIGSTOP), for both
// kinds: within the recorder's time-out the operator is told that it did not answer, the playback is
// not started, and the window takes its messages all along; the retry brings the recorder back.
TEST_F(connection_life, play_on_a_recorder_that_stopped_answering_is_told_while_the_window_goes_on) {
    tirvan::settings quick = tirvan::get_settings();
    quick.http_reply_timeout_ms = 4000;
    quick.http_request_ms = 4500;
    quick.rtsp_reply_timeout_ms = 4000;
    tirvan::set_settings(quick);
    struct kind_case {
        const char* name;
        int kind;
        const char* port;
        std::chrono::milliseconds time_out; // of the recorder's library for one question
    };
    // One recorder-sim serves both kinds; the MPEG-4 library gives up a question after 5 s.
    test_support::recorder_process sim(RECORDER_SIM, {"--h264-loop", "2", "--recorded-hours", "4"});
    for (const kind_case& k : {kind_case{"MPEG-4", 0, "mpeg4_port", std::chrono::milliseconds(5000)},
                               kind_case{"H.264", 1, "http_port", std::chrono::milliseconds(4500)}}) {
        SCOPED_TRACE(k.name);
        const int port = sim.port(k.port);
        ASSERT_GT(port, 0);
        open({recorder_entry(u"North", port, k.kind)});
        ASSERT_EQ(connect(), 4096);
        dialog_->set_play_mode(1);
        ASSERT_EQ(dialog_->get_play_mode(), 1);
        d_.clear_message_boxes();
        int retries = 0;
        d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) {
            ++retries;
            EXPECT_TRUE(sim.resume());
        });
        // An hour ago in the recorder's own time (zone 13 in the simulator), inside its recordings.
        SYSTEMTIME at{};
        zuXTime(0, 13, 0).toTime(static_cast<std::int32_t>(std::time(nullptr) - 3600), at,
                                 zuXTime::TIME_EXACT);
        ASSERT_TRUE(sim.pause());

        const auto pressed = std::chrono::steady_clock::now();
        LONG started = 0;
        std::chrono::milliseconds still{};
        {
            const test_support::answer_watch window;
            ASSERT_TRUE(window.watching());
            started = play_from(*dialog_, at);
            still = window.longest();
        }
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
        EXPECT_EQ(started, pelsar::dvrERROR_NOT_SEARCH_START);
        EXPECT_FALSE(dialog_->is_search_active()) << "no playback runs";
        EXPECT_LT(still, std::chrono::milliseconds(1500))
            << "the window stood still " << still.count() << " ms";
        EXPECT_LT(took, k.time_out + std::chrono::seconds(3)) << "told after " << took.count() << " ms";
        EXPECT_EQ(box_texts(), std::vector<std::u16string>{lang::format_text(viewer::language_text(30200),
                                                                             {u"North", u"127.0.0.1"})});
        EXPECT_TRUE(test_support::wait_pumping(
            [&] { return retries == 1 && dialog_->dvr_agent(0).isConnected(); }, std::chrono::seconds(60)))
            << "the retry brings the recorder back";
        EXPECT_TRUE(sim.resume());
        dialog_.reset();
    }
}

// A forward Play asked at a time after the recorder's present time, for both kinds: nothing was
// recorded there yet, the playback is not started and the operator is told why.
TEST_F(connection_life, a_forward_play_after_the_recorders_present_time_is_told) {
    sim::mpeg4_recorder mpeg4;
    sim::recorder h264;
    ASSERT_TRUE(mpeg4.start());
    ASSERT_TRUE(h264.start());
    for (const auto& [name, entry] : {std::pair{"MPEG-4", recorder_entry(u"South", mpeg4.port(), 0)},
                                      std::pair{"H.264", recorder_entry(u"North", h264.http_port(), 1)}}) {
        SCOPED_TRACE(name);
        open({entry});
        ASSERT_EQ(connect(), 4096);
        dialog_->set_play_mode(1);
        ASSERT_EQ(dialog_->get_play_mode(), 1);
        d_.clear_message_boxes();
        // Two days on: later than the recorder's present time in any zone.
        SYSTEMTIME later{};
        zuXTime(0, 13, 0).toTime(static_cast<std::int32_t>(std::time(nullptr) + 2 * 86400), later,
                                 zuXTime::TIME_EXACT);
        EXPECT_EQ(play_from(*dialog_, later), pelsar::dvrERROR_NOT_SEARCH_START);
        EXPECT_FALSE(dialog_->is_search_active());
        EXPECT_EQ(box_texts(),
                  std::vector<std::u16string>{lang::format_text(viewer::language_text(30201), {entry.name})});
        EXPECT_TRUE(dialog_->dvr_agent(0).isConnected())
            << "a time the recorder has not reached loses nothing";
        dialog_.reset();
    }
    mpeg4.stop();
    h264.stop();
}

// The longest the window's thread left a message waiting while `action` ran on it.
std::chrono::steady_clock::duration window_answers_after(const std::function<void()>& action) {
    const test_support::answer_watch window;
    if (!window.watching()) {
        ADD_FAILURE() << "no watch window";
        return std::chrono::hours(1);
    }
    action();
    return window.longest();
}

// Actions taken while live when an MPEG-4 recorder no longer answers (a recorder-sim process stopped
// with SIGSTOP): the recorder is asked on a worker and the window goes on taking its messages. Mute
// holds at once for the sound the viewer plays; the address book changed (Local Setup's OK, a page's
// dvrAddLocalSetup) restarts live video with the new entries, its worker held, not the window.
TEST_F(connection_life, actions_while_the_recorder_is_stopped_leave_the_window_answering) {
    struct action_case {
        const char* name;
        std::function<void(maindlg::zumain_dlg&)> act;
        std::function<bool(maindlg::zumain_dlg&)> took; // what holds at once
    };
    const action_case cases[] = {
        {"mute", [](maindlg::zumain_dlg& d) { d.set_mute(true); },
         [](maindlg::zumain_dlg& d) { return d.is_mute(); }},
        {"address book changed", [](maindlg::zumain_dlg& d) { d.after_address_book_change(); },
         [](maindlg::zumain_dlg&) { return true; }},
    };
    // Counted over the whole test: a box a row did not meet takes the next row's person.
    int retries = 0, recoveries = 0;
    for (const action_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::recorder_process sim(RECORDER_SIM, {"--model", "132"});
        ASSERT_NO_FATAL_FAILURE(connect_alone(sim, u"South", 0));
        ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
        ASSERT_TRUE(test_support::wait_pumping([&] { return !wall().tileText(0, 1).empty(); }))
            << "live drawn";
        // The recorder that did not answer is lost; the person gives it up.
        count_retries_and_cancel_recoveries(retries, recoveries);
        ASSERT_TRUE(sim.pause());
        const auto after = window_answers_after([&] { c.act(*dialog_); });
        EXPECT_LT(after, std::chrono::seconds(2))
            << "the window answered after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(after).count() << " ms";
        EXPECT_TRUE(c.took(*dialog_));
        sim.resume();
        dialog_.reset();
    }
}

// Connecting in search mode, the person chooses the recorder to play, which does not answer (a
// recorder-sim process stopped with SIGSTOP): they are told so, and the choice is offered again, as
// for a recorder that is not connected; the recorder is handled as lost.
TEST_F(connection_life, a_recorder_chosen_for_search_that_does_not_answer_is_told_and_chosen_again) {
    tirvan::settings quick = tirvan::get_settings();
    quick.http_reply_timeout_ms = 3000;
    quick.http_request_ms = 3500;
    tirvan::set_settings(quick);
    sim::recorder healthy;
    loop_h264_pictures(healthy);
    ASSERT_TRUE(healthy.start());
    test_support::recorder_process sim(RECORDER_SIM, {"--h264-loop", "2"});
    const int port = sim.port("http_port");
    ASSERT_GT(port, 0);
    open({recorder_entry(u"North", healthy.http_port(), 1), recorder_entry(u"East", port, 1)});
    dialog_->set_play_mode(1);
    int retries = 0, recoveries = 0;
    count_retries_and_cancel_recoveries(retries, recoveries);
    int choices = 0;
    const auto pick = [&](HWND dlg, int row) {
        ++choices;
        HWND list = driver::control(dlg, 235);
        RECT rc{};
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc));
        driver::click_at(list, POINT{rc.left + 10, (rc.top + rc.bottom) / 2});
        driver::click(driver::control(dlg, IDOK));
    };
    // Once told, the person picks North when the choice is offered again.
    QTimer again;
    again.setInterval(50);
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (d_.message_boxes().empty())
            return;
        if (HWND dlg = driver::find_dialog(IDD_SELECT_DVR); dlg && IsWindowVisible(dlg)) {
            again.stop();
            pick(dlg, 0);
        }
    });
    // First East, which stops answering just then.
    d_.on_dialog(IDD_SELECT_DVR, [&](HWND dlg) {
        EXPECT_TRUE(sim.pause());
        again.start();
        pick(dlg, 1);
    });
    ASSERT_EQ(connect(), 4096);
    EXPECT_EQ(choices, 2) << "the choice is offered again";
    const tile_info* first = dialog_->draw()->getTileInfo(0);
    ASSERT_NE(first, nullptr) << "no recorder is laid out for search";
    EXPECT_EQ(first->dvr_key, 0) << "North plays";
    const auto& boxes = d_.message_boxes();
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const auto& b) {
        return b.text.find(u"East") != std::u16string::npos;
    })) << "the person is told the recorder chosen did not answer";
    EXPECT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::seconds(30)))
        << "the recorder that did not answer is handled as lost";
    sim.resume();
    dialog_.reset();
    healthy.stop();
}

// A recorder's live-status change (motion) that comes while another action's questions run (here the
// mute, held by a second recorder that no longer answers: a recorder-sim process stopped with SIGSTOP)
// is an event of the time it came, not of the time the questions were answered.
TEST_F(connection_life, a_live_status_change_during_an_action_is_told_at_its_own_time) {
    tirvan::settings quick = tirvan::get_settings();
    quick.live_status_poll_ms = 200;
    tirvan::set_settings(quick);
    sim::recorder h264;
    sim::live_status live;
    sim::set_live_status(h264, live);
    ASSERT_TRUE(h264.start());
    test_support::recorder_process silent(RECORDER_SIM, {"--model", "132"});
    const int port = silent.port("mpeg4_port");
    ASSERT_GT(port, 0);
    _DVR_INFO north = recorder_entry(u"North", h264.http_port(), 1);
    north.event_video = 1;
    open({north, recorder_entry(u"South", port, 0)});
    ASSERT_EQ(connect(), 4096);
    int retries = 0, recoveries = 0;
    count_retries_and_cancel_recoveries(retries, recoveries);

    ASSERT_TRUE(silent.pause());
    std::time_t changed = 0;
    QTimer::singleShot(500, [&] {
        live.motion = "0100";
        sim::set_live_status(h264, live);
        changed = std::time(nullptr);
    });
    dialog_->set_mute(true);
    ASSERT_NE(changed, 0) << "the change came while the mute waited";
    // The event as the ring holds it: the agent's index, then the record.
    std::optional<std::int32_t> told;
    ASSERT_TRUE(test_support::wait_pumping([&] {
        mutex_holder& ring = dialog_->event_ring();
        ring_buffer* r = ring.ring;
        for (DWORD n = ring_buffer_count(r); n > 0 && !told; --n) {
            dvr_log_record e{};
            std::memcpy(&e, r->at(r->read) + 4, sizeof e);
            ring_buffer::read_advance(r, 1);
            if (e.category == 15 && e.sub_category == 1 && e.detail == 1)
                told = zuXTime(0, 13, 0).toTime(e.time, zuXTime::TIME_EXACT);
        }
        return told.has_value();
    })) << "the motion is told";
    EXPECT_NEAR(static_cast<double>(*told), static_cast<double>(changed), 2.0)
        << "told " << *told - changed << " s after it came";
    silent.resume();
    dialog_.reset();
    h264.stop();
}

// The start times of the playbacks the recorder was asked for, in the order asked.
std::vector<long long> played_from(sim::recorder& r) {
    std::vector<long long> starts;
    for (const sim::rtsp_request& q : r.rtsp_requests())
        if (q.method == "PLAY" && q.query.count("Pb_start_time"))
            starts.push_back(std::stoll(q.query.at("Pb_start_time")));
    return starts;
}

// A seek that comes while another action's questions run (here the mute, held by a second recorder
// that no longer answers: a recorder-sim process stopped with SIGSTOP) restarts the playback once they
// are answered, from the time sought: not from where the running playback's pictures got meanwhile.
TEST_F(connection_life, a_seek_made_while_an_action_waits_plays_from_the_time_sought) {
    sim::recorder h264;
    const std::time_t now = std::time(nullptr);
    {
        sim::recorder_state state = h264.state();
        state.recordings = {{0, now - 3 * 86400, now + 86400, 1}};
        h264.set_state(state);
    }
    ASSERT_TRUE(h264.start());
    test_support::recorder_process silent(RECORDER_SIM, {"--model", "132"});
    const int port = silent.port("mpeg4_port");
    ASSERT_GT(port, 0);
    open({recorder_entry(u"North", h264.http_port(), 1), recorder_entry(u"South", port, 0)});
    ASSERT_EQ(connect(), 4096);
    d_.on_dialog(IDD_SELECT_DVR, [](HWND dlg) {
        HWND list = driver::control(dlg, 235);
        RECT rc{};
        SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
        driver::click_at(list, POINT{rc.left + 10, (rc.top + rc.bottom) / 2});
        driver::click(driver::control(dlg, IDOK));
    });
    dialog_->set_play_mode(1);
    ASSERT_EQ(dialog_->get_play_mode(), 1);
    test_support::seek_yesterday_noon(*dialog_, now);
    ASSERT_EQ(dialog_->search_start().value_or(0), 4096);
    const std::chrono::seconds patience(120); // each step, on a loaded two-core machine
    ASSERT_TRUE(test_support::wait_pumping([&] { return control_.play_times.size() > 3; }, patience));
    ASSERT_EQ(played_from(h264).size(), 1u);

    int retries = 0, recoveries = 0;
    count_retries_and_cancel_recoveries(retries, recoveries);
    ASSERT_TRUE(silent.pause());
    // Three hours later the same day, sought while the mute waits for the silent recorder.
    const std::time_t then = now - 86400;
    std::tm day{};
    gmtime_r(&then, &day);
    // Sought as soon as the mute waits for the silent recorder, however long a loaded machine takes to
    // get there.
    bool sought_while_waiting = false;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (sought_while_waiting || !dialog_->awaits_answers())
            return;
        sought_while_waiting = true;
        dialog_->seek(static_cast<SHORT>(day.tm_year + 1900), static_cast<SHORT>(day.tm_mon + 1),
                      static_cast<SHORT>(day.tm_mday), 15, 0, 0);
    });
    person.start(20);
    dialog_->set_mute(true);
    person.stop();
    EXPECT_TRUE(sought_while_waiting) << "the mute never waited for the silent recorder";
    ASSERT_TRUE(test_support::wait_pumping([&] { return played_from(h264).size() >= 2; }, patience))
        << "the playback is restarted once the mute is answered";
    const std::vector<long long> starts = played_from(h264);
    EXPECT_EQ(starts.back() - starts.front(), 3 * 3600) << "played from " << starts.back();
    EXPECT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, patience));
    silent.resume();
    dialog_.reset();
    h264.stop();
}

// A loss reported while the busy box waits for an RTSP handshake is handled once the start is done:
// the recorder is closed and brought back, and the start's failure does not close it again.
TEST_F(connection_life, a_loss_reported_during_a_start_is_handled_after_it) {
    tirvan::settings quick = tirvan::get_settings();
    quick.rtsp_reply_timeout_ms = 1500;
    tirvan::set_settings(quick);
    sim::recorder h264;
    loop_h264_pictures(h264);
    ASSERT_TRUE(h264.start());
    open({recorder_entry(u"North", h264.http_port(), 1)});
    ASSERT_EQ(connect(), 4096);
    const int handle = dialog_->dvr_agent(0).handle();
    h264.push_rtsp_fault("DESCRIBE", sim::rtsp_fault::stall);
    bool posted = false;
    d_.on_dialog(IDD_MESSAGE, [&](HWND) {
        // The handshake hangs on the worker; the loss arrives in the box's loop.
        test_support::wait_pumping([&] { return !h264.rtsp_requests().empty(); });
        PostMessage(dialog_->m_hWnd, WM_DVR_LINKLOST, 0, static_cast<LPARAM>(handle & 0xFFFF));
        posted = true;
    });
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    ASSERT_TRUE(posted);
    EXPECT_TRUE(test_support::wait_pumping([&] { return dialog_->losses() == 1; }));
    EXPECT_TRUE(test_support::wait_pumping([&] { return dialog_->dvr_agent(0).isConnected(); }))
        << "brought back after the start";
    settle_ms(300);
    EXPECT_TRUE(dialog_->dvr_agent(0).isConnected());
    EXPECT_EQ(dialog_->losses(), 1);
    dialog_.reset();
    h264.stop();
}

// A person ends the wait for a recorder that stopped answering (a recorder-sim process stopped with
// SIGSTOP), for both kinds, Play pressed: the wait box's Ok gives the wait up and the window takes its
// messages again at once; the playback is not started, the person is told the recorder did not answer,
// and it is handled as lost (the retry box brings it back). The program's Exit (a leave control) ends
// the wait as well, telling nothing before the quit question; the person staying, the recorder is
// handled as lost too.
TEST_F(connection_life, a_person_ends_the_wait_for_a_recorder_that_does_not_answer) {
    tirvan::settings slow = tirvan::get_settings();
    // Only a person's giving up ends the wait in time: the libraries would wait a minute.
    slow.http_reply_timeout_ms = 60000;
    slow.http_request_ms = 60000;
    slow.rtsp_reply_timeout_ms = 60000;
    tirvan::set_settings(slow);
    // The program's Exit, a button of a window of its own.
    HWND panel = CreateWindowEx(0, u"connection_life_control", u"Panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                700, 0, 120, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    HWND exit = CreateWindowEx(0, WC_BUTTON, u"Exit", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 24,
                               panel, nullptr, nullptr, nullptr);
    ASSERT_NE(exit, nullptr);
    ui::set_leave_control(exit);
    struct kind_case {
        const char* name;
        int kind;
        const char* port;
    };
    struct end_case {
        const char* name;
        bool by_exit;
    };
    test_support::recorder_process sim(RECORDER_SIM, {"--h264-loop", "2", "--recorded-hours", "4"});
    for (const kind_case& k : {kind_case{"MPEG-4", 0, "mpeg4_port"}, kind_case{"H.264", 1, "http_port"}})
        for (const end_case& e : {end_case{"the wait box's Ok", false}, end_case{"Exit", true}}) {
            SCOPED_TRACE(std::string(k.name) + ", " + e.name);
            const int port = sim.port(k.port);
            ASSERT_GT(port, 0);
            open({recorder_entry(u"North", port, k.kind)});
            ASSERT_EQ(connect(), 4096);
            dialog_->set_play_mode(1);
            ASSERT_EQ(dialog_->get_play_mode(), 1);
            d_.clear_message_boxes();
            int retries = 0;
            d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) {
                ++retries;
                EXPECT_TRUE(sim.resume());
            });
            std::chrono::steady_clock::time_point ended{};
            bool box_shown = false;
            d_.on_dialog(IDD_MESSAGE, [&](HWND box) {
                box_shown = IsWindowVisible(box) != FALSE;
                driver::grab(box, "CMessageDlg_waiting");
                ended = std::chrono::steady_clock::now();
                driver::click(e.by_exit ? exit : driver::control(box, IDOK));
            });
            SYSTEMTIME at{};
            zuXTime(0, 13, 0).toTime(static_cast<std::int32_t>(std::time(nullptr) - 3600), at,
                                     zuXTime::TIME_EXACT);
            ASSERT_TRUE(sim.pause());
            const LONG started = play_from(*dialog_, at);
            const auto back = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - ended);
            EXPECT_TRUE(box_shown);
            EXPECT_EQ(started, pelsar::dvrERROR_NOT_SEARCH_START);
            EXPECT_FALSE(dialog_->is_search_active()) << "no playback runs";
            EXPECT_LT(back, std::chrono::seconds(2))
                << "the window came back " << back.count() << " ms after";
            if (e.by_exit) {
                EXPECT_TRUE(box_texts().empty()) << "nothing is told before the quit question";
                EXPECT_TRUE(ui::leave_kept()) << "Exit goes on to its quit question";
                // Until the person answers it, the loss waits: its timer, due at once, runs in the first
                // pass of the window's loop and finds the question still to be answered. Handled then,
                // the recorder would be given up without a word.
                test_support::pump_messages();
                EXPECT_EQ(dialog_->losses(), 0)
                    << "the recorder's loss was handled before the quit question was answered";
                EXPECT_EQ(retries, 0);
                // The person answers No: the program goes on.
                ui::drop_leave();
            } else {
                EXPECT_EQ(box_texts(), std::vector<std::u16string>{lang::format_text(
                                           viewer::language_text(30219), {u"North", u"127.0.0.1"})});
            }
            EXPECT_TRUE(test_support::wait_pumping(
                [&] { return retries == 1 && dialog_->dvr_agent(0).isConnected(); },
                std::chrono::seconds(60)))
                << "the recorder is handled as lost and brought back";
            EXPECT_TRUE(sim.resume());
            dialog_.reset();
        }
    DestroyWindow(panel);
}

// Disconnecting ends what belongs to the connection: live saving (its files completed first) and
// its box, the log search window and the archive download dialog, which is told its recorder went.
TEST_F(connection_life, a_disconnect_ends_the_saving_the_log_search_and_the_archive) {
    sim::mpeg4_recorder mpeg4;
    ASSERT_TRUE(mpeg4.start());
    open({recorder_entry(u"South", mpeg4.port(), 0)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);

    bool box_ended = false, saving_after = true;
    std::u16string result;
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND box) {
        const int sent = mpeg4.frames_sent();
        test_support::wait_pumping([&] { return mpeg4.frames_sent() > sent + 20; });
        EXPECT_EQ(dialog_->disconnect().value_or(0), 4096);
        saving_after = dialog_->dvr_agent(0).liveSaving();
        box_ended = !IsWindowVisible(box); // ended: it goes when this script returns to its loop
        if (!box_ended)
            driver::click(driver::control(box, IDOK));
    });
    d_.on_dialog(IDD_AVI_RESULT, [&](HWND h) {
        result = driver::text(driver::control(h, 219));
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    EXPECT_TRUE(box_ended) << "the live-save box ends with the connection";
    EXPECT_FALSE(saving_after) << "saving stops with the connection";
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(saves_.path())) {
        ++files;
        EXPECT_GT(std::filesystem::file_size(f.path()), 0u);
        EXPECT_NE(result.find(win::utf8_to_u16(f.path().string())), std::u16string::npos);
    }
    EXPECT_EQ(files, 4);

    // Search mode with the log search open and an archive download dialog running.
    ASSERT_EQ(connect(), 4096);
    dialog_->set_play_mode(1);
    ASSERT_EQ(dialog_->show_log_search().value_or(0), 4096);
    auto log_search = [] {
        for (UINT id : {IDD_LOG_SEARCH, IDD_LOG_SEARCH_VKA, IDD_LOG_SEARCH_H264})
            if (HWND h = driver::find_dialog(id))
                return h;
        return HWND{};
    };
    ASSERT_NE(log_search(), nullptr);
    WNDCLASS wc{};
    wc.lpfnWndProc = archive_proc;
    wc.lpszClassName = u"connection_life_archive";
    RegisterClass(&wc);
    HWND archive = CreateWindowEx(0, u"connection_life_archive", u"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    dialog_->set_archive_dialog(archive);
    archive_notes.clear();
    EXPECT_EQ(dialog_->disconnect().value_or(0), 4096);
    EXPECT_EQ(log_search(), nullptr) << "the log search window is closed";
    ASSERT_EQ(archive_notes.size(), 1u);
    EXPECT_EQ(archive_notes[0], (std::pair<WPARAM, LPARAM>{0, 0}));
    dialog_->set_archive_dialog(nullptr);
    DestroyWindow(archive);
    dialog_.reset();
    mpeg4.stop();
}

// Switching an alarm output marks the relay on the tiles of the outputs that are on.
TEST_F(connection_life, an_alarm_output_switched_marks_its_tile) {
    sim::mpeg4_recorder mpeg4;
    ASSERT_TRUE(mpeg4.start());
    _DVR_INFO south = recorder_entry(u"South", mpeg4.port(), 0);
    south.alarm_out = 1;
    open({south});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    dialog_->set_camera(2);
    const tile_info* tile = dialog_->draw()->getTileInfo(2);
    ASSERT_NE(tile, nullptr);
    dialog_->set_alarm_out(true);
    EXPECT_EQ(mpeg4.state().alarm_bits, 1 << 2);
    EXPECT_TRUE(test_support::wait_pumping([&] { return tile->relay_mark == 1; }));
    EXPECT_EQ(dialog_->draw()->getTileInfo(1)->relay_mark, 0);
    dialog_->set_alarm_out(true);
    EXPECT_EQ(mpeg4.state().alarm_bits, 0);
    EXPECT_TRUE(test_support::wait_pumping([&] { return tile->relay_mark == 0; }));
    dialog_.reset();
    mpeg4.stop();
}

// Edition 71 puts the control's speed back to 0 when search stops; the time-line cursor moves only
// in search mode; an address-book index found leaves the result code alone.
TEST_F(connection_life, search_stop_speed_cursor_and_index_results) {
    sim::mpeg4_recorder mpeg4;
    ASSERT_TRUE(mpeg4.start());
    open({recorder_entry(u"South", mpeg4.port(), 0)}, 71);
    SHORT index = -5;
    EXPECT_EQ(dialog_->get_index(u"Site", index), std::nullopt);
    EXPECT_EQ(index, 0);
    index = -5;
    EXPECT_EQ(dialog_->get_index(u"Nowhere", index), std::nullopt);
    EXPECT_EQ(index, -5);

    ASSERT_EQ(connect(), 4096);
    dialog_->fire_move_tl_cursor(100, 1);
    EXPECT_EQ(control_.count("move_tl_cursor"), 0) << "live mode";
    dialog_->set_play_mode(1);
    dialog_->fire_move_tl_cursor(100, 1);
    EXPECT_EQ(control_.count("move_tl_cursor"), 1);

    ASSERT_EQ(dialog_->search_start().value_or(0), 4096);
    EXPECT_TRUE(control_.speeds.empty());
    ASSERT_EQ(dialog_->search_stop().value_or(0), 4096);
    EXPECT_EQ(control_.speeds, std::vector<SHORT>{0});
    dialog_.reset();
    mpeg4.stop();
}

// Every recorder of the group lost and given up: the dialog goes back to disconnected by itself, as
// no notification comes from a group whose every connection is closed.
TEST_F(connection_life, giving_up_every_recorder_returns_the_dialog_to_disconnected) {
    sim::mpeg4_recorder first, second;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    open({recorder_entry(u"South", first.port(), 0), recorder_entry(u"West", second.port(), 0)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    ASSERT_TRUE(
        test_support::wait_pumping([&] { return first.frames_sent() > 5 && second.frames_sent() > 5; }));
    int recoveries = 0;
    auto give_up = [&](HWND dlg) {
        ++recoveries;
        driver::click(GetDlgItem(dlg, IDCANCEL));
    };
    d_.on_dialog(IDD_RECONNECTION, give_up);
    d_.on_dialog(IDD_RECONNECTION, give_up);
    for (sim::mpeg4_recorder* r : {&first, &second}) {
        r->push_login_result(1007, 4);
        r->set_stream_fault(sim::stream_fault::close);
    }
    ASSERT_TRUE(test_support::wait_pumping([&] { return recoveries == 2; }, std::chrono::seconds(30)));
    EXPECT_TRUE(test_support::wait_pumping([&] { return control_.count("group_disconnect") == 1; }));
    bool connected = true;
    dialog_->is_connect(connected);
    EXPECT_FALSE(connected);
    EXPECT_EQ(dialog_->current_group(), -1);
    dialog_.reset();
    first.stop();
    second.stop();
}

// The play mode put again while its streams run: the layout's tile records are renewed only after
// the threads that read them stopped (the sanitizers see any read of a freed record).
TEST_F(connection_life, the_same_play_mode_put_again_while_streams_run) {
    sim::recorder h264;
    loop_h264_pictures(h264);
    ASSERT_TRUE(h264.start());
    sim::mpeg4_options fast;
    fast.frame_interval_ms = 20;
    fast.channels = 4;
    sim::mpeg4_recorder mpeg4(fast);
    // Its cameras recorded the days around yesterday, played from there at the recording's pace.
    const std::time_t now = std::time(nullptr);
    {
        sim::mpeg4_state state = mpeg4.state();
        for (int ch = 0; ch < 4; ++ch)
            state.recordings.push_back({ch, now - 3 * 86400, now + 86400, 1});
        mpeg4.set_state(state);
    }
    ASSERT_TRUE(mpeg4.start());

    open({recorder_entry(u"North", h264.http_port(), 1), recorder_entry(u"South", mpeg4.port(), 0)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const int frames = mpeg4.frames_sent();
        ASSERT_TRUE(test_support::wait_pumping([&] { return mpeg4.frames_sent() > frames + 10; }));
        dialog_->set_play_mode(0);
        EXPECT_EQ(dialog_->get_play_mode(), 0);
    }
    dialog_.reset();

    // Search mode of a one-recorder group, put again while its playback runs (whose threads mark the
    // records at every picture).
    open({recorder_entry(u"South", mpeg4.port(), 0)});
    ASSERT_EQ(connect(), 4096);
    dialog_->set_play_mode(1);
    test_support::seek_yesterday_noon(*dialog_, now);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        if (!dialog_->is_search_active()) {
            ASSERT_EQ(dialog_->search_start().value_or(0), 4096);
        }
        const int frames = mpeg4.frames_sent();
        ASSERT_TRUE(test_support::wait_pumping([&] { return mpeg4.frames_sent() > frames + 4; }));
        dialog_->set_play_mode(1);
        EXPECT_EQ(dialog_->get_play_mode(), 1);
    }
    dialog_.reset();
    mpeg4.stop();
    h264.stop();
}

// Speed clicks in a row while a playback runs, each handled as it comes: every one restarts the
// recorder's playback at its speed from the time the pictures had reached, so the times told go on
// forwards (one recorded camera tells one time a second), and the pictures go on at the last speed.
TEST_F(connection_life, speed_clicks_in_a_row_play_on_from_the_time_shown) {
    sim::recorder h264;
    const std::time_t now = std::time(nullptr);
    {
        sim::recorder_state state = h264.state();
        state.recordings = {{0, now - 3 * 86400, now + 86400, 1}};
        h264.set_state(state);
    }
    ASSERT_TRUE(h264.start());
    open({recorder_entry(u"North", h264.http_port(), 1)});
    ASSERT_EQ(connect(), 4096);
    dialog_->set_play_mode(1);
    test_support::seek_yesterday_noon(*dialog_, now);
    ASSERT_EQ(dialog_->search_start().value_or(0), 4096);
    // A loaded machine decodes the recorder's pictures slowly: the waits are generous.
    const std::chrono::seconds patience(60);
    ASSERT_TRUE(test_support::wait_pumping([&] { return !control_.play_times.empty(); }, patience));

    const std::vector<int> clicks = {2, 4, 8, 16, 32};
    for (int speed : clicks)
        dialog_->set_speed(static_cast<SHORT>(speed));
    const LONG reached = *std::max_element(control_.play_times.begin(), control_.play_times.end());
    EXPECT_TRUE(
        test_support::wait_pumping([&] { return control_.play_times.back() > reached + 3; }, patience))
        << "the pictures go on";
    EXPECT_TRUE(dialog_->is_search_active());

    std::vector<int> played;
    for (const sim::rtsp_request& r : h264.rtsp_requests())
        if (r.method == "PLAY" && r.query.count("Pb_speed"))
            played.push_back(std::stoi(r.query.at("Pb_speed")));
    std::vector<int> expected = {1};
    expected.insert(expected.end(), clicks.begin(), clicks.end());
    EXPECT_EQ(played, expected) << "each click plays at its speed, the last one last";
    const auto back = std::is_sorted_until(control_.play_times.begin(), control_.play_times.end());
    EXPECT_TRUE(back == control_.play_times.end())
        << "told " << *(back - 1) << " then " << *back << ", " << (back - control_.play_times.begin())
        << " of " << control_.play_times.size() << " times in";
    dialog_.reset();
    h264.stop();
}

} // namespace

// A recorder that starts answering a byte at a time while live: its keep-alive query runs on the
// agent's own thread, so the dialog goes on answering for the whole of the query's deadline; the
// failed query is then the recorder's loss, told by the retry and recovery boxes, and the operator's
// Cancel gives the recorder up and returns the dialog to disconnected.
TEST_F(connection_life, a_trickling_recorders_keep_alive_never_holds_the_dialog) {
    sim::recorder h264;
    ASSERT_NO_FATAL_FAILURE(live_with(h264));
    ASSERT_TRUE(dialog_->dvr_agent(0).isConnected());

    tirvan::settings slow = tirvan::get_settings();
    slow.http_request_ms = 8000; // each query ends here, long after a dialog that waited for it is seen
    tirvan::set_settings(slow);
    sim::hostile_modes modes;
    modes.trickle_ms = 300;
    modes.keep_open = true;
    h264.set_hostile(modes);

    int retries = 0, recoveries = 0;
    count_retries_and_cancel_recoveries(retries, recoveries);
    const int handle = dialog_->dvr_agent(0).handle();
    const auto asked = std::chrono::steady_clock::now();
    SendMessage(dialog_->m_hWnd, WM_DVR_NOTIFY, 8, static_cast<LPARAM>(handle & 0xFFFF));
    const auto held = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(held, std::chrono::seconds(4)) << "the keep-alive held the dialog for the recorder's reply";
    EXPECT_TRUE(dialog_->dvr_agent(0).aliveCheckRunning()) << "the query goes on on the agent's thread";
    EXPECT_EQ(retries, 0) << "nothing is lost before the query ends";

    ASSERT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(test_support::wait_pumping([&] { return control_.count("group_disconnect") == 1; },
                                           std::chrono::seconds(10)));
    bool connected = true;
    dialog_->is_connect(connected);
    EXPECT_FALSE(connected);
    dialog_.reset();
    h264.stop();
}

// A recorder lost while the operator answers a message box (Exit's question, a warning): the retry
// and recovery boxes wait until it is answered instead of running inside its loop, over it, with it
// greyed out; then the loss is handled as any other.
TEST_F(connection_life, a_loss_during_a_message_box_waits_for_its_answer) {
    sim::recorder h264;
    ASSERT_NO_FATAL_FAILURE(live_with(h264));
    int retries = 0, recoveries = 0;
    count_retries_and_cancel_recoveries(retries, recoveries);
    bool box_usable = false;
    int retries_under_box = -1;
    const int handle = dialog_->dvr_agent(0).handle();
    // A real box, as a person sees it; the driver answers none.
    ui::set_message_box_hook(nullptr);
    QTimer::singleShot(0, [&] {
        h264.stop();
        SendMessage(dialog_->m_hWnd, WM_DVR_NOTIFY, 8, static_cast<LPARAM>(handle & 0xFFFF));
        // The recorder is found lost while the box is up: give the loss every chance to show.
        test_support::wait_pumping([&] { return retries > 0; }, std::chrono::seconds(8));
        retries_under_box = retries;
        QWidget* box = QApplication::activeModalWidget();
        box_usable = box != nullptr && box->isEnabled() && qobject_cast<QMessageBox*>(box) != nullptr;
        ui::end_message_boxes();
    });
    MessageBox(dialog_->m_hWnd, u"Do you want to quit?", u"Durvel", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(retries_under_box, 0) << "the retry box ran inside the message box's loop";
    EXPECT_TRUE(box_usable) << "the box being answered was greyed out or covered";
    EXPECT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::seconds(30)))
        << "the loss was not handled once the box was answered";
    EXPECT_EQ(retries, 1);
    dialog_.reset();
}

// A recorder lost while the operator reads a warning the dialog showed (its setup could not be read, a
// right its account lacks), for both kinds: its tiles say "No Data" at once, its last picture gone,
// while the box is still open; the retry follows once the box is answered.
TEST_F(connection_life, a_recorder_lost_under_a_warning_shows_on_its_tiles_at_once) {
    struct warning_case {
        const char* name;
        int kind;
        lang::text_id warning;
    };
    for (const warning_case& c : {warning_case{"MPEG-4, its setup unread", 0, 30113},
                                  warning_case{"H.264, no right to set it up", 1, 20131}}) {
        SCOPED_TRACE(c.name);
        sim::mpeg4_options vka;
        vka.model = 10;
        sim::mpeg4_recorder mpeg4(vka);
        sim::mpeg4_state state = mpeg4.state();
        state.setup_error = 1099; // the record is not sent
        mpeg4.set_state(state);
        sim::recorder h264;
        loop_h264_pictures(h264);
        if (c.kind == 0) {
            ASSERT_TRUE(mpeg4.start());
        } else {
            ASSERT_TRUE(h264.start());
            sim::live_status user;
            user.login_group = "USER";
            sim::set_live_status(h264, user);
        }
        open({recorder_entry(u"North", c.kind == 0 ? mpeg4.port() : h264.http_port(), c.kind)});
        ASSERT_EQ(connect(), 4096);
        ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
        ASSERT_TRUE(test_support::wait_pumping([&] { return lit_pixels(0, false) > 300; }))
            << "live pictures drawn";
        d_.on_dialog(IDD_CHECK_AUTHORITY, [](HWND h) {
            driver::replace_text(driver::control(h, 290), u"1234");
            driver::click(driver::control(h, IDOK));
        });
        int retries = 0, recoveries = 0;
        count_retries_and_cancel_recoveries(retries, recoveries);

        // Real boxes, as a person sees them: the first is the warning, read while the recorder goes.
        std::u16string warning;
        bool shown_at_once = false;
        int retries_under_box = -1, boxes = 0; // the boxes met
        ui::set_message_box_hook(nullptr);
        QTimer person;
        QObject::connect(&person, &QTimer::timeout, [&] {
            if (!ui::message_box_running())
                return;
            if (++boxes == 1) {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    warning = box->text().toStdU16String();
                if (c.kind == 0)
                    mpeg4.stop();
                else
                    h264.stop();
                // "At once": while this box is still open, which it is until this wait ends; the bound
                // is a loaded machine's, not a pace.
                shown_at_once = test_support::wait_pumping(
                    [&] {
                        return wall().tileText(0, 4) == viewer::language_text(20264) &&
                               lit_pixels(0, false) < 20;
                    },
                    std::chrono::seconds(60));
                settle_ms(300); // the wall's timers present the lines
                driver::grab(dialog_->m_hWnd,
                             std::string("zumain_dlg_lost_under_a_box_") + (c.kind ? "h264" : "mpeg4"));
                retries_under_box = retries;
            }
            ui::end_message_boxes();
        });
        person.start(20);
        EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
        EXPECT_EQ(warning, viewer::language_text(c.warning));
        EXPECT_TRUE(shown_at_once) << "tile text \"" << win::u16_to_utf8(wall().tileText(0, 4)) << "\", "
                                   << lit_pixels(0, false) << " lit pixels while the box was open";
        EXPECT_EQ(retries_under_box, 0) << "the retry ran over the box";
        EXPECT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::seconds(60)))
            << "the loss was not handled once the box was answered";
        EXPECT_EQ(retries, 1);
        EXPECT_EQ(boxes, 1) << "one box only";
        person.stop();
        dialog_.reset();
    }
}

// Two recorders of a group lost while a message box is answered: once it is answered the first is
// handled; while its retry box runs, the second's loss comes again and is handled then, and the
// operator gives it up. The loss held back for it during the box is that one, not handled again.
TEST_F(connection_life, a_loss_held_during_a_box_and_met_again_is_handled_once) {
    sim::recorder keep, lost1, lost2;
    for (sim::recorder* r : {&keep, &lost1, &lost2}) {
        loop_h264_pictures(*r);
        ASSERT_TRUE(r->start());
    }
    open({recorder_entry(u"Keep", keep.http_port(), 1), recorder_entry(u"LostOne", lost1.http_port(), 1),
          recorder_entry(u"LostTwo", lost2.http_port(), 1)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    const int h1 = dialog_->dvr_agent(1).handle();
    const int h2 = dialog_->dvr_agent(2).handle();
    std::vector<std::string> retried;
    int given_up = 0;
    bool sent_second = false;
    for (int n = 0; n < 6; ++n) {
        d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND dlg) {
            std::string text;
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                text += win::u16_to_utf8(driver::text(c)) + "|";
            retried.push_back(text.find("LostTwo") != std::string::npos ? "two" : "one");
            if (!sent_second) {
                sent_second = true;
                SendMessage(dialog_->m_hWnd, WM_DVR_LINKLOST, 0, static_cast<LPARAM>(h2 & 0xFFFF));
            }
        });
        d_.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
            ++given_up;
            driver::click(GetDlgItem(dlg, IDCANCEL));
        });
    }
    ui::set_message_box_hook(nullptr);
    QTimer::singleShot(0, [&] {
        lost1.stop();
        lost2.stop();
        SendMessage(dialog_->m_hWnd, WM_DVR_LINKLOST, 0, static_cast<LPARAM>(h1 & 0xFFFF));
        SendMessage(dialog_->m_hWnd, WM_DVR_LINKLOST, 0, static_cast<LPARAM>(h2 & 0xFFFF));
        settle_ms(300);
        ui::end_message_boxes();
    });
    MessageBox(dialog_->m_hWnd, u"Do you want to quit?", u"Durvel", MB_YESNO | MB_ICONQUESTION);
    const auto seen = [&] {
        std::string text;
        for (const auto& r : retried)
            text += r + " ";
        return text;
    };
    // Both recorders given up. The handling that gave up the first returned before this wait looks
    // again, so a loss handled a second time in it shows already.
    ASSERT_TRUE(test_support::wait_pumping([&] { return given_up >= 2; }, std::chrono::seconds(60)))
        << "retry boxes: " << seen();
    // A loss held back and handled again later, on one of the dialog's later rounds (each a quarter
    // second), shows within a few of them.
    EXPECT_FALSE(test_support::wait_pumping([&] { return retried.size() > 2 || given_up > 2; },
                                            std::chrono::seconds(2)))
        << "retry boxes: " << seen();
    EXPECT_EQ(std::count(retried.begin(), retried.end(), "two"), 1) << "retry boxes: " << seen();
    EXPECT_EQ(retried.size(), 2u) << "retry boxes: " << seen();
    dialog_.reset();
    keep.stop();
}

// The selected recorder's time, asked of a recorder that no longer answers, is the time its clock last
// read gives, not 0 (which the search panel showed as 1970-01-01).
TEST_F(connection_life, the_time_of_a_recorder_that_does_not_answer_is_its_last_known) {
    sim::recorder h264;
    ASSERT_NO_FATAL_FAILURE(live_with(h264));
    ULONG answered = 0;
    ASSERT_EQ(dialog_->get_selected_dvr_time(answered).value_or(0), 4096);
    h264.stop();
    ULONG silent = 0;
    EXPECT_EQ(dialog_->get_selected_dvr_time(silent).value_or(0), 4096);
    EXPECT_NEAR(static_cast<double>(silent), static_cast<double>(answered), 60.0);
    dialog_.reset();
}

// Asked to end (as a session's end or SIGTERM asks) while a recorder that stopped answering is held
// lost (a recorder-sim process stopped with SIGSTOP under a message box the operator reads): no
// recorder is connected again, and none is asked anything. A program asked to end stays so: the test
// runs in a process of its own.
TEST_F(connection_life, after_a_quit_no_recorder_is_connected_again) {
    constexpr char inside[] = "DURVEL_CONNECTION_LIFE_QUIT";
    if (!std::getenv(inside)) {
        int status = -1;
        const std::string said = test_support::run_program(
            {test_support::own_program(),
             "--gtest_filter=connection_life.after_a_quit_no_recorder_is_connected_again"},
            test_support::environment_options({std::string(inside) + "=1", "QT_QPA_PLATFORM=offscreen"}),
            &status, std::chrono::seconds(120));
        EXPECT_EQ(status, 0) << said;
        return;
    }
    std::mutex traces_lock;
    std::vector<std::string> traces; // guarded by traces_lock
    const win::trace_hook previous = win::set_trace_hook([&](std::string_view text) {
        std::lock_guard<std::mutex> hold(traces_lock);
        traces.emplace_back(text);
    });
    test_support::recorder_process sim(RECORDER_SIM, {"--model", "132"});
    ASSERT_NO_FATAL_FAILURE(connect_alone(sim, u"South", 0));
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    ASSERT_TRUE(test_support::wait_pumping([&] { return !wall().tileText(0, 1).empty(); })) << "live drawn";
    int retries = 0;
    d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) { ++retries; });
    std::size_t traced_at_quit = 0;
    bool held = false;
    ui::set_message_box_hook(nullptr);
    QTimer::singleShot(0, [&] {
        // The recorder stops dead; its silence while it streams is its loss, held while the box is up.
        EXPECT_TRUE(sim.pause());
        held = test_support::wait_pumping(
            [&] { return wall().tileText(0, 4) == viewer::language_text(20264); }, std::chrono::seconds(30));
        {
            std::lock_guard<std::mutex> hold(traces_lock);
            traced_at_quit = traces.size();
        }
        ui::request_quit();
    });
    MessageBox(dialog_->m_hWnd, u"Do you want to quit?", u"Durvel", MB_YESNO | MB_ICONQUESTION);
    ASSERT_TRUE(held) << "the loss was not held under the box";
    // The loss's turn comes and goes: what the program does now it does by itself.
    settle_ms(2000);
    EXPECT_EQ(retries, 0) << "a retry box after the quit";
    EXPECT_NE(dialog_->dvr_agent(0).connectRequest(), 1) << "a connect runs after the quit";
    {
        std::lock_guard<std::mutex> hold(traces_lock);
        for (std::size_t i = traced_at_quit; i < traces.size(); ++i)
            EXPECT_EQ(traces[i].find(": attempt "), std::string::npos) << "after the quit: " << traces[i];
    }
    const auto closing = std::chrono::steady_clock::now();
    dialog_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(2))
        << "the end waited on the recorder";
    win::set_trace_hook(previous);
    sim.resume();
}

// The disk size of the selected tile's recorder, asked while another recorder's question waits (a
// recorder-sim process stopped with SIGSTOP): the newer selection is answered at once, and the older
// one's failure, when it comes, is not told for it.
TEST_F(connection_life, the_disk_size_of_the_tile_selected_last_is_told_while_an_older_question_waits) {
    test_support::recorder_process silent(RECORDER_SIM, {"--model", "132"});
    const int port = silent.port("mpeg4_port");
    ASSERT_GT(port, 0);
    sim::mpeg4_recorder healthy;
    sim::mpeg4_state state = healthy.state();
    state.hdd_total_mb = 4000;
    state.hdd_used_mb = 1234;
    healthy.set_state(state);
    ASSERT_TRUE(healthy.start());
    open({recorder_entry(u"South", port, 0), recorder_entry(u"West", healthy.port(), 0)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    int retries = 0, recoveries = 0;
    count_retries_and_cancel_recoveries(retries, recoveries);
    // The person shows South's tile alone (which asks its disk size), goes back to all tiles, and
    // shows West's alone, as the first question waits.
    const auto show_alone = [&](int recorder) {
        const int position = dialog_->wall().findTile(recorder, 0, false);
        ASSERT_GE(position, 0);
        RECT r{};
        ASSERT_TRUE(wall().getTileRect(&r, position));
        driver::double_click_at(dialog_->wall().m_hWnd,
                                POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        test_support::pump_messages();
    };
    ASSERT_TRUE(silent.pause());
    control_.hdd_sizes.clear();
    show_alone(0);
    driver::double_click_at(dialog_->wall().m_hWnd, POINT{20, 20});
    test_support::pump_messages();
    show_alone(1);
    const auto told_west = [&] {
        return std::find(control_.hdd_sizes.begin(), control_.hdd_sizes.end(),
                         std::pair<ULONG, ULONG>{1234, 4000}) != control_.hdd_sizes.end();
    };
    EXPECT_TRUE(test_support::wait_pumping(told_west, std::chrono::seconds(3)))
        << "the tile selected last waits for the older question";
    // South's question gives up within the MPEG-4 library's time-out.
    settle_ms(6000);
    ASSERT_FALSE(control_.hdd_sizes.empty());
    EXPECT_EQ(control_.hdd_sizes.back(), (std::pair<ULONG, ULONG>{1234, 4000}))
        << "South's failure was told for West's tile";
    silent.resume();
    dialog_.reset();
    healthy.stop();
}

// The archive's stop of the playback and its pause before the backup's start belong to the archive: a
// recorder that stops answering then (a recorder-sim process stopped with SIGSTOP as the person confirms
// the archive) is handled once the archive is decided, which then opens no progress dialog for the
// recorder that went; given up, the group is lost only then.
TEST_F(connection_life, a_loss_in_the_archives_pause_waits_and_no_archive_starts_for_the_lost_recorder) {
    test_support::recorder_process sim(RECORDER_SIM, {"--model", "132", "--recorded-hours", "4"});
    ASSERT_NO_FATAL_FAILURE(connect_alone(sim, u"South", 0));
    dialog_->set_play_mode(1);
    ASSERT_EQ(dialog_->get_play_mode(), 1);
    SYSTEMTIME at{};
    zuXTime(0, 13, 0).toTime(static_cast<std::int32_t>(std::time(nullptr) - 3600), at, zuXTime::TIME_EXACT);
    ASSERT_EQ(play_from(*dialog_, at), 4096);
    ASSERT_TRUE(
        test_support::wait_pumping([&] { return !control_.play_times.empty(); }, std::chrono::seconds(60)));
    int recoveries = 0;
    bool progress = false, connected_at_recovery = false;
    d_.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
        ++recoveries;
        dialog_->is_connect(connected_at_recovery);
        driver::click(GetDlgItem(dlg, IDCANCEL));
    });
    d_.on_dialog(IDD_ARCHIVING, [&](HWND h) {
        driver::click(driver::control(h, 1024)); // channel 1
        SYSTEMTIME start{}, end{};
        SendMessage(driver::control(h, 1048), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&start));
        start.wHour = 10;
        end = start;
        end.wHour = 11;
        SendMessage(driver::control(h, 1048), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
        SendMessage(driver::control(h, 1049), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
        // The recorder stops dead as the person confirms.
        EXPECT_TRUE(sim.pause());
        driver::click(driver::control(h, IDOK));
    });
    d_.on_dialog(IDD_ARCHIVING_PROGRESS, [&](HWND h) {
        progress = true;
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_archive().value_or(0), pelsar::dvrERROR_CANCEL);
    EXPECT_FALSE(progress) << "the archive started for a recorder that went";
    EXPECT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::seconds(60)))
        << "the loss is handled once the archive is decided";
    EXPECT_TRUE(connected_at_recovery) << "the group was lost before its loss was handled";
    sim.resume();
    dialog_.reset();
}

// A playback restarted once its lost recorder is back, which the recorder does not answer (a
// recorder-sim process that stops itself at its second playback request): the person is told, nothing
// plays (the search state says stopped, not changing) and the recorder is handled as lost again.
TEST_F(connection_life, a_restart_after_a_reconnect_that_gets_no_answer_is_told_and_ends_the_playback) {
    test_support::recorder_process sim(RECORDER_SIM,
                                       {"--model", "132", "--recorded-hours", "4", "--stop-at", "6:2"});
    ASSERT_NO_FATAL_FAILURE(connect_alone(sim, u"North", 0));
    dialog_->set_play_mode(1);
    SYSTEMTIME at{};
    zuXTime(0, 13, 0).toTime(static_cast<std::int32_t>(std::time(nullptr) - 3600), at, zuXTime::TIME_EXACT);
    ASSERT_EQ(play_from(*dialog_, at), 4096);
    ASSERT_TRUE(
        test_support::wait_pumping([&] { return !control_.play_times.empty(); }, std::chrono::seconds(60)));
    d_.clear_message_boxes();
    int retries = 0;
    int state_at_second_retry = -1;
    for (int n = 0; n < 3; ++n)
        d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) {
            // The recorder answers again, until its playback's start.
            if (++retries == 2)
                state_at_second_retry = dialog_->get_search_state();
            EXPECT_TRUE(sim.resume());
        });
    // Silent while it streams: lost.
    ASSERT_TRUE(sim.pause());
    ASSERT_TRUE(test_support::wait_pumping([&] { return retries >= 2; }, std::chrono::seconds(60)))
        << "the recorder that did not answer its restart is handled as lost again";
    EXPECT_EQ(state_at_second_retry, 2) << "the search state says what plays";
    EXPECT_FALSE(dialog_->is_search_active());
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{
                               lang::format_text(viewer::language_text(30200), {u"North", u"127.0.0.1"})});
    sim.resume();
    dialog_.reset();
}

// The live-save box asks before Escape or its close box stops the saving: No goes on saving, Yes
// stops it as Stop does, its files complete.
TEST_F(connection_life, the_live_save_box_asks_before_escape_or_its_close_box_stops_the_saving) {
    sim::mpeg4_recorder mpeg4;
    ASSERT_TRUE(mpeg4.start());
    open({recorder_entry(u"South", mpeg4.port(), 0)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    const struct {
        const char* name;
        std::function<void(HWND box)> press;
    } ways[] = {
        {"Escape", [](HWND box) { QTest::keyClick(ui::view_of(box), Qt::Key_Escape); }},
        {"the close box", [](HWND box) { ui::view_of(box)->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
            std::filesystem::remove(f.path());
        d_.clear_message_boxes();
        bool asked_twice = false, open_after_no = false;
        d_.on_dialog(IDD_SAVE_AVI, [&](HWND box) {
            const int sent = mpeg4.frames_sent();
            test_support::wait_pumping([&] { return mpeg4.frames_sent() > sent + 20; });
            d_.answer_message_boxes({IDNO, IDYES});
            way.press(box);
            settle_ms(200);
            open_after_no = IsWindowVisible(box) && dialog_->dvr_agent(0).liveSaving();
            way.press(box);
            asked_twice = d_.message_boxes().size() == 2;
            test_support::wait_pumping([&] { return !IsWindowVisible(box); }, std::chrono::seconds(5));
            if (IsWindowVisible(box))
                driver::click(driver::control(box, IDOK)); // the person stops it after all
        });
        d_.on_dialog(IDD_AVI_RESULT, [](HWND h) { driver::click(driver::control(h, IDOK)); });
        EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
        EXPECT_TRUE(open_after_no) << "No stopped the saving";
        EXPECT_TRUE(asked_twice) << "the person was not asked";
        ASSERT_FALSE(d_.message_boxes().empty());
        EXPECT_EQ(d_.message_boxes()[0].text, viewer::language_text(30222));
        EXPECT_GT(complete_saves(), 0);
    }
    dialog_.reset();
    mpeg4.stop();
}

// The Search Log's fetch from a recorder that stopped answering (a recorder-sim process stopped with
// SIGSTOP): asked on the worker behind the wait box, the window going on all the while; the person is
// told the recorder did not answer (not that no log was found).
TEST_F(connection_life, the_log_search_asks_a_stopped_recorder_while_the_window_goes_on) {
    test_support::recorder_process sim(RECORDER_SIM, {"--model", "132", "--recorded-hours", "2"});
    ASSERT_NO_FATAL_FAILURE(connect_alone(sim, u"South", 0));
    dialog_->set_play_mode(1);
    ASSERT_EQ(dialog_->show_log_search().value_or(0), 4096);
    HWND log = nullptr;
    for (UINT id : {IDD_LOG_SEARCH, IDD_LOG_SEARCH_VKA, IDD_LOG_SEARCH_H264})
        if (HWND h = driver::find_dialog(id))
            log = h;
    ASSERT_NE(log, nullptr);
    // The range: the day so far, as the person picks it (the pickers open at the recorder's present).
    SYSTEMTIME from{};
    SendDlgItemMessage(log, 1022, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&from));
    from.wHour = from.wMinute = from.wSecond = 0;
    SendDlgItemMessage(log, 1022, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
    SendDlgItemMessage(log, 1034, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
    int retries = 0, recoveries = 0;
    count_retries_and_cancel_recoveries(retries, recoveries);
    bool waited = false;
    d_.on_dialog(IDD_MESSAGE, [&](HWND) { waited = true; });
    d_.clear_message_boxes();
    ASSERT_TRUE(sim.pause());
    const auto stood = window_answers_after([&] { driver::click(driver::control(log, 1020)); });
    EXPECT_LT(stood, std::chrono::milliseconds(1500))
        << "the window stood still " << std::chrono::duration_cast<std::chrono::milliseconds>(stood).count()
        << " ms";
    EXPECT_TRUE(waited) << "the fetch was not asked behind the wait box";
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{
                               lang::format_text(viewer::language_text(30232), {u"South", u"127.0.0.1"})});
    sim.resume();
    dialog_.reset();
}

// The program's Exit pressed while the live-save box runs: the box asks whether to stop saving; Yes
// stops it as Stop does (its files complete), and Exit then comes back as its click.
TEST_F(connection_life, exit_while_saving_live_asks_and_yes_stops_the_saving) {
    sim::mpeg4_recorder mpeg4;
    ASSERT_TRUE(mpeg4.start());
    // The program's Exit, on the window the dialog lives in (as the panels' is): the live-save box over
    // it takes its presses.
    HWND exit = CreateWindowEx(0, WC_BUTTON, u"Exit", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 560, 440, 60, 24,
                               window_, nullptr, nullptr, nullptr);
    ASSERT_NE(exit, nullptr);
    ui::set_leave_control(exit);
    open({recorder_entry(u"South", mpeg4.port(), 0)});
    ASSERT_EQ(connect(), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    d_.clear_message_boxes();
    bool saving_at_question = false, result_shown = false, kept_at_result = false;
    bool ended_by_exit = false;
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND box) {
        const int sent = mpeg4.frames_sent();
        test_support::wait_pumping([&] { return mpeg4.frames_sent() > sent + 20; });
        saving_at_question = dialog_->dvr_agent(0).liveSaving();
        d_.answer_message_boxes({IDYES});
        driver::click(exit);
        ended_by_exit =
            test_support::wait_pumping([&] { return !IsWindowVisible(box); }, std::chrono::seconds(5));
        if (!ended_by_exit)
            driver::click(driver::control(box, IDOK)); // the person stops it after all
    });
    d_.on_dialog(IDD_AVI_RESULT, [&](HWND h) {
        result_shown = true;
        kept_at_result = ui::leave_kept();
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    EXPECT_TRUE(saving_at_question);
    EXPECT_TRUE(ended_by_exit) << "Exit was held back by the live-save box";
    ASSERT_FALSE(d_.message_boxes().empty()) << "Exit did not ask";
    EXPECT_EQ(d_.message_boxes()[0].text, viewer::language_text(30222));
    EXPECT_FALSE(dialog_->dvr_agent(0).liveSaving());
    EXPECT_TRUE(result_shown);
    EXPECT_TRUE(kept_at_result);
    EXPECT_GT(complete_saves(), 0);
    // Exit's click is given back once the window's loop runs again.
    PostMessage(window_, WM_NULL, 0, 0);
    ui::run_loop_once();
    EXPECT_FALSE(ui::leave_kept()) << "Exit's click was not given back";
    ui::drop_leave();
    dialog_.reset();
    mpeg4.stop();
}
