/*
 * Draws strips of 24 hours on which the user drags to mark a range, for several families of
 * settings. The base class turns mouse positions into hours, keeps the marked range after the
 * release and posts WM_SETUP_STRIP_CHANGED to its parent. Derived classes hold the settings bytes:
 * putting an entry writes it across the marked hours, getting one reads the first marked hour. At
 * paint time the base asks the derived sameHour which hours are equal and gives equal hours one
 * colour. The block setters do not repaint, so the caller has to invalidate the strip.
 */
#include "setup/record_strips.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const WCHAR* FACE = u"Microsoft Sans Serif";
constexpr int HOURS = 24;
constexpr int ROWS = 4;
// Seven days of WEEK_DAY bytes; a day is 24 hours of 8-byte entries, which makes 192.
constexpr int WEEK_ROW = 1344;
constexpr int WEEK_DAY = 192;
constexpr int VKD_ENTRY = 8;
constexpr int VKD_COMPARED = 5; // bytes 0 to 4 of a VKD entry decide its group
constexpr int ENTRY4 = 4;

// The weekly strip's colours, group by group.
constexpr COLORREF weekly_palette[24] = {
    RGB(0, 186, 255),   RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128), RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),   RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(128, 0, 128),   RGB(0, 255, 255),   RGB(0, 128, 192), RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),   RGB(0, 128, 128),
    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(128, 128, 0),   RGB(255, 0, 128)};

// Rows of the group's channels: the record pages may pass a channel's number (0, 4, 8, 12).
int row_of(int row) {
    // Channel 8 gives row 0 and channel 5 gives row 1. Adding ROWS before the second modulo keeps
    // negative input in range: -1 % 4 is -1 in C++, which becomes 3.
    return ((row % ROWS) + ROWS) % ROWS;
}

bool valid_day(int day) {
    return day >= 0 && day < 7;
}

// The QX and VKA strips' hour labels: 13-pixel cells, at least 2 pixels apart.
constexpr int LABEL_HEIGHT = 13;
constexpr int LABEL_GAP = 2;

// The caller owns the font and must delete it after selecting it out of the device context.
HFONT label_font() {
    return CreateFont(LABEL_HEIGHT, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, FACE);
}

CString hour_text(int hour) {
    CString text;
    text.Format(u"%d", hour);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupRecordPropertyBase, CWnd)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_PAINT()
END_MESSAGE_MAP()

zuRSetupRecordPropertyBase::zuRSetupRecordPropertyBase(family f) : family_(f) {
    // The QX and VKA strips write their hour labels inside the band, so it starts at the top. The
    // others keep the upper 18 pixels free for the hour marks and draw the band below them.
    const bool one_band = f == family::qx || f == family::vka;
    rect_ = one_band ? CRect(0, 0, 242, 18) : CRect(0, 18, 242, 36);
}

zuRSetupRecordPropertyBase::~zuRSetupRecordPropertyBase() {
    if (mem_dc_.GetSafeHdc()) {
        // A bitmap must not be deleted while it is selected into a device context, so the original
        // one goes back in first.
        if (old_bitmap_)
            mem_dc_.SelectObject(old_bitmap_);
        mem_dc_.DeleteDC();
    }
    mem_bitmap_.DeleteObject();
    if (m_hWnd)
        DestroyWindow();
}

int zuRSetupRecordPropertyBase::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1)
        return -1;
    CClientDC dc(this);
    mem_dc_.CreateCompatibleDC(&dc);
    const bool wide = family_ == family::qx || family_ == family::vka;
    // Made compatible with the window's context, because a fresh memory context is monochrome. The
    // height of 36 covers both band positions, and drawing beyond the bitmap's width is lost.
    mem_bitmap_.CreateCompatibleBitmap(&dc, wide ? 800 : 400, 36);
    old_bitmap_ = mem_dc_.SelectObject(static_cast<HGDIOBJ>(mem_bitmap_));
    return 0;
}

// With 10-pixel columns and the band at x 0, x = 57 gives hour 5. Positions outside the strip,
// which occur while the mouse is captured, are clamped: x = 500 gives 50 and becomes 23.
int zuRSetupRecordPropertyBase::hourAt(int x) const {
    const int cw = columnWidth();
    const int h = cw >= 1 ? (x - rect_.left) / cw : 0;
    return std::clamp(h, 0, HOURS - 1);
}

void zuRSetupRecordPropertyBase::OnLButtonDown(UINT, CPoint point) {
    // Capture keeps moves and the release coming to this window when the mouse leaves it during a
    // drag.
    SetCapture();
    dragging_ = true;
    sel_start_ = sel_end_ = hourAt(point.x);
    Invalidate(TRUE);
}

void zuRSetupRecordPropertyBase::OnMouseMove(UINT, CPoint point) {
    if (!dragging_)
        return;
    sel_end_ = hourAt(point.x);
    Invalidate(TRUE);
}

void zuRSetupRecordPropertyBase::OnLButtonUp(UINT, CPoint point) {
    ReleaseCapture();
    dragging_ = false;
    sel_end_ = hourAt(point.x);
    Invalidate(TRUE);
    // Posted, so the parent reads the selection after this handler is done. The message carries
    // the window handle and the object pointer; a parent that uses the pointer needs the strip to
    // be still alive.
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_SETUP_STRIP_CHANGED, reinterpret_cast<WPARAM>(m_hWnd),
                      reinterpret_cast<LPARAM>(this));
}

// block points at hour 0 of one row and stride is the distance between hours. With hours 3 to 5
// marked and a stride of 8, the entry lands at offsets 24, 32 and 40.
void zuRSetupRecordPropertyBase::putAcross(std::uint8_t* block, int stride, const std::uint8_t* entry,
                                           int size) const {
    for (int h = getSelFirst(); h <= getSelLast(); ++h)
        std::memcpy(block + h * stride, entry, static_cast<size_t>(size));
}

// Groups are numbered in order of first appearance: settings A, A, B, A give 0, 0, 1, 0. Comparing
// with one representative per group is enough because sameHour tests equality of bytes. There can
// be at most 24 groups, one per hour.
void zuRSetupRecordPropertyBase::numberGroups() {
    // Fresh numbering at every paint: each hour joins the first earlier group it equals.
    std::vector<int> representative;
    for (int h = 0; h < HOURS; ++h) {
        int g = -1;
        for (size_t k = 0; k < representative.size(); ++k) {
            if (sameHour(representative[k], h)) {
                g = static_cast<int>(k);
                break;
            }
        }
        if (g < 0) {
            g = static_cast<int>(representative.size());
            representative.push_back(h);
        }
        group_of_[static_cast<size_t>(h)] = g;
    }
    group_count_ = static_cast<int>(representative.size());
}

// The shade darkens with the group number while the hue cycles through three. Group 4 gives v =
// 255 - 1020 / 24 = 255 - 42 = 213 and 4 % 3 = 1, so RGB(213, 0, 213). Group 23 still has v = 11,
// so no group turns black.
COLORREF zuRSetupRecordPropertyBase::groupColour(int g) const {
    if (g < 0 || g >= HOURS)
        return RGB(0, 0, 0);
    if (family_ == family::vkd_weekly)
        return weekly_palette[g];
    const auto v = static_cast<BYTE>(255 - (g * 255) / 24);
    switch (g % 3) {
        case 0:
            return RGB(0, v, v);
        case 1:
            return RGB(v, 0, v);
        default:
            return RGB(v, v, 0);
    }
}

// Chooses which hours get a label and where, without drawing. The result is empty for families
// that use the fixed marks and for strips too narrow for a one-pixel column.
std::vector<zuRSetupRecordPropertyBase::hour_label> zuRSetupRecordPropertyBase::hourLabels() const {
    std::vector<hour_label> labels;
    const int cw = columnWidth();
    if ((family_ != family::qx && family_ != family::vka) || cw < 1)
        return labels;
    // A memory context is enough to measure text, so no window is needed here. It has to use the
    // font OnPaint draws with, or the rectangles would not fit the texts.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = label_font();
    HGDIOBJ old_font = SelectObject(dc, font);
    std::vector<SIZE> sizes(HOURS);
    for (int h = 0; h < HOURS; ++h) {
        const CString text = hour_text(h);
        GetTextExtentPoint32(dc, text, text.GetLength(), &sizes[static_cast<size_t>(h)]);
    }
    SelectObject(dc, old_font);
    DeleteObject(font);
    DeleteDC(dc);
    // The fewest hours left out: every step-th hour from 0, with 24 leaving hour 0 alone.
    const int right = rect_.left + cw * HOURS + 2;
    for (int step : {1, 2, 3, 4, 6, 12, 24}) {
        labels.clear();
        bool apart = true;
        for (int h = 0; h < HOURS; h += step) {
            const SIZE size = sizes[static_cast<size_t>(h)];
            // Centred in its column, then pushed inwards so the first and last labels stay within
            // the strip.
            const int x = std::clamp(rect_.left + cw * h + 1 + (cw - static_cast<int>(size.cx)) / 2,
                                     static_cast<int>(rect_.left), right - static_cast<int>(size.cx));
            const CRect r(x, rect_.top + 2, x + size.cx, rect_.top + 2 + size.cy);
            // With 10-pixel columns from x 0 and two-digit texts 12 pixels wide, hour 10 covers
            // 100 to 112 and hour 11 starts at 110, so step 1 fails. At step 2 hour 12 starts at
            // 120, past 112 + 2, and the labels fit.
            if (!labels.empty() && r.left < labels.back().rect.right + LABEL_GAP)
                apart = false;
            labels.push_back({h, r});
        }
        if (apart)
            break;
    }
    return labels;
}

void zuRSetupRecordPropertyBase::OnPaint() {
    CPaintDC dc(this);
    // The paint context is created before this test, because its constructor validates the window;
    // otherwise WM_PAINT would keep coming back.
    if (!mem_dc_.GetSafeHdc())
        return;
    CDC& m = mem_dc_;
    const int cw = columnWidth();
    const int ch = rect_.bottom - rect_.top - 2;
    // Has to come before the cells are filled, since they take their colours from group_of_.
    numberGroups();
    m.FillSolidRect(&rect_, grid_colour::line);
    if (cw >= 1) {
        if (paintsCells()) {
            for (int h = 0; h < HOURS; ++h) {
                m.FillSolidRect(rect_.left + cw * h + 1, rect_.top + 1, cw, ch, grid_colour::line);
                // The colour is inset from the cell, which leaves a 2-pixel line between
                // neighbouring hours.
                m.FillSolidRect(rect_.left + cw * h + 2, rect_.top + 2, cw - 2, ch - 2,
                                groupColour(group_of_[static_cast<size_t>(h)]));
            }
        }
        // QX and VKA strips can hide the selection frame; the other families show it at every
        // paint.
        const bool framed = (family_ != family::qx && family_ != family::vka) || show_selection_;
        if (framed) {
            const int lo = getSelFirst(), hi = getSelLast();
            CPen pen(PS_SOLID, 1, grid_colour::selection);
            HGDIOBJ old_pen = m.SelectObject(static_cast<HGDIOBJ>(pen));
            // The hollow brush keeps the frame from covering the cell colours.
            HGDIOBJ old_brush = m.SelectStockObject(HOLLOW_BRUSH);
            const int x = rect_.left + cw * lo;
            const int span = cw * (hi - lo + 1);
            // Two one-pixel rectangles, one inside the other, make a frame 2 pixels wide. For
            // hours 2 to 4 with 10-pixel columns from x 0 the outer one runs from 20 to 52 and the
            // inner one from 21 to 51.
            m.Rectangle(x, rect_.top, x + span + 2, rect_.top + ch + 2);
            m.Rectangle(x + 1, rect_.top + 1, x + 1 + span, rect_.top + 1 + ch);
            // Brush and pen are put back before pen goes out of scope, as its destructor deletes
            // the pen.
            m.SelectObject(old_brush);
            m.SelectObject(old_pen);
        }
        dc.BitBlt(rect_.left, rect_.top, cw * HOURS + 2, rect_.bottom - rect_.top, &m, rect_.left, rect_.top,
                  SRCCOPY);
    }
    // Hour labels, straight on the screen.
    dc.SetBkMode(TRANSPARENT);
    // Drawn after the copy from memory, which would otherwise cover the labels that lie on the
    // cells.
    if (family_ == family::qx || family_ == family::vka) {
        HFONT font = label_font();
        HGDIOBJ old_font = dc.SelectObject(font);
        for (const hour_label& label : hourLabels()) {
            const CString text = hour_text(label.hour);
            dc.TextOut(label.rect.left, label.rect.top, text, text.GetLength());
        }
        dc.SelectObject(old_font);
        DeleteObject(font);
    } else {
        // hour is the column whose left edge the text starts at, so with 10-pixel columns the text
        // 18 starts at x 170.
        const struct {
            int hour;
            const WCHAR* text;
        } marks[] = {{0, u"0"}, {6, u"6"}, {11, u"12"}, {17, u"18"}, {23, u"24"}};
        for (const auto& mk : marks)
            dc.TextOut(rect_.left + mk.hour * cw, 0, mk.text,
                       static_cast<int>(std::char_traits<char16_t>::length(mk.text)));
    }
}

// --- QX -------------------------------------------------------------------------------------------

zuRSetupRecordPropertyQX::zuRSetupRecordPropertyQX()
    : zuRSetupRecordPropertyBase(family::qx), schedule_(QX_SCHEDULE_SIZE), alarm_(QX_SCHEDULE_SIZE),
      block_(QX_RECORD_BLOCK_SIZE) {}

// The put functions copy the bytes and leave the marks alone; src must hold the full size of the
// block. The set functions copy through them and then change the marks.
void zuRSetupRecordPropertyQX::putScheduleBlock(const std::uint8_t* src) {
    std::memcpy(schedule_.data(), src, schedule_.size());
}
void zuRSetupRecordPropertyQX::getScheduleBlock(std::uint8_t* out) const {
    std::memcpy(out, schedule_.data(), schedule_.size());
}
// Marks the schedule and takes the mark from the alarm block.
void zuRSetupRecordPropertyQX::setScheduleBlock(const std::uint8_t* src) {
    putScheduleBlock(src);
    schedule_marked_ = true;
    alarm_marked_ = false;
}
void zuRSetupRecordPropertyQX::putAlarmBlock(const std::uint8_t* src) {
    std::memcpy(alarm_.data(), src, alarm_.size());
}
void zuRSetupRecordPropertyQX::getAlarmBlock(std::uint8_t* out) const {
    std::memcpy(out, alarm_.data(), alarm_.size());
}
void zuRSetupRecordPropertyQX::setAlarmBlock(const std::uint8_t* src) {
    putAlarmBlock(src);
    schedule_marked_ = alarm_marked_ = false;
}
void zuRSetupRecordPropertyQX::putBlock(const std::uint8_t* src) {
    std::memcpy(block_.data(), src, block_.size());
}
void zuRSetupRecordPropertyQX::getBlock(std::uint8_t* out) const {
    std::memcpy(out, block_.data(), block_.size());
}
void zuRSetupRecordPropertyQX::setBlock(const std::uint8_t* src) {
    putBlock(src);
    schedule_marked_ = alarm_marked_ = false;
}

// --- VKA ------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuRSetupRecordPropertyVKA, zuRSetupRecordPropertyBase)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

zuRSetupRecordPropertyVKA::zuRSetupRecordPropertyVKA()
    : zuRSetupRecordPropertyBase(family::vka), e308_(HOURS * 308), e160_(HOURS * 160), e564_(HOURS * 564) {}

void zuRSetupRecordPropertyVKA::OnLButtonDown(UINT flags, CPoint point) {
    // A press shows the selection again after setHighlight(0).
    show_selection_ = true;
    zuRSetupRecordPropertyBase::OnLButtonDown(flags, point);
}

// The first argument is ignored: the entry comes from the first marked hour, and out must have
// room for 564 bytes.
void zuRSetupRecordPropertyVKA::getEntry564(int, std::uint8_t* out) const {
    std::memcpy(out, e564_.data() + getSelFirst() * 564, 564);
}
void zuRSetupRecordPropertyVKA::getEntry160(int, std::uint8_t* out) const {
    std::memcpy(out, e160_.data() + getSelFirst() * 160, 160);
}
void zuRSetupRecordPropertyVKA::getEntry308(int, std::uint8_t* out) const {
    std::memcpy(out, e308_.data() + getSelFirst() * 308, 308);
}
// Setting a block also makes it the one sameHour compares, so the block set last decides the
// colours.
void zuRSetupRecordPropertyVKA::setBlock564(const std::uint8_t* src) {
    std::memcpy(e564_.data(), src, e564_.size());
    marked_ = marked::e564;
}
void zuRSetupRecordPropertyVKA::setBlock160(const std::uint8_t* src) {
    std::memcpy(e160_.data(), src, e160_.size());
    marked_ = marked::e160;
}
void zuRSetupRecordPropertyVKA::setBlock308(const std::uint8_t* src) {
    std::memcpy(e308_.data(), src, e308_.size());
    marked_ = marked::e308;
}
void zuRSetupRecordPropertyVKA::copyBlock564(std::uint8_t* out) const {
    std::memcpy(out, e564_.data(), e564_.size());
}
void zuRSetupRecordPropertyVKA::copyBlock160(std::uint8_t* out) const {
    std::memcpy(out, e160_.data(), e160_.size());
}
void zuRSetupRecordPropertyVKA::copyBlock308(std::uint8_t* out) const {
    std::memcpy(out, e308_.data(), e308_.size());
}

// Of the 308-byte and 564-byte entries just the first 100 and 148 bytes count, so hours that
// differ further on still share a colour. The 160-byte entries are compared whole.
bool zuRSetupRecordPropertyVKA::sameHour(int a, int b) const {
    switch (marked_) {
        case marked::e308:
            return std::memcmp(&e308_[static_cast<size_t>(a * 308)], &e308_[static_cast<size_t>(b * 308)],
                               100) == 0;
        case marked::e160:
            return std::memcmp(&e160_[static_cast<size_t>(a * 160)], &e160_[static_cast<size_t>(b * 160)],
                               160) == 0;
        case marked::e564:
            return std::memcmp(&e564_[static_cast<size_t>(a * 564)], &e564_[static_cast<size_t>(b * 564)],
                               148) == 0;
        // With no block marked, the hours count as equal and form a single group.
        default:
            return true;
    }
}

// --- VKD weekly -----------------------------------------------------------------------------------

zuRSetupRecordPropertyVKDWeekly::zuRSetupRecordPropertyVKDWeekly()
    : zuRSetupRecordPropertyBase(family::vkd_weekly), block_(VKD_WEEKLY_BLOCK_SIZE, 0) {}

// The block is ordered by row, then day, then hour: row 2, day 3, hour 5 starts at 2688 + 576 + 40
// = 3304. A day outside 0 to 6 is ignored.
void zuRSetupRecordPropertyVKDWeekly::putEntry(int row, const std::uint8_t* entry, int day) {
    if (valid_day(day))
        putAcross(block_.data() + row_of(row) * WEEK_ROW + day * WEEK_DAY, VKD_ENTRY, entry, VKD_ENTRY);
}
// Leaves out unchanged when the day is outside 0 to 6, so the caller should give it a defined
// value first.
void zuRSetupRecordPropertyVKDWeekly::getEntry(int row, std::uint8_t* out, int day) const {
    if (valid_day(day))
        std::memcpy(out, block_.data() + row_of(row) * WEEK_ROW + day * WEEK_DAY + getSelFirst() * VKD_ENTRY,
                    VKD_ENTRY);
}
void zuRSetupRecordPropertyVKDWeekly::setShownDay(int day) {
    if (valid_day(day))
        day_ = day;
}
// Copies from the given row and day through to the end of the block, not just one day, so src must
// hold that many bytes. Row 1, day 2 starts at 1344 + 384 = 1728.
void zuRSetupRecordPropertyVKDWeekly::setDay(int row, const std::uint8_t* src, int day) {
    if (!valid_day(day))
        return;
    const int start = row_of(row) * WEEK_ROW + day * WEEK_DAY;
    std::memcpy(block_.data() + start, src, static_cast<size_t>(VKD_WEEKLY_BLOCK_SIZE - start));
    day_ = day;
}
// The counterpart of setDay with a row: out must have room for everything from that row and day to
// the end of the block.
void zuRSetupRecordPropertyVKDWeekly::copyDay(int row, std::uint8_t* out, int day) const {
    if (!valid_day(day))
        return;
    const int start = row_of(row) * WEEK_ROW + day * WEEK_DAY;
    std::memcpy(out, block_.data() + start, static_cast<size_t>(VKD_WEEKLY_BLOCK_SIZE - start));
}
// Replaces the whole block whatever the day; an invalid day merely leaves the shown day as it was.
void zuRSetupRecordPropertyVKDWeekly::setDay(const std::uint8_t* src, int day) {
    std::memcpy(block_.data(), src, block_.size());
    setShownDay(day);
}
void zuRSetupRecordPropertyVKDWeekly::copyDay(std::uint8_t* out, int) const {
    std::memcpy(out, block_.data(), block_.size());
}
// Two hours match when they agree in all four rows of the shown day, so a difference in one
// channel is enough to split a group. Other days have no influence on the colours.
bool zuRSetupRecordPropertyVKDWeekly::sameHour(int a, int b) const {
    if (!valid_day(day_))
        return true;
    for (int r = 0; r < ROWS; ++r) {
        const std::uint8_t* d = block_.data() + r * WEEK_ROW + day_ * WEEK_DAY;
        if (std::memcmp(d + a * VKD_ENTRY, d + b * VKD_ENTRY, VKD_COMPARED) != 0)
            return false;
    }
    return true;
}

// --- VKD daily ------------------------------------------------------------------------------------

zuRSetupRecordPropertyVKDDaily::zuRSetupRecordPropertyVKDDaily()
    : zuRSetupRecordPropertyBase(family::vkd_daily), block_(VKD_DAILY_BLOCK_SIZE, 0) {}

// As in the weekly strip but without the day level: row 1, hour 4 starts at 192 + 32 = 224.
void zuRSetupRecordPropertyVKDDaily::putEntry(int row, const std::uint8_t* entry) {
    putAcross(block_.data() + row_of(row) * WEEK_DAY, VKD_ENTRY, entry, VKD_ENTRY);
}
void zuRSetupRecordPropertyVKDDaily::getEntry(int row, std::uint8_t* out) const {
    std::memcpy(out, block_.data() + row_of(row) * WEEK_DAY + getSelFirst() * VKD_ENTRY, VKD_ENTRY);
}
void zuRSetupRecordPropertyVKDDaily::setBlock(const std::uint8_t* src) {
    std::memcpy(block_.data(), src, block_.size());
}
void zuRSetupRecordPropertyVKDDaily::copyBlock(std::uint8_t* out) const {
    std::memcpy(out, block_.data(), block_.size());
}
// The last three bytes of an entry are left out of the comparison, so they can differ within one
// colour.
bool zuRSetupRecordPropertyVKDDaily::sameHour(int a, int b) const {
    for (int r = 0; r < ROWS; ++r) {
        const std::uint8_t* d = block_.data() + r * WEEK_DAY;
        if (std::memcmp(d + a * VKD_ENTRY, d + b * VKD_ENTRY, VKD_COMPARED) != 0)
            return false;
    }
    return true;
}

// --- VKB and ZEL ----------------------------------------------------------------------------------

zuRSetupRecordPropertyEntry4::zuRSetupRecordPropertyEntry4(family f)
    : zuRSetupRecordPropertyBase(f), block_(ENTRY4_BLOCK_SIZE, 0) {}

// A row takes 24 * 4 = 96 bytes, so row 3, hour 10 starts at 288 + 40 = 328. Row and channel
// numbers both work, as row_of reduces them.
void zuRSetupRecordPropertyEntry4::putEntry(int row, const std::uint8_t* entry) {
    putAcross(block_.data() + row_of(row) * HOURS * ENTRY4, ENTRY4, entry, ENTRY4);
}
void zuRSetupRecordPropertyEntry4::getEntry(int row, std::uint8_t* out) const {
    std::memcpy(out, block_.data() + row_of(row) * HOURS * ENTRY4 + getSelFirst() * ENTRY4, ENTRY4);
}
void zuRSetupRecordPropertyEntry4::setBlock(const std::uint8_t* src) {
    std::memcpy(block_.data(), src, block_.size());
}
void zuRSetupRecordPropertyEntry4::copyBlock(std::uint8_t* out) const {
    std::memcpy(out, block_.data(), block_.size());
}
// Here the whole 4-byte entry counts, in each of the four rows.
bool zuRSetupRecordPropertyEntry4::sameHour(int a, int b) const {
    for (int r = 0; r < ROWS; ++r) {
        const std::uint8_t* d = block_.data() + r * HOURS * ENTRY4;
        if (std::memcmp(d + a * ENTRY4, d + b * ENTRY4, ENTRY4) != 0)
            return false;
    }
    return true;
}
