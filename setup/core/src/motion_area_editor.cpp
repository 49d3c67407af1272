/*
 * Lets the user switch the cells of a motion grid on and off by clicking or dragging over a still
 * picture. cells_ holds one byte per cell, row by row, normally in one of four configured values:
 * off, on and a marked form of each for the pending drag. Mouse and menu handlers rewrite cells_
 * and invalidate the frame; OnPaint then draws picture and grid into memory_ and copies the result
 * to the window. A caller supplies data through setPicture and setArea and reads the cells back
 * through getArea, while memory_ and bitmap_ hold GDI objects from OnInitDialog to OnDestroy.
 */
#include "setup/motion_area_editor.h"

#include "media/drawdib.h"
#include "setup/CzuRemoteSetupApp.h"
#include "zuDrawInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int TEXT_OK = 10002;
constexpr int TEXT_CANCEL = 10003;
constexpr int TEXT_CAPTION = 20020;
constexpr int TEXT_CAPTION_65 = 41021;
constexpr int TEXT_SELECT = 10162;
constexpr int TEXT_SELECT_65 = 10041;
constexpr int TEXT_DESELECT = 10181;
constexpr int TEXT_DESELECT_65 = 10040;
constexpr int COMPANY_OWN_TEXTS = 65;
constexpr int COMPANY_INNER_BOXES = 30;
constexpr int INNER_INSET = 6;

// COLORREF is 0x00BBGGRR, so MARK is a dark blue and ON a yellow. Under R2_NOTCOPYPEN the inverse
// is drawn: WHITE lands black and ON lands as 0xFF2323, a blue.
constexpr COLORREF WHITE = 0xFFFFFF;
constexpr COLORREF MARK = 0x780000;
constexpr COLORREF ON = 0x00DCDC;

// The frame around the picture.
constexpr RECT PICTURE_FRAME{29, 32, 447, 346};

// All places are in dialog units. The gaps fitAroundPicture relies on come from here: the box ends
// at 7 + 186 = 193 with the buttons at 197, and the buttons end at 211 in a height of 218.
const ui::dialog_template_registration motion_template{
    {IDD_MOTION_AREA,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     271,
     218,
     u"Motion Area Setup",
     u"Microsoft Sans Serif",
     9,
     {{IDOK, WC_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 159, 197, 50, 14},
      {IDCANCEL, WC_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, u"Cancel", 214, 197, 50,
       14},
      {IDC_MOTION_BOX, WC_BUTTON, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 7, 257, 186}}}};

} // namespace

// Cells are the characters '0' to '3' here, not the numbers 0 to 3 of the other tables, so area
// buffers are not interchangeable. An area takes 22 * 12 = 264 bytes. The pens stand in the order
// of drawCells' state: off, marked off, on, marked on.
const motion_area_config MOTION_AREA_QX{
    22,
    12,
    '0',
    '1',
    '2',
    '3',
    {{{PS_SOLID, 1, WHITE}, {PS_SOLID, 1, MARK}, {PS_SOLID, 3, ON}, {PS_SOLID, 3, MARK}}},
    true,
    false,
    true,
    false,
    R2_NOTCOPYPEN,
    false};
const motion_area_config MOTION_AREA_16{
    16,
    16,
    0,
    1,
    2,
    3,
    {{{PS_DOT, 3, WHITE}, {PS_DOT, 3, MARK}, {PS_SOLID, 2, ON}, {PS_SOLID, 2, MARK}}},
    false,
    true,
    false,
    true,
    R2_NOTCOPYPEN,
    false};
const motion_area_config MOTION_AREA_12{
    12,
    12,
    0,
    1,
    2,
    3,
    {{{PS_SOLID, 1, WHITE}, {PS_SOLID, 1, MARK}, {PS_SOLID, 3, ON}, {PS_SOLID, 3, MARK}}},
    true,
    true,
    false,
    true,
    R2_NOTCOPYPEN,
    false};
// A press previews its cell at once; the pens land as they are over a halftone-stretched picture.
const motion_area_config MOTION_AREA_VKD{
    11,
    8,
    0,
    1,
    2,
    3,
    {{{PS_DOT, 4, WHITE}, {PS_DOT, 4, MARK}, {PS_SOLID, 2, ON}, {PS_SOLID, 2, MARK}}},
    false,
    false,
    false,
    false,
    R2_COPYPEN,
    true};

BITMAPINFOHEADER motion_picture::header() const {
    BITMAPINFOHEADER h;
    std::memcpy(&h, info.data(), sizeof(h));
    return h;
}

motion_picture CaptureMotionPicture(zuDrawInterface* source, int tile) {
    motion_picture picture;
    // A capture that fails part way may have written some rows or a header: none of it is a picture.
    if (source != nullptr && !source->captureTile(tile, picture.info.data(), picture.pixels.data()))
        return motion_picture{};
    return picture;
}

BEGIN_MESSAGE_MAP(zuRSetupMotionAreaEditor, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
ON_COMMAND(ID_MOTION_SELECT, &zuRSetupMotionAreaEditor::OnSelect)
ON_COMMAND(ID_MOTION_DESELECT, &zuRSetupMotionAreaEditor::OnDeselect)
ON_COMMAND(ID_MOTION_CANCEL, &zuRSetupMotionAreaEditor::OnCancelMarks)
END_MESSAGE_MAP()

zuRSetupMotionAreaEditor::zuRSetupMotionAreaEditor(const motion_area_config& config, CWnd* parent)
    : CDialog(IDD_MOTION_AREA, parent), config_(config),
      cells_(static_cast<std::size_t>(config.columns * config.rows), config.off),
      frame_(MOTION_PICTURE_BYTES) {
    header_.biSize = sizeof(BITMAPINFOHEADER);
    header_.biWidth = MOTION_PICTURE_WIDTH;
    header_.biHeight = MOTION_PICTURE_HEIGHT;
    header_.biPlanes = 1;
    header_.biBitCount = 24;
    header_.biSizeImage = 1038336;
}

zuRSetupMotionAreaEditor::~zuRSetupMotionAreaEditor() = default;

// The header is kept as given even when fewer bytes are copied; pictureUsable later compares the
// two. Null pixels or a biSizeImage of 0 leave copied_ at 0.
void zuRSetupMotionAreaEditor::setPicture(const void* pixels, BITMAPINFOHEADER header) {
    header_ = header;
    copied_ = pixels != nullptr ? std::min<std::size_t>(header.biSizeImage, frame_.size()) : 0;
    if (copied_ != 0)
        std::memcpy(frame_.data(), pixels, copied_);
}

void zuRSetupMotionAreaEditor::setPicture(BITMAPINFOHEADER header, const void* pixels) {
    setPicture(pixels, header);
}

void zuRSetupMotionAreaEditor::setPicture(const void* pixels, const void* info) {
    if (info == nullptr)
        return;
    BITMAPINFOHEADER header;
    std::memcpy(&header, info, sizeof(header));
    setPicture(pixels, header);
}

// The caller's array must hold columns * rows bytes in this config's own cell values; null leaves
// the cells as they are.
void zuRSetupMotionAreaEditor::setArea(const BYTE* area) {
    if (area != nullptr)
        std::memcpy(cells_.data(), area, cells_.size());
}

// Marks are resolved first, so the caller receives on and off values only and a pending drag
// changes nothing.
void zuRSetupMotionAreaEditor::getArea(BYTE* area) {
    revertMarks();
    if (area != nullptr)
        std::memcpy(area, cells_.data(), cells_.size());
}

POINT zuRSetupMotionAreaEditor::cellAt(POINT p) const {
    // Halfway across 16 columns is column 8. The right edge gives 16, which the clamp turns into
    // 15, and a captured drag beyond the picture lands in the nearest border cell.
    int column = (p.x - MOTION_PICTURE_X) * config_.columns / MOTION_PICTURE_WIDTH;
    int row = (p.y - MOTION_PICTURE_Y) * config_.rows / MOTION_PICTURE_HEIGHT;
    return POINT{std::clamp(column, 0, config_.columns - 1), std::clamp(row, 0, config_.rows - 1)};
}

bool zuRSetupMotionAreaEditor::pictureUsable() const {
    const BITMAPINFOHEADER& h = header_;
    if (h.biWidth <= 0 || h.biHeight <= 0 || (h.biBitCount != 24 && h.biBitCount != 32))
        return false;
    // Rows are padded to 4 bytes: a 24-bit width of 5 takes 120 bits, rounded up to 16 bytes. The
    // 64-bit arithmetic keeps a large header from wrapping round to a small size.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    return stride * static_cast<std::uint64_t>(h.biHeight) <= copied_;
}

bool zuRSetupMotionAreaEditor::inPicture(POINT p) {
    return p.x >= MOTION_PICTURE_X && p.x <= MOTION_PICTURE_X + MOTION_PICTURE_WIDTH &&
           p.y >= MOTION_PICTURE_Y && p.y <= MOTION_PICTURE_Y + MOTION_PICTURE_HEIGHT;
}

template <class F> void zuRSetupMotionAreaEditor::forRect(POINT a, POINT b, F f) {
    const POINT ca = cellAt(a), cb = cellAt(b);
    for (int r = std::min(ca.y, cb.y); r <= std::max(ca.y, cb.y); ++r)
        for (int c = std::min(ca.x, cb.x); c <= std::max(ca.x, cb.x); ++c)
            f(cells_[static_cast<std::size_t>(r * config_.columns + c)]);
}

void zuRSetupMotionAreaEditor::revertMarks() {
    for (BYTE& v : cells_)
        v = (v == config_.on || v == config_.markedOn) ? config_.on : config_.off;
}

void zuRSetupMotionAreaEditor::setRect(POINT a, POINT b, bool on) {
    forRect(a, b, [&](BYTE& v) { v = on ? config_.on : config_.off; });
}

// A marked cell counts as the state it had before marking, so clicking an off cell that the press
// has marked turns it on.
void zuRSetupMotionAreaEditor::toggleRect(POINT a, POINT b) {
    forRect(a, b,
            [&](BYTE& v) { v = (v == config_.on || v == config_.markedOn) ? config_.off : config_.on; });
}

// Reverting first drops the marks of a drag that has since shrunk and leaves just on and off, so
// one test against on is enough here.
void zuRSetupMotionAreaEditor::markRect(POINT a, POINT b) {
    revertMarks();
    forRect(a, b, [&](BYTE& v) { v = (v == config_.on) ? config_.markedOn : config_.markedOff; });
}

BOOL zuRSetupMotionAreaEditor::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    const bool own = config_.companyTexts && app.companyCode == COMPANY_OWN_TEXTS;
    SetDlgItemText(IDOK, app.GetText(TEXT_OK));
    SetDlgItemText(IDCANCEL, app.GetText(TEXT_CANCEL));
    SetWindowText(app.GetText(own ? TEXT_CAPTION_65 : TEXT_CAPTION));
    menu_.CreatePopupMenu();
    menu_.AppendMenu(MF_STRING, ID_MOTION_SELECT, app.GetText(own ? TEXT_SELECT_65 : TEXT_SELECT));
    menu_.AppendMenu(MF_STRING, ID_MOTION_DESELECT, app.GetText(own ? TEXT_DESELECT_65 : TEXT_DESELECT));
    menu_.AppendMenu(MF_STRING, ID_MOTION_CANCEL, app.GetText(TEXT_CANCEL));
    CClientDC dc(this);
    memory_.CreateCompatibleDC(&dc);
    // The bitmap is made from the window's DC because a new memory DC holds a monochrome bitmap
    // and would yield a monochrome one.
    bitmap_.CreateCompatibleBitmap(&dc, MOTION_PICTURE_WIDTH, MOTION_PICTURE_HEIGHT);
    oldBitmap_ = memory_.SelectObject(bitmap_.m_hObject);
    fitAroundPicture();
    return TRUE;
}

// The picture keeps its pixel place while the template is laid out in dialog units, so a dialog font
// whose units come out smaller than the picture needs leaves the picture across the group box's edge
// and over the buttons. The box then grows to hold the frame with the margin it has on the left, the
// buttons move below it by the template's gap, and the dialog grows to keep its bottom margin.
void zuRSetupMotionAreaEditor::fitAroundPicture() {
    HWND box = ::GetDlgItem(m_hWnd, IDC_MOTION_BOX);
    HWND ok = ::GetDlgItem(m_hWnd, IDOK);
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    if (box == nullptr || ok == nullptr || cancel == nullptr)
        return;
    const auto child_rect = [this](HWND child) {
        RECT r{};
        ::GetWindowRect(child, &r);
        ScreenToClient(&r);
        return r;
    };
    // The template's gap above the buttons (4 units) and its margins beside and below them (7).
    RECT units{0, 4, 7, 7};
    ::MapDialogRect(m_hWnd, &units);
    // Left and right convert by the horizontal unit, top and bottom by the vertical, so the two
    // margins of 7 may differ in pixels.
    const int gap = units.top;
    const int margin_x = units.right;
    const int margin_y = units.bottom;

    RECT b = child_rect(box);
    const int inset = PICTURE_FRAME.left - b.left;
    // With the box at left 11 the inset is 18, so the right edge must reach 447 + 18 = 465; a box
    // ending at 400 grows by 65.
    const int grow_x = std::max(0, PICTURE_FRAME.right + inset - b.right);
    const int grow_y = std::max(0, PICTURE_FRAME.bottom + inset - b.bottom);
    if (grow_x == 0 && grow_y == 0)
        return;
    ::MoveWindow(box, b.left, b.top, b.right - b.left + grow_x, b.bottom - b.top + grow_y, TRUE);
    b.right += grow_x;
    b.bottom += grow_y;

    RECT k = child_rect(ok);
    const int dy = std::max(0, b.bottom + gap - k.top);
    for (HWND button : {ok, cancel}) {
        const RECT r = child_rect(button);
        ::MoveWindow(button, r.left + grow_x, r.top + dy, r.right - r.left, r.bottom - r.top, TRUE);
    }
    // Read again after the move, since Cancel's new corner decides how far the client area must
    // reach.
    k = child_rect(cancel);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int more_x = std::max(0, k.right + margin_x - client.right);
    const int more_y = std::max(0, k.bottom + margin_y - client.bottom);
    if (more_x != 0 || more_y != 0) {
        // SetWindowPos takes the outer size, so the missing client pixels are added to the window
        // rectangle.
        RECT w{};
        ::GetWindowRect(m_hWnd, &w);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, w.right - w.left + more_x, w.bottom - w.top + more_y,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void zuRSetupMotionAreaEditor::OnDestroy() {
    if (memory_.GetSafeHdc() != nullptr) {
        // GDI does not delete a bitmap while it is selected into a DC, so the old one goes back
        // first.
        memory_.SelectObject(oldBitmap_);
        memory_.DeleteDC();
    }
    bitmap_.DeleteObject();
    menu_.DestroyMenu();
    dragging_ = false;
}

void zuRSetupMotionAreaEditor::repaint() {
    RECT r{PICTURE_FRAME.left, PICTURE_FRAME.top, PICTURE_FRAME.right, PICTURE_FRAME.bottom};
    InvalidateRect(&r, FALSE);
}

void zuRSetupMotionAreaEditor::OnLButtonDown(UINT, CPoint point) {
    // With clearOnPress a press anywhere in the client area drops old marks, and the pressed cell
    // is marked only when the mouse moves. Without it the cell is marked at once.
    if (config_.clearOnPress) {
        revertMarks();
        repaint();
    }
    if (!inPicture(point))
        return;
    if (!config_.clearOnPress) {
        markRect(point, point);
        repaint();
    }
    dragging_ = true;
    anchor_ = point;
    // Capture brings moves and the release here even outside the window.
    SetCapture();
}

void zuRSetupMotionAreaEditor::OnMouseMove(UINT, CPoint point) {
    if (!dragging_)
        return;
    markRect(anchor_, point);
    repaint();
}

void zuRSetupMotionAreaEditor::OnLButtonUp(UINT, CPoint point) {
    if (!dragging_)
        return;
    // Cells are compared, not pixels, so a small slip within one cell still counts as a click.
    const POINT a = cellAt(anchor_), b = cellAt(point);
    if (a.x != b.x || a.y != b.y) {
        // OnSelect and OnDeselect read anchor_ and release_ after the choice. Closing the menu
        // without one leaves the marks in place until a later press or getArea clears them.
        release_ = point;
        POINT screen = point;
        ClientToScreen(&screen);
        menu_.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    } else {
        toggleRect(point, point);
        repaint();
    }
    dragging_ = false;
    ReleaseCapture();
}

void zuRSetupMotionAreaEditor::OnSelect() {
    setRect(anchor_, release_, true);
    repaint();
}

void zuRSetupMotionAreaEditor::OnDeselect() {
    setRect(anchor_, release_, false);
    repaint();
}

void zuRSetupMotionAreaEditor::OnCancelMarks() {
    revertMarks();
    repaint();
}

void zuRSetupMotionAreaEditor::paintPicture() {
    // Half the rows of a 576 or 480 line picture are stretched to the full height. The change
    // stays in header_, so 576 becomes 288 once and later paints leave it alone.
    const bool halve = header_.biHeight == 576 || header_.biHeight == 480;
    if (halve && (!config_.halveOnlyFullWidth || header_.biWidth == 704))
        header_.biHeight /= 2;
    RECT all{0, 0, MOTION_PICTURE_WIDTH, MOTION_PICTURE_HEIGHT};
    memory_.FillSolidRect(&all, 0);
    if (config_.halftone)
        memory_.SetStretchBltMode(HALFTONE);
    // This check keeps DrawDibDraw from reading past the bytes copied; without a usable picture
    // the black fill remains.
    if (!pictureUsable())
        return;
    HDRAWDIB dib = DrawDibOpen();
    DrawDibDraw(dib, memory_.GetSafeHdc(), 0, 0, MOTION_PICTURE_WIDTH, MOTION_PICTURE_HEIGHT, &header_,
                frame_.data(), 0, 0, header_.biWidth, header_.biHeight, 0);
    DrawDibClose(dib);
}

void zuRSetupMotionAreaEditor::drawCells(CDC& dc, bool onPass, bool overPicture) {
    const bool inner = config_.innerBoxes && theSetupApp().companyCode == COMPANY_INNER_BOXES;
    for (int r = 0; r < config_.rows; ++r) {
        for (int c = 0; c < config_.columns; ++c) {
            const BYTE v = cell(c, r);
            int state;
            if (v == config_.off)
                state = 0;
            else if (v == config_.markedOff)
                state = 1;
            else if (v == config_.on)
                state = 2;
            else if (v == config_.markedOn)
                state = 3;
            else
                continue;
            // The two passes put on cells last, so their borders lie over the edges shared with
            // off neighbours.
            if ((state >= 2) != onPass)
                continue;
            // Neighbours compute a shared edge by the same formula, so rounding leaves no gap: 100
            // pixels over 3 columns give edges 0, 33, 66 and 100.
            const RECT box{c * MOTION_PICTURE_WIDTH / config_.columns,
                           r * MOTION_PICTURE_HEIGHT / config_.rows,
                           (c + 1) * MOTION_PICTURE_WIDTH / config_.columns,
                           (r + 1) * MOTION_PICTURE_HEIGHT / config_.rows};
            const motion_pen& p = config_.pens[static_cast<std::size_t>(state)];
            CPen pen(p.style, p.width, p.colour);
            HGDIOBJ oldPen = dc.SelectObject(pen.m_hObject);
            HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
            // An off cell's white pen lands black under the inverting mix: over a black stand-in it is
            // drawn white instead, so the grid stays visible.
            const int mode = dc.SetROP2(state == 0 && !overPicture ? R2_COPYPEN : config_.penMix);
            dc.Rectangle(&box);
            dc.SetROP2(mode);
            // The mix OnPaint set is back in force and applies to the fill too: under
            // R2_NOTCOPYPEN the white brush fills black and the black pen draws white.
            if (inner && state < 2) {
                dc.SelectStockObject(BLACK_PEN);
                dc.SelectStockObject(WHITE_BRUSH);
                dc.Rectangle(box.left + INNER_INSET, box.top + INNER_INSET, box.right - INNER_INSET,
                             box.bottom - INNER_INSET);
            }
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
        }
    }
}

void zuRSetupMotionAreaEditor::OnPaint() {
    // Constructed before the early return because it also validates the update region; otherwise
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (memory_.GetSafeHdc() == nullptr)
        return;
    memory_.SetROP2(config_.penMix);
    paintPicture();
    // Asked after paintPicture, which may halve the height and so change the answer.
    const bool overPicture = pictureUsable();
    drawCells(memory_, false, overPicture);
    drawCells(memory_, true, overPicture);
    dc.BitBlt(MOTION_PICTURE_X, MOTION_PICTURE_Y, MOTION_PICTURE_WIDTH, MOTION_PICTURE_HEIGHT, &memory_, 0, 0,
              SRCCOPY);
    HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
    dc.Rectangle(&PICTURE_FRAME);
    dc.SelectObject(oldBrush);
}
