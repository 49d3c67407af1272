/*
 * Keeps a dialog's list and bottom controls fitted to the window as the user resizes it, and wraps
 * the list-view messages the log dialogs send. A size change is applied as the difference from
 * m_lastSize: the list grows by it, the followers move by it, and the last column takes the width
 * that m_fixedColumnsWidth leaves free. A derived dialog has to set the list id, the followers and
 * the column figures before a resize can use them, and calls remember_size once its own layout is
 * done.
 */
#include "dialogs_logs/resizable_list_dialog.h"

#include "ui/commctrl.h"
#include "ui/gdi.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(resizable_list_dialog, CDialog)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_PAINT()
END_MESSAGE_MAP()

int resizable_list_dialog::description_width() const {
    RECT rc{};
    if (CWnd* list = GetDlgItem(m_listId))
        list->GetClientRect(&rc);
    // Room is kept for the list's border and its vertical scroll bar, which a full list shows, so
    // the columns never need a horizontal one.
    const int inner = static_cast<int>(rc.right - rc.left) - 4 - GetSystemMetrics(SM_CXVSCROLL);
    // With an inner width of 579 and fixed columns of 226 the last column gets 353; a list
    // narrower than its fixed columns gives 0, not a negative width.
    return std::max(0, inner - m_fixedColumnsWidth);
}

void resizable_list_dialog::fit_description_column() {
    SendDlgItemMessage(m_listId, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(m_lastColumn),
                       MAKELPARAM(description_width(), 0));
}

// Autosizing measures the rows' texts, so the new width is read back and held to at_least. A
// column that goes from 48 to 90 adds 42 to m_fixedColumnsWidth, and the last column gives up the
// same 42.
void resizable_list_dialog::fit_fixed_column(int column, int at_least) {
    const auto width = [this, column] {
        return static_cast<int>(
            SendDlgItemMessage(m_listId, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    };
    const int before = width();
    SendDlgItemMessage(m_listId, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                       MAKELPARAM(LVSCW_AUTOSIZE, 0));
    const int after = std::max(at_least, width());
    SendDlgItemMessage(m_listId, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(after, 0));
    if (after != before) {
        m_fixedColumnsWidth += after - before;
        fit_description_column();
    }
}

void resizable_list_dialog::remember_size() {
    RECT rc{};
    GetClientRect(&rc);
    m_lastSize = {rc.right - rc.left, rc.bottom - rc.top};
    m_sized = true;
}

void resizable_list_dialog::OnSize(UINT type, int cx, int cy) {
    // A minimized window reports a size of 0 by 0; applying it would collapse the list and lose
    // the baseline needed on restore.
    if (type == SIZE_MINIMIZED)
        return;
    // The first size is only the baseline, since the controls still stand where the template put
    // them.
    if (!m_sized) {
        m_sized = true;
        m_lastSize = {cx, cy};
        return;
    }
    const int dx = cx - m_lastSize.cx;
    const int dy = cy - m_lastSize.cy;
    m_lastSize = {cx, cy};
    if (CWnd* list = GetDlgItem(m_listId)) {
        RECT rc;
        list->GetWindowRect(&rc);
        // GetWindowRect gives screen coordinates, but MoveWindow places a child in its parent's
        // client coordinates.
        ScreenToClient(&rc);
        list->MoveWindow(rc.left, rc.top, rc.right - rc.left + dx, rc.bottom - rc.top + dy);
        fit_description_column();
    }
    // Followers keep their size and their distance from the bottom right corner.
    for (int id : m_followers) {
        if (CWnd* item = GetDlgItem(id)) {
            RECT rc;
            item->GetWindowRect(&rc);
            ScreenToClient(&rc);
            item->MoveWindow(rc.left + dx, rc.top + dy, rc.right - rc.left, rc.bottom - rc.top);
        }
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void resizable_list_dialog::OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = m_minTrack.cx;
    info->ptMinTrackSize.y = m_minTrack.cy;
}

void resizable_list_dialog::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    rc.left = rc.right - GetSystemMetrics(SM_CXVSCROLL);
    rc.top = rc.bottom - GetSystemMetrics(SM_CYHSCROLL);
    DrawFrameControl(dc, &rc, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    EndPaint(m_hWnd, &ps);
}

namespace list_view {

void add_column(HWND list, int index, const std::u16string& title, int width, int format) {
    LVCOLUMN col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = format;
    col.cx = width;
    col.pszText = const_cast<LPWSTR>(title.c_str());
    col.iSubItem = index;
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col));
}

int insert_row(HWND list, int index, const std::u16string& first, LPARAM data) {
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(first.c_str());
    item.lParam = data;
    return static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
}

void set_text(HWND list, int row, int column, const std::u16string& text) {
    LVITEM item{};
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

std::u16string text(HWND list, int row, int column) {
    WCHAR buf[512] = {};
    LVITEM item{};
    item.iSubItem = column;
    item.pszText = buf;
    item.cchTextMax = 512;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}

// The item starts zeroed, so a row that can't be read gives 0.
LPARAM data(HWND list, int row) {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

int count(HWND list) {
    return static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
}

int first_selected(HWND list) {
    // Starting at -1 includes row 0 in the search; the result is -1 when no row is selected.
    return static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

} // namespace list_view
