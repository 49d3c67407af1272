/*
 * Fixtures and helpers for tests that open the system frame through ShowSetupVKA1648 and work on
 * its Qt tables. The exported call returns after its dialogs have ended, so VkaSystem::show
 * registers the dialog handlers first and the script acts while the call is still running. The
 * record is edited in place in the caller's vector. VkaEdits::run therefore builds a separate
 * expected copy, drives the frame to OK and compares the two byte for byte. The cell helpers take
 * columns and rows counted from 1 and convert them to Qt's counting from 0.
 */
#pragma once
// What the VKA system frame's tests share: the frame run the way the export runs it, a person's steps
// on its grids, and one edit per case with the record expected afterwards.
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
#include "vka/vka_frame_messages.h"
#include "vka/zuRSetupVKAMainDlg.h"
#include "win/strconv.h"

// After the project headers: Qt's keyword macros (slots) would reach their field names.
#include "grid_hand.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <QtCore/qnamespace.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ui::testing::driver;
using frame = zuRSetupVKAMainDlg;

namespace vka_testing {

constexpr int VERSION = 9;
constexpr INT_PTR PICTURE = 0x4455;
// Offsets of rights bytes within the record. The run skips 972583 and 972585, so a start and a
// count could not replace the list.
constexpr std::size_t RIGHTS[] = {972576, 972577, 972578, 972579, 972580, 972581, 972582, 972584, 972586};

struct firmware {
    char text[FIRMWARE_TEXT_SIZE] = {};
    // Field 7 (counted from 0) starts with `field7`.
    explicit firmware(char field7 = '1') {
        // With '3' the text is VKA16.1.0.0.1.0.1.30.2, so field 7 reads 30 and begins with the
        // character given.
        const std::string t = std::string("VKA16.1.0.0.1.0.1.") + field7 + "0.2";
        // Copying at most size - 1 characters into the zeroed array keeps a terminator even when
        // the text is cut.
        std::strncpy(text, t.c_str(), sizeof(text) - 1);
    }
};

inline std::u16string u16(const std::string& s) {
    return win::utf8_to_u16(s);
}

using grid_hand::choose_cell;
using grid_hand::table_of;

// Column 2, row 3 is Qt's column 1, row 2. The two misses stay apart: no table gives an empty
// string, a cell without a combo box gives <no list>.
inline std::u16string cell_item_text(HWND grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    if (!t)
        return {};
    auto* combo = qobject_cast<QComboBox*>(t->cellWidget(row - 1, col - 1));
    return combo ? combo->currentText().toStdU16String() : u"<no list>";
}

inline void type_cell(HWND grid, int col, int row, const std::u16string& text) {
    QTableWidget* t = table_of(grid);
    // A failed ASSERT leaves just this helper; the calling test runs on with the failure recorded.
    ASSERT_NE(t, nullptr);
    QTableWidgetItem* item = t->item(row - 1, col - 1);
    ASSERT_NE(item, nullptr);
    // Changing the item raises the table's itemChanged signal without opening a cell editor.
    item->setText(QString::fromStdU16String(text));
    test_support::pump_messages();
}

inline void tick_cell(HWND grid, int col, int row, bool on) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    QTableWidgetItem* item = t->item(row - 1, col - 1);
    ASSERT_NE(item, nullptr);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    test_support::pump_messages();
}

inline std::u16string combo_text(HWND combo) {
    const auto sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected.
    if (sel < 0)
        return u"<none>";
    // The length excludes the terminator, which CB_GETLBTEXT then writes over the string's own.
    std::u16string text(static_cast<std::size_t>(SendMessage(combo, CB_GETLBTEXTLEN, sel, 0)), u'\0');
    SendMessage(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text.data()));
    return text;
}

class VkaSystem : public ::testing::Test {
public:
    void SetUp() override { open(0); }
    void TearDown() override { test_support::pump_messages(); }
    void open(int company) {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), company, 2, notify.hwnd()));
    }
    std::u16string text(int id) { return theSetupApp().GetText(id).str(); }

    // Runs the frame the way the export runs it after Setup Select's System; `script` acts on it.
    int show(std::vector<std::uint8_t>& record, int model, std::function<void(HWND, frame&)> script,
             const firmware& fw = firmware(), int version = VERSION, INT_PTR picture = PICTURE) {
        // Both handlers have to be registered before the export is called, because the dialogs
        // open and close inside that call.
        d.on_dialog(IDD_SETUP_SELECT, [](HWND h) { driver::click(driver::control(h, IDC_SELECT_SYSTEM)); });
        d.on_dialog(IDD_VKA_MAIN, [script](HWND h) {
            auto* f = dynamic_cast<frame*>(CWnd::FromHandlePermanent(h));
            ASSERT_NE(f, nullptr);
            script(h, *f);
        });
        // The export gets a bare pointer, so the vector must hold a whole record and must not be
        // resized by the script.
        return ShowSetupVKA1648(record.data(), model, version, fw.text, picture);
    }
    static HWND page(frame& f, frame::page_slot slot) {
        vka_page* p = f.page(slot);
        return p ? p->m_hWnd : nullptr;
    }
    static HWND grid(frame& f, frame::page_slot slot, int id) { return driver::control(page(f, slot), id); }
    static std::vector<frame::page_slot> visible_pages(frame& f) {
        std::vector<frame::page_slot> shown;
        // Slots are walked in order, so the result is in slot order; pages without a window are
        // skipped like hidden ones.
        for (int s = 0; s < frame::page_slots; ++s)
            if (HWND h = page(f, static_cast<frame::page_slot>(s)); h && IsWindowVisible(h))
                shown.push_back(static_cast<frame::page_slot>(s));
        return shown;
    }

    // Members are destroyed in reverse order, so the grid registry outlives the notify window and
    // the driver.
    test_support::grid_registry grids{GRID_MODULE};
    test_support::notify_window notify;
    driver d;
};

// A record with every rights byte 0 but those named.
inline std::vector<std::uint8_t> rights_record(const std::vector<std::size_t>& granted) {
    auto r = setup_testing::vka_record_builder();
    // Clearing comes first: with {972582} granted, that byte ends at 1 and the other listed ones
    // at 0.
    for (std::size_t offset : RIGHTS)
        r.bytes()[offset] = 0;
    for (std::size_t offset : granted)
        r.bytes()[offset] = 1;
    return r.bytes();
}

inline void expect_same(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    // The streamed description is evaluated only when the comparison fails, so equal records cost
    // no diff.
    EXPECT_TRUE(expected == actual) << setup_testing::describe(
        setup_testing::diff_records(expected, actual, vka::record_layout));
}

// One edit and its outcome. prepare may be left empty, while act and expect are called unchecked
// and must be set. expect receives a copy of the prepared record and turns it into the record
// wanted after OK.
struct edit_case {
    const char* name;
    std::function<void(setup_testing::record_builder&)> prepare;
    std::function<void(VkaSystem*, HWND, frame&)> act;
    std::function<void(std::vector<std::uint8_t>&, int model)> expect;
    char field7 = '1';
};

class VkaEdits : public VkaSystem {
public:
    void run(const edit_case& c, int model) {
        auto b = setup_testing::vka_record_builder();
        // Rights are granted before prepare runs, so a case can still withdraw one.
        b.fill("rights", 1);
        if (c.prepare)
            c.prepare(b);
        std::vector<std::uint8_t> record = b.bytes();
        // Copied after prepare, so the expectation starts from the same bytes the frame opens on.
        std::vector<std::uint8_t> expected = record;
        c.expect(expected, model);
        const int result = show(
            record, model,
            [&](HWND h, frame& f) {
                // act must leave the frame open, since OK is clicked right after it.
                c.act(this, h, f);
                driver::click(driver::control(h, IDOK));
            },
            firmware(c.field7));
        EXPECT_EQ(result, 0);
        expect_same(expected, record);
    }
    HWND page_of(frame& f, frame::page_slot slot) { return page(f, slot); }
    HWND grid_of(frame& f, frame::page_slot slot, int id) { return grid(f, slot, id); }
};

// The name must exist in the layout, because the block found is used without a check.
inline std::size_t at(const char* name, std::size_t element = 0) {
    return setup::find_block(vka::record_layout, name)->element(element);
}

// Zeroes the whole field first, so no old bytes remain behind a shorter text. "ab" in a field of 4
// becomes a, b, 0, 0; a text of 4 or more fills it without a terminator.
inline void put_text(std::vector<std::uint8_t>& r, std::size_t offset, std::size_t size, const std::string& text) {
    std::memset(r.data() + offset, 0, size);
    std::memcpy(r.data() + offset, text.data(), std::min(size, text.size()));
}


constexpr std::uint8_t END = 255;

// A chain: the head names the first slot, each slot the next; every other slot's next byte `others`
// (255: free, 0: taken by nothing).
inline void set_chain(setup_testing::record_builder& b, const char* head, const char* next, const std::vector<int>& chain,
               std::uint8_t others = END) {
    // The fill must precede the links, or it would overwrite them. For chain {3, 5} the head
    // becomes 3, slot 3 points to 5 and slot 5 holds 255.
    for (std::size_t s = 0; s < 32; ++s)
        b.set_u8(next, others, s);
    b.set_u8(head, chain.empty() ? END : static_cast<std::uint8_t>(chain[0]));
    for (std::size_t i = 0; i < chain.size(); ++i)
        b.set_u8(next, i + 1 < chain.size() ? static_cast<std::uint8_t>(chain[i + 1]) : END,
                 static_cast<std::size_t>(chain[i]));
}

// Zeroes slot `slot` of a table.
inline void zero_slot(std::vector<std::uint8_t>& r, const char* table, int slot) {
    const setup::layout_block* b = setup::find_block(vka::record_layout, table);
    // Clears one element of the table, as b->size is the length of a single slot here.
    std::memset(r.data() + b->element(static_cast<std::size_t>(slot)), 0, b->size);
}

inline void click_cell(HWND grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    QTableWidgetItem* item = t->item(row - 1, col - 1);
    ASSERT_NE(item, nullptr) << "cell " << col << ", " << row;
    // The click uses viewport coordinates, so the cell has to be scrolled into view first.
    t->scrollToItem(item);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
    test_support::pump_messages();
}

inline std::u16string cell(HWND grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    QTableWidgetItem* item = t ? t->item(row - 1, col - 1) : nullptr;
    return item ? item->text().toStdU16String() : u"<none>";
}

// A missing cell and a partly checked one also read as false.
inline bool checked(HWND grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    QTableWidgetItem* item = t ? t->item(row - 1, col - 1) : nullptr;
    return item && item->checkState() == Qt::Checked;
}

// -1 means no table, which keeps it apart from a table with 0 rows.
inline int rows(HWND grid) {
    QTableWidget* t = table_of(grid);
    return t ? t->rowCount() : -1;
}

inline void press_button_cell(HWND grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    auto* button = qobject_cast<QPushButton*>(t->cellWidget(row - 1, col - 1));
    ASSERT_NE(button, nullptr) << "cell " << col << ", " << row;
    // Qt's click() does nothing on a disabled button, so a refused press shows up as a missing
    // effect.
    button->click();
    test_support::pump_messages();
}

} // namespace vka_testing

using namespace vka_testing;
