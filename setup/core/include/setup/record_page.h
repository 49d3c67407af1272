#pragma once
// What the record pages of the VKD and VKB families share: the head of their templates (camera
// group, record page, schedule mode and event times), their read-only row tables, the rectangles of
// the placeholders the schedule controls are created over, their text lists, and the record-page
// list that asks the main dialog for the other record page.

#include "setup/record_strips.h"
#include "setup/record_tables.h"
#include "setup/record_view.h"
#include "ui/afx.h"
#include "ui/dialog.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace record_page_style {
constexpr DWORD group = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD label = WS_VISIBLE | SS_LEFT;
constexpr DWORD hidden_label = SS_LEFT;
constexpr DWORD list = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD radio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
} // namespace record_page_style

// Camera group radios 254, 255, 240, 241 (label 603) and the record-page list 295 (label 642).
void AddCameraGroupRow(std::vector<ui::dialog_item>& items);
// That row and the "Recording Operations" group 643: schedule mode 356 and the list `setListId`
// beside it, pre-event 455 and post-event 226.
void AddRecordPageHead(std::vector<ui::dialog_item>& items, int setListId, short setListHeight);

// The simple record pages' head: the camera group row, the group 680 with quality 349, size 350 and
// rate 227, and on the right the alarm, continuous and motion grids' titles (681, 682, 683) over their
// placeholders (406, 407, 408).
void AddSimpleRecordHead(std::vector<ui::dialog_item>& items, const WCHAR* groupCaption);

struct row_table_ids {
    int heads[6];    // CH, Size, Rec.Rate, Quality, Audio, Alarm; 0 leaves a head out
    int labels;      // the first of four consecutive row labels
    const int* size; // four ids each
    const int* rate;
    const int* quality;
    const int* audio;
    const int* alarm; // null: no alarm column
    int setButton;
};

enum class row_table_shape {
    set_below,  // rows 14 apart, the Set button under them
    set_beside, // rows 13 apart, narrower columns, the Set button beside the last row
};

// A read-only row table at (x, y): column heads, four rows of fields under the channel labels, and
// its Set button.
void AddRowTable(std::vector<ui::dialog_item>& items, short x, short y, const row_table_ids& ids,
                 row_table_shape shape);

// A placeholder's rectangle in the page's client coordinates, `height` pixels high.
CRect PlaceholderRect(CWnd* page, int id, int height);

// A schedule control created visible over a placeholder, with the control id `id`: a strip 36 pixels
// high, told the placeholder's width first; a grid 74 pixels high.
void CreateStripOver(zuRSetupRecordPropertyBase& strip, CWnd* page, int placeholder, int id);
void CreateGridOver(zuRSetupRecordTableBase& grid, CWnd* page, int placeholder, int id);

// The language texts of the ids, in order.
std::vector<CString> SetupTexts(std::initializer_list<int> ids);

// Repaints the windows among them that exist.
void RepaintWindows(std::initializer_list<CWnd*> windows);

// The record-page list `listId` chose: when the choice differs from the record's byte at `offset`,
// `toFirstGroup` shows camera group 0 (saving the shown one), the byte takes the choice, the owner
// is posted WM_SETUP_RECORD_MODE with it, and the list shows `shownEntry` again. Answers whether it
// asked.
bool AskForRecordPage(CWnd* page, int listId, setup::record_view record, std::size_t offset, CWnd* owner,
                      int shownEntry, const std::function<void()>& toFirstGroup);
