#pragma once
// The window the wall is shown in: a static control of the main dialog that runs the wall's two
// timers, turns the mouse into selection, single view and drag-and-swap, and looks up tiles by
// (recorder, channel) over their records.

#include "wall/zuDrawCore.h"

#include "ui/afx.h"

#include <cstdint>

// What the wall window needs of the viewer control and its main dialog.
class zuDisplayExOwner {
public:
    virtual ~zuDisplayExOwner() = default;
    // The control sees every mouse message first (its mouse event).
    virtual void onDisplayMouse(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // A tile chosen by a left click (its screen-select event); -1 for a click on no tile.
    virtual void onTileSelected(int position) = 0;
    virtual bool is_connect() = 0;
    // 0 live, 1 playback.
    virtual int get_play_mode() = 0;
    // Fires the disk-size event for the recorder of a tile's record.
    virtual void fire_hdd_size(nZuLib::nZuDraw::tile_info* info) = 0;
    // Restarts the group's streams for a new layout in playback.
    virtual void restart_streams() = 0;
};

class zuDisplayEx : public CStatic {
public:
    static constexpr UINT_PTR overlay_timer = 1000;
    static constexpr UINT_PTR present_timer = 1001;

    zuDisplayEx() = default;
    ~zuDisplayEx() override;

    void setDraw(nZuLib::nZuDraw::zuIDraw* draw) { draw_ = draw; }
    nZuLib::nZuDraw::zuIDraw* getDraw() const { return draw_; }
    void setOwner(zuDisplayExOwner* owner) { owner_ = owner; }

    // The two timers: 300 and 28 ms, or 100 and 50 ms with the overlay back end.
    void startTimers(bool overlay);
    void stopTimers();
    bool timersStarted() const { return timers_started_; }

    // Lookups over the records of the positions (only the visible ones when asked).
    uint32_t channelMaskOf(int key, bool visibleOnly);
    uint64_t tileMaskOf(int key, bool visibleOnly);
    int findTile(int key, int channel, bool visibleOnly);
    void setRelayMark(int key, int channel, int value);
    void setRelayMarkAll(int key, int value);
    void markNoData(int key, int channel);
    bool hasNoData(int position);
    bool hasVideoEnd(int position);
    bool isCovert(int position);
    bool hasAlarmMark(int position);
    bool hasRelayMark(int position);

    bool setFullScreen(bool on, HWND host);
    void resetTiles(int kind, bool clearRecords);
    nZuLib::nZuDraw::snapshot_result saveSnapshot(int position, const std::u16string& folder);

protected:
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    nZuLib::nZuDraw::tile_info* record_at(int position);
    int search_end(bool visibleOnly);
    void pass_to_control(UINT message, UINT flags, CPoint point);

    nZuLib::nZuDraw::zuIDraw* draw_ = nullptr;
    zuDisplayExOwner* owner_ = nullptr;
    bool timers_started_ = false;
    bool dragging_ = false;
    int drag_source_ = -1;
    bool full_screen_ = false;
    POINT last_mouse_{0, 0};
    POINT button_down_{0, 0};
};
