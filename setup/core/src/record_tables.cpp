/*
 * Shows grids of channels by 24 hours in which the user marks a rectangle by dragging. The release
 * either toggles a single cell or opens a popup menu, whose command comes back through OnCommand
 * and is carried out by applyCommand. The QX and VKA families write into the memory schedule_
 * points to, the others into the grid's own cells_. Changes are reported to the parent with a
 * posted WM_SETUP_GRID_CHANGED. OnPaint draws through a memory bitmap made in OnCreate and drops
 * the marked rectangle once no drag is running. A small on/off colour swatch completes the set.
 */
#include "setup/record_tables.h"

#include "setup/CzuRemoteSetupApp.h"
#include "ui/menu.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int TEXT_CAMERA = 10004;
constexpr int TEXT_ZEL_ROW = 20565;
constexpr int COMPANY_ALT_SELECT = 65;
constexpr int TEXT_SELECT = 10162;
constexpr int TEXT_SELECT_ALT = 41010;
constexpr const WCHAR* FACE = u"Microsoft Sans Serif";

// Offsets of a VKA channel's kind planes.
constexpr int VKA_CHANNEL = 96;
// A plane holds one byte per hour, so four planes of 24 make the 96 bytes of a channel.
constexpr int VKA_TIMER = 0;
constexpr int VKA_MOTION = 24;
constexpr int VKA_ALARM = 48;
constexpr int VKA_USER = 72;
// A VKA settings entry's per-channel switches.
constexpr int SETTING_ALARM = 52;
// The switch groups stand 16 bytes apart and are indexed by row, one byte per channel.
constexpr int SETTING_MOTION = 68;
constexpr int SETTING_USER = 84;

struct menu_item {
    UINT id;
    int text;
};

void append(HMENU menu, std::initializer_list<menu_item> items) {
    CzuRemoteSetupApp& app = theSetupApp();
    for (const menu_item& i : items) {
        int text = i.text;
        // One company code gets a different wording for the select command; the command id stays
        // the same.
        if (i.id == ID_GRID_SELECT && app.companyCode == COMPANY_ALT_SELECT)
            text = TEXT_SELECT_ALT;
        AppendMenu(menu, MF_STRING, i.id, app.GetText(text));
    }
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupRecordTableBase, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_CREATE()
END_MESSAGE_MAP()

zuRSetupRecordTableBase::zuRSetupRecordTableBase(family f, int rows) : family_(f), rows_(rows) {
    const bool wide = f == family::qx_record || f == family::qx_alarm || f == family::vka;
    header_width_ = wide ? 100 : 50;
    // Row heights times rows plus a 2-pixel border: 16 * 15 + 2 = 242, 8 * 14 + 2 = 114 and 4 * 18
    // + 2 = 74. A row count other than 16 or 8 gets 74.
    grid_height_ = rows == 16 ? 242 : rows == 8 ? 114 : 74;
    header_rect_ = CRect(0, 0, header_width_, grid_height_);
    // The right edge is provisional; OnCreate fits it to the real window width.
    cell_rect_ = CRect(header_width_, 0, 280, grid_height_);
}

zuRSetupRecordTableBase::~zuRSetupRecordTableBase() {
    if (mem_dc_.GetSafeHdc()) {
        // The original bitmap goes back in first, since a selected bitmap must not be deleted.
        if (old_bitmap_)
            mem_dc_.SelectObject(old_bitmap_);
        mem_dc_.DeleteDC();
    }
    mem_bitmap_.DeleteObject();
    if (menu_)
        DestroyMenu(menu_);
    if (m_hWnd)
        DestroyWindow();
}

// The old menu is destroyed first, so this may be called again. For VKA the entries depend on
// settings_ and page_mode_, so a change of either takes effect in the menu after a rebuild.
void zuRSetupRecordTableBase::buildMenu() {
    if (menu_)
        DestroyMenu(menu_);
    menu_ = CreatePopupMenu();
    switch (family_) {
        case family::qx_record:
            append(menu_, {{ID_GRID_TIMER, 20443},
                           {ID_GRID_MOTION, 20505},
                           {ID_GRID_THIRD, 20624},
                           {ID_GRID_OFF, 20508}});
            break;
        case family::qx_alarm:
            append(menu_, {{ID_GRID_ALARM, 20440}, {ID_GRID_OFF, 20508}});
            break;
        case family::vka:
            // With a settings table the kinds of recording come from the table, so the menu offers
            // just select, deselect and cancel.
            if (settings_)
                append(menu_,
                       {{ID_GRID_SELECT, TEXT_SELECT}, {ID_GRID_DESELECT, 10181}, {ID_GRID_CANCEL, 10003}});
            else if (page_mode_ == 0 || page_mode_ == 1)
                append(menu_, {{ID_GRID_TIMER, 20443},
                               {ID_GRID_ALARM, 20440},
                               {ID_GRID_MOTION, 20505},
                               {ID_GRID_USER_EVENT, 20506},
                               {ID_GRID_ALARM_OR_MOTION, 20507},
                               {ID_GRID_OFF, 20508}});
            else
                append(menu_, {{ID_GRID_TIMER, 20443},
                               {ID_GRID_ALARM, 20440},
                               {ID_GRID_MOTION, 20505},
                               {ID_GRID_ALARM_OR_MOTION, 20507},
                               {ID_GRID_OFF, 20508}});
            break;
        default:
            append(menu_,
                   {{ID_GRID_SELECT, TEXT_SELECT}, {ID_GRID_DESELECT, 10181}, {ID_GRID_CANCEL, 10003}});
            break;
    }
}

int zuRSetupRecordTableBase::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1)
        return -1;
    buildMenu();
    const bool wide = family_ == family::qx_record || family_ == family::qx_alarm || family_ == family::vka;
    CClientDC dc(this);
    mem_dc_.CreateCompatibleDC(&dc);
    mem_bitmap_.CreateCompatibleBitmap(&dc, wide ? 800 : 400,
                                       wide ? grid_height_ : (family_ == family::zel ? 75 : 74));
    old_bitmap_ = mem_dc_.SelectObject(static_cast<HGDIOBJ>(mem_bitmap_));
    // Whole columns only: the cell area is 24 equal columns plus a 2-pixel border.
    CRect client;
    GetClientRect(&client);
    // With a 50-pixel header and a client width of 350, (350 - 50 - 2) / 24 = 12 pixels per
    // column, and the right edge becomes 288 + 50 + 2 = 340. The remaining 10 pixels stay unused.
    cell_rect_.right = 24 * ((client.right - cell_rect_.left - 2) / 24) + header_width_ + 2;
    return 0;
}

// Leaves out the 2-pixel border on the right and at the bottom. The column width test protects the
// division in hit.
bool zuRSetupRecordTableBase::inCells(CPoint p) const {
    return p.y < grid_height_ - 2 && p.x < cell_rect_.right - 2 && cell_rect_.PtInRect(p) &&
           columnWidth() >= 1;
}

// Turns a point into a cell: with a 50-pixel header and 12-pixel columns, x = 123 gives 73 / 12 =
// column 6. column and row are meaningful when the result is true.
bool zuRSetupRecordTableBase::hit(CPoint p, int& column, int& row) const {
    if (!inCells(p))
        return false;
    column = (p.x - cell_rect_.left) / columnWidth();
    row = p.y / rowHeight();
    return column >= 0 && column < 24 && row >= 0 && row < rows_;
}

void zuRSetupRecordTableBase::OnLButtonDown(UINT, CPoint point) {
    // Taken even when the press misses the cells; OnLButtonUp releases it in both cases.
    SetCapture();
    int c = 0, r = 0;
    if (!hit(point, c, r))
        return;
    dragging_ = true;
    // sel_ holds start column, start row, end column, end row. The start stays put during the drag
    // and may lie right of or below the end.
    sel_[0] = sel_[2] = c;
    sel_[1] = sel_[3] = r;
    Invalidate(TRUE);
}

void zuRSetupRecordTableBase::OnMouseMove(UINT, CPoint point) {
    int c = 0, r = 0;
    // Outside the cells the rectangle keeps the last cell reached.
    if (!dragging_ || !hit(point, c, r))
        return;
    sel_[2] = c;
    sel_[3] = r;
    Invalidate(TRUE);
}

void zuRSetupRecordTableBase::OnLButtonUp(UINT, CPoint point) {
    ReleaseCapture();
    int c = 0, r = 0;
    // Both the press and the release must lie in the cells; a drag let go elsewhere changes
    // nothing.
    const bool released_inside = dragging_ && hit(point, c, r);
    if (released_inside) {
        sel_[2] = c;
        sel_[3] = r;
        releaseAction(point);
    }
    Invalidate(TRUE);
    // Cleared after releaseAction, because the popup menu handles messages while it is open and a
    // paint with dragging_ false would wipe the marked rectangle.
    dragging_ = false;
    // The VKD grids tell their page after every release, inside the cells or not.
    if (family_ == family::vkd || family_ == family::vkdex)
        notifyParent();
}

// A click on one cell toggles it in the families with their own cells and changes nothing in the
// QX grids. A larger rectangle, or any release in a VKA grid, opens the menu.
void zuRSetupRecordTableBase::releaseAction(CPoint point) {
    const bool click = sel_[0] == sel_[2] && sel_[1] == sel_[3];
    const bool own_cells = family_ == family::vkd || family_ == family::vkdex || family_ == family::vkb ||
                           family_ == family::zel;
    if (click && own_cells) {
        // A click turns a cell on when it is off and off when it holds anything else.
        std::uint8_t& v = cells_[static_cast<size_t>(sel_[1] * 24 + sel_[0])];
        v = v == 0 ? 1 : 0;
    } else if (!(click && (family_ == family::qx_record || family_ == family::qx_alarm))) {
        // Kept apart from sel_, which the next paint after the release sets to -1; the menu's
        // command is posted and can arrive later than that.
        std::copy(std::begin(sel_), std::end(sel_), std::begin(menu_sel_));
        CPoint screen = point;
        ClientToScreen(&screen);
        // This window is the menu's owner, so the choice arrives in its own OnCommand.
        TrackPopupMenu(menu_, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    }
    // The VKD grids are reported by OnLButtonUp, so reporting them here too would send the message
    // twice.
    if (family_ != family::vkd && family_ != family::vkdex)
        notifyParent();
}

void zuRSetupRecordTableBase::notifyParent() {
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_SETUP_GRID_CHANGED, reinterpret_cast<WPARAM>(m_hWnd),
                      reinterpret_cast<LPARAM>(this));
}

BOOL zuRSetupRecordTableBase::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    // The command acts on the drag that opened the menu, even when a repaint came in between.
    int sel[4];
    std::copy(std::begin(menu_sel_[0] >= 0 ? menu_sel_ : sel_),
              std::end(menu_sel_[0] >= 0 ? menu_sel_ : sel_), std::begin(sel));
    // Used up by this command, so a later one without a menu falls back to sel_.
    std::fill(std::begin(menu_sel_), std::end(menu_sel_), -1);
    applyCommand(id, sel);
    Invalidate(FALSE);
    return CWnd::OnCommand(wp, lp);
}

void zuRSetupRecordTableBase::applyCommand(UINT id, const int (&sel)[4]) {
    // The value -1 stands for no selection; going on would index in front of the arrays.
    if (sel[0] < 0 || sel[1] < 0 || sel[2] < 0 || sel[3] < 0)
        return;
    // Puts the corners in order, so drags to the left or upwards work too. From column 9, row 3 to
    // column 4, row 1 covers columns 4 to 9 in rows 1 to 3, which is 18 cells.
    const int c0 = std::min(sel[0], sel[2]), c1 = std::max(sel[0], sel[2]);
    const int r0 = std::min(sel[1], sel[3]), r1 = std::max(sel[1], sel[3]);
    auto each = [&](auto&& f) {
        for (int r = r0; r <= r1; ++r)
            for (int h = c0; h <= c1; ++h)
                f(r, h);
    };
    switch (family_) {
        case family::qx_record:
        case family::qx_alarm: {
            if (id == ID_GRID_CANCEL || !schedule_)
                return;
            // QX schedules store the kind as a character digit, not as a number. Commands not
            // listed for the family end as '0', the same as off.
            char v = '0';
            if (family_ == family::qx_record)
                v = id == ID_GRID_TIMER ? '1' : id == ID_GRID_MOTION ? '2' : id == ID_GRID_THIRD ? '3' : '0';
            else
                v = id == ID_GRID_ALARM ? '1' : '0';
            each([&](int r, int h) {
                schedule_[QX_SCHEDULE_PLANE + r * 24 + h] = static_cast<std::uint8_t>(v);
            });
            notifyParent();
            return;
        }
        case family::vka: {
            if (id == ID_GRID_CANCEL || !schedule_)
                return;
            each([&](int r, int h) {
                // After 4 leading bytes come the channels. For row 2, hour 5 the motion byte is at
                // 4 + 192 + 24 + 5 = 225.
                std::uint8_t* ch = schedule_ + 4 + r * VKA_CHANNEL + h;
                // The four kinds are cleared first, so a command replaces what the cell held. Off
                // needs no case of its own: it falls to the default and leaves the zeros.
                ch[VKA_TIMER] = ch[VKA_MOTION] = ch[VKA_ALARM] = ch[VKA_USER] = 0;
                switch (id) {
                    case ID_GRID_TIMER:
                        ch[VKA_TIMER] = 1;
                        break;
                    case ID_GRID_ALARM:
                        ch[VKA_ALARM] = 1;
                        break;
                    case ID_GRID_MOTION:
                        ch[VKA_MOTION] = 1;
                        break;
                    case ID_GRID_USER_EVENT:
                        ch[VKA_USER] = 1;
                        break;
                    case ID_GRID_ALARM_OR_MOTION:
                        ch[VKA_ALARM] = ch[VKA_MOTION] = 1;
                        break;
                    // Select turns the timer on and takes the other three kinds from the settings
                    // entry of that hour, so each hour in the rectangle can end up with different
                    // kinds.
                    case ID_GRID_SELECT: {
                        ch[VKA_TIMER] = 1;
                        if (settings_) {
                            const std::uint8_t* e = settings_ + h * VKA_SETTINGS_ENTRY;
                            ch[VKA_ALARM] = e[SETTING_ALARM + r] ? 1 : 0;
                            ch[VKA_MOTION] = e[SETTING_MOTION + r] ? 1 : 0;
                            ch[VKA_USER] = e[SETTING_USER + r] ? 1 : 0;
                        }
                        break;
                    }
                    default:
                        break;
                }
            });
            notifyParent();
            return;
        }
        default:
            // Cancel and unknown commands leave before notifyParent, so the parent hears of real
            // commands alone.
            if (id != ID_GRID_SELECT && id != ID_GRID_DESELECT)
                return;
            each([&](int r, int h) {
                cells_[static_cast<size_t>(r * 24 + h)] = id == ID_GRID_SELECT ? 1 : 0;
            });
            notifyParent();
            return;
    }
}

// Gives the colour for what a cell holds now; without a schedule the QX and VKA cells appear off.
COLORREF zuRSetupRecordTableBase::cellColour(int r, int h) const {
    using namespace grid_colour;
    switch (family_) {
        case family::qx_record: {
            if (!schedule_)
                return off;
            const std::uint8_t v = schedule_[QX_SCHEDULE_PLANE + r * 24 + h];
            return v == '1' ? on : v == '2' ? motion : v == '3' ? alarm_and_motion : off;
        }
        case family::qx_alarm:
            if (!schedule_)
                return off;
            return schedule_[QX_SCHEDULE_PLANE + r * 24 + h] == '1' ? alarm : off;
        case family::vka: {
            if (!schedule_)
                return off;
            const std::uint8_t* ch = schedule_ + 4 + r * VKA_CHANNEL + h;
            // With a settings table the colour shows just on or off, taken from the timer plane
            // that select sets.
            if (settings_)
                return ch[VKA_TIMER] ? on : off;
            // The order decides when several kinds are set: alarm with motion comes before the
            // timer, and the timer before alarm or motion alone. A cell with timer and alarm
            // therefore shows as on.
            if (ch[VKA_ALARM] && ch[VKA_MOTION])
                return alarm_and_motion;
            if (ch[VKA_TIMER])
                return on;
            if (ch[VKA_ALARM])
                return alarm;
            if (ch[VKA_MOTION])
                return motion;
            if (ch[VKA_USER])
                return user_event;
            return off;
        }
        default:
            return cells_[static_cast<size_t>(r * 24 + h)] ? on : off;
    }
}

// Channels count from 0 inside and from 1 on screen: first_channel_ 4 with row 2 reads 7. The QX
// and VKA grids number their rows from 1 without first_channel_.
CString zuRSetupRecordTableBase::rowLabel(int r) const {
    CzuRemoteSetupApp& app = theSetupApp();
    switch (family_) {
        case family::zel:
            return app.FormatText(TEXT_ZEL_ROW, first_channel_ + r + 1);
        case family::vkd:
        case family::vkdex:
        case family::vkb:
            return app.GetText(TEXT_CAMERA) + CString(std::to_string(first_channel_ + r + 1).c_str());
        default:
            return app.GetText(TEXT_CAMERA) + CString(std::to_string(r + 1).c_str());
    }
}

void zuRSetupRecordTableBase::OnPaint() {
    CPaintDC dc(this);
    if (!mem_dc_.GetSafeHdc())
        return;
    // Ends the marking: after a release the next paint removes the rectangle, which is why the
    // menu keeps its own copy.
    if (!dragging_)
        std::fill(std::begin(sel_), std::end(sel_), -1);
    CDC& m = mem_dc_;
    const int rh = rowHeight();
    const int cw = columnWidth();

    // Row labels.
    CFont font;
    const bool tall_font = family_ == family::vkd || family_ == family::vkdex || family_ == family::vkb;
    font.CreateFont(tall_font ? 15 : 14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, FACE);
    HGDIOBJ old_font = m.SelectObject(static_cast<HGDIOBJ>(font));
    m.FillSolidRect(&header_rect_, grid_colour::line);
    m.SetBkMode(TRANSPARENT);
    m.SetTextColor(grid_colour::on);
    for (int r = 0; r < rows_; ++r) {
        CRect label(header_rect_.left + 1, rh * r + 1, header_rect_.left + 1 + header_width_,
                    rh * r + 1 + rh);
        m.FillSolidRect(&label, grid_colour::line);
        m.FillSolidRect(header_rect_.left + 2, rh * r + 2, header_width_ - 2, rh - 2, grid_colour::off);
        const CString text = rowLabel(r);
        m.DrawText(text, text.GetLength(), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The labels go to the screen before the column width is tested, so they appear even when the
    // window is too narrow for cells.
    dc.BitBlt(header_rect_.left, header_rect_.top, header_rect_.Width(), header_rect_.Height(), &m,
              header_rect_.left, header_rect_.top, SRCCOPY);
    // The font must leave the context before its object is destroyed at the end of the function.
    m.SelectObject(old_font);

    if (cw < 1)
        return;
    // Cells.
    m.FillSolidRect(&cell_rect_, grid_colour::line);
    for (int r = 0; r < rows_; ++r) {
        for (int h = 0; h < 24; ++h) {
            const int x = cell_rect_.left + cw * h + 1, y = rh * r + 1;
            m.FillSolidRect(x, y, cw, rh, grid_colour::line);
            // Inset within the cell, so a 2-pixel line remains between neighbours.
            m.FillSolidRect(x + 1, y + 1, cw - 2, rh - 2, cellColour(r, h));
        }
    }
    // The marked rectangle, two pixels wide.
    if (sel_[0] >= 0 && sel_[1] >= 0 && sel_[2] >= 0 && sel_[3] >= 0) {
        const int c0 = std::min(sel_[0], sel_[2]), c1 = std::max(sel_[0], sel_[2]);
        const int r0 = std::min(sel_[1], sel_[3]), r1 = std::max(sel_[1], sel_[3]);
        CPen pen(PS_SOLID, 1, grid_colour::selection);
        HGDIOBJ old_pen = m.SelectObject(static_cast<HGDIOBJ>(pen));
        HGDIOBJ old_brush = m.SelectStockObject(HOLLOW_BRUSH);
        // The inner of two one-pixel frames. With 12-pixel columns from x 50 and columns 2 to 3
        // marked it runs from 75 to 99, and the outer one from 74 to 100.
        m.Rectangle(cell_rect_.left + cw * c0 + 1, rh * r0 + 1, cell_rect_.left + cw * (c1 + 1) + 1,
                    rh * (r1 + 1) + 1);
        m.Rectangle(cell_rect_.left + cw * c0, rh * r0, cell_rect_.left + cw * c0 + cw * (c1 - c0 + 1) + 2,
                    rh * r0 + rh * (r1 - r0 + 1) + 2);
        m.SelectObject(old_brush);
        m.SelectObject(old_pen);
    }
    dc.BitBlt(cell_rect_.left, 0, cw * 24 + 2, grid_height_, &m, cell_rect_.left, 0, SRCCOPY);
}

// The pointer is kept, not the bytes, so the table must outlive its use by the grid. It also
// changes the menu entries, hence the rebuild.
void zuRSetupRecordTableVKA::setSettingsTable(const std::uint8_t* table) {
    settings_ = table;
    buildMenu();
}

// firstChannel affects the row labels alone; cells must hold cells_.size() bytes, row after row.
// The grid is not repainted here, so the caller has to invalidate it.
void zuRSetupRecordTableVKD::setCells(int firstChannel, const std::uint8_t* cells) {
    first_channel_ = firstChannel;
    std::memcpy(cells_.data(), cells, cells_.size());
}
void zuRSetupRecordTableVKD::getCells(std::uint8_t* cells) const {
    std::memcpy(cells, cells_.data(), cells_.size());
}
// The weekday is stored beside the cells and does not change which bytes are copied.
void zuRSetupRecordTableVKDEx::setCells(int firstChannel, const std::uint8_t* cells, int weekday) {
    first_channel_ = firstChannel;
    extra_ = weekday;
    std::memcpy(cells_.data(), cells, cells_.size());
}
// The second argument is ignored; the cells come out as they stand, whatever day is asked for.
void zuRSetupRecordTableVKDEx::getCells(std::uint8_t* cells, int) const {
    std::memcpy(cells, cells_.data(), cells_.size());
}
void zuRSetupRecordTableVKB::setCells(int firstChannel, const std::uint8_t* cells) {
    first_channel_ = firstChannel;
    std::memcpy(cells_.data(), cells, cells_.size());
}
void zuRSetupRecordTableVKB::getCells(std::uint8_t* cells) const {
    std::memcpy(cells, cells_.data(), cells_.size());
}
// Works like the VKB version; the two grids differ in the text rowLabel builds from
// first_channel_.
void zuRSetupRecordTableZEL::setCells(int firstChannel, const std::uint8_t* cells) {
    first_channel_ = firstChannel;
    std::memcpy(cells_.data(), cells, cells_.size());
}
void zuRSetupRecordTableZEL::getCells(std::uint8_t* cells) const {
    std::memcpy(cells, cells_.data(), cells_.size());
}

// --- Legend swatch ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuRSetupRecordIcon, CWnd)
ON_WM_PAINT()
ON_WM_CREATE()
END_MESSAGE_MAP()

int zuRSetupRecordIcon::OnCreate(LPCREATESTRUCT) {
    return Default() == -1 ? -1 : 0;
}

// Uses the same two colours as the cells of the grids, so the swatch matches them as a legend.
void zuRSetupRecordIcon::OnPaint() {
    CPaintDC dc(this);
    dc.FillSolidRect(0, 0, 11, 17, on_ ? grid_colour::on : grid_colour::off);
}
