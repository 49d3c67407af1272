/*
 * Keeps a spreadsheet-like grid behind COM automation and shows it as a Qt table. A container's
 * calls arrive at Invoke, which runs the entry for the DISPID from the dispatch table against
 * model_ and, after a successful put or method call, redraws one cell or the whole view. Input
 * goes the other way: Qt signals from the table and its cell widgets write to model_ first and
 * then fire events to the connected sinks. Grid rows and columns count from 1, with row 0 and
 * column 0 holding header texts, while Qt counts from 0, so indexes shift by one at each crossing.
 * The model works without a view; CreateControlWidget adds one later and fills it from what the
 * model already holds.
 */
#include "grid_control.h"

#include "com/control_keys.h"
#include "win/strconv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace grid {

namespace {

QString qt_text(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The length is passed along with the pointer, so a text with an embedded null character keeps its
// full length.
std::u16string own_text(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// A column without a header text is named by letters, as spreadsheets do: A to Z, then AA, AB, ...
QString column_letters(LONG column) {
    // Letters are a base-26 number without a zero digit, hence the n - 1 in both places. Column 28
    // gives 27 % 26 = 1, B, then 27 / 26 = 1, A, so AB; column 26 gives Z and stops, as 25 / 26 is
    // 0. A column of 0 or less gives an empty name.
    QString name;
    for (LONG n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + static_cast<char16_t>((n - 1) % 26)));
    return name;
}

// Row numbers sit centred with some room on both sides of the widest one.
void fit_row_header(QTableWidget* table) {
    QHeaderView* rows = table->verticalHeader();
    rows->setDefaultAlignment(Qt::AlignCenter);
    int widest = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem* head = table->verticalHeaderItem(r))
            widest = std::max(widest, rows->fontMetrics().horizontalAdvance(head->text()));
    // With a widest number of 21 pixels and a digit of 7, the header gets at least 21 + 14 + 4 =
    // 39 pixels.
    rows->setMinimumWidth(widest + 2 * rows->fontMetrics().horizontalAdvance(QChar(u'0')) + 4);
}

// Set on a view whose page gave some columns their own width.
constexpr const char* fixed_columns = "grid_fixed_columns";

// A small grid shows all its cells: where rows or columns at their usual size would need scrolling
// but fit at the size of a line of text, they share the room. Sections never grow past their usual
// size this way.
void fit_sections(QTableWidget* table) {
    // The room is worked out from the table's own size, because fit_on_resize calls this before
    // the table has handled the resize and laid out its viewport. isHidden tells whether a header
    // was hidden explicitly, so the sum also holds while the table is not on screen yet.
    const int frame = 2 * table->frameWidth();
    const int width =
        table->width() - frame - (table->verticalHeader()->isHidden() ? 0 : table->verticalHeader()->width());
    const int height = table->height() - frame -
                       (table->horizontalHeader()->isHidden() ? 0 : table->horizontalHeader()->height());
    const QFontMetrics metrics = table->fontMetrics();
    // One direction of the table: room is the space left for its sections in pixels, compact the
    // smallest size at which a section still shows a line of text.
    struct axis {
        QHeaderView* header;
        int count;
        int room;
        int compact;
    };
    // Columns with a set width are taken out by giving their axis a count of 0: they are then
    // neither squeezed nor sent back to the usual size, while rows are still fitted.
    const bool fixed = table->property(fixed_columns).toBool();
    for (const axis& a : {axis{table->horizontalHeader(), fixed ? 0 : table->columnCount(), width,
                               metrics.horizontalAdvance(QStringLiteral("000")) + 6},
                          axis{table->verticalHeader(), table->rowCount(), height, metrics.height() + 2}}) {
        // With a room of 300, a usual size of 100 and a compact size of 30, 5 sections are
        // squeezed (500 > 300, but 150 fits). 3 sections stay as they are, and 20 also do, since
        // they would need 600 and have to scroll.
        const bool squeeze =
            a.count > 0 && a.count * a.header->defaultSectionSize() > a.room && a.count * a.compact <= a.room;
        // Stretch does not shrink a section below the header's minimum size, so the minimum has to
        // come down first.
        if (squeeze)
            a.header->setMinimumSectionSize(a.compact);
        // Must be read before the mode is set below, since the old mode is the record of an
        // earlier squeeze. The count test comes first because section 0 does not exist in an empty
        // table.
        const bool was_squeezed = a.count > 0 && a.header->sectionResizeMode(0) == QHeaderView::Stretch;
        a.header->setSectionResizeMode(squeeze ? QHeaderView::Stretch : QHeaderView::Interactive);
        // Sections shared out while the grid was small go back to their usual size once it has room.
        if (was_squeezed && !squeeze)
            for (int i = 0; i < a.count; ++i)
                a.header->resizeSection(i, a.header->defaultSectionSize());
    }
}

// Refits the sections when the table it is installed on changes size. It returns false so that the
// table still handles the resize itself.
class fit_on_resize final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Resize)
            if (auto* table = qobject_cast<QTableWidget*>(obj))
                fit_sections(table);
        return false;
    }
};

// A drop-down that tells the grid before its item can change: when its list opens, and when a key or
// the wheel reaches it closed, which changes the item without a list.
class combo_cell final : public QComboBox {
public:
    // The owner is held by plain reference, which works because the grid's destructor deletes the
    // table and with it the drop-downs inside. The column and row are the grid's own, counted from
    // 1.
    combo_cell(grid_control& owner, LONG c, LONG r, QWidget* parent)
        : QComboBox(parent), owner_(owner), c_(c), r_(r) {}
    void showPopup() override {
        // The event goes out before the list opens, so a sink can still fill it. Items added one
        // at a time go into this same widget through refresh_cell and are there when the list
        // shows.
        owner_.fire(event_combo_drop_down, {c_, r_});
        QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Fired for whichever key arrives here, including keys that leave the item as it is,
        // because the effect is not known until QComboBox has handled the key.
        owner_.fire(event_combo_drop_down, {c_, r_});
        QComboBox::keyPressEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override {
        owner_.fire(event_combo_drop_down, {c_, r_});
        QComboBox::wheelEvent(e);
    }

private:
    grid_control& owner_;
    LONG c_, r_;
};

// The virtual-key codes the dialog manager asks about.
constexpr WPARAM key_return = 0x0D;
constexpr WPARAM key_escape = 0x1B;

} // namespace

// The grid's table as a spreadsheet's: the arrows move the cell cursor, Tab to the next cell (on to
// the next row at a row's end, and out of the grid after its last cell), Return down; typing into
// a cell replaces it, and there the arrows end the edit and move on as well, while in a cell opened
// for editing (double click, F2) Left and Right move in the text.
class grid_table final : public QTableWidget {
public:
    explicit grid_table(QWidget* parent) : QTableWidget(parent) {
        // AnyKeyPressed is what starts an edit by typing; edit() below records which trigger it
        // was, and the cell editor's arrow keys depend on that.
        setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
        setTabKeyNavigation(true);
    }
    // GetDlgCode asks this to decide whether Escape belongs to the grid or to the dialog.
    bool editing() const { return state() == EditingState; }
    bool typed_edit() const { return typed_edit_; }

    // Moves the cell cursor to the neighbour `rows` down and `columns` right, staying in the grid.
    void step(int rows, int columns) {
        const QModelIndex at = currentIndex();
        // The inner max keeps the upper bound from dropping to -1 in an empty table, where
        // std::clamp would be undefined. At an edge the clamped cell equals the current one and
        // nothing is set.
        const int r = std::clamp(at.row() + rows, 0, std::max(0, rowCount() - 1));
        const int c = std::clamp(at.column() + columns, 0, std::max(0, columnCount() - 1));
        if (at.isValid() && (r != at.row() || c != at.column()))
            setCurrentIndex(model()->index(r, c));
    }
    // Tab's step: false at the grid's end in that direction, where the key leaves the grid.
    bool tab(bool forward) {
        const QModelIndex at = currentIndex();
        if (!at.isValid() || columnCount() == 0)
            return false;
        // With 3 columns, Tab from row 0, column 2 gives column 3, which wraps to row 1, column 0;
        // backwards from row 1, column 0 it gives row 0, column 2. Backwards from the first cell
        // the row becomes -1, and forwards from the last cell it equals the row count; both return
        // false below and leave the cursor alone.
        int r = at.row(), c = at.column() + (forward ? 1 : -1);
        if (c >= columnCount()) {
            c = 0;
            ++r;
        } else if (c < 0) {
            c = columnCount() - 1;
            --r;
        }
        if (r < 0 || r >= rowCount())
            return false;
        setCurrentIndex(model()->index(r, c));
        return true;
    }
    // The keyboard goes on to the dialog's next (or previous) control.
    void leave(bool forward) { QWidget::focusNextPrevChild(forward); }

protected:
    // Records whether typing began the edit, as opposed to a double click or F2. A refused attempt
    // leaves the earlier value, so keys that start no edit cannot change how a running one treats
    // Left and Right.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        const bool opened = QTableWidget::edit(index, trigger, event);
        if (opened)
            typed_edit_ = trigger == AnyKeyPressed;
        return opened;
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Shift turns the step upwards. The event is accepted so that it does not travel on to
            // the parent widget.
            step(e->modifiers() & Qt::ShiftModifier ? -1 : 1, 0);
            e->accept();
            return;
        }
        QTableWidget::keyPressEvent(e);
    }
    bool focusNextPrevChild(bool next) override {
        if (tabKeyNavigation() && tab(next))
            return true;
        // Calls QWidget's version directly, as leave() does: the table's own override would try to
        // move inside the grid again.
        return QWidget::focusNextPrevChild(next);
    }

private:
    bool typed_edit_ = false;
};

namespace {

// The cell editor's keys: those that move the cell cursor end the edit first, keeping its text.
class cell_keys final : public QStyledItemDelegate {
public:
    // The table is both the Qt parent, which deletes the delegate, and the target of the cursor
    // moves, so the reference lives as long as it is needed.
    explicit cell_keys(grid_table& table) : QStyledItemDelegate(&table), table_(table) {}

protected:
    bool eventFilter(QObject* object, QEvent* e) override {
        auto* editor = qobject_cast<QWidget*>(object);
        // Other events, such as the editor losing focus, keep the standard delegate's handling,
        // which commits and closes the editor.
        if (!editor || e->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(object, e);
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        int rows = 0, columns = 0;
        bool tab = false, forward = true;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                rows = shift ? -1 : 1;
                break;
            case Qt::Key_Up:
                rows = -1;
                break;
            case Qt::Key_Down:
                rows = 1;
                break;
            case Qt::Key_Left:
            case Qt::Key_Right:
                // In a cell opened by double click or F2 the key goes to the editor and moves the
                // text cursor; the edit stays open.
                if (!table_.typed_edit())
                    return QStyledItemDelegate::eventFilter(object, e);
                columns = key->key() == Qt::Key_Left ? -1 : 1;
                break;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                tab = true;
                // Shift+Tab may be reported as Backtab or as Tab with the Shift modifier, and both
                // count as backwards.
                forward = key->key() == Qt::Key_Tab && !shift;
                break;
            default:
                // Keys not listed stay with the base class and the editor, among them Escape,
                // which drops the edit without committing.
                return QStyledItemDelegate::eventFilter(object, e);
        }
        // The order matters: the commit writes the text into the item, which updates the model and
        // fires the change events, and needs the editor still open. NoHint keeps the view from
        // moving the cursor or opening another editor itself, so the step below is the one move.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (!tab)
            table_.step(rows, columns);
        else if (!table_.tab(forward))
            table_.leave(forward);
        // The key is used up here; passing it on would let the base class or the editor act on it
        // a second time.
        return true;
    }

private:
    grid_table& table_;
};

} // namespace

// IUnknown and IDispatch go through the same base, so a request for IUnknown gives one fixed
// pointer. COM compares objects by that pointer, and the class inherits IUnknown along several
// paths.
const com::interface_entry<grid_control> grid_control::interfaces[5] = {
    {&IID_IUnknown, com::as<grid_control, IDispatch>},
    {&IID_IDispatch, com::as<grid_control, IDispatch>},
    {&IID_IConnectionPointContainer, com::as<grid_control, IConnectionPointContainer>},
    {&IID_IControlWidget, com::as<grid_control, IControlWidget>},
    {&IID_IControlKeys, com::as<grid_control, IControlKeys>},
};

grid_control::grid_control() : object(module_lock()) {}

// Lambdas connected to the table and its cell widgets capture this object, and the drop-downs hold
// a reference to it, so the table must not outlive it.
grid_control::~grid_control() {
    delete view_.data(); // the view is ours even while a host holds it
}

// The class id is ignored: whichever one leads here gets the same kind of object.
HRESULT grid_control::create(const CLSID&, REFIID riid, void** object) {
    return hand_out(new grid_control, riid, object);
}

void grid_control::final_release() {
    events_.disconnect_all();
}

// What the suite's pages and dialogs use of the grid, each member once. Only some have names; the
// rest are reached by DISPID.
const com::dispatch_table<grid_control>& grid_control::members() {
    using V = VARIANT*[];
    using com::vt_out_long;
    // Built once, on first use, and shared by the grids, which is why the handlers capture nothing
    // and take the grid as a parameter. Method arguments arrive in calling order, a[0] first. The
    // short handlers use the comma operator: the assignment runs, then S_OK is returned.
    static const com::dispatch_table<grid_control> table({
        com::property<grid_control>(
            u"Col", prop_col, VT_I4, [](grid_control& g, VARIANT& v) { return v.lVal = g.model_.col, S_OK; },
            [](grid_control& g, VARIANT& v) { return g.model_.col = v.lVal, S_OK; }),
        com::property<grid_control>(
            u"Row", prop_row, VT_I4, [](grid_control& g, VARIANT& v) { return v.lVal = g.model_.row, S_OK; },
            [](grid_control& g, VARIANT& v) { return g.model_.row = v.lVal, S_OK; }),
        com::property<grid_control>(
            u"Text", prop_text, VT_BSTR,
            [](grid_control& g, VARIANT& v) {
                // Works on the cell that Col and Row name, so a caller sets both first; row 0 or
                // column 0 reaches the header texts.
                v = com::make_bstr(g.model_.text(g.model_.col, g.model_.row));
                return S_OK;
            },
            [](grid_control& g, VARIANT& v) {
                g.model_.set_text(g.model_.col, g.model_.row, std::u16string(com::bstr_view(v.bstrVal)));
                return S_OK;
            }),
        com::property<grid_control>(
            u"MaxCols", prop_max_cols, VT_I4,
            [](grid_control& g, VARIANT& v) { return v.lVal = g.model_.max_cols, S_OK; },
            [](grid_control& g, VARIANT& v) {
                // Out-of-range counts are cut rather than refused: -5 becomes 0 and 1500 becomes
                // 1000, and the caller still gets S_OK.
                return g.model_.max_cols = std::clamp<LONG>(v.lVal, 0, 1000), S_OK;
            }),
        com::property<grid_control>(
            u"MaxRows", prop_max_rows, VT_I4,
            [](grid_control& g, VARIANT& v) { return v.lVal = g.model_.max_rows, S_OK; },
            [](grid_control& g, VARIANT& v) {
                g.model_.set_max_rows(std::clamp<LONG>(v.lVal, 0, 100000));
                return S_OK;
            }),
        com::property<grid_control>(
            u"CellKind", prop_cell_kind, VT_I4,
            [](grid_control& g, VARIANT& v) {
                // A cell the model does not hold reads as plain text, the same default show_cell
                // uses.
                const cell* c = g.model_.find(g.model_.col, g.model_.row);
                v.lVal = c ? c->kind : kind_text;
                return S_OK;
            },
            [](grid_control& g, VARIANT& v) {
                // Kinds run from 0 to 4, so 5 fails with E_INVALIDARG before the cast, and Invoke
                // then skips the redraw.
                if (v.lVal < kind_text || v.lVal > kind_combo)
                    return E_INVALIDARG;
                g.model_.set_kind(static_cast<cell_kind>(v.lVal));
                return S_OK;
            }),
        com::property<grid_control>(
            nullptr, prop_lock, VT_I4,
            [](grid_control& g, VARIANT& v) {
                return v.lVal = g.model_.locked(g.model_.col, g.model_.row) ? 1 : 0, S_OK;
            },
            [](grid_control& g, VARIANT& v) { return g.model_.set_lock(v.lVal != 0), S_OK; }),
        com::property<grid_control>(
            nullptr, prop_protect, VT_I4,
            [](grid_control& g, VARIANT& v) { return v.lVal = g.model_.protect, S_OK; },
            [](grid_control& g, VARIANT& v) { return g.model_.protect = v.lVal != 0, S_OK; }),
        com::property<grid_control>(
            nullptr, prop_headers, VT_I4,
            [](grid_control& g, VARIANT& v) { return v.lVal = g.headers_, S_OK; },
            [](grid_control& g, VARIANT& v) { return g.headers_ = v.lVal != 0, S_OK; }),
        com::property<grid_control>(
            nullptr, prop_col_width, VT_I4,
            [](grid_control& g, VARIANT& v) {
                const auto w = g.widths_.find(g.model_.col);
                return v.lVal = w != g.widths_.end() ? w->second : 0, S_OK;
            },
            [](grid_control& g, VARIANT& v) {
                // Zero or a negative width removes the entry, which is what brings back the usual
                // width; larger values are cut to 2000. The column is not checked against the
                // column count here; refresh_view skips entries outside it.
                if (v.lVal > 0)
                    g.widths_[g.model_.col] = std::min<LONG>(v.lVal, 2000);
                else
                    g.widths_.erase(g.model_.col);
                return S_OK;
            }),
        com::property<grid_control>(
            nullptr, prop_redraw, VT_I4, [](grid_control& g, VARIANT& v) { return v.lVal = g.redraw_, S_OK; },
            [](grid_control& g, VARIANT& v) { return g.redraw_ = v.lVal, S_OK; }),
        com::property<grid_control>(
            nullptr, prop_int157, VT_I4, [](grid_control& g, VARIANT& v) { return v.lVal = g.int157_, S_OK; },
            [](grid_control& g, VARIANT& v) { return g.int157_ = v.lVal, S_OK; }),
        com::property<grid_control>(
            nullptr, prop_int489, VT_I4, [](grid_control& g, VARIANT& v) { return v.lVal = g.int489_, S_OK; },
            [](grid_control& g, VARIANT& v) { return g.int489_ = v.lVal, S_OK; }),
        com::property<grid_control>(
            nullptr, prop_first_text_col, VT_I4, [](grid_control&, VARIANT& v) { return v.lVal = 1, S_OK; },
            nullptr),
        com::property<grid_control>(
            nullptr, prop_bool64, VT_BOOL,
            [](grid_control& g, VARIANT& v) { return v = com::make_bool(g.bool64_), S_OK; },
            [](grid_control& g, VARIANT& v) { return g.bool64_ = v.boolVal != 0, S_OK; }),
        com::property<grid_control>(
            nullptr, prop_cell_state, VT_I4,
            [](grid_control& g, VARIANT& v) {
                const cell* c = g.model_.find(g.model_.col, g.model_.row);
                // -1 stands for a cell that is not a drop-down or is not held at all.
                v = com::make_i2(static_cast<SHORT>(c && c->kind == kind_combo ? c->state : -1));
                return S_OK;
            },
            [](grid_control& g, VARIANT& v) {
                // On a cell that is not a drop-down the put changes nothing and still succeeds.
                if (cell* c = g.model_.active(); c && c->kind == kind_combo)
                    g.model_.set_integer(g.model_.col, g.model_.row, v.lVal);
                return S_OK;
            }),
        com::property<grid_control>(nullptr, prop_cell_short275, VT_I4, nullptr,
                                    [](grid_control& g, VARIANT&) { return g.model_.active(), S_OK; }),
        com::property<grid_control>(nullptr, prop_combo_index, VT_I4, nullptr,
                                    [](grid_control& g, VARIANT& v) {
                                        return g.model_.combo_position = static_cast<SHORT>(v.lVal), S_OK;
                                    }),
        com::property<grid_control>(nullptr, prop_combo_string, VT_BSTR, nullptr,
                                    [](grid_control& g, VARIANT& v) {
                                        g.model_.insert_combo_text(std::u16string(com::bstr_view(v.bstrVal)));
                                        return S_OK;
                                    }),
        com::property<grid_control>(nullptr, prop_button_text, VT_BSTR, nullptr,
                                    [](grid_control& g, VARIANT& v) {
                                        // Without an active cell the text is dropped and the call
                                        // still succeeds.
                                        if (cell* c = g.model_.active())
                                            c->button_text = std::u16string(com::bstr_view(v.bstrVal));
                                        return S_OK;
                                    }),
        com::method<grid_control>(u"GetInteger", method_get_integer, {VT_I4, VT_I4, vt_out_long},
                                  [](grid_control& g, V a, VARIANT* result) {
                                      LONG value = 0;
                                      // Failure is told by a false result, not by the HRESULT. The
                                      // caller's variable is written only on success, and both it
                                      // and the result may be absent.
                                      const bool ok = g.model_.get_integer(a[0]->lVal, a[1]->lVal, value);
                                      if (LONG* out = com::out_long(a[2]); ok && out)
                                          *out = value;
                                      if (result)
                                          *result = com::make_bool(ok);
                                      return S_OK;
                                  }),
        com::method<grid_control>(u"SetInteger", method_set_integer, {VT_I4, VT_I4, VT_I4},
                                  [](grid_control& g, V a, VARIANT* result) {
                                      const bool ok =
                                          g.model_.set_integer(a[0]->lVal, a[1]->lVal, a[2]->lVal);
                                      if (result)
                                          *result = com::make_bool(ok);
                                      return S_OK;
                                  }),
        com::method<grid_control>(nullptr, method_delete_rows, {VT_I4, VT_I4},
                                  [](grid_control& g, V a, VARIANT*) {
                                      g.model_.delete_rows(a[0]->lVal, a[1]->lVal);
                                      return S_OK;
                                  }),
        com::method<grid_control>(nullptr, method_row_added, {VT_I4, VT_I4},
                                  [](grid_control&, V, VARIANT*) { return S_OK; }),
        com::method<grid_control>(nullptr, method_selection_block,
                                  {VT_I4, vt_out_long, vt_out_long, vt_out_long, vt_out_long},
                                  [](grid_control& g, V a, VARIANT*) {
                                      // Block 0 is the one selection kept, stored as first column,
                                      // first row, last column, last row; another index gives four
                                      // zeros. Absent out arguments are skipped.
                                      for (UINT i = 0; i < 4; ++i)
                                          if (LONG* out = com::out_long(a[1 + i]))
                                              *out = a[0]->lVal == 0 ? g.model_.sel[i] : 0;
                                      return S_OK;
                                  }),
        com::method<grid_control>(nullptr, method_select_block, {VT_I4, VT_I4, VT_I4, VT_I4},
                                  [](grid_control& g, V a, VARIANT*) {
                                      const LONG v[4] = {a[0]->lVal, a[1]->lVal, a[2]->lVal, a[3]->lVal};
                                      // Clearing needs the same value in all four places: four
                                      // times -1 is stored as zeros, while 1, -1, 3, -1 is stored
                                      // as given.
                                      const bool clear = std::all_of(std::begin(v), std::end(v),
                                                                     [](LONG x) { return x == -1; }) ||
                                                         std::all_of(std::begin(v), std::end(v),
                                                                     [](LONG x) { return x == 0; });
                                      for (int i = 0; i < 4; ++i)
                                          g.model_.sel[i] = clear ? 0 : v[i];
                                      return S_OK;
                                  }),
        com::method<grid_control>(nullptr, method_refresh, {},
                                  [](grid_control&, V, VARIANT*) { return S_OK; }),
        com::method<grid_control>(nullptr, method_stock_refresh, {},
                                  [](grid_control&, V, VARIANT*) { return S_OK; }),
    });
    return table;
}

HRESULT grid_control::GetIDsOfNames(REFIID, LPOLESTR* requested, UINT count, LCID, DISPID* ids) {
    return members().ids_of_names(requested, count, ids);
}

HRESULT grid_control::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO*, UINT* arg_err) {
    if (!params)
        return E_INVALIDARG;
    // The active cell is noted before the member runs, so the redraw goes to the cell the call was
    // made for.
    const LONG col = model_.col, row = model_.row;
    // Cleared for each call so that refresh_cell cannot mistake an earlier insertion for this one.
    // The largest size_t fails its test against the item count.
    model_.last_insert = static_cast<std::size_t>(-1);
    const HRESULT hr = members().invoke(*this, id, flags, *params, result, arg_err);
    const com::dispatch_member<grid_control>* m = members().find(id);
    // The kind comes from the table and not from the flags, since automation callers may pass the
    // method and property-get flags together. A plain property read returns below without a
    // redraw.
    const bool is_method = m && m->kind == com::member_kind::method;
    if (FAILED(hr) || !(flags & DISPATCH_PROPERTYPUT || is_method))
        return hr;
    // The outcome of the redraw is dropped: the model has already changed, so the caller gets the
    // member's own result.
    com::guarded([&] {
        switch (id) {
            // Where the next cell property goes, and values the view does not show.
            case prop_col:
            case prop_row:
            case prop_combo_index:
            case prop_redraw:
            case prop_int157:
            case prop_int489:
            case prop_bool64:
            case prop_cell_short275:
            case method_get_integer:
            case method_selection_block:
            case method_select_block:
                break;
            // One cell changed: pages fill lists item by item, so only that cell is shown again.
            case prop_text:
            case prop_button_text:
            case prop_cell_state:
            case prop_combo_string:
                // A column or row below 1 is a header or reaches beyond one cell, so the whole
                // view is built again.
                if (col >= 1 && row >= 1)
                    refresh_cell(col, row);
                else
                    refresh_view();
                break;
            case method_set_integer:
                // DISPPARAMS holds arguments last first: SetInteger(2, 5, 1) arrives as 1, 5, 2,
                // so the column is rgvarg[2] and the row rgvarg[1]. Arguments of another type are
                // not read here, and the whole view is redrawn.
                if (params->cArgs >= 3 && params->rgvarg[2].vt == VT_I4 && params->rgvarg[1].vt == VT_I4)
                    refresh_cell(params->rgvarg[2].lVal, params->rgvarg[1].lVal);
                else
                    refresh_view();
                break;
            default:
                // Counts, kinds, locks, headers, widths and deleted rows end here. So do the two
                // refresh methods, whose handlers do nothing: this rebuild is their whole effect.
                refresh_view();
        }
        return S_OK;
    });
    return hr;
}

HRESULT grid_control::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    // Containers may ask for the events as plain IDispatch.
    return events_.find(riid == IID_IDispatch ? DIID_grid_events : riid, point);
}

void grid_control::fire(DISPID id, std::initializer_list<LONG> args_in_order) {
    std::vector<VARIANT> args;
    for (LONG v : args_in_order)
        args.push_back(com::make_i4(v));
    // Events use the same last-first order as calls: column, row, 1 is sent as 1, row, column.
    std::reverse(args.begin(), args.end());
    AddRef(); // a sink may release the host while it handles the event
    events_.fire(id, args.data(), static_cast<UINT>(args.size()));
    Release();
}

void grid_control::fire_then_changed(bool changed, DISPID id, std::initializer_list<LONG> args_in_order, LONG c,
                                     LONG r) {
    AddRef(); // the first event's sink may release the host before the second
    // Callers store the new value in the model before coming here, so a sink that reads the cell
    // back gets the new value. The specific event goes first, and the cell change follows only
    // when the value differs.
    fire(id, args_in_order);
    if (changed)
        fire(event_cell_change, {c, r});
    Release();
}

HRESULT grid_control::CreateControlWidget(void* parent_widget, void** widget) {
    if (!widget)
        return E_POINTER;
    *widget = nullptr;
    return com::guarded([&] {
        // One view for each grid: a second request fails and leaves the caller's pointer null.
        if (view_)
            return E_UNEXPECTED;
        auto* table =
            new grid_table(static_cast<QWidget*>(parent_widget)); // owned by its Qt parent, or by us
        table->setItemDelegate(new cell_keys(*table));
        // Has to be set before refresh_view below, which returns at once without a view.
        view_ = table;
        table->installEventFilter(new fit_on_resize(table));
        // The table is the context object of these connections, so they end when it is destroyed.
        QObject::connect(table, &QTableWidget::cellClicked, table, [this](int r, int c) {
            // A person's click selects that cell: selection block 0 is the cell until the next.
            model_.sel[0] = model_.sel[2] = c + 1;
            model_.sel[1] = model_.sel[3] = r + 1;
            fire(event_click, {c + 1, r + 1});
        });
        // A double click tells where it fell; headers are row 0 and column 0, as the page sets them.
        QObject::connect(table, &QTableWidget::cellDoubleClicked, table,
                         [this](int r, int c) { fire(event_double_click, {c + 1, r + 1}); });
        QObject::connect(table->horizontalHeader(), &QHeaderView::sectionDoubleClicked, table,
                         [this](int c) { fire(event_double_click, {c + 1, 0}); });
        QObject::connect(table->verticalHeader(), &QHeaderView::sectionDoubleClicked, table,
                         [this](int r) { fire(event_double_click, {0, r + 1}); });
        QObject::connect(table, &QTableWidget::itemChanged, table, [this](QTableWidgetItem* item) {
            const LONG c = item->column() + 1, r = item->row() + 1;
            // Reached by a person's edits and ticks; redraws block the table's signals and do not
            // come back here.
            cell* target = model_.at(c, r);
            if (!target)
                return;
            if (target->kind == kind_check) {
                const bool checked = item->checkState() == Qt::Checked;
                const bool changed = checked != target->checked;
                target->checked = checked;
                fire_then_changed(changed, event_button_clicked, {c, r, checked ? 1 : 0}, c, r);
            } else {
                std::u16string text = own_text(item->text());
                // Compared before the new text moves in. An edit that ends with the same text
                // still fires the change event, but no cell change.
                const bool changed = text != target->text;
                target->text = std::move(text);
                fire_then_changed(changed, event_change, {c, r}, c, r);
            }
        });
        refresh_view();
        *widget = table;
        return S_OK;
    });
}

// Tells the dialog manager which keys the grid handles itself. As Tab is claimed, the dialog no
// longer moves the focus with it, and grid_table has to pass it on at the grid's end. Without a
// view, Escape is left to the dialog.
HRESULT grid_control::GetDlgCode(WPARAM key, LRESULT* code) {
    if (!code)
        return E_POINTER;
    *code = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    // Return moves the cell cursor; Escape undoes an edit, and is the dialog's otherwise.
    if (key == key_return || (key == key_escape && view_ && view_->editing()))
        *code |= DLGC_WANTMESSAGE;
    return S_OK;
}

void grid_control::refresh_view() {
    QTableWidget* table = view_.data();
    if (!table)
        return;
    // Without this, the items set below would raise itemChanged and be taken for a person's edits,
    // firing events to the sinks.
    const QSignalBlocker block(table);
    table->clear();
    // The counts come before the header and cell items, because the table only takes items at
    // positions that exist. clear() above has dropped the header items too, so they are made
    // again.
    table->setColumnCount(model_.max_cols);
    table->setRowCount(model_.max_rows);
    for (LONG c = 1; c <= model_.max_cols; ++c) {
        const std::u16string head = model_.text(c, 0);
        table->setHorizontalHeaderItem(
            c - 1, new QTableWidgetItem(head.empty() ? column_letters(c) : qt_text(head)));
    }
    for (LONG r = 1; r <= model_.max_rows; ++r) {
        const std::u16string head = model_.text(0, r);
        table->setVerticalHeaderItem(r - 1,
                                     new QTableWidgetItem(head.empty() ? QString::number(r) : qt_text(head)));
        for (LONG c = 1; c <= model_.max_cols; ++c)
            show_cell(table, c, r);
    }
    table->horizontalHeader()->setHidden(!headers_);
    table->verticalHeader()->setHidden(!headers_);
    // Columns of a set width keep it: the grid scrolls rather than squeeze them.
    table->setProperty(fixed_columns, !widths_.empty());
    // fit_sections reads the row header's width and hidden state and the fixed-columns property,
    // so these are settled first.
    fit_row_header(table);
    fit_sections(table);
    // Set widths come last: by now fit_sections has put the columns in Interactive mode, in which
    // a given width holds.
    for (const auto& [c, w] : widths_)
        if (c >= 1 && c <= model_.max_cols)
            table->setColumnWidth(c - 1, w);
}


void grid_control::show_cell(QTableWidget* table, LONG c, LONG r) {
    const cell* source = model_.find(c, r);
    const cell_kind kind = source ? source->kind : kind_text;
    const bool read_only = model_.read_only(c, r);
    if (kind == kind_button) {
        // source is not null here, since a missing cell counts as text. The lambda keeps this
        // column and row; deleting rows rebuilds the view, and the buttons made then carry their
        // new positions.
        auto* button = new QPushButton(qt_text(source->button_text));
        button->setEnabled(!read_only);
        QObject::connect(button, &QPushButton::clicked, button, [this, c, r] {
            fire(event_button_clicked, {c, r, 1});
        });
        table->setCellWidget(r - 1, c - 1, button);
    } else if (kind == kind_combo) {
        // Made without a parent; setCellWidget below hands it to the table.
        auto* combo = new combo_cell(*this, c, r, nullptr);
        for (const auto& item : source->items)
            combo->addItem(qt_text(item));
        combo->setCurrentIndex(source->state);
        combo->setEnabled(!read_only);
        // activated comes from a person's choice and not from setCurrentIndex, so redraws fire
        // nothing. It also comes when the same item is chosen again; then the selection event goes
        // out without a cell change.
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo,
                         [this, c, r](int index) {
                             bool changed = false;
                             // Looked up again at the time of the choice, because the cell pointer
                             // used while drawing may no longer be valid.
                             if (cell* target = model_.at(c, r)) {
                                 changed = target->state != index;
                                 target->state = index;
                             }
                             fire_then_changed(changed, event_combo_sel_change, {c, r}, c, r);
                         });
        table->setCellWidget(r - 1, c - 1, combo);
    } else {
        auto* item = new QTableWidgetItem(qt_text(model_.text(c, r)));
        if (kind == kind_check) {
            item->setText(QString());
            // The flags are replaced, not added to, so a check cell cannot be opened for text
            // editing. A read-only one stays enabled and still takes clicks, but cannot be ticked.
            item->setFlags(read_only ? Qt::ItemIsEnabled : Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            // Set for the unticked state as well: an item without a check state shows no box.
            item->setCheckState(source && source->checked ? Qt::Checked : Qt::Unchecked);
        } else if (read_only) {
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
        // The table takes ownership and deletes the item that was there.
        table->setItem(r - 1, c - 1, item);
    }
}

void grid_control::refresh_cell(LONG c, LONG r) {
    QTableWidget* table = view_.data();
    if (!table)
        return;
    // Different counts mean the table no longer matches the model, so one cell cannot be placed
    // reliably and everything is built again.
    if (c < 1 || r < 1 || table->columnCount() != model_.max_cols || table->rowCount() != model_.max_rows) {
        refresh_view();
        return;
    }
    // The model may hold cells beyond the counts; there is nothing on screen to update for them.
    if (c > model_.max_cols || r > model_.max_rows)
        return;
    const QSignalBlocker block(table);
    // A list filled item by item takes each new item into the drop-down it already shows.
    const cell* source = model_.find(c, r);
    // Gives null for buttons, plain cells and empty places, which then go to show_cell.
    auto* combo = dynamic_cast<combo_cell*>(table->cellWidget(r - 1, c - 1));
    if (source && source->kind == kind_combo && combo) {
        const auto count = static_cast<std::size_t>(combo->count());
        const std::size_t at = model_.last_insert;
        // Exactly one item more than shown, at a known place: with 2 shown, 3 in the model and an
        // insertion at 1, the text goes in at 1. The rest of the list and the widget stay.
        if (count + 1 == source->items.size() && at < source->items.size()) {
            combo->insertItem(static_cast<int>(at), qt_text(source->items[at]));
            // Set again because Qt moves the current index when an item goes in ahead of it, and
            // picks the first item put into an empty list.
            combo->setCurrentIndex(source->state);
            return;
        }
        // Equal counts are taken to mean that only the choice changed; the texts are not compared.
        if (count == source->items.size()) {
            combo->setCurrentIndex(source->state);
            return;
        }
    }
    // Draws the cell anew, replacing its item or widget. A change of kind does not come this way:
    // it rebuilds the view, so no old widget stays over a new item.
    show_cell(table, c, r);
}

} // namespace grid
