#pragma once
// What the suite's pages and dialogs use of the outside spreadsheet grid, by DISPID.

#include "com/types.h"

namespace grid {

// The grid placed by dialog templates, and the one created from code.
inline constexpr CLSID CLSID_grid = {
    0x71146838, 0x020D, 0x4D16, {0x80, 0xFD, 0x6A, 0xCE, 0x38, 0x4B, 0x66, 0xDF}};
inline constexpr CLSID CLSID_grid2 = {
    0x23DAA619, 0xA6C3, 0x4136, {0x8E, 0x77, 0x45, 0xED, 0x49, 0xB2, 0xA2, 0x52}};
// The stand-in's own event interface.
inline constexpr IID DIID_grid_events = {
    0x9A0E6C51, 0x3F2B, 0x4D8E, {0xB1, 0x7C, 0x52, 0x6D, 0x0E, 0x8F, 0xA4, 0x13}};

enum property : DISPID {
    prop_redraw = 11,
    prop_col = 22,
    prop_bool64 = 64,
    prop_max_cols = 67,
    prop_max_rows = 68,
    prop_lock = 97,
    prop_row = 102,
    prop_button_text = 138,
    prop_cell_state = 145,
    prop_combo_index = 147,
    prop_combo_string = 149,
    prop_int157 = 157,
    prop_cell_short275 = 275,
    prop_first_text_col = 342,
    prop_type_integer = 345,
    prop_int489 = 489,
    prop_text = -517,
    // Beyond what the suite uses: the kind of the active cell (of the whole column for row -1).
    prop_cell_kind = 10001,
    // Beyond what the suite uses: whether the row and column headers show (1, the default) or not.
    prop_headers = 10002,
    // Beyond what the suite uses: the active column's width in pixels (0: the usual width).
    prop_col_width = 10003,
    // Beyond what the suite uses: whether the cells locked by property 97 refuse a person's edits (1)
    // or not (0, the default).
    prop_protect = 10004,
};

enum method : DISPID {
    method_get_integer = 298,
    method_set_integer = 299,
    method_delete_rows = 471,
    method_row_added = 476,
    method_selection_block = 474,
    method_select_block = 482,
    method_refresh = 488,
    // The stock Refresh method.
    method_stock_refresh = -550,
};

enum event : DISPID {
    event_button_clicked = 3,
    event_cell_change = 4,
    event_click = 5,
    // A double click: (column, row) of the cell, row 0 on a column header, column 0 on a row header.
    event_double_click = 11,
    event_combo_drop_down = 30,
    event_combo_sel_change = 31,
    event_change = 33,
};

enum cell_kind : LONG { kind_text = 0, kind_integer = 1, kind_check = 2, kind_button = 3, kind_combo = 4 };

} // namespace grid
