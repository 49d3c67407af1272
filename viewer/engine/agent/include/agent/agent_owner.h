#pragma once
// What a recorder agent needs of the main viewer dialog that owns it. The agents' connect, live and
// playback threads call the getters below from their own threads, so the dialog keeps every value
// they read in an atomic (or in an object that outlives every stream); work that belongs to the
// user-interface thread is posted to the dialog's window with the messages below, never run on a
// stream thread.

#include "fenrix.h"
#include "win/message.h"
#include "win/windef.h"

#include <cstdint>
#include <string>

namespace nZuLib::nZuDraw {
class zuIDraw;
}
namespace nZuLib::nZuVfw {
class zuDXSound;
}
class zuDisplayEx;

// Messages an agent posts to the owner's window (wParam and lParam as described).
// After a successful connect of edition 32: wParam = agent index. The dialog runs
// zuDVRAgent::checkPasswordExpiry for that agent and shows its outcome.
constexpr UINT WM_AGENT_PASSWORD_CHECK = WM_USER + 0x2A0;
// A playback thread reached the end of the data: wParam = agent index. The dialog runs its
// stop_search (which fires dvrOnSearchStop).
constexpr UINT WM_AGENT_STOP_SEARCH = WM_USER + 0x2A1;
// A playback picture of a new second was drawn: wParam = agent_play_time packed by
// pack_play_time, lParam = the frame's GMT seconds. The dialog fires dvrOnPlayTime (seconds, 0)
// and stores the play time, both only when not busy.
constexpr UINT WM_AGENT_PLAY_TIME = WM_USER + 0x2A2;
// What became of the agent's live-saved files changed (zuDVRAgent::liveReport): wParam = agent index,
// lParam = 1 when a write found the disk full. The dialog's live-save box tells it, and ends once no
// camera is saved any more, stopping and naming the files.
constexpr UINT WM_AGENT_LIVE_SAVE_ENDED = WM_USER + 0x2A3;
// The keep-alive query of zuDVRAgent::startAliveCheck failed: wParam = agent index, lParam = the
// number of the session it asked in (zuDVRAgent::sessionSerial). The dialog handles the recorder's
// loss if that session is still the agent's.
constexpr UINT WM_AGENT_ALIVE_LOST = WM_USER + 0x2A4;

// The local date and time of a playback frame, as the play-time message carries it.
struct agent_play_time {
    int agent = 0; // 0..255
    int year = 0;  // 0..65535
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// agent 8 bits, year 16, month 4, day 5, hour 5, minute 6, second 6: 50 bits.
static_assert(sizeof(WPARAM) >= 8, "the play time needs a 64-bit wParam");
constexpr WPARAM pack_play_time(const agent_play_time& t) {
    return (WPARAM(t.agent & 0xFF)) | (WPARAM(t.year & 0xFFFF) << 8) | (WPARAM(t.month & 0xF) << 24) |
           (WPARAM(t.day & 0x1F) << 28) | (WPARAM(t.hour & 0x1F) << 33) | (WPARAM(t.minute & 0x3F) << 38) |
           (WPARAM(t.second & 0x3F) << 44);
}
constexpr agent_play_time unpack_play_time(WPARAM w) {
    return {int(w & 0xFF),         int((w >> 8) & 0xFFFF), int((w >> 24) & 0xF), int((w >> 28) & 0x1F),
            int((w >> 33) & 0x1F), int((w >> 38) & 0x3F),  int((w >> 44) & 0x3F)};
}

// The selected tile's source as get_selected_source answers it.
constexpr int agent_source(int agent, int channel) {
    return agent < 0 || channel < 0 ? -1 : (agent << 8) | (channel & 0xFF);
}

// Bits of get_osd_flags: which on-screen texts the client settings switch on.
enum agent_osd : unsigned {
    osd_name = 1u << 0,
    osd_title = 1u << 1,
    osd_date = 1u << 2,
    osd_time = 1u << 3,
    osd_resolution = 1u << 4,
};

// Where live frames go while live saving runs; the live-save work fills it in. Called on the live
// thread for every frame fetched: format 8 (MPEG-4) or 1024 (H.264), model as the agent knows it.
class agent_live_sink {
public:
    virtual ~agent_live_sink() = default;
    virtual void write_frame(const dvr_frame_info& info, const BYTE* data, int format, int model) = 0;
};

class zuAgentOwner {
public:
    virtual ~zuAgentOwner() = default;

    // Mode members, each one atomic in the dialog.
    virtual bool is_initialised() const = 0;
    virtual int get_play_mode() const = 0; // 0 live, 1 search
    virtual bool is_mute() const = 0;
    virtual bool is_search_active() const = 0;
    virtual bool is_busy() const = 0;
    virtual int get_search_state() const = 0;     // 2 stopped, 1 playing, 3 changing
    virtual int get_search_direction() const = 0; // 1 forward
    virtual int get_video_output() const = 0;     // 0 overlay, 1 DirectDraw, 2 GDI
    virtual unsigned get_osd_flags() const = 0;   // agent_osd bits
    // agent_source(agent, channel) of the selected tile, -1 when none is selected.
    virtual int get_selected_source() const = 0;

    // Objects that exist from the dialog's initialisation until after every agent's streams have
    // stopped; the threads never keep their pointers past a round.
    virtual nZuLib::nZuDraw::zuIDraw* get_draw() = 0;
    virtual zuDisplayEx* get_display() = 0;
    virtual nZuLib::nZuVfw::zuDXSound* get_sound() = 0;
    // The covert picture in the back end's form, 320 x 240: `second` the one shown with the covert
    // name (covert_display 0). Null when there is none.
    virtual const BYTE* get_covert_picture(bool second) = 0;
    // Text 20264 of the language table (a tile without recorded video), fixed after start-up.
    virtual const std::u16string& no_data_text() = 0;
    // The window that receives the WM_AGENT_* messages.
    virtual HWND get_window() = 0;
};
