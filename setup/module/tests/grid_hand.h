#pragma once
// A person's hand on the setup pages' windows for the tests beside the dispatch: a drag with the left
// button, and a choice in a drop-down cell of a grid.

#include "test_support/pump.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

namespace grid_hand {

// A drag with the left button over a window, in client coordinates.
inline void drag(HWND h, POINT from, POINT to) {
    QWidget* w = ui::view_of(h);
    ASSERT_NE(w, nullptr);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(from.x, from.y));
    QTest::mouseMove(w, QPoint(to.x, to.y));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(to.x, to.y));
    test_support::pump_messages();
}

// The table a grid shows.
inline QTableWidget* table_of(HWND grid) {
    QWidget* w = ui::view_of(grid);
    return w ? w->findChild<QTableWidget*>() : nullptr;
}

// A choice in a drop-down cell of a grid.
inline void choose_cell(HWND grid, int col, int row, int item) {
    QTableWidget* t = table_of(grid);
    ASSERT_NE(t, nullptr);
    auto* combo = qobject_cast<QComboBox*>(t->cellWidget(row - 1, col - 1));
    ASSERT_NE(combo, nullptr) << "cell " << col << ", " << row;
    combo->setCurrentIndex(item);
    emit combo->activated(item);
    test_support::pump_messages();
}

} // namespace grid_hand
