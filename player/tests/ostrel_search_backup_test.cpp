// A search backup as the recorder SDK writes it from the simulated H.264 recorder: an IMM5 file of
// H.264 frames for the other player. The player's open flow refuses it with text 30095, while its
// watermark check finds the file as its writer signed it.
#include "ostrel/avi_backup_reader.h"
#include "display_setup.h"
#include "ostrel_panel.h"
#include "ostrel_rig.h"
#include "watermark_check.h"

#include "TIRVANLIB.h"
#include "sim/media.h"
#include "sim/recorder.h"
#include "sim/test_clip.h"
#include "test_support/pump.h"
#include "ui/testing/driver.h"
#include "xtime/zuXTime.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using ui::testing::driver;

constexpr std::uint32_t base_time = 1700000000;
const auto product = static_cast<ZRV_PRODUCT_CODE>(173);

// Filled by notify_proc and searched by the test's wait. It is global because a plain window
// procedure has no other way to hand its messages to the test.
std::vector<WPARAM> notices;
// Keeps the wParam of each WM_DVR_NOTIFY, in order of arrival. Everything else must reach
// DefWindowProc: window creation sends messages through here too, and a 0 returned for WM_NCCREATE
// would make CreateWindowEx fail.
LRESULT notify_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DVR_NOTIFY) {
        notices.push_back(wp);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

TEST(OstrelSearchBackup, AnImm5FileIsRefusedButChecksIntact) {
    ASSERT_FALSE(sim::h264_test_clip().frames.empty()) << "no H.264 encoder";
    ostrel_folder folder(company_config(0, 1));
    const std::string avi = folder.dir / "ch0.avi";
    {
        // The recorder, the connection and the notice window live in this block only, so the
        // backup session is over before the file is read below.
        sim::recorder rec;
        ASSERT_TRUE(rec.start());
        rec.set_media_script(sim::h264_playback_script(base_time));
        ASSERT_EQ(tirvan_initialize(), 0);
        WNDCLASS wc{};
        wc.lpfnWndProc = notify_proc;
        wc.lpszClassName = reinterpret_cast<LPCWSTR>(u"ostrel_backup_notify");
        RegisterClass(&wc);
        HWND window = CreateWindowEx(0, reinterpret_cast<LPCWSTR>(u"ostrel_backup_notify"),
                                     reinterpret_cast<LPCWSTR>(u""), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        notices.clear();
        const int id =
            tirvan_deviceConnect(window, "127.0.0.1", rec.http_port(), 1, "admin", "1234", product, 0);
        ASSERT_GE(id, 1000);
        // Zeroed first, so channel 0 is the only entry with video_on set.
        _sZRV_SEARCHBACKUP request{};
        _sZRV_BACKUP_CHANNEL& e = request.channel[0];
        e.video_on = 1;
        zuXTime t;
        // The zone is set before the two conversions, so that start and end are both expressed in
        // it; they span the 60 seconds from base_time.
        t.setTimezone(13, 0);
        t.toTime(static_cast<std::int32_t>(base_time), e.start, zuXTime::TIME_EXACT);
        t.toTime(static_cast<std::int32_t>(base_time + 60), e.end, zuXTime::TIME_EXACT);
        std::snprintf(e.folder, sizeof e.folder, "%s", folder.dir.path().c_str());
        std::snprintf(e.file_name, sizeof e.file_name, "ch0.avi");
        ASSERT_EQ(tirvan_startSearchBackup(id, &request), 0);
        // Other notices may come before the end notice, so the whole list is searched. The second
        // lambda keeps Qt events and window messages moving during the wait, which lets
        // notify_proc run on this thread.
        EXPECT_TRUE(test_support::wait_until(
            [] {
                return std::find(notices.begin(), notices.end(), WM_DVR_NOTIFY_BACKUP_END) != notices.end();
            },
            test_support::default_wait_limit,
            [] {
                QApplication::processEvents();
                test_support::pump_messages();
            }));
        // The connection and the library go before the window they were given for their notices.
        EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
        tirvan_uninitialize();
        DestroyWindow(window);
        rec.stop();
    }

    std::ifstream in(avi, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // Keeps the fixed offsets used below inside the data: the code sits at 172 + 8 + 16 = 196 and
    // takes bytes 196 to 199.
    ASSERT_GT(bytes.size(), 2048u);
    EXPECT_EQ(std::string(bytes.data() + 172 + 8 + 16, 4), "IMM5") << "the video format's FourCC";

    EXPECT_EQ(verify_watermark_digest(avi.c_str(), 0), 1);
    {
        // Only the code refuses it: the same file marked IMM6 is a file the reader opens.
        std::vector<char> relabelled = bytes;
        std::memcpy(relabelled.data() + 172 + 8 + 16, "IMM6", 4);
        const std::string copy = folder.dir / "relabelled.avi";
        // The stream is a temporary, so the copy is flushed and closed at the end of this
        // statement, before the reader opens it.
        std::ofstream(copy, std::ios::binary)
            .write(relabelled.data(), static_cast<std::streamsize>(relabelled.size()));
        backup_file_reader reader;
        EXPECT_TRUE(reader.open_backup_avi(
            reinterpret_cast<LPCWSTR>(std::u16string(copy.begin(), copy.end()).c_str())));
        // The same reader has just accepted the copy, which differs from this file in the four
        // code bytes alone.
        EXPECT_FALSE(reader.open_backup_avi(
            reinterpret_cast<LPCWSTR>(std::u16string(avi.begin(), avi.end()).c_str())));
    }

    driver d;
    d.on_dialog(IDD_DISPLAY_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
    d.answer_message_boxes({IDOK});
    ostrel_panel window;
    window.set_folder(folder.folder());
    ASSERT_TRUE(window.Create(IDD_OSTREL, nullptr));
    EXPECT_FALSE(window.open_file(std::u16string(avi.begin(), avi.end()), false));
    // The configuration turns the watermark on, which would bring a question box before the check.
    // A single box, the error, shows that the refusal comes without that question.
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, ostrel_program().text(30095));
    EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONERROR));
    window.DestroyWindow();
}

} // namespace
