// The ORB main dialog as its owner runs it: the tabs and the page each shows, OK saving all five pages
// (those never shown too), Cancel saving none while the editors' OK stays in the record, a failing data
// exchange keeping the dialog open on its page, and WM_CLOSE over an open editor.
#include "orb_fixture.h"

#include "setup/motion_area_editor.h"
#include "zel_orb/zuRSetupORBRecordTableDlg.h"

using namespace orb_testing;

namespace {

using OrbMain = orb_test;

// The array is in tab order, so a TAB_ constant works as the index. The handle is of use only
// while the main dialog runs, which is why the tests call this inside a script.
HWND page_of(zuRSetupORBMainDlg& dlg, int tab) {
    CDialog* pages[5] = {&dlg.recordPage(), &dlg.cameraPage(), &dlg.soundPage(), &dlg.eventPage(),
                         &dlg.systemPage()};
    return pages[tab]->m_hWnd;
}

// IsWindowVisible also looks at the parents, so a page counts as shown only while the main dialog
// itself is visible. A correct state has exactly one true, at the index of the selected tab.
std::vector<bool> shown(zuRSetupORBMainDlg& dlg) {
    std::vector<bool> out;
    for (int tab = 0; tab < 5; ++tab)
        out.push_back(IsWindowVisible(page_of(dlg, tab)) != FALSE);
    return out;
}

TEST_F(OrbMain, StartsOnTheRecordPageAndEachTabShowsItsOwnPage) {
    auto record = orb_record();
    const bytes before = record.bytes();
    std::vector<std::vector<bool>> seen;
    std::vector<std::u16string> tabTexts;
    // Starts at -1, so that a script that never ran cannot pass for one that found tab 0 selected.
    int startTab = -1;
    std::u16string caption, ok, cancel;
    const INT_PTR result = run_main(record, [&](zuRSetupORBMainDlg& dlg, HWND h) {
        caption = driver::text(h);
        ok = text_of(h, IDOK);
        cancel = text_of(h, IDCANCEL);
        startTab = static_cast<int>(SendMessage(driver::control(h, IDC_ORB_TABS), TCM_GETCURSEL, 0, 0));
        for (int tab = 0; tab < 5; ++tab) {
            WCHAR buf[64] = {};
            // The fields that matter are the mask, which asks for the text alone, and the buffer
            // with its length of 64 characters including the terminator.
            TCITEM item{TCIF_TEXT, 0, 0, buf, 64, 0, 0};
            SendMessage(driver::control(h, IDC_ORB_TABS), TCM_GETITEM, static_cast<WPARAM>(tab),
                        reinterpret_cast<LPARAM>(&item));
            tabTexts.push_back(buf);
        }
        // The state before any click goes in first, so the list ends up with six entries: the
        // start and the five visits below.
        seen.push_back(shown(dlg));
        driver::grab(h, "zuRSetupORBMainDlg");
        static const char* const names[5] = {"zuRSetupORBRecordDlg", "zuRSetupORBCameraDlg",
                                             "zuRSetupORBSoundDlg", "zuRSetupORBEventDlg",
                                             "zuRSetupORBSystemDlg"};
        // The visits jump about and finish on tab 0. The record page is thus seen hidden and then
        // shown again, and a page left showing from an earlier visit would add a second true to an
        // entry.
        for (int tab : {4, 2, 1, 3, 0}) {
            click_tab(h, tab);
            seen.push_back(shown(dlg));
            driver::grab(page_of(dlg, tab), names[tab]);
        }
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(caption, T(20004));
    EXPECT_EQ(ok, T(10002));
    EXPECT_EQ(cancel, T(10003));
    EXPECT_EQ(startTab, 0);
    EXPECT_EQ(tabTexts, (std::vector<std::u16string>{T(20201), T(20202), T(20204), T(20199), T(20207)}));
    const std::vector<std::vector<bool>> expected = {
        {true, false, false, false, false}, {false, false, false, false, true},
        {false, false, true, false, false}, {false, true, false, false, false},
        {false, false, false, true, false}, {true, false, false, false, false}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(record.bytes(), before) << "switching tabs saves nothing";
}

TEST_F(OrbMain, OkOverARecordItsPagesCanShowWritesItBackUnchanged) {
    // The video system changes which sizes and rates the lists offer, while the record's codes
    // stay the same. Rate code 7 is listed as 7 under NTSC and as 6 under PAL, and must come back
    // as 7 from both.
    for (bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        auto record = orb_record(pal);
        const bytes before = record.bytes();
        EXPECT_EQ(
            run_main(record, [](zuRSetupORBMainDlg&, HWND h) { driver::click(driver::control(h, IDOK)); }),
            IDOK);
        EXPECT_EQ(changed(before, record.bytes()), strings{}) << told(before, record.bytes());
    }
}

TEST_F(OrbMain, OkSavesAllFivePagesThoseNeverShownToo) {
    auto record = orb_record();
    // What a save changes even on a page nobody looked at: a title is cleaned, a stop hour clamped.
    record.set_text("cameras.title", u"front-door", 0);
    // The stop edit goes no higher than 24 and the record holds one less than the edit, so the 30
    // comes back as 23.
    record.set_u8("record.timer_stop", 30, 2);
    const bytes before = record.bytes();
    const INT_PTR result = run_main(record, [](zuRSetupORBMainDlg& dlg, HWND h) {
        // The camera tab is left out on purpose of the check: its title still has to change, which
        // proves that OK saves a page that was never visible.
        click_tab(h, TAB_SOUND);
        driver::pick(driver::control(dlg.soundPage().m_hWnd, 1221), 3);
        click_tab(h, TAB_EVENT);
        driver::pick(driver::control(dlg.eventPage().m_hWnd, 1226), 0);
        click_tab(h, TAB_SYSTEM);
        driver::pick(driver::control(dlg.systemPage().m_hWnd, 1120), 7);
        click_tab(h, TAB_RECORD);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    const bytes after = record.bytes();
    EXPECT_EQ(changed(before, after),
              (strings{"record.timer_stop[2]", "cameras.title[0]", "sound.monitor_channel",
                       "alarms.relay_type", "system.network_speed"}))
        << told(before, after);
    // Serves only to look up offsets; its values are not compared with anything.
    setup_testing::record_builder expected = orb_record();
    EXPECT_EQ(after[expected.offset("record.timer_stop", 2)], 23);
    // The text is read up to its first zero byte. The title returns in capitals without its
    // hyphen: nine letters and two spaces, one character shorter than the padded titles of the
    // fixture.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[expected.offset("cameras.title", 0)])),
              "FRONTDOOR  ");
    EXPECT_EQ(after[expected.offset("sound.monitor_channel")], 3);
    EXPECT_EQ(after[expected.offset("alarms.relay_type")], 0);
    EXPECT_EQ(after[expected.offset("system.network_speed")], 7);
}

TEST_F(OrbMain, CancelDropsListEditsButKeepsWhatTheEditorsConfirmed) {
    auto record = orb_record();
    const bytes before = record.bytes();
    // Only list and edit changes: Cancel leaves the record as it was.
    EXPECT_EQ(run_main(record,
                       [](zuRSetupORBMainDlg& dlg, HWND h) {
                           HWND rec = dlg.recordPage().m_hWnd;
                           driver::pick(driver::control(rec, 1181), 3);
                           driver::pick(driver::control(rec, 1149), 1);
                           // Leaving the edit runs its hour check, but that works on the edit
                           // alone; the record would take the 5 only with the main dialog's OK.
                           type_and_leave(rec, 1161, u"5", 1165);
                           click_tab(h, TAB_SOUND);
                           driver::pick(driver::control(dlg.soundPage().m_hWnd, 1213), 1);
                           driver::click(driver::control(h, IDCANCEL));
                       }),
              IDCANCEL);
    EXPECT_EQ(changed(before, record.bytes()), strings{}) << told(before, record.bytes());

    // The schedule, the motion area and the password are in the record once their dialog's OK ends.
    d.on_dialog(IDD_ORB_RECORD_TABLE, [](HWND t) {
        // Press and release at the same point turn over a single place of the schedule, enough to
        // make its bytes differ.
        SendMessage(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(75, 70));
        SendMessage(t, WM_LBUTTONUP, 0, MAKELPARAM(75, 70));
        driver::click(driver::control(t, IDOK));
    });
    d.on_dialog(IDD_MOTION_AREA, [](HWND m) {
        const POINT p{MOTION_PICTURE_X + 10, MOTION_PICTURE_Y + 10};
        SendMessage(m, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessage(m, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        driver::click(driver::control(m, IDOK));
    });
    d.on_dialog(IDD_ORB_SYSTEM_PASSWORD, [](HWND p) {
        driver::type(driver::control(p, 1231), u"4321");
        driver::type(driver::control(p, 1051), u"4321");
        driver::click(driver::control(p, IDOK));
    });
    EXPECT_EQ(run_main(record,
                       [](zuRSetupORBMainDlg& dlg, HWND h) {
                           HWND rec = dlg.recordPage().m_hWnd;
                           // Picking 0 in a timer mode or region list opens that camera's editor,
                           // and its handler above runs before the pick returns. The two zeros
                           // themselves are list choices, so Cancel drops them and neither field
                           // appears among the changes below.
                           driver::pick(driver::control(rec, 1123), 0);
                           driver::pick(driver::control(rec, 1130), 0);
                           driver::pick(driver::control(rec, 1177), 0);
                           click_tab(h, TAB_SYSTEM);
                           HWND sys = dlg.systemPage().m_hWnd;
                           // The account is chosen first, because the password dialog opened by
                           // the button works on the account selected in this list: index 2 leads
                           // to passwords[2].
                           driver::pick(driver::control(sys, 1119), 2);
                           driver::click(driver::control(sys, 1146));
                           driver::click(driver::control(h, IDCANCEL));
                       }),
              IDCANCEL);
    const bytes after = record.bytes();
    EXPECT_EQ(changed(before, after),
              (strings{"timer_schedules[1]", "motion_areas[0]", "system.passwords[2]"}))
        << told(before, after);
}

TEST_F(OrbMain, CloseDuringTheScheduleEditorEndsItFirstAndWritesNothing) {
    auto record = orb_record();
    const bytes before = record.bytes();
    // Filled in by the main dialog's script before it opens the editor, so the editor's handler
    // has a window to send WM_CLOSE to.
    HWND main = nullptr;
    bool editorGone = false;
    d.on_dialog(IDD_ORB_RECORD_TABLE, [&](HWND t) {
        // Gives the editor a change to lose; without it an unchanged record would prove nothing
        // about the close.
        SendMessage(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(75, 70));
        SendMessage(t, WM_LBUTTONUP, 0, MAKELPARAM(75, 70));
        // Sent rather than posted, so by the next line the main dialog has dealt with the close
        // and the editor must already have gone.
        SendMessage(main, WM_CLOSE, 0, 0);
        editorGone = driver::find_dialog(IDD_ORB_RECORD_TABLE) == nullptr;
    });
    const INT_PTR result = run_main(record, [&](zuRSetupORBMainDlg& dlg, HWND h) {
        main = h;
        // This script clicks neither OK nor Cancel. The WM_CLOSE sent from inside the editor is
        // what ends the main dialog, and it does so with IDCANCEL.
        driver::pick(driver::control(dlg.recordPage().m_hWnd, 1121), 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(editorGone);
    EXPECT_EQ(changed(before, record.bytes()), strings{}) << told(before, record.bytes());
}

} // namespace

namespace {

TEST_F(OrbMain, OkOverATextAHourCannotTakeKeepsTheDialogOpenAndSavesNothing) {
    auto record = orb_record();
    const bytes before = record.bytes();
    bool stillOpen = false;
    int tabAfter = -1;
    std::size_t boxes = 0;
    // Registered before the run, because the warning is modal and needs an answer for the OK
    // command to return.
    d.answer_message_boxes({IDOK});
    const INT_PTR result = run_main(record, [&](zuRSetupORBMainDlg& dlg, HWND h) {
        HWND rec = dlg.recordPage().m_hWnd;
        // A valid change on the same page as the bad hour. It must not reach the record with the
        // failed OK, yet has to survive in the list for the second one: quality goes from 0 to 2
        // only then.
        driver::pick(driver::control(rec, 1181), 2);
        driver::replace_text(driver::control(rec, 1185), u"x");
        // The OK command while the edit keeps the focus (as the default button's key would send it), so
        // that no focus change puts the hour's last value back first.
        SendMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                    reinterpret_cast<LPARAM>(driver::control(h, IDOK)));
        stillOpen = driver::find_dialog(IDD_ORB_MAIN) == h;
        boxes = d.message_boxes().size();
        tabAfter = static_cast<int>(SendMessage(driver::control(h, IDC_ORB_TABS), TCM_GETCURSEL, 0, 0));
        EXPECT_EQ(record.bytes(), before) << "a failing page stops every save";
        // A proper hour lets the data exchange pass. The alarm start goes from 6 to 9, and the
        // second OK then ends the dialog.
        type_and_leave(rec, 1185, u"9", 1173);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_GE(boxes, 1u) << "the data exchange tells what it could not take";
    EXPECT_EQ(tabAfter, TAB_RECORD);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(changed(before, record.bytes()), (strings{"record.quality[0]", "event_record.alarm_start[0]"}))
        << told(before, record.bytes());
}

} // namespace

namespace {

TEST_F(OrbMain, WithoutARecordThePagesFillTheirListsAndWriteNothing) {
    int protocols = -1, sizes = -1;
    // Built here and not through run_main, which would give it a record.
    zuRSetupORBMainDlg dlg(nullptr);
    d.on_dialog(IDD_ORB_MAIN, [&](HWND h) {
        sizes = item_count(dlg.recordPage().m_hWnd, 1173);
        click_tab(h, TAB_CAMERA);
        protocols = item_count(dlg.cameraPage().m_hWnd, 1208);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The sizes come from the page itself, three for either video system, while the protocol names
    // come from the record's table, so without a record that list stays empty.
    EXPECT_EQ(sizes, 3);
    EXPECT_EQ(protocols, 0);
}

} // namespace
