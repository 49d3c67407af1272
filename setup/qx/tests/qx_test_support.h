#pragma once
// Runs the QX system dialog as the export does, over a position-coded record, with a script that acts
// inside its modal loop as a person would.

#include "qx/qx_record_layout.h"
#include "qx/zuRSetupQXSystemMainDlg.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup_testing/record_builder.h"
#include "setup_testing/record_diff.h"
#include "test_support/grid_registry.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace qx_test {

using ui::testing::driver;
using frame = zuRSetupQXSystemMainDlg;
using setup_testing::record_builder;

// The pages' templates place the grid: a private registry holds the build's grid for the whole run.
class grid_installed : public ::testing::Environment {
public:
    void SetUp() override {
        grids_ = std::make_unique<test_support::grid_registry>(GRID_MODULE);
        ASSERT_TRUE(grids_->registered());
    }
    void TearDown() override { grids_.reset(); }

private:
    std::unique_ptr<test_support::grid_registry> grids_;
};

inline setup_testing::record_builder fresh_record() {
    return setup_testing::record_builder(qx::record_layout, qx::RECORD_SIZE);
}

inline HWND item(CWnd& page, int id) {
    return driver::control(page.m_hWnd, id);
}

inline int selection(CWnd& page, int id) {
    return static_cast<int>(page.SendDlgItemMessage(id, CB_GETCURSEL, 0, 0));
}

inline std::u16string text(CWnd& page, int id) {
    return driver::text(item(page, id));
}

// The frame, constructed and handed its values as the export does; `script` runs once it shows.
inline INT_PTR run_frame(driver& d, BYTE* record, const std::function<void(frame&)>& script, int model = 122,
                         INT_PTR pictureSource = 0) {
    frame f;
    f.setNotifyWindow(nullptr);
    f.setPictureSource(pictureSource);
    f.setRecord(record);
    static const char fw[FIRMWARE_TEXT_SIZE] = "QX.1.2.3";
    f.setFirmwareVersion(fw);
    f.setModel(model);
    d.on_dialog(IDD_QX_SYSTEM_MAIN, [&f, &script](HWND) { script(f); });
    return f.DoModal();
}

inline void press(frame& f, int id) {
    driver::click(driver::control(f.m_hWnd, id));
}

// A person's hand on a grid: its table view, a cell's text typed, a check ticked, a row clicked.
inline QTableWidget* table_of(CWnd& grid) {
    QWidget* w = ui::view_of(grid.m_hWnd);
    return w ? w->findChild<QTableWidget*>() : nullptr;
}
inline void type_in_cell(CWnd& grid, int col, int row, const QString& text) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->item(row - 1, col - 1), nullptr);
    t->item(row - 1, col - 1)->setText(text);
}
inline void tick(CWnd& grid, int col, int row, bool on) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->item(row - 1, col - 1), nullptr);
    t->item(row - 1, col - 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}
inline void click_row(CWnd& grid, int row) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->item(row - 1, 0), nullptr);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(row - 1, 0)).center());
}

// A grid's drop-down cell, button cell and what a cell shows.
inline QComboBox* cell_list(CWnd& grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    return t ? qobject_cast<QComboBox*>(t->cellWidget(row - 1, col - 1)) : nullptr;
}
inline void choose_in_cell(CWnd& grid, int col, int row, int index) {
    QComboBox* list = cell_list(grid, col, row);
    ASSERT_NE(list, nullptr);
    ASSERT_LT(index, list->count());
    list->setCurrentIndex(index);
    emit list->activated(index);
}
inline void press_cell_button(CWnd& grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    auto* button = qobject_cast<QPushButton*>(t->cellWidget(row - 1, col - 1));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}
inline QString cell_shows(CWnd& grid, int col, int row) {
    if (QComboBox* list = cell_list(grid, col, row))
        return list->currentText();
    QTableWidget* t = table_of(grid);
    QTableWidgetItem* it = t ? t->item(row - 1, col - 1) : nullptr;
    return it ? it->text() : QString();
}
inline int rows_of(CWnd& grid) {
    QTableWidget* t = table_of(grid);
    return t ? t->rowCount() : -1;
}
// A double click as the window system delivers it; row 0 is the column header.
inline void double_click_cell(CWnd& grid, int col, int row) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    QWidget* target = t->viewport();
    QPoint at;
    if (row == 0) {
        QHeaderView* h = t->horizontalHeader();
        target = h->viewport();
        at = QPoint(h->sectionViewportPosition(col - 1) + h->sectionSize(col - 1) / 2, h->height() / 2);
    } else {
        ASSERT_NE(t->item(row - 1, col - 1), nullptr);
        at = t->visualItemRect(t->item(row - 1, col - 1)).center();
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseDClick(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

// Whole records compared; a difference is told by field name.
inline void expect_same_record(const std::vector<std::uint8_t>& expected,
                               const std::vector<std::uint8_t>& got) {
    const auto changes = setup_testing::diff_records(expected, got, qx::record_layout);
    EXPECT_TRUE(changes.empty()) << setup_testing::describe(changes);
}

class QxSystem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(theSetupApp().Open(win::utf8_to_u16(MORVEX_LANG_FOLDER), 0, 2, nullptr));
    }
    void TearDown() override { theSetupApp().companyCode = 0; }
    driver d;
};

// One scripted edit: the stored record, the operator's steps, what the record must then hold.
struct edit_case {
    const char* name;
    std::function<void(record_builder&)> stored;
    std::function<void(frame&)> act;
    std::function<void(record_builder&)> expected;
};

inline void run_edits(driver& d, std::span<const edit_case> cases, int model = 122) {
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = fresh_record();
        // Addresses Apply accepts, so it ends the dialog.
        rec.set_text("smtp.test_address", CString(u"test@example.com"))
            .set_text("smtp.sender", CString(u"dvr@example.com"));
        if (c.stored)
            c.stored(rec);
        auto expected = rec;
        if (c.expected)
            c.expected(expected);
        d.clear_message_boxes();
        const INT_PTR r = run_frame(
            d, rec.data(),
            [&c, &d](frame& f) {
                c.act(f);
                press(f, IDOK);
                if (!d.message_boxes().empty()) {
                    ADD_FAILURE() << "Apply showed: " << win::u16_to_utf8(d.message_boxes()[0].text);
                    f.EndDialog(IDCANCEL);
                }
            },
            model);
        EXPECT_EQ(r, IDOK);
        expect_same_record(expected.bytes(), rec.bytes());
    }
}

} // namespace qx_test
