/*
 * Keeps the state that the wall's back ends share and calls their hooks to put it on screen. The
 * table links 64 positions, which own a rectangle, with 64 tiles, which carry texts, selection,
 * zoom and a record; positions[p].tile and tiles[t].position must stay inverse to each other. A
 * public call usually passes begin_op, takes the recursive wall_lock_, changes the table and then
 * calls a hook. Picture draws first claim a numbered buffer, then look up rectangle and zoom under
 * the lock for the back end. The rest is GDI help for texts, outlines, captures and snapshot
 * files.
 */
#include "wall/zuDrawCore.h"

#include "media/image_encoder.h"

#include "ui/commdlg.h"
#include "win/file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace nZuLib::nZuDraw {
namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

bool in_table(int position) {
    return position >= 0 && position < wall_positions;
}

// Edges belong to no tile: of two tiles spanning 0 to 100 and 100 to 200, x = 100 hits neither.
// Tile rectangles count from the wall's corner, the point from the window's.
bool strictly_inside(const RECT& wall, const RECT& r, int x, int y) {
    return wall.left + r.left < x && x < wall.left + r.right && wall.top + r.top < y &&
           y < wall.top + r.bottom;
}

// Picture buffers at most; back ends with parallel draws make them as lanes are first used.
constexpr unsigned max_lanes = 64;

constexpr BYTE clip_lh_angles = 0x10;
constexpr BYTE ff_swiss = 0x20;

} // namespace

// Draws nothing yet: the derived constructor makes its surfaces and then calls start, as zuDDraw
// does. With parallel draws there are 64 lanes whatever pictureBuffers says; otherwise its value
// is held between 1 and 64.
zuDrawCore::zuDrawCore(HWND window, int pixelFormat, int division, unsigned pictureBuffers, const traits& t)
    : window_(window), division_(division), previous_division_(division), pixel_format_(pixelFormat),
      traits_(t), buffer_count_(t.parallel_draws ? max_lanes : std::clamp(pictureBuffers, 1u, max_lanes)),
      slots_(static_cast<std::ptrdiff_t>(buffer_count_)) {
    // At least one buffer: with none every drawPicture would wait forever on the slots.
    busy_flags_ = std::make_unique<std::atomic<bool>[]>(buffer_count_);
    RECT rc{0, 0, 0, 0};
    if (window_)
        GetClientRect(window_, &rc);
    wall_ = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    for (auto& tile : table_.tiles)
        tile.zoom = 1.0f;
    make_font();
}

zuDrawCore::~zuDrawCore() {
    if (font_)
        DeleteObject(font_);
}

// Needs a ready back end. setDivision meets its own division here, which would page on, but while
// no tile has a record rotate_locked moves nothing, so this comes down to a layout and a redraw.
void zuDrawCore::start(int division) {
    resetTiles(0, wall_white);
    setDivision(division, 0, 0, 1);
}

void zuDrawCore::finish() {
    resetTiles(0, wall_white);
}

void zuDrawCore::make_font() {
    HFONT old = font_;
    font_ = CreateFont(font_size_, 0, 0, 1, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, clip_lh_angles, 0, ff_swiss,
                       u"Microsoft Sans Serif");
    if (old)
        DeleteObject(old);
}

// Success wipes the last error, so set_error has to come after this call and after nested calls
// that pass through here, and a caller reads getLastError before asking anything else. The error
// is one value shared by the threads.
bool zuDrawCore::begin_op() {
    if (!ready_.load()) {
        last_error_.store(traits_.not_ready_code);
        return false;
    }
    last_error_.store(draw_ok);
    return true;
}

// Clears before presenting, so video areas stay blank until their next frames arrive. The lock may
// be taken again inside present, which the recursive mutex allows.
void zuDrawCore::redraw() {
    lock_t lk(wall_lock_);
    clear_composition();
    present();
}

// Refreshes the rectangles of the current page alone; positions beyond last_position_ keep old
// ones, which is why the draw paths test visibility before they use a rectangle.
void zuDrawCore::layout_visible() {
    if (!is_division(division_))
        return;
    const int w = wall_.right - wall_.left;
    const int h = wall_.bottom - wall_.top;
    for (int p = first_position_; p <= last_position_ && p < wall_positions; ++p)
        table_.positions[p].rect = layout_tile(division_, p, w, h);
}

// Draws with wall_lock_ held throughout, so back ends using this path draw one picture at a time;
// draw_in_lane is the path that lets draws overlap.
bool zuDrawCore::draw_in_slot(const tile_info* info, int position, int width, int height, const BYTE* picture,
                              const std::function<bool(int buffer, const RECT& dst, const RECT& src)>& draw) {
    // Declared first and so destroyed last: the buffer is free again before the slot lets another
    // caller in.
    picture_slot slot(*this);
    if (!in_table(position) || !picture || width <= 0 || height <= 0 || width > picture_max_width ||
        height > picture_max_height) {
        set_error(draw_not_drawn);
        return false;
    }
    const int index = take_buffer();
    if (index < 0) {
        set_error(draw_not_drawn);
        return false;
    }
    bool drawn = false;
    {
        lock_t lk(wall_lock_);
        const int tile = table_.positions[position].tile;
        const int shown_at = table_.tiles[tile].position;
        if (ready() && shown_at >= first_position_ && shown_at <= last_position_ &&
            (info == nullptr || table_.tiles[tile].info == info)) {
            auto& t = table_.tiles[tile];
            const RECT dst = table_.positions[position].rect;
            // zoom_source may write zoom_dx and zoom_dy back. A picture 640 wide at zoom 2 on a
            // tile 320 wide shows 320 columns starting at 160; an offset of 200 would reach 680,
            // so it is cut to 160 and the source runs from 320 to 640.
            const RECT src = zoom_source(width, height, dst.right - dst.left, dst.bottom - dst.top, t.zoom,
                                         t.zoom_dx, t.zoom_dy);
            drawn = draw(index, dst, src);
        }
    }
    give_buffer(index);
    if (!drawn)
        set_error(draw_not_drawn);
    return drawn;
}

// Works out the rectangles under wall_lock_ and then draws without it, so that streams can draw in
// parallel. The caller must have checked position. With video hidden the back end is not called,
// yet the result is still drawn.
zuDrawCore::lane_draw
zuDrawCore::draw_in_lane(const tile_info* info, int position, int width, int height,
                         const std::function<bool(int lane, const RECT& dst, const RECT& src)>& draw) {
    picture_slot slot(*this);
    const int lane = take_buffer();
    if (lane < 0)
        return lane_draw::failed;
    RECT dst{};
    RECT src{};
    bool show = false;
    std::shared_lock<std::shared_mutex> pixels;
    {
        lock_t lk(wall_lock_);
        const int tile = table_.positions[position].tile;
        const int shown_at = table_.tiles[tile].position;
        // A record that no longer sits at this position means the wall was paged or swapped since
        // the caller looked; its frame must not land in another stream's tile. A null info skips
        // that test.
        if (!ready() || shown_at < first_position_ || shown_at > last_position_ ||
            (info != nullptr && table_.tiles[tile].info != info)) {
            give_buffer(lane);
            return lane_draw::not_visible;
        }
        auto& t = table_.tiles[tile];
        dst = table_.positions[position].rect;
        src = zoom_source(width, height, dst.right - dst.left, dst.bottom - dst.top, t.zoom, t.zoom_dx,
                          t.zoom_dy);
        // The shared hold on the pixels begins before wall_lock_ ends. Otherwise an exclusive
        // holder could step in between and replace the surface that dst was worked out for.
        show = show_video_;
        if (show)
            pixels = std::shared_lock(pixels_gate_);
    }
    bool drawn = true;
    if (show) {
        // Two streams aimed at one position take turns; different positions go on side by side.
        std::lock_guard own(position_locks_[position]);
        drawn = draw(lane, dst, src);
    }
    if (pixels.owns_lock())
        pixels.unlock();
    give_buffer(lane);
    return drawn ? lane_draw::drawn : lane_draw::failed;
}

int zuDrawCore::take_buffer() {
    // The lowest free index wins, so higher lanes come into use when more draws overlap. The
    // exchange tests and claims the flag in one step, so two threads cannot get the same index.
    for (unsigned i = 0; i < buffer_count_; ++i) {
        bool expected = false;
        if (busy_flags_[i].compare_exchange_strong(expected, true))
            return static_cast<int>(i);
    }
    return -1;
}

void zuDrawCore::give_buffer(int index) {
    if (index >= 0 && static_cast<unsigned>(index) < buffer_count_)
        busy_flags_[index].store(false);
}

bool zuDrawCore::any_info() const {
    for (const auto& pos : table_.positions) {
        if (table_.tiles[pos.tile].info)
            return true;
    }
    return false;
}

// Moves tiles between positions while the rectangles stay put; the caller holds wall_lock_. A
// count of -1 restores tile i at position i, zero and other negatives do nothing, and larger
// counts wrap at 64, so 70 acts as 6. Nothing moves while no tile has a record.
void zuDrawCore::rotate_locked(int count, bool forward) {
    if (!any_info())
        return;
    auto& pos = table_.positions;
    if (count == -1) {
        for (int i = 0; i < wall_positions; ++i) {
            pos[i].tile = i;
            table_.tiles[i].position = i;
        }
        return;
    }
    if (count <= 0)
        return;
    const int steps = count % wall_positions;
    // A copy, because the loop below would otherwise read entries it has already replaced. Forward
    // by 16, position 0 takes the tile from 16 and position 50 the one from 2.
    int order[wall_positions];
    for (int i = 0; i < wall_positions; ++i)
        order[i] = pos[i].tile;
    // Forward moves every tile one position down (position 0's tile goes to 63), backward the reverse.
    for (int i = 0; i < wall_positions; ++i) {
        const int from =
            forward ? (i + steps) % wall_positions : (i - steps + wall_positions) % wall_positions;
        pos[i].tile = order[from];
        table_.tiles[pos[i].tile].position = i;
    }
}

// --- slots ---

bool zuDrawCore::setText(int position, int line, const WCHAR* text, COLORREF colour) {
    return setTextFor(nullptr, position, line, text, colour);
}

bool zuDrawCore::drawPicture(int position, int width, int height, const BYTE* picture, int bpp) {
    return drawPictureFor(nullptr, position, width, height, picture, bpp);
}

bool zuDrawCore::setTextFor(const tile_info* info, int position, int line, const WCHAR* text,
                            COLORREF colour) {
    if (!begin_op())
        return false;
    if (!in_table(position) || line < 0 || line >= text_lines) {
        set_error(draw_not_drawn);
        return false;
    }
    lock_t lk(wall_lock_);
    auto& tile = table_.tiles[table_.positions[position].tile];
    if (info != nullptr && tile.info != info) {
        set_error(draw_not_drawn);
        return false;
    }
    // Cut to the line's 63 units, always terminated.
    char16_t cut[text_line_units] = {};
    for (int i = 0; text && i < text_line_units - 1 && text[i]; ++i)
        cut[i] = text[i];
    // The zero fill of cut lets memcmp compare the whole line, and a null text leaves cut empty,
    // which clears the line. With this trait an unchanged text does not reach the hook.
    if (traits_.keep_text_when_unchanged && tile.text_colour[line] == colour &&
        std::memcmp(tile.text[line], cut, sizeof cut) == 0)
        return true;
    std::memcpy(tile.text[line], cut, sizeof cut);
    tile.text_colour[line] = colour;
    after_text_change(position);
    return true;
}

void zuDrawCore::updateOverlay() {
    begin_op();
}

void zuDrawCore::setViewport(int x, int y, int width, int height) {
    if (!begin_op())
        return;
    if (width <= 0 || height <= 0) {
        set_error(draw_bad_size);
        return;
    }
    lock_t lk(wall_lock_);
    wall_ = RECT{x, y, x + width, y + height};
    if (rebuild_composition())
        layout_visible();
}

// Keeps the size, so neither the composition nor the tile rectangles have to change: those count
// from the wall's corner.
void zuDrawCore::moveViewport(int x, int y) {
    if (!begin_op())
        return;
    lock_t lk(wall_lock_);
    const int w = wall_.right - wall_.left;
    const int h = wall_.bottom - wall_.top;
    wall_ = RECT{x, y, x + w, y + h};
}

int zuDrawCore::getPixelFormat() {
    return pixel_format_;
}

HWND zuDrawCore::getWindow() {
    return window_;
}

int zuDrawCore::tileCount(int type) {
    if (traits_.tile_count_checks_ready && !begin_op())
        return -1;
    return tile_count_of(type);
}

int zuDrawCore::currentTileCount() {
    return tileCount(division_);
}

// Switches the grid, or pages on when type is the current one. Entering the single view rotates
// the chosen tile to position 0, and leaving it rotates back by single_position_, so the earlier
// order returns. With keep 0 the order ends as tile i at position i, which undoes paging too; the
// single view forces keep to 1 since that would lose its tile.
void zuDrawCore::setDivision(int type, int position, int keep, int redraw_wall) {
    if (!begin_op())
        return;
    lock_t lk(wall_lock_);
    if (type == div_single)
        keep = 1;
    const int tiles = tile_count_of(type);
    if (is_division(type)) {
        first_position_ = 0;
        last_position_ = tiles - 1;
    }
    if (type == division_) {
        // The same division again shows the next page; a page that shows tile 63 is followed by
        // the page that starts at tile 0.
        int step = tiles;
        // Paging from tile 0 with 9 tiles, the eighth page starts at tile 63, found at p = 0, so
        // the step is 1 and tile 0 comes next. With 16 tiles the fourth page has tile 63 at p = 15
        // and the step stays 16.
        for (int p = 0; p < tiles && p < wall_positions; ++p) {
            if (table_.positions[p].tile == wall_positions - 1) {
                step = p + 1;
                break;
            }
        }
        rotate_locked(step, true);
    } else if (type == div_single) {
        if (position == -1)
            position = firstSelected();
        single_position_ = position;
        rotate_locked(position, true);
    } else {
        rotate_locked(single_position_, false);
        single_position_ = 0;
        previous_division_ = type;
    }
    division_ = type;
    if (!keep)
        rotate_locked(-1, true);
    layout_visible();
    if (redraw_wall)
        redraw();
}

int zuDrawCore::getDivision() {
    begin_op();
    return division_;
}

int zuDrawCore::getLastError() {
    return last_error_.load();
}

bool zuDrawCore::isFullScreen() {
    begin_op();
    return full_screen_;
}

int zuDrawCore::hitTest(int x, int y) {
    if (!begin_op())
        return -1;
    lock_t lk(wall_lock_);
    for (int p = first_position_; p <= last_position_ && p < wall_positions; ++p) {
        if (strictly_inside(wall_, table_.positions[p].rect, x, y))
            return p;
    }
    return -1;
}

void zuDrawCore::selectTile(int position, int value, int keep, int redraw_wall) {
    if (!begin_op() || !in_table(position))
        return;
    {
        lock_t lk(wall_lock_);
        if (!keep) {
            for (auto& t : table_.tiles)
                t.selected = 0;
            table_.tiles[table_.positions[position].tile].selected = 1;
        } else {
            table_.tiles[table_.positions[position].tile].selected = static_cast<BYTE>(value);
        }
    }
    if (redraw_wall)
        after_select();
}

int zuDrawCore::selectAt(int x, int y, int value, int keep) {
    if (!begin_op())
        return -1;
    lock_t lk(wall_lock_);
    // The last selected position, or 0 when none is, so a click without keep that misses the tiles
    // leaves one tile selected even though the answer is -1.
    int remembered = 0;
    if (!keep) {
        for (int p = 0; p < wall_positions; ++p) {
            auto& t = table_.tiles[table_.positions[p].tile];
            if (t.selected)
                remembered = p;
            t.selected = 0;
        }
    }
    const int hit = hitTest(x, y);
    if (hit >= 0) {
        table_.tiles[table_.positions[hit].tile].selected = keep ? static_cast<BYTE>(value) : 1;
        return hit;
    }
    // A click on a border or outside keeps the previous single selection.
    if (!keep)
        table_.tiles[table_.positions[remembered].tile].selected = 1;
    return -1;
}

void zuDrawCore::setGridColor(COLORREF colour) {
    if (begin_op())
        grid_colour_ = colour;
}

void zuDrawCore::setSelectionColor(COLORREF colour) {
    if (begin_op())
        selection_colour_ = colour;
}

bool zuDrawCore::setFullScreen(bool on, HWND host) {
    if (!begin_op())
        return false;
    bool changed = false;
    {
        lock_t lk(wall_lock_);
        if (on != full_screen_) {
            if (on) {
                // Kept for the way back, so a move or resize of the wall made during full screen
                // is lost on leaving.
                saved_wall_ = wall_;
                SIZE full = full_screen_size();
                wall_ = RECT{0, 0, full.cx, full.cy};
            } else {
                wall_ = saved_wall_;
            }
            if (rebuild_composition())
                layout_visible();
            full_screen_ = on;
            changed = true;
        }
    }
    if (host)
        ShowWindow(host, on ? SW_SHOWMAXIMIZED : SW_RESTORE);
    if (window_)
        ShowWindow(window_, on ? SW_SHOWMAXIMIZED : SW_RESTORE);
    // Runs even when the state was already as asked: texts go back to the tile numbers in white,
    // while order, selection and zoom stay.
    resetTiles(2, wall_white);
    return changed;
}

void zuDrawCore::setFontSize(BYTE size) {
    if (traits_.font_size_checks_ready && !begin_op())
        return;
    {
        lock_t lk(wall_lock_);
        font_size_ = size;
        make_font();
    }
    if (ready_.load())
        after_font_change();
}

void zuDrawCore::clearWall() {
    if (begin_op())
        redraw();
}

void zuDrawCore::resize(int width, int height) {
    if (!begin_op())
        return;
    if (width <= 0 || height <= 0) {
        set_error(draw_bad_size);
        return;
    }
    lock_t lk(wall_lock_);
    if (window_)
        SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    wall_ = RECT{0, 0, width, height};
    if (rebuild_composition())
        layout_visible();
}

void zuDrawCore::rotate(int count, int forward, int redraw_wall) {
    if (!begin_op())
        return;
    lock_t lk(wall_lock_);
    if (!any_info())
        return;
    rotate_locked(count, forward == 1);
    if (redraw_wall)
        redraw();
}

void zuDrawCore::swapTiles(int a, int b) {
    if (!begin_op() || !in_table(a) || !in_table(b))
        return;
    lock_t lk(wall_lock_);
    auto& pa = table_.positions[a];
    auto& pb = table_.positions[b];
    // Texts, selection, zoom and record travel with the tile; the rectangles stay with the
    // positions. The back links are set after the swap, when pa and pb already hold their new
    // tiles.
    std::swap(pa.tile, pb.tile);
    table_.tiles[pa.tile].position = a;
    table_.tiles[pb.tile].position = b;
    after_swap(a, b);
}

tile_info* zuDrawCore::getTileInfo(int position) {
    if (!begin_op() || !in_table(position))
        return nullptr;
    lock_t lk(wall_lock_);
    // The pointer outlives the lock, and the table does not own the record: whoever attached it
    // with setTileInfo must keep it alive while it is in use.
    return table_.tiles[table_.positions[position].tile].info;
}

tile_info* zuDrawCore::getSelectedInfo() {
    if (!ready_.load()) {
        // The one shared implementation reports the DirectDraw code in every back end.
        set_error(draw_ddraw_not_ready);
        return nullptr;
    }
    const int p = firstSelected();
    return p < 0 ? nullptr : getTileInfo(p);
}

void zuDrawCore::setTileInfo(int index, tile_info* info) {
    if (!begin_op() || !in_table(index))
        return;
    lock_t lk(wall_lock_);
    // The two readings differ once the wall has been paged: after 16 steps forward from the plain
    // order, position 0 holds tile 16.
    const int tile = traits_.tile_info_by_position ? table_.positions[index].tile : index;
    table_.tiles[tile].info = info;
}

void zuDrawCore::showBorders(bool on) {
    if (!begin_op())
        return;
    show_borders_ = on;
    after_flag_change(30, on);
}

void zuDrawCore::showText(bool on) {
    if (!begin_op())
        return;
    show_text_ = on;
    after_flag_change(31, on);
}

void zuDrawCore::showVideo(bool on) {
    if (!begin_op())
        return;
    {
        lock_t lk(wall_lock_);
        show_video_ = on;
    }
    after_flag_change(32, on);
}

tile_table* zuDrawCore::getTileTable() {
    if (!begin_op())
        return nullptr;
    return &table_;
}

void zuDrawCore::loadTileTable(const tile_table* table) {
    if (!begin_op() || !table)
        return;
    lock_t lk(wall_lock_);
    // The copy takes links, rectangles and record pointers as they are and triggers no layout or
    // redraw. getTileTable hands out the live table, and memcpy must not copy that onto itself.
    if (table != &table_)
        std::memcpy(&table_, table, sizeof table_);
}

BYTE zuDrawCore::isSelectedAt(int x, int y) {
    const int p = hitTest(x, y);
    if (p < 0)
        return 0;
    lock_t lk(wall_lock_);
    return table_.tiles[table_.positions[p].tile].selected;
}

BYTE zuDrawCore::isSelected(int position) {
    if (!begin_op() || !in_table(position))
        return 0;
    lock_t lk(wall_lock_);
    return table_.tiles[table_.positions[position].tile].selected;
}

int zuDrawCore::firstSelected() {
    if (!begin_op())
        return -1;
    lock_t lk(wall_lock_);
    // Searches past the current page too, so showSingle(-1) can bring up a tile that was not in
    // view.
    for (int p = 0; p < wall_positions; ++p) {
        if (table_.tiles[table_.positions[p].tile].selected)
            return p;
    }
    return -1;
}

RECT* zuDrawCore::getTileRect(RECT* out, int position) {
    if (!begin_op() || !out || !in_table(position))
        return out;
    lock_t lk(wall_lock_);
    *out = table_.positions[position].rect;
    return out;
}

bool zuDrawCore::setZoom(int position, float factor) {
    if (!begin_op() || !in_table(position))
        return false;
    lock_t lk(wall_lock_);
    auto& t = table_.tiles[table_.positions[position].tile];
    t.zoom = factor;
    // A factor above 1 keeps the offset; zoom_source cuts it to the picture at the next draw.
    if (factor == 1.0f) {
        t.zoom_dx = 0;
        t.zoom_dy = 0;
    }
    return true;
}

bool zuDrawCore::setZoomOffset(int position, int dx, int dy) {
    if (!begin_op() || !in_table(position))
        return false;
    lock_t lk(wall_lock_);
    auto& t = table_.tiles[table_.positions[position].tile];
    // Stored unchecked, in pixels of the tile on screen. Drawing a zoomed tile cuts it back, after
    // which getZoomOffset reports the cut value.
    t.zoom_dx = dx;
    t.zoom_dy = dy;
    return true;
}

bool zuDrawCore::getZoomOffset(int position, int* dx, int* dy) {
    if (!begin_op() || !in_table(position))
        return false;
    lock_t lk(wall_lock_);
    const auto& t = table_.tiles[table_.positions[position].tile];
    if (dx)
        *dx = t.zoom_dx;
    if (dy)
        *dy = t.zoom_dy;
    return true;
}

int zuDrawCore::nextTileWithInfo() {
    if (!begin_op())
        return -1;
    lock_t lk(wall_lock_);
    for (int p = 1; p < wall_positions; ++p) {
        if (table_.tiles[table_.positions[p].tile].info)
            return p;
    }
    return -1;
}

int zuDrawCore::getSinglePosition() {
    return single_position_;
}

int zuDrawCore::getPreviousDivision() {
    return previous_division_;
}

void zuDrawCore::showSingle(int position) {
    if (!begin_op())
        return;
    // Coming from tile 5 and asking for 7, the order is first rotated back by 5, then forward by
    // 7. Without the way back setDivision would see the same division again and page on instead.
    if (isSingle())
        restoreDivision(0);
    setDivision(div_single, position, 1, 1);
}

void zuDrawCore::restoreDivision(int redraw_wall) {
    if (!begin_op() || !isSingle())
        return;
    setDivision(previous_division_, -1, 1, redraw_wall);
}

// Kind 0 restores order, selection, zoom and texts; kind 2 restores the texts alone; other kinds
// just call the hook. The records stay attached.
void zuDrawCore::resetTiles(int kind, COLORREF colour) {
    if (!begin_op())
        return;
    lock_t lk(wall_lock_);
    if (kind == 0) {
        for (int i = 0; i < wall_positions; ++i) {
            table_.positions[i].tile = i;
            auto& t = table_.tiles[i];
            t.position = i;
            t.selected = 0;
            t.zoom = 1.0f;
            t.zoom_dx = 0;
            t.zoom_dy = 0;
        }
        table_.tiles[0].selected = 1;
    }
    if (kind == 0 || kind == 2) {
        for (int i = 0; i < wall_positions; ++i) {
            auto& t = table_.tiles[i];
            std::memset(t.text, 0, sizeof t.text);
            char number[8];
            std::snprintf(number, sizeof number, "%02d", i + 1);
            for (int k = 0; number[k]; ++k)
                t.text[0][k] = static_cast<char16_t>(number[k]);
            for (auto& c : t.text_colour)
                c = colour;
        }
    }
    after_reset();
}

bool zuDrawCore::isSingle() {
    return division_ == div_single;
}

bool zuDrawCore::saveSnapshotFile(int position) {
    return save_snapshot(window_, *this, position) == snapshot_result::saved;
}

std::u16string zuDrawCore::tileText(int position, int line) {
    if (!in_table(position) || line < 0 || line >= text_lines)
        return {};
    lock_t lk(wall_lock_);
    return std::u16string(table_.tiles[table_.positions[position].tile].text[line]);
}

// --- helpers for the back ends ---

LONG zuDrawCore::text_room(const RECT& r, const text_place& place) {
    // A margin and a shadow's pixel stay inside the tile on the side the text runs to.
    if ((place.align & TA_CENTER) == TA_CENTER)
        return r.right - r.left - 8;
    // TA_CENTER includes the bit of TA_RIGHT, so the centre test must stay first. In a tile from 0
    // to 200, a right-aligned line at 197 and a left-aligned one at 3 both get 193 pixels, a
    // centred one 192.
    if (place.align & TA_RIGHT)
        return place.at.x - r.left - 4;
    return r.right - 4 - place.at.x;
}

size_t zuDrawCore::fitting_length(HDC dc, int tile, int line, const std::u16string& text, LONG room) {
    fitted_line& f = fitted_[tile][line];
    // The result is kept per tile and line, since both passes of draw_texts ask for it; a new
    // font, room or text makes it stale.
    if (f.font == font_ && f.room == room && f.text == text)
        return f.length;
    HGDIOBJ old = SelectObject(dc, font_);
    SIZE whole{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &whole);
    size_t fits = text.size();
    if (whole.cx > room) {
        // The longest start of the text that fits.
        fits = 0;
        size_t over = text.size();
        // The first fits units always fit and the first over units never do. With 10 units of
        // which 6 fit, the pairs run 0/10, 5/10, 5/7, 6/7 and 6 is kept.
        while (over - fits > 1) {
            const size_t mid = (fits + over) / 2;
            SIZE size{};
            GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(mid), &size);
            (size.cx <= room ? fits : over) = mid;
        }
    }
    if (old)
        SelectObject(dc, old);
    f = fitted_line{text, room, font_, fits};
    return fits;
}

// Reads the table without locking, so the caller holds wall_lock_, and the rectangle is current
// just for positions on the page in view.
void zuDrawCore::draw_texts(HDC dc, int position, unsigned line_mask, line0_cut cut0, COLORREF shadow) {
    if (!in_table(position) || !line_mask)
        return;
    const int tile_index = table_.positions[position].tile;
    const auto& tile = table_.tiles[tile_index];
    const RECT r = table_.positions[position].rect;
    SetBkMode(dc, TRANSPARENT);
    static constexpr POINT shadow_offsets[] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    // Every line shows what its tile holds of it: a text running into the next tile would stay there
    // over that tile's picture, or in an empty tile that nothing draws again.
    auto line_text = [&](int line, const text_place& place) {
        std::u16string s(tile.text[line]);
        if (line == 0 && cut0 == line0_cut::none)
            return std::u16string();
        s.resize(fitting_length(dc, tile_index, line, s, text_room(r, place)));
        return s;
    };
    // Every shadow before any colour pass, so no shadow falls over another line's colour.
    for (int pass = 0; pass < 2; ++pass) {
        for (int line = 0; line < text_lines; ++line) {
            if (!(line_mask & (1u << line)))
                continue;
            const text_place place = place_text_line(line, r, font_size_);
            const std::u16string s = line_text(line, place);
            if (s.empty())
                continue;
            HGDIOBJ old = SelectObject(dc, font_);
            SetTextAlign(dc, place.align);
            if (pass == 0) {
                SetTextColor(dc, shadow);
                for (POINT o : shadow_offsets)
                    TextOut(dc, place.at.x + o.x, place.at.y + o.y, s.c_str(), static_cast<int>(s.size()));
            } else {
                SetTextColor(dc, tile.text_colour[line]);
                TextOut(dc, place.at.x, place.at.y, s.c_str(), static_cast<int>(s.size()));
            }
            if (old)
                SelectObject(dc, old);
        }
    }
}

void zuDrawCore::draw_outlines(HDC dc, int w, int h, bool frames) {
    auto frame = [&](const RECT& o) {
        MoveToEx(dc, o.left, o.top, nullptr);
        LineTo(dc, o.right, o.top);
        LineTo(dc, o.right, o.bottom);
        LineTo(dc, o.left, o.bottom);
        LineTo(dc, o.left, o.top);
    };
    HPEN grid = CreatePen(PS_SOLID, 1, grid_colour_);
    HPEN selection = CreatePen(PS_SOLID, 1, selection_colour_);
    HGDIOBJ old = SelectObject(dc, grid);
    frame(RECT{0, 0, w - 1, h - 1});
    const bool multi = division_ != div_single;
    if (multi) {
        for (int p = first_position_; p <= last_position_ && p < wall_positions; ++p)
            frame(outline_of(table_.positions[p].rect, w, h));
    }
    // Neighbouring tiles share an edge, so the selection pen goes last; otherwise a neighbour's
    // grid line would cover it.
    SelectObject(dc, selection);
    for (int p = first_position_; frames && p <= last_position_ && p < wall_positions; ++p) {
        if (table_.tiles[table_.positions[p].tile].selected)
            frame(outline_of(table_.positions[p].rect, w, h));
    }
    // A pen that is still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(grid);
    DeleteObject(selection);
}

bool zuDrawCore::capture_rect(int position, int composed_w, int composed_h, RECT& out) {
    if (position < 0) {
        out = RECT{0, 0, composed_w, composed_h};
        return true;
    }
    if (position >= wall_positions)
        return false;
    const RECT r = table_.positions[position].rect;
    // One pixel in on each side keeps clear of the tile's outline: 0, 0, 200, 150 becomes 1, 1,
    // 199, 149. A rectangle with no area left is refused.
    out = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    return out.right > out.left && out.bottom > out.top;
}

bool zuDrawCore::captureTile(int position, void* header, void* pixels) {
    // No size is passed in, so the caller's buffer has to hold capture_pixel_limit bytes.
    return captureInto(position, header, pixels, capture_pixel_limit);
}

bool zuDrawCore::capture_area(HDC dc, const RECT& area, void* header, void* pixels, std::size_t capacity) {
    int w = area.right - area.left;
    int h = area.bottom - area.top;
    if (w <= 0 || h <= 0 || !header || !pixels || capacity < 4)
        return false;
    // A larger area is scaled down, keeping its shape, so the rows fit the caller's buffer.
    int ow = w;
    int oh = h;
    if (static_cast<uint64_t>(ow) * oh * 4 > capacity) {
        // An 800 x 600 area needs 1920000 bytes; with a capacity of 480000 the scale is the root
        // of 120000 / 480000, or 0.5, and 400 x 300 fits exactly.
        const double s = std::sqrt(static_cast<double>(capacity / 4) / (static_cast<double>(w) * h));
        ow = std::max(1, static_cast<int>(w * s));
        oh = std::max(1, static_cast<int>(h * s));
        // The floor of 1 can leave a thin area too large: 10000 x 1 with room for 100 pixels first
        // gives about 1000 x 1. Shrinking ends at 1 x 1 at the latest, which the capacity test
        // above covers.
        while (static_cast<uint64_t>(ow) * oh * 4 > capacity) {
            ow = std::max(1, ow - 1);
            oh = std::max(1, oh - 1);
        }
    }
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, ow, oh);
    if (!mem || !bmp) {
        if (mem)
            DeleteDC(mem);
        if (bmp)
            DeleteObject(bmp);
        return false;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    bool ok = old != nullptr;
    if (ok) {
        SetStretchBltMode(mem, HALFTONE);
        ok = StretchBlt(mem, 0, 0, ow, oh, dc, area.left, area.top, w, h, SRCCOPY) != FALSE;
    }
    // GetDIBits wants a bitmap that is not selected into a DC, so it is taken out before it is
    // read.
    SelectObject(mem, old);
    DeleteDC(mem);
    if (ok) {
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD first;
        } info{};
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        info.h.biWidth = ow;
        info.h.biHeight = oh;
        info.h.biPlanes = 1;
        info.h.biBitCount = 32;
        info.h.biCompression = BI_RGB;
        info.h.biSizeImage = static_cast<DWORD>(((32 * ow + 31) / 32) * 4 * oh);
        ok = GetDIBits(dc, bmp, 0, static_cast<UINT>(oh), pixels, reinterpret_cast<BITMAPINFO*>(&info),
                       DIB_RGB_COLORS) == oh;
        if (ok)
            std::memcpy(header, &info, capture_header_bytes);
    }
    DeleteObject(bmp);
    return ok;
}

snapshot_result save_snapshot(HWND window, zuIDraw& source, int position, const std::u16string& folder) {
    char cwd[MAX_PATH] = {};
    // The file dialog can change the process's current directory, which would upset relative paths
    // elsewhere, so it is put back on both ways out.
    GetCurrentDirectory(MAX_PATH, cwd);
    char16_t file[MAX_PATH] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = window;
    ofn.lpstrFilter = u"BMP type(*.bmp)\0*.bmp\0JPEG type(*.jpg)\0*.jpg\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = u"bmp|jpg";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileName(&ofn)) {
        SetCurrentDirectory(cwd);
        return snapshot_result::cancelled;
    }
    RECT rc{0, 0, 0, 0};
    GetClientRect(window, &rc);
    const size_t bytes = static_cast<size_t>(std::max<LONG>(rc.right, 1)) * std::max<LONG>(rc.bottom, 1) * 4;
    // Room for the whole window: the snapshot keeps the wall's (or the tile's) own size.
    std::vector<BYTE> pixels(bytes);
    BYTE header[capture_header_bytes] = {};
    bool saved = false;
    // Taken after the dialog closes, so the file shows the wall as it is then, not when the
    // command was given.
    if (source.captureInto(position, header, pixels.data(), pixels.size())) {
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, header, sizeof bih);
        saved = media::save_dib_image(file, bih, pixels.data(), pixels.size());
    }
    SetCurrentDirectory(cwd);
    return saved ? snapshot_result::saved : snapshot_result::not_saved;
}

} // namespace nZuLib::nZuDraw
