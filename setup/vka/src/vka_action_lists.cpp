/*
 * Builds the item lists for the action pages' combo cells and runs the grid handling those pages
 * share. Item positions are what the pages show and, for dwell times, channels and user events,
 * also what they store, so order matters as much as text. On a list page, grid row r stands for
 * chain position r - 1; Add and Delete change chain and grid together to keep that true, whereas
 * cell edits wait for the page's SaveVal.
 */
#include "vka/vka_action_lists.h"

#include "setup/CzuRemoteSetupApp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vka {

namespace {

constexpr std::uint16_t SENSOR = 0, VLOSS = 1, MOTION = 2, STORAGE = 3, USER_EVENT = 5;
// These index values mean the whole set and stay the same on smaller models, so an 8-channel list
// runs from 0 to 7 and then has 16.
constexpr std::uint16_t ALL_CHANNELS = 16, ALL_USER_EVENTS = 32;
constexpr int COMPANY_DWELL_TYPES = 32;

std::u16string numbered(const char* format, int n) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), format, n);
    return std::u16string(buf, buf + std::strlen(buf));
}

std::u16string text(int id) {
    return theSetupApp().GetText(id).str();
}

bool full_set(int firmwareType) {
    return firmwareType == 0 || firmwareType == 1;
}

} // namespace

int UserEvents(int firmwareType) {
    return full_set(firmwareType) ? 32 : 16;
}

// The position in the result is the combo item. For the buzzer with 16 channels and 32 user
// events, items 0 to 50 are the three channel kinds (3 x 17), 51 to 83 the user events with their
// "all" item, and 84 and 85 storage.
std::vector<linked_event> LinkedEventItems(event_list list, int channels, int firmwareType) {
    std::vector<linked_event> items;
    const auto n = static_cast<std::uint16_t>(channels);
    const auto u = static_cast<std::uint16_t>(UserEvents(firmwareType));
    const bool popup = list == event_list::popup;
    for (std::uint16_t kind : {SENSOR, VLOSS, MOTION}) {
        if (popup && kind == VLOSS)
            continue; // the short list offers no video loss
        for (std::uint16_t i = 0; i < n; ++i)
            items.push_back({kind, i});
        if (!popup)
            items.push_back({kind, ALL_CHANNELS});
    }
    for (std::uint16_t i = 0; i < u; ++i)
        items.push_back({USER_EVENT, i});
    // The buzzer list has this tail on any firmware, the relay list only with the full set; the
    // pop-up list then gets the storage items but no item for all user events.
    const bool tail = list == event_list::buzzer || full_set(firmwareType);
    if (list != event_list::popup && tail)
        items.push_back({USER_EVENT, ALL_USER_EVENTS});
    if (tail)
        for (std::uint16_t i : {0, 1})
            items.push_back({STORAGE, i});
    return items;
}

int LinkedEventPosition(const std::vector<linked_event>& items, linked_event stored) {
    // Storage has just two items, so a stored index of 7 is looked up as 1.
    if (stored.kind == STORAGE && stored.index != 0)
        stored.index = 1;
    for (std::size_t a = 0; a < items.size(); ++a)
        if (items[a] == stored)
            return static_cast<int>(a);
    return -1;
}

// Walks the same items as LinkedEventItems, so text a and pair a belong together as long as the
// page passes both functions the same arguments.
std::vector<std::u16string> LinkedEventTexts(event_list list, int channels, int firmwareType) {
    const bool popup = list == event_list::popup;
    std::vector<std::u16string> texts;
    for (const linked_event& e : LinkedEventItems(list, channels, firmwareType)) {
        const int number = e.index + 1;
        switch (e.kind) {
            case SENSOR:
            case VLOSS:
            case MOTION: {
                // Kinds 0, 1 and 2 index both tables directly.
                static constexpr int names[] = {10051, 10101, 10102};
                static constexpr int alls[] = {20120, 20119, 20118};
                if (e.index == ALL_CHANNELS)
                    texts.push_back(text(alls[e.kind]));
                else
                    texts.push_back(text(names[e.kind]) + numbered(" #%02d ", number) + text(popup ? 10052 : 10079));
                break;
            }
            case USER_EVENT:
                texts.push_back(e.index == ALL_USER_EVENTS ? text(20524) : text(10052) + numbered(" #%02d", number));
                break;
            default:
                texts.push_back(text(10189) + u" #" + text(e.index == 0 ? 20173 : 20176));
                break;
        }
    }
    return texts;
}

// The pages store the position, not the seconds: 60 seconds is 6, and the closing item is 10.
std::vector<std::u16string> DwellTimeTexts() {
    std::vector<std::u16string> texts;
    for (int seconds : {5, 10, 15, 20, 30, 40, 60, 120, 180, 300})
        texts.push_back(theSetupApp().FormatText(10201, seconds).str());
    texts.push_back(text(20062));
    return texts;
}

std::vector<std::u16string> DwellTypeTexts() {
    if (theSetupApp().companyCode == COMPANY_DWELL_TYPES)
        return {text(20525), text(10191)};
    return {text(10038), text(10039)};
}

// The closing item sits at position channels, which the pop-up page treats as no camera.
std::vector<std::u16string> ChannelTexts(int channels) {
    std::vector<std::u16string> texts;
    for (int c = 1; c <= channels; ++c)
        texts.push_back(theSetupApp().FormatText(20565, c).str());
    texts.push_back(text(10085));
    return texts;
}

std::vector<std::u16string> UserEventTexts(int firmwareType) {
    std::vector<std::u16string> texts;
    const int u = UserEvents(firmwareType);
    for (int i = 1; i <= u; ++i)
        texts.push_back(text(10052) + numbered("#%02d", i));
    texts.push_back(text(20524));
    texts.push_back(text(10085));
    return texts;
}

} // namespace vka

// ---- the pages' base -------------------------------------------------------------------------------

vka_action_page::vka_action_page(UINT templateId) : vka_grid_page(templateId) {
    addGrid(IDC_GRID);
}

BOOL vka_action_page::OnInitDialog() {
    vka_grid_page::OnInitDialog();
    not_an_edit({IDC_ADD, IDC_DELETE});
    // The relay and log templates have no such buttons.
    if (GetDlgItem(IDC_ADD) != nullptr) {
        SetDlgItemText(IDC_ADD, theSetupApp().GetText(10055));
        SetDlgItemText(IDC_DELETE, theSetupApp().GetText(10033));
    }
    return TRUE;
}

BOOL vka_action_page::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) == BN_CLICKED && m_isList) {
        if (LOWORD(wp) == IDC_ADD) {
            OnAdd();
            return TRUE;
        }
        if (LOWORD(wp) == IDC_DELETE) {
            OnBnClickedBtnDelete();
            return TRUE;
        }
    }
    return vka_grid_page::OnCommand(wp, lp);
}

int vka_action_page::rows() {
    return grid(IDC_GRID).getMaxRows();
}

// Row 1 is chain position 0; the header row and rows past the end give -1.
int vka_action_page::slotOfRow(int row) {
    return row >= 1 && row <= rows() ? chain().entry(row - 1) : -1;
}

void vka_action_page::blankHeaders(int cols) {
    for (int col = 1; col <= cols; ++col)
        setCellText(grid(IDC_GRID), col, 0, u" ");
}

void vka_action_page::clearRows() {
    zuSpread& g = grid(IDC_GRID);
    g.deleteRows(1, std::max(rows(), MAX_ENTRIES));
    g.setMaxRows(0);
}

void vka_action_page::fillList(int col, int row, const std::vector<std::u16string>& items) {
    zuSpread& g = grid(IDC_GRID);
    g.setCol(col);
    g.setRow(row);
    // Each text goes ahead of the ones before: the last item first.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        g.setComboString(*it);
}

// One remembered value serves the whole grid, so restoreItem is right only for the cell whose list
// was opened last.
void vka_action_page::rememberItem(LONG col, LONG row) {
    zuSpread& g = grid(IDC_GRID);
    g.setCol(col);
    g.setRow(row);
    m_preTimeComboIdx = g.GetCellState();
}

void vka_action_page::restoreItem(LONG col, LONG row) {
    zuSpread& g = grid(IDC_GRID);
    g.setCol(col);
    g.setRow(row);
    g.SetCellState(static_cast<short>(m_preTimeComboIdx));
}

void vka_action_page::OnAdd() {
    const int n = rows();
    // Past the rows the page shows, a new entry could never be edited or saved; and while entries of
    // the chain are hidden, a new row would stand for the first hidden one, not the new slot.
    if (n >= rowLimit() || static_cast<int>(chain().walk().size()) != n)
        return;
    // The record changes before the grid does, so a refused append leaves no empty row behind.
    if (chain().append() < 0)
        return;
    grid(IDC_GRID).setMaxRows(n + 1);
    newRow(n + 1);
    mark_edited();
    grid(IDC_GRID).SetFocus();
}

void vka_action_page::OnBnClickedBtnDelete() {
    zuSpread& g = grid(IDC_GRID);
    const int n = rows();
    const int row = selectedRow(g);
    if (row < 1 || row > n)
        return;
    // The entry leaves the record at once. The rows below then move up just as the chain positions
    // do, so cells not yet saved still belong to their own entries.
    if (chain().unlink(row - 1) < 0)
        return;
    g.deleteRows(row, 1);
    g.setMaxRows(n - 1);
    forgetRow(IDC_GRID, row);
    g.SetFocus();
    g.selectBlock(-1, -1, -1, -1);
}
