#pragma once
// The ORB timer-schedule editor: one camera's week of hour cells over a fixed background picture, 14
// rows (two a day: hours 0-11, then 12-23) of 12 columns. A click toggles a cell; a drag marks a
// rectangle of the screen grid and a popup sets, clears or leaves it.

#include "BCMenu.h"
#include "ui/afx.h"

#include <array>
#include <cstddef>

constexpr UINT IDD_ORB_RECORD_TABLE = 286;
constexpr UINT IDB_ORB_SCHEDULE = 287;
constexpr UINT ID_ORB_TABLE_SET = 32772;
constexpr UINT ID_ORB_TABLE_CLEAR = 32774;
constexpr UINT ID_ORB_TABLE_CANCEL = 32776;

class zuRSetupORBRecordTableDlg : public CDialog {
public:
    static constexpr int CELLS = 168;
    static constexpr int COLUMNS = 12;
    static constexpr int ROWS = 14;
    // Where the picture lies in the client area, and where its cells start inside it.
    static constexpr int PICTURE_X = 20;
    static constexpr int PICTURE_Y = 30;
    static constexpr int CELLS_X = 50;
    static constexpr int CELLS_Y = 34;
    static constexpr int CELL_WIDTH = 32;
    static constexpr int CELL_HEIGHT = 16;
    // The cell values: on and off, and on and off inside a rectangle being marked.
    enum mark_mode { clear_mode = 0, set_mode = 1, toggle_mode = 4, preview_mode = 5 };

    explicit zuRSetupORBRecordTableDlg(CWnd* parent = nullptr);
    ~zuRSetupORBRecordTableDlg() override;

    void setTable(const BYTE* source);
    // Commits the marks, then copies the cells out.
    void getTable(BYTE* destination);
    // 1 and 3 become 1, anything else 0.
    void commitMarks();
    static bool isInGrid(int x, int y);
    static CPoint pointToCell(int x, int y);
    void markCells(int column0, int row0, int column1, int row1, int mode);

    BYTE cell(int index) const { return m_cells[static_cast<std::size_t>(index)]; }
    static COLORREF cellColour(BYTE value);

protected:
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnDestroy();

private:
    void setTexts();
    void prepareBitmaps();
    void drawGrid(CDC& dc);
    void repaint();

    CDC m_pictureDC;
    CDC m_backDC;
    CRect m_grid;
    std::array<BYTE, CELLS> m_cells{};
    BYTE m_dragging = 0;
    CPoint m_start;
    CPoint m_end;
    BCMenu m_menu;

    CBitmap m_picture;
    CBitmap m_back;
    HGDIOBJ m_oldPicture = nullptr;
    HGDIOBJ m_oldBack = nullptr;

    DECLARE_MESSAGE_MAP()
};
