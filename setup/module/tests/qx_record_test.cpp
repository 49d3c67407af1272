// The QX record dialog and its pages as a person meets them: opened through the export after Setup
// Select (Record), edits on position-coded records, each compared byte for byte with the record
// expected afterwards, at once where the edit reaches the record at once.
#include "qx/zuRSetupQXRecordMainDlg.h"
#include "qx/zuRSetupQXRecordSetDlg.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/value_tables.h"
#include "setup_module/setup_dispatch.h"
#include "setup_module/zuRSetupSelectDlg.h"
#include "setup_testing/qx_record.h"
#include "setup_testing/record_diff.h"
#include "test_support/grid_registry.h"
#include "test_support/notify_window.h"
#include "test_support/pump.h"
#include "test_support/build_paths.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "win/strconv.h"

#include "morvex.h"

// After the project headers: Qt's keyword macros (slots) would reach their field names.
#include "grid_hand.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

using ui::testing::driver;
using frame = zuRSetupQXRecordMainDlg;
using schedule_page = qx_schedule_page;
using record_set = zuRSetupQXRecordSetDlg;
using setup_testing::record_builder;

namespace {

// channels_of() maps this model number to 8 channels and anything else to 16, so a further model
// number would need its own case there.
constexpr int MODEL_8 = 122;
constexpr int MODEL_16 = 132;
constexpr int VERSION = 3;
constexpr INT_PTR PICTURE = 0x4321;
// Offsets from qx::record_block() count from the start of the record block, not from the start of
// the whole record, so byte indexes into the vector add BLOCK first.
constexpr std::size_t BLOCK = qx::RECORD_BLOCK_OFFSET;
// These numbers serve as an index for frame::page(), as an offset from IDC_FIRST_SECTION for the
// section buttons and as an index into section_name(), so the order has to agree in the three
// places.
constexpr int OPERATION = 0, MOTION = 1, ALARM = 2, PANIC = 3;
constexpr char FIRMWARE[STP_FIRMWARE_TEXT] = "QX.2.0.1";

// Valid for 0 to 3 only, the four sections above; the IP sections have no name here, and there is
// no range check.
const char* section_name(int i) {
    const char* names[] = {"operation", "continuous_motion", "alarm", "panic"};
    return names[i];
}

// Byte (channel c, hour h) of a plane (0 size, 1 rate, 2 quality, 3 audio, 4 mode) of schedule s.
std::size_t cell(bool alarm, int s, int plane, int c, int h) {
    // The alarm schedules are a separate table with the same inner layout, so only the starting
    // offset differs. Inside a plane the 24 hours of one channel lie together: channel index 3,
    // hour 5 is byte 24 * 3 + 5 = 77 of its plane.
    const std::size_t first = alarm ? qx::record_block("alarm_schedules").offset : qx::record_block("schedules").offset;
    return BLOCK + first + qx::SCHEDULE_SIZE * static_cast<std::size_t>(s) + qx::PLANE_SIZE * static_cast<std::size_t>(plane) +
           24 * static_cast<std::size_t>(c) + static_cast<std::size_t>(h);
}
std::size_t panic(int plane, int c) {
    // Panic recording has no hours, so a plane is 16 bytes, one per channel. Plane 2 (quality) of
    // channel index 1 is byte 16 * 2 + 1 = 33 of the panic block.
    return BLOCK + qx::record_block("panic").offset + 16 * static_cast<std::size_t>(plane) + static_cast<std::size_t>(c);
}

// Compares whole records, so a stray write anywhere the layout covers fails too, not just a wrong
// value in the edited field. The failure message lists the differences by field. The expected
// record goes first.
void expect_same(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    const auto changes = setup_testing::diff_records(expected, actual, setup_testing::qx_full_layout());
    EXPECT_TRUE(changes.empty()) << setup_testing::describe(changes);
}

// Values every list can show: letters by schedule, channel and hour.
void valid_schedule(std::vector<std::uint8_t>& r, bool alarm, int s) {
    for (int c = 0; c < 16; ++c)
        for (int h = 0; h < 24; ++h) {
            // The sizes run from 'B' to 'D' because 'A' has no item in the size list, while rates
            // and qualities start at 'A'. For schedule 7, channel index 0, hour 0 the size is 'B'
            // + 7 % 3 = 'C'.
            r[cell(alarm, s, 0, c, h)] = static_cast<std::uint8_t>('B' + (s + c + h) % 3);
            r[cell(alarm, s, 1, c, h)] = static_cast<std::uint8_t>('A' + (s + 2 * c + h) % 6);
            // The quality leaves the hour out, so a channel keeps one quality through the day,
            // while its size and rate change from hour to hour.
            r[cell(alarm, s, 2, c, h)] = static_cast<std::uint8_t>('A' + (s + c) % 4);
            r[cell(alarm, s, 3, c, h)] = static_cast<std::uint8_t>('0' + (c + h) % 2);
            // An alarm schedule has two modes, '0' and '1'; the other schedules have four, '0' to
            // '3'. The ranges match the letters that the grid commands write in the schedule grid
            // test.
            r[cell(alarm, s, 4, c, h)] = static_cast<std::uint8_t>(alarm ? '0' + (c + h) % 2 : '0' + (c + h) % 4);
        }
}

// A record whose every field lies in its list, for the pictures and the frame's tour.
std::vector<std::uint8_t> plain_record(bool pal = false, std::int32_t mode = 0) {
    // The builder fills the record with position-coded bytes, and the steps below replace just the
    // fields the pages show. Bytes outside those fields keep their coded values, so a misplaced
    // write still shows up in a comparison.
    auto b = setup_testing::qx_record_builder();
    b.set_le32("video_system", pal ? 1 : 0).set_le32("schedule_mode", static_cast<std::uint32_t>(mode));
    b.set_le32("pre_event", 2).set_le32("post_event", 15);
    for (int c = 0; c < 16; ++c)
        b.set_text("cameras", CString(("Camera " + std::to_string(c + 1)).c_str()), static_cast<std::size_t>(c));
    // The text and number fields are set through the builder by name. The schedule and panic
    // letters are then written by offset into this copy, which the builder no longer sees.
    std::vector<std::uint8_t> r = b.bytes();
    for (int s = 0; s < 8; ++s) {
        valid_schedule(r, false, s);
        valid_schedule(r, true, s);
    }
    for (int c = 0; c < 16; ++c) {
        // The same letter ranges as in valid_schedule(), varied by channel alone. Channel index 2
        // gets 'B' + 2 = 'D', which the panic page test expects to read as 704x480.
        r[panic(0, c)] = static_cast<std::uint8_t>('B' + c % 3);
        r[panic(1, c)] = static_cast<std::uint8_t>('A' + c % 6);
        r[panic(2, c)] = static_cast<std::uint8_t>('A' + c % 4);
        r[panic(3, c)] = static_cast<std::uint8_t>('0' + c % 2);
    }
    return r;
}

using grid_hand::drag;
POINT strip_hour(const zuRSetupRecordPropertyBase& strip, int hour) {
    // Aims at the middle of the hour's column, so that rounding at a column edge cannot pick the
    // neighbouring hour.
    return POINT{strip.stripRect().left + strip.columnWidth() * hour + strip.columnWidth() / 2, strip.stripRect().top + 8};
}
POINT grid_cell(const zuRSetupRecordTableBase& g, int row, int hour) {
    // The middle of a cell. Rows and hours count from 0 here, unlike the rows passed to
    // choose_cell(), where row 1 is the first channel.
    return POINT{g.cellRect().left + g.columnWidth() * hour + 1 + g.columnWidth() / 2,
                 g.rowHeight() * row + 1 + g.rowHeight() / 2};
}

// A person's choice in a drop-down cell of a grid.
void choose_cell(CWnd& grid, int col, int row, int item) {
    // `row` counts from 1 within a group, so row 8 of group B is channel 16. `item` is the index
    // in the cell's drop-down list, counted from 0.
    grid_hand::choose_cell(grid.m_hWnd, col, row, item);
}

bool shown(CWnd& w, int id) {
    // The tests bring a page's section to the front before asking about its controls, so the
    // answer concerns the control and not a page that is hidden as a whole.
    return IsWindowVisible(driver::control(w.m_hWnd, id)) != 0;
}
bool enabled(HWND dialog, int id) {
    return IsWindowEnabled(driver::control(dialog, id)) != 0;
}
record_set* record_set_of(HWND h) {
    // Gives null when the handle has no permanent C++ object or has one of another type;
    // set_parameter() checks for that before it runs its script.
    return dynamic_cast<record_set*>(CWnd::FromHandlePermanent(h));
}

// Each test calls show(), which blocks until the record dialog has ended. The test's actions
// therefore live in callbacks that the driver runs when a dialog with the registered id opens. The
// callbacks work on the caller's record vector, so a script can compare it in the middle of a
// session as well as afterwards.
class QxRecord : public ::testing::Test {
public:
    void SetUp() override {
        // A fatal assertion in SetUp makes GoogleTest skip the test body, so no dialog is opened
        // without its texts. The notify window given here is the one the frame is later expected
        // to report.
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, notify.hwnd()));
    }
    // Handles messages still in the queue while the notify window and the grid registration exist;
    // the fixture's members are destroyed only after TearDown.
    void TearDown() override { test_support::pump_messages(); }

    // Runs the dialog the way the export runs it after Setup Select's Record; `script` acts on it.
    int show(std::vector<std::uint8_t>& record, int model, std::function<void(frame&)> script) {
        // Both handlers must be registered before ShowSetupQX, which returns only when its dialogs
        // are over. This one answers the selection dialog with Record, and that leads on to the
        // frame handled next.
        d.on_dialog(IDD_SETUP_SELECT, [](HWND h) { driver::click(driver::control(h, IDC_SELECT_RECORD)); });
        d.on_dialog(IDD_QX_RECORD_MAIN, [script](HWND h) {
            auto* f = dynamic_cast<frame*>(CWnd::FromHandlePermanent(h));
            ASSERT_NE(f, nullptr);
            script(*f);
            // A script that forgets to end the frame would leave ShowSetupQX waiting forever. The
            // failure is recorded and the frame ended as Cancel, so the remaining tests still run.
            if (IsWindow(h) && IsWindowVisible(h)) {
                ADD_FAILURE() << "the script left the dialog open";
                EndDialog(h, IDCANCEL);
            }
        });
        // The vector's own memory is handed over, so edits that the pages write at once are
        // visible in `record` while the dialog is open. The vector must not be resized during the
        // call.
        return ShowSetupQX(record.data(), model, VERSION, FIRMWARE, PICTURE);
    }
    // Opens the record-set dialog of a page's Set Parameter; `script` acts on it and ends it.
    void set_parameter(CWnd& page, std::function<void(HWND, record_set&)> script) {
        // Without this flag a Set Parameter button that opens nothing would skip the script,
        // expectations included, and the test would pass unnoticed.
        bool ran = false;
        d.on_dialog(IDD_QX_RECORD_SET, [&](HWND h) {
            ran = true;
            record_set* r = record_set_of(h);
            ASSERT_NE(r, nullptr);
            script(h, *r);
        });
        // The click returns after the record-set dialog has ended. The handler therefore runs
        // while the locals it captures by reference are alive, and the caller can check the record
        // on the next line.
        driver::click(driver::control(page.m_hWnd, schedule_page::IDC_SET));
        EXPECT_TRUE(ran);
    }

    // Members are built in this order and destroyed in reverse, so the grid registration is there
    // before the driver is made and outlasts it.
    test_support::grid_registry grids{GRID_MODULE};
    test_support::notify_window notify;
    driver d;
};

// Returns the pages in section order. Comparing the result with a one-element vector proves both
// that the wanted page is visible and that no other one is.
std::vector<CWnd*> visible_pages(frame& f) {
    std::vector<CWnd*> out;
    for (int i = 0; i < frame::SECTIONS; ++i)
        if (f.page(i).IsWindowVisible())
            out.push_back(&f.page(i));
    return out;
}

} // namespace

TEST_F(QxRecord, OpensOnTheOperationSectionWithTheIpSectionsHidden) {
    // Mode 0 uses one schedule for every day and mode 1 one schedule per day. The two passes
    // expect the same frame but a different schedule index and a different visibility of the day
    // list.
    for (std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        std::vector<std::uint8_t> record = plain_record(false, mode);
        const auto before = record;
        const int result = show(record, MODEL_16, [&](frame& f) {
            // These pointers must lead into the caller's vector itself. A frame working on a copy
            // would pass the checks on values but lose the edits that have to arrive at once.
            EXPECT_EQ(f.recordBlock(), record.data() + BLOCK);
            EXPECT_EQ(f.cameraBlock(), record.data() + qx::CAMERA_BLOCK_OFFSET);
            EXPECT_EQ(f.record(), record.data());
            EXPECT_EQ(f.model(), MODEL_16);
            EXPECT_EQ(f.notifyWindow(), notify.hwnd());
            EXPECT_EQ(f.pictureSource(), PICTURE);
            EXPECT_EQ(visible_pages(f), std::vector<CWnd*>{&f.m_operationPage});
            for (int id : {frame::IDC_IP_MOTION_SECTION, frame::IDC_IP_PANIC_SECTION, frame::IDC_ANALOG_GROUP,
                           frame::IDC_IP_GROUP})
                EXPECT_FALSE(shown(f, id)) << id;
            // Every page stands at one place in the client area.
            for (int i = 0; i < frame::SECTIONS; ++i) {
                // Hidden pages are measured too. GetWindowRect gives screen coordinates, so they
                // are converted to the frame's client area before the comparison.
                CRect rc;
                f.page(i).GetWindowRect(&rc);
                f.ScreenToClient(&rc);
                EXPECT_EQ(rc, CRect(122, 10, 750, 440)) << i;
            }
            // The record's schedule mode reached the schedule pages before they loaded.
            for (schedule_page* p : {static_cast<schedule_page*>(&f.m_motionPage),
                                     static_cast<schedule_page*>(&f.m_alarmPage)}) {
                // With mode 1 the page starts on schedule 0, the first day; with mode 0 it shows
                // the fixed everyday schedule and the day list has no effect.
                EXPECT_EQ(p->dayScheduleFlag(), mode == 1);
                EXPECT_EQ(p->scheduleIndex(), mode == 1 ? 0 : qx::EVERY_DAY_SCHEDULE);
            }
            // This holds in both passes: the record's mode 1 is passed to the motion and alarm
            // pages but not to the IP motion page.
            EXPECT_FALSE(f.m_ipMotionPage.dayScheduleFlag());
            // The IP pages are made and loaded, never shown.
            EXPECT_EQ(f.m_ipMotionPage.scheduleIndex(), qx::EVERY_DAY_SCHEDULE);
            EXPECT_EQ(f.m_ipPanicPage.list().GetItemCount(), 16);

            // Enter and Escape, on the frame and inside a page, end nothing.
            for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
                // The key goes first to the frame and then to a control inside a page, since a
                // page handles dialog keys on its own. Messages are pumped before the check so
                // that a posted close would have taken effect.
                driver::press_key(f.m_hWnd, key);
                driver::press_key(driver::control(f.m_operationPage.m_hWnd,
                                                  zuRSetupQXRecordRecordOperationDlg::IDC_PRE), key);
                test_support::pump_messages();
                EXPECT_TRUE(f.IsWindowVisible());
            }
            // The frame opens on the operation section, so that one comes last: each click then
            // changes the page, and the tour ends where it began.
            for (int i : {MOTION, ALARM, PANIC, OPERATION}) {
                SCOPED_TRACE(section_name(i));
                driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + i));
                EXPECT_EQ(visible_pages(f), std::vector<CWnd*>{&f.page(i)});
                // Icon 255 marks the chosen section and 254 the others. The loop covers the hidden
                // IP buttons as well, which must stay at 254.
                for (int b = 0; b < frame::SECTIONS; ++b)
                    EXPECT_EQ(f.sectionButton(b).icon_id(), b == i ? 255 : 254) << b;
                if (i == MOTION || i == ALARM) {
                    EXPECT_EQ(shown(f.page(i), schedule_page::IDC_DAY), mode == 1);
                }
                // The picture names do not contain the mode, so a second pass would take the same
                // pictures again under the same names.
                if (mode == 0)
                    driver::grab(f.m_hWnd, std::string("zursetup_qx_record_main_dlg_") + section_name(i));
            }
            driver::click(driver::control(f.m_hWnd, IDOK));
        });
        EXPECT_EQ(result, STP_OK);
        // OK stores the operation page's values, and here they equal what was loaded, so an
        // untouched session must give back identical bytes.
        expect_same(before, record);
    }
}

TEST_F(QxRecord, OkAndCancelKeepAPositionCodedRecord) {
    for (int model : {MODEL_8, MODEL_16})
        for (int end : {IDOK, IDCANCEL}) {
            SCOPED_TRACE(std::to_string(model) + (end == IDOK ? " OK" : " Cancel"));
            // Letters, digits and values outside every table: nothing may change.
            std::vector<std::uint8_t> record = setup_testing::qx_record_builder().bytes();
            const auto before = record;
            const int result = show(record, model, [end](frame& f) {
                // Visiting the sections makes each page show values it has no list item for, and
                // leaving a page must not replace them with a default.
                for (int i : {MOTION, ALARM, PANIC, OPERATION})
                    driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + i));
                driver::click(driver::control(f.m_hWnd, end));
            });
            EXPECT_EQ(result, end == IDOK ? STP_OK : STP_CANCEL);
            expect_same(before, record);
        }
}

// Eight rows using 240.95 frames in NTSC: 120 + 60 + 30 + 15 + 7.5 + 3.75 + 3.76 + 0.94.
std::vector<record_set::budget_row> sum_240_95() {
    // Each pair is {rate index, size index}. Size index 0 counts the rate once, 1 twice and 2 four
    // times, so {0, 2} is 30 * 4 = 120 and {4, 1} is 1.88 * 2 = 3.76.
    return {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 0}};
}

TEST(QxRecordBudget, FramesAndWhatIsLeft) {
    using row = record_set::budget_row;
    struct budget_case {
        const char* name;
        bool pal;
        std::vector<row> rows;
        int left;
    };
    // Rate index 2 is shown as 7 in NTSC but counts as 7.5: eight rows at the largest size use 8 *
    // 7.5 * 4 = 240 of 246, which leaves 6. The PAL budget is 206 and the same rows use 200.
    const std::vector<row> d1_at_7(8, row{2, 2});
    std::vector<row> one_at_15 = d1_at_7;
    // One row at 15 uses 60 instead of 30, so the sum is 270 and 246 - 270 = -24. A negative
    // result is how the dialog knows that the group is over its budget.
    one_at_15[0].rate = 1;
    const budget_case cases[] = {
        {"704x480 at 7", false, d1_at_7, 6},
        {"one row at 15", false, one_at_15, -24},
        {"704x576 at 8", true, d1_at_7, 6},
        {"352x240 at 30", false, std::vector<row>(8, row{0, 0}), 6},
        {"352x288 at 25", true, std::vector<row>(8, row{0, 0}), 6},
        {"rates outside the list add nothing", false, {row{6, 2}, row{-1, 2}, row{-2, 0}, row{0, 2}}, 126},
        {"a size outside the list counts once", false, {row{0, -1}, row{0, -2}, row{0, 3}}, 156},
        {"the slowest rates round up", false, {row{5, 0}, row{4, 0}}, 243},
        {"PAL's slowest", true, {row{5, 2}, row{3, 1}}, 196},
        {"240.95 counts as 241", false, sum_240_95(), 5},
    };
    for (const budget_case& c : cases) {
        SCOPED_TRACE(c.name);
        // FramesUsed gives the unrounded sum and Remaining rounds it up. The slowest NTSC rates
        // show this: 0.94 + 1.88 = 2.82 counts as 3, leaving 243.
        EXPECT_EQ(record_set::Remaining(c.pal, record_set::FramesUsed(c.pal, c.rows)), c.left);
    }
    // A sum a hair above a whole number counts as that number; anything more counts as the next.
    EXPECT_EQ(record_set::Remaining(false, 240.0f), 6);
    // Floats near 240 are about 0.000015 apart, so this literal really is above 240 when it is
    // passed. The tolerance has to cover it and yet stay below the 0.01 two lines further down.
    EXPECT_EQ(record_set::Remaining(false, 240.00005f), 6);
    EXPECT_EQ(record_set::Remaining(false, 240.5f), 5);
    EXPECT_EQ(record_set::Remaining(false, 240.01f), 5);
    EXPECT_EQ(record_set::Remaining(true, 200.0f), 6);
    EXPECT_EQ(record_set::Remaining(true, 207.0f), -1);
}

TEST_F(QxRecord, RecordSetDialogKeepsEachGroupInsideItsBudget) {
    struct budget_case {
        const char* name;
        int model;
        bool pal;
        std::u16string size_text, rate_text;
        const char* picture;
    };
    const budget_case cases[] = {
        {"NTSC", MODEL_16, false, u"704x480", u"7", "zursetup_qx_record_set_dlg_ntsc"},
        {"PAL", MODEL_16, true, u"704x576", u"8", "zursetup_qx_record_set_dlg_pal"},
        {"8 channels", MODEL_8, false, u"704x480", u"7", "zursetup_qx_record_set_dlg_8"},
    };
    const std::u16string group = theSetupApp().GetText(10029).str();
    for (const budget_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> record = plain_record(c.pal);
        for (int ch = 0; ch < 16; ++ch) {
            // 'D' and 'C' are size index 2 and rate index 2, so each group of eight starts at 240
            // used frames, or 200 in PAL, and shows 6 left.
            record[panic(0, ch)] = 'D';
            record[panic(1, ch)] = 'C';
        }
        // The channels an 8-channel recorder lacks are far over the budget.
        if (c.model == MODEL_8)
            for (int ch = 8; ch < 16; ++ch)
                record[panic(1, ch)] = 'A';
        // Copied after the channels above 8 got their fast rate. Those eight rows would need 8 *
        // 120 = 960 frames, so OK could not be enabled on the 8-channel model if group B counted.
        auto expected = record;
        const int result = show(record, c.model, [&](frame& f) {
            driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + PANIC));
            set_parameter(f.m_panicPage, [&](HWND h, record_set& r) {
                EXPECT_EQ(driver::text(h), theSetupApp().GetText(20142).str());
                // getText() reads the grid's current cell. The row is set once and stays on the
                // first channel while the column moves on.
                r.groupA().setCol(record_set::COL_SIZE);
                r.groupA().setRow(1);
                EXPECT_EQ(r.groupA().getText(), c.size_text);
                r.groupA().setCol(record_set::COL_RATE);
                EXPECT_EQ(r.groupA().getText(), c.rate_text);
                r.groupA().setCol(record_set::COL_TITLE);
                EXPECT_EQ(r.groupA().getText(), u"Camera 1");
                EXPECT_EQ(driver::text(driver::control(h, record_set::IDC_BUDGET_A)), group + u" A : 6");
                EXPECT_TRUE(enabled(h, IDOK));
                // The 8-channel model has no channels for group B, so both its grid and its budget
                // line must be hidden.
                EXPECT_EQ(shown(r, record_set::IDC_GROUP_B), c.model == MODEL_16);
                EXPECT_EQ(shown(r, record_set::IDC_BUDGET_B), c.model == MODEL_16);
                if (c.model == MODEL_16) {
                    EXPECT_EQ(driver::text(driver::control(h, record_set::IDC_BUDGET_B)), group + u" B : 6");
                }
                driver::grab(h, c.picture);
                if (c.model == MODEL_8) {
                    // Group B stays hidden and counts for nothing: OK writes group A alone.
                    driver::click(driver::control(h, IDOK));
                    return;
                }
                // One row from "7" to the next faster rate: over the budget, OK disabled.
                choose_cell(r.groupA(), record_set::COL_RATE, 1, 1);
                // In PAL one row goes from 25 to 50 frames, so 7 * 25 + 50 = 225 against 206 gives
                // -19; in NTSC the result is -24.
                const int over = c.pal ? 206 - 225 : 246 - 270;
                EXPECT_EQ(driver::text(driver::control(h, record_set::IDC_BUDGET_A)),
                          group + u" A : " + win::utf8_to_u16(std::to_string(over)));
                EXPECT_FALSE(enabled(h, IDOK));
                // Going back to the old rate shows that OK is enabled again as soon as the sum
                // fits, and it leaves channel 1's rate letter as it was.
                choose_cell(r.groupA(), record_set::COL_RATE, 1, 2);
                EXPECT_TRUE(enabled(h, IDOK));
                // Channel 16 drops to the smallest size. In NTSC 7 * 30 + 7.5 = 217.5 counts as
                // 218 and leaves 28; in PAL 7 * 25 + 6.25 = 181.25 counts as 182 and leaves 24.
                choose_cell(r.groupB(), record_set::COL_SIZE, 8, 0);
                EXPECT_EQ(driver::text(driver::control(h, record_set::IDC_BUDGET_B)),
                          group + (c.pal ? u" B : 24" : u" B : 28"));
                driver::click(driver::control(h, IDOK));
            });
            driver::click(driver::control(f.m_hWnd, IDCANCEL));
        });
        EXPECT_EQ(result, STP_CANCEL);
        // The choices reached the record at the dialog's OK and stay after the frame's Cancel.
        if (c.model == MODEL_16)
            expected[panic(0, 15)] = 'B';
        // Only channel 16's size differs, now 'B' for size item 0. On the 8-channel model OK
        // writes values equal to the old ones, so the whole record must match.
        expect_same(expected, record);
    }
}

namespace {

// One run of a schedule test. `section` takes MOTION or ALARM, and `picture` is the start of a
// file name to which the tests add the view and the channel count.
struct schedule_case {
    const char* name;
    int model;
    int section;
    bool pal;
    const char* picture;
};
const schedule_case schedule_cases[] = {
    {"continuous/motion, 16 channels, NTSC", MODEL_16, MOTION, false, "zursetup_qx_record_continuous_motion_recording_dlg"},
    {"alarm, 16 channels, NTSC", MODEL_16, ALARM, false, "zursetup_qx_record_alarm_recording_dlg"},
    {"continuous/motion, 8 channels, PAL", MODEL_8, MOTION, true, "zursetup_qx_record_continuous_motion_recording_dlg"},
    {"alarm, 8 channels, PAL", MODEL_8, ALARM, true, "zursetup_qx_record_alarm_recording_dlg"},
};

schedule_page& schedule_of(frame& f, int section) {
    // Any section other than MOTION yields the alarm page, so callers must pass MOTION or ALARM.
    // The cast gives both branches of the conditional the common base type.
    return section == MOTION ? static_cast<schedule_page&>(f.m_motionPage) : f.m_alarmPage;
}

int channels_of(int model) {
    return model == MODEL_8 ? 8 : 16;
}

} // namespace

TEST_F(QxRecord, StripSelectionAndSetParameterWriteTheShownScheduleAtOnce) {
    for (const schedule_case& c : schedule_cases) {
        SCOPED_TRACE(c.name);
        const bool alarm = c.section == ALARM;
        const int s = qx::EVERY_DAY_SCHEDULE;
        const int channels = channels_of(c.model);
        auto b = setup_testing::qx_record_builder();
        // PAL is stored as 3 here and as 1 in plain_record(); the pages are expected to show PAL
        // texts for both values.
        b.set_le32("video_system", c.pal ? 3 : 0).set_le32("schedule_mode", 0);
        std::vector<std::uint8_t> record = b.bytes();
        // Hour 4 of the shown schedule holds values the list shows; channel 1's size 'A' shows nothing.
        const auto letter = [](int plane, int ch) -> std::uint8_t {
            // Takes planes 0 to 3; the mode plane is not part of Set Parameter. The channels cycle
            // through each list: the rate of channel index 7 is 'A' + 7 % 6 = 'B'.
            const int base[] = {'B', 'A', 'A', '0'};
            const int count[] = {3, 6, 4, 2};
            return static_cast<std::uint8_t>(base[plane] + ch % count[plane]);
        };
        for (int ch = 0; ch < 16; ++ch)
            for (int plane = 0; plane < 4; ++plane)
                record[cell(alarm, s, plane, ch, 4)] = letter(plane, ch);
        // The size list begins at 'B', so 'A' matches no item. This one cell checks that an empty
        // choice leaves the bytes of the whole hour range alone.
        record[cell(alarm, s, 0, 1, 4)] = 'A';
        const auto before = record;
        // Set Parameter's OK: hour 4's values over hours 4 to 20 of every channel the model has; channel
        // 1's size keeps its bytes (no item to show); channel 0's size as chosen.
        auto expected = record;
        // The loop stops at the model's channel count, so on the 8-channel model the bytes of
        // channels 9 to 16 must stay untouched. The mode plane is left out too.
        for (int ch = 0; ch < channels; ++ch)
            for (int h = 4; h <= 20; ++h)
                for (int plane = 0; plane < 4; ++plane)
                    if (!(plane == 0 && ch == 1))
                        expected[cell(alarm, s, plane, ch, h)] = ch == 0 && plane == 0 ? 'D' : letter(plane, ch);

        const int result = show(record, c.model, [&](frame& f) {
            schedule_page& page = schedule_of(f, c.section);
            driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + c.section));
            EXPECT_EQ(page.scheduleIndex(), s);
            EXPECT_FALSE(shown(page, schedule_page::IDC_DAY));
            // The drag runs backwards, from hour 20 to hour 4. The strip keeps the two ends in the
            // order they were dragged, so code that uses them must cope with a start greater than
            // the end.
            drag(page.strip().m_hWnd, strip_hour(page.strip(), 20), strip_hour(page.strip(), 4));
            EXPECT_EQ(page.strip().getSelStart(), 20);
            EXPECT_EQ(page.strip().getSelEnd(), 4);
            CListCtrl& list = page.list();
            ASSERT_EQ(list.GetItemCount(), channels);
            for (int ch = 0; ch < channels; ++ch) {
                SCOPED_TRACE(ch);
                EXPECT_EQ(list.GetItemText(ch, 0).str(), win::utf8_to_u16(std::to_string(ch + 1)));
                // The list shows the values of hour 4, the hour where the drag ended. Channel
                // index 1 has a size without an item, so its text is empty.
                EXPECT_EQ(list.GetItemText(ch, 1).str(), ch == 1 ? u"" : qx::SizeText(ch % 3, c.pal).str());
                EXPECT_EQ(list.GetItemText(ch, 2).str(), qx::RateText(ch % 6, c.pal).str());
                EXPECT_EQ(list.GetItemText(ch, 3).str(), qx::QualityText(ch % 4).str());
                EXPECT_EQ(list.GetItemText(ch, 4).str(), qx::AudioText(ch % 2).str());
            }
            // The loop takes its expected texts from the same helpers the program offers. These
            // literal texts make sure that the helpers themselves give the right wording for each
            // video system.
            EXPECT_EQ(list.GetItemText(2, 1).str(), c.pal ? u"704x576" : u"704x480");
            EXPECT_EQ(list.GetItemText(0, 2).str(), c.pal ? u"25" : u"30");
            EXPECT_EQ(list.GetItemText(2, 2).str(), c.pal ? u"8" : u"7");
            driver::grab(f.m_hWnd, std::string(c.picture) + "_parameters_" + std::to_string(channels));
            expect_same(before, record);

            // Set Parameter then Cancel: nothing.
            set_parameter(page, [](HWND h, record_set& r) {
                // The choice must really differ from the record for this check to mean something:
                // channel 1 holds 'B' (item 0) and item 2 would write 'D'.
                choose_cell(r.groupA(), record_set::COL_SIZE, 1, 2);
                driver::click(driver::control(h, IDCANCEL));
            });
            expect_same(before, record);
            // Then OK: the selected hours of the shown schedule, at once.
            set_parameter(page, [](HWND h, record_set& r) {
                // The choice has to stay within the budget or OK would be disabled. In NTSC group
                // A then uses 236.27 frames, which counts as 237 and leaves 9.
                choose_cell(r.groupA(), record_set::COL_SIZE, 1, 2);
                driver::click(driver::control(h, IDOK));
            });
            // Compared while the frame is still open, because the write must happen at the inner
            // dialog's OK. The check after the frame's Cancel then shows that Cancel does not take
            // it back.
            expect_same(expected, record);
            EXPECT_EQ(list.GetItemText(0, 1).str(), c.pal ? u"704x576" : u"704x480");
            driver::click(driver::control(f.m_hWnd, IDCANCEL));
        });
        EXPECT_EQ(result, STP_CANCEL);
        expect_same(expected, record);
    }
}

TEST_F(QxRecord, ScheduleGridCommandsWriteModeCellsAtOnce) {
    for (const schedule_case& c : schedule_cases) {
        SCOPED_TRACE(c.name);
        const bool alarm = c.section == ALARM;
        const int channels = channels_of(c.model);
        std::vector<std::uint8_t> record = plain_record(c.pal);
        auto expected = record;
        struct step {
            UINT command;
            char letter; // 0: nothing written
        };
        // The Cancel step comes last and follows a letter other than '0'. If the menu's Cancel
        // cleared the cells or wrote something else, the comparison after that step would fail.
        const std::vector<step> steps =
            alarm ? std::vector<step>{{ID_GRID_ALARM, '1'}, {ID_GRID_OFF, '0'}, {ID_GRID_ALARM, '1'}, {ID_GRID_CANCEL, 0}}
                  : std::vector<step>{{ID_GRID_TIMER, '1'},
                                      {ID_GRID_MOTION, '2'},
                                      {ID_GRID_THIRD, '3'},
                                      {ID_GRID_OFF, '0'},
                                      {ID_GRID_MOTION, '2'},
                                      {ID_GRID_CANCEL, 0}};
        const int result = show(record, c.model, [&](frame& f) {
            schedule_page& page = schedule_of(f, c.section);
            driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + c.section));
            driver::click(driver::control(page.m_hWnd, schedule_page::IDC_SCHEDULE_VIEW));
            EXPECT_TRUE(page.schedulePage().IsWindowVisible());
            // The strip, the list and Set Parameter belong to the other view, so the schedule view
            // must hide them together. The day list is hidden as well, because the record is in
            // mode 0.
            for (int id : {schedule_page::IDC_STRIP, schedule_page::IDC_LIST, schedule_page::IDC_SET,
                           schedule_page::IDC_DAY, schedule_page::IDC_DAY_LABEL})
                EXPECT_FALSE(shown(page, id)) << id;
            zuRSetupRecordTableBase& grid = page.schedulePage().grid();
            EXPECT_EQ(grid.rowCount(), channels);
            CRect rc;
            grid.GetClientRect(&rc);
            EXPECT_EQ(rc.Height(), channels == 8 ? 116 : 244);
            for (const step& st : steps) {
                SCOPED_TRACE(st.command);
                // The answer is given before the drag because releasing the mouse opens the menu,
                // and by the time drag() returns the menu is already over.
                d.choose_menu_commands({st.command});
                // The drag spans rows 0 and 1 and hours 2 and 3, so each command writes four
                // cells, all in the mode plane of the everyday schedule.
                drag(grid.m_hWnd, grid_cell(grid, 0, 2), grid_cell(grid, 1, 3));
                if (st.letter != 0)
                    for (int ch : {0, 1})
                        for (int h : {2, 3})
                            expected[cell(alarm, qx::EVERY_DAY_SCHEDULE, 4, ch, h)] = static_cast<std::uint8_t>(st.letter);
                // Checked after every step, so an error is traced to its command and cannot be
                // hidden by a later write to the same cells.
                expect_same(expected, record);
            }
            // back() on an empty list would be undefined, so this assertion is fatal and ends the
            // script here.
            ASSERT_FALSE(d.menus_shown().empty());
            EXPECT_EQ(d.menus_shown().back()[0].text, theSetupApp().GetText(alarm ? 20440 : 20443).str());
            driver::grab(f.m_hWnd, std::string(c.picture) + "_schedule_" + std::to_string(channels));
            driver::click(driver::control(page.m_hWnd, schedule_page::IDC_PARAMETER_VIEW));
            EXPECT_FALSE(page.schedulePage().IsWindowVisible());
            for (int id : {schedule_page::IDC_STRIP, schedule_page::IDC_LIST, schedule_page::IDC_SET})
                EXPECT_TRUE(shown(page, id)) << id;
            // Returning to the parameter view must not show everything at once: the day list
            // depends on the schedule mode too, and that is still 0.
            EXPECT_FALSE(shown(page, schedule_page::IDC_DAY));
            driver::click(driver::control(f.m_hWnd, IDCANCEL));
        });
        // The cells stay in the caller's record after Cancel.
        EXPECT_EQ(result, STP_CANCEL);
        expect_same(expected, record);
    }
}

TEST_F(QxRecord, DayListChoosesTheScheduleAndTheOperationPageSwitchesThePagesAtOnce) {
    std::vector<std::uint8_t> record = plain_record(false, 1);
    auto expected = record;
    const int result = show(record, MODEL_16, [&](frame& f) {
        using operation = zuRSetupQXRecordRecordOperationDlg;
        schedule_page& motion = f.m_motionPage;
        driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + MOTION));
        EXPECT_EQ(motion.scheduleIndex(), 0);
        EXPECT_TRUE(shown(motion, schedule_page::IDC_DAY));
        EXPECT_TRUE(shown(motion, schedule_page::IDC_DAY_LABEL));

        // A byte changed behind the page's back: the day change writes the old schedule's copy first.
        const std::size_t behind = cell(false, 0, 0, 3, 5);
        // The page edits its own copy of the schedule, so the record can be changed without its
        // knowledge. The 'Z' is gone after the day change only if the page wrote that copy back to
        // schedule 0.
        record[behind] = 'Z';
        driver::pick(driver::control(motion.m_hWnd, schedule_page::IDC_DAY), 3);
        EXPECT_EQ(motion.scheduleIndex(), 3);
        EXPECT_EQ(record[behind], expected[behind]);

        // Set Parameter edits schedule 3 only (hour 0, the strip's selection at start).
        set_parameter(motion, [](HWND h, record_set& r) {
            choose_cell(r.groupA(), record_set::COL_SIZE, 1, 0);
            driver::click(driver::control(h, IDOK));
        });
        expected[cell(false, 3, 0, 0, 0)] = 'B';
        expect_same(expected, record);

        // The first item of the operation page's list: every day's schedule 7 at once, +4 only at OK.
        driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + OPERATION));
        driver::pick(driver::control(f.m_operationPage.m_hWnd, operation::IDC_MODE), 0);
        // The motion page leaves day 3 and the alarm page leaves day 0 without either being
        // opened: the operation page's choice reaches both directly.
        EXPECT_EQ(motion.scheduleIndex(), qx::EVERY_DAY_SCHEDULE);
        EXPECT_EQ(f.m_alarmPage.scheduleIndex(), qx::EVERY_DAY_SCHEDULE);
        EXPECT_FALSE(f.m_ipMotionPage.dayScheduleFlag());
        // The pages have switched but the record's schedule mode is still 1, because the operation
        // page stores its values at the frame's OK.
        expect_same(expected, record);
        driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + MOTION));
        EXPECT_FALSE(shown(motion, schedule_page::IDC_DAY));
        // In the schedule view the day list comes back over it when the mode turns to one per day.
        driver::click(driver::control(motion.m_hWnd, schedule_page::IDC_SCHEDULE_VIEW));
        driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + OPERATION));
        driver::pick(driver::control(f.m_operationPage.m_hWnd, operation::IDC_MODE), 1);
        // The motion page remembers the day chosen before the mode was switched away, while the
        // alarm page, whose day list nobody touched, returns to day 0.
        EXPECT_EQ(motion.scheduleIndex(), 3);
        EXPECT_EQ(f.m_alarmPage.scheduleIndex(), 0);
        driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + MOTION));
        EXPECT_TRUE(shown(motion, schedule_page::IDC_DAY));
        // The mode change must bring back the day list without throwing the page out of its
        // schedule view.
        EXPECT_TRUE(motion.schedulePage().IsWindowVisible());
        driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + OPERATION));
        // The mode ends on 0, different from the 1 in the record, so that the following OK has
        // something to write.
        driver::pick(driver::control(f.m_operationPage.m_hWnd, operation::IDC_MODE), 0);
        expect_same(expected, record);
        driver::click(driver::control(f.m_hWnd, IDOK));
    });
    EXPECT_EQ(result, STP_OK);
    // The mode is a little-endian 32-bit number that goes from 1 to 0, so only its lowest byte
    // changes.
    expected[BLOCK + qx::record_block("schedule_mode").offset] = 0;
    expect_same(expected, record);
}

TEST_F(QxRecord, OperationPageStoresItsValuesAtOk) {
    using operation = zuRSetupQXRecordRecordOperationDlg;
    // One session on the operation page: the three values in the record at the start, the actions,
    // the button that ends the frame, and the three values expected afterwards.
    struct operation_case {
        const char* name;
        std::int32_t mode, pre, post;
        std::function<void(operation&)> act;
        int end;
        std::int32_t mode_after, pre_after, post_after;
    };
    const operation_case cases[] = {
        {"120 seconds shows the fourth item; the last stores 180", 0, 2, 120,
         [](operation& p) {
             // The post-event list stores seconds, not the item's index: item 0 stands for 5, item
             // 3 for 120 and item 4 for 180. The pre-event list stores the index itself, as item 5
             // giving 5 shows.
             EXPECT_EQ(p.SendDlgItemMessage(operation::IDC_POST, CB_GETCURSEL), 3);
             EXPECT_EQ(driver::text(driver::control(p.m_hWnd, operation::IDC_POST)),
                       theSetupApp().FormatText(10201, 120).str());
             driver::pick(driver::control(p.m_hWnd, operation::IDC_POST), 4);
         },
         IDOK, 0, 2, 180},
        {"values outside the lists are kept", 0, 9, 30,
         [](operation& p) {
             // A value without an item leaves the list with no selection, which is -1. OK must
             // then skip the field; writing the index would replace 9 or 30 with -1.
             EXPECT_EQ(p.SendDlgItemMessage(operation::IDC_PRE, CB_GETCURSEL), -1);
             EXPECT_EQ(p.SendDlgItemMessage(operation::IDC_POST, CB_GETCURSEL), -1);
         },
         IDOK, 0, 9, 30},
        {"a choice in every list", 0, 9, 30,
         [](operation& p) {
             driver::pick(driver::control(p.m_hWnd, operation::IDC_MODE), 1);
             driver::pick(driver::control(p.m_hWnd, operation::IDC_PRE), 5);
             driver::pick(driver::control(p.m_hWnd, operation::IDC_POST), 0);
         },
         IDOK, 1, 5, 5},
        {"Cancel keeps all three", 1, 3, 10,
         [](operation& p) {
             // Each pick differs from the stored value, so any of the three fields written in
             // spite of Cancel would show up.
             driver::pick(driver::control(p.m_hWnd, operation::IDC_MODE), 0);
             driver::pick(driver::control(p.m_hWnd, operation::IDC_PRE), 0);
             driver::pick(driver::control(p.m_hWnd, operation::IDC_POST), 4);
         },
         IDCANCEL, 1, 3, 10},
    };
    for (const operation_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = setup_testing::qx_record_builder();
        b.set_le32("schedule_mode", static_cast<std::uint32_t>(c.mode))
            .set_le32("pre_event", static_cast<std::uint32_t>(c.pre))
            .set_le32("post_event", static_cast<std::uint32_t>(c.post));
        std::vector<std::uint8_t> record = b.bytes();
        auto e = setup_testing::qx_record_builder();
        // bytes() gives write access to the builder's buffer. Starting from the input record lets
        // set_le32 address the three fields by name, while the rest stays identical to the input.
        e.bytes() = record;
        e.set_le32("schedule_mode", static_cast<std::uint32_t>(c.mode_after))
            .set_le32("pre_event", static_cast<std::uint32_t>(c.pre_after))
            .set_le32("post_event", static_cast<std::uint32_t>(c.post_after));
        const int result = show(record, MODEL_16, [&](frame& f) {
            // No section is clicked first because the frame opens on the operation page.
            c.act(f.m_operationPage);
            driver::click(driver::control(f.m_hWnd, c.end));
        });
        EXPECT_EQ(result, c.end == IDOK ? STP_OK : STP_CANCEL);
        expect_same(e.bytes(), record);
    }
}

TEST_F(QxRecord, PanicPageWritesOnlyThePanicBytes) {
    for (int model : {MODEL_8, MODEL_16}) {
        SCOPED_TRACE(model);
        std::vector<std::uint8_t> record = setup_testing::qx_record_builder().bytes();
        const auto before = record;
        auto expected = record;
        // Quality item 3 is 'A' + 3 = 'D', at channel index 1, which is row 2 in the dialog's
        // grid.
        expected[panic(2, 1)] = 'D';
        const int result = show(record, model, [&](frame& f) {
            driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + PANIC));
            EXPECT_EQ(f.m_panicPage.list().GetItemCount(), channels_of(model));
            // The strip selects hours, and panic recording has none, so the page shows the list
            // without it.
            EXPECT_FALSE(f.m_panicPage.strip().IsWindowVisible());
            const auto choose_best_for_channel_2 = [](int end) {
                // The inner callback captures `end` by value because it runs after the outer
                // lambda has returned.
                return [end](HWND h, record_set& r) {
                    choose_cell(r.groupA(), record_set::COL_QUALITY, 2, 3);
                    driver::click(driver::control(h, end));
                };
            };
            set_parameter(f.m_panicPage, choose_best_for_channel_2(IDCANCEL));
            expect_same(before, record);
            // Cells whose letters have no item keep their bytes: only the choice is written.
            set_parameter(f.m_panicPage, choose_best_for_channel_2(IDOK));
            expect_same(expected, record);
            // The page's list must be refreshed after OK. Row 1 is channel 2, and column 3 holds
            // the quality.
            EXPECT_EQ(f.m_panicPage.list().GetItemText(1, 3), theSetupApp().GetText(10043));
            driver::click(driver::control(f.m_hWnd, IDCANCEL));
        });
        EXPECT_EQ(result, STP_CANCEL);
        expect_same(expected, record);
    }
    // The page on values it can show.
    std::vector<std::uint8_t> record = plain_record();
    show(record, MODEL_16, [](frame& f) {
        driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + PANIC));
        EXPECT_EQ(f.m_panicPage.list().GetItemText(2, 1).str(), u"704x480");
        driver::grab(f.m_panicPage.m_hWnd, "zursetup_qx_record_panic_recording_dlg");
        driver::click(driver::control(f.m_hWnd, IDCANCEL));
    });
}

namespace {
// A TIMERPROC is a plain function pointer, so the lambda used as the timer's callback cannot
// capture anything. These two variables carry the frame's handle and the way of closing to it.
HWND g_closing_frame = nullptr;
bool g_close_through_export = false;
} // namespace

// The viewer's close (and a close sent to the frame itself) while a record-set dialog is open over
// the alarm page: that dialog ends first, with nothing of it in the record, then the frame as Cancel.
TEST_F(QxRecord, ClosingWithARecordSetDialogOpenEndsItFirst) {
    for (bool through_export : {true, false}) {
        SCOPED_TRACE(through_export ? "stpClose" : "WM_CLOSE to the frame");
        std::vector<std::uint8_t> record = plain_record();
        const auto before = record;
        bool was_open = false;
        const int result = show(record, MODEL_16, [&](frame& f) {
            driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + ALARM));
            g_closing_frame = f.m_hWnd;
            d.on_dialog(IDD_QX_RECORD_SET, [&](HWND h) {
                // The page must report its open dialog at this point, since closing the frame
                // depends on finding that dialog and ending it first.
                was_open = f.m_alarmPage.openRecordSetDialog() != nullptr;
                // Makes an unsaved choice that would be noticed: alarm schedule 7 has 'C' for
                // channel 1 at hour 0, and item 0 would write 'B'.
                choose_cell(record_set_of(h)->groupA(), record_set::COL_SIZE, 1, 0);
                g_close_through_export = through_export;
                const TIMERPROC close = [](HWND w, UINT, UINT_PTR id, DWORD) {
                    // Timers repeat, so this one is stopped first; otherwise it could fire again
                    // while the close is still in progress.
                    KillTimer(w, id);
                    if (g_close_through_export)
                        CloseCurrentDialog();
                    else
                        ::SendMessage(g_closing_frame, WM_CLOSE, 0, 0);
                };
                // The close must come while the record-set dialog is waiting for input. A short
                // timer lets this handler return first and then fires inside the dialog's own
                // message loop.
                SetTimer(h, 81, 20, close);
            });
            // The click comes back only once the inner dialog is over. The script sends nothing to
            // end the frame itself; if the close failed to do so, show() would report the dialog
            // as left open.
            driver::click(driver::control(f.m_alarmPage.m_hWnd, schedule_page::IDC_SET));
            EXPECT_EQ(f.m_alarmPage.openRecordSetDialog(), nullptr);
            EXPECT_EQ(driver::find_dialog(IDD_QX_RECORD_SET), nullptr);
        });
        EXPECT_TRUE(was_open);
        EXPECT_EQ(result, STP_CANCEL);
        expect_same(before, record);
    }
}

TEST_F(QxRecord, RecordSetDialogRoundsAFractionalSumUp) {
    std::vector<std::uint8_t> record = plain_record();
    const auto rows = sum_240_95();
    for (int ch = 0; ch < 8; ++ch) {
        // The first argument selects the field: 1 for the size and 2 for the rate. These numbers
        // are one higher than the plane numbers that panic() takes for the same fields.
        record[panic(0, ch)] = static_cast<std::uint8_t>(RecordValueToLetterQX(1, rows[static_cast<std::size_t>(ch)].size));
        record[panic(1, ch)] = static_cast<std::uint8_t>(RecordValueToLetterQX(2, rows[static_cast<std::size_t>(ch)].rate));
    }
    const auto before = record;
    show(record, MODEL_16, [&](frame& f) {
        driver::click(driver::control(f.m_hWnd, frame::IDC_FIRST_SECTION + PANIC));
        set_parameter(f.m_panicPage, [](HWND h, record_set&) {
            // The sum of 240.95 counts as 241, so 5 are left. Cutting off the fraction would show
            // 6.
            EXPECT_EQ(driver::text(driver::control(h, record_set::IDC_BUDGET_A)),
                      theSetupApp().GetText(10029).str() + u" A : 5");
            EXPECT_TRUE(enabled(h, IDOK));
            driver::click(driver::control(h, IDCANCEL));
        });
        driver::click(driver::control(f.m_hWnd, IDCANCEL));
    });
    // The inner dialog and the frame both end with Cancel, so showing the sum must not have
    // written anything.
    expect_same(before, record);
}
