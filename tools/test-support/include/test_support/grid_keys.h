#pragma once
// A person's hand on a cell of a grid's table: a click selects the cell; typing opens the cell's
// editor with the first key and goes on there; Tab ends the edit (in a dialog Enter is the dialog's);
// the wheel turns over a widget.
// Rows and columns count from 0, as the table counts them. Header only, for tests that link Qt's
// test library.

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

namespace test_support {

inline void click_table_cell(QTableWidget& table, int row, int column) {
    const QModelIndex at = table.model()->index(row, column);
    table.scrollTo(at);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(at).center());
}

// The cell editor open in the table, if any: the keys go there while it is.
inline QWidget* open_cell_editor(QTableWidget& table) {
    for (QLineEdit* editor : table.viewport()->findChildren<QLineEdit*>())
        if (!editor->isHidden())
            return editor;
    return nullptr;
}

// Keys as typed on the keyboard: a cell that takes no edit leaves them to the table.
inline void type_keys(QTableWidget& table, const QString& text) {
    for (const QChar ch : text) {
        QWidget* editor = open_cell_editor(table);
        QTest::keyClick(editor ? editor : &table, ch.toLatin1());
    }
    QWidget* editor = open_cell_editor(table);
    QTest::keyClick(editor ? editor : &table, Qt::Key_Tab);
    // The editor hands its text over from the event loop.
    QApplication::processEvents();
}

inline void type_into_cell(QTableWidget& table, int row, int column, const QString& text) {
    click_table_cell(table, row, column);
    type_keys(table, text);
}

// One notch of the wheel over the middle of a widget: a positive delta turns it away from the person.
inline void turn_wheel(QWidget& widget, int delta) {
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QWheelEvent e(at, widget.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &e);
}

} // namespace test_support
