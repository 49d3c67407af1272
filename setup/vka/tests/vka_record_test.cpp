// The VKA record dialog and its pages as a person meets them: opened through the export after Setup
// Select (Record), and edits on position-coded records, each compared byte for byte with the record
// expected afterwards.
#include "setup/CzuRemoteSetupApp.h"
#include "setup_module/setup_dispatch.h"
#include "setup_module/zuRSetupSelectDlg.h"
#include "setup_testing/record_diff.h"
#include "setup_testing/vka_record.h"
#include "test_support/grid_registry.h"
#include "test_support/notify_window.h"
#include "test_support/pump.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "vka/zuRSetupVKARecordMainDlg.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ui::testing::driver;
using dialog = zuRSetupVKARecordMainDlg;
using mode_page = zuRSetupVKARecordSub1Dlg;

namespace {

constexpr int VERSION = 9;
constexpr INT_PTR PICTURE = 0x5566;
constexpr std::size_t RECORD_RIGHT = 972582;
// These offsets are plain numbers, not lookups in vka::record_layout, so a wrong table row can't
// make a test agree with itself. NORMAL_PARAMS comes to 50184 + 37816 = 88000.
constexpr std::size_t BLOCK = 50184;
constexpr std::size_t MODE = BLOCK + 4, NORMAL_SCHEDULE_MODE = BLOCK + 5, INTENSIVE_SCHEDULE_MODE = BLOCK + 6;
constexpr std::size_t PANIC = BLOCK + 7;
constexpr std::size_t NORMAL_PARAMS = BLOCK + 37816;

struct firmware {
    char text[FIRMWARE_TEXT_SIZE] = {};
    // Field 7 (counted from 0) starts with `field7`.
    explicit firmware(char field7 = '1') {
        // Fields are split at the dots: VKA16 is field 0 and, with the default '1', field 7 reads
        // "10". Copying at most size - 1 bytes into the zeroed array keeps the text terminated.
        const std::string t = std::string("VKA16.1.0.0.1.0.1.") + field7 + "0.2";
        std::strncpy(text, t.c_str(), sizeof(text) - 1);
    }
};

// Each channel has a four-byte link, with the sensor in its first byte and the event in its
// second. For channel 15 that is 50184 + 8 + 60 = 50252 for the sensor and 50253 for the event.
std::size_t sensor_link(int c) {
    return BLOCK + 8 + 4 * static_cast<std::size_t>(c);
}
std::size_t event_link(int c) {
    return BLOCK + 9 + 4 * static_cast<std::size_t>(c);
}
// The 192 entries form 8 groups of 24, counted straight through, so e = 100 is entry 4 of group 4.
// Within an entry, byte 1 is the pre-event choice and byte 2 the post-event choice.
std::size_t normal_entry(int e) {
    return NORMAL_PARAMS + 308 * static_cast<std::size_t>(e);
}

// A record with the record right whose mode page fields all lie in their lists.
std::vector<std::uint8_t> record_in_lists(std::uint8_t mode = 0) {
    auto b = setup_testing::vka_record_builder();
    std::vector<std::uint8_t>& r = b.bytes();
    r[RECORD_RIGHT] = 1;
    r[MODE] = mode;
    r[NORMAL_SCHEDULE_MODE] = 1;
    r[INTENSIVE_SCHEDULE_MODE] = 0;
    r[PANIC] = 0x13;
    for (int c = 0; c < 16; ++c) {
        r[sensor_link(c)] = static_cast<std::uint8_t>(c % 10);
        r[event_link(c)] = static_cast<std::uint8_t>(c + 2);
    }
    r[normal_entry(0) + 1] = 2;
    r[normal_entry(0) + 2] = 3;
    return r;
}

// Gives CB_ERR, which is -1, when no item is selected; the tests use that to recognise a stored
// value outside the list.
int selection(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCURSEL, 0, 0));
}
int items(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCOUNT, 0, 0));
}
bool checked(HWND page, int id) {
    return SendMessage(driver::control(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// IsWindowVisible also needs every parent to be visible, so a control on a page counts as shown
// only while its tab is the current one.
bool shown(HWND page, int id) {
    return IsWindowVisible(driver::control(page, id)) != 0;
}

// A real click is needed because TCM_SETCURSEL sends no change notifications, and the dialog would
// get no chance to refuse the tab. The item rectangle is in the tab control's client coordinates,
// which is why the click goes to that window.
void click_tab(dialog& d, int tab) {
    const HWND tabs = d.tabControl().m_hWnd;
    RECT rc{};
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&rc));
    driver::click_at(tabs, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

// Comparing inside EXPECT_TRUE keeps a failure from printing both whole records, almost a million
// bytes each; the message describes just the differing bytes. The first argument is the wanted
// record.
void expect_same(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    EXPECT_TRUE(expected == actual) << setup_testing::describe(
        setup_testing::diff_records(expected, actual, vka::record_layout));
}

// SetUp opens company 0 for every test, and a test that needs another company calls open again
// before show. TearDown handles the messages still queued while the grid registry, the notify
// window and the driver still exist.
class VkaRecord : public ::testing::Test {
public:
    void SetUp() override { open(0); }
    void TearDown() override { test_support::pump_messages(); }
    // A failed ASSERT_TRUE leaves only this function, so a test that calls open itself goes on
    // after the failure.
    void open(int company) {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), company, 2, notify.hwnd()));
    }

    // Runs the dialog the way the export runs it after Setup Select's Record; `script` acts on it.
    int show(std::vector<std::uint8_t>& record, int model, std::function<void(HWND, dialog&)> script,
             const firmware& fw = firmware()) {
        // Both handlers must be in place before ShowSetupVKA1648, because that call returns only
        // once the dialog has ended. For the same reason a script can hold references to the
        // test's locals, and it must end the dialog itself. The result is 0 after OK and 1 after
        // Cancel or close.
        d.on_dialog(IDD_SETUP_SELECT, [](HWND h) { driver::click(driver::control(h, IDC_SELECT_RECORD)); });
        d.on_dialog(IDD_VKA_RECORD_MAIN, [script](HWND h) {
            // FromHandlePermanent gives the dialog object that owns the window, not a temporary
            // wrapper, so the cast can reach the real class.
            auto* f = dynamic_cast<dialog*>(CWnd::FromHandlePermanent(h));
            ASSERT_NE(f, nullptr);
            script(h, *f);
        });
        return ShowSetupVKA1648(record.data(), model, VERSION, fw.text, PICTURE);
    }
    static HWND page(dialog& f, int tab) {
        vka_page* p = f.page(tab);
        return p ? p->m_hWnd : nullptr;
    }

    test_support::grid_registry grids{GRID_MODULE};
    test_support::notify_window notify;
    driver d;
};

} // namespace

TEST_F(VkaRecord, OpensOnTheModeTabAndIgnoresEnterAndEscape) {
    std::vector<std::uint8_t> record = record_in_lists();
    const auto before = record;
    const int result = show(record, 10, [&](HWND h, dialog& f) {
        EXPECT_EQ(f.currentTab(), 0);
        EXPECT_EQ(f.tabControl().GetCurSel(), 0);
        EXPECT_EQ(f.tabControl().GetItemCount(), 4);
        // The dialog works directly on the caller's buffer, not on a copy. Whatever a page writes
        // is in the record at once, even if the dialog is later cancelled.
        EXPECT_EQ(f.recordBlock(), record.data() + BLOCK);
        EXPECT_EQ(f.firmwareType(), 0);
        const HWND mode = page(f, 0);
        ASSERT_NE(mode, nullptr);
        EXPECT_TRUE(IsWindowVisible(mode));
        EXPECT_EQ(GetParent(mode), f.tabControl().m_hWnd) << "pages live inside the tab control";
        // GetWindowRect answers in screen coordinates, so the rectangle is mapped into the tab
        // control as two points before it is compared. In a client area of 400 by 300 the page
        // would be 396 by 276, from (1, 21) to (397, 297), which leaves 3 pixels at the right and
        // bottom.
        RECT client{}, placed{};
        GetClientRect(f.tabControl().m_hWnd, &client);
        GetWindowRect(mode, &placed);
        MapWindowPoints(nullptr, f.tabControl().m_hWnd, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, 1);
        EXPECT_EQ(placed.top, 21);
        EXPECT_EQ(placed.right - placed.left, client.right - 4);
        EXPECT_EQ(placed.bottom - placed.top, client.bottom - 24);
        driver::press_key(driver::control(mode, mode_page::IDC_PRE), Qt::Key_Return);
        driver::press_key(driver::control(mode, mode_page::IDC_PRE), Qt::Key_Escape);
        driver::press_key(driver::control(h, IDOK), Qt::Key_Escape);
        // A key could end the dialog through a posted message, so the queue is emptied before the
        // dialog's visibility is checked.
        test_support::pump_messages();
        EXPECT_TRUE(IsWindowVisible(h)) << "neither key ends the dialog";
        driver::grab(h, "zuRSetupVKARecordMainDlg");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(result, 1);
    expect_same(before, record);
}

// With type 0 firmware, mode 0 refuses tab 2 and mode 1 refuses tab 1, while any other value, here
// 7, refuses neither. Types 2 and 3 offer every tab whatever the mode. Tab 3 is open in all cases.
TEST_F(VkaRecord, OlderFirmwareOffersOnlyTheTabOfTheRecordMode) {
    struct tab_case {
        const char* name;
        char field7;
        std::uint8_t mode;
        std::vector<bool> offered; // tabs 1, 2, 3
    };
    const std::vector<tab_case> cases{
        {"type0_normal", '1', 0, {true, false, true}},
        {"type0_intensive", '1', 1, {false, true, true}},
        {"type0_other_mode", '1', 7, {true, true, true}},
        {"type3_normal", '3', 0, {true, true, true}},
        {"type3_intensive", '3', 1, {true, true, true}},
        {"type2", '2', 0, {true, true, true}},
    };
    for (const tab_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> record = record_in_lists(c.mode);
        const auto before = record;
        show(
            record, 10,
            [&](HWND h, dialog& f) {
                for (int tab = 1; tab <= 3; ++tab) {
                    // Each try starts from tab 0, so a refusal shows as tab 0 still being current,
                    // selected and visible. The selection is checked apart from currentTab, since
                    // the tab control and the dialog each keep their own.
                    click_tab(f, 0);
                    ASSERT_EQ(f.currentTab(), 0);
                    click_tab(f, tab);
                    const bool offered = c.offered[static_cast<std::size_t>(tab - 1)];
                    EXPECT_EQ(f.currentTab(), offered ? tab : 0) << "tab " << tab;
                    EXPECT_EQ(f.tabControl().GetCurSel(), offered ? tab : 0) << "tab " << tab;
                    EXPECT_EQ(IsWindowVisible(page(f, 0)) != 0, !offered) << "tab " << tab;
                    if (offered)
                        driver::grab(h, "zuRSetupVKARecordMainDlg_tab" + std::to_string(tab));
                }
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware(c.field7));
        expect_same(before, record);
    }
}

// The two modes share one pair of schedule buttons but store them in separate bytes. Here normal
// mode holds 1, daily, and intensive mode holds 0, weekly, so switching the mode must also switch
// the checked button. A later click on daily belongs to the intensive byte.
TEST_F(VkaRecord, TheRecordModeRadioMovesTheRefusalAtOnce) {
    std::vector<std::uint8_t> record = record_in_lists(0);
    auto expected = record;
    const int result = show(record, 10, [&](HWND, dialog& f) {
        const HWND mode = page(f, 0);
        click_tab(f, 2);
        EXPECT_EQ(f.currentTab(), 0) << "intensive refused in normal mode";
        // Normal mode shows the normal schedule mode (daily); intensive shows its own (weekly).
        EXPECT_TRUE(checked(mode, mode_page::IDC_NORMAL));
        EXPECT_TRUE(checked(mode, mode_page::IDC_DAILY));
        driver::click(driver::control(mode, mode_page::IDC_INTENSIVE));
        EXPECT_EQ(record[MODE], 1) << "written at once";
        EXPECT_TRUE(checked(mode, mode_page::IDC_WEEKLY));
        EXPECT_FALSE(checked(mode, mode_page::IDC_DAILY));
        click_tab(f, 1);
        EXPECT_EQ(f.currentTab(), 0) << "normal now refused";
        click_tab(f, 2);
        EXPECT_EQ(f.currentTab(), 2);
        click_tab(f, 0);
        driver::click(driver::control(mode, mode_page::IDC_DAILY));
        EXPECT_EQ(record[INTENSIVE_SCHEDULE_MODE], 1);
        EXPECT_EQ(record[NORMAL_SCHEDULE_MODE], 1);
        driver::click(driver::control(f.m_hWnd, IDCANCEL));
    });
    EXPECT_EQ(result, 1);
    // Cancel keeps what the radio buttons wrote, and writes nothing else.
    expected[MODE] = 1;
    expected[INTENSIVE_SCHEDULE_MODE] = 1;
    expect_same(expected, record);
}

// Values the lists can't show leave their combos without a selection, and OK must not turn that -1
// into a stored byte. Entry 5 differs from entry 0 to show that, without an edit, OK doesn't level
// the entries either.
TEST_F(VkaRecord, OkWithoutEditsKeepsValuesOutsideTheLists) {
    auto b = setup_testing::vka_record_builder();
    std::vector<std::uint8_t>& record = b.bytes();
    record[RECORD_RIGHT] = 1;
    record[MODE] = 1;
    record[PANIC] = 0xFF;
    record[sensor_link(0)] = 200;
    record[event_link(1)] = 99;
    record[normal_entry(0) + 1] = 9;
    record[normal_entry(0) + 2] = 44;
    record[normal_entry(5) + 1] = 4; // disagreeing hours
    const auto before = record;
    const int result = show(record, 10, [&](HWND h, dialog& f) {
        const HWND mode = page(f, 0);
        EXPECT_EQ(selection(mode, mode_page::sensorCombo(0)), -1);
        EXPECT_EQ(selection(mode, mode_page::eventCombo(1)), -1);
        EXPECT_EQ(selection(mode, mode_page::IDC_PRE), -1);
        EXPECT_EQ(selection(mode, mode_page::IDC_POST), -1);
        EXPECT_EQ(selection(mode, mode_page::IDC_PANIC), -1);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(result, 0);
    expect_same(before, record);
}

// One edit anywhere on the page makes OK write the shown pre and post choices, 2 and 3 from entry
// 0, into all 192 normal entries. Entry 100 and entry 7 lose their own values that way, although
// only a sensor link was picked.
TEST_F(VkaRecord, OneLinkChangedWritesTheLinkAndThePrePostChoicesOfEveryNormalEntry) {
    std::vector<std::uint8_t> record = record_in_lists();
    record[normal_entry(100) + 1] = 0; // another hour disagrees
    record[normal_entry(7) + 2] = 44;  // outside the list, overwritten by the shown choice
    auto expected = record;
    const int result = show(record, 10, [&](HWND h, dialog& f) {
        const HWND mode = page(f, 0);
        EXPECT_EQ(selection(mode, mode_page::sensorCombo(3)), 3);
        EXPECT_EQ(selection(mode, mode_page::IDC_PRE), 2);
        EXPECT_EQ(selection(mode, mode_page::IDC_POST), 3);
        EXPECT_EQ(selection(mode, mode_page::IDC_PANIC), 1);
        EXPECT_EQ(selection(mode, mode_page::IDC_PANIC_TIME), 3);
        // The time combo is filled from the low nibble even while it is disabled; it is enabled at
        // panic choice 2, not at choice 1.
        EXPECT_FALSE(IsWindowEnabled(driver::control(mode, mode_page::IDC_PANIC_TIME)));
        driver::pick(driver::control(mode, mode_page::sensorCombo(3)), 16);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(result, 0);
    expected[sensor_link(3)] = 16;
    for (int e = 0; e < 192; ++e) {
        expected[normal_entry(e) + 1] = 2;
        expected[normal_entry(e) + 2] = 3;
    }
    expect_same(expected, record);
}

TEST_F(VkaRecord, CompanyListsAndChannelCountShapeTheModePage) {
    struct shape_case {
        const char* name;
        int company;
        int model;
        char field7;
        int post_items;
        bool panic_shown;
        bool links_shown;
        bool upper_rows_shown;
        bool modes_shown;
    };
    // Company 32 adds a ninth post item and shows the panic combos. Model 11 has 8 channels, so
    // its sensor list has 10 items instead of 18 and rows 8 to 15 are hidden, while the event list
    // stays at 34. Firmware type 3 hides the links, and type 2 hides the mode buttons as well.
    const std::vector<shape_case> cases{
        {"zuRSetupVKARecordSub1Dlg", 0, 10, '1', 8, false, true, true, true},
        {"zuRSetupVKARecordSub1Dlg_company32", 32, 10, '1', 9, true, true, true, true},
        {"zuRSetupVKARecordSub1Dlg_8ch", 0, 11, '1', 8, false, true, false, true},
        {"zuRSetupVKARecordSub1Dlg_type3", 0, 10, '3', 8, false, false, false, true},
        {"zuRSetupVKARecordSub1Dlg_type2", 32, 10, '2', 9, true, false, false, false},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.company);
        std::vector<std::uint8_t> record = record_in_lists();
        const auto before = record;
        show(
            record, c.model,
            [&](HWND h, dialog& f) {
                const HWND mode = page(f, 0);
                EXPECT_EQ(items(mode, mode_page::IDC_POST), c.post_items);
                EXPECT_EQ(items(mode, mode_page::IDC_PANIC_TIME), 7);
                EXPECT_EQ(items(mode, mode_page::sensorCombo(0)), c.model == 11 ? 10 : 18);
                EXPECT_EQ(items(mode, mode_page::eventCombo(0)), 34);
                EXPECT_EQ(shown(mode, mode_page::IDC_PANIC), c.panic_shown);
                EXPECT_EQ(shown(mode, mode_page::IDC_PANIC_TIME), c.panic_shown);
                EXPECT_EQ(shown(mode, mode_page::sensorCombo(0)), c.links_shown);
                EXPECT_EQ(shown(mode, mode_page::IDC_LINK_GROUP), c.links_shown);
                EXPECT_EQ(shown(mode, mode_page::sensorCombo(8)), c.upper_rows_shown);
                EXPECT_EQ(shown(mode, mode_page::eventCombo(15)), c.upper_rows_shown);
                EXPECT_EQ(shown(mode, mode_page::IDC_NORMAL), c.modes_shown);
                EXPECT_EQ(shown(mode, mode_page::IDC_DAILY), c.modes_shown);
                driver::grab(mode, c.name);
                driver::click(driver::control(h, IDOK));
            },
            firmware(c.field7));
        expect_same(before, record);
    }
}

TEST_F(VkaRecord, PanicChoicesGoIntoTheirNibbles) {
    open(32);
    std::vector<std::uint8_t> record = record_in_lists();
    record[PANIC] = 0x0C; // a time nibble outside the list is kept while the operator leaves it
    auto expected = record;
    show(record, 10, [&](HWND h, dialog& f) {
        const HWND mode = page(f, 0);
        EXPECT_EQ(selection(mode, mode_page::IDC_PANIC_TIME), -1);
        driver::pick(driver::control(mode, mode_page::IDC_PANIC), 2);
        EXPECT_TRUE(IsWindowEnabled(driver::control(mode, mode_page::IDC_PANIC_TIME)));
        driver::click(driver::control(h, IDOK));
    });
    // The picked 2 goes into the high nibble and the untouched low nibble 0xC stays, giving 0x2C.
    // The loop is needed because this edit, too, spreads the pre and post choices over every
    // normal entry.
    expected[PANIC] = 0x2C;
    for (int e = 0; e < 192; ++e) {
        expected[normal_entry(e) + 1] = 2;
        expected[normal_entry(e) + 2] = 3;
    }
    expect_same(expected, record);

    record = record_in_lists();
    expected = record;
    show(record, 10, [&](HWND h, dialog& f) {
        const HWND mode = page(f, 0);
        // The panic choice has to be picked first, as the record starts at choice 1, where the
        // time combo is disabled. Choices 2 and 6 then replace both nibbles of 0x13 and give 0x26.
        driver::pick(driver::control(mode, mode_page::IDC_PANIC), 2);
        driver::pick(driver::control(mode, mode_page::IDC_PANIC_TIME), 6);
        driver::click(driver::control(h, IDOK));
    });
    expected[PANIC] = 0x26;
    for (int e = 0; e < 192; ++e) {
        expected[normal_entry(e) + 1] = 2;
        expected[normal_entry(e) + 2] = 3;
    }
    expect_same(expected, record);
}

TEST_F(VkaRecord, CloseEndsTheDialogAsCancel) {
    std::vector<std::uint8_t> record = record_in_lists();
    const auto before = record;
    const int result = show(record, 10, [&](HWND h, dialog&) { SendMessage(h, WM_CLOSE, 0, 0); });
    EXPECT_EQ(result, 1);
    expect_same(before, record);
}
