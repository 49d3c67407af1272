/*
 * Draws a day's recordings as one bar per channel and turns presses and drags on the bars into
 * seconds of the day. apply_skin comes first, since it supplies the geometry, the rows, the window
 * and both off-screen surfaces; load then fills the rows from the recorder's slot map. Changes to
 * blocks, scroll or cursor only alter state and invalidate, and paint rebuilds the whole surface,
 * copies it to the window and adds the cursor last. Mouse input moves the cursor, then posts the
 * second under it to the parent. In most rectangles kept here, right and bottom hold a width and a
 * height, not edges.
 */
#include "timeclock.h"

#include "module_values.h"

#include "lang/text_format.h"
#include "xtime/zuXTime.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr int seconds_per_day = 86400;
// A quarter of an hour per slot, so 96 slots fill the day.
constexpr int slot_seconds = 900;
constexpr const WCHAR* clock_class = u"DurvTimeclock";

void register_class() {
    WNDCLASS wc{};
    // Registering the same class name twice fails, so a second clock uses the class already there.
    if (GetClassInfo(nullptr, clock_class, &wc))
        return;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = clock_class;
    RegisterClass(&wc);
}

// A colour record carries red, green and blue in its x, y and width fields.
COLORREF colour_of(const skin_layout_record& r) {
    return RGB(r.x, r.y, r.width);
}

// Right and bottom receive the width and height unchanged, so users of these rectangles add left
// or top to get an edge.
RECT rect_of(const skin_layout_record& r) {
    return RECT{r.x, r.y, r.width, r.height};
}

// x of a second on a bar: the bar's share of the day, rounded down.
int bar_x(int bar_width, int bar_left, int second) {
    // With a bar 720 wide at left 10, second 899 gives 7.49, rounded down to 7, so x is 17.
    return static_cast<int>(std::floor(static_cast<double>(bar_width) / seconds_per_day * second)) + bar_left;
}

void outlined_box(HDC dc, const RECT& r, COLORREF fill, COLORREF frame) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, frame);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The old pen and brush go back first, because GDI objects must not be deleted while selected
    // into a device context.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

} // namespace

// --- rows ------------------------------------------------------------------------------------------

void timeclock_row::add_block(int start, int end) {
    auto block = std::make_unique<timeclock_block>();
    block->start = start;
    block->end = end;
    // The block's copy of the geometry dates from this moment; draw uses the row's own values, so
    // a new skin moves existing blocks too.
    block->bar_width = bar_width;
    block->bar_left = bar_left;
    blocks_.push_back(std::move(block));
}

// Paints from the back forwards: boxes, then blocks, then hour marks. Rectangle fills its inside,
// so drawing the bar later would hide the blocks.
void timeclock_row::draw(HDC dc, int at, const timeclock_colours& c) const {
    const int right = bar_left + bar_width;
    // Rectangle leaves out its right and bottom edges. The extra pixel puts the lower frame line
    // at row_height, where the next row's upper line falls.
    outlined_box(dc, RECT{right, at, right + label_width, at + row_height + 1}, c.label_box, c.frame);

    HFONT font =
        CreateFont(15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Microsoft Sans Serif");
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c.label_text);
    TextOut(dc, right + 5, at - 1, label.c_str(), static_cast<int>(label.size()));
    SelectObject(dc, old_font);
    DeleteObject(font);

    outlined_box(dc, RECT{bar_left, at, right, at + row_height + 1}, c.bar, c.frame);

    HBRUSH block_brush = CreateSolidBrush(c.block);
    for (const auto& b : blocks_) {
        // Starting one pixel down and stopping before row_height keeps both frame lines visible,
        // as FillRect excludes the bottom edge.
        const RECT r{bar_x(bar_width, bar_left, b->start), at + 1, bar_x(bar_width, bar_left, b->end),
                     at + row_height};
        FillRect(dc, &r, block_brush);
    }
    DeleteObject(block_brush);

    // Hour marks with the surface's own pen.
    const int step = bar_width / 24;
    // Twenty-five marks close both ends of the day. The step is in whole pixels, so marks line up
    // with the blocks when the width is a multiple of 24: 720 gives 30.
    for (int k = 0; k <= 24; ++k) {
        MoveToEx(dc, bar_left + k * step, at, nullptr);
        LineTo(dc, bar_left + k * step, at + row_height);
    }
}

// --- the clock -------------------------------------------------------------------------------------

timeclock::~timeclock() {
    if (m_hWnd)
        DestroyWindow();
}

// May be called again to change skins. It fails if record 20100 is missing or the window can't be
// made. Other missing geometry or colour records leave the former values, but a missing 20110
// counts as zero rows.
bool timeclock::apply_skin(CWnd* parent, std::uint32_t picture_index, skin_file& skin) {
    skin_layout_record r{};
    if (!skin.find_control(20100, r))
        return false;
    const RECT window{r.x, r.y, r.width, r.height}; // left, top, right, bottom
    if (skin.find_control(20101, r))
        face_dest_ = rect_of(r);
    if (skin.find_control(20102, r))
        face_src_ = rect_of(r);
    if (skin.find_control(20103, r))
        label_width_ = r.width;
    if (skin.find_control(20104, r))
        grid_ = rect_of(r);
    COLORREF* colours[] = {&colours_.bar, &colours_.block, &colours_.label_box, &colours_.label_text,
                           &colours_.frame};
    // Records 20105 to 20109 fill the array in its order, so reordering the array swaps colours.
    for (std::uint16_t i = 0; i < 5; ++i)
        if (skin.find_control(static_cast<std::uint16_t>(20105 + i), r))
            *colours[i] = colour_of(r);

    template_.label_width = label_width_;
    template_.bar_left = grid_.left;
    template_.top = grid_.top;
    template_.bar_width = grid_.right;
    template_.row_height = grid_.bottom;

    // A reload keeps the rows and their blocks and only takes the new geometry and count.
    int count = 0;
    if (skin.find_control(20110, r))
        count = r.x;
    if (static_cast<int>(rows_.size()) > count)
        rows_.resize(static_cast<std::size_t>(count));
    while (static_cast<int>(rows_.size()) < count)
        rows_.push_back(std::make_unique<timeclock_row>());
    for (auto& row : rows_) {
        row->label_width = template_.label_width;
        row->bar_left = template_.bar_left;
        row->top = template_.top;
        row->bar_width = template_.bar_width;
        row->row_height = template_.row_height;
    }
    relabel();
    // The inner max keeps the upper limit from going below zero when fewer rows exist than fit,
    // which std::clamp requires.
    first_row_ = std::clamp(first_row_, 0, std::max(0, count - visible_rows));

    if (skin.find_control(20111, r))
        cursor_.top = r.y;
    if (skin.find_control(20112, r))
        cursor_.mask = rect_of(r);
    if (skin.find_control(20113, r))
        cursor_.picture = rect_of(r);
    if (skin.find_control(20114, r))
        surface_rect_ = RECT{r.x, r.y, r.width, r.height};

    // The skin gives this window as edges, while MoveWindow below needs width and height.
    window_rect_ = RECT{window.left, window.top, window.right - window.left, window.bottom - window.top};
    if (!m_hWnd) {
        register_class();
        if (!CreateEx(0, clock_class, u"", WS_CHILD | WS_VISIBLE, window, parent, timeclock_id))
            return false;
    } else {
        MoveWindow(window.left, window.top, window_rect_.right, window_rect_.bottom);
    }
    work_.create(m_hWnd, &surface_rect_);
    picture_.create(m_hWnd, &surface_rect_);
    if (picture_.dc())
        skin.draw_image(picture_index, picture_.dc());
    cursor_.source = &picture_;
    for (auto& row : rows_)
        row->picture = &picture_;

    // A bar without width has no day to show.
    ShowWindow(grid_.right > 0 ? SW_SHOW : SW_HIDE);
    Invalidate(TRUE);
    return true;
}

// Channel numbers shown start at 1. The 20103 here is a language text, separate from the skin
// record of that number.
void timeclock::relabel() {
    const std::u16string text = language_text(20103);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->label = lang::format_text(text, {static_cast<int>(i) + 1});
}

// The map holds slot_count bytes per channel, one channel after another. A null map or a count of
// zero or less changes nothing, and rows beyond the map's channels keep their blocks.
void timeclock::load(const std::uint8_t* map, int channels, int slot_count) {
    if (!map || channels <= 0 || slot_count <= 0)
        return;
    const int rows = std::min(channels, row_count());
    for (int i = 0; i < rows; ++i) {
        timeclock_row& row = *rows_[static_cast<std::size_t>(i)];
        row.clear();
        const std::uint8_t* slot = map + static_cast<std::size_t>(i) * static_cast<std::size_t>(slot_count);
        // Each non-zero byte becomes its own block, with neighbours not merged. Slot 4 covers
        // seconds 3600 to 4499, and slot 95 ends at 86399.
        for (int k = 0; k < slot_count; ++k)
            if (slot[k])
                row.add_block(slot_seconds * k, slot_seconds * k + slot_seconds - 1);
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

void timeclock::clear() {
    for (auto& row : rows_)
        row->clear();
    if (m_hWnd)
        Invalidate(FALSE);
}

// Takes the seconds elapsed since local midnight, then corrects them to what a wall clock shows,
// because the bars are laid out by clock time.
int timeclock::second_of_day(std::int32_t time, int zone, int dst) {
    zuXTime clock;
    clock.setTimezone(zone, dst);
    std::tm day{};
    clock.toTime(time, day, zuXTime::TIME_DAY_START);
    const std::int32_t midnight = clock.toTime(day, zuXTime::TIME_EXACT);
    int s = time - midnight;
    // Seconds since midnight differ from the wall clock by the hour the change adds or takes away.
    const zuXTime::eDstPos pos = clock.getDstPos(time);
    // If clocks jump from 02:00 to 03:00, 04:00 comes only 10800 seconds after midnight; adding
    // 3600 gives 14400.
    if (pos == zuXTime::DST_POS_BEGIN && clock.isDstArea(time)) {
        s += 3600;
    } else if (pos == zuXTime::DST_POS_END && !clock.isDstArea(time)) {
        std::tm local{};
        clock.toTime(time, local, zuXTime::TIME_EXACT);
        // 82800 is the same hour taken away plus a whole day, which keeps a small count from
        // turning negative.
        s += local.tm_hour == 0 ? 82800 : -3600;
    }
    return s;
}

int timeclock::x_of_second(int second) const {
    return bar_x(grid_.right, grid_.left, second);
}

// Returns -1 left of the bar or when it has no width. On a bar 1000 wide, one pixel in gives 86.
// The right edge would compute to 86400, so it is pinned to the last second; points further right
// are not limited, and callers test in_grid first.
int timeclock::second_of_x(int x) const {
    const int d = x - grid_.left;
    if (grid_.right <= 0 || d < 0)
        return -1;
    if (d == grid_.right)
        return seconds_per_day - 1;
    return static_cast<int>(d / (static_cast<double>(grid_.right) / seconds_per_day));
}

// Moves the cursor without calling notify, so showing the playing time doesn't send a seek back to
// the parent.
void timeclock::set_time(std::int32_t time, int zone, int dst) {
    move_cursor(x_of_second(second_of_day(time, zone, dst)));
}

void timeclock::scroll_up(int n) {
    first_row_ = std::max(0, first_row_ - n);
    if (m_hWnd)
        Invalidate(TRUE);
}

void timeclock::scroll_down(int n) {
    // The outer max holds the first row at 0 when all rows fit at once.
    first_row_ = std::max(0, std::min(first_row_ + n, row_count() - visible_rows));
    if (m_hWnd)
        Invalidate(TRUE);
}

// Works on a copy made for each paint, so the skin's own colours stay unchanged in colours_.
timeclock_colours timeclock::effective_colours() const {
    timeclock_colours c = colours_;
    switch (values().company_code) {
        case 71:
            c.bar = RGB(255, 255, 255);
            c.block = RGB(0, 80, 160);
            break;
        case 33:
        case 233:
            c.block = RGB(150, 213, 245);
            break;
        default:
            break;
    }
    return c;
}

// Includes the right and bottom edges, unlike in_region, so a press on the bar's very end can
// select the last second.
bool timeclock::in_grid(POINT p) const {
    return p.x >= grid_.left && p.x <= grid_.left + grid_.right && p.y >= grid_.top &&
           p.y <= grid_.top + visible_rows * grid_.bottom;
}

bool timeclock::in_region(POINT p) const {
    const bool in_face = p.x >= face_dest_.left && p.x < face_dest_.left + face_dest_.right &&
                         p.y >= face_dest_.top && p.y < face_dest_.top + face_dest_.bottom;
    const bool in_rows = p.x >= grid_.left && p.x < grid_.left + grid_.right + label_width_ &&
                         p.y >= grid_.top && p.y < grid_.top + visible_rows * grid_.bottom;
    return in_face || in_rows;
}

void timeclock::compose() {
    HDC dc = work_.dc();
    if (!dc)
        return;
    if (picture_.dc())
        StretchBlt(dc, face_dest_.left, face_dest_.top, face_dest_.right, face_dest_.bottom, picture_.dc(),
                   face_src_.left, face_src_.top, face_src_.right, face_src_.bottom, SRCCOPY);
    const timeclock_colours c = effective_colours();
    const int last = std::min(first_row_ + visible_rows, row_count());
    // Rows are placed relative to first_row_, so the first visible one always sits at the grid's
    // top.
    for (int i = std::max(0, first_row_); i < last; ++i)
        rows_[static_cast<std::size_t>(i)]->draw(dc, grid_.top + (i - first_row_) * grid_.bottom, c);
}

void timeclock::draw_cursor(HDC dc) const {
    if (cursor_.last_x == never_drawn || !picture_.dc())
        return;
    const int w = cursor_.picture.right;
    const int h = cursor_.picture.bottom;
    const int left = cursor_.last_x - w / 2;
    // The mask is ANDed first to black out the cursor's shape, then the picture is ORed into the
    // hole; the reverse order would spoil the picture.
    BitBlt(dc, left, cursor_.top, w, h, picture_.dc(), cursor_.mask.left, cursor_.mask.top, SRCAND);
    BitBlt(dc, left, cursor_.top, w, h, picture_.dc(), cursor_.picture.left, cursor_.picture.top, SRCPAINT);
}

void timeclock::paint() {
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run even when nothing is copied, since an unvalidated window would
    // keep receiving WM_PAINT.
    HDC dc = BeginPaint(m_hWnd, &ps);
    compose();
    if (IsWindowEnabled() && work_.dc()) {
        // Only the region shows: the face and the rows with their labels.
        const int gx = grid_.left, gy = grid_.top;
        // One pixel more each way takes in the closing frame lines.
        const int gw = grid_.right + label_width_ + 1, gh = visible_rows * grid_.bottom + 1;
        BitBlt(dc, face_dest_.left, face_dest_.top, face_dest_.right, face_dest_.bottom, work_.dc(),
               face_dest_.left - surface_rect_.left, face_dest_.top - surface_rect_.top, SRCCOPY);
        BitBlt(dc, gx, gy, gw, gh, work_.dc(), gx - surface_rect_.left, gy - surface_rect_.top, SRCCOPY);
        // The cursor goes straight onto the window and not into work_, so the next copy wipes its
        // old position.
        draw_cursor(dc);
    }
    EndPaint(m_hWnd, &ps);
}

void timeclock::move_cursor(int x) {
    cursor_.last_x = x;
    if (m_hWnd)
        Invalidate(FALSE);
}

// Reads the cursor's position, so move_cursor must run first. The flag is 1 for a press and 0 for
// a drag.
void timeclock::notify(int seek_flag) {
    const int second = second_of_x(cursor_.last_x);
    if (second < 0)
        return;
    if (CWnd* parent = GetParent())
        parent->PostMessage(pm_timeline_seek, static_cast<WPARAM>(second), seek_flag);
}

LRESULT timeclock::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The casts to short keep the sign: with the mouse captured, points left of or above the
    // window are negative.
    const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    switch (msg) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
            if (!in_region(p))
                return 0;
            // Capture brings the button's release here even outside the window; without it
            // dragging could stay set.
            SetCapture();
            if (in_grid(p)) {
                move_cursor(p.x);
                cursor_.dragging = 1;
                notify(1);
            } else {
                cursor_.dragging = 0;
            }
            break;
        case WM_MOUSEMOVE:
            // Outside the grid the cursor waits at its last place, and the drag resumes when the
            // mouse returns.
            if (cursor_.dragging == 1 && in_grid(p)) {
                move_cursor(p.x);
                notify(0);
            }
            break;
        case WM_LBUTTONUP:
            ReleaseCapture();
            cursor_.dragging = 0;
            break;
        default:
            break;
    }
    return CWnd::WindowProc(msg, wp, lp);
}

} // namespace app
