/*
 * Appends the controls of a six-column, four-row table to a dialog's item list: optional headings,
 * a label and read-only edits for each row, then one Set button. Two geometry records hold the
 * offsets from the caller's origin, and the shape picks between them.
 */
#include "setup/row_table.h"

namespace {

struct table_geometry {
    short column_x[6];
    short column_w[6];
    short pitch;
    short set_x, set_y, set_w, set_h;
};

constexpr table_geometry BELOW{{0, 26, 84, 126, 176, 220}, {24, 54, 38, 46, 40, 36}, 14, 206, 70, 50, 14};
constexpr table_geometry BESIDE{{0, 20, 72, 104, 150, 186}, {18, 50, 30, 44, 34, 34}, 13, 226, 49, 34, 12};

} // namespace

void AddRowTable(std::vector<ui::dialog_item>& items, short x, short y, const row_table_ids& ids,
                 row_table_shape shape) {
    constexpr DWORD centred = WS_VISIBLE | SS_CENTER;
    constexpr DWORD field = WS_VISIBLE | WS_BORDER | ES_READONLY | ES_CENTER;
    constexpr DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    static const WCHAR* const names[6] = {u"CH", u"Size", u"Rec.Rate", u"Quality", u"Audio", u"Alarm"};
    const table_geometry& g = shape == row_table_shape::set_below ? BELOW : BESIDE;
    auto at = [&](int column) { return static_cast<short>(x + g.column_x[column]); };
    for (int c = 0; c < 6; ++c)
        if (ids.heads[c] != 0)
            items.push_back({ids.heads[c], WC_STATIC, centred, 0, names[c], at(c), y, g.column_w[c], 9});
    for (int r = 0; r < 4; ++r) {
        // The first row starts 12 units below the headings. With BELOW's pitch of 14 and y = 10,
        // row 2 lands at 10 + 12 + 28 = 50.
        const short ry = static_cast<short>(y + 12 + g.pitch * r);
        items.push_back({ids.labels + r, WC_STATIC, centred, 0, u"", x, static_cast<short>(ry + 2), g.column_w[0], 9});
        // A null id array leaves out its whole column; the others keep their places, because at()
        // works from the column number.
        const int* columns[5] = {ids.size, ids.rate, ids.quality, ids.audio, ids.alarm};
        for (int c = 0; c < 5; ++c)
            if (columns[c] != nullptr)
                items.push_back({columns[c][r], WC_EDIT, field, 0, u"", at(c + 1), ry, g.column_w[c + 1], 12});
    }
    items.push_back({ids.setButton, WC_BUTTON, button, 0, u"Set", static_cast<short>(x + g.set_x),
                     static_cast<short>(y + g.set_y), g.set_w, g.set_h});
}
