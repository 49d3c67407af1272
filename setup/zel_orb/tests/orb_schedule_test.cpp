// The ORB timer-schedule editor as the record page runs it (setTable, DoModal, getTable after OK):
// clicks and drags on the screen grid with the popup's three commands, presses at the grid's edges,
// what OK hands back, the colours painted over the background picture, and the picture itself.
#include "orb_fixture.h"

#include "setup_testing/client_picture.h"

#include "ui/icon.h"
#include "zel_orb/zuRSetupORBRecordTableDlg.h"

#include <QImage>

#include <array>
#include <set>

using namespace orb_testing;

namespace {

using table = std::array<BYTE, zuRSetupORBRecordTableDlg::CELLS>;
using OrbSchedule = orb_test;

// Empties the message queue without waiting: PeekMessage returns zero once nothing is left, where
// GetMessage would block the test.
void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// SendMessage returns only after the dialog has handled the message, and pump then delivers
// whatever that handling posted, so the next step sees a settled dialog. MK_LBUTTON is left out on
// release because the wParam gives the button state after the event.
void mouse(HWND dlg, UINT msg, POINT p) {
    SendMessage(dlg, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
    pump();
}

// The client point inside a cell of day d (0 Sunday) and hour h.
POINT hour_point(int day, int hour) {
    // Each day takes two screen rows, hours 0 to 11 above hours 12 to 23. Day 3, hour 15 gives row
    // 7 and column 3, so the point is (174, 182).
    const int row = 2 * day + (hour >= 12 ? 1 : 0);
    const int column = hour % 12;
    return POINT{70 + 32 * column + 8, 64 + 16 * row + 6};
}

// Reads the cells while the dialog is still open, which shows an edit before OK; getTable is
// checked separately after DoModal.
table cells_of(const zuRSetupORBRecordTableDlg& dlg) {
    table t{};
    for (int i = 0; i < zuRSetupORBRecordTableDlg::CELLS; ++i)
        t[static_cast<std::size_t>(i)] = dlg.cell(i);
    return t;
}

// The cells of the screen rectangle set to `value`.
table with_rectangle(table t, int column0, int row0, int column1, int row1, BYTE value) {
    // Both corners are included, so equal corners set a single cell. The table comes by value, so
    // the base table shared between cases stays as it was.
    for (int r = row0; r <= row1; ++r)
        for (int c = column0; c <= column1; ++c)
            t[static_cast<std::size_t>(12 * r + c)] = value;
    return t;
}

// One run of the dialog. At most the first entry of menu is used as the answer, and its size, 0 or
// 1, is also the number of popups expected.
struct drag_case {
    const char* name;
    table before;
    POINT press;
    std::vector<POINT> moves;
    POINT release;
    std::vector<UINT> menu; // answered commands; empty: no menu expected
    table after;            // what getTable hands back
};

TEST_F(OrbSchedule, ClicksAndDragsMarkTheScreenGrid) {
    table none{};
    // Every third cell is on, so a command that touched cells outside its rectangle, or a cancel
    // that changed anything, would show in the comparison.
    table mixed{};
    for (std::size_t i = 0; i < mixed.size(); i += 3)
        mixed[i] = 1;
    const POINT sun00{75, 70}, sun11{445, 70};
    // A drag covers a rectangle of screen cells, not a run of hours. Monday 09 is column 9, row 2
    // and Tuesday 14 is column 2, row 5, so columns 2 to 9 of rows 2 to 5 change, Monday 02 and
    // Tuesday 21 included. The grid starts at (70, 64), so x 69 and y 63 miss it by one pixel. At
    // (454, 288) plain division gives column 12 and row 14, yet the press must still count as
    // column 11, row 13.
    const std::vector<drag_case> cases = {
        {"a click turns an off cell on",
         none,
         hour_point(3, 15),
         {},
         hour_point(3, 15),
         {},
         with_rectangle(none, 3, 7, 3, 7, 1)},
        {"a click turns an on cell off",
         with_rectangle(none, 3, 7, 3, 7, 1),
         hour_point(3, 15),
         {},
         hour_point(3, 15),
         {},
         none},
        {"Sunday 00 to 11, set",
         none,
         sun00,
         {sun11},
         sun11,
         {ID_ORB_TABLE_SET},
         with_rectangle(none, 0, 0, 11, 0, 1)},
        {"Sunday 00 to 11, clear",
         with_rectangle(mixed, 0, 0, 11, 0, 1),
         sun00,
         {sun11},
         sun11,
         {ID_ORB_TABLE_CLEAR},
         with_rectangle(mixed, 0, 0, 11, 0, 0)},
        {"Sunday 00 to 11, cancel", mixed, sun00, {sun11}, sun11, {ID_ORB_TABLE_CANCEL}, mixed},
        {"Monday 09 to Tuesday 14 takes the screen rectangle",
         none,
         hour_point(1, 9),
         {hour_point(2, 14)},
         hour_point(2, 14),
         {ID_ORB_TABLE_SET},
         with_rectangle(none, 2, 2, 9, 5, 1)},
        {"a press left of the grid starts nothing", none, POINT{69, 70}, {sun11}, sun11, {}, none},
        {"a press above the grid starts nothing", none, POINT{75, 63}, {sun11}, sun11, {}, none},
        {"the grid's last pixel is Saturday 23",
         none,
         POINT{454, 288},
         {},
         POINT{454, 288},
         {},
         with_rectangle(none, 11, 13, 11, 13, 1)},
        {"dragging past the grid clamps to its edge",
         none,
         hour_point(6, 10),
         {POINT{900, 700}},
         POINT{900, 700},
         {ID_ORB_TABLE_SET},
         with_rectangle(none, 10, 12, 11, 13, 1)},
        {"dragging above and left of the grid clamps too",
         none,
         hour_point(0, 14),
         {POINT{3, 5}},
         POINT{3, 5},
         {ID_ORB_TABLE_SET},
         with_rectangle(none, 0, 0, 2, 1, 1)},
        {"a dismissed menu leaves the cells as they were", mixed, sun00, {sun11}, sun11, {0}, mixed},
    };
    for (const drag_case& c : cases) {
        SCOPED_TRACE(c.name);
        zuRSetupORBRecordTableDlg dlg(nullptr);
        dlg.setTable(c.before.data());
        std::size_t menus = 0;
        table during{};
        // The handler has to be registered before DoModal, which does not return until the
        // handler's click on OK closes the dialog.
        d.on_dialog(IDD_ORB_RECORD_TABLE, [&](HWND h) {
            if (!c.menu.empty())
                d.choose_menu_commands({c.menu[0]});
            // menus_shown keeps growing over the cases of this test, so the popups of one case are
            // the difference between two sizes.
            const std::size_t shownBefore = d.menus_shown().size();
            mouse(h, WM_LBUTTONDOWN, c.press);
            for (POINT p : c.moves)
                mouse(h, WM_MOUSEMOVE, p);
            mouse(h, WM_LBUTTONUP, c.release);
            menus = d.menus_shown().size() - shownBefore;
            during = cells_of(dlg);
            driver::click(driver::control(h, IDOK));
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(menus, c.menu.size());
        table out{};
        dlg.getTable(out.data());
        EXPECT_EQ(out, c.after);
        // Plain clicks and dismissed menus skip this check; for them only the table handed back
        // after OK is compared.
        if (!c.menu.empty() && c.menu[0] != 0) {
            EXPECT_EQ(during, c.after) << "a command commits the rectangle";
        }
    }
}

TEST_F(OrbSchedule, ThePopupOffersSetClearAndCancelTexts) {
    zuRSetupORBRecordTableDlg dlg(nullptr);
    std::u16string caption, ok, cancel;
    d.on_dialog(IDD_ORB_RECORD_TABLE, [&](HWND h) {
        caption = driver::text(h);
        ok = text_of(h, IDOK);
        cancel = text_of(h, IDCANCEL);
        // The answer 0 stands for a popup dismissed without a choice. The drag that follows spans
        // several cells, since a click on one cell toggles it without a popup.
        d.choose_menu_commands({0});
        mouse(h, WM_LBUTTONDOWN, POINT{75, 70});
        mouse(h, WM_MOUSEMOVE, POINT{200, 120});
        mouse(h, WM_LBUTTONUP, POINT{200, 120});
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(caption, T(20487));
    EXPECT_EQ(ok, T(10002));
    EXPECT_EQ(cancel, T(10003));
    ASSERT_EQ(d.menus_shown().size(), 1u);
    const auto& items = d.menus_shown()[0];
    // The size is asserted first because the lines below index three items and would read past the
    // end of a shorter list.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, ID_ORB_TABLE_SET);
    EXPECT_EQ(items[0].text, T(10162));
    EXPECT_EQ(items[1].id, ID_ORB_TABLE_CLEAR);
    EXPECT_EQ(items[1].text, T(10181));
    EXPECT_EQ(items[2].id, ID_ORB_TABLE_CANCEL);
    EXPECT_EQ(items[2].text, T(10003));
}

TEST_F(OrbSchedule, OkHandsBackOnlyZeroAndOne) {
    table odd{};
    // The remainder runs through 0 to 8, so each value is tried in many cells.
    for (std::size_t i = 0; i < odd.size(); ++i)
        odd[i] = static_cast<BYTE>(i % 9);
    zuRSetupORBRecordTableDlg dlg(nullptr);
    dlg.setTable(odd.data());
    d.on_dialog(IDD_ORB_RECORD_TABLE, [](HWND h) { driver::click(driver::control(h, IDOK)); });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    table out{};
    dlg.getTable(out.data());
    // 1 and 3 both count as on; 0, 2 and 4 to 8 come back as 0.
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], odd[i] == 1 || odd[i] == 3 ? 1 : 0) << "cell " << i;
}

using setup_testing::client_picture;
using setup_testing::pixel_at;

TEST_F(OrbSchedule, CellsArePaintedInTheFourColoursOverThePicture) {
    table t{};
    // Sunday: 9 (first cell, no cell before it: white), 1, 2, 3, 0, 7 (after 0: white), 1, 8 (after 1).
    const BYTE sunday[8] = {9, 1, 2, 3, 0, 7, 1, 8};
    std::copy(std::begin(sunday), std::end(sunday), t.begin());
    zuRSetupORBRecordTableDlg dlg(nullptr);
    dlg.setTable(t.data());
    QImage img, preview;
    d.on_dialog(IDD_ORB_RECORD_TABLE, [&](HWND h) {
        img = client_picture(h, "zuRSetupORBRecordTableDlg_cells");
        // A drag in progress shows its preview.
        mouse(h, WM_LBUTTONDOWN, hour_point(2, 13));
        mouse(h, WM_MOUSEMOVE, hour_point(4, 18));
        // Taken between the move and the release, while the rectangle is still only marked.
        preview = client_picture(h, "zuRSetupORBRecordTableDlg");
        mouse(h, WM_LBUTTONUP, hour_point(2, 13));
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_FALSE(img.isNull());
    // 2 and 3 are the marked forms of off and on, each with its own shade.
    const COLORREF white = RGB(255, 255, 255), on = RGB(200, 200, 0), markedOff = RGB(230, 230, 230),
                   markedOn = RGB(220, 220, 0);
    const COLORREF expected[8] = {white, on, markedOff, markedOn, white, white, on, on};
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(pixel_at(img, hour_point(0, c)), expected[c]);
        // The cell's far corner, just inside its fill.
        EXPECT_EQ(pixel_at(img, POINT{70 + 32 * c + 29, 64 + 13}), expected[c]);
    }
    // The picture's grid line between the first two cells, and its header band.
    EXPECT_EQ(pixel_at(img, POINT{70 + 30, 70}), RGB(128, 128, 128));
    // The picture lies at (20, 30) in the client area: its first cell is at (50, 34) and the
    // dialog's at (70, 64). This point is therefore picture pixel (5, 5), in the corner above the
    // days.
    EXPECT_EQ(pixel_at(img, POINT{25, 35}), RGB(192, 192, 192));
    // The preview: rows 5 to 9, columns 1 to 6, marked.
    EXPECT_EQ(pixel_at(preview, hour_point(3, 3)), markedOff);
    // Row 6 lies within the dragged rows, but column 9 is right of the last marked column 6.
    EXPECT_EQ(pixel_at(preview, hour_point(3, 9)), white);
}

TEST_F(OrbSchedule, TheBackgroundPictureIsRegisteredAt434By258) {
    HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(IDB_ORB_SCHEDULE));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    ASSERT_NE(GetObject(bitmap, sizeof(bm), &bm), 0);
    // The size ends exactly with the grid: 50 + 12 * 32 is 434 and 34 + 14 * 16 is 258.
    EXPECT_EQ(bm.bmWidth, 434);
    EXPECT_EQ(bm.bmHeight, 258);
    HDC dc = CreateCompatibleDC(nullptr);
    // GetPixel reads through a device context, so the bitmap has to be selected into one first.
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Cells white inside, lines between them, every colour one of a 16-colour picture's.
    std::set<COLORREF> colours;
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x)
            colours.insert(GetPixel(dc, x, y));
    EXPECT_LE(colours.size(), 16u);
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 12; ++c) {
            // Cells repeat every 32 by 16 pixels with a fill of 30 by 14, so offset 30 across and
            // offset 14 down fall on the lines.
            EXPECT_EQ(GetPixel(dc, 50 + 32 * c + 15, 34 + 16 * r + 7), RGB(255, 255, 255));
            EXPECT_EQ(GetPixel(dc, 50 + 32 * c + 30, 34 + 16 * r + 7), RGB(128, 128, 128));
            EXPECT_EQ(GetPixel(dc, 50 + 32 * c + 15, 34 + 16 * r + 14), RGB(128, 128, 128));
        }
    // Some ink in each day's band and each hour's header.
    const auto inked = [&](int x0, int y0, int x1, int y1) {
        // The right and bottom bounds are excluded, and the search stops at the first pure black
        // pixel.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (GetPixel(dc, x, y) == RGB(0, 0, 0))
                    return true;
        return false;
    };
    // A day's band is 32 pixels high, its two rows of hours, and lies left of the first column at
    // 50.
    for (int day = 0; day < 7; ++day)
        EXPECT_TRUE(inked(0, 34 + 32 * day, 48, 34 + 32 * day + 30)) << day;
    for (int c = 0; c < 12; ++c) {
        // The upper header line names hours 0 to 11 and the lower one hours 12 to 23, hence c + 12
        // in the second message.
        EXPECT_TRUE(inked(50 + 32 * c, 0, 80 + 32 * c, 15)) << c;
        EXPECT_TRUE(inked(50 + 32 * c, 16, 80 + 32 * c, 32)) << c + 12;
    }
    // The bitmap must leave the device context before it is deleted, as GDI does not delete a
    // bitmap that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

} // namespace
