#include "grid/grid_ids.h"

#include "com/control_keys.h"
#include "com/server.h"
#include "com/testing/recording_sink.h"
#include "test_support/grid_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <functional>

DURVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
DURVEL_COM_EXPORT HRESULT DllCanUnloadNow();

namespace {

using namespace grid;

class grid_test : public ::testing::Test {
protected:
    void SetUp() override {
        IClassFactory* factory = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_grid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&grid)), S_OK);
        factory->Release();
    }
    void TearDown() override {
        if (grid)
            grid->Release();
        EXPECT_EQ(DllCanUnloadNow(), S_OK);
    }
    void put(DISPID id, LONG value) {
        ASSERT_EQ(com::put_property(grid, id, com::make_i4(value)), S_OK) << id;
    }
    void put_text(DISPID id, const std::u16string& text) {
        VARIANT v = com::make_bstr(text);
        ASSERT_EQ(com::put_property(grid, id, v), S_OK) << id;
        VariantClear(&v);
    }
    void cell_text(LONG c, LONG r, const std::u16string& text) {
        put(prop_col, c);
        put(prop_row, r);
        put_text(prop_text, text);
    }
    std::u16string text_of(LONG c, LONG r) {
        put(prop_col, c);
        put(prop_row, r);
        com::variant v;
        EXPECT_EQ(com::get_property(grid, prop_text, &v), S_OK);
        return std::u16string(com::bstr_view(v.bstrVal));
    }
    // Method 298 as the pages call it: the integer keeps its value on failure.
    LONG get_integer(LONG c, LONG r, LONG initial = -99) {
        LONG value = initial;
        VARIANT args[3];
        args[2] = com::make_i4(c);
        args[1] = com::make_i4(r);
        VariantInit(&args[0]);
        args[0].vt = VT_BYREF | VT_I4;
        args[0].plVal = &value;
        EXPECT_EQ(com::invoke_method(grid, method_get_integer, args, 3), S_OK);
        return value;
    }
    void set_integer(LONG c, LONG r, LONG value) {
        VARIANT args[3] = {com::make_i4(value), com::make_i4(r), com::make_i4(c)};
        ASSERT_EQ(com::invoke_method(grid, method_set_integer, args, 3), S_OK);
    }
    // A layout like the connection page's recorder grid.
    void build() {
        put(prop_max_cols, 3);
        put(prop_max_rows, 2);
        cell_text(1, 0, u"Name");
        cell_text(2, 0, u"Use");
        cell_text(3, 0, u"Mode");
        put(prop_col, 2);
        put(prop_row, -1);
        put(prop_cell_kind, kind_check);
        put(prop_col, 3);
        put(prop_row, 1);
        put(prop_cell_kind, kind_combo);
        put(prop_combo_index, 0);
        put_text(prop_combo_string, u"third");
        put_text(prop_combo_string, u"second");
        put_text(prop_combo_string, u"first");
        cell_text(1, 1, u"Gate");
        put(prop_redraw, 1);
    }
    // The grid's view inside a shown host, as a container makes it.
    QTableWidget* shown_view(QWidget& host, int width, int height) {
        IControlWidget* widget_source = nullptr;
        EXPECT_EQ(grid->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(&widget_source)), S_OK);
        if (!widget_source)
            return nullptr;
        void* view = nullptr;
        EXPECT_EQ(widget_source->CreateControlWidget(&host, &view), S_OK);
        widget_source->Release();
        auto* table = static_cast<QTableWidget*>(view);
        if (table)
            table->resize(width, height);
        host.show();
        return table;
    }
    // The sink hears the grid's events until stop_listening, which the test calls while the sink lives.
    void listen(IDispatch* sink) {
        IConnectionPointContainer* container = nullptr;
        ASSERT_EQ(grid->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
                  S_OK);
        const HRESULT found = container->FindConnectionPoint(DIID_grid_events, &point_);
        container->Release();
        ASSERT_EQ(found, S_OK);
        ASSERT_EQ(point_->Advise(sink, &cookie_), S_OK);
    }
    void stop_listening() {
        if (!point_)
            return;
        EXPECT_EQ(point_->Unadvise(cookie_), S_OK);
        point_->Release();
        point_ = nullptr;
    }
    IDispatch* grid = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

TEST_F(grid_test, KeepsCellsAsThePagesSetThem) {
    build();
    EXPECT_EQ(text_of(1, 0), u"Name");
    EXPECT_EQ(text_of(1, 1), u"Gate");
    EXPECT_EQ(get_integer(1, 1), -99) << "a text that is no number leaves the integer alone";
    cell_text(1, 2, u"42");
    EXPECT_EQ(get_integer(1, 2), 42);

    // Check cells read 0 or 1; texts set repeatedly at one position stand in reverse order.
    EXPECT_EQ(get_integer(2, 1), 0);
    set_integer(2, 1, 1);
    EXPECT_EQ(get_integer(2, 1), 1);
    EXPECT_EQ(text_of(2, 1), u"1");
    set_integer(3, 1, 2);
    EXPECT_EQ(text_of(3, 1), u"third");
    put(prop_cell_state, 0);
    com::variant state;
    ASSERT_EQ(com::get_property(grid, prop_cell_state, &state), S_OK);
    EXPECT_EQ(state.vt, VT_I2);
    EXPECT_EQ(state.iVal, 0);
    EXPECT_EQ(get_integer(3, 1), 0);
    set_integer(3, 1, 7);
    EXPECT_EQ(get_integer(3, 1), 0) << "an index beyond the list is refused";

    EXPECT_EQ(get_integer(9, 9), -99) << "outside the grid";

    // Deleting rows moves the ones below up; the row count is the page's to lower.
    cell_text(1, 2, u"Yard");
    VARIANT del[2] = {com::make_i4(1), com::make_i4(1)};
    ASSERT_EQ(com::invoke_method(grid, method_delete_rows, del, 2), S_OK);
    EXPECT_EQ(text_of(1, 1), u"Yard");
    com::variant rows;
    ASSERT_EQ(com::get_property(grid, prop_max_rows, &rows), S_OK);
    EXPECT_EQ(rows.lVal, 2);

    // A lower row count drops the rows beyond it: a row added again starts empty, of its column's kind.
    cell_text(1, 2, u"Lane");
    set_integer(2, 2, 1);
    put(prop_max_rows, 1);
    put(prop_max_rows, 2);
    EXPECT_EQ(text_of(1, 2), u"");
    EXPECT_EQ(get_integer(2, 2), 0);
    EXPECT_EQ(text_of(1, 1), u"Yard");
    EXPECT_EQ(text_of(1, 0), u"Name");

    // Selection block 0: first row below 1 when nothing is selected.
    VARIANT select[4] = {com::make_i4(2), com::make_i4(3), com::make_i4(2), com::make_i4(1)};
    ASSERT_EQ(com::invoke_method(grid, method_select_block, select, 4), S_OK);
    VARIANT corners[4];
    for (auto& c : corners)
        VariantInit(&c);
    VARIANT block_args[5];
    for (int i = 0; i < 4; ++i) {
        VariantInit(&block_args[i]);
        block_args[i].vt = VT_BYREF | VT_VARIANT;
        block_args[i].pvarVal = &corners[3 - i];
    }
    block_args[4] = com::make_i4(0);
    ASSERT_EQ(com::invoke_method(grid, method_selection_block, block_args, 5), S_OK);
    EXPECT_EQ(corners[0].lVal, 1);
    EXPECT_EQ(corners[1].lVal, 2);
    EXPECT_EQ(corners[3].lVal, 2);
    VARIANT clear[4] = {com::make_i4(-1), com::make_i4(-1), com::make_i4(-1), com::make_i4(-1)};
    ASSERT_EQ(com::invoke_method(grid, method_select_block, clear, 4), S_OK);
    ASSERT_EQ(com::invoke_method(grid, method_selection_block, block_args, 5), S_OK);
    EXPECT_LT(corners[1].lVal, 1);
}

TEST_F(grid_test, ShowsTheCellsAndTellsThePageWhatAPersonDid) {
    build();
    QWidget host;
    QTableWidget* table = shown_view(host, 400, 200);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(table->item(0, 0)->text(), "Gate");
    auto* combo = qobject_cast<QComboBox*>(table->cellWidget(0, 2));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->itemText(0), "first");
    EXPECT_EQ(combo->count(), 3);

    recording_sink sink;
    listen(&sink);

    // Ticking the check box of row 2.
    QTableWidgetItem* check = table->item(1, 1);
    ASSERT_NE(check, nullptr);
    // Each edit that changes a cell's value is told twice: its own event, then event 4 (column, row).
    const auto last_two = [&](DISPID first, std::vector<LONG> first_values, LONG c, LONG r) {
        ASSERT_GE(sink.calls.size(), 2u);
        const auto& own = sink.calls[sink.calls.size() - 2];
        EXPECT_EQ(own.id, first);
        EXPECT_EQ(own.values, first_values);
        EXPECT_EQ(sink.calls.back().id, event_cell_change);
        EXPECT_EQ(sink.calls.back().values, (std::vector<LONG>{c, r}));
        EXPECT_EQ(sink.calls.back().types, (std::vector<VARTYPE>{VT_I4, VT_I4}));
    };
    check->setCheckState(Qt::Checked);
    last_two(event_button_clicked, {2, 2, 1}, 2, 2);
    EXPECT_EQ(sink.calls[sink.calls.size() - 2].types, (std::vector<VARTYPE>{VT_I4, VT_I4, VT_I4}));
    EXPECT_EQ(get_integer(2, 2), 1);

    // Choosing a list item.
    combo = qobject_cast<QComboBox*>(table->cellWidget(0, 2));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    last_two(event_combo_sel_change, {3, 1}, 3, 1);
    EXPECT_EQ(get_integer(3, 1), 1);
    // The same item again changes nothing: no event 4.
    combo = qobject_cast<QComboBox*>(table->cellWidget(0, 2));
    ASSERT_NE(combo, nullptr);
    emit combo->activated(1);
    EXPECT_EQ(sink.calls.back().id, event_combo_sel_change);

    // Editing a text cell.
    table->item(0, 0)->setText("Door");
    last_two(event_change, {1, 1}, 1, 1);
    EXPECT_EQ(text_of(1, 1), u"Door");
    // A value the page sets is no person's edit.
    const std::size_t told = sink.calls.size();
    set_integer(3, 1, 2);
    cell_text(1, 1, u"Gate");
    EXPECT_EQ(sink.calls.size(), told);

    // A click on a cell.
    const QRect cell_rect = table->visualItemRect(table->item(0, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell_rect.center());
    EXPECT_EQ(sink.calls.back().id, event_click);
    EXPECT_EQ(sink.calls.back().values, (std::vector<LONG>{1, 1}));

    // Double clicks: a cell tells its column and row; headers tell row 0 or column 0.
    const auto double_clicked = [&](QWidget* target, QPoint at, std::vector<LONG> where) {
        sink.calls.clear();
        // As the window system delivers it: a click, then a press that is also the double click.
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        const auto told = std::find_if(sink.calls.begin(), sink.calls.end(),
                                       [](const auto& call) { return call.id == event_double_click; });
        ASSERT_NE(told, sink.calls.end());
        EXPECT_EQ(told->values, where);
        EXPECT_EQ(told->types, (std::vector<VARTYPE>{VT_I4, VT_I4}));
        EXPECT_EQ(std::count_if(sink.calls.begin(), sink.calls.end(),
                                [](const auto& call) { return call.id == event_double_click; }),
                  1);
    };
    {
        SCOPED_TRACE("cell");
        double_clicked(table->viewport(), table->visualItemRect(table->item(1, 0)).center(), {1, 2});
    }
    {
        SCOPED_TRACE("column header");
        QHeaderView* columns = table->horizontalHeader();
        double_clicked(columns->viewport(),
                       QPoint(columns->sectionViewportPosition(1) + columns->sectionSize(1) / 2,
                              columns->height() / 2),
                       {2, 0});
    }
    {
        SCOPED_TRACE("row header");
        QHeaderView* rows = table->verticalHeader();
        double_clicked(rows->viewport(),
                       QPoint(rows->width() / 2, rows->sectionViewportPosition(1) + rows->sectionSize(1) / 2),
                       {0, 2});
    }

    stop_listening();
    grid->Release();
    grid = nullptr;
}

// Headers a page never named show column letters and row numbers; row numbers have room beside the
// lines on both sides.
TEST_F(grid_test, HeadersShowTheirTextsAndRowNumbersHaveRoom) {
    put(prop_max_cols, 28);
    put(prop_max_rows, 12);
    cell_text(1, 0, u"Name");
    cell_text(0, 3, u"Third");
    QWidget host;
    QTableWidget* table = shown_view(host, 300, 200);
    ASSERT_NE(table, nullptr);
    const struct {
        int column;
        const char* text;
    } columns[] = {{0, "Name"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.column);
        ASSERT_NE(table->horizontalHeaderItem(c.column), nullptr);
        EXPECT_EQ(table->horizontalHeaderItem(c.column)->text(), c.text);
    }
    EXPECT_EQ(table->verticalHeaderItem(2)->text(), "Third");
    EXPECT_EQ(table->verticalHeaderItem(11)->text(), "12");
    QHeaderView* rows = table->verticalHeader();
    const QFontMetrics metrics = rows->fontMetrics();
    const int digit = metrics.horizontalAdvance(QChar(u'0'));
    EXPECT_GE(rows->width(), metrics.horizontalAdvance("Third") + 2 * digit);
    // A grid of numbered rows only: the numbers still get a digit's room on each side.
    put(prop_max_rows, 2);
    EXPECT_GE(rows->width(), metrics.horizontalAdvance("2") + 2 * digit);
    EXPECT_TRUE(rows->defaultAlignment() & Qt::AlignHCenter);
}

// A grid that is a small picture hides its headers, and its cells share the whole view.
TEST_F(grid_test, AGridWithoutHeadersGivesItsCellsTheRoom) {
    put(prop_max_cols, 4);
    put(prop_max_rows, 4);
    put(prop_headers, 0);
    QWidget host;
    QTableWidget* table = shown_view(host, 118, 73);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->horizontalHeader()->isHidden());
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    QApplication::processEvents();
    EXPECT_LE(table->columnViewportPosition(3) + table->columnWidth(3), table->viewport()->width() + 1);
    EXPECT_LE(table->rowViewportPosition(3) + table->rowHeight(3), table->viewport()->height() + 1);
    put(prop_headers, 1);
    EXPECT_FALSE(table->horizontalHeader()->isHidden());
}

// Columns a page gave a width keep it: a wide table scrolls rather than squeeze them.
TEST_F(grid_test, ColumnsKeepTheWidthAPageGaveThem) {
    put(prop_max_cols, 19);
    put(prop_max_rows, 2);
    for (LONG c = 1; c <= 19; ++c) {
        put(prop_col, c);
        put(prop_col_width, c == 1 ? 40 : 90);
    }
    QWidget host;
    QTableWidget* table = shown_view(host, 600, 200);
    ASSERT_NE(table, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(table->columnWidth(0), 40);
    EXPECT_EQ(table->columnWidth(18), 90);
    EXPECT_GT(table->horizontalScrollBar()->maximum(), 0);
    put(prop_col, 18);
    com::variant width;
    ASSERT_EQ(com::get_property(grid, prop_col_width, &width), S_OK);
    EXPECT_EQ(width.lVal, 90);
}

// Columns given widths of their own keep them, also where a small grid would share its room out.
TEST_F(grid_test, ColumnsKeepWidthsOfTheirOwn) {
    put(prop_max_cols, 6);
    put(prop_max_rows, 3);
    QWidget host;
    QTableWidget* table = shown_view(host, 300, 120);
    ASSERT_NE(table, nullptr);
    const int shared = table->columnWidth(0);
    EXPECT_EQ(table->columnWidth(5), shared) << "a small grid shares its room";
    put(prop_col, 1);
    put(prop_col_width, 90);
    put(prop_col, 2);
    put(prop_col_width, 30);
    EXPECT_EQ(table->columnWidth(0), 90);
    EXPECT_EQ(table->columnWidth(1), 30);
    table->resize(280, 120);
    QApplication::processEvents();
    EXPECT_EQ(table->columnWidth(0), 90) << "kept through a resize";
    VARIANT v;
    put(prop_col, 1);
    EXPECT_EQ(com::get_property(grid, prop_col_width, &v), S_OK);
    EXPECT_EQ(v.lVal, 90);
    put(prop_col_width, 0);
    EXPECT_EQ(com::get_property(grid, prop_col_width, &v), S_OK);
    EXPECT_EQ(v.lVal, 0);
}

// Cells a page locks take no person's edit while the grid protects them; a lock alone changes nothing
// (the connection page locks the recorder grid's cells, and the operator types camera numbers there).
// The page itself still writes locked cells, and rows added to a locked column come locked.
TEST_F(grid_test, LockedCellsRefuseAPersonsEditsWhileTheGridProtectsThem) {
    build();
    set_integer(2, 1, 0);
    set_integer(2, 2, 0);
    put(prop_col, 1);
    put(prop_row, -1);
    put(prop_lock, 1);
    for (LONG c : {2, 3}) {
        put(prop_col, c);
        put(prop_row, 1);
        put(prop_lock, 1);
    }
    QWidget host;
    QTableWidget* table = shown_view(host, 400, 200);
    ASSERT_NE(table, nullptr);
    recording_sink sink;
    listen(&sink);

    test_support::type_into_cell(*table, 0, 0, "Door");
    EXPECT_EQ(text_of(1, 1), u"Door") << "locked, not protected";

    put(prop_protect, 1);
    sink.calls.clear();
    test_support::type_into_cell(*table, 0, 0, "Yard");
    test_support::click_table_cell(*table, 0, 1);
    QTest::keyClick(table, Qt::Key_Space);
    auto* combo = qobject_cast<QComboBox*>(table->cellWidget(0, 2));
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(text_of(1, 1), u"Door");
    EXPECT_EQ(get_integer(2, 1), 0);
    EXPECT_EQ(get_integer(3, 1), -1) << "the list keeps no item";
    for (const recorded_call& call : sink.calls)
        EXPECT_EQ(call.id, event_click) << "only clicks are told";

    // The unlocked check box of row 2 still takes a person's tick.
    test_support::click_table_cell(*table, 1, 1);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(get_integer(2, 2), 1);
    EXPECT_EQ(sink.calls.back().id, event_cell_change);

    cell_text(1, 1, u"Gate");
    EXPECT_EQ(text_of(1, 1), u"Gate") << "the page writes a locked cell";
    put(prop_max_rows, 3);
    test_support::type_into_cell(*table, 2, 0, "Lane");
    EXPECT_EQ(text_of(1, 3), u"");

    const struct { LONG c, r, locked; } reads[] = {{1, 2, 1}, {1, 3, 1}, {2, 1, 1}, {2, 2, 0}, {3, 2, 0}};
    for (const auto& read : reads) {
        put(prop_col, read.c);
        put(prop_row, read.r);
        com::variant v;
        ASSERT_EQ(com::get_property(grid, prop_lock, &v), S_OK);
        EXPECT_EQ(v.lVal, read.locked) << read.c << ", " << read.r;
    }
    put(prop_protect, 0);
    test_support::type_into_cell(*table, 0, 0, "Door");
    EXPECT_EQ(text_of(1, 1), u"Door") << "unprotected again";

    stop_listening();
}

// A drop-down cell tells the page (event 30) before its item changes, however the person changes it:
// through its list, with a key or with the wheel on the closed cell. At that moment the cell still
// holds the item it had, so a page can remember it.
TEST_F(grid_test, ADropDownTellsBeforeItsItemChangesByListKeyOrWheel) {
    build();
    set_integer(3, 1, 0);
    QWidget host;
    QTableWidget* table = shown_view(host, 400, 200);
    ASSERT_NE(table, nullptr);
    // A sink that reads the cell's item when it hears of the change to come.
    struct reading_sink final : IDispatch {
        IDispatch* grid = nullptr;
        std::vector<DISPID> ids;
        std::vector<LONG> items_at_drop_down;
        HRESULT QueryInterface(REFIID riid, void** object) override {
            *object = riid == IID_IUnknown || riid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
            return *object ? S_OK : E_NOINTERFACE;
        }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        HRESULT GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
        HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
        HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
            ids.push_back(id);
            if (id == event_combo_drop_down) {
                com::put_property(grid, prop_col, com::make_i4(3));
                com::put_property(grid, prop_row, com::make_i4(1));
                com::variant state;
                com::get_property(grid, prop_cell_state, &state);
                items_at_drop_down.push_back(state.iVal);
            }
            return S_OK;
        }
    } sink;
    sink.grid = grid;
    listen(&sink);

    const auto combo = [&] { return qobject_cast<QComboBox*>(table->cellWidget(0, 2)); };
    const auto wheel = [&](int delta) { test_support::turn_wheel(*combo(), delta); };
    struct step {
        const char* what;
        std::function<void()> act;
        LONG item_before, item_after;
    };
    const step steps[] = {
        {"key down", [&] { QTest::keyClick(combo(), Qt::Key_Down); }, 0, 1},
        {"wheel towards the person", [&] { wheel(-120); }, 1, 2},
        {"key up", [&] { QTest::keyClick(combo(), Qt::Key_Up); }, 2, 1},
        {"wheel away", [&] { wheel(120); }, 1, 0},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_NE(combo(), nullptr);
        sink.ids.clear();
        sink.items_at_drop_down.clear();
        s.act();
        EXPECT_EQ(sink.ids,
                  (std::vector<DISPID>{event_combo_drop_down, event_combo_sel_change, event_cell_change}));
        EXPECT_EQ(sink.items_at_drop_down, std::vector<LONG>{s.item_before});
        EXPECT_EQ(get_integer(3, 1), s.item_after);
    }
    // The list opening tells it too.
    sink.ids.clear();
    combo()->showPopup();
    combo()->hidePopup();
    EXPECT_EQ(sink.ids, std::vector<DISPID>{event_combo_drop_down});

    stop_listening();
}

// The keys a person uses in a spreadsheet: typing replaces a cell and the arrows, Tab and Return end
// the edit and move on; Return moves down, Tab right and on to the next row, and after the last cell
// the keyboard leaves the grid; Escape undoes an edit; in a cell opened with F2 Left and Right stay
// in its text. The grid tells its dialog which of these keys are its own.
TEST_F(grid_test, MovesBetweenCellsAsASpreadsheetDoes) {
    put(prop_max_cols, 3);
    put(prop_max_rows, 3);
    cell_text(1, 1, u"1");
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* after = new QLineEdit;
    QTableWidget* table = shown_view(host, 300, 140);
    ASSERT_NE(table, nullptr);
    layout->addWidget(table);
    layout->addWidget(after); // the dialog's next control
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    test_support::click_table_cell(*table, 0, 0);
    ASSERT_EQ(QApplication::focusWidget(), table);
    IControlKeys* keys = nullptr;
    ASSERT_EQ(grid->QueryInterface(IID_IControlKeys, reinterpret_cast<void**>(&keys)), S_OK);
    const auto code = [&](WPARAM key) {
        LRESULT c = 0;
        EXPECT_EQ(keys->GetDlgCode(key, &c), S_OK);
        return c;
    };
    constexpr WPARAM vk_return = 0x0D, vk_escape = 0x1B;

    struct press {
        int key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct step {
        const char* what;
        std::vector<press> keys;
        int row, column; // where the cell cursor is then
        bool editing;
        const char16_t* cells; // the texts of the first row then, "|" apart
    };
    const step steps[] = {
        {"typing opens the cell on the key", {{Qt::Key_2}}, 0, 0, true, u"1||"},
        {"Right ends the edit and moves on",
         {{Qt::Key_Right}, {Qt::Key_3}, {Qt::Key_Right}, {Qt::Key_4}},
         0,
         2,
         true,
         u"2|3|"},
        {"Return ends it and moves down", {{Qt::Key_Return}}, 1, 2, false, u"2|3|4"},
        {"the arrows move without an edit",
         {{Qt::Key_Left}, {Qt::Key_Left}, {Qt::Key_Up}, {Qt::Key_Down}},
         1,
         0,
         false,
         u"2|3|4"},
        {"Return moves down, Shift+Return up",
         {{Qt::Key_Return}, {Qt::Key_Return, Qt::ShiftModifier}},
         1,
         0,
         false,
         u"2|3|4"},
        {"Tab moves right and on to the next row",
         {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Tab}},
         2,
         0,
         false,
         u"2|3|4"},
        {"Shift+Tab moves back", {{Qt::Key_Backtab, Qt::ShiftModifier}}, 1, 2, false, u"2|3|4"},
        {"Escape undoes an edit",
         {{Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_9}, {Qt::Key_Escape}},
         0,
         2,
         false,
         u"2|3|4"},
        {"Tab ends an edit and moves on",
         {{Qt::Key_Left}, {Qt::Key_5}, {Qt::Key_Tab}},
         0,
         2,
         false,
         u"2|5|4"},
        {"in a cell opened with F2 Left and Right stay in the text",
         {{Qt::Key_F2}, {Qt::Key_Left}, {Qt::Key_7}, {Qt::Key_Right}, {Qt::Key_8}},
         0,
         2,
         true,
         u"2|5|4"},
        {"and Up or Return end it", {{Qt::Key_Return}}, 1, 2, false, u"2|5|748"},
    };
    for (const step& st : steps) {
        SCOPED_TRACE(st.what);
        for (const press& p : st.keys) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, static_cast<Qt::Key>(p.key), p.modifiers);
        }
        QApplication::processEvents();
        EXPECT_EQ(table->currentRow(), st.row);
        EXPECT_EQ(table->currentColumn(), st.column);
        EXPECT_EQ(test_support::open_cell_editor(*table) != nullptr, st.editing);
        QStringList row;
        for (int c = 0; c < 3; ++c)
            row << (table->item(0, c) ? table->item(0, c)->text() : QString());
        EXPECT_EQ(row.join(u'|'), QString::fromUtf16(st.cells));
        // Return is always the grid's; Escape only while a cell is edited.
        EXPECT_TRUE(code(vk_return) & DLGC_WANTMESSAGE);
        EXPECT_EQ((code(vk_escape) & DLGC_WANTMESSAGE) != 0, st.editing);
        EXPECT_TRUE(code(0x25) & DLGC_WANTARROWS);
    }
    EXPECT_EQ(text_of(3, 1), u"748") << "the page reads what the person typed";

    // After the last cell Tab leaves the grid for the dialog's next control.
    test_support::click_table_cell(*table, 2, 2);
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    keys->Release();
}

} // namespace
