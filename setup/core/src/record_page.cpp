/*
 * Builds the dialog item lists of the recording pages and supports those pages at run time. The
 * Add functions append controls to a caller's vector; both page heads begin with the camera group
 * row, and AddRowTable adds a four-row channel table at a given origin. Once the page window
 * exists, strips and grids are created over placeholder controls whose rectangles come from
 * PlaceholderRect. AskForRecordPage handles a changed record mode: it returns the page to its
 * first camera group, stores the mode and tells the owner.
 */
#include "setup/record_page.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/remote_setup_main.h"

namespace {

// Layout of one row table, relative to the table's top left corner: x offset and width of the
// label column and the five value columns, the distance between rows, and the rectangle of the Set
// button.
struct table_geometry {
    short column_x[6];
    short column_w[6];
    short pitch;
    short set_x, set_y, set_w, set_h;
};

// The last row starts at 12 + 14 * 3 = 54 and is 12 high, so the button at y 70 clears it. In
// BESIDE the last column ends at 186 + 34 = 220, so the button at x 226 stands to its right.
constexpr table_geometry BELOW{{0, 26, 84, 126, 176, 220}, {24, 54, 38, 46, 40, 36}, 14, 206, 70, 50, 14};
constexpr table_geometry BESIDE{{0, 26, 76, 108, 150, 186}, {24, 48, 30, 40, 34, 34}, 13, 226, 49, 32, 12};

} // namespace

void AddCameraGroupRow(std::vector<ui::dialog_item>& items) {
    using namespace record_page_style;
    // WS_GROUP on the first radio button starts the group that the other three continue; giving
    // another of them the style would split the choice in two.
    items.insert(items.end(), {
                                  {603, WC_STATIC, label, 0, u"Camera Group", 7, 9, 60, 9},
                                  {254, WC_BUTTON, radio | WS_GROUP, 0, u"CH 1~4", 70, 7, 48, 12},
                                  {255, WC_BUTTON, radio, 0, u"CH 5~8", 120, 7, 48, 12},
                                  {240, WC_BUTTON, radio, 0, u"CH 9~12", 170, 7, 50, 12},
                                  {241, WC_BUTTON, radio, 0, u"CH 13~16", 222, 7, 54, 12},
                                  {642, WC_STATIC, label, 0, u"Rec. Mode", 7, 26, 60, 9},
                                  {295, WC_COMBOBOX, list, 0, u"", 70, 24, 90, 60},
                              });
}

// The list beside the schedule mode takes its id and height from the caller. For a combo box the
// height includes the dropped list, so it limits how many entries show at once.
void AddRecordPageHead(std::vector<ui::dialog_item>& items, int setListId, short setListHeight) {
    using namespace record_page_style;
    AddCameraGroupRow(items);
    items.insert(items.end(), {
                                  {643, WC_BUTTON, group, 0, u"Recording Operations", 7, 42, 270, 62},
                                  {644, WC_STATIC, label, 0, u"Schedule Mode", 14, 56, 92, 9},
                                  {356, WC_COMBOBOX, list, 0, u"", 110, 54, 76, 60},
                                  {setListId, WC_COMBOBOX, list, 0, u"", 192, 54, 78, setListHeight},
                                  {653, WC_STATIC, label, 0, u"Pre Event Recording Time", 14, 72, 92, 9},
                                  {455, WC_COMBOBOX, list, 0, u"", 110, 70, 76, 100},
                                  {654, WC_STATIC, label, 0, u"Post Event Recording Time", 14, 88, 92, 9},
                                  {226, WC_COMBOBOX, list, 0, u"", 110, 86, 76, 120},
                              });
}

void AddSimpleRecordHead(std::vector<ui::dialog_item>& items, const WCHAR* groupCaption) {
    using namespace record_page_style;
    AddCameraGroupRow(items);
    items.insert(items.end(), {
                                  {680, WC_BUTTON, group, 0, groupCaption, 7, 42, 270, 62},
                                  {12, WC_STATIC, label, 0, u"Record Quality", 14, 56, 92, 9},
                                  {349, WC_COMBOBOX, list, 0, u"", 110, 54, 90, 80},
                                  {13, WC_STATIC, label, 0, u"Record Size", 14, 72, 92, 9},
                                  {350, WC_COMBOBOX, list, 0, u"", 110, 70, 90, 80},
                                  {14, WC_STATIC, label, 0, u"Record Frame Number", 14, 88, 92, 9},
                                  {227, WC_COMBOBOX, list, 0, u"", 110, 86, 90, 100},
                                  {681, WC_STATIC, label, 0, u"Alarm Schedule", 285, 7, 120, 9},
                                  {406, WC_STATIC, hidden_label, 0, u"", 285, 17, 268, 46},
                                  {682, WC_STATIC, label, 0, u"Continuous Schedule", 285, 68, 120, 9},
                                  {407, WC_STATIC, hidden_label, 0, u"", 285, 78, 268, 46},
                                  {683, WC_STATIC, label, 0, u"Motion  Schedule", 285, 129, 120, 9},
                                  {408, WC_STATIC, hidden_label, 0, u"", 285, 139, 268, 46},
                              });
}

// A head id of 0 leaves out that heading, and a null id array leaves out that column's fields. The
// two are independent, so dropping a column takes both. An array that is given must hold four ids,
// one per row.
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
        // Rows start 12 units below the headings: with y = 100 and BELOW, row 2 stands at 100 + 12
        // + 28 = 140.
        const short ry = static_cast<short>(y + 12 + g.pitch * r);
        // Without label ids the rows are channels 1 to 4 for good.
        static const WCHAR* const numbers[4] = {u"1", u"2", u"3", u"4"};
        // Label ids run on from ids.labels, so with 500 row 2 gets 502. Labels with ids start
        // empty; the fixed ones carry their number and share the id -1.
        items.push_back({ids.labels > 0 ? ids.labels + r : -1, WC_STATIC, centred, 0,
                         ids.labels > 0 ? u"" : numbers[r], x, static_cast<short>(ry + 2), g.column_w[0], 9});
        // Geometry entry 0 belongs to the row label, so field c takes entry c + 1.
        const int* columns[5] = {ids.size, ids.rate, ids.quality, ids.audio, ids.alarm};
        for (int c = 0; c < 5; ++c)
            if (columns[c] != nullptr)
                items.push_back(
                    {columns[c][r], WC_EDIT, field, 0, u"", at(c + 1), ry, g.column_w[c + 1], 12});
    }
    items.push_back({ids.setButton, WC_BUTTON, button, 0, u"Set", static_cast<short>(x + g.set_x),
                     static_cast<short>(y + g.set_y), g.set_w, g.set_h});
}

// The page must already have a control with this id. Its screen rectangle is turned into client
// coordinates of the page, as Create expects for a child window; position and width stay, and the
// height is replaced by a pixel value.
CRect PlaceholderRect(CWnd* page, int id, int height) {
    CRect r;
    page->GetDlgItem(id)->GetWindowRect(&r);
    page->ScreenToClient(&r);
    r.bottom = r.top + height;
    return r;
}

void CreateStripOver(zuRSetupRecordPropertyBase& strip, CWnd* page, int placeholder, int id) {
    constexpr int STRIP_HEIGHT = 36;
    const CRect r = PlaceholderRect(page, placeholder, STRIP_HEIGHT);
    // Set before Create, so the width is in place when the visible window first paints.
    strip.setWidth(r.Width());
    strip.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, r, page, static_cast<UINT>(id));
}

void CreateGridOver(zuRSetupRecordTableBase& grid, CWnd* page, int placeholder, int id) {
    // The height zuRSetupRecordTableBase uses for a grid of four rows.
    constexpr int GRID_HEIGHT = 74;
    grid.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, PlaceholderRect(page, placeholder, GRID_HEIGHT), page,
                static_cast<UINT>(id));
}

std::vector<CString> SetupTexts(std::initializer_list<int> ids) {
    std::vector<CString> out;
    for (int id : ids)
        out.push_back(theSetupApp().GetText(id));
    return out;
}

// Windows that are not created yet are skipped, so a page may pass them early; the pointers
// themselves must not be null.
void RepaintWindows(std::initializer_list<CWnd*> windows) {
    for (CWnd* w : windows)
        if (::IsWindow(w->m_hWnd))
            w->Invalidate();
}

bool AskForRecordPage(CWnd* page, int listId, setup::record_view record, std::size_t offset, CWnd* owner,
                      int shownEntry, const std::function<void()>& toFirstGroup) {
    const int chosen = static_cast<int>(page->SendDlgItemMessage(listId, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is chosen. Picking the mode the record
    // already holds also ends here, so nothing is reset or posted.
    if (record.null() || chosen < 0 || chosen == record.u8(offset))
        return false;
    // CheckDlgButton changes one button and raises no click notification, so the other three are
    // cleared by hand and toFirstGroup is called to do the page's own switch.
    for (int id : {254, 255, 240, 241})
        page->CheckDlgButton(id, id == 254 ? BST_CHECKED : BST_UNCHECKED);
    toFirstGroup();
    // Written after toFirstGroup, so the callback still finds the old mode in the record.
    record.set_u8(offset, static_cast<std::uint8_t>(chosen));
    // Posted rather than sent, so the owner acts on it after the current handler has returned to
    // the message loop.
    if (owner != nullptr)
        owner->PostMessage(WM_SETUP_RECORD_MODE, static_cast<WPARAM>(chosen), 0);
    // The list goes back to the entry the caller names, while the new choice lives in the record.
    // CB_SETCURSEL raises no selection notice, so this does not start the handler again.
    page->SendDlgItemMessage(listId, CB_SETCURSEL, static_cast<WPARAM>(shownEntry), 0);
    return true;
}
