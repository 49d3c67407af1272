/*
 * Window control that drives a wall back end from timer and mouse messages. One timer refreshes
 * the overlay and another presents the wall. The left button selects a tile and tells the owner, a
 * double click switches between one tile and the previous division, and a right-button drag swaps
 * two tiles, all through draw_. The lookups go through record_at, which hides a missing back end;
 * they read the records attached to the wall's positions and keep no copy.
 */
#include "wall/zuDisplayEx.h"

using nZuLib::nZuDraw::tile_info;
using nZuLib::nZuDraw::wall_positions;

namespace {
// Left button with Ctrl: the key state of a flipping drag.
constexpr UINT flip_keys = MK_LBUTTON | MK_CONTROL;
} // namespace

BEGIN_MESSAGE_MAP(zuDisplayEx, CStatic)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_TIMER()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

zuDisplayEx::~zuDisplayEx() {
    timers_started_ = false;
}

// With the overlay the wall is presented every 50 ms and the overlay refreshed every 100 ms;
// without it the figures are 28 and 300. SetTimer with an id in use replaces its interval, so a
// switch needs no stopTimers first.
void zuDisplayEx::startTimers(bool overlay) {
    SetTimer(overlay_timer, overlay ? 100 : 300);
    SetTimer(present_timer, overlay ? 50 : 28);
    timers_started_ = true;
}

void zuDisplayEx::stopTimers() {
    KillTimer(overlay_timer);
    KillTimer(present_timer);
    timers_started_ = false;
}

// --- lookups ---

tile_info* zuDisplayEx::record_at(int position) {
    // The -1 of findTile also ends here as null, which markNoData relies on.
    if (!draw_ || position < 0 || position >= wall_positions)
        return nullptr;
    return draw_->getTileInfo(position);
}

int zuDisplayEx::search_end(bool visibleOnly) {
    if (!draw_)
        return 0;
    // A back end that is not ready may answer -1; the clamp turns that into an empty search.
    return visibleOnly ? std::clamp(draw_->currentTileCount(), 0, wall_positions) : wall_positions;
}

// Bit c stands for channel c: channels 0 and 5 of one recorder give 0x21. A channel shown in two
// tiles sets the same bit.
uint32_t zuDisplayEx::channelMaskOf(int key, bool visibleOnly) {
    uint32_t mask = 0;
    for (int p = 0; p < search_end(visibleOnly); ++p) {
        const tile_info* r = record_at(p);
        // Channels beyond 31 have no bit.
        if (r && r->dvr_key == key && r->channel >= 0 && r->channel < 32)
            mask |= 1u << r->channel;
    }
    return mask;
}

// Bit p stands for position p, not for a channel; the shifted 1 is 64 bits wide because positions
// reach 63.
uint64_t zuDisplayEx::tileMaskOf(int key, bool visibleOnly) {
    uint64_t mask = 0;
    for (int p = 0; p < search_end(visibleOnly); ++p) {
        const tile_info* r = record_at(p);
        if (r && r->dvr_key == key)
            mask |= uint64_t{1} << p;
    }
    return mask;
}

int zuDisplayEx::findTile(int key, int channel, bool visibleOnly) {
    for (int p = 0; p < search_end(visibleOnly); ++p) {
        const tile_info* r = record_at(p);
        if (r && r->dvr_key == key && r->channel == channel)
            return p;
    }
    return -1;
}

// Marks the channel at each position that holds it, on or off the current page, whereas markNoData
// stops at the first.
void zuDisplayEx::setRelayMark(int key, int channel, int value) {
    if (key < 0)
        return;
    for (int p = 0; p < wall_positions; ++p) {
        tile_info* r = record_at(p);
        if (r && r->dvr_key == key && r->channel == channel)
            r->relay_mark = value;
    }
}

void zuDisplayEx::setRelayMarkAll(int key, int value) {
    if (key < 0)
        return;
    for (int p = 0; p < wall_positions; ++p) {
        if (tile_info* r = record_at(p); r && r->dvr_key == key)
            r->relay_mark = value;
    }
}

void zuDisplayEx::markNoData(int key, int channel) {
    if (key < 0)
        return;
    tile_info* r = record_at(findTile(key, channel, false));
    if (!r)
        return;
    r->no_data = 1;
    r->video_end = 0;
    r->no_data_count = 0;
}

bool zuDisplayEx::hasNoData(int position) {
    const tile_info* r = record_at(position);
    return r && r->no_data;
}

bool zuDisplayEx::hasVideoEnd(int position) {
    const tile_info* r = record_at(position);
    return r && r->video_end;
}

bool zuDisplayEx::isCovert(int position) {
    const tile_info* r = record_at(position);
    return r && r->covert;
}

bool zuDisplayEx::hasAlarmMark(int position) {
    const tile_info* r = record_at(position);
    return r && r->alarm_mark;
}

bool zuDisplayEx::hasRelayMark(int position) {
    const tile_info* r = record_at(position);
    return r && r->relay_mark;
}

// --- commands ---

bool zuDisplayEx::setFullScreen(bool on, HWND host) {
    full_screen_ = on;
    if (host)
        ::ShowWindow(host, on ? SW_SHOWMAXIMIZED : SW_RESTORE);
    if (draw_)
        draw_->setFullScreen(on, m_hWnd);
    // Answers with the state asked for, not with whether the back end changed.
    return on;
}

void zuDisplayEx::resetTiles(int kind, bool clearRecords) {
    if (!draw_)
        return;
    if (clearRecords) {
        for (int p = 0; p < wall_positions; ++p) {
            tile_info* r = record_at(p);
            if (!r)
                continue;
            // Everything but the recorder, the channel and the two names.
            r->date_format[0] = 0;
            r->date_format[1] = 0;
            r->covert = 0;
            r->no_data = 0;
            r->video_end = 0;
            r->no_data_count = 0;
            r->alarm_mark = 0;
            r->relay_mark = 0;
            r->no_video_status = 0;
        }
    }
    draw_->resetTiles(kind, 0xFFFFFF);
}

nZuLib::nZuDraw::snapshot_result zuDisplayEx::saveSnapshot(int position, const std::u16string& folder) {
    if (!draw_)
        return nZuLib::nZuDraw::snapshot_result::cancelled;
    return nZuLib::nZuDraw::save_snapshot(m_hWnd, *draw_, position, folder);
}

// --- messages ---

void zuDisplayEx::pass_to_control(UINT message, UINT flags, CPoint point) {
    // Packed as Windows packs mouse positions, 16 bits a coordinate: -5, possible while the mouse
    // is captured, becomes 0xFFFB and has to be read back as signed.
    if (owner_)
        owner_->onDisplayMouse(message, flags,
                               MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

void zuDisplayEx::OnMouseMove(UINT flags, CPoint point) {
    pass_to_control(WM_MOUSEMOVE, flags, point);
    if (draw_) {
        last_mouse_ = point;
        // Each move with Ctrl and the left button flips the tile under the cursor.
        if (flags == flip_keys) {
            // Between tiles isSelectedAt gives 0 as well, but selectAt with keep then hits nothing
            // and changes nothing.
            const int v = draw_->isSelectedAt(point.x, point.y) == 0 ? 1 : 0;
            draw_->selectAt(point.x, point.y, v, 1);
        }
    }
    Default();
}

void zuDisplayEx::OnLButtonDown(UINT flags, CPoint point) {
    pass_to_control(WM_LBUTTONDOWN, flags, point);
    if (draw_) {
        button_down_ = point;
        const int position = draw_->selectAt(point.x, point.y, 1, 0);
        // A click on a border reports -1 while the old selection stays.
        if (!draw_->isSingle() && owner_)
            owner_->onTileSelected(position);
    }
    Default();
}

void zuDisplayEx::OnLButtonUp(UINT flags, CPoint point) {
    pass_to_control(WM_LBUTTONUP, flags, point);
    Default();
}

void zuDisplayEx::OnLButtonDblClk(UINT flags, CPoint point) {
    pass_to_control(WM_LBUTTONDBLCLK, flags, point);
    if (!draw_ || !owner_) {
        Default();
        return;
    }
    if (!owner_->is_connect())
        return;
    // The first click of the pair already went through OnLButtonDown and selected its tile, so
    // showSingle(-1) finds it as the first selected one.
    if (draw_->isSingle())
        draw_->restoreDivision(1);
    else
        draw_->showSingle(-1);
    if (owner_->get_play_mode() == 0) {
        if (tile_info* r = draw_->getSelectedInfo())
            owner_->fire_hdd_size(r);
    } else {
        owner_->restart_streams();
    }
    Default();
}

void zuDisplayEx::OnRButtonDown(UINT flags, CPoint point) {
    if (draw_) {
        button_down_ = point;
        // With the capture the button-up arrives here even when the drag ends outside the window.
        SetCapture();
        if (flags != flip_keys) {
            draw_->selectAt(point.x, point.y, 1, 0);
            drag_source_ = draw_->hitTest(point.x, point.y);
            dragging_ = true;
        }
    }
    Default();
}

void zuDisplayEx::OnRButtonUp(UINT flags, CPoint point) {
    if (draw_) {
        ReleaseCapture();
        if (flags != flip_keys && dragging_ && (point.x != button_down_.x || point.y != button_down_.y)) {
            const int target = draw_->hitTest(point.x, point.y);
            // The press selected the source tile, so a release on it counts as a plain click.
            // Pressing on 3 and releasing on 7 calls swapTiles(3, 7); outside the tiles the target
            // is -1, which swapTiles ignores. The early return skips Default, which would
            // otherwise go on to raise the context menu.
            if (target != draw_->firstSelected()) {
                draw_->swapTiles(drag_source_, target);
                dragging_ = false;
                drag_source_ = -1;
                return;
            }
        }
        dragging_ = false;
        drag_source_ = -1;
    }
    Default();
}

void zuDisplayEx::OnTimer(UINT_PTR id) {
    if (!draw_)
        return;
    if (id == overlay_timer)
        draw_->updateOverlay();
    else if (id == present_timer)
        draw_->present();
}

// Reporting the background as erased keeps Windows from painting it between two presents.
BOOL zuDisplayEx::OnEraseBkgnd(CDC*) {
    // The back end paints the whole wall.
    return TRUE;
}
