#pragma once
// The grid's cells, apart from any view: rows and columns from 1, headers in row and column 0.

#include "grid/grid_ids.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace grid {

struct cell {
    cell_kind kind = kind_text;
    std::u16string text;
    std::u16string button_text;
    std::vector<std::u16string> items; // drop-down list
    LONG state = -1;                   // chosen item of a drop-down, -1 none
    bool checked = false;
    bool locked = false;
};

class grid_model {
public:
    LONG max_cols = 4, max_rows = 4;
    LONG col = 1, row = 1;      // the active cell
    SHORT combo_position = 0;   // where the next list text goes
    LONG sel[4] = {0, 0, 0, 0}; // selection block: first col, first row, last col, last row
    bool protect = false;       // locked cells refuse a person's edits only while this is set
    std::size_t last_insert = static_cast<std::size_t>(-1); // list position of the last text put in

    // The active cell, made when first touched; null outside the grid.
    cell* active() { return at(col, row); }
    cell* at(LONG c, LONG r);
    const cell* find(LONG c, LONG r) const;
    bool inside(LONG c, LONG r) const { return c >= 0 && r >= 0 && c <= max_cols && r <= max_rows; }

    void set_kind(cell_kind kind);
    // Locks the active cell, or its whole column when the active row is -1.
    void set_lock(bool locked);
    bool locked(LONG c, LONG r) const;
    // What a person may not change: a locked cell of a protected grid.
    bool read_only(LONG c, LONG r) const { return protect && locked(c, r); }
    void set_text(LONG c, LONG r, std::u16string text);
    std::u16string text(LONG c, LONG r) const;
    // An untouched cell reads as a new cell of its column's kind.
    bool set_integer(LONG c, LONG r, LONG value);
    bool get_integer(LONG c, LONG r, LONG& value);
    // Puts `text` in the active drop-down's list ahead of the item at the last set position.
    void insert_combo_text(std::u16string text);
    void delete_rows(LONG first, LONG count);
    // A lower row count drops the cells of the rows beyond it: rows added later start empty.
    void set_max_rows(LONG count);

private:
    // A cell property put on the active cell, or on its whole column (cells made later too) when the
    // active row is -1.
    template <class T> void set_on_active(std::map<LONG, T>& columns, T cell::*field, T value);

    std::map<std::pair<LONG, LONG>, cell> cells_;
    std::map<LONG, cell_kind> column_kinds_;
    std::map<LONG, bool> column_locks_;
};

} // namespace grid
