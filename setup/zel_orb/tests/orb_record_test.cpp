// The ORB record page inside its main dialog, over NTSC and PAL records: what it shows of the record
// and what OK writes back, the frame budget and its warning, the hour clamps, the enabling rules, and
// the schedule and motion-area editors it opens on the camera's own bytes.
#include "orb_fixture.h"

#include "setup/motion_area_editor.h"
#include "setup_testing/fake_picture_source.h"
#include "zuDrawInterface.h"
#include "zel_orb/zuRSetupORBRecordTableDlg.h"

#include <cstring>

using namespace orb_testing;

namespace {

// Replaces the numbered texts of the budget and its warning with ones that have a %d, so that the
// tests can read the number the page puts in.
class OrbRecord : public orb_test {
protected:
    void SetUp() override {
        // The base comes first, since it opens the application and builds the table that the next
        // line replaces. The two texts go in last, because a table built after them would not keep
        // them for certain.
        orb_test::SetUp();
        texts.emplace(std::initializer_list<int>{20078, 30048});
        theSetupApp().texts.insert(20078, u"Left %d");
        theSetupApp().texts.insert(30048, u"Over %d");
    }
    // Runs the main dialog, acts on the record page, then ends with OK.
    INT_PTR on_record_page(setup_testing::record_builder& record, const std::function<void(HWND)>& steps) {
        // No tab is clicked, as the main dialog starts on the record page.
        return run_main(record, [&](zuRSetupORBMainDlg& dlg, HWND h) {
            steps(dlg.recordPage().m_hWnd);
            driver::click(driver::control(h, IDOK));
        });
    }
};

TEST_F(OrbRecord, ListsAndValuesFollowTheVideoSystem) {
    struct system_case {
        bool pal;
        std::vector<std::u16string> sizes;
        std::vector<std::u16string> rates;
    };
    const system_case cases[] = {
        {false, {u"352 x 240", u"704 x 240", u"704 x 480"}, {u"1", u"2", u"3", u"7", u"10", u"15", u"30"}},
        {true, {u"352 x 288", u"704 x 288", u"704 x 576"}, {u"1", u"2", u"3", u"6", u"8", u"13", u"25"}},
    };
    for (const system_case& c : cases) {
        SCOPED_TRACE(c.pal ? "PAL" : "NTSC");
        auto record = orb_record(c.pal);
        // Size 3 and rate 9 are codes that no list entry has; the others test the ends of the
        // lists. The stored stop hours 23 and 0 must read 24 and 1, one more than the byte.
        record.set_u8("record.size", 4, 0).set_u8("record.size", 3, 3);
        record.set_u8("record.rate", 30, 0).set_u8("record.rate", 9, 2).set_u8("record.rate", 1, 3);
        record.set_u8("record.timer_stop", 23, 1).set_u8("event_record.alarm_stop", 0, 2);
        record.set_u8("event_record.post_motion", 120).set_u8("event_record.post_alarm", 7);
        const bytes before = record.bytes();
        std::vector<std::u16string> sizes, rates;
        std::u16string size0, rate0, stop1, alarmStop2, postMotion, budget;
        int size3 = 0, rate2 = 0, postAlarm = 0;
        EXPECT_EQ(on_record_page(record,
                                 [&](HWND page) {
                                     for (int i = 0; i < item_count(page, 1173); ++i)
                                         sizes.push_back(item_text(page, 1173, i));
                                     for (int i = 0; i < item_count(page, 1180); ++i)
                                         rates.push_back(item_text(page, 1180, i));
                                     size0 = shown_item(page, 1173);
                                     rate0 = shown_item(page, 1177);
                                     size3 = selection(page, 1176);
                                     rate2 = selection(page, 1179);
                                     stop1 = text_of(page, 1166);
                                     alarmStop2 = text_of(page, 1191);
                                     postMotion = shown_item(page, 1228);
                                     postAlarm = selection(page, 1227);
                                     budget = text_of(page, 1195);
                                 }),
                  IDOK);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(rates, c.rates);
        EXPECT_EQ(size0, c.sizes[2]);
        // The two rate lists match by position: code 30 is the seventh entry, shown as 30 under
        // NTSC and as 25 under PAL.
        EXPECT_EQ(rate0, c.rates[6]) << "the record keeps the NTSC code 30";
        EXPECT_EQ(size3, CB_ERR);
        EXPECT_EQ(rate2, CB_ERR);
        EXPECT_EQ(stop1, u"24");
        EXPECT_EQ(alarmStop2, u"1");
        EXPECT_EQ(postMotion, u"120");
        EXPECT_EQ(postAlarm, CB_ERR);
        // 4 x 30 (25) + 2 x 2 frames; camera 3 has no rate and camera 4 no size: they weigh nothing.
        const int load = 4 * (c.pal ? 25 : 30) + 2 * 2;
        EXPECT_EQ(budget, u"Left " + win::utf8_to_u16(std::to_string((c.pal ? 103 : 123) - load)));
        EXPECT_EQ(changed(before, record.bytes()), strings{}) << "bytes no list shows stay as they were";
    }
}

TEST_F(OrbRecord, ChoicesAreStoredAsTheRecordCodesThem) {
    struct store_case {
        const char* name;
        bool pal;
        int control;
        int index;
        const char* field;
        std::size_t element;
        int stored;
    };
    // A row names the list, the index picked in it, and the field and byte expected to change.
    // Sizes are stored as 1, 2 and 4 for indexes 0 to 2, PAL rates as the NTSC code at the same
    // position, the times after an event as seconds, and the times before it and the sensitivity
    // as the plain index.
    const store_case cases[] = {
        {"size 352 wide", false, 1174, 0, "record.size", 1, 1},
        {"size 704 x 288", true, 1175, 1, "record.size", 2, 2},
        {"size 704 x 480", false, 1176, 2, "record.size", 3, 4},
        {"NTSC rate 10", false, 1178, 4, "record.rate", 1, 10},
        {"PAL rate 6 is code 7", true, 1177, 3, "record.rate", 0, 7},
        {"PAL rate 8 is code 10", true, 1177, 4, "record.rate", 0, 10},
        {"PAL rate 25 is code 30", true, 1177, 6, "record.rate", 0, 30},
        {"quality", false, 1184, 3, "record.quality", 3, 3},
        {"post-alarm 180 s", false, 1227, 7, "event_record.post_alarm", 0, 180},
        {"post-motion 5 s", true, 1228, 0, "event_record.post_motion", 0, 5},
        {"pre-alarm index", false, 1144, 5, "event_record.pre_alarm", 0, 5},
        {"pre-motion index", false, 1145, 0, "event_record.pre_motion", 0, 0},
        {"sensitivity 10", false, 424, 9, "event_record.sensitivity", 3, 9},
        {"alarm record", false, 1152, 0, "event_record.alarm_on", 2, 0},
        {"motion", false, 1146, 1, "event_record.motion_on", 1, 1},
        {"region", false, 1136, 1, "event_record.region", 3, 1},
        {"timer mode", false, 1125, 1, "record.timer_mode", 3, 1},
    };
    for (const store_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = orb_record(c.pal);
        // Start from the other end of each list so that every choice changes its byte.
        record.set_u8("record.size", 4, 1).set_u8("record.size", 1, 2).set_u8("record.size", 1, 3);
        record.set_le32("record.quality", 0, 3);
        record.set_u8("event_record.post_alarm", 5).set_u8("event_record.post_motion", 180);
        record.set_u8("event_record.pre_alarm", 0).set_u8("event_record.pre_motion", 4);
        // The region and, below, the timer mode start at 0 and are picked as 1. The other
        // direction would open an editor, for which this test has no handler.
        record.set_u8("event_record.sensitivity", 0, 3).set_u8("event_record.region", 0, 3);
        record.set_u8("event_record.motion_on", 0, 1).set_u8("event_record.alarm_on", 1, 2);
        record.set_u8("record.timer_mode", 0, 3);
        // The load here is 1x1 + 4x2 + 1x3 + 1x7 = 19 of 123 under NTSC and 18 of 103 under PAL,
        // so no size or rate in the table runs into the budget and gets refused.
        const bytes before = record.bytes();
        EXPECT_EQ(on_record_page(record,
                                 [&](HWND page) { driver::pick(driver::control(page, c.control), c.index); }),
                  IDOK);
        const std::string field = std::string(c.field) + "[" + std::to_string(c.element) + "]";
        // The times before and after an event exist once in the record, and the list of changes
        // names them without an index, whereas a camera's field reads like record.size[1].
        const bool single = std::string(c.field).find("pre_") != std::string::npos ||
                            std::string(c.field).find("post_") != std::string::npos;
        EXPECT_EQ(changed(before, record.bytes()), strings{single ? std::string(c.field) : field})
            << told(before, record.bytes());
        const std::size_t at = record.offset(c.field, c.element);
        // The quality takes four bytes, low byte first; its two lower bytes are enough for the
        // values 0 to 3.
        const int value = std::string(c.field) == "record.quality"
                              ? static_cast<int>(record.bytes()[at] | record.bytes()[at + 1] << 8)
                              : record.bytes()[at];
        EXPECT_EQ(value, c.stored);
    }
}

TEST_F(OrbRecord, TypedHoursAreClampedWhenTheEditLosesTheFocusAndStopsStoredLessOne) {
    struct hour_case {
        int edit;
        std::u16string typed;
        std::u16string shown;
        const char* field;
        std::size_t camera;
        int stored;
    };
    // Start hours run from 0 to 23 and are stored as typed; stop hours run from 1 to 24 and are
    // stored less one. So 25 becomes 24 in the edit and 23 in the record, 0 becomes 1 and is
    // stored as 0, and a start of 30 becomes 23. Every row ends on a byte that differs from the
    // fixture's.
    const hour_case cases[] = {
        {1165, u"0", u"1", "record.timer_stop", 0, 0},
        {1166, u"25", u"24", "record.timer_stop", 1, 23},
        {1192, u"24", u"24", "event_record.alarm_stop", 3, 23},
        {1161, u"30", u"23", "record.timer_start", 0, 23},
        {1187, u"-3", u"0", "event_record.alarm_start", 2, 0},
        {1189, u"12", u"12", "event_record.alarm_stop", 0, 11},
    };
    for (const hour_case& c : cases) {
        SCOPED_TRACE(c.edit);
        auto record = orb_record();
        const bytes before = record.bytes();
        std::u16string shown;
        EXPECT_EQ(on_record_page(record,
                                 [&](HWND page) {
                                     // The focus goes to the first size list, a control that has
                                     // no check of its own on the hours. The text is read after
                                     // that, when the clamp has already been put into the edit.
                                     type_and_leave(page, c.edit, c.typed, 1173);
                                     shown = text_of(page, c.edit);
                                 }),
                  IDOK);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(changed(before, record.bytes()),
                  strings{std::string(c.field) + "[" + std::to_string(c.camera) + "]"})
            << told(before, record.bytes());
        EXPECT_EQ(record.bytes()[record.offset(c.field, c.camera)], c.stored);
    }
}

TEST_F(OrbRecord, FrameBudgetRefusesAChoiceBeyondItAndAcceptsExactlyZero) {
    // NTSC: four cameras at 704 x 480 and 7 frames leave 123 - 112 = 11; 10 frames for one is one too many.
    auto record = orb_record();
    for (std::size_t c = 0; c < 4; ++c)
        record.set_u8("record.size", 4, c).set_u8("record.rate", 7, c);
    bytes before = record.bytes();
    // The warning is modal, so its answer must be waiting before the pick that brings it up.
    d.answer_message_boxes({IDOK});
    std::u16string budgetBefore, budgetAfter, rateAfter;
    EXPECT_EQ(on_record_page(record,
                             [&](HWND page) {
                                 budgetBefore = text_of(page, 1195);
                                 // Index 4 is 10 frames: 3 x 28 + 4 x 10 = 124, one above 123,
                                 // hence the -1 in the warning.
                                 driver::pick(driver::control(page, 1178), 4);
                                 budgetAfter = text_of(page, 1195);
                                 rateAfter = shown_item(page, 1178);
                             }),
              IDOK);
    EXPECT_EQ(budgetBefore, u"Left 11");
    ASSERT_EQ(d.message_boxes().size(), 1u);
    EXPECT_EQ(d.message_boxes()[0].text, u"Over -1");
    EXPECT_EQ(d.message_boxes()[0].caption, T(10058));
    EXPECT_EQ(d.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
    // A refused choice is undone on the page at once: the list is back at 7 and the budget at 11,
    // so the OK that follows has nothing new to save.
    EXPECT_EQ(rateAfter, u"7");
    EXPECT_EQ(budgetAfter, u"Left 11");
    EXPECT_EQ(changed(before, record.bytes()), strings{});

    // PAL: four cameras at 704 x 576 and 6 frames leave 103 - 96 = 7.
    auto pal = orb_record(true);
    for (std::size_t c = 0; c < 4; ++c)
        pal.set_u8("record.size", 4, c).set_u8("record.rate", 7, c);
    std::u16string palBudget;
    on_record_page(pal, [&](HWND page) { palBudget = text_of(page, 1195); });
    EXPECT_EQ(palBudget, u"Left 7");

    // 4 x 30 + 1 x 3 = 123 exactly: accepted without a word.
    auto full = orb_record();
    // Before the pick the load is 4 x 30 + 1 x 2 = 122. Cameras 3 and 4 are taken out of the sum
    // by a rate and a size that no list has.
    full.set_u8("record.size", 4, 0).set_u8("record.rate", 30, 0);
    full.set_u8("record.size", 1, 1).set_u8("record.rate", 2, 1);
    full.set_u8("record.rate", 9, 2).set_u8("record.size", 5, 3);
    before = full.bytes();
    // Drops the warning of the first part, so that the check for an empty list below speaks of
    // this run alone.
    d.clear_message_boxes();
    std::u16string fullBudget;
    on_record_page(full, [&](HWND page) {
        // Moves camera 2 from 2 to 3 frames, which brings the rest to 0. A choice is refused only
        // when the rest falls below zero.
        driver::pick(driver::control(page, 1178), 2);
        fullBudget = text_of(page, 1195);
    });
    EXPECT_TRUE(d.message_boxes().empty());
    EXPECT_EQ(fullBudget, u"Left 0");
    EXPECT_EQ(changed(before, full.bytes()), strings{"record.rate[1]"});
    EXPECT_EQ(full.bytes()[full.offset("record.rate", 1)], 3);
}

TEST_F(OrbRecord, TimerModeZeroOpensTheCamerasScheduleAndGreysItsHours) {
    auto record = orb_record();
    const bytes before = record.bytes();
    int opened = 0;
    std::vector<BYTE> handed;
    d.on_dialog(IDD_ORB_RECORD_TABLE, [&](HWND t) {
        ++opened;
        // FromHandlePermanent gives the dialog's own C++ object, never a temporary wrapper, so the
        // cast succeeds only if the window really is the schedule editor.
        auto* table = dynamic_cast<zuRSetupORBRecordTableDlg*>(CWnd::FromHandlePermanent(t));
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < zuRSetupORBRecordTableDlg::CELLS; ++i)
            handed.push_back(table->cell(i));
        driver::click(driver::control(t, IDCANCEL));
    });
    std::vector<bool> greyed, restored;
    EXPECT_EQ(on_record_page(record,
                             [&](HWND page) {
                                 // The pick returns once the editor has been cancelled. The hours
                                 // of camera 2, ids 1162 and 1166, are greyed all the same: the
                                 // rule follows the list's choice, not how the editor ended.
                                 driver::pick(driver::control(page, 1123), 0);
                                 for (int id : {1161, 1162, 1163, 1164, 1165, 1166, 1167, 1168})
                                     greyed.push_back(enabled(page, id));
                                 // Returns the list to the stored value 1. Without this the main
                                 // dialog's OK would save the 0 and the final check for no changes
                                 // would fail.
                                 driver::pick(driver::control(page, 1123), 1);
                                 for (int id : {1162, 1166})
                                     restored.push_back(enabled(page, id));
                             }),
              IDOK);
    EXPECT_EQ(opened, 1) << "index 1 opens nothing";
    const std::size_t at = record.offset("timer_schedules", 1);
    EXPECT_EQ(at, 208u);
    // The editor has to receive the 168 bytes of camera 2, from offset 208 on; another camera's
    // schedule would not match.
    EXPECT_EQ(handed, bytes(before.begin() + 208, before.begin() + 208 + 168));
    EXPECT_EQ(greyed, (std::vector<bool>{true, false, true, true, true, false, true, true}));
    EXPECT_EQ(restored, (std::vector<bool>{true, true}));
    EXPECT_EQ(changed(before, record.bytes()), strings{}) << "the editor's Cancel writes nothing";
}

TEST_F(OrbRecord, TimerRecordZeroGreysThatCamerasMotionRow) {
    auto record = orb_record();
    // Camera 1 is already off in the record, yet its row stays enabled through all three readings:
    // a pick applies the rule to its own camera only.
    record.set_u8("record.timer_on", 0, 0);
    std::vector<bool> atStart, afterOff, afterOn;
    // Three controls for each of cameras 1, 3 and 4, in that order: motion, sensitivity and
    // region. Id 1172 is the timer list of camera 3, so the middle three are the ones to go grey.
    const std::vector<int> ids = {1143, 421, 1130, 1148, 423, 1134, 1147, 424, 1136};
    on_record_page(record, [&](HWND page) {
        for (int id : ids)
            atStart.push_back(enabled(page, id));
        driver::pick(driver::control(page, 1172), 0);
        for (int id : ids)
            afterOff.push_back(enabled(page, id));
        driver::pick(driver::control(page, 1172), 1);
        for (int id : ids)
            afterOn.push_back(enabled(page, id));
    });
    EXPECT_EQ(atStart, std::vector<bool>(9, true)) << "the rules are not applied at initialisation";
    EXPECT_EQ(afterOff, (std::vector<bool>{true, true, true, false, false, false, true, true, true}));
    EXPECT_EQ(afterOn, std::vector<bool>(9, true));
}

TEST_F(OrbRecord, RegionZeroOpensTheMotionEditorOnTheCamerasAreaOverABlackPicture) {
    // The first and the last camera, so that a wrong step between areas shows up in the offset.
    for (std::size_t camera : {1u, 4u}) {
        SCOPED_TRACE(camera);
        auto record = orb_record();
        bytes area(ORB_AREA_CELLS);
        for (std::size_t i = 0; i < area.size(); ++i)
            area[i] = (i * 7 + camera) % 3 == 0 ? 1 : 0;
        record.set_bytes("motion_areas", area, camera - 1);
        const bytes before = record.bytes();
        std::vector<BYTE> handed;
        bool black = false;
        d.on_dialog(IDD_MOTION_AREA, [&](HWND m) {
            auto* editor = dynamic_cast<zuRSetupMotionArea1Dlg*>(CWnd::FromHandlePermanent(m));
            ASSERT_NE(editor, nullptr);
            // Rows outside and columns inside read the cells in the order of the record's bytes,
            // so the result can be compared with the area directly.
            for (int row = 0; row < 12; ++row)
                for (int column = 0; column < 12; ++column)
                    handed.push_back(editor->cell(column, row));
            const BITMAPINFOHEADER h = editor->pictureHeader();
            // No picture source was given to the page, so the editor gets an empty header and has
            // no picture to use.
            black = !editor->pictureUsable() && h.biWidth == 0 && h.biSizeImage == 0;
            if (camera == 1)
                driver::grab(m, "zuRSetupMotionArea1Dlg_orb");
            // One click turns the top-left cell over.
            const POINT p{MOTION_PICTURE_X + 5, MOTION_PICTURE_Y + 5};
            SendMessage(m, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
            SendMessage(m, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
            driver::click(driver::control(m, IDOK));
        });
        // Indexed by the camera's number from 1; the leading 0 only fills the unused place.
        const int region[5] = {0, 1130, 1132, 1134, 1136};
        on_record_page(record, [&](HWND page) { driver::pick(driver::control(page, region[camera]), 0); });
        EXPECT_EQ(handed, area);
        EXPECT_TRUE(black);
        const std::size_t at = record.offset("motion_areas", camera - 1);
        // An area takes 144 bytes, one per cell: camera 1 starts at 744 and camera 4 at 744 + 432
        // = 1176.
        EXPECT_EQ(at, 744 + 144 * (camera - 1));
        const std::string field = "motion_areas[" + std::to_string(camera - 1) + "]";
        // The page's own OK saves the region choice 0 as well.
        EXPECT_EQ(changed(before, record.bytes()),
                  (strings{"event_record.region[" + std::to_string(camera - 1) + "]", field}))
            << told(before, record.bytes());
        // Cell 0 is off in the pattern, so the click makes it 1, and the 143 bytes behind it must
        // be as they were.
        EXPECT_EQ(record.bytes()[at], 1 - area[0]);
        EXPECT_EQ(bytes(record.bytes().begin() + static_cast<long>(at) + 1,
                        record.bytes().begin() + static_cast<long>(at) + 144),
                  bytes(area.begin() + 1, area.end()));
    }
}

TEST_F(OrbRecord, AGivenPictureSourceCapturesTheCamerasTile) {
    auto record = orb_record();
    // A small grey picture; the source remembers the tile asked for.
    setup_testing::fake_source source;
    // The last argument is the image size in bytes: 32 bits are 4 bytes a pixel, so 352 x 240 x 4
    // = 337920.
    source.header = setup_testing::dib(352, 240, 32, 352 * 240 * 4);
    source.red = source.green = source.blue = 0x80;
    LONG width = 0;
    d.on_dialog(IDD_MOTION_AREA, [&](HWND m) {
        auto* editor = dynamic_cast<zuRSetupMotionArea1Dlg*>(CWnd::FromHandlePermanent(m));
        ASSERT_NE(editor, nullptr);
        width = editor->pictureHeader().biWidth;
        driver::click(driver::control(m, IDCANCEL));
    });
    // Set up by hand instead of through run_main, because the record page must have its source
    // before the script picks a region. The page is given a pointer, and the source is declared
    // earlier, so it outlives the dialog.
    zuRSetupORBMainDlg dlg(nullptr);
    dlg.setRecord(record.data());
    dlg.recordPage().setPictureSource(&source);
    d.on_dialog(IDD_ORB_MAIN, [&](HWND h) {
        driver::pick(driver::control(dlg.recordPage().m_hWnd, 1134), 0);
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The tile counts from 0 and the camera from 1. The width checked next shows that the editor
    // got the picture of this source and not the empty header it has without one.
    EXPECT_EQ(source.tile, 2) << "camera 3 is tile 2";
    EXPECT_EQ(width, 352);
}

} // namespace
