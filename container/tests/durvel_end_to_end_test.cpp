// The operator's window end to end: the container's dialog hosting the real application control,
// which hosts the real viewer control and its main dialog, on the default skin, against the
// simulated MPEG-4 recorder. A person picks the group and connects, watches the live tiles, goes full
// screen (the pictures fill the monitor, as clean as the recorder's clip) and back, then searches the
// recorder's day on the time-line clock and quits. A recorder killed under the live view comes back by
// itself once it is started again on its port; Connect without a group says so.
#include "address_entry.h"
#include "container_dlg.h"
#include "suite_window.h"
#include "demo_run.h"

#include "sarnex/ids.h"
#include "sim/mpeg4_recorder.h"
#include "sim/test_clip.h"
#include "test_support/backup_file.h"
#include "test_support/child_process.h"
#include "test_support/event_pump.h"
#include "test_support/machine_pace.h"
#include "test_support/pump.h"
#include "test_support/recorder_process.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "test_support/build_paths.h"
#include "lang/language_table.h"
#include "lang/text_format.h"
#include "tirvan_settings.h"
#include "viewer_settings/setup_file.h"
#include "xtime/zuXTime.h"

#include "com/host.h"
#include "com/registry.h"
#include "ui/commctrl.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "win/strconv.h"
#include "win/window.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <QTableWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using ui::testing::driver;

// Templates and controls a person finds on the screen.
constexpr UINT live_template = 2000, search_template = 3000, screen_template = 1000;
constexpr UINT connection_status_template = 217;
constexpr int status_list = 275, status_close = 253, clock_id = 9998;
constexpr int group_list = 2052, connect_button = 2026, search_button = 2023, full_button = 2036,
              exit_button = 2048, disconnect_button = 2027;
constexpr int search_exit = 3039, play_button = 3036, stop_button = 3035;
constexpr UINT viewer_main_template = 201;
constexpr int video_wall = 234;

const std::string module_folder = std::filesystem::path(PELSAR_MODULE).parent_path().string() + "/";

QImage grab(HWND window, const std::string& name) {
    return QImage(QString::fromStdString(driver::grab(window, name).string()));
}

// The wall of the operator's window once camera 1's tile shows live pictures (its picture kept as
// `shot`), or null when none came within `limit`.
HWND wall_once_live(HWND window, const std::string& shot, std::chrono::seconds limit) {
    HWND wall = find_shown_template(window, screen_template);
    if (wall == nullptr)
        return nullptr;
    const bool lit = test_support::wait_pumping(
        [&] {
            const QImage picture = grab(wall, shot);
            return !picture.isNull() && lit_in_tile(picture, 0, 2) >= 100;
        },
        limit);
    return lit ? wall : nullptr;
}

// A camera's clip as a clean decode in order shows it, one RGB picture per frame (BT.601 studio
// range): whatever moment its tile caught, it shows one of these, scaled.
std::vector<QImage> clean_clip_pictures(int channel) {
    std::vector<QImage> out;
    const sim::test_clip& clip = sim::mpeg4_test_clip(channel);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (ctx && frame && packet && avcodec_open2(ctx, codec, nullptr) == 0) {
        for (const std::string& f : clip.frames) {
            if (av_new_packet(packet, static_cast<int>(f.size())) < 0)
                break;
            std::memcpy(packet->data, f.data(), f.size());
            avcodec_send_packet(ctx, packet);
            av_packet_unref(packet);
            if (avcodec_receive_frame(ctx, frame) != 0)
                continue;
            QImage picture(frame->width, frame->height, QImage::Format_RGB32);
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < frame->width; ++x) {
                    const double l = 1.164 * (frame->data[0][y * frame->linesize[0] + x] - 16);
                    const double u = frame->data[1][(y / 2) * frame->linesize[1] + x / 2] - 128;
                    const double v = frame->data[2][(y / 2) * frame->linesize[2] + x / 2] - 128;
                    const auto c = [](double value) {
                        return std::clamp(static_cast<int>(value + 0.5), 0, 255);
                    };
                    picture.setPixel(x, y,
                                     qRgb(c(l + 1.596 * v), c(l - 0.813 * v - 0.391 * u), c(l + 2.018 * u)));
                }
            out.push_back(picture);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

int colour_distance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// How much of `tile` in the shot differs from the nearest clean picture, in per mille of the points
// sampled. The points lie where the clean picture is even around them (so the wall's scaling cannot
// move an edge onto them), away from the tile's text lines at its top and bottom.
int mismatch_per_mille(const QImage& shot, const QRect& tile, const std::vector<QImage>& clean) {
    int best = 1000;
    for (const QImage& p : clean) {
        int off = 0, sampled = 0;
        for (int sy = 24; sy < p.height() - 24; sy += 5)
            for (int sx = 6; sx < p.width() - 6; sx += 5) {
                const QRgb want = p.pixel(sx, sy);
                bool even = true;
                for (int d = -3; d <= 3 && even; ++d)
                    even = colour_distance(p.pixel(sx + d, sy), want) < 24 &&
                           colour_distance(p.pixel(sx, sy + d), want) < 24;
                if (!even)
                    continue;
                const int x = tile.x() + (2 * sx + 1) * tile.width() / (2 * p.width());
                const int y = tile.y() + (2 * sy + 1) * tile.height() / (2 * p.height());
                ++sampled;
                off += colour_distance(shot.pixel(x, y), want) > 40;
            }
        if (sampled > 0)
            best = std::min(best, off * 1000 / sampled);
    }
    return best;
}

// The worst of the four tiles of a two-by-two wall filling the shot, each against its camera's clip.
int worst_tile_per_mille(const QImage& shot, const std::vector<std::vector<QImage>>& clean) {
    int worst = 0;
    const int tw = shot.width() / 2, th = shot.height() / 2;
    for (int tile = 0; tile < 4; ++tile)
        worst = std::max(worst, mismatch_per_mille(shot, QRect((tile % 2) * tw, (tile / 2) * th, tw, th),
                                                   clean[static_cast<std::size_t>(tile)]));
    return worst;
}

// The default skin's block colour of the time-line clock, and its grid: bars from x 4, 552 wide,
// rows 18 high from y 18.
constexpr QRgb block_colour = 0xff28aa5a;
constexpr int bar_left = 4, bar_width = 552, row_top = 18, row_height = 18;

int bar_x(int second) {
    return static_cast<int>(static_cast<double>(bar_width) / 86400.0 * second) + bar_left;
}

// The x range of the block colour across a row of the clock; {-1, -1} when the row has none.
std::pair<int, int> block_span(const QImage& clock, int row) {
    std::pair<int, int> span{-1, -1};
    const int y = row_top + row * row_height + row_height / 2;
    for (int x = 0; x < clock.width() && y < clock.height(); ++x)
        if (clock.pixel(x, y) == block_colour) {
            if (span.first < 0)
                span.first = x;
            span.second = x;
        }
    return span;
}

class durvel_end_to_end : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(settle_in(home_.path(), REGSVR));

        // The recorder's day: its clock stands at 12:00 of 2 March 2026 in its zone; camera 1
        // recorded 09:00 to 11:30 of that day, camera 2 14:00 to 15:00.
        sim::mpeg4_state state = recorder_.state();
        state.timezone = sim_zone;
        state.dst = 0;
        state.clock = local_gmt(12, 0);
        state.recordings = {{0, local_gmt(9, 0), local_gmt(11, 30), 1},
                            {1, local_gmt(14, 0), local_gmt(15, 0), 1}};
        recorder_.set_state(state);
        ASSERT_TRUE(recorder_.start());

        // The user's own address book, as durvel-address-entry makes it without --folder, from empty.
        container::recorder_entry entry;
        entry.name = u"Simulated recorder";
        entry.host = u"127.0.0.1";
        entry.port = recorder_.port();
        entry.user = u"admin";
        entry.password = u"1234";
        entry.cameras = 16;
        std::string error;
        ASSERT_EQ(container::ensure_recorder_entry(entry, error), container::entry_outcome::added) << error;
        // The wall draws through the window system, so a grab holds its pictures.
        client_settings settings{};
        std::vector<_GROUP_INFO> groups;
        ASSERT_EQ(viewer::load_setup_file(viewer::user_setup_file_path(), settings, &groups),
                  viewer::setup_read::whole);
        settings.video_output = 2;
        ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
    }
    void TearDown() override {
        recorder_.stop();
        com::set_registry_path({});
    }

    std::int32_t local_gmt(int hour, int minute) {
        zuXTime zone(0, sim_zone, 0);
        const SYSTEMTIME at{2026, 3, 0, 2, static_cast<WORD>(hour), static_cast<WORD>(minute), 0, 0};
        return zone.toTime(at, zuXTime::TIME_EXACT);
    }

    // Every connection-state window is watched until the recorder's row reads "Connected", then
    // closed as a person does.
    void close_connection_windows(int count) {
        for (int i = 0; i < count; ++i)
            driver_.on_dialog(connection_status_template, [](HWND dlg) {
                HWND list = driver::control(dlg, status_list);
                const bool connected = test_support::wait_pumping([&] {
                    if (!IsWindow(list))
                        return true; // it closed itself
                    return reads_connected(list);
                });
                EXPECT_TRUE(connected);
                if (IsWindow(dlg))
                    driver::click(driver::control(dlg, status_close));
            });
    }

    static constexpr int sim_zone = 13;
    test_support::temp_folder home_{"durvel_e2e"};
    // A recorder of the family that keeps a time line (16 cameras).
    sim::mpeg4_recorder recorder_{[] {
        sim::mpeg4_options o;
        o.model = 10;
        return o;
    }()};
    driver driver_;
    int status_polls_ = 0;
};

TEST_F(durvel_end_to_end, ConnectsWatchesLiveGoesFullScreenAndSearchesTheDay) {
    close_connection_windows(2);
    driver_.answer_message_boxes({IDYES}); // the quit question
    bool ran = false;
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr) << "the live panel shows first";
        // The window as the operator first sees it: the application control's panels cover all of it,
        // none of the bare dialog shows through.
        const QImage first = grab(window, "CContainerDlg");
        ASSERT_EQ(first.size(), QSize(800, 600));
        const QRgb bare = QApplication::palette().color(QPalette::Window).rgb();
        int bare_pixels = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                bare_pixels += first.pixel(x, y) == bare;
        EXPECT_LT(bare_pixels, first.width() * first.height() / 100);
        // The viewer's wall in its four tiles, outlined in white.
        HWND screen = find_shown_template(window, screen_template);
        ASSERT_NE(screen, nullptr);
        RECT wall_rect{};
        GetWindowRect(screen, &wall_rect);
        RECT dialog_rect{};
        GetWindowRect(window, &dialog_rect);
        const int mid_x = (wall_rect.left + wall_rect.right) / 2 - dialog_rect.left;
        const int mid_y = (wall_rect.top + wall_rect.bottom) / 2 - dialog_rect.top;
        EXPECT_EQ(first.pixel(mid_x, mid_y + 40), qRgb(255, 255, 255)) << "the line between tiles 3 and 4";
        EXPECT_EQ(first.pixel(mid_x - 40, mid_y - 40), qRgb(0, 0, 0)) << "an empty tile";

        // The group list fills when it opens; the person picks the recorder's group and connects.
        HWND groups = driver::control(live, group_list);
        EXPECT_EQ(SendMessage(groups, CB_GETCOUNT, 0, 0), 0) << "started without a group, the list is empty";
        driver::pick(groups, 0);
        ASSERT_EQ(SendMessage(groups, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(driver::text(groups), u"Simulated recorder");
        driver::click(driver::control(live, connect_button));
        EXPECT_FALSE(IsWindowEnabled(driver::control(live, connect_button)));
        EXPECT_TRUE(IsWindowEnabled(driver::control(live, 2027)));

        // The recorder's moving picture reaches every tile of its cameras.
        // The screen panel holds the viewer control, whose wall fills it.
        HWND wall = find_shown_template(window, screen_template);
        ASSERT_NE(wall, nullptr);
        QImage shot;
        const bool drawn = test_support::wait_pumping(
            [&] {
                shot = grab(wall, "panel_proxy_end_to_end_live_wall");
                // The four-camera division the viewer starts with.
                for (int tile = 0; tile < 4; ++tile)
                    if (shot.isNull() || lit_in_tile(shot, tile, 2) < 100)
                        return false;
                return true;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(drawn);
        grab(window, "panel_proxy_end_to_end_live");
        std::vector<std::vector<QImage>> clean;
        for (int camera = 0; camera < 4; ++camera) {
            clean.push_back(clean_clip_pictures(camera));
            ASSERT_FALSE(clean.back().empty());
        }
        EXPECT_LT(worst_tile_per_mille(shot, clean), 20) << "the live tiles show the clip cleanly";

        // Full screen: the operator's window covers the monitor and the four tiles share it, each
        // as clean as the recorder's clip. The person clicks the video, which gives the viewer the
        // keyboard, and leaves by Escape, by Enter or by Space: each brings the 800 x 600 window back
        // with the video where it was. A double click shows one tile and stays in full screen.
        const auto rect_of = [](HWND h) {
            RECT r{};
            GetWindowRect(h, &r);
            return r;
        };
        const auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        const RECT window_before = rect_of(window);
        const RECT video_before = rect_of(wall);
        HWND viewer_dialog = find_shown_template(window, viewer_main_template);
        ASSERT_NE(viewer_dialog, nullptr);
        HWND video = GetDlgItem(viewer_dialog, video_wall);
        ASSERT_NE(video, nullptr);
        const RECT video_window_before = rect_of(video);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfo(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space}) {
            SCOPED_TRACE(testing::Message() << "leaving by key " << key);
            driver::click(driver::control(live, full_button));
            RECT r = rect_of(window);
            EXPECT_TRUE(same(r, monitor.rcMonitor));
            if (key == Qt::Key_Escape) {
                int worst = 1000;
                const bool filled = test_support::wait_pumping(
                    [&] {
                        shot = grab(window, "panel_proxy_end_to_end_full_screen");
                        if (shot.width() != r.right - r.left || shot.height() != r.bottom - r.top)
                            return false;
                        worst = worst_tile_per_mille(shot, clean);
                        return worst < 20;
                    },
                    std::chrono::seconds(30));
                EXPECT_TRUE(filled) << "the worst tile differs from every clean picture in " << worst
                                    << " per mille";
                RECT v{};
                GetClientRect(video, &v);
                // A double click shows the tile alone and another brings the four back, in full screen.
                for (int i = 0; i < 2; ++i) {
                    driver::double_click_at(video, POINT{v.right / 4, v.bottom / 4});
                    test_support::pump_messages();
                    EXPECT_TRUE(same(rect_of(window), monitor.rcMonitor))
                        << "a double click stays in full screen";
                    if (i == 0)
                        grab(window, "panel_proxy_end_to_end_full_screen_single");
                }
            }
            RECT v{};
            GetClientRect(video, &v);
            driver::click_at(video, POINT{v.right / 4, v.bottom / 4});
            HWND focus = GetFocus();
            ASSERT_TRUE(focus == viewer_dialog || IsChild(viewer_dialog, focus))
                << "the click gives the viewer the keyboard";
            driver::press_key(GetFocus(), key);
            EXPECT_TRUE(test_support::wait_pumping([&] { return same(rect_of(wall), video_before); }));
            EXPECT_TRUE(same(rect_of(window), window_before));
            r = rect_of(GetDlgItem(window, IDC_SARNEX));
            EXPECT_EQ(r.right - r.left, 800);
            EXPECT_EQ(r.bottom - r.top, 600);
            EXPECT_TRUE(same(rect_of(video), video_window_before)) << "the video fills its area again";
        }
        grab(window, "panel_proxy_end_to_end_after_full_screen");
        int worst = 1000;
        // Back in the live panel, the four tiles share the video area again, clean.
        const bool back = test_support::wait_pumping(
            [&] {
                shot = grab(wall, "panel_proxy_end_to_end_back");
                worst = worst_tile_per_mille(shot, clean);
                return worst < 20;
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(back) << "the worst tile differs from every clean picture in " << worst << " per mille";

        // Search: the group follows and is connected again in search mode, on the recorder's day.
        driver::click(driver::control(live, search_button));
        HWND search = nullptr;
        ASSERT_TRUE(test_support::wait_pumping(
            [&] { return (search = find_shown_template(window, search_template)); }));
        EXPECT_TRUE(
            test_support::wait_pumping([&] { return IsWindowEnabled(driver::control(search, 3007)) != 0; }));
        EXPECT_FALSE(IsWindowEnabled(driver::control(search, 3006)));
        // The day's map: camera 1's and camera 2's recordings as blocks on their quarter hours.
        HWND clock = driver::control(search, clock_id);
        ASSERT_NE(clock, nullptr);
        QImage face;
        EXPECT_TRUE(test_support::wait_pumping([&] {
            face = grab(clock, "timeclock_end_to_end");
            return block_span(face, 0).first >= 0 && block_span(face, 1).first >= 0;
        }));
        // A block starts on its first second's pixel, or one further where an hour mark lies there.
        const struct {
            int row, from, to;
        } blocks[] = {{0, 9 * 3600, 11 * 3600 + 30 * 60}, {1, 14 * 3600, 15 * 3600}};
        for (const auto& b : blocks) {
            SCOPED_TRACE(b.row);
            const auto span = block_span(face, b.row);
            EXPECT_GE(span.first, bar_x(b.from));
            EXPECT_LE(span.first, bar_x(b.from) + 1);
            EXPECT_EQ(span.second, bar_x(b.to - 1) - 1);
        }
        EXPECT_EQ(block_span(face, 2).first, -1) << "camera 3 recorded nothing";
        grab(window, "search_panel_end_to_end");

        // Playing the morning's recording: a press on the clock at 10:00 seeks there, Play runs it,
        // and camera 1's pictures reach its tile of the sixteen.
        driver::click_at(clock, POINT{bar_x(10 * 3600) + 1, row_top + row_height / 2});
        driver::click(driver::control(search, play_button));
        QImage playing;
        EXPECT_TRUE(test_support::wait_pumping(
            [&] {
                playing = grab(wall, "search_panel_playing_wall");
                return !playing.isNull() && lit_in_tile(playing, 0, 4) >= 100;
            },
            std::chrono::seconds(30)))
            << "camera 1's recording is drawn while playing";
        grab(window, "search_panel_playing");
        driver::click(driver::control(search, stop_button));

        driver::click(driver::control(search, search_exit));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
}

// Started with --group, as scripts/run starts it on a display: the group list holds the recorder's
// group at start, selected, and nothing is connected until the operator presses Connect.
TEST_F(durvel_end_to_end, TheGroupOfTheCommandLineIsSelectedAtStart) {
    bool ran = false;
    CContainerDlg dlg(module_folder);
    demo_run pick(dlg, u"Simulated recorder", {});
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        HWND groups = driver::control(live, group_list);
        // The helper picks the group on its own timer, which runs among Qt's events.
        EXPECT_TRUE(
            test_support::wait_pumping_events([&] { return SendMessage(groups, CB_GETCURSEL, 0, 0) == 0; }));
        EXPECT_EQ(SendMessage(groups, CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(driver::text(groups), u"Simulated recorder");
        EXPECT_TRUE(IsWindowEnabled(driver::control(live, connect_button)));
        EXPECT_FALSE(IsWindowEnabled(driver::control(live, 2027))) << "not connected";
        grab(window, "CContainerDlg_group_selected");
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(pick.failed());
}

// The group of the command line alone is no demo: the live saving's list of written files stays on
// the screen until the person closes it, and no copy of a file appears in the program's folder.
TEST_F(durvel_end_to_end, TheGroupOfTheCommandLineAloneLeavesTheRestToThePerson) {
    constexpr UINT save_avi_template = 222, avi_result_template = 223;
    constexpr int save_button = 2037;
    close_connection_windows(1);
    const std::filesystem::path copy = std::filesystem::path(module_folder) / "durvel_live_saved.avi";
    std::filesystem::remove(copy);
    bool stopped = false, listed = false;
    driver_.on_dialog(save_avi_template, [&](HWND box) {
        stopped = true;
        driver::click(driver::control(box, IDOK)); // Stop
    });
    driver_.on_dialog(avi_result_template, [&](HWND box) {
        listed = true;
        // Whatever the helper would do to the box it does from the queue at once; give it the chance.
        for (int i = 0; i < 20; ++i)
            test_support::pump_messages();
        EXPECT_TRUE(IsWindow(box) && IsWindowVisible(box))
            << "the list of written files stays for the person";
        EXPECT_FALSE(std::filesystem::exists(copy)) << "no copy of a written file";
        grab(box, "zuAVIResultDlg_group_only");
        if (IsWindow(box))
            driver::click(driver::control(box, IDOK));
    });
    bool ran = false;
    CContainerDlg dlg(module_folder);
    demo_run pick(dlg, u"Simulated recorder", {});
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        HWND groups = driver::control(live, group_list);
        ASSERT_TRUE(
            test_support::wait_pumping_events([&] { return SendMessage(groups, CB_GETCURSEL, 0, 0) == 0; }));
        driver::click(driver::control(live, connect_button));
        HWND wall = wall_once_live(window, "panel_proxy_group_only_live", std::chrono::seconds(30));
        ASSERT_NE(wall, nullptr) << "live pictures";
        driver::click(driver::control(live, save_button));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(listed);
    EXPECT_FALSE(pick.failed());
    EXPECT_FALSE(std::filesystem::exists(copy));
}

// A group of the command line that the book does not hold: the helper says so and the window stays
// until the person quits. (A process of its own: the window's end ends every loop of its process.)
TEST_F(durvel_end_to_end, AGroupOfTheCommandLineTheBookDoesNotHoldLeavesTheWindowRunning) {
    CContainerDlg other(module_folder);
    demo_run missing(other, u"No such group", {});
    bool stayed = false;
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        const window_ender end_anyway{other};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        HWND groups = driver::control(live, group_list);
        // The helper looked for the group once the live panel showed: the list was filled then.
        ASSERT_TRUE(
            test_support::wait_pumping_events([&] { return SendMessage(groups, CB_GETCOUNT, 0, 0) > 0; }));
        for (int i = 0; i < 20; ++i)
            test_support::pump_events();
        stayed = IsWindow(window) && IsWindowVisible(window);
    });
    EXPECT_EQ(other.DoModal(), IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(missing.failed());
}

// The pictures of a tile move: two grabs a little apart differ in many points.
bool tile_moves(HWND wall, int tile, int columns) {
    const QImage first = grab(wall, "panel_proxy_restarted_live_wall");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    test_support::wait_pumping([&] { return std::chrono::steady_clock::now() > until; });
    const QImage second = grab(wall, "panel_proxy_restarted_live_wall");
    if (first.isNull() || first.size() != second.size())
        return false;
    const int tw = first.width() / columns, th = first.height() / columns;
    const int x0 = (tile % columns) * tw, y0 = (tile / columns) * th;
    int changed = 0;
    for (int y = y0 + th / 4; y < y0 + th - 4; y += 2)
        for (int x = x0 + 4; x < x0 + tw - 4; x += 2)
            changed += colour_distance(first.pixel(x, y), second.pixel(x, y)) > 40;
    return changed >= 50;
}

// The simulated recorder as a process of its own on a port it is given (0: one of the system's choice,
// which `port` then names), as a person starts it; `name` names its output files.
std::unique_ptr<test_support::child_process> start_recorder(const test_support::temp_folder& home, int& port,
                                                            const std::string& name) {
    test_support::child_options o;
    o.out_file = home / (name + ".out");
    o.err_file = home / (name + ".err");
    auto process = std::make_unique<test_support::child_process>(
        std::vector<std::string>{RECORDER_SIM, "--model", "10", "--mpeg4-port", std::to_string(port),
                                 "--ddns-port", "0"},
        o);
    const std::string key = "mpeg4_port=";
    int told = 0;
    const bool listening = test_support::wait_until(
        [&] {
            const std::string said = home.contents(name + ".out");
            if (const std::size_t at = said.find(key); at != std::string::npos)
                told = std::atoi(said.c_str() + at + key.size());
            return told > 0 || !process->running();
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(listening && process->running() && told > 0 && (port == 0 || told == port))
        << home.contents(name + ".err");
    port = told;
    return process;
}

// The operator watches a recorder live when it is killed; it is started again on its port. Nobody touches
// anything: the viewer finds the recorder gone, brings it back (its retry wait, and the recovery countdown
// when the retry came too early) and its tiles move again.
TEST_F(durvel_end_to_end, ARecorderKilledAndStartedAgainOnItsPortComesBackByItself) {
    constexpr UINT retry_template = 257, recovery_template = 282;
    int port = 0;
    auto recorder = start_recorder(home_, port, "first");
    ASSERT_GT(port, 0);
    container::recorder_entry entry;
    entry.name = u"Restarted recorder";
    entry.host = u"127.0.0.1";
    entry.port = port;
    entry.user = u"admin";
    entry.password = u"1234";
    std::string error;
    ASSERT_EQ(container::ensure_recorder_entry(entry, error), container::entry_outcome::added) << error;

    close_connection_windows(1);
    int retries = 0, recoveries = 0;
    // Watched only: the viewer runs them by itself.
    driver_.on_dialog(retry_template, [&](HWND dlg) {
        ++retries;
        grab(dlg, "zuRetryToConnectDlg_restarted");
    });
    driver_.on_dialog(recovery_template, [&](HWND) { ++recoveries; });
    bool ran = false, back = false;
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        driver::pick(driver::control(live, group_list), 1); // the book's second group
        ASSERT_EQ(driver::text(driver::control(live, group_list)), u"Restarted recorder");
        driver::click(driver::control(live, connect_button));
        HWND wall = find_shown_template(window, screen_template);
        ASSERT_NE(wall, nullptr);
        ASSERT_TRUE(
            test_support::wait_pumping([&] { return tile_moves(wall, 0, 2); }, std::chrono::seconds(30)))
            << "live before the kill";

        ASSERT_EQ(::kill(recorder->pid(), SIGKILL), 0);
        ASSERT_TRUE(recorder->wait_for_exit(std::chrono::seconds(10)).has_value());
        recorder = start_recorder(home_, port, "second");
        // The viewer meets the loss when its messages run: the retry, and the countdown of up to a minute
        // when the recorder was not back in time for it.
        back = test_support::wait_pumping(
            [&] {
                return retries > 0 && !IsWindow(driver::find_dialog(retry_template)) &&
                       !IsWindow(driver::find_dialog(recovery_template)) && tile_moves(wall, 0, 2);
            },
            std::chrono::seconds(180));
        grab(window, "panel_proxy_restarted_live");
        EXPECT_FALSE(IsWindowEnabled(driver::control(live, connect_button))) << "still connected";
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_EQ(retries + recoveries > 0, true) << "the viewer never met the loss";
    EXPECT_TRUE(back) << retries << " retries, " << recoveries << " recovery countdowns";
    std::printf("killed and started again: back after %d retry waits and %d recovery countdowns\n", retries,
                recoveries);
}

// Connect with no group chosen says so, and connects nothing.
TEST_F(durvel_end_to_end, ConnectWithoutAGroupSaysSo) {
    bool ran = false, still = false;
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        ASSERT_EQ(SendMessage(driver::control(live, group_list), CB_GETCURSEL, 0, 0), CB_ERR);
        driver::click(driver::control(live, connect_button));
        test_support::pump_messages();
        still = IsWindowEnabled(driver::control(live, connect_button)) &&
                !IsWindowEnabled(driver::control(live, 2027));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(still) << "nothing connected";
    lang::language_table texts;
    ASSERT_TRUE(lang::load_language_table(module_folder, 2, texts));
    const auto said = std::find_if(driver_.message_boxes().begin(), driver_.message_boxes().end(),
                                   [&](const auto& box) { return box.text == texts.text(20308); });
    ASSERT_NE(said, driver_.message_boxes().end()) << "\"The group does not exist.\" was not told";
    EXPECT_EQ(said->icon(), static_cast<UINT>(MB_ICONWARNING));
}

// Local Setup as the operator opens it from the live panel of the program's own window: both camera
// grids of its connection page are there, made from the page's template, with a cell per wall
// position.
TEST_F(durvel_end_to_end, LocalSetupFromTheLivePanelShowsBothGridsWithTheirCells) {
    constexpr UINT local_setup_template = 176, connection_page = 178;
    constexpr int setup_button = 2024, client_grid = 228, dvr_grid = 237, tab_control = 285;
    bool ran = false, shown = false;
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(local_setup_template, [&](HWND setup) {
        shown = true;
        HWND page = nullptr;
        for (HWND c = GetWindow(driver::control(setup, tab_control), GW_CHILD); c;
             c = GetWindow(c, GW_HWNDNEXT))
            if (ui::dialog_template_id(c) == connection_page)
                page = c;
        ASSERT_NE(page, nullptr);
        for (int id : {client_grid, dvr_grid}) {
            SCOPED_TRACE(id);
            HWND grid = GetDlgItem(page, id);
            ASSERT_NE(grid, nullptr);
            EXPECT_NE(com::control_of(grid), nullptr);
            EXPECT_TRUE(IsWindowVisible(grid));
            QWidget* view = ui::view_of(grid);
            ASSERT_NE(view, nullptr);
            auto* table = qobject_cast<QTableWidget*>(view);
            if (!table)
                table = view->findChild<QTableWidget*>();
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->rowCount(), 8);
            EXPECT_EQ(table->columnCount(), 8);
            int filled = 0;
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    filled += table->item(r, c) && !table->item(r, c)->text().isEmpty();
            EXPECT_EQ(filled, 64) << "every wall position shows in its cell";
        }
        grab(setup, "zusetup_main_dlg_from_durvel");
        driver::click(driver::control(setup, IDCANCEL));
    });
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        HWND live = find_shown_template(window, live_template);
        ASSERT_NE(live, nullptr);
        driver::click(driver::control(live, setup_button));
        dlg.finish();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(shown);
}

// The simulated recorder's options: four cameras that recorded the last hours before the recorder's
// present time, its clock set to about noon of its day (zone 13), so the day's time line holds those
// hours whatever the hour the test runs at.
std::vector<std::string> stalled_recorder_options() {
    SYSTEMTIME now{};
    zuXTime(0, 13, 0).toTime(static_cast<std::int32_t>(std::time(nullptr)), now, zuXTime::TIME_EXACT);
    const int to_noon = (12 - now.wHour) * 3600 - now.wMinute * 60;
    return {"--model",          "132", "--h264-loop",    "4",
            "--recorded-hours", "4",   "--clock-offset", std::to_string(to_noon)};
}

// The program against a simulated recorder of each kind run as a process of its own, which a test stops
// with SIGSTOP (a network stall: its connections stay open, nothing is answered) and lets go on.
class durvel_stalled : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(settle_in(home_.path(), REGSVR));
        const int port = sim_.port(GetParam() == 0 ? "mpeg4_port" : "http_port");
        ASSERT_GT(port, 0) << "the simulated recorder did not start";
        container::recorder_entry entry;
        entry.name = u"Simulated recorder";
        entry.host = u"127.0.0.1";
        entry.port = port;
        entry.stream_kind = GetParam();
        entry.user = u"admin";
        entry.password = u"1234";
        entry.cameras = 4;
        std::string error;
        ASSERT_EQ(container::ensure_recorder_entry(entry, error), container::entry_outcome::added) << error;
        driver_.on_dialog(connection_status_template, [](HWND dlg) {
            HWND list = driver::control(dlg, status_list);
            test_support::wait_pumping([&] { return !IsWindow(list) || reads_connected(list); });
            if (IsWindow(dlg))
                driver::click(driver::control(dlg, status_close));
        });
    }
    void TearDown() override { com::set_registry_path({}); }

    const char* kind() const { return GetParam() == 0 ? "mpeg4" : "h264"; }
    // The person picks the recorder's group and connects; the live panel once connected.
    HWND connect(HWND window) {
        HWND live = find_shown_template(window, live_template);
        EXPECT_NE(live, nullptr);
        if (live == nullptr)
            return nullptr;
        driver::pick(driver::control(live, group_list), 0);
        driver::click(driver::control(live, connect_button));
        EXPECT_TRUE(test_support::wait_pumping([&] {
            return IsWindowEnabled(driver::control(live, disconnect_button)) != FALSE;
        })) << "connected";
        return live;
    }

    test_support::temp_folder home_{"durvel_stalled"};
    test_support::recorder_process sim_{RECORDER_SIM, stalled_recorder_options()};
    driver driver_;
};

// The operator's Exit while the recorder shown live stops answering: the window is gone within seconds,
// for either kind of recorder.
TEST_P(durvel_stalled, ExitEndsTheWindowWithinSecondsWhenTheRecorderStopsAnswering) {
    driver_.answer_message_boxes({IDYES}); // the quit question
    std::chrono::steady_clock::time_point pressed;
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        const window_ender end_anyway{dlg};
        HWND live = connect(window);
        ASSERT_NE(live, nullptr);
        // Live pictures on the wall, then the recorder stops answering.
        HWND wall =
            wall_once_live(window, std::string("durvel_exit_live_") + kind(), std::chrono::seconds(60));
        ASSERT_NE(wall, nullptr) << "live pictures";
        ASSERT_TRUE(sim_.pause());
        const auto silent = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        test_support::wait_pumping([&] { return std::chrono::steady_clock::now() >= silent; });
        pressed = std::chrono::steady_clock::now();
        driver::click(driver::control(live, exit_button));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    EXPECT_LT(took, std::chrono::seconds(5)) << took.count() << " ms from Exit to the window's end";
    std::printf("Exit with a recorder that stopped answering: %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_TRUE(sim_.resume());
}

// In search mode the recorder stalls as the operator refreshes the day's time line: the day cannot be
// read, which is told, and the recorder is met as lost; once the retry brings it back, the time line
// shows the day's recordings again by itself, on the day the operator was looking at, without another
// Refresh.
TEST_P(durvel_stalled, TheDaysTimeLineComesBackWithTheRecorderWithoutRefresh) {
    constexpr UINT retry_template = 257;
    constexpr int refresh_button = 3042, date_picker = 3045, search_disconnect = 3007;
    // The H.264 recorder's questions end within seconds, as the MPEG-4 library's do.
    struct quick_answers {
        tirvan::settings kept = tirvan::get_settings();
        quick_answers() {
            tirvan::settings quick = kept;
            quick.http_reply_timeout_ms = 4000;
            quick.http_request_ms = 4500;
            quick.rtsp_reply_timeout_ms = 4000;
            tirvan::set_settings(quick);
        }
        ~quick_answers() { tirvan::set_settings(kept); }
    } quick;
    int retries = 0;
    driver_.on_dialog(retry_template, [&](HWND) {
        ++retries;
        EXPECT_TRUE(sim_.resume());
    });
    const auto day_of = [](HWND picker) {
        SYSTEMTIME t{};
        SendMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
        return std::array<WORD, 3>{t.wYear, t.wMonth, t.wDay};
    };
    bool ran = false, back = false;
    std::array<WORD, 3> looked_at{}, shown_after{};
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        ran = true;
        const window_ender end_anyway{dlg};
        HWND live = connect(window);
        ASSERT_NE(live, nullptr);
        driver::click(driver::control(live, search_button));
        HWND search = nullptr;
        ASSERT_TRUE(test_support::wait_pumping([&] {
            search = find_shown_template(window, search_template);
            return search != nullptr && IsWindowEnabled(driver::control(search, search_disconnect));
        }));
        HWND clock = driver::control(search, clock_id);
        ASSERT_NE(clock, nullptr);
        const auto recordings_shown = [&] {
            return block_span(grab(clock, std::string("timeclock_stalled_") + kind()), 0).first >= 0;
        };
        ASSERT_TRUE(test_support::wait_pumping(recordings_shown)) << "the day's recordings before the stall";
        looked_at = day_of(driver::control(search, date_picker));

        ASSERT_TRUE(sim_.pause());
        driver::click(driver::control(search, refresh_button));
        back = test_support::wait_pumping(
            [&] {
                return retries == 1 && !IsWindow(driver::find_dialog(retry_template)) && recordings_shown();
            },
            std::chrono::seconds(90));
        shown_after = day_of(driver::control(search, date_picker));
        grab(window, std::string("search_panel_after_stall_") + kind());
        driver::click(driver::control(search, search_exit));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(sim_.resume());
    EXPECT_TRUE(ran);
    EXPECT_EQ(retries, 1) << "the recorder was not met as lost";
    EXPECT_TRUE(back) << "the time line stayed empty after the recorder came back";
    EXPECT_EQ(shown_after, looked_at) << "the day shown is the one the operator looked at";
    lang::language_table texts;
    ASSERT_TRUE(lang::load_language_table(module_folder, 2, texts));
    const std::u16string unread = lang::format_text(texts.text(30203), {u"Simulated recorder", u"127.0.0.1"});
    EXPECT_TRUE(std::any_of(driver_.message_boxes().begin(), driver_.message_boxes().end(),
                            [&](const auto& box) { return box.text == unread; }))
        << "the day's read failure was not told";
}

INSTANTIATE_TEST_SUITE_P(recorders, durvel_stalled, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0 ? "mpeg4" : "h264");
                         });

class durvel_stalled_saving : public durvel_stalled {};

// Live saving while the H.264 recorder stalls: it stops (SIGSTOP) until the live-save box names it as
// sending nothing, then goes on and sends what it owes, the stall's pictures with their own times, in a
// burst, far more than the live path's late bound. The files grow again and the box names nobody; after
// Stop each camera's file holds every second's pictures, the stall's among them, up to the moment of
// Stop, and its name spans its first picture's time to its last.
TEST_P(durvel_stalled_saving, LiveSavingKeepsEveryPictureThroughAStall) {
    constexpr UINT save_avi_template = 222, avi_result_template = 223;
    constexpr int save_button = 2037, stalled_line = 113;
    const std::filesystem::path saves = std::filesystem::path(home_.path()) / "saves";
    std::filesystem::create_directories(saves);
    {
        client_settings settings{};
        std::vector<_GROUP_INFO> groups;
        ASSERT_EQ(viewer::load_setup_file(viewer::user_setup_file_path(), settings, &groups),
                  viewer::setup_read::whole);
        viewer::store_text(settings.save_folder, viewer::save_folder_units,
                           win::utf8_to_u16(saves.string() + "/"));
        ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
    }
    const auto saved = [&] {
        std::error_code e;
        const auto n = std::filesystem::file_size(saves / "LIVEBACKUP_D00_C00.avi", e);
        return e ? std::uintmax_t{0} : n;
    };
    bool named = false, grew = false, listed = false;
    std::u16string said;
    std::chrono::steady_clock::time_point started, stopped;
    driver_.on_dialog(save_avi_template, [&](HWND box) {
        started = std::chrono::steady_clock::now();
        const HWND line = driver::control(box, stalled_line);
        ASSERT_TRUE(
            test_support::wait_pumping([&] { return saved() > 256 * 1024; }, std::chrono::seconds(30)))
            << "the first camera's pictures are saved";
        ASSERT_TRUE(sim_.pause());
        named = test_support::wait_pumping(
            [&] {
                said = driver::text(line);
                return !said.empty();
            },
            std::chrono::seconds(30));
        EXPECT_TRUE(sim_.resume());
        // The box names nobody once pictures come again, and the files grow on.
        std::uintmax_t cleared = 0;
        grew = test_support::wait_pumping(
            [&] {
                if (cleared == 0 && driver::text(line).empty())
                    cleared = saved();
                return cleared != 0 && saved() > cleared + 512 * 1024;
            },
            std::chrono::seconds(60));
        driver::grab(box, "zuSaveAviDlg_after_stall");
        stopped = std::chrono::steady_clock::now();
        driver::click(driver::control(box, IDOK)); // Stop
    });
    driver_.on_dialog(avi_result_template, [&](HWND box) {
        listed = true;
        driver::click(driver::control(box, IDOK));
    });
    driver_.answer_message_boxes({IDYES}); // the quit question
    CContainerDlg dlg(module_folder);
    driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND window) {
        const window_ender end_anyway{dlg};
        HWND live = connect(window);
        ASSERT_NE(live, nullptr);
        HWND wall = wall_once_live(window, "durvel_stall_saving_live", std::chrono::seconds(60));
        ASSERT_NE(wall, nullptr) << "live pictures";
        driver::click(driver::control(live, save_button)); // the box's loop runs the saving above
        driver::click(driver::control(live, exit_button));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(sim_.resume());
    EXPECT_TRUE(named) << "the box did not name the recorder that sent nothing";
    EXPECT_NE(said.find(u"Simulated recorder"), std::u16string::npos) << win::u16_to_utf8(said);
    EXPECT_TRUE(grew) << "the files did not grow again, or the box still names the recorder";
    EXPECT_TRUE(listed);
    for (int camera = 0; camera < 4; ++camera) {
        SCOPED_TRACE("camera " + std::to_string(camera + 1));
        const std::string head = "LV_D00_C0" + std::to_string(camera) + "_";
        std::filesystem::path file;
        for (const auto& f : std::filesystem::directory_iterator(saves))
            if (f.path().filename().string().starts_with(head))
                file = f.path();
        ASSERT_FALSE(file.empty()) << "no file " << head << "*";
        const std::vector<std::uint32_t> times =
            backup_test::picture_times(backup_test::read_file(file.string()));
        ASSERT_GT(times.size(), 30u);
        std::vector<std::uint32_t> seconds(times);
        std::sort(seconds.begin(), seconds.end());
        seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
        EXPECT_EQ(seconds.size(), seconds.back() - seconds.front() + 1)
            << "seconds without a picture between " << seconds.front() << " and " << seconds.back();
        // Up to the last seconds before Stop (the live buffer's three, and two more at an idle machine's
        // pace, which a busy one stretches, never to the stall's length): from after the stall too.
        const auto saving = std::chrono::duration_cast<std::chrono::seconds>(stopped - started).count();
        const auto slack =
            3 + test_support::paced(std::chrono::seconds(2), std::chrono::seconds(6)).count() / 1000;
        EXPECT_GE(static_cast<std::int64_t>(seconds.size()) + slack, saving) << "seconds of pictures";
        // Named in the recorder's zone (13 here, whole hours from GMT): its first and last pictures' times.
        const std::string name = file.filename().string();
        std::tm named_tm[2]{};
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(std::sscanf(name.c_str() + head.size() + 13 * i, "%2d%2d%2d%2d%2d%2d",
                                  &named_tm[i].tm_year, &named_tm[i].tm_mon, &named_tm[i].tm_mday,
                                  &named_tm[i].tm_hour, &named_tm[i].tm_min, &named_tm[i].tm_sec),
                      6)
                << name;
        for (std::tm& t : named_tm) {
            t.tm_year += 100;
            t.tm_mon -= 1;
        }
        const std::int64_t from = timegm(&named_tm[0]), to = timegm(&named_tm[1]);
        EXPECT_EQ(to - from, static_cast<std::int64_t>(times.back()) - times.front()) << name;
        EXPECT_EQ((from - times.front()) % 900, 0) << name << " does not begin with its first picture";
    }
}

INSTANTIATE_TEST_SUITE_P(h264, durvel_stalled_saving, ::testing::Values(1),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("h264"); });

} // namespace
