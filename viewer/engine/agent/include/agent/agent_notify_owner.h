#pragma once
// What an agent's notification handlers need of the main viewer dialog. They run on the dialog's
// own thread (the SDKs' notifications reach the dialog as window messages), so the dialog answers
// directly.

#include "fenrix.h"
#include "win/windef.h"

#include <string>

// Posted to the main dialog when fenrix reports that the recorder dropped an open remote setup:
// wParam = agent index, lParam 0.
constexpr UINT WM_AGENT_SETUP_DROPPED = 11043;

class zuAgentNotifyOwner {
public:
    virtual ~zuAgentNotifyOwner() = default;
    // The recorder closed the connection: the group may be lost (flag 1 also reports the disk).
    virtual void check_group_disconnected(int flag) = 0;
    // A recorder's time zone changed; its playback ends.
    virtual void on_timezone_changed(int agent) = 0;
    // Every fetched event, before the filter: the alarm pop-up.
    virtual void on_alarm_event(int agent, const dvr_log_record& event) = 0;
    // An accepted event, as the ring stores it: one line in the event viewer when it is open.
    virtual void add_event_to_viewer(int key, const dvr_log_record& event) = 0;
    // A warning box with caption 10058 on the dialog's window.
    virtual void show_warning(const std::u16string& text) = 0;
    // Tiles shown on the wall now (the current division's count).
    virtual int current_tile_count() = 0;
};
