// The QX event/sensor pages (HDD event, alarm input and output, buzzer, mail notification), driven as
// a person would over position-coded records; after each scripted edit the whole record is compared
// with the expected one.
#include "qx_test_support.h"

using namespace qx_test;
using setup_testing::record_builder;

namespace {

// Registration has to happen before RUN_ALL_TESTS, so it rides on the initialisation of a
// namespace-scope constant. GoogleTest takes ownership of the environment object; the pointer is
// kept merely to give the call a place to run.
const auto* const installed_grid = ::testing::AddGlobalTestEnvironment(new grid_installed);

using hdd = zuRSetupQXSystemEventSensorHDDEventDlg;
using buzzer = zuRSetupQXSystemEventSensorBuzzerOutDlg;
using email = zuRSetupQXSystemEventSensorEmailNotificationDlg;
using output = zuRSetupQXSystemEventSensorAlarmOutputDlg;

// Enters the Event section first, which brings up the HDD page, and then asks the frame for the
// wanted page by number: 2 alarm input, 3 alarm output, 4 buzzer, 5 mail notification. SendMessage
// is synchronous, so the page can be inspected as soon as this returns.
void to_event_page(frame& f, WPARAM page) {
    press(f, frame::IDC_EVENT_SECTION);
    ::SendMessage(f.m_hWnd, WM_SETUP_SHOW_EVENT_PAGE, page, 0);
}

// Reads one combo item without selecting it, so the page under test sees no selection change.
std::u16string item_text(CWnd& page, int id, int index) {
    HWND combo = item(page, id);
    const auto length = static_cast<int>(::SendMessage(combo, CB_GETLBTEXTLEN, index, 0));
    // CB_GETLBTEXTLEN answers CB_ERR, which is -1, for an index outside the list; without this
    // exit the cast to size_t below would ask for a wrong buffer size.
    if (length < 0)
        return {};
    // CB_GETLBTEXTLEN does not count the terminating null that CB_GETLBTEXT writes, so the buffer
    // holds one unit more.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    ::SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    // Drops the terminator again; a string of length 2 holding "1" and a null would not equal
    // u"1".
    text.resize(static_cast<std::size_t>(length));
    return text;
}

TEST_F(QxSystem, HddEventEdits) {
    // A case is a title, a function that seeds the record, one that drives the open frame, and one
    // that turns the seeded record into the expected one. A nullptr stands for no change in that
    // step.
    const edit_case cases[] = {
        {"stored choices show; a value without an item shows none and is kept; 16736 is never touched",
         [](record_builder& r) {
             r.set_le32("hdd_event.smart_alarm", 1).set_le32("hdd_event.check_interval", 3);
             // 9 lies beyond the items of the disk-full list. The expected record below does not
             // mention it, so the save has to leave the 9 alone although the page shows no
             // selection.
             r.set_le32("hdd_event.disk_full", 9);
         },
         [](frame& f) {
             press(f, frame::IDC_EVENT_SECTION);
             EXPECT_TRUE(f.m_hddPage.IsWindowVisible());
             EXPECT_EQ(selection(f.m_hddPage, hdd::IDC_SMART_ALARM), 1);
             EXPECT_EQ(selection(f.m_hddPage, hdd::IDC_CHECK_INTERVAL), 3);
             // The interval items count from 1 while the stored value is the item index, so a
             // stored 3 shows the text formatted with 4.
             EXPECT_EQ(text(f.m_hddPage, hdd::IDC_CHECK_INTERVAL), theSetupApp().FormatText(10200, 4).str());
             EXPECT_EQ(selection(f.m_hddPage, hdd::IDC_DISK_FULL), -1);
             EXPECT_FALSE(::IsWindowVisible(item(f.m_hddPage, hdd::IDC_HDD_FAIL)));
             driver::pick(item(f.m_hddPage, hdd::IDC_SMART_ALARM), 0);
             driver::pick(item(f.m_hddPage, hdd::IDC_CHECK_INTERVAL), 9);
         },
         [](record_builder& r) {
             // Just the two picked lists may differ from the seed; both store the item index as it
             // is.
             r.set_le32("hdd_event.smart_alarm", 0).set_le32("hdd_event.check_interval", 9);
         }},
    };
    run_edits(d, cases);
}

// Pressing the section button while already in the section reloads the page from the record, and
// an edit made before that is lost rather than saved.
TEST_F(QxSystem, EnteringEventSensorAgainShowsTheStoredSmartAlarm) {
    auto rec = fresh_record();
    // An empty test address lets the final OK past the address check, which would otherwise be
    // able to keep the dialog open.
    rec.set_le32("hdd_event.smart_alarm", 1).set_text("smtp.test_address", CString(u""));
    // Copied before the dialog runs, because the frame writes straight into the bytes of rec.
    auto expected = rec;
    const INT_PTR r = run_frame(d, rec.data(), [&](frame& f) {
        press(f, frame::IDC_EVENT_SECTION);
        driver::pick(item(f.m_hddPage, hdd::IDC_SMART_ALARM), 0);
        EXPECT_TRUE(f.m_hddPage.edited());
        press(f, frame::IDC_EVENT_SECTION);
        EXPECT_EQ(selection(f.m_hddPage, hdd::IDC_SMART_ALARM), 1);
        EXPECT_FALSE(f.m_hddPage.edited()) << "the reload discards the edit";
        // OK saves edited pages, so this also shows that the discarded pick does not reach the
        // record later.
        press(f, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    expect_same_record(expected.bytes(), rec.bytes());
}

TEST_F(QxSystem, BuzzerEdits) {
    const edit_case cases[] = {
        {"9999 is the first duration item; digits show as numbers, odd bytes too; untouched, nothing changes",
         [](record_builder& r) {
             // Durations are stored as seconds and mapped to items, unlike the operation and mode
             // lists, where the value is the index.
             r.set_le32("buzzer.duration", 9999).set_le32("buzzer.operation", 1).set_le32("buzzer.mode", 0);
             // The digits form a table with 16 bytes to a row. Grid cell (row, column) counts from
             // 1 and lies at (row - 1) * 16 + (column - 1), so 16 + 1 is cell (2, 2).
             r.set_u8("buzzer.digits", '1', 0, 0).set_u8("buzzer.digits", '0', 0, 16 + 1);
             // Neither byte is a digit character. The page shows the signed byte minus '0': 0 - 48
             // gives -48, and 0xFF is -1, giving -49. With no edit, both must survive the save
             // unchanged.
             r.set_u8("buzzer.digits", 0, 0, 32 + 2).set_u8("buzzer.digits", 0xFF, 0, 3);
         },
         [](frame& f) {
             to_event_page(f, 4);
             EXPECT_TRUE(f.m_buzzerPage.IsWindowVisible());
             EXPECT_EQ(selection(f.m_buzzerPage, buzzer::IDC_DURATION), 0);
             EXPECT_EQ(text(f.m_buzzerPage, buzzer::IDC_DURATION), theSetupApp().GetText(20062).str());
             EXPECT_EQ(selection(f.m_buzzerPage, buzzer::IDC_OPERATION), 1);
             CWnd& grid = f.m_buzzerPage.grid();
             EXPECT_EQ(rows_of(grid), 8);
             EXPECT_EQ(cell_shows(grid, 1, 1), "1");
             EXPECT_EQ(cell_shows(grid, 2, 2), "0");
             EXPECT_EQ(cell_shows(grid, 3, 3), "-48") << "a zero byte";
             EXPECT_EQ(cell_shows(grid, 1, 4), "-49") << "0xFF as a signed byte";
         },
         nullptr},
        {"300 is the last item; digits typed are stored as characters; other bytes kept",
         [](record_builder& r) {
             // The zero byte at offset 2 is no digit character and sits in a row that is edited at
             // another cell, so it shows that saving rewrites typed cells and not whole rows.
             r.set_le32("buzzer.duration", 300).set_u8("buzzer.digits", 0, 0, 2);
             r.set_u8("buzzer.digits", '1', 0, 16);
         },
         [](frame& f) {
             to_event_page(f, 4);
             // Index 10 for the last item means the list has eleven entries, the first being the
             // one for 9999.
             EXPECT_EQ(selection(f.m_buzzerPage, buzzer::IDC_DURATION), 10);
             CWnd& grid = f.m_buzzerPage.grid();
             type_in_cell(grid, 2, 1, "0");
             // Cell (1, 8) is offset 7, and cell (2, 1) above is offset 16.
             type_in_cell(grid, 1, 8, "1");
             type_in_cell(grid, 3, 5, "x"); // no number: the byte stays
             driver::pick(item(f.m_buzzerPage, buzzer::IDC_MODE), 1);
         },
         [](record_builder& r) {
             // What is stored is the character '0', byte value 48, and not the number zero.
             r.set_u8("buzzer.digits", '0', 0, 16).set_u8("buzzer.digits", '1', 0, 7);
             r.set_le32("buzzer.mode", 1);
         }},
        {"a duration chosen stores its seconds", [](record_builder& r) { r.set_le32("buzzer.duration", 7); },
         [](frame& f) {
             to_event_page(f, 4);
             // 7 seconds matches no item, so nothing is selected until the pick; item 4 then
             // replaces the odd value with its own 20 seconds.
             EXPECT_EQ(selection(f.m_buzzerPage, buzzer::IDC_DURATION), -1);
             driver::pick(item(f.m_buzzerPage, buzzer::IDC_DURATION), 4);
         },
         [](record_builder& r) { r.set_le32("buzzer.duration", 20); }},
    };
    run_edits(d, cases);
}

TEST_F(QxSystem, EmailNotificationEdits) {
    const edit_case cases[] = {
        {"frequency 7 shows none and is kept while another list changes",
         [](record_builder& r) {
             // 7 minutes has no item in the frequency list. It must come through the save, even
             // though the page is edited elsewhere and therefore written.
             r.set_le32("email_notify.frequency", 7).set_le32("email_notify.booting", 0);
             r.set_le32("email_notify.notification", 1);
         },
         [](frame& f) {
             to_event_page(f, 5);
             EXPECT_TRUE(f.m_emailPage.IsWindowVisible());
             EXPECT_EQ(selection(f.m_emailPage, email::IDC_FREQUENCY), -1);
             EXPECT_EQ(selection(f.m_emailPage, email::IDC_NOTIFICATION), 1);
             driver::pick(item(f.m_emailPage, email::IDC_BOOTING), 1);
             // Cell (3, 2) maps to offset 2 * 16 + 1 = 33, by the same layout as the buzzer's
             // digits.
             type_in_cell(f.m_emailPage.grid(), 3, 2, "1");
         },
         [](record_builder& r) {
             r.set_le32("email_notify.booting", 1).set_u8("email_notify.digits", '1', 0, 32 + 1);
         }},
        {"a frequency chosen stores its minutes", nullptr,
         [](frame& f) {
             to_event_page(f, 5);
             // Frequency stores minutes and not the index: item 2 becomes 5.
             driver::pick(item(f.m_emailPage, email::IDC_FREQUENCY), 2);
         },
         [](record_builder& r) { r.set_le32("email_notify.frequency", 5); }},
    };
    run_edits(d, cases);
}

// One page serves several outputs in turn, so its edits are written when the selector moves, not
// just at Apply. The test checks the record at both moments.
TEST_F(QxSystem, AlarmOutputEdits) {
    const edit_case cases[] = {
        {"8 channels offer outputs 1 to 8; a mode changed on output 1 is written at the switch and shows "
         "again; Apply writes the output shown",
         [](record_builder& r) {
             // The three outputs visited get known values, so that whatever differs after a switch
             // comes from the edits or from the type set below.
             for (std::size_t a : {0, 2, 4})
                 r.set_le32("alarm_outputs.mode", 0, a).set_le32("alarm_outputs.duration", 300, a);
             // Output index 2 alone among the three gets type 1, which tells after the switch that
             // the page loaded the new entry.
             r.set_le32("alarm_outputs.type", 1, 2);
         },
         [](frame& f) {
             to_event_page(f, 3);
             EXPECT_TRUE(f.m_alarmOutputPage.IsWindowVisible());
             CWnd& page = f.m_alarmOutputPage;
             HWND selector = item(page, output::IDC_OUTPUT);
             // The number of outputs offered follows the channel count; the item texts are the
             // index plus one.
             ASSERT_EQ(::SendMessage(selector, CB_GETCOUNT, 0, 0), 8);
             EXPECT_EQ(item_text(page, output::IDC_OUTPUT, 0), u"1");
             EXPECT_EQ(item_text(page, output::IDC_OUTPUT, 7), u"8");
             EXPECT_EQ(selection(page, output::IDC_OUTPUT), 0);
             EXPECT_EQ(selection(page, output::IDC_DURATION), 10);

             // A snapshot taken before the first edit, since the switch changes the frame's record
             // while the dialog is still open.
             const std::vector<std::uint8_t> before(f.record(), f.record() + qx::RECORD_SIZE);
             driver::pick(item(page, output::IDC_MODE), 1);
             type_in_cell(f.m_alarmOutputPage.grid(), 2, 3, "1");
             // Moving the selector first stores output index 0 and then loads index 2; in the
             // reverse order the edits would be lost or land in the wrong entry.
             driver::pick(selector, 2);
             EXPECT_EQ(f.m_alarmOutputPage.currentOutput(), 2);
             // The first output's entry already holds the edits.
             auto at_switch = before;
             // The mode is a 32-bit little-endian value, so 1 is the bytes 1, 0, 0, 0. The loop
             // clears the upper three.
             at_switch[qx::block("alarm_outputs.mode").element(0)] = 1;
             for (int i = 1; i < 4; ++i)
                 at_switch[qx::block("alarm_outputs.mode").element(0) + static_cast<std::size_t>(i)] = 0;
             // Cell (2, 3) is row offset 16 plus column offset 2.
             at_switch[qx::block("alarm_outputs.digits").element(0) + 16 + 2] = '1';
             expect_same_record(at_switch,
                                std::vector<std::uint8_t>(f.record(), f.record() + qx::RECORD_SIZE));
             EXPECT_EQ(selection(page, output::IDC_TYPE), 1);
             EXPECT_EQ(selection(page, output::IDC_MODE), 0);
             driver::pick(selector, 0);
             EXPECT_EQ(selection(page, output::IDC_MODE), 1) << "the changed mode shows again";
             EXPECT_EQ(cell_shows(f.m_alarmOutputPage.grid(), 2, 3), "1");
             driver::pick(selector, 4);
             // No further switch follows, so this edit is saved by Apply alone; duration item 1
             // stands for 5 seconds.
             driver::pick(item(page, output::IDC_DURATION), 1);
             driver::grab(f.m_hWnd, "zursetup_qx_system_event_sensor_alarm_output_dlg_switched");
         },
         [](record_builder& r) {
             r.set_le32("alarm_outputs.mode", 1, 0).set_u8("alarm_outputs.digits", '1', 0, 16 + 2);
             r.set_le32("alarm_outputs.duration", 5, 4);
         }},
    };
    run_edits(d, cases);
}

// In this grid a column is an input and the rows are its fields: row 1 operation, row 2 type, row
// 3 name. Cell (3, 1) is thus the name of input index 0.
TEST_F(QxSystem, AlarmInputEdits) {
    const edit_case cases[] = {
        {"a name of four letters over eleven leaves zeros behind; a comma empties a name; choices",
         [](record_builder& r) {
             r.set_text("alarm_inputs.name", CString(u"Front Door1"), 0)
                 .set_le32("alarm_inputs.operation", 1, 0);
             // Type 5 has no item, so the cell of input index 1 shows empty; the value must still
             // be there after the save.
             r.set_le32("alarm_inputs.type", 5, 1);
         },
         [](frame& f) {
             to_event_page(f, 2);
             EXPECT_TRUE(f.m_alarmInputPage.IsWindowVisible());
             CWnd& grid = f.m_alarmInputPage.grid();
             EXPECT_EQ(cell_shows(grid, 3, 1), "Front Door1");
             EXPECT_EQ(cell_shows(grid, 1, 1), QString::fromStdU16String(theSetupApp().GetText(10196).str()));
             EXPECT_EQ(cell_shows(grid, 2, 2), "");
             // Four letters replace eleven. The seven positions after "Gate" must become zero, or
             // the tail of "Front Door1" would remain in the record.
             type_in_cell(grid, 3, 1, "Gate");
             // A name with a comma is not cut at the comma but emptied as a whole, and the cell
             // shows that at once.
             type_in_cell(grid, 3, 2, "Back,Door");
             EXPECT_EQ(cell_shows(grid, 3, 2), "");
             // A space and a number sign are accepted, so the comma rule does not extend to other
             // non-letters.
             type_in_cell(grid, 3, 3, "Hall #2");
             EXPECT_EQ(cell_shows(grid, 3, 3), "Hall #2");
             choose_in_cell(grid, 2, 3, 1);
         },
         [](record_builder& r) {
             // Input index 1 gets an empty name, but its type 5 is left out here because it has to
             // be kept.
             r.set_text("alarm_inputs.name", CString(u"Gate"), 0)
                 .set_text("alarm_inputs.name", CString(u""), 1);
             r.set_text("alarm_inputs.name", CString(u"Hall #2"), 2).set_le32("alarm_inputs.type", 1, 2);
         }},
    };
    run_edits(d, cases);
}

} // namespace
