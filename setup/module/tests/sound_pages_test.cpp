// The sound pages of the three families and the VKB screen-saver page inside their main dialogs: what
// they show of the record, what OK writes back (only what the operator changed; a byte a list cannot
// show stays), the rows each company, model and firmware shows; dialogs without a record; closing
// over a page's editor; and the pictures of every main dialog on every tab and of the four pages.
#include "family_fixture.h"
#include "setup/zuRSetupPtzDlg.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "vkb/vkb_record.h"
#include "vkb/zuRSetupVKBScreenSaveDlg.h"
#include "vkd/vkd_record.h"
#include "zel_orb/zel_record.h"

using namespace family_testing;

namespace {

using strings = std::vector<std::string>;
using bytes = std::vector<std::uint8_t>;

// CB_GETCURSEL gives CB_ERR (-1) when no item is selected, and the tests use that as the sign of a
// record byte the list cannot show.
int selection(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCURSEL, 0, 0));
}
int items(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCOUNT, 0, 0));
}

// Works from inside an on_dialog handler: FromHandlePermanent finds the C++ dialog already
// attached to the handle and creates no temporary wrapper. The cast result is used unchecked, so h
// must be the main dialog of this family, not one of its pages or another family's dialog.
HWND vkd_page(HWND h, zuRSetupVKDMainDlg::page_role role) {
    return dynamic_cast<zuRSetupVKDMainDlg*>(CWnd::FromHandlePermanent(h))->page(role).window().m_hWnd;
}
HWND vkb_page(HWND h, zuRSetupVKBMainDlg::page_role role) {
    return dynamic_cast<zuRSetupVKBMainDlg*>(CWnd::FromHandlePermanent(h))->page(role).window().m_hWnd;
}
// Same lookup as for the other two families, except that page() here yields something to reach
// through with an arrow rather than a dot.
HWND zel_page(HWND h, zuRSetupZELMainDlg::page_role role) {
    return dynamic_cast<zuRSetupZELMainDlg*>(CWnd::FromHandlePermanent(h))->page(role)->window().m_hWnd;
}

class Sound : public family_test {
protected:
    void SetUp() override {
        family_test::SetUp();
        stand_in_camera_and_event();
    }
};

// Gives each sound byte a known value, reads the lists on the page, changes one of them and
// presses OK. The byte comparison then proves that the five untouched settings were not rewritten
// with something else.
TEST_F(Sound, VkdShowsTheRecordsChoicesAndOkWritesOnlyTheChangedOne) {
    setup_testing::record_builder record(VKD_LAYOUT, VKD_RECORD_SIZE);
    record.set_u8("sound.live_audio", 1).set_u8("sound.monitor_channel", 2).set_u8("sound.network_tx", 0);
    record.set_u8("sound.network_rx", 1).set_u8("sound.remote_buzzer", 0).set_u8("sound.keypad_buzzer", 1);
    // A copy taken before the dialog opens, because ShowSetupVKD gets a pointer to the builder's
    // own buffer and writes into it on OK.
    const bytes before = record.bytes();
    std::vector<int> shownValues;
    // The handler has to be registered before ShowSetupVKD is called: that call returns only once
    // the dialog is closed, and it is the handler that presses OK.
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
        click_tab(h, IDC_VKD_TABS, 2);
        HWND page = vkd_page(h, zuRSetupVKDMainDlg::sound);
        EXPECT_TRUE(IsWindowVisible(page));
        // The ids follow the order in which the record was filled: live audio, monitored channel,
        // network send, network receive, remote buzzer, keypad buzzer. The expected 1, 2, 0, 1, 0,
        // 1 are therefore the bytes set above, read as list indexes.
        for (int id : {1174, 1221, 300, 1223, 342, 341})
            shownValues.push_back(selection(page, id));
        EXPECT_EQ(items(page, 1221), 4);
        EXPECT_EQ(driver::text(driver::control(page, 433)), T(10065));
        // The record holds 1 here, so picking item 0 is a real change and sound.live_audio must
        // turn up in the list of changed fields.
        driver::pick(driver::control(page, 1174), 0);
        driver::click(driver::control(h, IDOK));
    });
    firmware fw(false);
    EXPECT_EQ(ShowSetupVKD(record.data(), 25, 11, fw.text, PICTURE), STP_OK);
    EXPECT_EQ(shownValues, (std::vector<int>{1, 2, 0, 1, 0, 1}));
    EXPECT_EQ(setup_testing::changed_fields(before, record.bytes(), VKD_LAYOUT), strings{"sound.live_audio"});
    EXPECT_EQ(record.bytes()[VKD_SOUND.liveAudio], 0);
}

// Opens the page with bytes beyond the ends of their lists and presses OK without touching
// anything. An unselected list must not be saved as -1 or 0, and a row hidden for company 71 must
// not lose its byte.
TEST_F(Sound, BytesTheListsCannotShowStayAndCompany71HidesNetworkReceive) {
    for (int company : {0, 71}) {
        SCOPED_TRACE(company);
        // Set before the dialog opens, since which rows the page shows depends on the company
        // code.
        theSetupApp().companyCode = company;
        setup_testing::record_builder record(VKD_LAYOUT, VKD_RECORD_SIZE);
        // 5 and 0xFF lie outside what the lists offer, so both selections come back as CB_ERR.
        // Network receive is 1 rather than 0 so that a hidden row reset to zero would show in the
        // comparison.
        record.set_u8("sound.live_audio", 5)
            .set_u8("sound.monitor_channel", 0xFF)
            .set_u8("sound.network_rx", 1);
        const bytes before = record.bytes();
        int live = 0, monitor = 0;
        bool rxLabel = false, rxList = false;
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            click_tab(h, IDC_VKD_TABS, 2);
            HWND page = vkd_page(h, zuRSetupVKDMainDlg::sound);
            live = selection(page, 1174);
            monitor = selection(page, 1221);
            // Label and list are checked apart, so that a row hidden by half, with its caption
            // left standing, fails the test.
            rxLabel = visible(page, 660);
            rxList = visible(page, 1223);
            driver::click(driver::control(h, IDOK));
        });
        firmware fw(false);
        EXPECT_EQ(ShowSetupVKD(record.data(), 23, 11, fw.text, PICTURE), STP_OK);
        EXPECT_EQ(live, CB_ERR);
        EXPECT_EQ(monitor, CB_ERR);
        EXPECT_EQ(rxLabel, company != 71);
        EXPECT_EQ(rxList, company != 71);
        EXPECT_EQ(record.bytes(), before) << "5 and 255 stay; the hidden row's byte is saved as it shows";
    }
}

// Checks two separate results for each combination: whether the remote control row is visible, and
// whether OK changes the remote buzzer byte although the test never touches that list.
TEST_F(Sound, VkbRemoteControlRowAndItsByteFollowCompanyModelAndFirmware) {
    struct vkb_case {
        int company;
        int model;
        bool flags;
        // Expected visibility of both the label 371 and the list 342.
        bool remoteShown;
        // True where the remote buzzer byte, 0 at the start, must be 1 after OK, the value the
        // keypad buzzer holds.
        bool follows;
    };
    // Visibility and following are not the same rule: company 133 with model 5 shows the row and
    // its byte still follows, while company 0 with model 5 shows the row and the byte stays. Every
    // case here that hides the row expects the byte to follow.
    const vkb_case cases[] = {
        {0, 5, false, true, false},    {33, 5, false, false, true},   {133, 5, false, true, true},
        {133, 9, false, false, true},  {1048, 19, false, true, true}, {65, 9, true, true, true},
        {0, 15, true, false, true},    {0, 7, false, true, false},    {233, 8, false, false, true},
        {1000, 7, false, false, true}, {0, 17, false, true, false},
    };
    for (const vkb_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "company " << c.company << " model " << c.model << " flags " << c.flags);
        theSetupApp().companyCode = c.company;
        // The one flag picks both the layout and the Show function below. They must agree, or the
        // record would have the wrong size and field offsets for the dialog that edits it. Of the
        // models in the table, 7, 8 and 17 use the VKB8 record.
        const bool eight = c.model == 7 || c.model == 8 || c.model == 17;
        const vkb_layout& l = eight ? VKB8 : VKB16;
        setup_testing::record_builder record(l.blocks, l.size);
        // The two buzzer bytes start out different so that following is visible: 0 becomes 1. With
        // equal values a byte that follows and one that stays would look the same.
        record.set_u8("sound.keypad_buzzer", 1)
            .set_u8("sound.remote_buzzer", 0)
            .set_u8("sound.live_audio", 0);
        record.set_u8("record_mode", 1);
        // No hour scheduled where a cell records nothing: the record page's save on OK would clear it.
        record.fill("sets.continuous", 0).fill("sets.motion", 0).fill("sets.alarm", 0);
        const bytes before = record.bytes();
        bool label = false, list = false;
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            click_tab(h, IDC_VKB_TABS, 2);
            HWND page = vkb_page(h, zuRSetupVKBMainDlg::sound);
            label = visible(page, 371);
            list = visible(page, 342);
            EXPECT_EQ(items(page, 1221), 4);
            // Changes live audio from 0 to 1 in every case, so OK always has one genuine edit to
            // save and the expected list is never empty.
            driver::pick(driver::control(page, 1174), 1);
            driver::click(driver::control(h, IDOK));
        });
        firmware fw(c.flags);
        EXPECT_EQ(eight ? ShowSetupVKB8(record.data(), c.model, 11, fw.text, PICTURE)
                        : ShowSetupVKB16(record.data(), c.model, 11, fw.text, PICTURE),
                  STP_OK);
        EXPECT_EQ(label, c.remoteShown);
        EXPECT_EQ(list, c.remoteShown);
        // The lists are compared as vectors, so the names must stand in the order in which
        // changed_fields reports them.
        const strings changed =
            c.follows ? strings{"sound.live_audio", "sound.remote_buzzer"} : strings{"sound.live_audio"};
        EXPECT_EQ(setup_testing::changed_fields(before, record.bytes(), l.blocks), changed)
            << setup_testing::describe(setup_testing::diff_records(before, record.bytes(), l.blocks));
        // Checks the value as well as the fact of a change: the field list alone would also accept
        // a byte that became something other than 1.
        EXPECT_EQ(record.bytes()[l.sound.remoteBuzzer], c.follows ? 1 : 0);
    }
}

// Shows the buzzer caption for company 48 twice, with text 40001 available and with it taken out.
// In the second run the page must fall back to text 10065, the caption the VKD page shows.
TEST_F(Sound, VkbBuzzerCaptionOfCompanies48And1048) {
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed);
        texts.reset();
        if (removed)
            texts.emplace(std::initializer_list<int>{40001});
        else
            texts.emplace();
        theSetupApp().companyCode = 48;
        setup_testing::record_builder record(VKB16_LAYOUT, VKB16_RECORD_SIZE);
        std::u16string caption;
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            // The caption is read without opening the sound tab, so the page and its texts must
            // already exist when the main dialog comes up.
            caption = driver::text(driver::control(vkb_page(h, zuRSetupVKBMainDlg::sound), 433));
            driver::click(driver::control(h, IDCANCEL));
        });
        firmware fw(false);
        EXPECT_EQ(ShowSetupVKB16(record.data(), 5, 11, fw.text, PICTURE), STP_CANCEL);
        EXPECT_EQ(caption, removed ? T(10065) : T(40001));
    }
}

// Crosses two companies with two models: the model decides the length of the monitored channel
// list, the company the title of the group. Each run also makes one edit and counts the
// notifications that reach the main dialog.
TEST_F(Sound, ZelListsFollowTheModelAndAChangeTellsTheMainDialog) {
    for (int company : {0, 65}) {
        for (int model : {3, 5}) {
            SCOPED_TRACE(testing::Message() << "company " << company << " model " << model);
            theSetupApp().companyCode = company;
            setup_testing::record_builder record(ZEL_LAYOUT, ZEL_RECORD_SIZE);
            // Channel 3 is the last index of a list of four and lies past the end of a list of
            // two. Model 5 thus selects item 3, while model 3 selects nothing and must still keep
            // the byte.
            record.set_u8("sound.monitor_channel", 3).set_u8("sound.network_rx", 0);
            const bytes before = record.bytes();
            int monitorItems = 0, monitor = 0;
            std::u16string group;
            d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
                // Watching starts before the tab is opened, so notifications sent while switching
                // tabs or filling lists would be counted too. The expected total of 1 leaves room
                // for the single pick below and nothing else.
                page_change_counter::watch(h);
                click_tab(h, IDC_ZEL_TABS, 2);
                HWND page = zel_page(h, zuRSetupZELMainDlg::sound);
                monitorItems = items(page, 1221);
                monitor = selection(page, 1221);
                // 65 is the control id of the group title here; it has nothing to do with company
                // code 65.
                group = driver::text(driver::control(page, 65));
                driver::pick(driver::control(page, 1223), 1);
                driver::click(driver::control(h, IDOK));
            });
            firmware fw(false);
            EXPECT_EQ(ShowSetupZEL4(record.data(), model, 11, fw.text, PICTURE), STP_OK);
            EXPECT_EQ(monitorItems, model == 3 ? 2 : 4);
            EXPECT_EQ(monitor, model == 3 ? CB_ERR : 3);
            EXPECT_EQ(group, company == 65 ? T(41007) : T(20021));
            // Expected in each of the four runs, so the count must not carry over from one dialog
            // to the next.
            EXPECT_EQ(page_change_counter::count(), 1);
            EXPECT_EQ(setup_testing::changed_fields(before, record.bytes(), ZEL_LAYOUT),
                      strings{"sound.network_rx"})
                << "a monitored channel the list cannot show stays";
        }
    }
}

// Starts from a zeroed time and ignores the result of the message, so a picker that has no time to
// give reads as 0:00 and fails the hour checks.
SYSTEMTIME picker_time(HWND page, int id) {
    SYSTEMTIME t{};
    SendMessage(driver::control(page, id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    return t;
}

// Sets brightness, switches and both times in the record, reads them from the page, then changes
// the brightness and the end time. Models that keep a screen saver must save exactly those edits;
// for the others the page still opens, but shows nothing of the record and writes nothing.
TEST_F(Sound, ScreenSaverRoundTripsInEitherRecordAndOnlyForItsModels) {
    struct saver_case {
        int company;
        int model;
        bool flags;
        bool kept; // the model keeps a screen saver in its record
    };
    const saver_case cases[] = {
        {133, 9, false, true}, {133, 7, false, true}, {65, 8, true, true},  {0, 5, true, true},
        {0, 15, true, false},  {0, 17, true, false},  {0, 18, true, false}, {0, 19, true, false},
    };
    for (const saver_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "company " << c.company << " model " << c.model);
        theSetupApp().companyCode = c.company;
        // Unlike the remote control test, this table also has model 18, which uses the VKB8
        // record. Model 19 uses VKB16.
        const bool eight = c.model == 7 || c.model == 8 || c.model == 17 || c.model == 18;
        const vkb_layout& l = eight ? VKB8 : VKB16;
        setup_testing::record_builder record(l.blocks, l.size);
        record.set_u8("record_mode", 1)
            .set_u8("screen_saver.auto_brightness", 3)
            .set_u8("screen_saver.on", 1)
            .set_u8("screen_saver.event_monitor", 1)
            .set_le32("screen_saver.from_hour", 8)
            .set_le32("screen_saver.from_minute", 30)
            .set_le32("screen_saver.to_hour", 17)
            .set_le32("screen_saver.to_minute", 45);
        // No hour scheduled where a cell records nothing: the record page's save on OK would clear it.
        record.fill("sets.continuous", 0).fill("sets.motion", 0).fill("sets.alarm", 0);
        const bytes before = record.bytes();
        std::vector<int> lists;
        SYSTEMTIME from{}, to{};
        bool eventRow = false;
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            // The sixth tab is expected for every case, including the models whose record keeps no
            // screen saver. Index 5 below is that last tab.
            ASSERT_EQ(tab_count(h, IDC_VKB_TABS), 6);
            click_tab(h, IDC_VKB_TABS, 5);
            HWND page = vkb_page(h, zuRSetupVKBMainDlg::screen_saver);
            EXPECT_TRUE(IsWindowVisible(page));
            for (int id : {IDC_SAVER_BRIGHTNESS, IDC_SAVER_ON, IDC_SAVER_EVENT_MONITOR})
                lists.push_back(selection(page, id));
            from = picker_time(page, IDC_SAVER_FROM);
            to = picker_time(page, IDC_SAVER_TO);
            eventRow = visible(page, IDC_SAVER_EVENT_LABEL) && visible(page, IDC_SAVER_EVENT_MONITOR);
            driver::pick(driver::control(page, IDC_SAVER_BRIGHTNESS), 6);
            // Starts from the time just read so that the date part stays valid for
            // DTM_SETSYSTEMTIME. Going from 17:45 to 22:15 changes both hour and minute, which are
            // separate 32-bit fields, so both must appear as changed.
            SYSTEMTIME later = to;
            later.wHour = 22;
            later.wMinute = 15;
            SendMessage(driver::control(page, IDC_SAVER_TO), DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(&later));
            driver::click(driver::control(h, IDOK));
        });
        firmware fw(c.flags);
        EXPECT_EQ(eight ? ShowSetupVKB8(record.data(), c.model, 11, fw.text, PICTURE)
                        : ShowSetupVKB16(record.data(), c.model, 11, fw.text, PICTURE),
                  STP_OK);
        // Depends on the company alone, not on whether the model keeps a screen saver. Of the
        // cases above, only the one for company 65 shows the row.
        EXPECT_EQ(eventRow, c.company == 65);
        // The handler made its edits in these cases too, so the empty list of changes proves that
        // OK discarded them, not that there was nothing to save.
        if (!c.kept) {
            EXPECT_EQ(lists, (std::vector<int>{0, 0, 0})) << "the first items, nothing read";
            EXPECT_EQ(setup_testing::changed_fields(before, record.bytes(), l.blocks), strings{})
                << "nothing written";
            continue;
        }
        // The event monitor list holds the record's 1 even where its row is hidden, as for company
        // 133.
        EXPECT_EQ(lists, (std::vector<int>{3, 1, 1}));
        EXPECT_EQ(from.wHour, 8);
        EXPECT_EQ(from.wMinute, 30);
        EXPECT_EQ(to.wHour, 17);
        EXPECT_EQ(to.wMinute, 45);
        EXPECT_EQ(
            setup_testing::changed_fields(before, record.bytes(), l.blocks),
            (strings{"screen_saver.auto_brightness", "screen_saver.to_hour", "screen_saver.to_minute"}));
        // Reads the saved numbers back by offset from the layout, since the list of changed fields
        // gives names but no values.
        const setup::record_view view(record.data(), record.size());
        EXPECT_EQ(view.u8(l.autoBrightness.offset), 6);
        EXPECT_EQ(view.le32(l.toHour.offset), 22u);
        EXPECT_EQ(view.le32(l.toMinute.offset), 15u);
    }
}

// Builds the main dialogs directly, giving them a model and a firmware text but no record, and
// closes them with OK. Their lists must still be filled.
TEST_F(Sound, DialogsWithoutARecordFillTheirListsAndTouchNothing) {
    firmware fw(true);
    theSetupApp().companyCode = 133;
    // All start at 0, so a handler that never ran is caught by the counts at the end.
    int vkd = 0, zel = 0, vkb = 0, saver = 0;
    {
        // Each dialog has a block of its own and is destroyed before the next family's dialog is
        // built.
        zuRSetupVKDMainDlg dlg;
        dlg.setModel(25);
        dlg.setFirmwareText(fw.text);
        d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
            vkd = items(vkd_page(h, zuRSetupVKDMainDlg::sound), 1174);
            EXPECT_EQ(selection(vkd_page(h, zuRSetupVKDMainDlg::sound), 1174), 0);
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    {
        zuRSetupZELMainDlg dlg;
        dlg.setModel(3);
        dlg.setFirmwareText(fw.text);
        d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
            zel = items(zel_page(h, zuRSetupZELMainDlg::sound), 1174);
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    {
        zuRSetupVKBMainDlg dlg;
        dlg.setModel(9);
        dlg.setFirmwareText(fw.text);
        d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
            vkb = items(vkb_page(h, zuRSetupVKBMainDlg::sound), 1174);
            saver = items(vkb_page(h, zuRSetupVKBMainDlg::screen_saver), IDC_SAVER_BRIGHTNESS);
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_EQ(vkd, 2);
    EXPECT_EQ(zel, 2);
    EXPECT_EQ(vkb, 2);
    // Seven brightness items, indexes 0 to 6, so the 6 picked in the round trip test is the last
    // one.
    EXPECT_EQ(saver, 7);
}

// The viewer's stpClose while a page holds an editor open: the editor ends first, then the dialog,
// as Cancel.
TEST_F(Sound, ClosingOverAPagesEditorEndsTheEditorFirst) {
    // What differs between the families, so that one loop can drive them all: how to open the main
    // dialog, which page owns the editor and how large a record it needs.
    struct family_case {
        const char* name;
        UINT id;
        std::function<int(BYTE*)> show;
        std::function<HWND(HWND)> page;
        std::size_t size;
    };
    // Declared before the cases because their show functions capture it by reference and use it
    // when the loop calls them.
    firmware fw(false);
    const family_case cases[] = {
        {"VKD", IDD_VKD_MAIN, [&](BYTE* r) { return ShowSetupVKD(r, 25, 11, fw.text, PICTURE); },
         [](HWND h) { return vkd_page(h, zuRSetupVKDMainDlg::camera); }, VKD_RECORD_SIZE},
        {"ZEL", IDD_ZEL_MAIN, [&](BYTE* r) { return ShowSetupZEL4(r, 3, 11, fw.text, PICTURE); },
         [](HWND h) { return zel_page(h, zuRSetupZELMainDlg::camera); }, ZEL_RECORD_SIZE},
        {"VKB", IDD_VKB_MAIN, [&](BYTE* r) { return ShowSetupVKB16(r, 5, 11, fw.text, PICTURE); },
         [](HWND h) { return vkb_page(h, zuRSetupVKBMainDlg::camera); }, VKB16_RECORD_SIZE},
    };
    for (const family_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same nonzero byte everywhere; the whole buffer is compared afterwards, so any write
        // that alters it shows, whichever field it falls in.
        bytes record(c.size, 0x11);
        const bytes before = record;
        INT_PTR editorResult = 0;
        bool mainAliveAfterEditor = false;
        d.on_dialog(c.id, [&](HWND h) {
            // Registered from within the main dialog's handler, before the editor is opened,
            // because DoModal below does not return until the editor has ended.
            d.on_dialog(IDD_PTZ_PROPERTIES, [](HWND editor) {
                // The close request comes from a timer, so it arrives once the editor is running
                // its own message loop, as a call from outside would. The timer is killed first so
                // that it cannot fire a second time.
                SetTimer(editor, 81, 1, [](HWND w, UINT, UINT_PTR id, DWORD) {
                    KillTimer(w, id);
                    CloseCurrentDialog();
                });
            });
            zuRSetupPtzDlg editor(CWnd::FromHandle(c.page(h)));
            editorResult = editor.DoModal();
            // Taken right after the editor's loop returns. A main dialog destroyed before its
            // editor would give false here.
            mainAliveAfterEditor = IsWindow(h) != FALSE;
        });
        // The handler presses neither OK nor Cancel in the main dialog, so this result can come
        // only from the close request.
        EXPECT_EQ(c.show(record.data()), STP_CANCEL);
        EXPECT_EQ(editorResult, IDCANCEL);
        EXPECT_TRUE(mainAliveAfterEditor);
        EXPECT_TRUE(ui::modal_stack().empty());
        EXPECT_EQ(record, before);
    }
}

// Grabs an image of each tab and of the sound and screen saver pages. No image is compared here;
// the checks cover only the Cancel result of each dialog.
TEST_F(Sound, PicturesOfEveryMainDialogOnEveryTabAndOfThePages) {
    texts.reset(); // the English texts a person reads
    theSetupApp().companyCode = 133;
    firmware fw(false);
    setup_testing::record_builder vkd(VKD_LAYOUT, VKD_RECORD_SIZE);
    vkd.set_u8("record_mode", 1).set_u8("sound.live_audio", 1).set_u8("sound.monitor_channel", 0);
    vkd.set_u8("sound.network_tx", 1).set_u8("sound.network_rx", 0).set_u8("sound.keypad_buzzer", 1);
    vkd.set_u8("sound.remote_buzzer", 0);
    d.on_dialog(IDD_VKD_MAIN, [&](HWND h) {
        for (int tab = 0; tab < 5; ++tab) {
            click_tab(h, IDC_VKD_TABS, tab);
            driver::grab(h, "zuRSetupVKDMainDlg_tab" + std::to_string(tab));
        }
        // The loop has left the last tab selected, not the sound tab, so the page is grabbed
        // through its own window and not as part of the main dialog.
        driver::grab(vkd_page(h, zuRSetupVKDMainDlg::sound), "zuRSetupVKDSoundDlg");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(ShowSetupVKD(vkd.data(), 25, 11, fw.text, PICTURE), STP_CANCEL);

    theSetupApp().companyCode = 28;
    setup_testing::record_builder zel(ZEL_LAYOUT, ZEL_RECORD_SIZE);
    // Channel 1 fits the two-item list that model 3 shows, so the picture has a selected channel.
    zel.set_u8("sound.live_audio", 0).set_u8("sound.monitor_channel", 1).set_u8("sound.network_tx", 1);
    zel.set_u8("sound.network_rx", 1);
    d.on_dialog(IDD_ZEL_MAIN, [&](HWND h) {
        for (int tab = 0; tab < 5; ++tab) {
            click_tab(h, IDC_ZEL_TABS, tab);
            driver::grab(h, "zuRSetupZELMainDlg_tab" + std::to_string(tab));
        }
        driver::grab(zel_page(h, zuRSetupZELMainDlg::sound), "zuRSetupZELSoundDlg");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(ShowSetupZEL4(zel.data(), 3, 11, fw.text, PICTURE), STP_CANCEL);

    // Company 65 with the flagged firmware and model 9 shows the remote control row, and this
    // company also shows the event monitor row, so both appear in the pictures.
    theSetupApp().companyCode = 65;
    firmware flagged(true);
    setup_testing::record_builder vkb(VKB16_LAYOUT, VKB16_RECORD_SIZE);
    vkb.set_u8("sound.live_audio", 1).set_u8("sound.monitor_channel", 3).set_u8("sound.network_tx", 0);
    vkb.set_u8("sound.network_rx", 1).set_u8("sound.keypad_buzzer", 1).set_u8("sound.remote_buzzer", 1);
    // The times run from 22:00 to 6:30, a span that passes midnight.
    vkb.set_u8("record_mode", 1)
        .set_u8("screen_saver.auto_brightness", 2)
        .set_u8("screen_saver.on", 1)
        .set_u8("screen_saver.event_monitor", 0)
        .set_le32("screen_saver.from_hour", 22)
        .set_le32("screen_saver.from_minute", 0)
        .set_le32("screen_saver.to_hour", 6)
        .set_le32("screen_saver.to_minute", 30);
    d.on_dialog(IDD_VKB_MAIN, [&](HWND h) {
        // One tab more than the other two families: index 5 is the screen saver page.
        for (int tab = 0; tab < 6; ++tab) {
            click_tab(h, IDC_VKB_TABS, tab);
            driver::grab(h, "zuRSetupVKBMainDlg_tab" + std::to_string(tab));
        }
        driver::grab(vkb_page(h, zuRSetupVKBMainDlg::sound), "zuRSetupVKBSoundDlg");
        driver::grab(vkb_page(h, zuRSetupVKBMainDlg::screen_saver), "zuRSetupVKBScreenSaveDlg");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(ShowSetupVKB16(vkb.data(), 9, 11, flagged.text, PICTURE), STP_CANCEL);
}

} // namespace
