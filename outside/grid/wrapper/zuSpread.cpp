/*
 * Wraps an ActiveX grid so that callers use plain C++ calls instead of IDispatch. Accessors fetch
 * the control's dispatch pointer from the window, pack their values into VARIANTs and pass them on
 * by DISPID as a property put, a property get or a method call. No grid state is cached here, so
 * Create has to produce a window first; until then writes do nothing and reads give zero, false or
 * an empty string.
 */
#include "grid/zuSpread.h"

#include "com/host.h"
#include "com/server.h"
#include "win/strconv.h"

// m_createdAs must already hold the control's CLSID, since both the registration and the class
// name come from it. The caller's class name and the last pointer are ignored.
BOOL zuSpread::Create(LPCWSTR, LPCWSTR name, DWORD style, const RECT& rc, CWnd* parent, UINT id, void*) {
    // The control's window class is named by its CLSID text, as in a dialog template.
    if (!com::register_control_class(m_createdAs))
        return FALSE;
    const std::u16string cls = win::utf8_to_u16(com::guid_to_string(m_createdAs));
    return CWnd::Create(cls.c_str(), name, style, rc, parent, id);
}

// Looked up afresh on each call, so it follows the window's lifetime. Callers here treat the
// pointer as borrowed and never release it.
IDispatch* zuSpread::grid() const {
    return m_hWnd ? com::control_of(m_hWnd) : nullptr;
}

// Takes over v: the clear stands outside the test, so a string made for the call is freed even
// when there is no control. The outcome of the put is not reported.
void zuSpread::put(DISPID id, VARIANT v) {
    if (IDispatch* g = grid())
        com::put_property(g, id, v);
    VariantClear(&v);
}

// Accepts only VT_I2 and VT_I4, widening the first; a missing control, a failed get or another
// type all read as 0, so callers can't tell these from a real 0.
LONG zuSpread::get_long(DISPID id) {
    IDispatch* g = grid();
    if (!g)
        return 0;
    com::variant v;
    if (com::get_property(g, id, &v) != S_OK)
        return 0;
    if (v.vt == VT_I2)
        return v.iVal;
    return v.vt == VT_I4 ? v.lVal : 0;
}

bool zuSpread::getCellValue(int col, int row, int* value) {
    IDispatch* g = grid();
    if (!g || !value)
        return false;
    // The grid writes through a pointer to this local, so *value changes only if the call
    // succeeds. It starts from the caller's value, which the grid can therefore see.
    LONG v = *value;
    VARIANT args[3];
    // IDispatch takes arguments last to first: col, the first parameter, goes in the highest slot
    // and the by-reference result in slot 0.
    args[2] = com::make_i4(col);
    args[1] = com::make_i4(row);
    VariantInit(&args[0]);
    args[0].vt = VT_I4 | VT_BYREF;
    args[0].plVal = &v;
    com::variant result;
    if (com::invoke_method(g, grid::method_get_integer, args, 3, &result) != S_OK)
        return false;
    *value = static_cast<int>(v);
    // The return value is the grid's own yes or no; *value has been updated even when that is no.
    return result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
}

// Gives 0 when the read fails; use getCellValue where a failure must be told from a stored 0.
int zuSpread::cellValue(int col, int row) {
    int value = 0;
    getCellValue(col, row, &value);
    return value;
}

bool zuSpread::setCellValue(int col, int row, int value) {
    IDispatch* g = grid();
    if (!g)
        return false;
    VARIANT args[3] = {com::make_i4(value), com::make_i4(row), com::make_i4(col)};
    com::variant result;
    if (com::invoke_method(g, grid::method_set_integer, args, 3, &result) != S_OK)
        return false;
    return result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
}

void zuSpread::setCol(int col) {
    put(grid::prop_col, com::make_i4(col));
}
void zuSpread::setRow(int row) {
    put(grid::prop_row, com::make_i4(row));
}
void zuSpread::setText(const std::u16string& text) {
    put(grid::prop_text, com::make_bstr(text));
}
std::u16string zuSpread::getText() {
    IDispatch* g = grid();
    if (!g)
        return {};
    com::variant v;
    if (com::get_property(g, grid::prop_text, &v) != S_OK || v.vt != VT_BSTR || !v.bstrVal)
        return {};
    // The length comes from the BSTR itself, so embedded null characters survive. A null BSTR is a
    // legal empty string and was turned away above.
    return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
}
void zuSpread::setMaxCols(int count) {
    put(grid::prop_max_cols, com::make_i4(count));
}
void zuSpread::setMaxRows(int count) {
    put(grid::prop_max_rows, com::make_i4(count));
}
int zuSpread::getMaxRows() {
    return static_cast<int>(get_long(grid::prop_max_rows));
}
void zuSpread::setComboIndex(short index) {
    put(grid::prop_combo_index, com::make_i2(index));
}
void zuSpread::setComboString(const std::u16string& text) {
    put(grid::prop_combo_string, com::make_bstr(text));
}
short zuSpread::GetCellState() {
    return static_cast<short>(get_long(grid::prop_cell_state));
}
void zuSpread::SetCellState(short index) {
    put(grid::prop_cell_state, com::make_i2(index));
}
void zuSpread::SetButtonText(const std::u16string& text) {
    put(grid::prop_button_text, com::make_bstr(text));
}
void zuSpread::setTypeInteger(int value) {
    put(grid::prop_type_integer, com::make_i4(value));
}
void zuSpread::setLock(bool locked) {
    // Sent as an integer 1 or 0, unlike setBool64, which sends a boolean VARIANT.
    put(grid::prop_lock, com::make_i4(locked ? 1 : 0));
}
int zuSpread::getFirstTextCol() {
    return static_cast<int>(get_long(grid::prop_first_text_col));
}
void zuSpread::setRedraw(int value) {
    put(grid::prop_redraw, com::make_i4(value));
}
void zuSpread::setBool64(bool value) {
    put(grid::prop_bool64, com::make_bool(value));
}
void zuSpread::setInt157(int value) {
    put(grid::prop_int157, com::make_i4(value));
}
void zuSpread::setCellShort275(short value) {
    put(grid::prop_cell_short275, com::make_i2(value));
}
int zuSpread::getInt489() {
    return static_cast<int>(get_long(grid::prop_int489));
}

void zuSpread::deleteRows(int row, int count) {
    if (IDispatch* g = grid()) {
        VARIANT args[2] = {com::make_i4(count), com::make_i4(row)};
        com::invoke_method(g, grid::method_delete_rows, args, 2);
    }
}

void zuSpread::rowAdded(int row, int count) {
    if (IDispatch* g = grid()) {
        VARIANT args[2] = {com::make_i4(count), com::make_i4(row)};
        com::invoke_method(g, grid::method_row_added, args, 2);
    }
}

// The four outputs are the caller's VARIANTs and the grid writes straight into them. They stay
// untouched if one is null or no control exists, so initialise them before the call.
void zuSpread::getSelectionBlock(int index, VARIANT* col1, VARIANT* row1, VARIANT* col2, VARIANT* row2) {
    IDispatch* g = grid();
    if (!g || !col1 || !row1 || !col2 || !row2)
        return;
    VARIANT args[5];
    args[4] = com::make_i4(index);
    VARIANT* outs[4] = {col1, row1, col2, row2};
    for (int i = 0; i < 4; ++i) {
        // Fills the slots downwards to keep the reversed order: i = 0 puts col1 in args[3], i = 3
        // puts row2 in args[0], below index in args[4].
        VariantInit(&args[3 - i]);
        args[3 - i].vt = VT_BYREF | VT_VARIANT;
        args[3 - i].pvarVal = outs[i];
    }
    com::invoke_method(g, grid::method_selection_block, args, 5);
}

void zuSpread::selectBlock(int col1, int row1, int col2, int row2) {
    if (IDispatch* g = grid()) {
        VARIANT args[4] = {com::make_i4(row2), com::make_i4(col2), com::make_i4(row1), com::make_i4(col1)};
        com::invoke_method(g, grid::method_select_block, args, 4);
    }
}

void zuSpread::refreshGrid() {
    if (IDispatch* g = grid())
        com::invoke_method(g, grid::method_refresh, nullptr, 0);
}

void zuSpread::refresh() {
    if (IDispatch* g = grid())
        com::invoke_method(g, grid::method_stock_refresh, nullptr, 0);
}
