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
#include "test_support/build_paths.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "vka/zuRSetupVKARecordMainDlg.h"
#include "vka/zuRSetupVKARecordParam1Dlg.h"
#include "setup/record_tables.h"
#include "win/strconv.h"

// After the project headers: Qt's keyword macros (slots) would reach their field names.
#include "grid_hand.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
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
// Start of the record block within the whole record; the offsets below are relative to it, so MODE
// comes to 50188.
constexpr std::size_t BLOCK = 50184;
constexpr std::size_t MODE = BLOCK + 4, NORMAL_SCHEDULE_MODE = BLOCK + 5, INTENSIVE_SCHEDULE_MODE = BLOCK + 6;
constexpr std::size_t PANIC = BLOCK + 7;
// First of 192 entries of 308 bytes, one for each hour of eight schedules.
constexpr std::size_t NORMAL_PARAMS = BLOCK + 37816;

struct firmware {
    char text[FIRMWARE_TEXT_SIZE] = {};
    // Field 7 (counted from 0) starts with `field7`.
    explicit firmware(char field7 = '1') {
        // With '3' the version text carries 30 in field 7. The tests use this character to switch
        // between the firmware types that change tabs, lists and the parameter editor.
        const std::string t = std::string("VKA16.1.0.0.1.0.1.") + field7 + "0.2";
        // The last byte of the zeroed array is left alone and stays the terminator.
        std::strncpy(text, t.c_str(), sizeof(text) - 1);
    }
};

// Links lie four bytes apart with the sensor byte first and the event byte right behind it. For c
// = 3 the sensor byte is at BLOCK + 20 and the event byte at BLOCK + 21.
std::size_t sensor_link(int c) {
    return BLOCK + 8 + 4 * static_cast<std::size_t>(c);
}
std::size_t event_link(int c) {
    return BLOCK + 9 + 4 * static_cast<std::size_t>(c);
}
// Entries are numbered schedule * 24 + hour, so schedule 7 at hour 5 is entry 173.
std::size_t normal_entry(int e) {
    return NORMAL_PARAMS + 308 * static_cast<std::size_t>(e);
}

// What the mode page's OK writes: its pre/post choices into every normal entry.
void set_pre_post(std::vector<std::uint8_t>& record, std::uint8_t pre, std::uint8_t post) {
    // 192 is 8 schedules times 24 hours. Byte 1 of an entry holds the pre choice and byte 2 the
    // post choice.
    for (int e = 0; e < 192; ++e) {
        record[normal_entry(e) + 1] = pre;
        record[normal_entry(e) + 2] = post;
    }
}

// A record with the record right whose mode page fields all lie in their lists.
std::vector<std::uint8_t> record_in_lists(std::uint8_t mode = 0) {
    // Starts from the builder's position-coded bytes and sets just what the mode page shows, so a
    // write to some other place still stands out in the comparison.
    auto b = setup_testing::vka_record_builder();
    std::vector<std::uint8_t>& r = b.bytes();
    r[RECORD_RIGHT] = 1;
    r[MODE] = mode;
    r[NORMAL_SCHEDULE_MODE] = 1;
    r[INTENSIVE_SCHEDULE_MODE] = 0;
    // Two choices share this byte: the high nibble 1 is the panic choice and the low nibble 3 is
    // the panic time.
    r[PANIC] = 0x13;
    for (int c = 0; c < 16; ++c) {
        // Wrapping at 10 keeps the values 0 to 9 inside the short sensor list of model 11, which
        // has 10 items, as well as the 18 items of model 10.
        r[sensor_link(c)] = static_cast<std::uint8_t>(c % 10);
        r[event_link(c)] = static_cast<std::uint8_t>(c + 2);
    }
    // The mode page shows the pre and post choices of entry 0. The other entries keep the
    // builder's values, so a write across the entries is visible.
    r[normal_entry(0) + 1] = 2;
    r[normal_entry(0) + 2] = 3;
    return r;
}

// Gives -1, the value of CB_ERR, when the stored value matches no list item.
int selection(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCURSEL, 0, 0));
}
int items(HWND page, int id) {
    return static_cast<int>(SendMessage(driver::control(page, id), CB_GETCOUNT, 0, 0));
}
bool checked(HWND page, int id) {
    return SendMessage(driver::control(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
// IsWindowVisible also looks at the parents, so a control on a hidden page counts as not shown.
bool shown(HWND page, int id) {
    return IsWindowVisible(driver::control(page, id)) != 0;
}

// Clicks the middle of the tab's rectangle as a mouse would. Setting the selection with
// TCM_SETCURSEL would send no change notifications, and the dialog's refusal of a tab would go
// untested.
void click_tab(dialog& d, int tab) {
    const HWND tabs = d.tabControl().m_hWnd;
    RECT rc{};
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&rc));
    driver::click_at(tabs, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
}

using grid_hand::drag;
// Row and hour count from 0. With a cell area starting at x = 50, columns of 20 and rows of 16,
// row 1 and hour 3 give x = 50 + 60 + 1 + 10 = 121 and y = 16 + 1 + 8 = 25, inside the cell and
// off its grid lines.
POINT cell(const zuRSetupRecordTableBase& g, int row, int hour) {
    return POINT{g.cellRect().left + g.columnWidth() * hour + 1 + g.columnWidth() / 2,
                 g.rowHeight() * row + 1 + g.rowHeight() / 2};
}
// The middle of an hour's column, 8 units below the top of the strip.
POINT hour_of(const zuRSetupRecordPropertyBase& strip, int hour) {
    return POINT{strip.stripRect().left + strip.columnWidth() * hour + strip.columnWidth() / 2,
                 strip.stripRect().top + 8};
}
// A schedule takes 1572 bytes: 4 leading bytes, then 96 for each camera, split into four planes of
// 24 hours. The planes are timer 0, motion 1, alarm 2 and user event 3. Schedule 0, camera 1,
// plane 2, hour 3 is therefore 4 + 96 + 48 + 3 = 151 bytes into the bank.
std::size_t schedule_cell(std::size_t bank, int s, int c, int plane, int h) {
    return bank + 1572 * static_cast<std::size_t>(s) + 4 + 96 * static_cast<std::size_t>(c) +
           24 * static_cast<std::size_t>(plane) + static_cast<std::size_t>(h);
}
constexpr std::size_t NORMAL_SCHEDULES = BLOCK + 76, INTENSIVE_SCHEDULES = BLOCK + 12656;
// Intensive entries are 160 bytes long, so a schedule of 24 hours takes 3840 bytes.
constexpr std::size_t INTENSIVE_PARAMS = BLOCK + 96956;
// A schedule choice of 1 opens the normal page on schedule 0, a choice of 0 on schedule 7. A video
// system of 1 means PAL.
constexpr std::size_t SCHEDULE_CHOICE = BLOCK + 37812, VIDEO_SYSTEM = BLOCK + 37813;

void expect_same(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    // gtest evaluates the streamed part only on failure, so the layout diff is built just when the
    // records differ.
    EXPECT_TRUE(expected == actual) << setup_testing::describe(
        setup_testing::diff_records(expected, actual, vka::record_layout));
}

// Opens the record dialog through the export and hands it to a script. Opening works directly on
// the test's vector, so tests can read the record while the dialog is up and take their comparison
// copy beforehand.
class VkaRecord : public ::testing::Test {
public:
    void SetUp() override { open(0); }
    void TearDown() override { test_support::pump_messages(); }
    // SetUp opens company 0; tests that need other lists call this again before show.
    void open(int company) {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), company, 2, notify.hwnd()));
    }

    // Runs the dialog the way the export runs it after Setup Select's Record; `script` acts on it.
    int show(std::vector<std::uint8_t>& record, int model, std::function<void(HWND, dialog&)> script,
             const firmware& fw = firmware()) {
        // Both handlers are registered before the export runs, because Setup Select and the record
        // dialog open and close inside that call.
        d.on_dialog(IDD_SETUP_SELECT, [](HWND h) { driver::click(driver::control(h, IDC_SELECT_RECORD)); });
        d.on_dialog(IDD_VKA_RECORD_MAIN, [script](HWND h) {
            auto* f = dynamic_cast<dialog*>(CWnd::FromHandlePermanent(h));
            // A failed ASSERT here leaves just the handler, so the script is skipped and the
            // dialog gets no closing click from it.
            ASSERT_NE(f, nullptr);
            script(h, *f);
        });
        // The result is 0 after OK and 1 after Cancel or close.
        return ShowSetupVKA1648(record.data(), model, VERSION, fw.text, PICTURE);
    }
    // Opens the record dialog, then the parameter editor of a tab's Set, then ends the dialog by `end`.
    int run_editor(std::vector<std::uint8_t>& record, int model, int tab, int end,
                   const firmware& fw = firmware()) {
        return show(
            record, model,
            [tab, end](HWND h, dialog& f) {
                click_tab(f, tab);
                // The editor runs inside this click, so the caller must have registered a handler
                // for IDD_VKA_RECORD_PARAM that ends it. The next line is reached once the editor
                // has closed, and `end` concerns the record dialog alone.
                driver::click(driver::control(page(f, tab), vka_hourly_page::IDC_SET));
                driver::click(driver::control(h, end));
            },
            fw);
    }
    static HWND page(dialog& f, int tab) {
        vka_page* p = f.page(tab);
        return p ? p->m_hWnd : nullptr;
    }

    // Destruction runs in reverse, so the grid registry outlives the notify window and the driver.
    test_support::grid_registry grids{GRID_MODULE};
    test_support::notify_window notify;
    driver d;
};

} // namespace

// Checks the state on opening, the placing of the first page, and that Enter and Escape do not
// close the dialog. Cancel must then leave the record as it was.
TEST_F(VkaRecord, OpensOnTheModeTabAndIgnoresEnterAndEscape) {
    std::vector<std::uint8_t> record = record_in_lists();
    const auto before = record;
    const int result = show(record, 10, [&](HWND h, dialog& f) {
        EXPECT_EQ(driver::text(h), u"Record Setup") << "the caption is the setup texts' 20201, not the log line";
        EXPECT_EQ(f.currentTab(), 0);
        EXPECT_EQ(f.tabControl().GetCurSel(), 0);
        EXPECT_EQ(f.tabControl().GetItemCount(), 4);
        EXPECT_EQ(f.recordTypePage().m_hWnd, nullptr) << "the record type page is never opened";
        // The dialog holds a pointer into the caller's vector, not a copy, which is why some edits
        // are visible in the record before OK.
        EXPECT_EQ(f.recordBlock(), record.data() + BLOCK);
        EXPECT_EQ(f.firmwareType(), 0);
        const HWND mode = page(f, 0);
        ASSERT_NE(mode, nullptr);
        EXPECT_TRUE(IsWindowVisible(mode));
        EXPECT_EQ(GetParent(mode), f.tabControl().m_hWnd) << "pages live inside the tab control";
        RECT client{}, placed{};
        GetClientRect(f.tabControl().m_hWnd, &client);
        GetWindowRect(mode, &placed);
        // GetWindowRect gives screen coordinates, so both corners are mapped into the tab control
        // before comparing. In a client area of 400 by 300 the page would be 396 by 276 at (1,
        // 21), leaving 3 units free at the right and bottom.
        MapWindowPoints(nullptr, f.tabControl().m_hWnd, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, 1);
        EXPECT_EQ(placed.top, 21);
        EXPECT_EQ(placed.right - placed.left, client.right - 4);
        EXPECT_EQ(placed.bottom - placed.top, client.bottom - 24);
        driver::press_key(driver::control(mode, mode_page::IDC_PRE), Qt::Key_Return);
        driver::press_key(driver::control(mode, mode_page::IDC_PRE), Qt::Key_Escape);
        // Escape is tried from a button of the dialog itself too, not just from a combo box on the
        // page.
        driver::press_key(driver::control(h, IDOK), Qt::Key_Escape);
        test_support::pump_messages();
        EXPECT_TRUE(IsWindowVisible(h)) << "neither key ends the dialog";
        driver::grab(h, "zuRSetupVKARecordMainDlg");
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(result, 1);
    expect_same(before, record);
}

// With field 7 at '1' the dialog refuses the tab of the other record mode, while the tests with
// '2' and '3' find the three tabs open. Refusal means that the first tab stays current and its
// page stays visible.
TEST_F(VkaRecord, OlderFirmwareOffersOnlyTheTabOfTheRecordMode) {
    struct tab_case {
        const char* name;
        char field7;
        std::uint8_t mode;
        std::vector<bool> offered; // tabs 1, 2, 3
    };
    // For type 0, mode 0 closes tab 2 and mode 1 closes tab 1. Mode 7 matches neither, so nothing
    // is refused.
    const std::vector<tab_case> cases{
        {"type0_normal", '1', 0, {true, false, true}},    {"type0_intensive", '1', 1, {false, true, true}},
        {"type0_other_mode", '1', 7, {true, true, true}}, {"type3_normal", '3', 0, {true, true, true}},
        {"type3_intensive", '3', 1, {true, true, true}},  {"type2", '2', 0, {true, true, true}},
    };
    for (const tab_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> record = record_in_lists(c.mode);
        const auto before = record;
        show(
            record, 10,
            [&](HWND h, dialog& f) {
                for (int tab = 1; tab <= 3; ++tab) {
                    // Each try starts from tab 0; otherwise a refused click would leave the
                    // previously opened tab current and the expected 0 would be wrong.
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
        // Switching tabs and cancelling must not write to the record.
        expect_same(before, record);
    }
}

// The radio buttons write straight into the record, so the tab rule follows them without OK. Each
// record mode has its own schedule mode byte, and the daily and weekly buttons show the byte of
// the mode in force.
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
        // The start record has 1, daily, for normal and 0, weekly, for intensive, so this click
        // has to flip the schedule buttons as well.
        driver::click(driver::control(mode, mode_page::IDC_INTENSIVE));
        EXPECT_EQ(record[MODE], 1) << "written at once";
        EXPECT_TRUE(checked(mode, mode_page::IDC_WEEKLY));
        EXPECT_FALSE(checked(mode, mode_page::IDC_DAILY));
        click_tab(f, 1);
        EXPECT_EQ(f.currentTab(), 0) << "normal now refused";
        click_tab(f, 2);
        EXPECT_EQ(f.currentTab(), 2);
        // Back to the mode page, so that its daily button is visible when clicked.
        click_tab(f, 0);
        driver::click(driver::control(mode, mode_page::IDC_DAILY));
        // Daily was chosen while intensive mode was on, so the intensive byte goes from 0 to 1.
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

// Values the lists cannot show leave the boxes empty. OK must not turn an empty box into a stored
// value, nor even out hours that differ.
TEST_F(VkaRecord, OkWithoutEditsKeepsValuesOutsideTheLists) {
    auto b = setup_testing::vka_record_builder();
    std::vector<std::uint8_t>& record = b.bytes();
    record[RECORD_RIGHT] = 1;
    record[MODE] = 1;
    // Both nibbles are 15, so neither the panic choice nor the panic time has a matching item.
    record[PANIC] = 0xFF;
    record[sensor_link(0)] = 200;
    record[event_link(1)] = 99;
    record[normal_entry(0) + 1] = 9;
    record[normal_entry(0) + 2] = 44;
    record[normal_entry(5) + 1] = 4; // disagreeing hours
    const auto before = record;
    const int result = show(record, 10, [&](HWND h, dialog& f) {
        const HWND mode = page(f, 0);
        // -1 proves that the box is empty rather than showing the nearest item.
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

// One edit on the mode page makes OK write the shown pre and post choices into the 192 normal
// entries, even though neither box was touched. Without an edit OK leaves them alone, as the tests
// that compare with an unchanged record show.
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
        // 0x13 splits into panic choice 1 and panic time 3. At choice 1 the time box is disabled;
        // choice 2 enables it.
        EXPECT_EQ(selection(mode, mode_page::IDC_PANIC), 1);
        EXPECT_EQ(selection(mode, mode_page::IDC_PANIC_TIME), 3);
        EXPECT_FALSE(IsWindowEnabled(driver::control(mode, mode_page::IDC_PANIC_TIME)));
        // The list index is stored as it is, so picking item 16 puts 16 into the link byte.
        driver::pick(driver::control(mode, mode_page::sensorCombo(3)), 16);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(result, 0);
    expected[sensor_link(3)] = 16;
    // Entry 100's differing pre value and entry 7's post value of 44 are both replaced by 2 and 3.
    set_pre_post(expected, 2, 3);
    expect_same(expected, record);
}

// Company decides the post list and the panic controls, the model decides how many links are
// offered, and the firmware type hides the links or the mode buttons.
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
    // Company 32 has nine post items and visible panic controls. Type 3 hides the links, and type
    // 2 hides the record and schedule mode buttons as well.
    const std::vector<shape_case> cases{
        {"zuRSetupVKARecordSub1Dlg", 0, 10, '1', 8, false, true, true, true},
        {"zuRSetupVKARecordSub1Dlg_company32", 32, 10, '1', 9, true, true, true, true},
        {"zuRSetupVKARecordSub1Dlg_8ch", 0, 11, '1', 8, false, true, false, true},
        {"zuRSetupVKARecordSub1Dlg_type3", 0, 10, '3', 8, false, false, false, true},
        {"zuRSetupVKARecordSub1Dlg_type2", 32, 10, '2', 9, true, false, false, false},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the company 0 that SetUp opened, before the dialog builds its lists.
        open(c.company);
        std::vector<std::uint8_t> record = record_in_lists();
        const auto before = record;
        show(
            record, c.model,
            [&](HWND h, dialog& f) {
                const HWND mode = page(f, 0);
                EXPECT_EQ(items(mode, mode_page::IDC_POST), c.post_items);
                EXPECT_EQ(items(mode, mode_page::IDC_PANIC_TIME), 7);
                // The sensor list has two items more than there are cameras: 10 for the eight of
                // model 11 and 18 for the sixteen of model 10.
                EXPECT_EQ(items(mode, mode_page::sensorCombo(0)), c.model == 11 ? 10 : 18);
                EXPECT_EQ(items(mode, mode_page::eventCombo(0)), 34);
                EXPECT_EQ(shown(mode, mode_page::IDC_PANIC), c.panic_shown);
                EXPECT_EQ(shown(mode, mode_page::IDC_PANIC_TIME), c.panic_shown);
                EXPECT_EQ(shown(mode, mode_page::sensorCombo(0)), c.links_shown);
                EXPECT_EQ(shown(mode, mode_page::IDC_LINK_GROUP), c.links_shown);
                // Links 8 to 15 form the upper rows. They are missing on model 11 and wherever the
                // links are hidden altogether.
                EXPECT_EQ(shown(mode, mode_page::sensorCombo(8)), c.upper_rows_shown);
                EXPECT_EQ(shown(mode, mode_page::eventCombo(15)), c.upper_rows_shown);
                EXPECT_EQ(shown(mode, mode_page::IDC_NORMAL), c.modes_shown);
                EXPECT_EQ(shown(mode, mode_page::IDC_DAILY), c.modes_shown);
                driver::grab(mode, c.name);
                // OK with no edit must store nothing, not even the pre and post choices on show.
                driver::click(driver::control(h, IDOK));
            },
            firmware(c.field7));
        expect_same(before, record);
    }
}

// The panic choice and the panic time share one byte, so writing one must not disturb the other.
// Company 32 is opened because it shows these controls.
TEST_F(VkaRecord, PanicChoicesGoIntoTheirNibbles) {
    open(32);
    std::vector<std::uint8_t> record = record_in_lists();
    record[PANIC] = 0x0C; // a time nibble outside the list is kept while the operator leaves it
    auto expected = record;
    show(record, 10, [&](HWND h, dialog& f) {
        const HWND mode = page(f, 0);
        EXPECT_EQ(selection(mode, mode_page::IDC_PANIC_TIME), -1);
        // Picking 2 changes the high nibble only: 0x0C becomes 0x2C, and the time 12, which the
        // list cannot show, survives.
        driver::pick(driver::control(mode, mode_page::IDC_PANIC), 2);
        EXPECT_TRUE(IsWindowEnabled(driver::control(mode, mode_page::IDC_PANIC_TIME)));
        driver::click(driver::control(h, IDOK));
    });
    expected[PANIC] = 0x2C;
    set_pre_post(expected, 2, 3);
    expect_same(expected, record);

    record = record_in_lists();
    expected = record;
    show(record, 10, [&](HWND h, dialog& f) {
        const HWND mode = page(f, 0);
        driver::pick(driver::control(mode, mode_page::IDC_PANIC), 2);
        // The time can be picked now because choice 2 has just enabled its box; together the two
        // give 0x26.
        driver::pick(driver::control(mode, mode_page::IDC_PANIC_TIME), 6);
        driver::click(driver::control(h, IDOK));
    });
    expected[PANIC] = 0x26;
    set_pre_post(expected, 2, 3);
    expect_same(expected, record);
}

// WM_CLOSE takes the same way out as Cancel: result 1 and an untouched record.
TEST_F(VkaRecord, CloseEndsTheDialogAsCancel) {
    std::vector<std::uint8_t> record = record_in_lists();
    const auto before = record;
    const int result = show(record, 10, [&](HWND h, dialog&) { SendMessage(h, WM_CLOSE, 0, 0); });
    EXPECT_EQ(result, 1);
    expect_same(before, record);
}

// The schedule choice selects what the normal page opens on, while the intensive page opens on
// schedule 7 for both values. Opening both pages and pressing OK must change nothing.
TEST_F(VkaRecord, TheNormalPageOpensOnTheStoredScheduleChoiceAndTheIntensivePageOnSeven) {
    for (std::uint8_t choice : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(choice));
        std::vector<std::uint8_t> record = record_in_lists();
        record[SCHEDULE_CHOICE] = choice;
        const auto before = record;
        show(record, 10, [&](HWND h, dialog& f) {
            // The pages are fetched without clicking their tabs, so they must already exist when
            // the dialog opens.
            auto* normal = dynamic_cast<vka_hourly_page*>(f.page(1));
            auto* intensive = dynamic_cast<vka_hourly_page*>(f.page(2));
            ASSERT_NE(normal, nullptr);
            ASSERT_NE(intensive, nullptr);
            // Choice 1 starts on schedule 0 with the day box enabled; choice 0 fixes schedule 7
            // and disables the box.
            EXPECT_EQ(normal->scheduleIndex(), choice == 1 ? 0 : 7);
            EXPECT_EQ(IsWindowEnabled(driver::control(normal->m_hWnd, vka_hourly_page::IDC_DAY)) != 0,
                      choice == 1);
            EXPECT_EQ(normal->schedulePage().schedule(),
                      record.data() + NORMAL_SCHEDULES +
                          1572 * static_cast<std::size_t>(normal->scheduleIndex()));
            // Only the intensive grid is given hourly settings, which it needs to turn a selection
            // into conditions. Schedule 7's settings begin 3840 * 7 = 26880 bytes into the
            // parameters.
            EXPECT_EQ(normal->schedulePage().settings(), nullptr);
            EXPECT_EQ(intensive->scheduleIndex(), 7);
            EXPECT_EQ(intensive->schedulePage().schedule(), record.data() + INTENSIVE_SCHEDULES + 1572 * 7);
            EXPECT_EQ(intensive->schedulePage().settings(), record.data() + INTENSIVE_PARAMS + 3840 * 7);
            EXPECT_TRUE(checked(normal->m_hWnd, vka_hourly_page::IDC_PARAMETER_VIEW));
            EXPECT_FALSE(IsWindowVisible(normal->schedulePage().m_hWnd));
            driver::click(driver::control(h, IDOK));
        });
        expect_same(before, record);
    }
}

// The list shows one hour's entry at a time: the first hour selected on the strip. Values outside
// the lists give empty cells and must survive the strip's write-back.
TEST_F(VkaRecord, ListsShowTheFirstSelectedHourAndFollowTheStrip) {
    std::vector<std::uint8_t> record = record_in_lists();
    record[SCHEDULE_CHOICE] = 0;
    record[VIDEO_SYSTEM] = 1; // PAL
    // Within an entry, byte 4 starts the audio values, 52 the resolutions, 68 the rates and 84 the
    // qualities, one byte per camera. Offset 53 is thus the resolution of camera 2.
    const std::size_t hour0 = normal_entry(7 * 24), hour5 = normal_entry(7 * 24 + 5);
    record[hour0 + 52] = 0;  // D1
    record[hour0 + 68] = 6;  // off shows 0
    record[hour0 + 84] = 1;  // high
    record[hour0 + 4] = 4;   // no audio
    record[hour0 + 53] = 9;  // outside: empty
    record[hour0 + 69] = 40; // outside: empty
    record[hour0 + 85] = 7;
    record[hour5 + 52] = 2;
    record[hour5 + 68] = 5;
    record[hour5 + 4] = 2;
    const auto before = record;
    show(record, 11, [&](HWND h, dialog& f) {
        auto* normal = dynamic_cast<vka_hourly_page*>(f.page(1));
        ASSERT_NE(normal, nullptr);
        click_tab(f, 1);
        CListCtrl& l = normal->list();
        EXPECT_EQ(l.GetItemCount(), 8) << "model 11 shows eight cameras";
        // The columns are camera number, resolution, rate, quality and audio.
        auto row = [&](int r) {
            std::vector<std::u16string> cells;
            for (int col = 0; col < 5; ++col)
                cells.push_back(l.GetItemText(r, col).str());
            return cells;
        };
        EXPECT_EQ(row(0), (std::vector<std::u16string>{u"1", u"D1", u"0", u"High", u"None"}));
        // Camera 2's audio byte keeps the builder's value, so that cell is compared with itself
        // and the check rests on the other four.
        EXPECT_EQ(row(1), (std::vector<std::u16string>{u"2", u"", u"", u"", row(1)[4]}));
        driver::grab(h, "zuRSetupVKARecordSub2Dlg");
        // A mouse-up on hour 5 shows hour 5's entry and writes the strip back unchanged.
        drag(normal->strip().m_hWnd, hour_of(normal->strip(), 5), hour_of(normal->strip(), 5));
        EXPECT_EQ(normal->strip().getSelFirst(), 5);
        EXPECT_EQ(row(0)[1], u"CIF");
        EXPECT_EQ(row(0)[2], u"25") << "PAL rate index 5";
        // Audio value 2 is shown as 3, one higher than stored, while value 4 was shown as None.
        EXPECT_EQ(row(0)[4], u"3");
        driver::click(driver::control(h, IDOK));
    });
    expect_same(before, record);
}

// A menu command on the schedule grid sets all four planes of the dragged cells, not just the one
// it names. The writes go into the record at once and stay after Cancel.
TEST_F(VkaRecord, ScheduleCommandsWriteTheDraggedCellsAtOnce) {
    struct command_case {
        UINT command;
        int timer, motion, alarm, user;
    };
    // The four numbers are the plane values expected after the command. Alarm-or-motion sets two
    // planes, and off clears the four.
    const std::vector<command_case> commands{
        {ID_GRID_TIMER, 1, 0, 0, 0},      {ID_GRID_ALARM, 0, 0, 1, 0},           {ID_GRID_MOTION, 0, 1, 0, 0},
        {ID_GRID_USER_EVENT, 0, 0, 0, 1}, {ID_GRID_ALARM_OR_MOTION, 0, 1, 1, 0}, {ID_GRID_OFF, 0, 0, 0, 0},
    };
    for (int model : {10, 11}) {
        for (const command_case& c : commands) {
            SCOPED_TRACE(::testing::Message() << "model " << model << " command " << c.command);
            std::vector<std::uint8_t> record = record_in_lists();
            // Choice 1 also makes the expected cells below belong to schedule 0.
            record[SCHEDULE_CHOICE] = 1; // schedule 0 (the first day)
            auto expected = record;
            const int result = show(record, model, [&](HWND h, dialog& f) {
                auto* normal = dynamic_cast<vka_hourly_page*>(f.page(1));
                ASSERT_NE(normal, nullptr);
                click_tab(f, 1);
                driver::click(driver::control(normal->m_hWnd, vka_hourly_page::IDC_SCHEDULE_VIEW));
                EXPECT_TRUE(IsWindowVisible(normal->schedulePage().m_hWnd));
                EXPECT_FALSE(IsWindowVisible(normal->list().m_hWnd));
                zuRSetupRecordTableVKA* g = normal->schedulePage().grid();
                ASSERT_NE(g, nullptr);
                EXPECT_EQ(g->rowCount(), model == 11 ? 8 : 16);
                // The answer is queued before the drag because the menu opens while the drag is
                // being handled.
                d.choose_menu_commands({c.command});
                drag(g->m_hWnd, cell(*g, 1, 3), cell(*g, 2, 7));
                if (c.command == ID_GRID_ALARM_OR_MOTION)
                    driver::grab(h, model == 11 ? "zuRSetupVKARecordSub2Dlg_schedule8"
                                                : "zuRSetupVKARecordSub2Dlg_schedule");
                driver::click(driver::control(h, IDCANCEL));
            });
            EXPECT_EQ(result, 1) << "Cancel keeps the grid's writes";
            // Rows 1 and 2 over hours 3 to 7 make 10 cells, so 40 bytes are expected to hold the
            // command's values. Both ends of the drag are included.
            for (int ch = 1; ch <= 2; ++ch)
                for (int hr = 3; hr <= 7; ++hr) {
                    expected[schedule_cell(NORMAL_SCHEDULES, 0, ch, 0, hr)] =
                        static_cast<std::uint8_t>(c.timer);
                    expected[schedule_cell(NORMAL_SCHEDULES, 0, ch, 1, hr)] =
                        static_cast<std::uint8_t>(c.motion);
                    expected[schedule_cell(NORMAL_SCHEDULES, 0, ch, 2, hr)] =
                        static_cast<std::uint8_t>(c.alarm);
                    expected[schedule_cell(NORMAL_SCHEDULES, 0, ch, 3, hr)] =
                        static_cast<std::uint8_t>(c.user);
                }
            expect_same(expected, record);
        }
    }
}

// On the intensive grid, Select sets the timer plane and takes the other planes from the
// conditions in that hour's parameters. Deselect clears the four planes, and Cancel writes
// nothing.
TEST_F(VkaRecord, TheIntensiveGridSelectsByTheHoursConditions) {
    // Record mode 1 is needed because this firmware type refuses the intensive tab in normal mode.
    std::vector<std::uint8_t> record = record_in_lists(1);
    auto at_hour = [](int h) { return INTENSIVE_PARAMS + 3840 * 7 + 160 * static_cast<std::size_t>(h); };
    for (int h = 0; h < 24; ++h)
        for (int k = 52; k < 100; ++k)
            record[at_hour(h) + static_cast<std::size_t>(k)] = 0;
    record[at_hour(4) + 52 + 3] = 1; // hour 4, camera 3: sensor -> alarm
    // The value 2 shows that a nonzero byte other than 1 also switches the plane on; the plane
    // itself receives 1.
    record[at_hour(5) + 68 + 3] = 2; // hour 5: motion
    record[at_hour(5) + 84 + 4] = 1; // hour 5, camera 4: user event
    auto expected = record;
    show(record, 11, [&](HWND h, dialog& f) {
        auto* intensive = dynamic_cast<vka_hourly_page*>(f.page(2));
        ASSERT_NE(intensive, nullptr);
        click_tab(f, 2);
        EXPECT_EQ(f.currentTab(), 2);
        driver::click(driver::control(intensive->m_hWnd, vka_hourly_page::IDC_SCHEDULE_VIEW));
        zuRSetupRecordTableVKA* g = intensive->schedulePage().grid();
        ASSERT_NE(g, nullptr);
        d.choose_menu_commands({ID_GRID_SELECT});
        drag(g->m_hWnd, cell(*g, 3, 4), cell(*g, 4, 5));
        EXPECT_FALSE(
            IsWindowVisible(driver::control(intensive->m_hWnd, zuRSetupVKARecordSub3Dlg::IDC_CONDITIONS)));
        driver::grab(h, "zuRSetupVKARecordSub3Dlg_schedule");
        // Choosing Cancel over the whole grid must leave the cells selected just before as they
        // are.
        d.choose_menu_commands({ID_GRID_CANCEL});
        drag(g->m_hWnd, cell(*g, 0, 0), cell(*g, 7, 23));
        d.choose_menu_commands({ID_GRID_DESELECT});
        drag(g->m_hWnd, cell(*g, 6, 10), cell(*g, 6, 10));
        driver::click(driver::control(intensive->m_hWnd, vka_hourly_page::IDC_PARAMETER_VIEW));
        driver::grab(h, "zuRSetupVKARecordSub3Dlg");
        ASSERT_GE(d.menus_shown().size(), 1u);
        EXPECT_EQ(d.menus_shown().back().size(), 3u) << "Select, Deselect, Cancel";
        driver::click(driver::control(h, IDOK));
    });
    // Cameras 3 and 4 over hours 4 and 5 first get timer 1 and zeros. The lines after the loops
    // add the planes that come from the conditions, for example motion for camera 3 at hour 5.
    for (int ch = 3; ch <= 4; ++ch)
        for (int hr = 4; hr <= 5; ++hr)
            for (int p = 0; p < 4; ++p)
                expected[schedule_cell(INTENSIVE_SCHEDULES, 7, ch, p, hr)] = p == 0 ? 1 : 0;
    expected[schedule_cell(INTENSIVE_SCHEDULES, 7, 3, 2, 4)] = 1;
    expected[schedule_cell(INTENSIVE_SCHEDULES, 7, 3, 1, 5)] = 1;
    expected[schedule_cell(INTENSIVE_SCHEDULES, 7, 4, 3, 5)] = 1;
    // The deselected cell, camera 6 at hour 10, ends with zeros in its four planes.
    for (int p = 0; p < 4; ++p)
        expected[schedule_cell(INTENSIVE_SCHEDULES, 7, 6, p, 10)] = 0;
    expect_same(expected, record);
}

// Compares the menu's command ids, in order, for four firmware texts. With '1' there are six
// entries; with the others the user event entry is gone.
TEST_F(VkaRecord, NewerFirmwareLeavesUserEventOutOfTheScheduleMenu) {
    for (char field7 : {'1', '2', '3', '4'}) {
        SCOPED_TRACE(field7);
        std::vector<std::uint8_t> record = record_in_lists();
        // The driver collects menus across the whole loop, so the count is taken before each run
        // to prove that exactly one was added.
        const std::size_t menus_before = d.menus_shown().size();
        show(
            record, 10,
            [&](HWND h, dialog& f) {
                auto* normal = dynamic_cast<vka_hourly_page*>(f.page(1));
                ASSERT_NE(normal, nullptr);
                click_tab(f, 1);
                driver::click(driver::control(normal->m_hWnd, vka_hourly_page::IDC_SCHEDULE_VIEW));
                zuRSetupRecordTableVKA* g = normal->schedulePage().grid();
                ASSERT_NE(g, nullptr);
                // Cancel is enough here, since the menu is recorded whether or not a command is
                // chosen.
                d.choose_menu_commands({ID_GRID_CANCEL});
                drag(g->m_hWnd, cell(*g, 0, 0), cell(*g, 0, 0));
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware(field7));
        ASSERT_EQ(d.menus_shown().size(), menus_before + 1);
        std::vector<UINT> ids;
        for (const auto& entry : d.menus_shown().back())
            ids.push_back(entry.id);
        std::vector<UINT> expected{ID_GRID_TIMER,      ID_GRID_ALARM,           ID_GRID_MOTION,
                                   ID_GRID_USER_EVENT, ID_GRID_ALARM_OR_MOTION, ID_GRID_OFF};
        // Index 3 is the user event entry in the list above; the order of the rest must not
        // change.
        if (field7 != '1')
            expected.erase(expected.begin() + 3);
        EXPECT_EQ(ids, expected);
    }
}

namespace {

using param = zuRSetupVKARecordParam1Dlg;

// Schedule 7 at hour 3 is entry 7 * 24 + 3 = 171.
std::size_t hour_entry(int schedule, int hour) {
    return normal_entry(schedule * 24 + hour);
}

// Schedule 7's hour 0 with every camera off at CIF, the video system given.
std::vector<std::uint8_t> capacity_record(std::uint8_t pal) {
    std::vector<std::uint8_t> record = record_in_lists();
    // Choice 0 makes the normal page open on schedule 7, the schedule whose entry is filled here.
    record[SCHEDULE_CHOICE] = 0;
    record[VIDEO_SYSTEM] = pal;
    const std::size_t e = hour_entry(7, 0);
    for (int c = 0; c < 16; ++c) {
        // Resolution 2 is CIF, rate 6 is off, quality 1 is high and audio 4 is none. With the
        // cameras off, a test's own rates alone use up the capacity.
        record[e + 52 + static_cast<std::size_t>(c)] = 2;
        record[e + 68 + static_cast<std::size_t>(c)] = 6;
        record[e + 84 + static_cast<std::size_t>(c)] = 1;
        record[e + 4 + static_cast<std::size_t>(c)] = 4;
    }
    return record;
}

std::u16string text_of(HWND dlg, int id) {
    return driver::text(driver::control(dlg, id));
}

} // namespace

// With field 7 at '3' the editor checks each camera's rate against a shared capacity. A rate that
// does not fit falls back to the one before, here off.
TEST_F(VkaRecord, CameraModeKeepsTheCamerasInsideTheCapacity) {
    std::vector<std::uint8_t> record = capacity_record(1);
    const std::size_t e = hour_entry(7, 0);
    for (int c = 0; c < 4; ++c) {
        // Four equal D1 cameras at rate index 5 use 400 of 400, or 100 each, so nothing is left
        // for a fifth.
        record[e + 52 + static_cast<std::size_t>(c)] = 0; // D1
        record[e + 68 + static_cast<std::size_t>(c)] = 5; // code 32
    }
    auto expected = record;
    std::u16string used, best, used_after;
    int rate_after_refusal = -1;
    d.on_dialog(IDD_VKA_RECORD_PARAM, [&](HWND p) {
        used = text_of(p, param::IDC_USED_GROUP0);
        best = text_of(p, param::IDC_BEST_RATES);
        driver::grab(p, "zuRSetupVKARecordParam1Dlg");
        // A change of resolution is accepted even with no capacity left, because it resets the
        // rate to off, which uses none.
        driver::pick(driver::control(p, param::resolutionCombo(4)), 0);
        EXPECT_EQ(selection(p, param::rateCombo(4)), 6) << "a new resolution starts off";
        driver::pick(driver::control(p, param::rateCombo(4)), 0);
        rate_after_refusal = selection(p, param::rateCombo(4));
        used_after = text_of(p, param::IDC_USED_GROUP0);
        driver::click(driver::control(p, IDOK));
    });
    // The record dialog is cancelled, but what the editor's OK stored stays in the record.
    run_editor(record, 10, 1, IDCANCEL, firmware('3'));
    EXPECT_EQ(used, u"400 / 400");
    EXPECT_NE(best.find(u"D1\t: 0\r\n2CIF\t: 0\r\nCIF\t: 0"), std::u16string::npos) << win::u16_to_utf8(best);
    EXPECT_EQ(rate_after_refusal, 6) << "no rate fits a fifth D1 camera";
    EXPECT_EQ(used_after, u"400 / 400");
    // Of the refused attempt only the new resolution is kept; the rate byte holds 6 as before.
    expected[e + 52 + 4] = 0;
    expected[e + 68 + 4] = 6;
    expect_same(expected, record);
}

// A quality chosen for one camera stays chosen when another camera's rate changes and the dialog
// shows the capacity again; OK stores both.
TEST_F(VkaRecord, CameraModeKeepsAQualityChoiceWhenAnotherCameraChanges) {
    std::vector<std::uint8_t> record = capacity_record(0);
    const std::size_t e = hour_entry(7, 0);
    auto expected = record;
    int quality = -1;
    d.on_dialog(IDD_VKA_RECORD_PARAM, [&](HWND p) {
        driver::pick(driver::control(p, param::qualityCombo(0)), 3);
        // Changing camera 1's rate makes the editor refresh its capacity display, which must not
        // reload camera 0's quality from the record.
        driver::pick(driver::control(p, param::rateCombo(1)), 0);
        quality = selection(p, param::qualityCombo(0));
        driver::click(driver::control(p, IDOK));
    });
    run_editor(record, 10, 1, IDCANCEL, firmware('3'));
    EXPECT_EQ(quality, 3);
    expected[e + 84 + 0] = 3;
    expected[e + 68 + 1] = 0;
    expect_same(expected, record);
}

// With the cameras off, the best rate offered is the top of the video system's list for each
// resolution: 25 for PAL and 30 otherwise. The editor is cancelled and the record dialog's OK has
// nothing to store.
TEST_F(VkaRecord, AnEmptyCapacityGroupOffersTheHighestRateEverywhere) {
    for (std::uint8_t pal : {0, 1}) {
        std::vector<std::uint8_t> record = capacity_record(pal);
        const auto before = record;
        std::u16string best;
        d.on_dialog(IDD_VKA_RECORD_PARAM, [&](HWND p) {
            best = text_of(p, param::IDC_BEST_RATES);
            driver::click(driver::control(p, IDCANCEL));
        });
        run_editor(record, 10, 1, IDOK, firmware('4'));
        const std::u16string rate = pal ? u"25" : u"30";
        // The three resolutions must show the same rate, so the text is matched as one run with
        // its line breaks.
        EXPECT_NE(best.find(u"D1\t: " + rate + u"\r\n2CIF\t: " + rate + u"\r\nCIF\t: " + rate),
                  std::u16string::npos)
            << win::u16_to_utf8(best);
        expect_same(before, record);
    }
}

// With the default firmware the cameras share a budget in groups of four, and the first camera of
// a group holds the resolution for it. A rate over the budget is refused and the earlier one comes
// back.
TEST_F(VkaRecord, GroupModeRefusesARateOverTheGroupBudget) {
    std::vector<std::uint8_t> record = capacity_record(1);
    const std::size_t e = hour_entry(7, 0);
    for (int c = 0; c < 4; ++c) {
        record[e + 52 + static_cast<std::size_t>(c)] = 0;
        // Four cameras at index 3 fill the budget exactly, 25/25, so raising camera 2 to index 4
        // has to fail.
        record[e + 68 + static_cast<std::size_t>(c)] = 3; // code 8
    }
    record[e + 52 + 4] = 77; // group 1's head shows no resolution
    auto expected = record;
    std::u16string used, used_headless;
    int restored = -1;
    bool head_hidden = false, best_hidden = false;
    d.on_dialog(IDD_VKA_RECORD_PARAM, [&](HWND p) {
        used = text_of(p, param::IDC_USED_GROUP0);
        used_headless = text_of(p, param::IDC_USED_GROUP1);
        // Camera 1 is not the head of its group, so its resolution box is hidden. The best rates
        // are hidden in this mode too.
        head_hidden = !IsWindowVisible(driver::control(p, param::resolutionCombo(1)));
        best_hidden = !IsWindowVisible(driver::control(p, param::IDC_BEST_RATES));
        driver::pick(driver::control(p, param::rateCombo(2)), 4);
        restored = selection(p, param::rateCombo(2));
        driver::pick(driver::control(p, param::qualityCombo(3)), 3);
        driver::grab(p, "zuRSetupVKARecordParam1Dlg_groups");
        driver::click(driver::control(p, IDOK));
    });
    run_editor(record, 10, 1, IDOK);
    EXPECT_EQ(used, u"25/25");
    // Without a valid head resolution group 1 has no budget to show, so a dash stands in its
    // place.
    EXPECT_EQ(used_headless.substr(used_headless.size() - 2), u"/-");
    EXPECT_EQ(restored, 3) << "the previous rate comes back";
    EXPECT_TRUE(head_hidden);
    EXPECT_TRUE(best_hidden);
    // OK writes the heads' resolutions over their groups (not the head without one) and the choices.
    for (int c = 8; c < 16; ++c)
        expected[e + 52 + static_cast<std::size_t>(c)] = 2;
    expected[e + 84 + 3] = 3;
    expect_same(expected, record);
}

// The editor opens on the first selected hour, and its OK copies that hour's whole entry over the
// selected hours. Its Cancel must leave the record alone.
TEST_F(VkaRecord, SetOverSelectedHoursWritesExactlyThoseHours) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::vector<std::uint8_t> record = capacity_record(1);
        const std::size_t hour3 = hour_entry(7, 3);
        for (int c = 0; c < 16; ++c) {
            // Hour 3 gets resolution 1 where hour 0 has 2, so the check in the editor tells which
            // entry was loaded.
            record[hour3 + 52 + static_cast<std::size_t>(c)] = 1;
            record[hour3 + 68 + static_cast<std::size_t>(c)] = 6;
            record[hour3 + 84 + static_cast<std::size_t>(c)] = 2;
        }
        auto expected = record;
        d.on_dialog(IDD_VKA_RECORD_PARAM, [&](HWND p) {
            EXPECT_EQ(selection(p, param::resolutionCombo(0)), 1) << "hour 3's entry";
            driver::pick(driver::control(p, param::rateCombo(0)), 2);
            driver::pick(driver::control(p, param::resolutionCombo(1)), 0);
            driver::click(driver::control(p, ok ? IDOK : IDCANCEL));
        });
        std::vector<std::uint8_t> at_once;
        show(
            record, 10,
            [&](HWND h, dialog& f) {
                auto* normal = dynamic_cast<vka_hourly_page*>(f.page(1));
                ASSERT_NE(normal, nullptr);
                click_tab(f, 1);
                drag(normal->strip().m_hWnd, hour_of(normal->strip(), 3), hour_of(normal->strip(), 7));
                driver::click(driver::control(normal->m_hWnd, vka_hourly_page::IDC_SET));
                // Copied before the record dialog closes, to show that the hours were written by
                // the editor's OK and not on the way out.
                at_once = record;
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware('3'));
        if (ok) {
            std::vector<std::uint8_t> entry(record.begin() + static_cast<std::ptrdiff_t>(hour3),
                                            record.begin() + static_cast<std::ptrdiff_t>(hour3 + 308));
            entry[68 + 0] = 2;
            entry[52 + 1] = 0;
            // Camera 1 was given a new resolution, so its rate is off, index 6.
            entry[68 + 1] = 6;
            // Hours 3 to 7 receive the full 308 bytes, so they also take over hour 3's values that
            // the editor did not change.
            for (int h = 3; h <= 7; ++h)
                std::copy(entry.begin(), entry.end(),
                          expected.begin() + static_cast<std::ptrdiff_t>(hour_entry(7, h)));
        }
        expect_same(expected, at_once);
        expect_same(expected, record);
    }
}

// In the intensive editor a new resolution sets the rate to index 0, unlike the normal editor,
// which goes to off. On model 11 the rows from camera 9 on are hidden, and their bytes must
// survive OK.
TEST_F(VkaRecord, IntensiveResolutionChangeResetsToTheLowestRateAndModel11KeepsCamerasNineOn) {
    std::vector<std::uint8_t> record = record_in_lists(1);
    record[VIDEO_SYSTEM] = 0;
    // Hour 0 of schedule 7. In these entries resolutions start at byte 100 and rates at 116, while
    // 52, 68 and 84 start the conditions.
    const std::size_t e = INTENSIVE_PARAMS + 3840 * 7;
    for (int c = 0; c < 16; ++c) {
        record[e + 100 + static_cast<std::size_t>(c)] = 2;
        record[e + 116 + static_cast<std::size_t>(c)] = 1;
    }
    record[e + 52 + 2] = 9; // a condition byte the box cannot show
    auto expected = record;
    bool rows_hidden = false;
    d.on_dialog(IDD_VKA_RECORD_PARAM, [&](HWND p) {
        rows_hidden = !IsWindowVisible(driver::control(p, param::rateCombo(8)));
        // The hidden row is left without a selection, although the record holds a valid rate of 1
        // for it.
        EXPECT_EQ(selection(p, param::rateCombo(8)), -1);
        driver::pick(driver::control(p, param::resolutionCombo(0)), 1);
        EXPECT_EQ(selection(p, param::rateCombo(0)), 0);
        driver::click(driver::control(p, param::motionCheck(1)));
        driver::grab(p, "zuRSetupVKARecordParam1Dlg_8ch");
        driver::click(driver::control(p, IDOK));
    });
    run_editor(record, 11, 2, IDOK, firmware('3'));
    EXPECT_TRUE(rows_hidden);
    expected[e + 100] = 1;
    expected[e + 116] = 0;
    // The box shows checked for 1 alone, so one click turns 1 into 0 and anything else into 1.
    expected[e + 68 + 1] = expected[e + 68 + 1] == 1 ? 0 : 1;
    // Condition bytes other than 0 or 1 showed unchecked and stay; the clicked box writes its state.
    expect_same(expected, record);
}

// The panic page edits a single entry and, after the editor's OK, copies it seven times. These
// copies are written at once and stay when the record dialog is cancelled.
TEST_F(VkaRecord, ThePanicPageWritesItsCopiesAfterTheEditorsOkAndNothingAfterCancel) {
    // The seven copies take 7 * 308 = 2156 bytes and end exactly where the entry begins, 235972 +
    // 2156 = 238128.
    constexpr std::size_t PANIC_COPIES = BLOCK + 235972, PANIC_ENTRY = BLOCK + 238128;
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::vector<std::uint8_t> record = record_in_lists();
        for (int c = 0; c < 16; ++c) {
            record[PANIC_ENTRY + 52 + static_cast<std::size_t>(c)] = 2;
            record[PANIC_ENTRY + 68 + static_cast<std::size_t>(c)] = 6;
        }
        auto expected = record;
        d.on_dialog(IDD_VKA_RECORD_PARAM, [&](HWND p) {
            // The resolution is picked before the rate, since a change of resolution would reset a
            // rate already chosen.
            driver::pick(driver::control(p, param::resolutionCombo(0)), 0);
            driver::pick(driver::control(p, param::rateCombo(0)), 1);
            driver::click(driver::control(p, ok ? IDOK : IDCANCEL));
        });
        std::vector<std::uint8_t> at_once;
        show(
            record, 10,
            [&](HWND h, dialog& f) {
                click_tab(f, 3);
                driver::click(driver::control(page(f, 3), vka_hourly_page::IDC_SET));
                at_once = record;
                driver::grab(h, "zuRSetupVKARecordSub5Dlg");
                driver::click(driver::control(h, IDCANCEL));
            },
            firmware('3'));
        if (ok) {
            expected[PANIC_ENTRY + 52] = 0;
            expected[PANIC_ENTRY + 68] = 1;
            // The entry is finished first and then copied, so the copies carry the new resolution
            // 0 and rate 1 for camera 0.
            for (std::size_t k = 0; k < 7; ++k)
                std::copy(expected.begin() + static_cast<std::ptrdiff_t>(PANIC_ENTRY),
                          expected.begin() + static_cast<std::ptrdiff_t>(PANIC_ENTRY + 308),
                          expected.begin() + static_cast<std::ptrdiff_t>(PANIC_COPIES + 308 * k));
        }
        expect_same(expected, at_once);
        expect_same(expected, record);
    }
}

// Closing the record dialog from inside its open editor must end both, with result 1 and nothing
// stored.
TEST_F(VkaRecord, CloseWithTheParameterEditorOpenEndsBothAsCancel) {
    std::vector<std::uint8_t> record = record_in_lists();
    const auto before = record;
    bool editor_seen = false;
    const int result = show(record, 10, [&](HWND, dialog& f) {
        click_tab(f, 3);
        // Registered before Set is clicked below, because the editor opens inside that click.
        d.on_dialog(IDD_VKA_RECORD_PARAM, [&f, &editor_seen](HWND) {
            editor_seen = true;
            SendMessage(f.m_hWnd, WM_CLOSE, 0, 0);
        });
        driver::click(driver::control(page(f, 3), vka_hourly_page::IDC_SET));
    });
    // Without this check the test could pass even if the editor had not opened.
    EXPECT_TRUE(editor_seen);
    EXPECT_EQ(result, 1);
    expect_same(before, record);
}
