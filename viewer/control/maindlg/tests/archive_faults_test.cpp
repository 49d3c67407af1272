// Archives whose files cannot be saved whole, made through the main dialog as the operator makes them,
// against recorder-sim for both recorder kinds, each fault done for real: the save folder's disk made
// read-only under the running viewer, the disk filled by another writer (a small tmpfs), and the H.264
// recorder stopped (SIGSTOP) mid-way. The person is told in words within 2 s (the stopped recorder:
// within the library's reply time-out), naming the recorder and the camera; every file the box names
// is as the box says on the disk, and no file's name says whole for a file that is not.
#include "maindlg/zumain_dlg.h"

#include "local_setup_steps.h"

#include "avi_backup/avi_writer.h"
#include "dialogs_archive/archive_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"
#include "lang/text_format.h"
#include "test_support/build_paths.h"
#include "test_support/host_window.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "test_support/recorder_process.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "tirvan_settings.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/setup_file.h"
#include "win/strconv.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ui::testing::driver;
using clock_type = std::chrono::steady_clock;

enum class fault { read_only, fills, stalls };

struct fault_case {
    const char* name;
    int kind; // of the address-book entry: 0 MPEG-4, 1 H.264
    fault what;
};

void PrintTo(const fault_case& c, std::ostream* out) {
    *out << c.name;
}

constexpr char small_disk_variable[] = "DURVEL_MAINDLG_ARCHIVE_DISK";
// Room for an archive to start (it asks for 11 MiB free) and a few seconds of its pictures.
constexpr std::size_t disk_bytes = 24 << 20;
constexpr auto told_within = std::chrono::seconds(2);
// The library's reply time-out, shortened as its setting allows: a stopped recorder is told by then.
constexpr int reply_timeout_ms = 3000;

// A file of the folder as the disk has it.
struct file_seen {
    std::string name;
    avi_backup::file_state state;
};

// A person's steps on a dialog once the window is free: the main dialog's actions (the archive's
// start asks its recorder behind a wait) defer what comes meanwhile, so steps that wait for a
// notice run after them, from the window's own loop.
struct when_free {
    maindlg::zumain_dlg* dialog = nullptr;
    std::function<void()> steps;
};
when_free g_when_free;

void CALLBACK run_when_free(HWND, UINT, UINT_PTR timer, DWORD) {
    if (g_when_free.dialog == nullptr || g_when_free.dialog->action_running())
        return; // the timer comes again
    KillTimer(nullptr, timer);
    const std::function<void()> steps = std::move(g_when_free.steps);
    g_when_free = {};
    if (steps)
        steps();
}

void once_free(maindlg::zumain_dlg& dialog, std::function<void()> steps) {
    g_when_free = {&dialog, std::move(steps)};
    SetTimer(nullptr, 0, 20, run_when_free);
}

std::vector<file_seen> files_in(const fs::path& folder) {
    std::vector<file_seen> out;
    std::error_code e;
    for (const auto& f : fs::directory_iterator(folder, e))
        out.push_back({f.path().filename().string(), avi_backup::read_state(f.path().c_str())});
    return out;
}

class archive_faults : public testing::TestWithParam<fault_case> {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        module_ = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
        module_.module_folder = folder_.path() + "/";
        std::filesystem::copy_file(std::string(DURVEL_BIN_DIR) + "/LANG_ENG.ini",
                                   folder_.path() + "/LANG_ENG.ini");
        test_support::host_options o;
        o.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        control_ = test_support::host_window(0, 0, 640, 480, o);
        ASSERT_NE(control_, nullptr);
        kept_settings_ = tirvan::get_settings();
    }
    void TearDown() override {
        dialog_.reset();
        DestroyWindow(control_);
        tirvan::set_settings(kept_settings_);
    }

    // The group of the one recorder, its save folder `folder`, the main dialog made and connected.
    void open_and_connect(int port, int kind, const std::string& folder) {
        std::vector<_GROUP_INFO> groups{
            test_support::group_of(u"Site", {test_support::recorder_entry(u"North", port, kind)})};
        client_settings settings{};
        viewer::set_client_defaults(settings, 0);
        viewer::store_text(settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(folder));
        ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
        const float placement[4] = {0, 0, 640, 480};
        dialog_ = std::make_unique<maindlg::zumain_dlg>(placement, control_, module_);
        d_.on_dialog(IDD_CONNECTION_STATUS, [](HWND) {}); // closes itself once connected
        ASSERT_EQ(dialog_->connect_group(0).value_or(0), 4096);
        dialog_->set_play_mode(1);
    }

    // Camera 1's archive of ten minutes an hour ago into `folder`, the case's fault done while it runs,
    // until the person was told; then what they were told is checked against the disk.
    void archive_until_told(const std::string& folder, const fault_case& c);

    test_support::temp_folder folder_{"archive_faults"};
    viewer::module_settings module_;
    HWND control_ = nullptr;
    driver d_;
    std::unique_ptr<maindlg::zumain_dlg> dialog_;
    tirvan::settings kept_settings_;
};

void archive_faults::archive_until_told(const std::string& folder, const fault_case& c) {
    // One recorder-sim serves both kinds; it recorded the last two hours.
    test_support::recorder_process sim(RECORDER_SIM, {"--recorded-hours", "2"});
    const int port = sim.port(c.kind ? "http_port" : "mpeg4_port");
    ASSERT_GT(port, 0);
    if (c.what == fault::stalls) {
        tirvan::settings s = tirvan::get_settings();
        s.rtsp_reply_timeout_ms = reply_timeout_ms;
        tirvan::set_settings(s);
    }
    open_and_connect(port, c.kind, folder);
    if (HasFatalFailure())
        return;
    if (c.what == fault::read_only) {
        // The disk goes read-only under the running viewer, as a disk the system remounts after errors.
        ASSERT_EQ(std::system(("mount -o remount,ro '" + folder + "'").c_str()), 0);
    }
    d_.clear_message_boxes();

    clock_type::time_point fault_at{};
    zuXTime recorder_clock(0, 13, 0); // the simulator's zone
    SYSTEMTIME start{};
    recorder_clock.toTime(static_cast<std::int32_t>(std::time(nullptr) - 3600), start, zuXTime::TIME_EXACT);
    start.wSecond = 0;
    start.wMilliseconds = 0;
    SYSTEMTIME end{};
    recorder_clock.toTime(recorder_clock.toTime(start, zuXTime::TIME_EXACT) + 600, end, zuXTime::TIME_EXACT);
    d_.on_dialog(IDD_ARCHIVING, [&](HWND h) {
        driver::click(driver::control(h, 1024)); // camera 1
        for (int id : {1037, 1048})
            SendMessage(driver::control(h, id), DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(&start));
        for (int id : {1035, 1049})
            SendMessage(driver::control(h, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
        driver::click(driver::control(h, IDOK));
    });
    std::optional<clock_type::time_point> told_at;
    std::vector<file_seen> seen_when_told;
    // The first moment the box is seen to have been shown: the telling came no later.
    const auto told_yet = [&] {
        if (!told_at && !d_.message_boxes().empty()) {
            told_at = clock_type::now();
            seen_when_told = files_in(folder);
        }
        return told_at.has_value();
    };
    const auto written = [&](std::uintmax_t bytes) {
        std::error_code e;
        for (const auto& f : fs::directory_iterator(folder, e))
            if (f.is_regular_file(e) && f.file_size(e) >= bytes)
                return true;
        return false;
    };
    // A read-only disk fails the archive as it starts, with its progress box.
    const int watcher = ui::add_dialog_watcher([&](HWND, UINT id) {
        if (id == IDD_ARCHIVING_PROGRESS && c.what == fault::read_only)
            fault_at = clock_type::now();
    });
    d_.on_dialog(IDD_ARCHIVING_PROGRESS, [&](HWND h) {
        once_free(*dialog_, [&, h] {
            if (!IsWindow(h))
                return; // it ended before the window was free: told (or not) as it ended
            if (c.what == fault::fills) {
                ASSERT_TRUE(test_support::wait_pumping([&] { return told_yet() || written(64 << 10); }))
                    << "the archive wrote nothing";
                // Another writer takes the rest of the disk; the archive's next writes find it full.
                std::FILE* filler = std::fopen((folder + "/filler").c_str(), "wb");
                ASSERT_NE(filler, nullptr);
                static const char block[65536] = {};
                while (std::fwrite(block, 1, sizeof block, filler) == sizeof block &&
                       std::fflush(filler) == 0) {
                }
                std::fclose(filler);
                fault_at = clock_type::now();
            }
            if (c.what == fault::stalls) {
                ASSERT_TRUE(test_support::wait_pumping([&] { return told_yet() || written(64 << 10); }))
                    << "the archive wrote nothing";
                ASSERT_TRUE(sim.pause());
                fault_at = clock_type::now();
            }
            driver::grab(h, std::string("zuArchivingProgressDlg_") + c.name);
            test_support::wait_pumping(told_yet, std::chrono::seconds(60));
            if (IsWindow(h) && IsWindowVisible(h))
                driver::click(driver::control(h, IDOK)); // never told: the person gives up
        });
    });
    // The stopped recorder is lost: it goes on once the box that tells the archive's failure was shown
    // (or a while later, when none was), and the retry box takes it back.
    d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) {
        test_support::wait_pumping(told_yet, std::chrono::seconds(10));
        sim.resume();
    });
    d_.on_dialog(IDD_RECONNECTION, [](HWND h) { driver::click(driver::control(h, IDCANCEL)); });
    EXPECT_EQ(dialog_->show_archive().value_or(0), 4096);
    ui::remove_dialog_watcher(watcher);
    told_yet();
    sim.resume();
    g_when_free = {};

    ASSERT_TRUE(told_at) << "nothing was told";
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(*told_at - fault_at);
    const auto bound = c.what == fault::stalls ? std::chrono::milliseconds(reply_timeout_ms) + told_within
                                               : std::chrono::milliseconds(told_within);
    EXPECT_LE(after, bound) << "told " << after.count() << " ms after the fault";
    const std::vector<std::u16string> texts = message_box_texts(d_);
    ASSERT_EQ(texts.size(), 1u) << "one box tells it";
    const std::u16string& said = texts[0];
    std::printf("[ told ] %s, %lld ms after the fault: %s\n", c.name, static_cast<long long>(after.count()),
                win::u16_to_utf8(said).c_str());

    // Its words: the failure, why, naming the recorder and the camera, then each file.
    std::vector<std::u16string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t cut = said.find(u"\r\n", at);
        lines.push_back(said.substr(at, cut - at));
        if (cut == std::u16string::npos)
            break;
        at = cut + 2;
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], viewer::language_text(30079));
    const std::u16string folder16 = win::utf8_to_u16(folder);
    const std::u16string why =
        c.what == fault::read_only ? lang::format_text(viewer::language_text(30240), {1, u"North", folder16})
        : c.what == fault::fills   ? lang::format_text(viewer::language_text(30242), {1, u"North", folder16})
                                   : lang::format_text(viewer::language_text(30244), {1, u"North"});
    EXPECT_EQ(lines[1], why);

    // Each file named is as the box says: kept, holding part of the span asked for and named so; or
    // not written at all.
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string line = win::u16_to_utf8(lines[i]);
        SCOPED_TRACE(line);
        const std::size_t holds = line.find(" holds the video from ");
        const std::size_t not_written = line.find(" was not written.");
        ASSERT_TRUE(holds != std::string::npos || not_written != std::string::npos);
        const std::string path = line.substr(0, std::min(holds, not_written));
        ASSERT_EQ(path.rfind(base, 0), 0u) << "a file outside the save folder";
        if (not_written != std::string::npos) {
            EXPECT_FALSE(fs::exists(path)) << "said not written, but it is there";
            continue;
        }
        EXPECT_TRUE(fs::exists(path)) << "a file listed that does not exist";
        EXPECT_NE(line.find(" only; "), std::string::npos) << "a file that lost pictures called whole";
        EXPECT_NE(path.find("_incomplete.avi"), std::string::npos);
        EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::ended_early);
    }
    // No name says whole for a file that is not, when told and after.
    for (const auto& when : {seen_when_told, files_in(folder)}) {
        for (const file_seen& f : when) {
            if (f.name != "filler" && f.state != avi_backup::file_state::complete) {
                EXPECT_NE(f.name.find("_incomplete"), std::string::npos)
                    << f.name << " is not whole but named as whole";
            }
        }
    }
    if (c.what == fault::read_only) {
        EXPECT_TRUE(files_in(folder).empty());
    }
}

TEST_P(archive_faults, the_person_is_told_at_once_what_each_file_holds) {
    const fault_case& c = GetParam();
    if (c.what == fault::stalls) {
        test_support::temp_folder saves("archive_faults_saves");
        archive_until_told(saves.path(), c);
        return;
    }
    if (const auto why = test_support::test_on_small_disk(
            small_disk_variable, disk_bytes,
            [&](const test_support::small_disk_folders& f) { archive_until_told(f.disk, c); }))
        GTEST_SKIP() << *why;
}

INSTANTIATE_TEST_SUITE_P(Kinds, archive_faults,
                         testing::Values(fault_case{"h264_read_only", 1, fault::read_only},
                                         fault_case{"mpeg4_read_only", 0, fault::read_only},
                                         fault_case{"h264_disk_fills", 1, fault::fills},
                                         fault_case{"mpeg4_disk_fills", 0, fault::fills},
                                         fault_case{"h264_recorder_stopped", 1, fault::stalls}),
                         [](const testing::TestParamInfo<fault_case>& info) { return info.param.name; });

} // namespace
