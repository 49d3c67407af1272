/*
 * Shows a table of on/off cells over a schedule picture and lets the user flip one cell or change
 * a rectangle of them with the mouse. The caller hands the cells in through setTable and reads
 * them back through getTable; in between, the mouse, menu and paint code share m_cells. Pressing
 * the button fixes the start point, moving previews the rectangle with marked values, and
 * releasing either toggles a single cell or opens a menu whose command ends up in OnCommand.
 * Marked values exist for display and commitMarks folds them back to plain on or off. The bitmaps,
 * device contexts and menu live from OnInitDialog to OnDestroy.
 */
#include "zel_orb/zuRSetupORBRecordTableDlg.h"

#include "orb_schedule_picture.h"
#include "setup/CzuRemoteSetupApp.h"
#include "ui/icon.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int TEXT_CAPTION = 20487;
constexpr int TEXT_OK = 10002;
constexpr int TEXT_CANCEL = 10003;
constexpr int TEXT_SET = 10162;
constexpr int TEXT_CLEAR = 10181;
// Shares its number with TEXT_CANCEL, so the menu's last entry and the Cancel button show the same
// text.
constexpr int TEXT_LEAVE = 10003;

// What the screen's cells span in client pixels, bounds included.
constexpr int GRID_LEFT = 70;
constexpr int GRID_TOP = 64;
constexpr int GRID_RIGHT = 454;
constexpr int GRID_BOTTOM = 288;
// A cell's fill leaves two pixels of the picture's grid lines to its right and below it.
constexpr int FILL_WIDTH = 30;
constexpr int FILL_HEIGHT = 14;

// The four cell values index CELL_COLOURS and the brushes in drawGrid, so their numbers and the
// order of the colours have to change together. A marked value is the plain value plus 2.
constexpr BYTE OFF = 0;
constexpr BYTE ON = 1;
constexpr BYTE MARKED_OFF = 2;
constexpr BYTE MARKED_ON = 3;

constexpr COLORREF CELL_COLOURS[4] = {RGB(255, 255, 255), RGB(200, 200, 0), RGB(230, 230, 230),
                                      RGB(220, 220, 0)};

// The English strings are placeholders until setTexts replaces the caption and both button texts.
// The group box has the id -1 because no code addresses it.
ui::dialog_template table_template() {
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    return {IDD_ORB_RECORD_TABLE,
            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
            0,
            0,
            0,
            315,
            210,
            u"Timer Recording Setup",
            u"Microsoft Sans Serif",
            8,
            {
                {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", 200, 189, 50, 14},
                {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", 258, 189, 50, 14},
                {-1, WC_BUTTON, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 7, 301, 177},
            }};
}

const ui::dialog_template_registration table_registration{table_template()};
const ui::bitmap_registration schedule_picture{IDB_ORB_SCHEDULE, orb_schedule_xpm};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupORBRecordTableDlg, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

zuRSetupORBRecordTableDlg::zuRSetupORBRecordTableDlg(CWnd* parent) : CDialog(IDD_ORB_RECORD_TABLE, parent) {}

zuRSetupORBRecordTableDlg::~zuRSetupORBRecordTableDlg() = default;

// The source must hold at least m_cells.size() bytes; null leaves the table as it is. Values are
// taken over unchecked, and one outside 0 to 3 lasts until commitMarks turns it into OFF.
void zuRSetupORBRecordTableDlg::setTable(const BYTE* source) {
    if (source != nullptr)
        std::memcpy(m_cells.data(), source, m_cells.size());
}

// Marks are folded first, so the caller receives nothing but 0 and 1 even when a preview is still
// on screen. This changes m_cells even when the destination is null.
void zuRSetupORBRecordTableDlg::getTable(BYTE* destination) {
    commitMarks();
    if (destination != nullptr)
        std::memcpy(destination, m_cells.data(), m_cells.size());
}

// A mark remembers the state beneath it: 3 goes back to 1 and 2 to 0, so dropping a preview loses
// no setting.
void zuRSetupORBRecordTableDlg::commitMarks() {
    for (BYTE& v : m_cells)
        v = (v == ON || v == MARKED_ON) ? ON : OFF;
}

bool zuRSetupORBRecordTableDlg::isInGrid(int x, int y) {
    return x >= GRID_LEFT && x <= GRID_RIGHT && y >= GRID_TOP && y <= GRID_BOTTOM;
}

// The clamp is needed because a captured drag can leave the grid and because isInGrid accepts the
// right and bottom bounds, where the division can give one cell too many. A point left of or above
// the grid falls into column or row 0.
CPoint zuRSetupORBRecordTableDlg::pointToCell(int x, int y) {
    return CPoint(std::clamp((x - GRID_LEFT) / CELL_WIDTH, 0, COLUMNS - 1),
                  std::clamp((y - GRID_TOP) / CELL_HEIGHT, 0, ROWS - 1));
}

// The corners may come in either order, since a drag can run up or to the left: columns 5 and 2
// become 2 to 5. Both corners are part of the rectangle.
void zuRSetupORBRecordTableDlg::markCells(int column0, int row0, int column1, int row1, int mode) {
    if (column0 > column1)
        std::swap(column0, column1);
    if (row0 > row1)
        std::swap(row0, row1);
    // The screen grid bounds every rectangle.
    column0 = std::max(column0, 0);
    row0 = std::max(row0, 0);
    column1 = std::min(column1, COLUMNS - 1);
    row1 = std::min(row1, ROWS - 1);
    // Old marks go before new ones are set; otherwise cells would stay marked after the user
    // shrinks the rectangle.
    if (mode == preview_mode)
        commitMarks();
    for (int row = row0; row <= row1; ++row)
        for (int column = column0; column <= column1; ++column) {
            BYTE& v = m_cells[static_cast<std::size_t>(row * COLUMNS + column)];
            // Read before the switch so that a cell the preview has marked still counts with its
            // real state when it is toggled or marked again.
            const bool on = v == ON || v == MARKED_ON;
            switch (mode) {
                case clear_mode:
                    v = OFF;
                    break;
                case set_mode:
                    v = ON;
                    break;
                case toggle_mode:
                    v = on ? OFF : ON;
                    break;
                case preview_mode:
                    v = on ? MARKED_ON : MARKED_OFF;
                    break;
                default:
                    break;
            }
        }
}

// A value above 3 gets the colour of an OFF cell, so the array is not read past its end.
COLORREF zuRSetupORBRecordTableDlg::cellColour(BYTE value) {
    return value <= MARKED_ON ? CELL_COLOURS[value] : CELL_COLOURS[OFF];
}

BOOL zuRSetupORBRecordTableDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    CzuRemoteSetupApp& app = theSetupApp();
    m_menu.CreatePopupMenu();
    m_menu.AppendMenu(MF_STRING, ID_ORB_TABLE_SET, app.GetText(TEXT_SET));
    m_menu.AppendMenu(MF_STRING, ID_ORB_TABLE_CLEAR, app.GetText(TEXT_CLEAR));
    m_menu.AppendMenu(MF_STRING, ID_ORB_TABLE_CANCEL, app.GetText(TEXT_LEAVE));
    prepareBitmaps();
    return TRUE;
}

void zuRSetupORBRecordTableDlg::setTexts() {
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(TEXT_CAPTION));
    SetDlgItemText(IDOK, app.GetText(TEXT_OK));
    SetDlgItemText(IDCANCEL, app.GetText(TEXT_CANCEL));
}

// Sets up two memory contexts: one holds the loaded picture, the other a buffer of the same size
// in which drawGrid puts the cells together. If the picture fails to load, bm stays zero and
// drawGrid copies an area of no size.
void zuRSetupORBRecordTableDlg::prepareBitmaps() {
    m_picture.Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(IDB_ORB_SCHEDULE)));
    BITMAP bm{};
    if (m_picture.m_hObject != nullptr)
        m_picture.GetBitmap(&bm);
    // right and bottom hold the picture's width and height.
    m_grid = CRect(PICTURE_X, PICTURE_Y, bm.bmWidth, bm.bmHeight);
    CClientDC dc(this);
    m_pictureDC.CreateCompatibleDC(&dc);
    // The object selected before is kept because OnDestroy has to put it back: GDI does not delete
    // a bitmap that is still selected into a context.
    m_oldPicture = m_pictureDC.SelectObject(m_picture.m_hObject);
    m_backDC.CreateCompatibleDC(&dc);
    m_back.CreateCompatibleBitmap(&dc, bm.bmWidth, bm.bmHeight);
    m_oldBack = m_backDC.SelectObject(m_back.m_hObject);
}

void zuRSetupORBRecordTableDlg::OnDestroy() {
    // The handle check skips a context that was not created. Each context lets go of its bitmap
    // first, then is deleted, and the bitmaps follow.
    if (m_pictureDC.GetSafeHdc() != nullptr) {
        m_pictureDC.SelectObject(m_oldPicture);
        m_pictureDC.DeleteDC();
    }
    if (m_backDC.GetSafeHdc() != nullptr) {
        m_backDC.SelectObject(m_oldBack);
        m_backDC.DeleteDC();
    }
    m_picture.DeleteObject();
    m_back.DeleteObject();
    m_menu.DestroyMenu();
    m_dragging = 0;
}

// Picture and cells are drawn into the back buffer and copied to the window in one step, so
// half-drawn states do not flicker on screen.
void zuRSetupORBRecordTableDlg::drawGrid(CDC& dc) {
    const int width = m_grid.right;
    const int height = m_grid.bottom;
    m_backDC.BitBlt(0, 0, width, height, &m_pictureDC, 0, 0, SRCCOPY);
    CBrush brushes[4];
    for (int i = 0; i < 4; ++i)
        brushes[i].CreateSolidBrush(CELL_COLOURS[i]);
    // A value no brush belongs to takes the brush of the cell drawn before it (white for the first).
    CBrush* brush = &brushes[OFF];
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            const BYTE v = m_cells[static_cast<std::size_t>(row * COLUMNS + column)];
            if (v <= MARKED_ON)
                brush = &brushes[v];
            // FillRect leaves out the right and bottom edge, so exactly 30 by 14 pixels are filled
            // and the grid lines stay visible.
            const RECT r{CELLS_X + CELL_WIDTH * column, CELLS_Y + CELL_HEIGHT * row,
                         CELLS_X + CELL_WIDTH * column + FILL_WIDTH,
                         CELLS_Y + CELL_HEIGHT * row + FILL_HEIGHT};
            m_backDC.FillRect(&r, brush);
        }
    dc.BitBlt(m_grid.left, m_grid.top, width, height, &m_backDC, 0, 0, SRCCOPY);
}

void zuRSetupORBRecordTableDlg::OnPaint() {
    CPaintDC dc(this);
    drawGrid(dc);
}

// FALSE keeps the background from being erased first, which would flicker under the copied
// picture.
void zuRSetupORBRecordTableDlg::repaint() {
    InvalidateRect(nullptr, FALSE);
}

// A menu closed without a choice leaves its marks in the table, and the next press clears them
// here, inside or outside the grid.
void zuRSetupORBRecordTableDlg::OnLButtonDown(UINT, CPoint point) {
    commitMarks();
    repaint();
    if (isInGrid(point.x, point.y)) {
        m_dragging = 1;
        m_start = point;
        // With the capture set, moves and the release still arrive when the pointer has left the
        // window.
        SetCapture();
    } else {
        m_dragging = 0;
    }
}

void zuRSetupORBRecordTableDlg::OnMouseMove(UINT, CPoint point) {
    if (m_dragging == 0)
        return;
    const CPoint from = pointToCell(m_start.x, m_start.y);
    const CPoint to = pointToCell(point.x, point.y);
    markCells(from.x, from.y, to.x, to.y, preview_mode);
    repaint();
}

// Start and end are compared as cells, not pixels, so a small slip of the mouse within one cell
// still counts as a click.
void zuRSetupORBRecordTableDlg::OnLButtonUp(UINT, CPoint point) {
    if (m_dragging != 0) {
        const CPoint from = pointToCell(m_start.x, m_start.y);
        const CPoint to = pointToCell(point.x, point.y);
        if (from != to) {
            // Kept for OnCommand, which gets the menu's choice as a command message without a
            // mouse position and works out the rectangle again from m_start and m_end.
            m_end = point;
            POINT screen = point;
            ClientToScreen(&screen);
            m_menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
        } else {
            markCells(from.x, from.y, from.x, from.y, toggle_mode);
            repaint();
        }
    }
    m_dragging = 0;
    ReleaseCapture();
}

// The commands of the OK and Cancel buttons pass through here too; they match no case and go on to
// the base class, which closes the dialog.
BOOL zuRSetupORBRecordTableDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const CPoint from = pointToCell(m_start.x, m_start.y);
    const CPoint to = pointToCell(m_end.x, m_end.y);
    switch (LOWORD(wParam)) {
        case ID_ORB_TABLE_SET:
            markCells(from.x, from.y, to.x, to.y, set_mode);
            break;
        case ID_ORB_TABLE_CLEAR:
            markCells(from.x, from.y, to.x, to.y, clear_mode);
            break;
        case ID_ORB_TABLE_CANCEL:
            commitMarks();
            break;
        default:
            break;
    }
    repaint();
    return CDialog::OnCommand(wParam, lParam);
}
