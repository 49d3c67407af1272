// Files the suite saved, from recorders in known zones, show the recorder's local time of their
// frames in the player: a live save of the viewer's live recorder and a search backup of the MPEG-4
// recorder SDK, read by the player's reader and opened in the player's window the way the program
// opens a file (watermark question, check, display setup). The C library under the recorder's zone
// is the oracle of the local time.
#include "ostrel/avi_backup_reader.h"
#include "display_setup.h"
#include "ostrel_panel.h"
#include "ostrel_panel_fixture.h"
#include "ostrel_rig.h"
#include "watermark_check.h"

#include "fenrix.h"
#include "sim/mpeg4_recorder.h"
#include "test_support/live_frames.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_zones.h"
#include "test_support/temp_folder.h"
#include "ui/testing/driver.h"
#include "win/strconv.h"
#include "xtime/zuXTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using test_support::recorder_zone_case;
using ui::testing::driver;

// What the player's reader shows of a file: the zone it took from the file, the first and last
// second of its index and the local date and time of its first picture.
struct shown {
    bool opened = false;
    int zone = -2, dst = -2;
    std::uint32_t first = 0, last = 0;
    std::string first_picture;
};

shown read_back(const std::string& path) {
    shown out;
    backup_file_reader reader;
    const std::u16string wide = win::utf8_to_u16(path);
    out.opened = reader.open_backup_avi(reinterpret_cast<LPCWSTR>(wide.c_str()));
    if (!out.opened)
        return out;
    _sDVR_TIMEZONE tz{};
    reader.timezone(tz);
    out.zone = tz.timezone;
    out.dst = tz.dst;
    index_segment seg{};
    if (reader.index_entry(0, seg)) {
        out.first = seg.first_second;
        out.last = seg.last_second;
    }
    std::vector<BYTE> buffer(backup_file_reader::scratch_size);
    LONG got = 0;
    if (reader.read_next(buffer.data(), static_cast<LONG>(buffer.size()), &got)) {
        _sDVR_DTIME d{};
        reader.current_dtime(d);
        char text[80];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                      d.minute, d.second);
        out.first_picture = text;
    }
    return out;
}

std::string picker_text(ostrel_panel& window) {
    SYSTEMTIME date{}, time{};
    window.date_picker().GetTime(&date);
    window.time_picker().GetTime(&time);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.wYear, date.wMonth, date.wDay,
                  time.wHour, time.wMinute, time.wSecond);
    return text;
}

// A search backup of channel 1 through the recorder SDK, from a simulated MPEG-4 recorder in the
// case's zone, of the three seconds from the case's first frame on: the file `name` in `folder`.
// The SDK's end notice comes once the file is complete.
void mpeg4_backup(const recorder_zone_case& z, const std::string& folder, const std::string& name) {
    const std::int64_t first = test_support::first_frame_gmt(z);
    sim::mpeg4_options o;
    o.frame_interval_ms = 10;
    sim::mpeg4_recorder rec(o);
    sim::mpeg4_state st = rec.state();
    st.timezone = z.zone;
    st.dst = z.dst;
    st.recordings = {{0, first - 600, first + 600, 1}};
    rec.set_state(st);
    ASSERT_TRUE(rec.start());
    test_support::notify_window window;
    const int handle = dvrOpen("127.0.0.1", rec.port(), "admin", "1234", window.hwnd(), 2000);
    ASSERT_GE(handle, 0);
    std::vector<dvr_backup_entry> request(16);
    dvr_backup_entry& e = request[0];
    zuXTime t(static_cast<std::int32_t>(first), z.zone, z.dst);
    t.toTime(static_cast<std::int32_t>(first), e.start, zuXTime::TIME_EXACT);
    t.toTime(static_cast<std::int32_t>(first + 3), e.end, zuXTime::TIME_EXACT);
    e.item.video = 1;
    std::snprintf(e.item.folder, sizeof e.item.folder, "%s", folder.c_str());
    std::snprintf(e.item.name, sizeof e.item.name, "%s", name.c_str());
    ASSERT_EQ(dvrStartSearchBackup(handle, request.data()), 0);
    ASSERT_TRUE(window.wait_for(FENRIX_WM_DVR_NOTIFY));
    EXPECT_EQ(window.received.back().wParam, FENRIX_NOTIFY_BACKUP_DONE);
    EXPECT_EQ(dvrStopSearchBackup(handle), 0);
    dvrClose(handle);
}

class OstrelSavedTime : public ::testing::TestWithParam<recorder_zone_case> {};

// Two seconds of a model-132 recorder's live pictures saved by the viewer's live recorder.
TEST_P(OstrelSavedTime, ALiveSavedFileShowsTheRecordersLocalTime) {
    using namespace live_frames;
    const recorder_zone_case& z = GetParam();
    const auto first = static_cast<std::uint32_t>(test_support::first_frame_gmt(z));
    test_support::temp_folder dir("ostrel_saved_time");
    live_avi_recorder r;
    items_t req = request(dir.path(), {0});
    ASSERT_EQ(r.start(1, req.item), 0);
    ASSERT_EQ(write_recording(r, 0, first, 2, 8, 132, z.zone, z.dst), 0);
    ASSERT_EQ(r.request_stop(), 0);

    const shown s = read_back(dir / req.item[0].file_name);
    ASSERT_TRUE(s.opened);
    EXPECT_EQ(s.zone, z.zone);
    EXPECT_EQ(s.dst, z.dst);
    EXPECT_EQ(s.first, first);
    EXPECT_EQ(s.first_picture, test_support::local_text(z, first));
}

// A search backup of the simulated MPEG-4 recorder through the recorder SDK: the player's reader
// opens it and shows the recorder's local time of its first picture; the watermark checks intact.
TEST_P(OstrelSavedTime, AnMpeg4BackupShowsTheRecordersLocalTimeAndChecksIntact) {
    const recorder_zone_case& z = GetParam();
    const std::int64_t first = test_support::first_frame_gmt(z);
    test_support::temp_folder dir("ostrel_mpeg4_backup");
    mpeg4_backup(z, dir.path(), "ch1.avi");
    ASSERT_FALSE(HasFatalFailure());

    const std::string path = dir / "ch1.avi";
    const shown s = read_back(path);
    ASSERT_TRUE(s.opened) << "the player's reader refuses the backup";
    EXPECT_EQ(s.zone, z.zone);
    EXPECT_EQ(s.dst, z.dst);
    EXPECT_GE(s.first, first);
    EXPECT_LE(s.first, first + 3);
    EXPECT_EQ(s.first_picture, test_support::local_text(z, s.first));
    EXPECT_EQ(verify_watermark_digest(path.c_str(), 0), 1);
}

INSTANTIATE_TEST_SUITE_P(zones, OstrelSavedTime, ::testing::ValuesIn(test_support::recorder_zone_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The player's window opens a backup of the MPEG-4 recorder as the program does: the watermark
// question, the check's verdict, then its pictures, with the date and time fields at the local time
// of the picture shown.
class OstrelSavedBackupWindow : public ostrel_panel_fixture {};

TEST_F(OstrelSavedBackupWindow, OpensCheckedIntactAndShowsTheRecordersLocalTime) {
    const recorder_zone_case& z = test_support::recorder_zone_cases().at(4); // west of GMT, DST on
    const std::int64_t first = test_support::first_frame_gmt(z);
    open(company_config(0, 1));
    const std::string path = folder->dir / "backup.avi";
    mpeg4_backup(z, folder->dir.path(), "backup.avi");
    ASSERT_FALSE(HasFatalFailure());

    d.answer_message_boxes({IDYES, IDOK});
    d.on_dialog(IDD_DISPLAY_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
    create();
    ASSERT_TRUE(window->open_file(win::utf8_to_u16(path), false));
    ASSERT_EQ(d.message_boxes().size(), 2u);
    EXPECT_EQ(d.message_boxes()[0].text, ostrel_program().text(30101));
    EXPECT_EQ(d.message_boxes()[1].text, ostrel_program().text(30097)) << "the check finds the file intact";
    pump_until([&] { return window->controller().frames_shown() > 0; });
    zuOverlayDDraw* video = window->controller().video_window();
    ASSERT_NE(video, nullptr);
    // The fields follow the picture shown: wait until they have caught up with it.
    std::int32_t at = 0;
    pump_until([&] {
        at = video->clock_time();
        return picker_text(*window) == test_support::local_text(z, at);
    });
    EXPECT_GE(at, first);
    EXPECT_LE(at, first + 3);
    // The date and time drawn on the picture (which Shot and Print copy) are those of the frame too.
    pump_until([&] {
        const overlay_tile t = video->tile(0);
        char text[80];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        return t.has_frame && text == test_support::local_text(z, video->clock_time());
    });
    driver::grab(window->m_hWnd, "ostrel_panel_mpeg4_backup");
}

} // namespace
