// The player's main window through the test driver: skin layout, buttons by company code, tooltips,
// speed clicks, snapping and dragging, maximise and restore, a missing skin or config.ini, and the
// open flow with its questions, dialogs and texts.
#include "ostrel_panel.h"
#include "ostrel_panel_fixture.h"
#include "ostrel_rig.h"
#include "ostrel_skin_ids.h"
#include "display_setup.h"
#include "watermark_check.h"

#include "test_support/file_contents.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "test_support/build_paths.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/setup_file.h"
#include "ui/show_state.h"
#include "ui/testing/driver.h"
#include "ui/tooltip.h"

#include "win/strconv.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using ui::testing::driver;

// Adds to the shared fixture the one gesture that several tests need. Each test calls open() to
// make the program folder and the window object, sets its dialog answers, then calls create(),
// which makes the window. The fixture's TearDown destroys the window and puts the monitor list
// back.
class OstrelPanel : public ostrel_panel_fixture {
protected:
    // A person's double click in the middle of the picture (the video window over the video area).
    void double_click_the_picture() {
        // A failed ASSERT in a helper leaves only the helper, not the calling test. With no video
        // window the click is skipped and the caller's own check of the restored state then fails
        // too.
        ASSERT_TRUE(window->controller().video_window());
        HWND video = window->controller().video_window()->m_hWnd;
        RECT client{};
        GetClientRect(video, &client);
        // Client coordinates start at 0, so half of right and bottom is the middle: 800, 450 when
        // the picture fills a 1600 by 900 window.
        driver::double_click_at(video, POINT{client.right / 2, client.bottom / 2});
    }
};

// One pass per company code, each with a new folder and window. The size, the video area and the
// waiting buttons must come out the same for each code, while 1012 and 1014 depend on it.
TEST_F(OstrelPanel, SkinLayoutAndButtonsByCompanyCode) {
    struct row {
        int company;
        bool watermark_button;
        bool screen_shot_button;
    };
    // Company 24 has both buttons, 0 has only the screen shot button, and 29, 46, 49 and 65 have
    // neither.
    for (const row& r : {row{24, true, true}, row{29, false, false}, row{46, false, false},
                         row{49, false, false}, row{65, false, false}, row{0, false, true}}) {
        SCOPED_TRACE(r.company);
        open(company_config(r.company));
        create();
        EXPECT_TRUE(window->skin_loaded());
        RECT rc{};
        GetWindowRect(window->m_hWnd, &rc);
        EXPECT_EQ(rc.right - rc.left, ostrel_skin::window_width);
        EXPECT_EQ(rc.bottom - rc.top, ostrel_skin::window_height);
        EXPECT_EQ(visible(1012), r.watermark_button);
        EXPECT_EQ(visible(1014), r.screen_shot_button);
        // These have nothing to act on until a file is open. 1008 must work from the start,
        // because it is the button that brings up the File dialog.
        for (int id : {1001, 1004, 1007, 1013, 1014})
            EXPECT_FALSE(IsWindowEnabled(window->button(id)->m_hWnd)) << id << " waits for a file";
        EXPECT_TRUE(IsWindowEnabled(window->button(1008)->m_hWnd));
        EXPECT_FALSE(IsWindowVisible(window->date_picker().m_hWnd));
        EXPECT_NE(window->controller().video_window(), nullptr);
        RECT area{};
        GetWindowRect(window->video_area(), &area);
        EXPECT_EQ(area.right - area.left, ostrel_skin::video_w);
        // After a maximise and a restore the company's buttons are as before.
        driver::click(window->button(1010)->m_hWnd);
        EXPECT_TRUE(IsZoomed(window->m_hWnd));
        // The video window exists without a file, so the double click has a target and restores
        // the window even though nothing was opened.
        double_click_the_picture();
        EXPECT_FALSE(IsZoomed(window->m_hWnd));
        EXPECT_EQ(visible(1012), r.watermark_button);
        EXPECT_EQ(visible(1014), r.screen_shot_button);
        if (r.company == 0)
            driver::grab(window->m_hWnd, "ostrel_panel");
        // open() replaces the folder before it replaces the window object, so the window has to be
        // destroyed here, while the program folder it was made from still exists.
        window->DestroyWindow();
    }
}

TEST_F(OstrelPanel, TooltipsNameEachButton) {
    open(company_config(0));
    create();
    EXPECT_EQ(window->tooltips().SendMessage(TTM_GETTOOLCOUNT), 14);
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = window->m_hWnd;
    // With TTF_IDISHWND the tool is identified by its window handle, not by a number. The parent
    // in hwnd and the handle in uId together pick the tool whose text is fetched.
    ti.uId = reinterpret_cast<UINT_PTR>(window->button(1008)->m_hWnd);
    ti.uFlags = TTF_IDISHWND;
    // The control copies the text into this buffer through lpszText. The 256 passed with
    // TTM_GETTEXT is the buffer's size in characters, so the two have to change together.
    WCHAR text[256] = {};
    ti.lpszText = text;
    window->tooltips().SendMessage(TTM_GETTEXT, 256, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(std::u16string(text), ostrel_program().text(20415));
    // Guards the comparison above, which would also hold if both the tooltip and the program's
    // text were empty.
    EXPECT_FALSE(std::u16string(text).empty());
}

TEST_F(OstrelPanel, SpeedClicks) {
    open(company_config(0));
    create();
    struct row {
        int position;
        int index;
        int step;
        const char16_t* label;
    };
    // The rows share one window, so each starts from the state the last one left. Position 4 gives
    // index 4 and a step of 5. Positions 0 and 9 lie outside the range and must leave index 8 and
    // a step of 60, and the last row shows that the speed can still come down to 1.
    for (const row& r : {row{4, 4, 5, u"x 5"}, row{8, 8, 60, u"x 60"}, row{0, 8, 60, u"x 60"},
                         row{9, 8, 60, u"x 60"}, row{1, 1, 1, u"x 1"}}) {
        SCOPED_TRACE(r.position);
        ::SendMessage(window->m_hWnd, WM_SLIDER_CLICK, static_cast<WPARAM>(r.position),
                      reinterpret_cast<LPARAM>(&window->speed_slider()));
        // SendMessage returns after the handler has run, so the results can be read at once
        // without pumping events.
        EXPECT_EQ(window->speed_index(), r.index);
        EXPECT_EQ(window->speed_step(), r.step);
        EXPECT_EQ(window->speed_label(), r.label);
    }
}

TEST_F(OstrelPanel, SnappingAndDraggingOnlyWhenNotMaximised) {
    // A single 1600 by 900 monitor fixes the edges that the snapping rows and the maximised size
    // are counted from, whatever screen the test runs on.
    ui::set_monitors({{RECT{0, 0, 1600, 900}, RECT{0, 0, 1600, 900}}});
    open(company_config(0));
    create();
    struct row {
        int x, y;
        int want_x, want_y;
    };
    // Each axis snaps by itself: 7, 50 becomes 0, 50. In the third row the window is put at 794,
    // 288. Being 800 by 620 it would end 6 short of the right edge and 8 past the bottom, so it
    // moves to 800, 280. At 300, 200 no edge is near and it stays.
    for (const row& r : {row{7, 50, 0, 50}, row{-9, -4, 0, 0}, row{1600 - 800 - 6, 900 - 620 + 8, 800, 280},
                         row{300, 200, 300, 200}}) {
        SCOPED_TRACE(r.x);
        SetWindowPos(window->m_hWnd, nullptr, r.x, r.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT rc{};
        GetWindowRect(window->m_hWnd, &rc);
        EXPECT_EQ(rc.left, r.want_x);
        EXPECT_EQ(rc.top, r.want_y);
    }
    // Answering HTCAPTION makes the system treat a press on the window's body as one on a title
    // bar, which is how a window without one is dragged. Maximised, the answer must differ, or the
    // full window could be pulled away from its place.
    EXPECT_EQ(::SendMessage(window->m_hWnd, WM_NCHITTEST, 0, 0), static_cast<LRESULT>(HTCAPTION));
    driver::click(window->button(1010)->m_hWnd);
    EXPECT_TRUE(window->maximized());
    EXPECT_NE(::SendMessage(window->m_hWnd, WM_NCHITTEST, 0, 0), static_cast<LRESULT>(HTCAPTION));
    RECT rc{};
    GetWindowRect(window->m_hWnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 1600);
    EXPECT_EQ(rc.bottom - rc.top, 900);
    RECT area{};
    GetWindowRect(window->video_area(), &area);
    EXPECT_EQ(area.right - area.left, 1600) << "the video fills the maximised window";
    // Runs over the whole range of button ids, so a button added inside that range is checked as
    // well.
    for (int id = first_button; id <= last_button; ++id)
        EXPECT_FALSE(visible(id));
    EXPECT_FALSE(IsWindowVisible(window->position_slider().m_hWnd));
    driver::grab(window->m_hWnd, "ostrel_panel_maximized");
    // A person's double click on the picture brings the window back.
    double_click_the_picture();
    EXPECT_FALSE(window->maximized());
    GetWindowRect(window->video_area(), &area);
    EXPECT_EQ(area.right - area.left, ostrel_skin::video_w);
    EXPECT_TRUE(visible(1001));
    EXPECT_TRUE(IsWindowVisible(window->position_slider().m_hWnd));
}

// Checks the maximised window by its pixels, not its rectangles: a video area of the right size
// could still leave parts of the skin or unpainted colour showing.
TEST_F(OstrelPanel, MaximisedWithNoFileShowsTheVideoAreaAcrossTheWindow) {
    ui::set_monitors({{RECT{0, 0, 1600, 900}, RECT{0, 0, 1600, 900}}});
    open(company_config(0));
    create();
    driver::click(window->button(1010)->m_hWnd);
    ASSERT_TRUE(window->maximized());
    QApplication::processEvents();
    // grab() saves the picture to a file and returns its path. The test reads that file back, so
    // the pixels checked are the ones a person can look at afterwards.
    const QImage shot(
        QString::fromStdString(driver::grab(window->m_hWnd, "ostrel_panel_maximised").string()));
    // Asserted, not just expected, because the pixel reads below need coordinates inside the
    // image. 1599, 899 is the last valid pixel of this size.
    ASSERT_EQ(shot.width(), 1600);
    ASSERT_EQ(shot.height(), 900);
    // Before a first picture the video window shows its dark background everywhere: none of the
    // skin's button strips below its window part and no unpainted window colour around it.
    struct spot {
        int x, y;
        const char* where;
    };
    for (const spot& s : {spot{5, 5, "title bar's place"}, spot{30, 600, "button strips"},
                          spot{400, 700, "button strips"}, spot{790, 755, "below the skin"},
                          spot{1200, 450, "right of the skin"}, spot{1599, 899, "far corner"}}) {
        SCOPED_TRACE(s.where);
        const QRgb c = shot.pixel(s.x, s.y);
        // The brightest of the three channels decides, so a strong single colour fails as surely
        // as white does. Up to 20 of 255 counts as the dark background.
        EXPECT_LE(std::max({qRed(c), qGreen(c), qBlue(c)}), 20) << std::hex << c;
    }
    int bright = 0;
    // Takes every fourth pixel each way, 400 by 225 or 90,000 samples, which catches anything
    // bright that lies between the named spots. Each comparison adds 0 or 1 to the count.
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            bright +=
                std::max({qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y)), qBlue(shot.pixel(x, y))}) > 20;
    EXPECT_EQ(bright, 0) << "pixels other than the video area's background";
    // Left by a double click on the picture, or by Escape as full screen is left elsewhere: the skin's
    // layout is back.
    const struct {
        // Used both for the trace and as the end of the saved picture's name, so it has to be fit
        // for a file name.
        const char* name;
        std::function<void()> act;
    } ways[] = {
        {"double_click", [&] { double_click_the_picture(); }},
        {"escape",
         [&] { EXPECT_TRUE(driver::press_key_at_focus(Qt::Key_Escape)) << "no window has the keys"; }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        // The first way finds the window still maximised from above. The second finds it restored
        // and has to maximise it again. The check is needed because the button is hidden while the
        // window is maximised.
        if (!window->maximized())
            driver::click(window->button(1010)->m_hWnd);
        ASSERT_TRUE(window->maximized());
        w.act();
        QApplication::processEvents();
        EXPECT_FALSE(window->maximized());
        EXPECT_TRUE(visible(1001));
        RECT rc{};
        GetWindowRect(window->m_hWnd, &rc);
        EXPECT_EQ(rc.right - rc.left, ostrel_skin::window_width);
        driver::grab(window->m_hWnd, std::string("ostrel_panel_restored_by_") + w.name);
    }
}

TEST_F(OstrelPanel, NoSkinMeansNoVideoWindowAndNoCommandLineOpen) {
    open(company_config(0), false);
    // The file named on the command line really exists, so when it is not opened the cause is the
    // missing skin and not a missing file.
    const std::string file = folder->backup("A_1_2_3.avi");
    window->set_command_line(std::u16string(file.begin(), file.end()));
    create();
    // There is no event to wait for when something must not happen. Twenty rounds of the event
    // loop give a pending open its chance to run before the checks.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(window->skin_loaded());
    EXPECT_EQ(window->controller().video_window(), nullptr);
    EXPECT_FALSE(window->opened_once());
    // A skin that is absent is passed over in silence, unlike a damaged one, which brings up an
    // error box.
    EXPECT_TRUE(d.message_boxes().empty());
}

// A skin cut short beside the program: the box that names it is an error, captioned as one.
TEST_F(OstrelPanel, ADamagedSkinIsToldAsAnError) {
    // Opened without a skin so that the shortened copy put in below is the only one in the folder.
    // It has to be there before create(), during which the skin is read and the box appears.
    open(company_config(0), false);
    const std::string good = test_support::read_file(std::string(DURVEL_BIN_DIR) + "/ostrel.skn");
    folder->dir.put("ostrel.skn", good.substr(0, good.size() / 3));
    create();
    EXPECT_TRUE(window->skin_damaged());
    ASSERT_EQ(d.message_boxes().size(), 1u);
    const auto& box = d.message_boxes()[0];
    EXPECT_NE(box.text.find(u"is damaged"), std::u16string::npos);
    EXPECT_EQ(box.icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(box.caption, u"Error");
    EXPECT_TRUE(std::filesystem::exists(box.picture)) << "the box as a person saw it";
}

TEST_F(OstrelPanel, NoConfigIniGivesTheDefaults) {
    open("");
    // Read before create(), so these defaults are already in force once the folder has been given
    // and do not depend on the window being made.
    EXPECT_EQ(ostrel_program().company_code, 0);
    EXPECT_EQ(ostrel_program().watermark_switch, 0);
    create();
    WCHAR title[64] = {};
    GetWindowText(window->m_hWnd, title, 64);
    EXPECT_EQ(std::u16string(title), u"Ostrel");
    EXPECT_FALSE(visible(1012));
}

TEST_F(OstrelPanel, CommandLineOpenFlowInOrder) {
    open(company_config(0, 1));
    const std::string file = folder->backup("X_AA_BB_CC.avi");
    window->set_command_line(u"" + std::u16string(file.begin(), file.end()));
    std::size_t boxes_before_setup = 0;
    // Answers are used in the order the boxes appear: Yes to the watermark question, then OK to
    // its result. They are set before create() because the boxes come up while the program is
    // running its own open flow.
    d.answer_message_boxes({IDYES, IDOK});
    // Runs while Display Setup is on the screen. Counting the boxes here, not after the open, is
    // what proves their order; at the end the count would be 2 in either case.
    d.on_dialog(IDD_DISPLAY_SETUP, [&](HWND h) {
        boxes_before_setup = d.message_boxes().size();
        driver::click(driver::control(h, IDC_DEINTERLACE));
        driver::click(driver::control(h, IDOK));
    });
    create();
    pump_until([&] { return window->opened_once() && window->controller().frames_shown() > 3; });
    ASSERT_EQ(d.message_boxes().size(), 2u);
    // The question asks and the answer informs: neither is captioned a warning.
    EXPECT_EQ(d.message_boxes()[0].text, ostrel_program().text(30101));
    EXPECT_EQ(d.message_boxes()[0].buttons(), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_EQ(d.message_boxes()[0].caption, u"Confirm");
    EXPECT_EQ(d.message_boxes()[1].text, ostrel_program().text(30097)) << "an intact file is announced";
    EXPECT_EQ(d.message_boxes()[1].icon(), static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(d.message_boxes()[1].caption, u"Information");
    EXPECT_EQ(boxes_before_setup, 2u) << "the question and the check's result come before Display Setup";
    EXPECT_EQ(ostrel_program().interlace, 0);
    EXPECT_EQ(window->file_name(), u"X_AA_BB_CC.avi");
    EXPECT_EQ(window->total_text(), u"Total: 00:00:02");
    // Widening char by char gives the right UTF-16 only for ASCII paths, as here. Names with other
    // bytes go through win::file_name_to_u16.
    const std::string where = folder->folder();
    // The second and third parts of the name, AA and BB, go into the log's name, and X and CC do
    // not. Folder and name are joined without a separator, so folder() has to end in one.
    EXPECT_EQ(window->pos_file(), std::u16string(where.begin(), where.end()) + u"pos_log_AA_BB.txt");
    EXPECT_TRUE(IsWindowVisible(window->date_picker().m_hWnd));
    EXPECT_TRUE(IsWindowEnabled(window->button(1004)->m_hWnd));
    EXPECT_EQ(window->controller().engine_state(), playback_engine::forward);
    EXPECT_EQ(window->segments().segments().size(), 1u);
    EXPECT_FALSE(visible(1012));
    driver::grab(window->m_hWnd, "ostrel_panel_playing");
}

// A minute-long backup whose index was cut a third in: the window shows its whole length, its watermark
// is found changed, and played from near its end it reaches its last picture.
TEST_F(OstrelPanel, AFileWhoseIndexWasCutShowsAndPlaysAllOfIt) {
    open(company_config(0, 1));
    const std::string file = folder->backup_with_cut_index("X_AA_BB_CC.avi");
    // The pictures' headers, as the file holds them.
    backup_gen::options o = ostrel_folder::minute_of_mpeg4();
    // Only times are compared below, so the plan is made without picture data. It has to keep the
    // other options of the backup, or its last header would not be that of the file's last
    // picture.
    o.payload = backup_gen::payload_kind::none;
    const std::vector<backup_gen::sample> samples = backup_gen::plan(o);
    ASSERT_EQ(samples.size(), 610u);
    window->set_command_line(std::u16string(file.begin(), file.end()));
    // Three boxes here: the notice about the index, the watermark question, then its result. The
    // notice comes first, so the Yes moves to second place.
    d.answer_message_boxes({IDOK, IDYES, IDOK});
    d.on_dialog(IDD_DISPLAY_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
    create();
    pump_until([&] { return window->opened_once() && window->controller().frames_shown() > 3; });
    ASSERT_EQ(d.message_boxes().size(), 3u);
    EXPECT_EQ(d.message_boxes()[0].text,
              u"This file's index is cut short or damaged (a copy that stopped short, or a "
              u"damaged disk). Every whole picture it holds plays.")
        << "the cut index is told as such";
    EXPECT_EQ(d.message_boxes()[2].text, ostrel_program().text(30098)) << "its watermark finds it changed";
    EXPECT_EQ(window->total_text(), u"Total: 00:01:00");
    _sDVR_TIMEZONE tz{};
    ASSERT_TRUE(window->controller().file_timezone(tz));
    // picker_time() turns the picker's local time into GMT through xtime, so the file's zone must
    // be set first. This test opens the file by itself and does not get that from
    // open_command_line.
    xtime.setTimezone(tz);

    // A click on the slider's last twentieth plays on from there to the end of the file.
    HWND slider = window->position_slider().m_hWnd;
    RECT client{};
    ::GetClientRect(slider, &client);
    // 19/20 of the slider's width stands for about 57 of the 60 seconds. The wait that follows
    // allows 6 seconds before the last picture, which leaves room for the rounding of the slider
    // and the seek.
    driver::click_at(slider, POINT{client.right * 19 / 20, client.bottom / 2});
    pump_until(
        [&] { return picker_time() >= static_cast<std::int32_t>(samples.back().header.gmt_time) - 6; });
    // The playback thread ends there and the window shows itself paused.
    pump_until([&] {
        // The thread ends first and the window hears of it through a message, so both are waited
        // for. With the first condition alone the picker could still lack the last update.
        return !window->controller().engine().is_playing() && window->button(1003)->get_checked() != 0;
    });
    const _sZRV_FRAME_HEADER& last = samples.back().header;
    EXPECT_EQ(picker_time(), static_cast<std::int32_t>(last.gmt_time));
    _sDVR_DTIME at{};
    ASSERT_TRUE(window->controller().current_dtime(at));
    // Several pictures share a second, so the matching time above does not yet single out the last
    // one. The count within the second does.
    EXPECT_EQ(at.subsecond, last.count_5ms) << "the last picture is the one shown";
    driver::grab(window->m_hWnd, "ostrel_panel_cut_index");
}

// A Linux file name is bytes: a backup whose name is not UTF-8 opens from the command line as it is
// (the program takes it so), its watermark checks, and its name shows with what it cannot show replaced.
struct name_case {
    // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores. That is why it is kept apart from the file name, whose bytes would not be
    // allowed.
    const char* test;
    std::string name;
    std::u16string shown;
};
class OstrelPanelNames : public ostrel_panel_fixture, public ::testing::WithParamInterface<name_case> {};

TEST_P(OstrelPanelNames, AFileWhoseNameIsNotUtf8OpensAsItIsAndShowsWhatItCan) {
    open(company_config(0, 1));
    const std::string file = folder->backup(GetParam().name);
    // Copying char by char would not do here: bytes above 0x7F need a conversion from which the
    // program can get the same bytes back to find the file on disk.
    window->set_command_line(win::file_name_to_u16(file));
    d.answer_message_boxes({IDYES, IDOK});
    d.on_dialog(IDD_DISPLAY_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
    create();
    // Looks for the box that reports a failed open. Waiting for either outcome lets a refused file
    // fail at once with its own message instead of running into the wait limit.
    const auto refused = [&] {
        const auto& boxes = d.message_boxes();
        return std::any_of(boxes.begin(), boxes.end(),
                           [](const auto& box) { return box.text == ostrel_program().text(30095); });
    };
    pump_until([&] { return window->opened_once() || refused(); });
    ASSERT_FALSE(refused()) << "the file could not be opened";
    ASSERT_EQ(d.message_boxes().size(), 2u);
    EXPECT_EQ(d.message_boxes()[1].text, ostrel_program().text(30097)) << "its watermark checks";
    EXPECT_EQ(window->file_name(), GetParam().shown);
}

// Each byte that cannot be shown gives one U+FFFD, so ff fe gives two and e9 gives one. A hex
// escape swallows all hex digits after it; here the dot ends it, but a name going on with a letter
// from a to f would have to be split.
INSTANTIATE_TEST_SUITE_P(Names, OstrelPanelNames,
                         ::testing::Values(name_case{"bytes_ff_fe", "bad\xff\xfe.avi",
                                                     u"bad\ufffd\ufffd.avi"},
                                           name_case{"latin1_e9", "latin\xe9.avi", u"latin\ufffd.avi"}),
                         [](const auto& info) { return std::string(info.param.test); });

TEST_F(OstrelPanel, NoWatermarkQuestionForCompany24AndAFailedOpenIsReported) {
    open(company_config(24, 1));
    const std::string file = folder->backup("plain.avi");
    // No message box answers are set, though the watermark switch is on: for company 24 the
    // question must not appear, and Display Setup is the only dialog to answer.
    d.on_dialog(IDD_DISPLAY_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
    create();
    EXPECT_TRUE(window->open_file(std::u16string(file.begin(), file.end()), false));
    EXPECT_TRUE(d.message_boxes().empty());
    const std::string where = folder->folder();
    // plain.avi has no underscores, so both fields are empty and only the two separators remain in
    // the log's name.
    EXPECT_EQ(window->pos_file(), std::u16string(where.begin(), where.end()) + u"pos_log__.txt");
    folder->dir.put("broken.avi", "RIFF not really");
    const std::string broken = folder->dir / "broken.avi";
    EXPECT_FALSE(window->open_file(std::u16string(broken.begin(), broken.end()), false));
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, ostrel_program().text(30095));
    EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(d.message_boxes()[0].caption, u"Error");
    EXPECT_TRUE(IsWindowEnabled(window->button(1004)->m_hWnd)) << "controls stay enabled after a first open";
}

// The window's texts: a backup's whole name (the longest form the viewer writes), the total of a whole
// file and of one whose saving ended early, and the speed fit their places in the window's text font,
// and no place overlaps another or a control.
TEST_F(OstrelPanel, TheTextsShowWholeBesideTheControls) {
    const std::string name = "NB_D02_C03_110805093000_110805104500_(GMT+00.00 Europe_London).avi";
    const struct {
        const char* picture;
        bool incomplete;
        std::u16string total;
    } rows[] = {
        {"ostrel_panel_long_name", false, u"Total: 00:00:03"},
        {"ostrel_panel_incomplete", true, u"Total: 00:00:03 (incomplete)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picture);
        open(company_config(0));
        const std::string file = row.incomplete ? folder->ended_early(name, 4) : folder->backup(name, 4);
        d.on_dialog(IDD_DISPLAY_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
        // Set before the click, because the dialog opens and is answered inside it. The open is
        // complete when the click returns, so opened_once() needs no pumping.
        d.answer_file_dialogs({std::u16string(file.begin(), file.end())});
        create();
        driver::click(window->button(1008)->m_hWnd); // File
        ASSERT_TRUE(window->opened_once());
        EXPECT_EQ(window->file_name(), std::u16string(name.begin(), name.end()));
        EXPECT_EQ(window->file_incomplete(), row.incomplete);
        EXPECT_EQ(window->total_text(), row.total);
        window->on_speed_click(8); // the widest speed text

        // The texts are measured with the font the window draws them in, selected into its own
        // device context. Any other font would give extents that say nothing about the fit.
        HDC dc = GetDC(window->m_hWnd);
        HFONT font = ostrel_panel::create_text_font();
        HGDIOBJ old = SelectObject(dc, font);
        std::vector<RECT> places;
        for (const auto& [record, text] : {std::pair{ostrel_skin::name_text, window->file_name()},
                                           std::pair{ostrel_skin::total_text, window->total_text()},
                                           std::pair{ostrel_skin::speed_text, window->speed_label()}}) {
            SCOPED_TRACE(record);
            skin_layout_record r{};
            ASSERT_TRUE(window->skin().find_control(static_cast<std::uint16_t>(record), r));
            SIZE extent{};
            GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            EXPECT_LE(extent.cx, r.width);
            EXPECT_LE(extent.cy, r.height);
            places.push_back(RECT{r.x, r.y, r.x + r.width, r.y + r.height});
        }
        // A font must not be deleted while it is selected into a device context, so the old one
        // goes back first. The font from create_text_font belongs to the caller.
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(window->m_hWnd, dc);

        // Right and bottom edges are exclusive: a place ending at 100 and one starting at 100 only
        // touch and do not count as overlapping.
        const auto overlap = [](const RECT& a, const RECT& b) {
            return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        };
        for (std::size_t i = 0; i < places.size(); ++i) {
            for (std::size_t j = i + 1; j < places.size(); ++j)
                EXPECT_FALSE(overlap(places[i], places[j])) << i << " and " << j;
            for (HWND child = GetWindow(window->m_hWnd, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (!IsWindowVisible(child))
                    continue;
                RECT rc{};
                GetWindowRect(child, &rc);
                // GetWindowRect gives screen coordinates while the text places are relative to the
                // window. The rectangle is converted as two points, its top left and bottom right
                // corners.
                MapWindowPoints(nullptr, window->m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
                EXPECT_FALSE(overlap(places[i], rc)) << i << " and control " << GetDlgCtrlID(child);
            }
        }
        window->on_pause();
        QApplication::processEvents();
        driver::grab(window->m_hWnd, row.picture);
        window->DestroyWindow();
    }
}

// The File dialog starts in the save folder of the setup.bin the viewer reads for this user: their
// own once they have one, else the one beside the programs; never one of the folder the player was
// started from.
TEST_F(OstrelPanel, TheOpenDialogStartsInTheSaveFolderOfThisUsersSettings) {
    open(company_config(0));
    const test_support::temp_folder user("ostrel_user"), started_in("ostrel_started_in");
    ::setenv("XDG_CONFIG_HOME", user.path().c_str(), 1);
    const auto write_setup = [](const std::string& path, const std::u16string& folder) {
        client_settings settings{};
        viewer::set_client_defaults(settings, 0);
        viewer::store_text(settings.save_folder, viewer::save_folder_units, folder);
        ASSERT_TRUE(viewer::save_setup_file(path, settings, nullptr));
    };
    // The two files name different folders, so the folder the dialog starts in tells which of them
    // was read.
    write_setup(viewer::setup_file_path(folder->folder()), u"/srv/programs/");
    write_setup(started_in / "setup.bin", u"/srv/started-in/");
    // Started from a folder of its own, as a desktop starts it from the user's home.
    struct started_from {
        // Initialised before the constructor's body changes the directory, so it holds the old
        // one. The destructor goes back even when an ASSERT leaves the test early. Declared after
        // the temporary folders, the object is destroyed before them, so the process has left the
        // folder by then.
        std::filesystem::path before = std::filesystem::current_path();
        explicit started_from(const std::string& folder) { std::filesystem::current_path(folder); }
        ~started_from() { std::filesystem::current_path(before); }
    } cwd(started_in.path());
    create();
    struct row {
        const char* what;
        const char16_t* own; // this user's setup.bin names it; none when null
        const char16_t* starts_in;
    };
    // The order matters: the second row writes the user's own setup.bin, which stays, so the row
    // without one has to come first. The same window serves both, which shows that the settings
    // are read again at each File click.
    for (const row& r : {row{"a user without settings of their own", nullptr, u"/srv/programs/"},
                         row{"a user with their own", u"/srv/own/", u"/srv/own/"}}) {
        SCOPED_TRACE(r.what);
        if (r.own != nullptr) {
            std::filesystem::create_directories(user / "durvel");
            write_setup(viewer::user_setup_file_path(), r.own);
        }
        d.answer_file_dialogs({u""});
        driver::click(window->button(1008)->m_hWnd); // File
        ASSERT_FALSE(d.file_dialogs().empty());
        EXPECT_EQ(d.file_dialogs().back().initial_dir, r.starts_in);
    }
}

TEST(OstrelNames, PointOfSaleFieldsAndSetupBinFolder) {
    struct row {
        const char16_t* name;
        const char16_t* a;
        const char16_t* b;
    };
    // A field counts only when an underscore closes it. In X_A_B the A is closed and the B is not,
    // so b stays empty; in X_A.avi not even A is closed.
    for (const row& r : {row{u"X_A_B_C.avi", u"A", u"B"}, row{u"plain.avi", u"", u""},
                         row{u"X_A.avi", u"", u""}, row{u"X_A_B", u"A", u""}}) {
        std::u16string a, b;
        ostrel_panel::pos_fields(r.name, a, b);
        EXPECT_EQ(a, r.a);
        EXPECT_EQ(b, r.b);
    }
    test_support::temp_folder dir("ostrel_setup");
    std::u16string deep = u"/srv";
    // Each round adds 10 units to the first 4, so the path ends at 1504 units or 3008 bytes, which
    // fits in the block behind its 32 leading bytes.
    while (deep.size() < 1500)
        deep += u"/s\u00e9ance_\u4f1a\u8bae";
    // The length of the skipped part decides where the folder starts. 7 puts it at an odd offset,
    // 2 + 7 + 32 = 41, and 300 needs both length bytes: 0x2C, then 0x01.
    for (int n : {0, 7, 300}) {
        // A folder as long as the field holds comes whole, characters outside ASCII too.
        for (const std::u16string& folder : {std::u16string(u"/srv/saves"), deep}) {
            SCOPED_TRACE(testing::Message() << n << " " << folder.size());
            std::string bytes;
            bytes.push_back(static_cast<char>(n & 0xFF));
            bytes.push_back(static_cast<char>(n >> 8));
            bytes.append(static_cast<std::size_t>(n), 'p'); // the skipped part (a password among it)
            std::string block(4256, '\0');
            // Writes UTF-16 with the low byte first: U+4F1A becomes 1A 4F. The block is filled
            // with zeros, so the unit after the last one ends the text.
            for (std::size_t i = 0; i < folder.size(); ++i) {
                block[32 + 2 * i] = static_cast<char>(folder[i] & 0xFF);
                block[33 + 2 * i] = static_cast<char>(folder[i] >> 8);
            }
            dir.put("setup.bin", bytes + block);
            EXPECT_EQ(ostrel_panel::setup_bin_folder(dir / "setup.bin"), folder);
        }
    }
    // A file that is not there gives an empty folder, not an error.
    EXPECT_EQ(ostrel_panel::setup_bin_folder(dir / "missing.bin"), u"");
}

} // namespace
