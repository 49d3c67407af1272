/*
 * Stores grid cells sparsely, keyed by column then row, and turns text and integers into whatever
 * each cell's kind keeps. Writes and integer reads go through at(), which makes a cell on first
 * touch and gives it its column's defaults; find() only looks. Column-wide kinds and locks sit in
 * maps of their own, so they outlast the cells they were applied to. Pointers to cells hold only
 * until rows are deleted or cut off.
 */
#include "grid_model.h"

#include "win/strconv.h"

#include <charconv>

namespace grid {

cell* grid_model::at(LONG c, LONG r) {
    if (!inside(c, r))
        return nullptr;
    // Defaults go only to a newly made cell, so a kind or lock set on one cell later survives
    // further calls. Row 0 takes none: a header in a check column stays text.
    auto [it, added] = cells_.try_emplace({c, r});
    if (added && r > 0) {
        if (const auto k = column_kinds_.find(c); k != column_kinds_.end())
            it->second.kind = k->second;
        if (const auto l = column_locks_.find(c); l != column_locks_.end())
            it->second.locked = l->second;
    }
    return &it->second;
}

const cell* grid_model::find(LONG c, LONG r) const {
    const auto it = cells_.find({c, r});
    if (it != cells_.end())
        return &it->second;
    return nullptr;
}

// For a whole column, cells already made below the header are overwritten too, even those set one
// by one; at() hands the stored value to later ones.
template <class T> void grid_model::set_on_active(std::map<LONG, T>& columns, T cell::*field, T value) {
    if (row == -1) {
        columns[col] = value;
        for (auto& [key, c] : cells_)
            if (key.first == col && key.second > 0)
                c.*field = value;
        return;
    }
    if (cell* c = active())
        c->*field = value;
}

void grid_model::set_kind(cell_kind kind) {
    set_on_active(column_kinds_, &cell::kind, kind);
}

void grid_model::set_lock(bool locked) {
    set_on_active(column_locks_, &cell::locked, locked);
}

bool grid_model::locked(LONG c, LONG r) const {
    if (const cell* source = find(c, r))
        return source->locked;
    // A cell not made yet answers as at() would make it, without making it.
    const auto l = column_locks_.find(c);
    return r > 0 && l != column_locks_.end() && l->second;
}

void grid_model::set_text(LONG c, LONG r, std::u16string text) {
    cell* target = at(c, r);
    if (!target)
        return;
    switch (target->kind) {
        case kind_check:
            target->checked = text == u"1";
            break;
        case kind_combo: {
            target->state = -1;
            // The search runs to the end, so among equal items the last one is chosen; a text not
            // in the list leaves -1.
            for (std::size_t i = 0; i < target->items.size(); ++i)
                if (target->items[i] == text)
                    target->state = static_cast<LONG>(i);
            break;
        }
        default:
            target->text = std::move(text);
            break;
    }
}

std::u16string grid_model::text(LONG c, LONG r) const {
    const cell* source = find(c, r);
    if (!source)
        return {};
    switch (source->kind) {
        case kind_check:
            return source->checked ? u"1" : u"0";
        case kind_combo:
            if (source->state >= 0 && static_cast<std::size_t>(source->state) < source->items.size())
                return source->items[source->state];
            return {};
        default:
            return source->text;
    }
}

bool grid_model::set_integer(LONG c, LONG r, LONG value) {
    cell* target = at(c, r);
    if (!target)
        return false;
    switch (target->kind) {
        case kind_check:
            target->checked = value != 0;
            return true;
        case kind_combo:
            // With three items, -1 to 2 are accepted and -1 clears the choice; 7 is refused and
            // the old choice stays.
            if (value < -1 || value >= static_cast<LONG>(target->items.size()))
                return false;
            target->state = value;
            return true;
        default:
            target->text = win::utf8_to_u16(std::to_string(value));
            return true;
    }
}

bool grid_model::get_integer(LONG c, LONG r, LONG& value) {
    const cell* source = at(c, r);
    if (!source)
        return false;
    switch (source->kind) {
        case kind_check:
            value = source->checked ? 1 : 0;
            return true;
        case kind_combo:
            value = source->state;
            return true;
        default: {
            const std::string narrow = win::u16_to_utf8(source->text);
            LONG parsed = 0;
            const auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), parsed);
            // The whole text must be a number that fits: "42" reads as 42, while "42a", " 42" or
            // an empty text fails and leaves value untouched.
            if (ec != std::errc() || end != narrow.data() + narrow.size() || narrow.empty())
                return false;
            value = parsed;
            return true;
        }
    }
}

void grid_model::insert_combo_text(std::u16string text) {
    cell* target = active();
    if (!target)
        return;
    // Clamped to the list, and combo_position does not advance: adding "third", "second", "first"
    // at 0 lists them as first, second, third.
    const std::size_t position =
        std::min<std::size_t>(combo_position < 0 ? 0 : combo_position, target->items.size());
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(position), std::move(text));
    last_insert = position;
}

void grid_model::delete_rows(LONG first, LONG count) {
    if (first < 1 || count < 1)
        return;
    // Map keys cannot be changed in place, so the cells move into a new map. Deleting one row from
    // row 1 drops row 1 and turns row 2 into row 1; headers and max_rows stay.
    std::map<std::pair<LONG, LONG>, cell> kept;
    for (auto& [key, value] : cells_) {
        if (key.second < first)
            kept.emplace(key, std::move(value));
        else if (key.second >= first + count)
            kept.emplace(std::make_pair(key.first, key.second - count), std::move(value));
    }
    cells_ = std::move(kept);
}

void grid_model::set_max_rows(LONG count) {
    max_rows = count;
    std::erase_if(cells_, [count](const auto& entry) { return entry.first.second > count; });
}

} // namespace grid
