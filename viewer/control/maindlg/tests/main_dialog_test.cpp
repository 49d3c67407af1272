// The main viewer dialog driven through the control's dispatch interface only, as the application
// module drives it, against simulated recorders on the loopback: connecting a group, the layouts,
// the command results and texts, and tear-down.
#include "maindlg/zumain_dlg.h"

#include "dialogs_archive/archive_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_firmware/firmware_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "firmware/fw_protocol.h"
#include "dialogs_logs/resizable_list_dialog.h"
#include "dialogs_logs/zuevent_viewer_dlg.h"
#include "dialogs_logs/zulog_search_dlg.h"

#include "pelsar/ids.h"
#include "pelsar/izumain.h"

#include "com/invoke_helper.h"
#include "com/server.h"
#include "lang/text_format.h"
#include "win/strconv.h"
#include "com/testing/recording_sink.h"
#include "media/ddraw.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/password_protect.h"
#include "viewer_settings/setup_file.h"
#include "sim/firmware_listener.h"
#include "sim/live_status_state.h"
#include "sim/media.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"
#include "sim/test_clip.h"
#include "test_support/folder_lock.h"
#include "test_support/ports.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "tirvan_settings.h"
#include "test_support/temp_folder.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "win/strconv.h"
#include "test_support/x264_fixture.h"
#include "test_support/build_paths.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>
#include <QWidget>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <utility>

DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);

namespace {

using namespace pelsar;
using ui::testing::driver;

const std::string bin_dir = DURVEL_BIN_DIR;

// The viewer reads covert.jpg from its module folder, and setup.bin there when the user has none of
// their own: one test at a time writes covert.jpg, and none leaves a setup.bin there.
struct module_folder_lock : test_support::folder_lock {
    module_folder_lock()
        : folder_lock(bin_dir + "/main_dialog_test.lock", {bin_dir + "/setup.bin", bin_dir + "/covert.jpg"}) {
    }
};

int thread_count() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// The names of the process's threads, for a failure message.
std::string thread_names() {
    std::string out;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            out += name + " ";
        }
        ::closedir(d);
    }
    return out;
}

using test_support::group_of;
using test_support::recorder_entry;

// A text argument of a dispatch member, freed after the call.
struct text_arg : com::bstr {
    explicit text_arg(std::u16string_view text) : com::bstr(text) {}
    operator BSTR() const { return get(); }
};

class main_dialog : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
        ASSERT_TRUE(h264_.start());
        ASSERT_TRUE(mpeg4_.start());
    }
    void TearDown() override {
        if (control_) {
            LONG code = 0;
            control_->dvrStop(&code);
            if (point_) {
                point_->Unadvise(cookie_);
                point_->Release();
            }
            control_->Release();
        }
        h264_.stop();
        mpeg4_.stop();
    }

    void write_setup(const std::vector<_GROUP_INFO>& groups, LONG video_output = 1,
                     const std::u16string& save_folder = {}) {
        client_settings settings{};
        viewer::set_client_defaults(settings, viewer::read_module_settings(bin_dir + "/").company_code);
        settings.video_output = video_output;
        if (!save_folder.empty())
            viewer::store_text(settings.save_folder, viewer::save_folder_units, save_folder);
        std::vector<_GROUP_INFO> copy = groups;
        ASSERT_TRUE(viewer::save_user_setup_file(settings, &copy));
    }

    // The three recorders: H.264, MPEG-4 and one that does not answer.
    std::vector<_GROUP_INFO> three_recorders() {
        return {group_of(u"Site", {recorder_entry(u"North", h264_.http_port(), 1),
                                   recorder_entry(u"South", mpeg4_.port(), 0),
                                   recorder_entry(u"Gone", gone_.port(), 0)})};
    }

    void create() {
        IClassFactory* cf = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_zumain, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
        ASSERT_EQ(cf->CreateInstance(nullptr, IID_Izumain, reinterpret_cast<void**>(&control_)), S_OK);
        cf->Release();
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(
            control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
            S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID__IzumainEvents, &point_), S_OK);
        container->Release();
        ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
    }
    // A web page's session: the web data set, started, a recorder added to the book (its result code
    // in `added`, which starts as -7) and stopped, each of which may save the settings.
    void web_mode_session(LONG* added) {
        create();
        IDispatch* dispatch = nullptr;
        ASSERT_EQ(control_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
        EXPECT_EQ(com::invoke_helper(dispatch, dispid_dvrSetWebConnectInfo, DISPATCH_METHOD, VT_EMPTY,
                                     nullptr, VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR VTS_I2, u"10.9.9.9",
                                     SHORT{8080}, u"webuser", u"web-secret", SHORT{4}),
                  S_OK);
        dispatch->Release();
        LONG code = 0;
        ASSERT_EQ(control_->dvrStart(&code), S_OK);
        *added = -7;
        control_->dvrAddLocalSetup(text_arg(u"Added"), text_arg(u"10.0.0.9"), 9000, text_arg(u"admin"),
                                   text_arg(u"pw"), 4, added);
        control_->dvrStop(&code);
    }
    // Started with the search mode stored before, as a host restores it.
    void start_in_search_mode() {
        create();
        control_->put_dvrPLAYMODE(dvrPLAYMODE_SEARCH);
        LONG code = 0;
        ASSERT_EQ(control_->dvrStart(&code), S_OK);
    }
    void start() {
        create();
        LONG code = 0;
        ASSERT_EQ(control_->dvrStart(&code), S_OK);
        VARIANT_BOOL started = 0;
        control_->dvrIsStart(&started, &code);
        ASSERT_EQ(started, 1);
    }
    // The control's window, and the main dialog inside it, as a person finds them on the screen.
    static HWND control_window() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            HWND h = ui::window_of(w);
            if (h && win::class_name(h) == u"zumain_control")
                return h;
        }
        return nullptr;
    }
    static HWND dialog() {
        HWND control = control_window();
        HWND child = control ? GetWindow(control, GW_CHILD) : nullptr;
        return child && ui::dialog_template_id(child) == maindlg::IDD_MAIN ? child : nullptr;
    }
    static HWND wall() { return GetDlgItem(dialog(), maindlg::IDC_WALL); }

    // Controls of the connection dialogs that a person reads or uses.
    static constexpr int status_list = 275;
    static constexpr int status_close = 253;
    static constexpr int dvr_list = 235;

    // A person watches the connection rows until each recorder has connected or failed, then closes
    // the dialog; the rows seen last are kept as "name[host]: state".
    void close_status_when_settled(driver& d) {
        d.on_dialog(IDD_CONNECTION_STATUS, [this](HWND dlg) {
            const std::u16string connecting = viewer::language_text(10127);
            const std::u16string unused = viewer::language_text(10140);
            HWND list = driver::control(dlg, status_list);
            test_support::wait_pumping([&] {
                if (!IsWindow(list))
                    return true; // it closed itself: the rows seen last stay
                std::vector<std::u16string> rows;
                const auto n = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
                for (int i = 0; i < n; ++i) {
                    const std::u16string name = list_view::text(list, i, 0);
                    if (name == unused)
                        continue;
                    const std::u16string state = list_view::text(list, i, 2);
                    if (state.empty() || state == connecting)
                        return false;
                    rows.push_back(name + u": " + state);
                }
                rows_ = rows;
                return !rows_.empty();
            });
            driver::grab(dlg, "zuconnection_status_dlg_group");
            if (IsWindow(dlg))
                driver::click(driver::control(dlg, status_close));
        });
    }

    // Clicks the row of the recorder list.
    static void click_row(HWND list, int row) {
        RECT rc{};
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rc));
        driver::click_at(list, POINT{rc.left + 10, (rc.top + rc.bottom) / 2});
    }

    LONG connect(SHORT group) {
        LONG code = 0;
        EXPECT_EQ(control_->dvrConnection(group, &code), S_OK);
        return code;
    }

    // The group Site of the H.264 recorder (tiles 0-3, its pan-tilt-zoom right granted) and the MPEG-4
    // one (tiles 4-7), connected.
    void connect_pair_with_ptz(driver& d, const _DVR_INFO& north, const _DVR_INFO& south) {
        sim::live_status rights;
        rights.values["ptzusr"] = "1";
        sim::set_live_status(h264_, rights);
        write_setup({group_of(u"Site", {north, south})});
        start();
        close_status_when_settled(d);
        ASSERT_EQ(connect(0), 4096);
    }
    // A person's click on a tile of the 16-tile wall.
    static void click_tile(int position) {
        RECT r{};
        GetClientRect(wall(), &r);
        const int tw = r.right / 4, th = r.bottom / 4;
        driver::click_at(wall(), POINT{(position % 4) * tw + tw / 2, (position / 4) * th + th / 2});
        test_support::pump_messages();
    }

    // The wall as a person sees it: the window's picture, written as the named PNG.
    static QImage wall_shot(const std::string& name) {
        return QImage(QString::fromStdString(driver::grab(dialog(), name).string()));
    }
    // The pixels the back end presented inside the wall window (the layer the window shows).
    static QImage presented_wall() {
        std::vector<DWORD> rows;
        int w = 0, h = 0;
        if (!media::presented_pixels(wall(), rows, w, h) || w <= 0 || h <= 0)
            return {};
        return QImage(reinterpret_cast<const uchar*>(rows.data()), w, h, w * 4, QImage::Format_RGB32).copy();
    }

    // Lets the wall's timers present a few times.
    static void settle(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        test_support::wait_pumping([&] { return std::chrono::steady_clock::now() > until; });
    }

    // A first dvrStart and dvrStop starts what the process keeps (toolkit, sound device); the threads
    // are counted then and the dialog started again. The count.
    int start_after_a_first_cycle(bool search) {
        create();
        if (search)
            control_->put_dvrPLAYMODE(dvrPLAYMODE_SEARCH);
        LONG code = 0;
        control_->dvrStart(&code);
        control_->dvrStop(&code);
        const int before = thread_count();
        control_->dvrStart(&code);
        return before;
    }
    // After the second dvrStop: no thread of the dialog is left and nothing they posted reaches the
    // sinks afterwards.
    void expect_stopped_without_threads(int before) {
        EXPECT_EQ(count_events(dispid_dvrOnStop), 2);
        // The toolkit's own pool (its image conversions for the pictures) is not the dialog's: its
        // idle threads are ended before counting.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(test_support::wait_pumping([&] { return thread_count() <= before; }))
            << thread_count() << " threads, " << before << " before: " << thread_names();
        const std::size_t events = sink_.calls.size();
        settle(200);
        EXPECT_EQ(sink_.calls.size(), events);
    }

    int count_events(DISPID id) const {
        int n = 0;
        for (const auto& c : sink_.calls)
            n += c.id == id;
        return n;
    }

    module_folder_lock lock_;
    test_support::temp_folder home_{"maindlg"};
    sim::recorder h264_;
    sim::mpeg4_recorder mpeg4_;
    test_support::refusing_port gone_; // where no recorder answers
    Izumain* control_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    recording_sink sink_;
    std::vector<std::u16string> rows_;
};

TEST_F(main_dialog, a_group_with_an_unreachable_recorder_connects_the_other_two) {
    write_setup(three_recorders());
    start();
    driver d;
    close_status_when_settled(d);
    EXPECT_EQ(connect(0), 4096);

    // The person saw two recorders connected and one that failed.
    const std::u16string connected = viewer::language_text(10126);
    ASSERT_EQ(rows_.size(), 3u);
    EXPECT_NE(rows_[0].find(connected), std::u16string::npos);
    EXPECT_NE(rows_[1].find(connected), std::u16string::npos);
    EXPECT_EQ(rows_[2].find(connected), std::u16string::npos);
    EXPECT_NE(rows_[2].find(u"Gone"), std::u16string::npos);

    VARIANT_BOOL is_connected = 0;
    LONG code = 0;
    control_->dvrIsConnect(&is_connected, &code);
    EXPECT_EQ(is_connected, 1);
    EXPECT_EQ(code, 4096);
    EXPECT_EQ(mpeg4_.logins(), 1);

    // Connected already: refused, nothing changes.
    EXPECT_EQ(connect(0), 4101);
    EXPECT_EQ(mpeg4_.logins(), 1);
    settle(100);
    driver::grab(dialog(), "zumain_dlg");

    code = 0;
    control_->dvrDisconnect(&code);
    EXPECT_EQ(code, 4096);
    control_->dvrIsConnect(&is_connected, &code);
    EXPECT_EQ(is_connected, 0);
    code = 0;
    control_->dvrDisconnect(&code);
    EXPECT_EQ(code, 4100);
}

TEST_F(main_dialog, bad_group_indexes_touch_no_recorder) {
    write_setup(three_recorders());
    start();
    driver d;
    d.answer_message_boxes({IDOK, IDOK});
    for (SHORT index : {SHORT{-1}, SHORT{1}, SHORT{300}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(connect(index), 4108);
    }
    EXPECT_EQ(mpeg4_.logins(), 0);
    EXPECT_EQ(h264_.connections(), 0);
    ASSERT_EQ(d.message_boxes().size(), 3u);
    for (const auto& box : d.message_boxes()) {
        EXPECT_EQ(box.text, viewer::language_text(20308));
        EXPECT_EQ(box.caption, viewer::language_text(10058));
        EXPECT_EQ(box.icon(), static_cast<UINT>(MB_ICONWARNING));
    }
    SHORT groups = 0;
    LONG code = 0;
    control_->dvrGetGroupSize(&groups, &code);
    EXPECT_EQ(groups, 1);
    BSTR name = nullptr;
    control_->dvrGetGroupName(0, &name, &code);
    EXPECT_EQ(com::bstr_view(name), u"Site");
    SysFreeString(name);
}

// Each command in each state (not connected, connected in live mode, in search mode): its result
// code, or goes_on where the command goes on to what its own test drives.
constexpr LONG goes_on = 0;

// A member that only writes its result code: the code.
template <HRESULT (Izumain::*Member)(LONG*)> LONG plain(Izumain* c) {
    LONG e = 0;
    (c->*Member)(&e);
    return e;
}

struct command_row {
    const char* name;
    LONG (*run)(Izumain*);
    LONG disconnected, live, search;
    UINT shows = 0; // the modeless dialog the command shows when it goes on: none after a refusal
};

TEST_F(main_dialog, commands_answer_by_connection_and_mode) {
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})});
    start();
    const command_row rows[] = {
        {"event viewer", &plain<&Izumain::dvrShowEvent>, dvrERROR_NOT_CONNECTED, goes_on, goes_on,
         IDD_EVENT_VIEWER},
        {"log search", &plain<&Izumain::dvrShowLog>, dvrERROR_NOT_CONNECTED, dvrERROR_NOT_SEARCH_MODE,
         goes_on, IDD_LOG_SEARCH},
        {"print", &plain<&Izumain::dvrShowPrint>, dvrERROR_NOT_CONNECTED, dvrERROR_NOT_SEARCH_MODE, goes_on},
        {"snapshot", &plain<&Izumain::dvrShowSnapshot>, dvrERROR_NOT_CONNECTED, dvrERROR_NOT_SEARCH_MODE,
         goes_on},
        {"archive", &plain<&Izumain::dvrShowBackup>, dvrERROR_NOT_CONNECTED, dvrERROR_NOT_SEARCH_MODE,
         goes_on},
        {"firmware upgrade", &plain<&Izumain::dvrShowFWUpgrade>, dvrERROR_NOT_CONNECTED, goes_on, goes_on},
        {"remote setup", &plain<&Izumain::dvrShowRemote>, dvrERROR_NOT_CONNECTED, goes_on, goes_on},
        {"live saving", &plain<&Izumain::dvrShowRecord>, dvrERROR_NOT_CONNECTED, goes_on, goes_on},
        {"live start",
         [](Izumain* c) {
             LONG e = 0;
             c->dvrLiveStop(&e);
             e = 0;
             c->dvrLiveStart(&e);
             return e;
         },
         dvrERROR_NOT_CONNECTED, dvrERROR_NO, dvrERROR_NOT_LIVE_MODE},
        {"live stop", &plain<&Izumain::dvrLiveStop>, dvrERROR_NOT_CONNECTED, dvrERROR_NO,
         dvrERROR_NOT_LIVE_MODE},
        {"search stop", &plain<&Izumain::dvrSearchStop>, dvrERROR_NOT_CONNECTED, dvrERROR_NOT_SEARCH_MODE,
         dvrERROR_NO},
        {"record size",
         [](Izumain* c) {
             LONG e = 0, ch = 0, time_slots = 0;
             c->dvrGetRecInfoSize(&ch, &time_slots, &e);
             return e;
         },
         dvrERROR_NOT_CONNECTED, dvrERROR_NOT_SEARCH_MODE, dvrERROR_NO},
        {"time zone",
         [](Izumain* c) {
             LONG e = 0, z = 0, dst = 0;
             c->dvrGetTimezone(&z, &dst, &e);
             return e == 0 ? LONG{dvrERROR_NO} : e;
         },
         dvrERROR_NOT_CONNECTED, dvrERROR_NOT_SEARCH_MODE, dvrERROR_NO},
        {"seek",
         [](Izumain* c) {
             LONG e = 0;
             c->dvrSeek(2026, 12, 13, 10, 0, 0, &e);
             return e;
         },
         dvrERROR_NO, dvrERROR_NO, dvrERROR_NO},
        {"connection status", &plain<&Izumain::dvrShowConnectionStatus>, dvrERROR_NOT_CONNECTED, dvrERROR_NO,
         dvrERROR_NO},
    };
    const auto check = [&](const char* state, LONG command_row::*column) {
        SCOPED_TRACE(state);
        for (const auto& r : rows) {
            if (r.*column == goes_on)
                continue;
            SCOPED_TRACE(r.name);
            EXPECT_EQ(r.run(control_), r.*column);
            if (r.shows != 0 && r.*column != dvrERROR_NO) {
                EXPECT_EQ(driver::find_dialog(r.shows), nullptr);
            }
        }
    };
    driver d;
    check("not connected", &command_row::disconnected);
    // The connection-state dialog: self-closing at connect, closed by the person otherwise.
    d.on_dialog(IDD_CONNECTION_STATUS, [](HWND) {});
    for (int i = 0; i < 3; ++i)
        d.on_dialog(IDD_CONNECTION_STATUS,
                    [](HWND dlg) { driver::click(driver::control(dlg, status_close)); });
    ASSERT_EQ(connect(0), dvrERROR_NO);
    control_->put_dvrPLAYMODE(dvrPLAYMODE_SEARCH);
    LONG mode = 0;
    control_->get_dvrPLAYMODE(&mode);
    EXPECT_EQ(mode, dvrPLAYMODE_SEARCH);
    check("search mode", &command_row::search);
    control_->put_dvrPLAYMODE(dvrPLAYMODE_LIVE);
    control_->get_dvrPLAYMODE(&mode);
    EXPECT_EQ(mode, dvrPLAYMODE_LIVE);
    check("live mode", &command_row::live);
}

// The H.264 recorder sends one key picture of the encoder fixture on its channel 0 after each PLAY.
void script_h264_picture(sim::recorder& h264) {
    const auto units = fixture::encode(352, 240, {0});
    ASSERT_EQ(units.size(), 1u);
    std::uint16_t seq = 0;
    sim::media_frame f;
    f.stream_type = 4;
    f.kind = 1;
    f.resolution = 1;
    f.rate = 3;
    f.gmt_time = 1767225600;
    f.payload.assign(units[0].annexb.begin(), units[0].annexb.end());
    h264.set_media_script(sim::packetize(f, 1400, seq));
}

// A tile of the grabbed dialog: how many of its pixels are lit, and whether the top-left corner
// holds white text.
struct tile_look {
    int lit = 0;
    int white_text = 0;
};
tile_look look_at(const QImage& shot, int position, int columns) {
    const int tw = shot.width() / columns, th = shot.height() / columns;
    const int x0 = (position % columns) * tw, y0 = (position / columns) * th;
    tile_look l;
    for (int y = y0 + th / 4; y < y0 + th - 4; y += 3)
        for (int x = x0 + 4; x < x0 + tw - 4; x += 3)
            l.lit += qGray(shot.pixel(x, y)) > 40;
    for (int y = y0 + 2; y < y0 + 16; ++y)
        for (int x = x0 + 20; x < x0 + tw / 2; ++x)
            l.white_text += qGray(shot.pixel(x, y)) > 230;
    return l;
}

// The marks of the wall that do not depend on the pictures, in a tile of a wall of columns x columns.
struct tile_marks {
    int not_black = 0;       // pixels of an empty tile's inner part that are not opaque black
    QRgb left_line = 0;      // the middle pixel of the tile's left edge, where the grid line runs
    int resolution_text = 0; // white text strokes beside their dark shadow in the bottom-right corner
};
tile_marks marks_of(const QImage& shot, int position, int columns) {
    const int tw = shot.width() / columns, th = shot.height() / columns;
    const int x0 = (position % columns) * tw, y0 = (position / columns) * th;
    tile_marks m;
    // Between the number or title on top and the notices in the middle.
    for (int y = y0 + 20; y < y0 + th / 2 - 12; ++y)
        for (int x = x0 + 4; x < x0 + tw - 4; ++x) {
            const QRgb p = shot.pixel(x, y);
            m.not_black += qAlpha(p) != 255 || qRed(p) > 8 || qGreen(p) > 8 || qBlue(p) > 8;
        }
    m.left_line = shot.pixel(x0, y0 + th / 2);
    auto white = [](QRgb p) { return qRed(p) >= 235 && qGreen(p) >= 235 && qBlue(p) >= 235; };
    auto dark = [](QRgb p) { return qRed(p) <= 24 && qGreen(p) <= 24 && qBlue(p) <= 24; };
    // Line 3 ends 3 pixels left of the tile's right edge and 2 above its bottom.
    for (int y = y0 + th - 20; y < y0 + th - 2; ++y)
        for (int x = x0 + tw - 70; x < x0 + tw - 3; ++x)
            if (white(shot.pixel(x, y)) && (dark(shot.pixel(x - 1, y)) || dark(shot.pixel(x + 1, y)) ||
                                            dark(shot.pixel(x, y - 1)) || dark(shot.pixel(x, y + 1))))
                ++m.resolution_text;
    return m;
}

class main_dialog_live : public main_dialog, public ::testing::WithParamInterface<LONG> {
protected:
    void SetUp() override {
        main_dialog::SetUp();
        // The SDK hands a live frame out at once instead of after its usual 3 s of buffering, so
        // the recorder's single picture is shown.
        saved_ = tirvan::get_settings();
        tirvan::settings quick = saved_;
        quick.live_buffer_ms = 0;
        tirvan::set_settings(quick);
    }
    void TearDown() override {
        main_dialog::TearDown();
        tirvan::set_settings(saved_);
    }
    tirvan::settings saved_;
};

TEST_P(main_dialog_live, live_start_draws_both_recorders_in_their_tiles_with_texts) {
    script_h264_picture(h264_);
    write_setup(three_recorders(), GetParam());
    start();
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    bool busy_box = false;
    d.on_dialog(IDD_MESSAGE, [&](HWND) { busy_box = true; });
    LONG code = 0;
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(control_->dvrLiveStart(&code), S_OK);
    // The box shows once the recorders took its delay (config.ini, 400 ms) to answer, as a busy machine's
    // may; never sooner.
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(!busy_box || took >= std::chrono::milliseconds(
                                         viewer::read_module_settings(bin_dir + "/").wait_box_delay_ms))
        << "recorders that answer at once need no wait box flashing by";
    EXPECT_EQ(code, 4096);
    // The disk size is asked on a worker and told when it comes.
    EXPECT_TRUE(test_support::wait_pumping([&] { return count_events(dispid_dvrOnHddSizeEvent) == 1; }));

    // Tiles 0-3 show the H.264 recorder's cameras 1-4, tiles 4-7 the MPEG-4 recorder's: the H.264
    // recorder sends a picture on camera 1 only, the MPEG-4 one on every camera; the unreachable
    // recorder's tiles 8-11 stay dark.
    QImage shot;
    const bool drawn = test_support::wait_pumping(
        [&] {
            const std::string name = GetParam() == 2   ? "zumain_dlg_live16"
                                     : GetParam() == 1 ? "zumain_dlg_live16_ddraw"
                                                       : "zumain_dlg_live16_overlay";
            shot = wall_shot(name);
            if (shot.isNull())
                return false;
            const tile_look h = look_at(shot, 0, 4), m = look_at(shot, 4, 4), m2 = look_at(shot, 5, 4);
            // The resolution line follows the first decoded picture, so a busy machine can show a
            // picture before it.
            const bool resolution = GetParam() == 1 || marks_of(shot, 4, 4).resolution_text > 10;
            return h.lit > 100 && m.lit > 100 && m2.lit > 100 && h.white_text > 10 && m.white_text > 10 &&
                   resolution;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(drawn);
    // The same wall in the window's picture and in the pixels presented to it: empty tiles opaque
    // black, white grid lines over empty tiles and between pictures, and the resolution line. Every
    // back end draws it at 16 tiles but DirectDraw, which keeps line 3 for full screen there.
    const bool ddraw = GetParam() == 1;
    const QImage presented = presented_wall();
    ASSERT_FALSE(presented.isNull());
    for (const QImage* picture : {static_cast<const QImage*>(&shot), &presented}) {
        SCOPED_TRACE(picture == &shot ? "window" : "presented");
        for (int p : {1, 8, 9, 12, 13, 15}) {
            SCOPED_TRACE(p);
            EXPECT_EQ(marks_of(*picture, p, 4).not_black, 0);
        }
        for (int p : {5, 9, 13, 14}) {
            SCOPED_TRACE(p);
            EXPECT_EQ(marks_of(*picture, p, 4).left_line, qRgb(255, 255, 255))
                << std::hex << marks_of(*picture, p, 4).left_line;
        }
        const int resolution = marks_of(*picture, 4, 4).resolution_text;
        if (ddraw)
            EXPECT_EQ(resolution, 0);
        else
            EXPECT_GT(resolution, 10);
        EXPECT_EQ(marks_of(*picture, 12, 4).resolution_text, 0) << "an empty tile has no resolution";
    }

    // Four tiles, chosen twice: the second choice pages to tiles 4-7, the MPEG-4 recorder's cameras.
    // At four tiles every back end shows the resolution line.
    control_->put_dvrSCREEN(2);
    control_->put_dvrSCREEN(2);
    const bool paged = test_support::wait_pumping(
        [&] {
            shot = wall_shot(GetParam() == 2   ? "zumain_dlg_live4"
                             : GetParam() == 1 ? "zumain_dlg_live4_ddraw"
                                               : "zumain_dlg_live4_overlay");
            if (shot.isNull())
                return false;
            for (int p = 0; p < 4; ++p)
                if (look_at(shot, p, 2).lit < 100 || look_at(shot, p, 2).white_text < 10 ||
                    marks_of(shot, p, 2).resolution_text < 10)
                    return false;
            return true;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(paged);
    EXPECT_EQ(marks_of(shot, 1, 2).left_line, qRgb(255, 255, 255));
    EXPECT_EQ(marks_of(shot, 3, 2).left_line, qRgb(255, 255, 255));

    EXPECT_EQ(control_->dvrLiveStart(&code), S_OK);
    EXPECT_EQ(code, 4096) << "already running";
    ASSERT_EQ(control_->dvrLiveStop(&code), S_OK);
    EXPECT_EQ(code, 4096);
    control_->dvrStop(&code);
}

// The overlay's pictures lie in the overlay surface and show where the primary holds the colour key;
// the grabbed view carries the screen's layer, which composes the two as the screen shows them.
INSTANTIATE_TEST_SUITE_P(back_ends, main_dialog_live, ::testing::Values(LONG{0}, LONG{1}, LONG{2}),
                         [](const auto& info) {
                             return info.param == 0 ? "overlay" : info.param == 1 ? "ddraw" : "gdi";
                         });

TEST_F(main_dialog, playback_start_seek_speed_direction_and_end) {
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})});
    start_in_search_mode();
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);

    // The recorder's zone (13 in the simulator) turns the local seek time into its GMT seconds.
    zuXTime zone(0, 13, 0);
    SYSTEMTIME at{2026, 3, 0, 2, 10, 20, 30, 0};
    const auto gmt = static_cast<LONG>(zone.toTime(at, zuXTime::TIME_EXACT));
    ASSERT_EQ(control_->dvrSeek(2026, 3, 2, 10, 20, 30, &code), S_OK);
    EXPECT_EQ(code, 4096);
    ASSERT_EQ(control_->dvrSearchStart(&code), S_OK);
    ASSERT_EQ(code, 4096);

    // Pictures of that time, told as play times, and at the end of the data "End Video" and the
    // search-stop event.
    ASSERT_TRUE(test_support::wait_pumping([&] { return count_events(dispid_dvrOnSearchStop) > 0; }));
    std::vector<LONG> times;
    for (const auto& c : sink_.calls)
        if (c.id == dispid_dvrOnPlayTime)
            times.push_back(c.values.at(0));
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.front(), gmt);
    EXPECT_LE(times.front(), gmt + 5);
    const QImage shot = wall_shot("zumain_dlg_playback");
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(look_at(shot, 0, 4).lit, 100);
    EXPECT_EQ(control_->dvrSearchStop(&code), S_OK);
    EXPECT_EQ(code, 4096);

    // Again at double speed, then backwards: each restarts the playback at the stored time.
    const int stops = count_events(dispid_dvrOnSearchStop);
    ASSERT_EQ(control_->dvrSearchStart(&code), S_OK);
    ASSERT_EQ(code, 4096);
    control_->put_dvrSpeed(2);
    control_->put_dvrSEARCH(dvrSEARCH_BACKWARD);
    ASSERT_EQ(control_->dvrSeek(2026, 3, 2, 11, 0, 0, &code), S_OK);
    EXPECT_EQ(code, 4096);
    ASSERT_TRUE(test_support::wait_pumping([&] { return count_events(dispid_dvrOnSearchStop) > stops; }));

    // A start in the future is refused by the recorder: the playback does not start.
    control_->put_dvrSEARCH(dvrSEARCH_FORWARD);
    ASSERT_EQ(control_->dvrSeek(2030, 1, 1, 0, 0, 0, &code), S_OK);
    ASSERT_EQ(control_->dvrSearchStop(&code), S_OK);
    ASSERT_EQ(control_->dvrSearchStart(&code), S_OK);
    EXPECT_EQ(code, 4107);
    control_->dvrStop(&code);
}

TEST_F(main_dialog, search_mode_lays_an_eight_channel_recorder_on_nine_tiles) {
    sim::mpeg4_options eight;
    eight.model = 7;
    eight.channels = 8;
    sim::mpeg4_recorder small(eight);
    ASSERT_TRUE(small.start());
    write_setup({group_of(u"Small", {recorder_entry(u"Eight", small.port(), 0)})}, 2);
    start_in_search_mode();
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    EXPECT_EQ(count_events(dispid_dvrOnBackwardEnable), 1);

    LONG channels = 0, time_slots = 0;
    control_->dvrGetRecInfoSize(&channels, &time_slots, &code);
    EXPECT_EQ(code, 4096);
    EXPECT_EQ(channels, 8);
    EXPECT_EQ(time_slots, 96);
    // The panels light the division they read: the one the wall shows, not the one last put.
    LONG screen = 0;
    control_->get_dvrSCREEN(&screen);
    EXPECT_EQ(screen, 3);

    ASSERT_NE(control_window(), nullptr);
    ASSERT_NE(dialog(), nullptr);
    // The grid of the presented wall: lines at thirds, none at quarters.
    settle(100);
    const QImage shot(QString::fromStdString(driver::grab(dialog(), "zumain_dlg_search9").string()));
    ASSERT_FALSE(shot.isNull());
    const int y = shot.height() / 2; // the middle row of tiles, away from the selected first tile
    auto white = [&](int x) { return qGray(shot.pixel(x, y)) > 200; };
    auto line_near = [&](int x) { return white(x - 1) || white(x) || white(x + 1); };
    EXPECT_TRUE(line_near(shot.width() / 3));
    EXPECT_TRUE(line_near(shot.width() * 2 / 3));
    EXPECT_FALSE(line_near(shot.width() / 4 + 4));
    control_->dvrStop(&code);
    small.stop();
}

// dvrStop while connected, while live runs and while a playback runs: every thread ends.
class main_dialog_stop : public main_dialog, public ::testing::WithParamInterface<int> {};

TEST_P(main_dialog_stop, stop_leaves_no_thread) {
    const int streams = GetParam(); // 0 none, 1 live, 2 playback
    write_setup(three_recorders());
    const int before = start_after_a_first_cycle(streams == 2);
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    d.on_dialog(IDD_SELECT_DVR, [](HWND dlg) {
        click_row(driver::control(dlg, dvr_list), 1);
        driver::click(driver::control(dlg, IDOK));
    });
    ASSERT_EQ(connect(0), 4096);
    if (streams == 1) {
        control_->dvrLiveStart(&code);
        EXPECT_EQ(code, 4096);
    } else if (streams == 2) {
        control_->dvrSeek(2026, 3, 2, 10, 0, 0, &code);
        control_->dvrSearchStart(&code);
        EXPECT_EQ(code, 4096);
    }
    EXPECT_GT(thread_count(), before);
    control_->dvrStop(&code);
    expect_stopped_without_threads(before);
}

INSTANTIATE_TEST_SUITE_P(streams, main_dialog_stop, ::testing::Values(0, 1, 2), [](const auto& info) {
    return info.param == 0 ? std::string("connected") : info.param == 1 ? "live" : "playback";
});

// dvrStop while the stream threads are drawing: the H.264 recorder loops a D1 clip on 4 channels at
// real rate, and the stop comes once its pictures are on the wall (live) or told as play times
// (playback). The threads end before the tile records they read are cleared and freed.
class main_dialog_stop_drawing : public main_dialog, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        main_dialog::SetUp();
        saved_ = tirvan::get_settings();
        tirvan::settings quick = saved_;
        quick.live_buffer_ms = 0; // live pictures are drawn as they come
        tirvan::set_settings(quick);
        const sim::test_clip& clip = sim::h264_test_clip();
        ASSERT_FALSE(clip.frames.empty());
        sim::media_loop loop;
        loop.channels = 4;
        for (std::size_t i = 0; i < clip.frames.size(); ++i) {
            sim::media_frame f;
            f.kind = clip.key[i] ? 1 : 0;
            f.stream_type = 4;
            f.resolution = 4;
            f.rate = 1;
            f.payload = clip.frames[i];
            loop.clip.push_back(std::move(f));
        }
        h264_.set_media_loop(std::move(loop));
    }
    void TearDown() override {
        main_dialog::TearDown();
        tirvan::set_settings(saved_);
    }
    tirvan::settings saved_;
};

TEST_P(main_dialog_stop_drawing, stop_ends_the_drawing_threads_first) {
    const bool playback = GetParam();
    write_setup({group_of(u"One", {recorder_entry(u"North", h264_.http_port(), 1)})});
    const int before = start_after_a_first_cycle(playback);
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    if (playback) {
        control_->dvrSeek(2026, 3, 2, 10, 0, 0, &code);
        ASSERT_EQ(control_->dvrSearchStart(&code), S_OK);
        ASSERT_EQ(code, 4096);
        ASSERT_TRUE(test_support::wait_pumping([&] { return count_events(dispid_dvrOnPlayTime) > 2; },
                                               std::chrono::seconds(30)));
    } else {
        ASSERT_EQ(control_->dvrLiveStart(&code), S_OK);
        ASSERT_EQ(code, 4096);
        ASSERT_TRUE(test_support::wait_pumping(
            [&] {
                const QImage shot = wall_shot("zumain_dlg_live_stopping");
                return !shot.isNull() && look_at(shot, 0, 4).lit > 100 && look_at(shot, 3, 4).lit > 100;
            },
            std::chrono::seconds(30)));
    }
    control_->dvrStop(&code);
    expect_stopped_without_threads(before);
}

INSTANTIATE_TEST_SUITE_P(streams, main_dialog_stop_drawing, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "playback" : "live"; });

TEST_F(main_dialog, search_mode_asks_which_recorder_to_play) {
    write_setup(three_recorders());
    start_in_search_mode();
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    std::vector<std::u16string> offered;
    // Cancel first: nothing stays connected.
    d.on_dialog(IDD_SELECT_DVR, [](HWND dlg) { driver::press_key(dlg, Qt::Key_Escape); });
    EXPECT_EQ(connect(0), 4109);
    VARIANT_BOOL connected = 1;
    control_->dvrIsConnect(&connected, &code);
    EXPECT_EQ(connected, 0);

    // Then the MPEG-4 recorder, the second of the two connected ones.
    close_status_when_settled(d);
    d.on_dialog(IDD_SELECT_DVR, [&](HWND dlg) {
        HWND list = driver::control(dlg, dvr_list);
        const auto n = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            offered.push_back(list_view::text(list, i, 0));
        click_row(list, 1);
        driver::grab(dlg, "zuSelectDvrDlg_group");
        driver::click(driver::control(dlg, IDOK));
    });
    ASSERT_EQ(connect(0), 4096);
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"North", u"South"}));
    LONG channels = 0, time_slots = 0;
    control_->dvrGetRecInfoSize(&channels, &time_slots, &code);
    EXPECT_EQ(code, 4096);
    EXPECT_EQ(channels, 16);
    LONG zone = 0, dst = 0;
    code = 0;
    control_->dvrGetTimezone(&zone, &dst, &code);
    EXPECT_EQ(code, 0) << "left as it was on success";
    EXPECT_EQ(zone, 13) << "the MPEG-4 recorder's zone";
}

// A system log record of the MPEG-4 recorder (model 5): video loss on camera 2 at 12:00.
dvr_log_record video_loss_record() {
    dvr_log_record r{};
    r.time.year = 2024;
    r.time.month = 5;
    r.time.day = 1;
    r.time.hour = 12;
    r.category = 4;
    r.sub_category = 2;
    r.value = 1;
    r.detail3 = 5;
    return r;
}

TEST_F(main_dialog, the_event_viewer_opens_once_and_shows_new_events_until_disconnect) {
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})});
    start();
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    auto* main = dynamic_cast<maindlg::zumain_dlg*>(CWnd::FromHandlePermanent(dialog()));
    ASSERT_NE(main, nullptr);
    dvr_event_record item{};
    item.key = main->agent(0).notifyKey();
    item.record = video_loss_record();
    main->add_event_to_viewer(item); // no viewer yet: dropped

    code = 0;
    control_->dvrShowEvent(&code);
    EXPECT_EQ(code, 4096);
    HWND viewer = driver::find_dialog(IDD_EVENT_VIEWER);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(IsWindowVisible(viewer));
    HWND list = GetDlgItem(viewer, 1018);
    EXPECT_EQ(list_view::count(list), 0);
    code = 0;
    control_->dvrShowEvent(&code);
    EXPECT_EQ(code, 4097) << "open already";

    main->add_event_to_viewer(item);
    item.key += 1000; // a recorder that is not connected: not shown
    main->add_event_to_viewer(item);
    ASSERT_EQ(list_view::count(list), 1);
    EXPECT_EQ(list_view::text(list, 0, 1).rfind(u"South-", 0), 0u) << "the recorder's name and key";
    EXPECT_FALSE(list_view::text(list, 0, 4).empty()) << "the description";
    driver::grab(viewer, "zuevent_viewer_dlg_main");

    // A hidden viewer takes no rows.
    ShowWindow(viewer, SW_HIDE);
    item.key -= 1000;
    main->add_event_to_viewer(item);
    EXPECT_EQ(list_view::count(list), 1);
    ShowWindow(viewer, SW_SHOW);

    control_->dvrDisconnect(&code);
    EXPECT_FALSE(IsWindow(viewer)) << "closed with the connection";
    code = 0;
    control_->dvrShowEvent(&code);
    EXPECT_EQ(code, 4100);
}

// The notification tests: the group connected, live video started, and the main dialog behind the
// control at hand.
class main_dialog_notify : public main_dialog {
protected:
    maindlg::zumain_dlg* connect_live(driver& d) {
        close_status_when_settled(d);
        EXPECT_EQ(connect(0), 4096);
        auto* main = dynamic_cast<maindlg::zumain_dlg*>(CWnd::FromHandlePermanent(dialog()));
        LONG code = 0;
        EXPECT_EQ(control_->dvrLiveStart(&code), S_OK);
        EXPECT_EQ(code, 4096);
        return main;
    }
};

// A recorder that goes silent is lost once: the retry fails, the recovery dialog counts down (its
// ticks sent by the test in place of the one-second clock), a second loss report meanwhile is
// ignored, the other recorder goes on streaming, and when the countdown ends the recorder is back
// with its tiles.
TEST_F(main_dialog_notify, a_silent_recorder_is_retried_counted_down_and_restarted) {
    write_setup({group_of(u"Pair", {recorder_entry(u"North", h264_.http_port(), 1),
                                    recorder_entry(u"South", mpeg4_.port(), 0)})});
    start();
    driver d;
    maindlg::zumain_dlg* main = connect_live(d);
    ASSERT_NE(main, nullptr);
    LONG code = 0;
    ASSERT_TRUE(test_support::wait_pumping([&] { return mpeg4_.frames_sent() > 10; }));

    int retries = 0, recoveries = 0;
    std::u16string countdown_first, countdown_last;
    int h264_before = 0, h264_during = 0;
    auto on_retry = [&](HWND dlg) {
        ++retries;
        driver::grab(dlg, "zuRetryToConnectDlg_loss");
    };
    d.on_dialog(IDD_RETRY_TO_CONNECT, on_retry);
    d.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
        ++recoveries;
        HWND text = GetDlgItem(dlg, 278);
        countdown_first = driver::text(text);
        driver::grab(dlg, "zuReconnectionDlg_loss");
        // The same recorder reported lost again while its countdown runs: nothing new starts.
        for (int handle = FENRIX_FIRST_HANDLE; handle < FENRIX_FIRST_HANDLE + 16; ++handle)
            PostMessage(dialog(), WM_DVR_LINKLOST, 0, handle);
        h264_before = h264_.media_packets_sent();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        test_support::wait_pumping([&] { return std::chrono::steady_clock::now() > until; });
        h264_during = h264_.media_packets_sent();
        mpeg4_.set_stream_fault(sim::stream_fault::none);
        // Sixty ticks show 0; the next one ends the countdown by itself.
        for (int tick = 0; tick < 60 && IsWindow(dlg); ++tick)
            SendMessage(dlg, WM_TIMER, zuReconnectionDlg::TICK_TIMER, 0);
        countdown_last = driver::text(text);
        SendMessage(dlg, WM_TIMER, zuReconnectionDlg::TICK_TIMER, 0);
    });
    d.on_dialog(IDD_RETRY_TO_CONNECT, on_retry);
    // The next login is refused, so the first retry fails.
    mpeg4_.push_login_result(1007);
    const int frames_before = mpeg4_.frames_sent();
    mpeg4_.set_stream_fault(sim::stream_fault::stall);

    ASSERT_TRUE(test_support::wait_pumping([&] { return retries == 2; }, std::chrono::seconds(90)));
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(main->losses(), 1) << "one loss for the recorder";
    EXPECT_NE(countdown_first.find(lang::format_text(viewer::language_text(30046), {60})),
              std::u16string::npos)
        << win::u16_to_utf8(countdown_first);
    EXPECT_NE(countdown_last.find(lang::format_text(viewer::language_text(30046), {0})), std::u16string::npos)
        << win::u16_to_utf8(countdown_last);
    EXPECT_GT(h264_during, h264_before) << "the other recorder streams on";

    // Back with its streams: the recorder sends pictures again and its tile is lit.
    ASSERT_TRUE(test_support::wait_pumping([&] { return mpeg4_.frames_sent() > frames_before + 10; },
                                           std::chrono::seconds(60)));
    EXPECT_TRUE(main->dvr_agent(1).isConnected());
    EXPECT_TRUE(main->dvr_agent(0).isConnected());
    EXPECT_TRUE(
        test_support::wait_pumping([&] { return look_at(wall_shot("zumain_dlg_restarted"), 4, 4).lit > 100; },
                                   std::chrono::seconds(60)));
    VARIANT_BOOL connected = 0;
    control_->dvrIsConnect(&connected, &code);
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(count_events(dispid_dvrOnGroupDisconnect), 0);
    control_->dvrLiveStop(&code);
    control_->dvrDisconnect(&code);
}

// Cancelling the countdown leaves the recorder dark; when it was the last one, the group is lost.
TEST_F(main_dialog_notify, giving_up_the_last_recorder_loses_the_group) {
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})});
    start();
    driver d;
    ASSERT_NE(connect_live(d), nullptr);
    LONG code = 0;
    ASSERT_TRUE(test_support::wait_pumping([&] { return mpeg4_.frames_sent() > 5; }));
    int recoveries = 0;
    d.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
        ++recoveries;
        driver::click(GetDlgItem(dlg, IDCANCEL));
    });
    mpeg4_.push_login_result(1007, 1);
    mpeg4_.set_stream_fault(sim::stream_fault::close);
    ASSERT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::seconds(30)));
    // The next notification finds every recorder given up.
    ASSERT_TRUE(test_support::wait_pumping([&] {
        PostMessage(dialog(), WM_DVR_NOTIFY, 8, 0);
        return count_events(dispid_dvrOnGroupDisconnect) == 1;
    }));
    VARIANT_BOOL connected = 1;
    control_->dvrIsConnect(&connected, &code);
    EXPECT_EQ(connected, 0);
}

// Events reach the event viewer through the dispatch of the notifications: fenrix's queued events,
// the network SDK's live status by its device id; a notification for a handle no agent has goes
// nowhere. An alarm event shows its camera alone for the pop-up time.
TEST_F(main_dialog_notify, notifications_become_viewer_rows_and_an_alarm_pops_up) {
    client_settings settings{};
    viewer::set_client_defaults(settings, viewer::read_module_settings(bin_dir + "/").company_code);
    settings.video_output = 2;
    settings.alarm_popup = 1; // 2 seconds
    std::vector<_GROUP_INFO> groups = {group_of(u"Pair", {recorder_entry(u"North", h264_.http_port(), 1),
                                                          recorder_entry(u"South", mpeg4_.port(), 0)})};
    groups[0].dvrs[1].event_system = 1;
    groups[0].dvrs[1].event_alarm = 1;
    groups[0].dvrs[0].event_video = 1;
    ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
    start();
    driver d;
    maindlg::zumain_dlg* main = connect_live(d);
    ASSERT_NE(main, nullptr);
    LONG code = 0;
    control_->dvrShowEvent(&code);
    HWND viewer = driver::find_dialog(IDD_EVENT_VIEWER);
    ASSERT_NE(viewer, nullptr);
    HWND list = GetDlgItem(viewer, 1018);

    // A failed login on the MPEG-4 recorder: the system log's type 2, sub-code 2.
    sim::mpeg4_log ev;
    ev.gmt = 1767225600;
    ev.category = 2;
    ev.sub_category = 2;
    mpeg4_.push_event(ev);
    ASSERT_TRUE(
        test_support::wait_pumping([&] { return list_view::count(list) == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(list_view::text(list, 0, 1).rfind(u"South-", 0), 0u);

    // Channel 2's motion for a device id nobody has goes nowhere; the H.264 recorder's own live status
    // then tells of motion on its channel 2 (the network SDK's poll hands it on by the recorder's id).
    const int h264 = main->dvr_agent(0).handle();
    const WPARAM motion = 19 | (WPARAM{1 << 2} << 16);
    PostMessage(dialog(), WM_DVR_NOTIFY, motion, (LPARAM{2} << 16) | ((h264 + 7) & 0xFFFF));
    settle(200);
    EXPECT_EQ(list_view::count(list), 1) << "a notification for a device id nobody has";
    sim::recorder_state moving = h264_.state();
    moving.live.motion = "0010";
    h264_.set_state(moving);
    ASSERT_TRUE(
        test_support::wait_pumping([&] { return list_view::count(list) == 2; }, std::chrono::seconds(60)));
    settle(200);
    EXPECT_EQ(list_view::count(list), 2);
    EXPECT_EQ(list_view::text(list, 0, 1).rfind(u"North-", 0), 0u) << "the newest row is on top";
    EXPECT_EQ(list_view::text(list, 1, 1).rfind(u"South-", 0), 0u);
    // The motion start reads as one, on the channel it happened on; every row says what happened.
    EXPECT_EQ(list_view::text(list, 0, 2), u"3");
    EXPECT_EQ(list_view::text(list, 0, 4), u"Motion started on CH3");
    EXPECT_EQ(list_view::text(list, 1, 4), u"Login failed: USER");
    driver::grab(viewer, "zuevent_viewer_dlg_notify");

    // An alarm input of the MPEG-4 recorder's camera 2: the pop-up shows that tile alone, then ends.
    const int stops = count_events(dispid_dvrOnAutoSequenceStop);
    ev.category = 4;
    ev.sub_category = 4;
    ev.value = 1;
    mpeg4_.push_event(ev);
    // A loaded machine may pump the pop-up's start and end in one go: the shot is taken when seen.
    bool shot = false;
    ASSERT_TRUE(test_support::wait_pumping(
        [&] {
            if (main->alarm_popup_showing() && !shot) {
                EXPECT_EQ(main->draw()->getDivision(), 1);
                wall_shot("zumain_dlg_alarm_popup");
                shot = true;
            }
            return main->alarm_popups() == 1 && !main->alarm_popup_showing();
        },
        std::chrono::seconds(60)));
    // The pop-up's start and its end each stop the auto sequence.
    EXPECT_GE(count_events(dispid_dvrOnAutoSequenceStop), stops + 2);
    EXPECT_NE(main->draw()->getDivision(), 1);
    control_->dvrLiveStop(&code);
    control_->dvrDisconnect(&code);
}

// The record map of a day the clock goes forward on, from an MPEG-4 recorder's log: the quarter
// hours are the day's wall-clock ones, which needs the day's kind read at its end (or the
// recorder's present time when that is earlier), not at some early date.
TEST_F(main_dialog, the_record_map_of_a_clock_change_day_counts_wall_clock_quarter_hours) {
    constexpr int zone = 13;
    auto local = [](int y, int mo, int d, int h, int mi) {
        return zuXTime(y, mo, d, h, mi, 0, zone, 1).getTime();
    };
    zuXTime probe(0, zone, 1);
    std::int32_t begin_day = 0;
    for (int d = 0; d < 366 && begin_day == 0; ++d) {
        const std::int32_t noon = local(2024, 1, 1, 12, 0) + d * 86400;
        if (probe.getDstPos(noon) == zuXTime::DST_POS_BEGIN)
            begin_day = noon;
    }
    if (begin_day == 0)
        GTEST_SKIP() << "zone " << zone << " keeps no daylight saving";
    _sDVR_DTIME d{};
    zuXTime(begin_day, zone, 1).toTime(begin_day, d, 0);
    sim::mpeg4_state state = mpeg4_.state();
    state.timezone = zone;
    state.dst = 1;
    for (auto [h, m] : {std::pair{10, 0}, std::pair{20, 15}})
        state.logs.push_back({local(d.year, d.month, d.day, h, m), 16, 0, 0, 3, "rec"});
    mpeg4_.set_state(state);
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})});
    start_in_search_mode();
    driver dr;
    close_status_when_settled(dr);
    ASSERT_EQ(connect(0), 4096);
    LONG channels = 0, time_slots = 0, code = 0;
    control_->dvrGetRecInfoSize(&channels, &time_slots, &code);
    ASSERT_EQ(channels, 16);
    std::vector<BYTE> map(static_cast<std::size_t>(channels * time_slots), 0xEE);
    control_->dvrGetRecInfo(map.data(), begin_day, &code);
    EXPECT_EQ(code, 4096);
    std::vector<int> marked;
    for (std::size_t i = 0; i < map.size(); ++i)
        if (map[i] != 0)
            marked.push_back(static_cast<int>(i));
    EXPECT_EQ(marked, (std::vector<int>{3 * 96 + 40, 3 * 96 + 81}));
    control_->dvrStop(&code);
}

TEST_F(main_dialog, the_log_search_lists_the_recorders_log_in_search_mode_only) {
    sim::mpeg4_state state = mpeg4_.state();
    for (int i = 0; i < 3; ++i)
        state.logs.push_back({1714564800 + i * 60, 4, 2, 0, i, ""});
    mpeg4_.set_state(state);
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})});
    start();
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    control_->put_dvrPLAYMODE(dvrPLAYMODE_SEARCH);
    code = 0;
    control_->dvrShowLog(&code);
    EXPECT_EQ(code, 4096);
    // The plain form of a recorder that is neither H.264 nor of the detailed-log family.
    HWND search = driver::find_dialog(334);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(IsWindowVisible(search));
    code = 0;
    control_->dvrShowLog(&code);
    EXPECT_EQ(code, 4097) << "open already";

    // A person picks a wide range and searches.
    SYSTEMTIME from{2024, 1, 0, 1, 0, 0, 0, 0}, to{2024, 12, 0, 31, 23, 59, 59, 0};
    for (int id : {1022, 1034})
        SendDlgItemMessage(search, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
    for (int id : {1025, 1023})
        SendDlgItemMessage(search, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&to));
    driver::click(driver::control(search, 1020));
    HWND list = driver::control(search, 1050);
    EXPECT_TRUE(test_support::wait_pumping([&] { return list_view::count(list) == 3; }))
        << list_view::count(list) << " rows";
    driver::grab(search, "zulog_search_dlg_main");
    control_->dvrStop(&code);
}

TEST_F(main_dialog, enter_escape_and_space_never_close_the_viewer) {
    write_setup({});
    start();
    for (int key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
        driver::press_key(wall(), key);
        test_support::pump_messages();
        EXPECT_TRUE(IsWindowVisible(dialog())) << key;
    }
}

// dvrResize by the saved video output: the overlay's wall is one pixel taller than the control.
class main_dialog_resize : public main_dialog, public ::testing::WithParamInterface<LONG> {};

TEST_P(main_dialog_resize, resize_moves_the_control_window_and_the_wall) {
    write_setup({}, GetParam());
    start();
    control_->dvrResize(10, 20, 640, 360);
    RECT r{};
    GetClientRect(wall(), &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, GetParam() == 0 ? 361 : 360);
    GetClientRect(dialog(), &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 360);
    GetWindowRect(control_window(), &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    settle(100);
    driver::grab(dialog(), GetParam() == 0 ? "zumain_dlg_overlay" : "zumain_dlg_resized");
}

INSTANTIATE_TEST_SUITE_P(outputs, main_dialog_resize, ::testing::Values(LONG{0}, LONG{1}, LONG{2}),
                         [](const auto& info) {
                             return info.param == 0 ? "overlay" : info.param == 1 ? "ddraw" : "gdi";
                         });

TEST_F(main_dialog, the_covert_picture_is_scaled_and_converted) {
    // A picture of another size and depth: red left half, blue right half.
    QImage source(100, 60, QImage::Format_Indexed8);
    source.setColorCount(2);
    source.setColor(0, qRgb(255, 0, 0));
    source.setColor(1, qRgb(0, 0, 255));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            source.setPixel(x, y, x < 50 ? 0 : 1);
    ASSERT_TRUE(source.save(QString::fromStdString(bin_dir + "/covert.jpg"), "JPG", 95));
    std::vector<BYTE> rows;
    ASSERT_TRUE(maindlg::read_covert_picture(bin_dir + "/covert.jpg", rows));
    ASSERT_EQ(rows.size(), 320u * 240 * 3);
    const BYTE* left = &rows[(120 * 320 + 40) * 3];
    const BYTE* right = &rows[(120 * 320 + 280) * 3];
    EXPECT_GT(left[2], 200);
    EXPECT_LT(left[0], 60);
    EXPECT_GT(right[0], 200);
    EXPECT_LT(right[2], 60);

    std::vector<BYTE> yuv(320 * 240 * 3 / 2);
    maindlg::rgb_to_yuv420(rows.data(), yuv.data(), 320, 240);
    EXPECT_NEAR(yuv[120 * 320 + 40], 81, 8);  // Y of red
    EXPECT_NEAR(yuv[120 * 320 + 280], 41, 8); // Y of blue
    const std::size_t v_plane = 320 * 240 + 320 * 240 / 4;
    EXPECT_GT(yuv[v_plane + 60 * 160 + 20], 200); // V of red

    std::ofstream(bin_dir + "/covert.jpg") << "not a picture";
    EXPECT_FALSE(maindlg::read_covert_picture(bin_dir + "/covert.jpg", rows));
    write_setup({});
    start(); // an unreadable covert picture does not keep the viewer from starting
    EXPECT_NE(dialog(), nullptr);
}

TEST(rgb_to_yuv420, black_and_white_and_the_edges) {
    std::vector<BYTE> white(4 * 4 * 3, 255), black(4 * 4 * 3, 0), out(4 * 4 * 3 / 2);
    maindlg::rgb_to_yuv420(white.data(), out.data(), 4, 4);
    EXPECT_EQ(out[0], 235);
    maindlg::rgb_to_yuv420(black.data(), out.data(), 4, 4);
    EXPECT_EQ(out[0], 16);
    // Chroma of grey is 128 inside and at the edges, where missing neighbours count as 128.
    for (int i = 16; i < 24; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 128) << i;
}

// --- Operator commands -------------------------------------------------------------------------------

// The last request each simulated recorder received, as "api?form" and "command:arguments".
// The last request, or the one `back` requests before it.
std::string last_h264_request(const sim::recorder& h264, std::size_t back = 0) {
    const auto requests = h264.requests();
    if (requests.size() <= back)
        return {};
    const auto& r = requests[requests.size() - 1 - back];
    return r.api + "?" + r.body;
}
std::string last_mpeg4_call(const sim::mpeg4_recorder& mpeg4, std::size_t back = 0) {
    const auto calls = mpeg4.calls();
    if (calls.size() <= back)
        return {};
    const auto& c = calls[calls.size() - 1 - back];
    std::string out = std::to_string(c.command) + ":";
    for (std::size_t i = 0; i < c.args.size(); ++i)
        out += (i ? "," : "") + std::to_string(c.args[i]);
    return out;
}

TEST_F(main_dialog, operator_commands_reach_the_selected_recorder) {
    auto north = recorder_entry(u"North", h264_.http_port(), 1);
    auto south = recorder_entry(u"South", mpeg4_.port(), 0);
    north.alarm_out = south.alarm_out = 1;
    driver d;
    ASSERT_NO_FATAL_FAILURE(connect_pair_with_ptz(d, north, south));

    constexpr LONG untouched = -1;
    enum class command { ptz, alarm, mute };
    const struct {
        const char* name;
        int tile; // tiles 0-3: the H.264 recorder's cameras 1-4, 4-7: the MPEG-4 recorder's
        command what;
        LONG ptz, ptz_param;  // the PTZ command and its first parameter
        bool h264;            // which recorder is asked
        std::string received; // what it received (its last request)
        LONG result;
    } rows[] = {
        {"pan of the H.264 camera 1", 0, command::ptz, 1, 2, true, "channel=0&cmd=0&param1=2&param2=0", 4096},
        {"zoom of the MPEG-4 camera 2", 5, command::ptz, 7, 3, false, "16:1,7,3,0", 4096},
        {"alarm output of the H.264 camera 2", 1, command::alarm, 0, 0, true, "channel=1&on=1", untouched},
        {"alarm output of the MPEG-4 camera 3", 6, command::alarm, 0, 0, false, "15:4", untouched},
        {"mute of every recorder", 6, command::mute, 0, 0, false, "23:1", untouched},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        click_tile(r.tile);
        LONG result = untouched;
        if (r.what == command::ptz)
            control_->dvrPtzCtrl(r.ptz, static_cast<ULONG>(r.ptz_param), 0, &result);
        else if (r.what == command::alarm)
            control_->put_dvrAlarm(-1);
        else
            control_->put_dvrMike(-1);
        EXPECT_EQ(result, r.result);
        // A switched alarm output is read back for the tiles' marks after the switch.
        const std::size_t back = r.what == command::alarm ? 1 : 0;
        const std::string got = r.h264 ? last_h264_request(h264_, back) : last_mpeg4_call(mpeg4_, back);
        EXPECT_NE(got.find(r.received), std::string::npos) << got;
    }
    EXPECT_TRUE(d.message_boxes().empty());

    // Search mode (the person plays the MPEG-4 recorder) refuses PTZ; without a connection every
    // command answers 4100.
    LONG code = untouched;
    d.on_dialog(IDD_SELECT_DVR, [](HWND dlg) {
        click_row(driver::control(dlg, dvr_list), 1);
        driver::click(driver::control(dlg, IDOK));
    });
    control_->put_dvrPLAYMODE(dvrPLAYMODE_SEARCH);
    control_->dvrPtzCtrl(1, 2, 0, &code);
    EXPECT_EQ(code, 4103);
    control_->dvrDisconnect(&code);
    for (auto run : {&Izumain::dvrShowPrint, &Izumain::dvrShowSnapshot}) {
        code = untouched;
        (control_->*run)(&code);
        EXPECT_EQ(code, 4100);
    }
    code = untouched;
    control_->dvrPtzCtrl(1, 2, 0, &code);
    EXPECT_EQ(code, 4100);
}

TEST_F(main_dialog, a_four_channel_recorder_of_family_3_takes_only_the_ptz_stop) {
    sim::mpeg4_options four;
    four.model = 3;
    four.channels = 4;
    sim::mpeg4_recorder small(four);
    ASSERT_TRUE(small.start());
    auto entry = recorder_entry(u"Four", small.port(), 0);
    entry.alarm_out = 1;
    write_setup({group_of(u"Small", {entry})});
    start();
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    RECT wall_rect{};
    GetClientRect(wall(), &wall_rect);
    // The third camera's tile.
    driver::click_at(wall(), POINT{wall_rect.right / 4 * 2 + 20, 20});
    test_support::pump_messages();

    d.answer_message_boxes({IDOK});
    LONG code = -1;
    control_->dvrPtzCtrl(7, 3, 0, &code);
    EXPECT_EQ(code, 4097);
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, viewer::language_text(30080));
    EXPECT_EQ(last_mpeg4_call(small).rfind("16:", 0), std::string::npos) << "nothing sent";
    control_->dvrPtzCtrl(0, 0, 0, &code);
    EXPECT_EQ(code, 4096);
    EXPECT_EQ(last_mpeg4_call(small), "16:2,0,0,0");

    // Its alarm output is always output 1, whichever tile is selected.
    control_->put_dvrAlarm(-1);
    EXPECT_EQ(small.state().alarm_bits, 1);
    control_->put_dvrAlarm(-1);
    EXPECT_EQ(small.state().alarm_bits, 0);
    control_->dvrStop(&code);
    small.stop();
}

// Printing and snapshots of a playback wall of four tiles: the print goes to a PDF file, a snapshot
// to a picture of the wall's size in each format; both are refused in live mode.
TEST_F(main_dialog, print_and_snapshots_of_the_playback_wall) {
    sim::mpeg4_options four;
    four.model = 4;
    four.channels = 4;
    sim::mpeg4_recorder small(four);
    ASSERT_TRUE(small.start());
    write_setup({group_of(u"Small", {recorder_entry(u"Four", small.port(), 0)})});
    create();
    LONG code = 0;
    control_->dvrStart(&code);
    control_->dvrResize(0, 0, 640, 360);
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    control_->put_dvrPLAYMODE(dvrPLAYMODE_SEARCH);
    control_->dvrSeek(2026, 3, 2, 10, 20, 30, &code);
    control_->dvrSearchStart(&code);
    ASSERT_EQ(code, 4096);
    settle(500);
    driver::grab(dialog(), "zumain_dlg_print4");

    const std::u16string folder = win::utf8_to_u16(home_.path());
    const std::u16string pdf = folder + u"/wall.pdf";
    d.answer_file_dialogs({pdf});
    code = 0;
    control_->dvrShowPrint(&code);
    EXPECT_EQ(code, 4096);
    std::ifstream printed(win::u16_to_utf8(pdf), std::ios::binary);
    std::string head(5, '\0');
    printed.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    printed.seekg(0, std::ios::end);
    EXPECT_GT(printed.tellg(), 2000) << "a page with the wall's picture";

    RECT wall_rect{};
    GetClientRect(wall(), &wall_rect);
    for (const std::u16string name : {u"shot.bmp", u"shot.jpg", u"SHOT.JPG"}) {
        SCOPED_TRACE(win::u16_to_utf8(name));
        d.answer_file_dialogs({folder + u"/" + name});
        control_->dvrShowSnapshot(&code);
        EXPECT_EQ(code, 4096);
        const QImage read(QString::fromStdString(win::u16_to_utf8(folder + u"/" + name)));
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.width(), wall_rect.right);
        EXPECT_EQ(read.height(), wall_rect.bottom);
    }
    d.answer_file_dialogs({u""});
    control_->dvrShowSnapshot(&code);
    EXPECT_EQ(code, 4097) << "cancelled: nothing saved";
    control_->dvrStop(&code);
    small.stop();
}

// Save image and Print as a person uses their file dialogs: each opens in the save folder of Local
// Setup; a name typed without an extension takes the chosen type's; a picture that cannot be saved
// is told, never passed over.
TEST_F(main_dialog, save_image_and_print_offer_the_save_folder_and_the_chosen_type) {
    test_support::temp_folder save("maindlg_snapshots");
    const std::filesystem::path folder = save.path();
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})}, 1,
                win::utf8_to_u16(save.path()));
    create();
    LONG code = 0;
    control_->dvrStart(&code);
    control_->dvrResize(0, 0, 640, 360);
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    control_->put_dvrPLAYMODE(dvrPLAYMODE_SEARCH);
    RECT wall_rect{};

    struct typed_case {
        std::u16string typed;
        int type; // 0 BMP, 1 JPEG
        const char* file;
        const char* format;
    };
    for (const typed_case& c :
         {typed_case{u"snap1", 0, "snap1.bmp", "BMP"}, typed_case{u"snap2", 1, "snap2.jpg", "JPEG"},
          typed_case{u"snap3.jpg", 0, "snap3.jpg", "JPEG"}}) {
        SCOPED_TRACE(c.file);
        d.type_in_file_dialogs({{c.typed, c.type}});
        code = 0;
        control_->dvrShowSnapshot(&code);
        EXPECT_EQ(code, 4096);
        ASSERT_FALSE(d.file_dialogs().empty());
        EXPECT_EQ(std::filesystem::path(d.file_dialogs().back().initial_dir), folder);
        QImageReader reader(QString::fromStdString((folder / c.file).string()));
        EXPECT_EQ(reader.format().toUpper().toStdString(), c.format);
        const QImage read = reader.read();
        ASSERT_FALSE(read.isNull());
        GetClientRect(wall(), &wall_rect);
        EXPECT_EQ(read.width(), wall_rect.right) << "the whole wall";
    }
    EXPECT_TRUE(d.message_boxes().empty());

    // A type no encoder writes, and a name a folder already holds: the operator is told.
    std::filesystem::create_directory(folder / "taken.bmp");
    d.answer_message_boxes({IDOK, IDYES, IDOK}); // the second: replace "taken.bmp"
    for (const std::u16string typed : {u"snap4.txt", u"taken"}) {
        SCOPED_TRACE(win::u16_to_utf8(typed));
        d.type_in_file_dialogs({{typed, 0}});
        code = 0;
        control_->dvrShowSnapshot(&code);
        EXPECT_EQ(code, 4097);
        ASSERT_FALSE(d.message_boxes().empty());
        EXPECT_EQ(d.message_boxes().back().text, viewer::language_text(30096));
        EXPECT_EQ(d.message_boxes().back().caption, viewer::language_text(10058));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "snap4.txt"));

    d.type_in_file_dialogs({{u"wall"}});
    code = 0;
    control_->dvrShowPrint(&code);
    EXPECT_EQ(code, 4096);
    EXPECT_EQ(std::filesystem::path(d.file_dialogs().back().initial_dir), folder);
    EXPECT_TRUE(std::filesystem::exists(folder / "wall.pdf"));
    control_->dvrStop(&code);
}

} // namespace

namespace {

// The firmware upgrade through the control: the recorder's upgrade listener on its port + 2 takes
// the version and the image, the operator hears that it is done, and the recorder restarts.
TEST_F(main_dialog, the_firmware_upgrade_sends_the_image_then_reboots_the_recorder) {
    sim::firmware_listener listener;
    // The recorder moves to another port of the system's choice while its port + 2 is taken.
    bool moved = false;
    ASSERT_TRUE(test_support::start_with_neighbour(
        [&] {
            if (std::exchange(moved, true)) {
                mpeg4_.stop();
                if (!mpeg4_.start())
                    return 0;
            }
            return static_cast<int>(mpeg4_.port());
        },
        [&](int port) {
            const std::optional<std::uint16_t> upgrade = fw_upgrade_port(port);
            return upgrade && listener.start(*upgrade);
        },
        [] {}));
    test_support::temp_folder images("maindlg_fw");
    const std::string command = std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + images.path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})});
    start();
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    d.answer_message_boxes({IDYES, IDOK});
    d.on_dialog(IDD_CHECK_AUTHORITY, [](HWND h) { // the recorder's password, as for remote setup
        driver::replace_text(driver::control(h, 290), u"1234");
        driver::click(driver::control(h, IDOK));
    });
    d.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        driver::replace_text(driver::control(h, 1000), CString((images / "upgrade.img").c_str()).str());
        driver::click(driver::control(h, 1001));
    });
    code = 0;
    control_->dvrShowFWUpgrade(&code);
    EXPECT_EQ(code, 4096);
    ASSERT_EQ(d.message_boxes().size(), 2u);
    EXPECT_NE(d.message_boxes()[0].text.find(u"2.10.3"), std::u16string::npos);
    EXPECT_EQ(d.message_boxes()[1].text, viewer::language_text(30094));
    EXPECT_TRUE(std::filesystem::exists(d.message_boxes()[1].picture))
        << "the completion box has its picture";
    EXPECT_EQ(d.message_boxes()[1].caption, viewer::language_text(10058));

    const auto jobs = listener.jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].command, fw::cmd_version);
    EXPECT_EQ(jobs[1].command, fw::cmd_image);
    std::ifstream in(images / "upgrade.img", std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(jobs[1].payload == image);
    // The recorder was asked to prepare, then to restart.
    std::vector<int> asked;
    for (const auto& c : mpeg4_.calls())
        if (c.command == 20 || c.command == 21)
            asked.push_back(c.command);
    EXPECT_EQ(asked, (std::vector<int>{20, 21}));
}

} // namespace

namespace {

// Archiving from the control: refused without a connection and outside search mode; in search mode
// the span and channel dialog, then the progress dialog, whose Cancel stops the backup.
TEST_F(main_dialog, the_archive_runs_its_two_dialogs_in_search_mode_only) {
    test_support::temp_folder save("maindlg_archive");
    write_setup({group_of(u"One", {recorder_entry(u"South", mpeg4_.port(), 0)})}, 1,
                CString(save.path().c_str()).str());
    start();
    LONG code = 0;
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    control_->put_dvrPLAYMODE(dvrPLAYMODE_SEARCH);
    d.on_dialog(IDD_ARCHIVING, [](HWND h) { driver::click(driver::control(h, IDCANCEL)); });
    code = 0;
    control_->dvrShowBackup(&code);
    EXPECT_EQ(code, 4097) << "cancelled";

    bool sixteen = false;
    std::u16string status;
    d.on_dialog(IDD_ARCHIVING, [&](HWND h) {
        sixteen = IsWindowEnabled(driver::control(h, 1044)) != FALSE; // channel 16 of a 16-channel recorder
        driver::click(driver::control(h, 1024));
        SYSTEMTIME start{}, end{};
        SendMessage(driver::control(h, 1048), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&start));
        end = start;
        end.wHour = static_cast<WORD>((start.wHour + 1) % 24);
        if (end.wHour == 0) {
            start.wHour = 22;
            end.wHour = 23;
            SendMessage(driver::control(h, 1048), DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(&start));
        }
        SendMessage(driver::control(h, 1049), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
        driver::click(driver::control(h, IDOK));
    });
    d.on_dialog(IDD_ARCHIVING_PROGRESS, [&](HWND h) {
        // The dialog asks the recorder for the files' names behind its wait before it shows them.
        test_support::wait_pumping([&] {
            status = driver::text(driver::control(h, 219));
            return status.find(u"NB_D01_C01_") != std::u16string::npos;
        });
        driver::click(driver::control(h, IDOK)); // the Cancel button
    });
    code = 0;
    control_->dvrShowBackup(&code);
    EXPECT_EQ(code, 4096);
    EXPECT_TRUE(sixteen);
    EXPECT_NE(status.find(u"NB_D01_C01_"), std::u16string::npos) << "the job's file name is shown";
}

// --- Through the control's dispatch, as a page or the application module drives it -----------------

// Puts a property of the control by its DISPID, as a page does.
HRESULT put_by_dispid(IUnknown* control, DISPID id, LONG value) {
    IDispatch* dispatch = nullptr;
    if (control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)) != S_OK)
        return E_NOINTERFACE;
    const HRESULT hr =
        com::invoke_helper(dispatch, id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_I4, value);
    dispatch->Release();
    return hr;
}

LONG get_by_dispid(IUnknown* control, DISPID id) {
    IDispatch* dispatch = nullptr;
    LONG value = -1;
    if (control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)) != S_OK)
        return value;
    com::invoke_helper(dispatch, id, DISPATCH_PROPERTYGET, VT_I4, &value, VTS_NONE);
    dispatch->Release();
    return value;
}

// The camera shown before a click on the wall, put again as its camera button does: its tile is the
// selected one again, so pan-tilt-zoom goes to its camera and not to the clicked one.
TEST_F(main_dialog, a_camera_put_after_a_click_on_the_wall_selects_its_tile_again) {
    driver d;
    ASSERT_NO_FATAL_FAILURE(connect_pair_with_ptz(d, recorder_entry(u"North", h264_.http_port(), 1),
                                                  recorder_entry(u"South", mpeg4_.port(), 0)));

    // Position 1: the H.264 recorder's camera 2; position 5: the MPEG-4 recorder's camera 2.
    ASSERT_EQ(put_by_dispid(control_, dispid_dvrCamera, 1), S_OK);
    click_tile(5);
    EXPECT_EQ(get_by_dispid(control_, dispid_dvrCamera), 5) << "the click is the control's camera";
    ASSERT_EQ(put_by_dispid(control_, dispid_dvrCamera, 1), S_OK);
    EXPECT_EQ(get_by_dispid(control_, dispid_dvrCamera), 1);

    const std::size_t mpeg4_calls = mpeg4_.calls().size();
    LONG result = -1;
    control_->dvrPtzCtrl(1, 2, 0, &result);
    EXPECT_EQ(result, 4096);
    EXPECT_NE(last_h264_request(h264_).find("channel=1&cmd=0&param1=2"), std::string::npos)
        << last_h264_request(h264_);
    EXPECT_EQ(mpeg4_.calls().size(), mpeg4_calls) << "nothing went to the clicked tile's recorder";
    settle(100);
    driver::grab(dialog(), "zumain_dlg_camera_after_click");
}

// A page's address-book members leave its result code alone when they succeed, and the connected
// group keeps its place when an earlier group is removed: the refresh after a change copies its own
// recorders into the connected agents. The connected group itself is not removed while connected.
TEST_F(main_dialog, address_book_members_keep_the_result_and_the_connected_group) {
    write_setup({group_of(u"Earlier", {recorder_entry(u"Gate", h264_.http_port(), 1)}),
                 group_of(u"Site", {recorder_entry(u"South", mpeg4_.port(), 0)}),
                 group_of(u"Later", {recorder_entry(u"North", h264_.http_port(), 1)})});
    start();
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(1), 4096);
    auto* main = dynamic_cast<maindlg::zumain_dlg*>(CWnd::FromHandlePermanent(dialog()));
    ASSERT_NE(main, nullptr);

    constexpr LONG untouched = -7;
    const std::u16string host = u"127.0.0.1";
    const struct {
        const char* name;
        std::function<void(LONG*)> call;
    } members[] = {
        {"exists by id",
         [&](LONG* e) {
             VARIANT_BOOL b = 0;
             control_->dvrExistLocalSetup(text_arg(u"Site"), &b, e);
         }},
        {"exists by address",
         [&](LONG* e) {
             VARIANT_BOOL b = 0;
             control_->dvrExistLocalSetups(text_arg(host), mpeg4_.port(), text_arg(u"admin"),
                                           text_arg(u"1234"), 4, &b, e);
         }},
        {"index by address",
         [&](LONG* e) {
             SHORT i = -1;
             control_->dvrGetIndexs(text_arg(host), mpeg4_.port(), text_arg(u"admin"), text_arg(u"1234"), 4,
                                    &i, e);
         }},
        {"index by id",
         [&](LONG* e) {
             SHORT i = -1;
             control_->dvrGetIndex(text_arg(u"Site"), &i, e);
         }},
        {"remove an earlier group by id",
         [&](LONG* e) { control_->dvrRemoveLocalSetup(text_arg(u"Earlier"), e); }},
        {"add a group",
         [&](LONG* e) {
             control_->dvrAddLocalSetup(text_arg(u"Added"), text_arg(u"10.0.0.9"), 9000, text_arg(u"admin"),
                                        text_arg(u"pw"), 4, e);
         }},
        {"remove a later group by address",
         [&](LONG* e) {
             control_->dvrRemoveLocalSetups(text_arg(u"10.0.0.9"), 9000, text_arg(u"admin"), text_arg(u"pw"),
                                            4, e);
         }},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.name);
        LONG code = untouched;
        m.call(&code);
        EXPECT_EQ(code, untouched);
    }
    SHORT groups = 0;
    LONG code = 0;
    control_->dvrGetGroupSize(&groups, &code);
    EXPECT_EQ(groups, 2) << "Site and Later";
    EXPECT_EQ(main->current_group(), 0) << "the connected group moved down with the removal";
    EXPECT_EQ(main->dvr_agent(0).dvrInfo().name, u"South");
    EXPECT_EQ(main->dvr_agent(0).dvrInfo().stream_kind, 0) << "the open agent keeps its library";
    EXPECT_TRUE(main->dvr_agent(0).isConnected());

    // The connected group, and the whole book, stay while connected.
    code = untouched;
    control_->dvrRemoveLocalSetup(text_arg(u"Site"), &code);
    EXPECT_EQ(code, dvrERROR_NOT_DISCONNECTED);
    code = untouched;
    control_->dvrRemoveAll(&code);
    EXPECT_EQ(code, dvrERROR_NOT_DISCONNECTED);
    control_->dvrGetGroupSize(&groups, &code);
    EXPECT_EQ(groups, 2);

    // The live streams come from the connected group's recorder.
    code = 0;
    control_->dvrLiveStart(&code);
    EXPECT_EQ(code, 4096);
    const int frames = mpeg4_.frames_sent();
    EXPECT_TRUE(test_support::wait_pumping([&] { return mpeg4_.frames_sent() > frames + 5; }));

    // Disconnected, the book may be emptied, and the result is left alone again.
    control_->dvrDisconnect(&code);
    code = untouched;
    control_->dvrRemoveAll(&code);
    EXPECT_EQ(code, untouched);
    control_->dvrGetGroupSize(&groups, &code);
    EXPECT_EQ(groups, 0);
}

// A recorder whose password no recorder takes is refused with a word to the operator and a result
// the page can read; nothing is added.
TEST_F(main_dialog, a_password_longer_than_a_recorder_takes_is_refused_and_told) {
    write_setup({group_of(u"Site", {recorder_entry(u"South", mpeg4_.port(), 0)})});
    start();
    driver d;
    d.answer_message_boxes({IDOK});
    const std::u16string long_password(32, u'p');
    LONG code = -7;
    control_->dvrAddLocalSetup(text_arg(u"Yard"), text_arg(u"10.0.0.9"), 9000, text_arg(u"admin"),
                               text_arg(long_password), 4, &code);
    EXPECT_EQ(code, dvrERROR_CANCEL);
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(
        d.message_boxes()[0].text,
        lang::format_text(viewer::language_text(30191),
                          {std::u16string(u"Yard"), static_cast<int>(viewer::max_recorder_password_bytes)}));
    SHORT groups = 0;
    control_->dvrGetGroupSize(&groups, &code);
    EXPECT_EQ(groups, 1);
    VARIANT_BOOL exists = 1;
    control_->dvrExistLocalSetup(text_arg(u"Yard"), &exists, &code);
    EXPECT_EQ(exists, 0);
}

// Web mode works on the page's own recorder: a save keeps the user's address book in the file and
// never stores the page's password.
TEST_F(main_dialog, a_web_mode_save_keeps_the_address_book_and_not_the_web_password) {
    write_setup({group_of(u"Alpha", {recorder_entry(u"South", mpeg4_.port(), 0)}),
                 group_of(u"Beta", {recorder_entry(u"North", h264_.http_port(), 1)})});
    LONG code = 0;
    web_mode_session(&code);
    EXPECT_EQ(code, -7);

    client_settings saved{};
    std::vector<_GROUP_INFO> groups;
    ASSERT_EQ(viewer::load_setup_file(viewer::user_setup_file_path(), saved, &groups),
              viewer::setup_read::whole);
    std::vector<std::u16string> names;
    for (const auto& g : groups) {
        names.push_back(g.name);
        for (const auto& r : g.dvrs) {
            EXPECT_NE(r.password, u"web-secret");
            EXPECT_NE(r.user_id, u"webuser");
        }
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"Beta"}));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].dvrs.at(0).password, u"1234");
}

// A user without a book of their own reads the one beside the programs; a web-mode save gives them
// their own file, and it holds that book, not an empty one.
TEST_F(main_dialog, a_web_mode_save_of_a_user_without_a_book_keeps_the_one_beside_the_programs) {
    client_settings settings{};
    viewer::set_client_defaults(settings, viewer::read_module_settings(bin_dir + "/").company_code);
    std::vector<_GROUP_INFO> book{group_of(u"Alpha", {recorder_entry(u"South", mpeg4_.port(), 0)})};
    const std::string shared = viewer::setup_file_path(bin_dir + "/");
    ASSERT_TRUE(viewer::save_setup_file(shared, settings, &book));
    // The book beside the programs goes with the test, whatever stops it.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> remove_shared(
        &shared, [](const std::string* path) { std::remove(path->c_str()); });
    ASSERT_NE(::access(viewer::user_setup_file_path().c_str(), F_OK), 0);
    LONG code = 0;
    web_mode_session(&code);
    client_settings saved{};
    std::vector<_GROUP_INFO> groups;
    const std::string read = viewer::setup_file_to_read(bin_dir + "/");
    viewer::load_setup_file(read, saved, &groups);
    EXPECT_EQ(read, viewer::user_setup_file_path()) << "the save made the user's own file";
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, u"Alpha");
}

// Two viewers in one process, each live with its own H.264 recorder: stopping one leaves the other's
// recorder streaming and answering.
TEST_F(main_dialog, stopping_one_viewer_leaves_the_other_viewers_recorder) {
    sim::recorder other;
    ASSERT_TRUE(other.start());
    write_setup({group_of(u"First", {recorder_entry(u"North", h264_.http_port(), 1)}),
                 group_of(u"Second", {recorder_entry(u"East", other.http_port(), 1)})});
    start();
    driver d;
    close_status_when_settled(d);
    ASSERT_EQ(connect(0), 4096);
    Izumain* second = nullptr;
    {
        IClassFactory* cf = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_zumain, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
        ASSERT_EQ(cf->CreateInstance(nullptr, IID_Izumain, reinterpret_cast<void**>(&second)), S_OK);
        cf->Release();
    }
    LONG code = 0;
    ASSERT_EQ(second->dvrStart(&code), S_OK);
    code = 0;
    second->dvrConnection(1, &code);
    ASSERT_EQ(code, 4096);
    code = 0;
    second->dvrLiveStart(&code);
    ASSERT_EQ(code, 4096);
    ASSERT_TRUE(test_support::wait_pumping([&] { return other.media_packets_sent() > 0; }));

    control_->dvrStop(&code);
    const int sent = other.media_packets_sent();
    EXPECT_TRUE(test_support::wait_pumping([&] { return other.media_packets_sent() > sent + 5; }))
        << "the second viewer's recorder streams on";
    // Its recorder still answers: the selected tile's recorder time is the recorder's clock, set two
    // days ahead only now, so neither this machine's clock nor one the viewer read earlier gives it.
    sim::recorder_state clock_set = other.state();
    clock_set.clock_offset = 2 * 86400;
    other.set_state(clock_set);
    ASSERT_EQ(put_by_dispid(second, dispid_dvrCamera, 0), S_OK);
    ULONG now = 0;
    code = 0;
    second->dvrGetSelectDvrCurrentTime(&now, &code);
    EXPECT_EQ(code, 4096);
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(std::time(nullptr) + clock_set.clock_offset),
                5.0)
        << "a time the recorder answered";

    second->dvrStop(&code);
    second->Release();
    other.stop();
}

} // namespace
