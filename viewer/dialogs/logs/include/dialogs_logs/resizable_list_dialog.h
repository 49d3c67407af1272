#pragma once
// A modeless list window that the operator may resize: a size grip in its lower-right corner, a
// minimum tracking size, a list that grows with the window, buttons that follow its lower-right
// corner and a last column that takes the list's remaining width.

#include "ui/afx/wnd.h"
#include "ui/commctrl.h"

#include <vector>

class resizable_list_dialog : public CDialog {
public:
    resizable_list_dialog(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

protected:
    // Set by the derived dialog before the window exists.
    int m_listId = 0;
    std::vector<int> m_followers; // controls that move with the lower-right corner
    SIZE m_minTrack{};
    int m_fixedColumnsWidth = 0; // all columns but the last
    int m_lastColumn = 0;

    // The list's client width less the fixed columns.
    int description_width() const;
    void fit_description_column();
    // Widens a fixed column to its widest text, never below `at_least`; the last column gives up
    // the room.
    void fit_fixed_column(int column, int at_least);
    // Takes the window's size at initialisation as the base of later size changes.
    void remember_size();

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnPaint();

    // Reset when the window is created: the first size message only records the size.
    SIZE m_lastSize{};
    bool m_sized = false;

    DECLARE_MESSAGE_MAP()
};

// List view helpers over the control's messages.
namespace list_view {
void add_column(HWND list, int index, const std::u16string& title, int width, int format = LVCFMT_LEFT);
int insert_row(HWND list, int index, const std::u16string& first, LPARAM data = 0);
void set_text(HWND list, int row, int column, const std::u16string& text);
std::u16string text(HWND list, int row, int column);
LPARAM data(HWND list, int row);
int count(HWND list);
int first_selected(HWND list);
} // namespace list_view
