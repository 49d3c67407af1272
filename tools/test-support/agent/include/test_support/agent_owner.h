#pragma once
// The main viewer dialog as a recorder agent sees it, for the agent's tests and benchmarks. As made
// it shows nothing: no wall, display, sound or window, sound muted, no on-screen texts, live mode, no
// tile selected. A test gives it what it draws into and changes its modes; the agent's threads read
// them at any time, so each mode is an atomic.

#include "agent/agent_owner.h"

#include <atomic>
#include <string>
#include <vector>

namespace test_support {

class agent_owner : public zuAgentOwner {
public:
    bool is_initialised() const override { return initialised; }
    int get_play_mode() const override { return play_mode; }
    bool is_mute() const override { return mute; }
    bool is_search_active() const override { return search_active; }
    bool is_busy() const override { return busy; }
    int get_search_state() const override { return search_state; }
    int get_search_direction() const override { return 1; }
    int get_video_output() const override { return output; }
    unsigned get_osd_flags() const override { return osd; }
    int get_selected_source() const override { return selected; }
    nZuLib::nZuDraw::zuIDraw* get_draw() override { return draw; }
    zuDisplayEx* get_display() override { return display; }
    nZuLib::nZuVfw::zuDXSound* get_sound() override { return sound; }
    const BYTE* get_covert_picture(bool second) override {
        return second && !covert.empty() ? covert.data() : nullptr;
    }
    const std::u16string& no_data_text() override { return no_data; }
    HWND get_window() override { return window; }

    std::atomic<bool> initialised{true};
    std::atomic<int> play_mode{0};
    std::atomic<bool> mute{true};
    std::atomic<bool> search_active{false};
    std::atomic<bool> busy{false};
    std::atomic<int> search_state{2};
    std::atomic<int> output{1}; // DirectDraw
    std::atomic<unsigned> osd{0};
    std::atomic<int> selected{-1};
    // Set before the agent's streams start, kept until they stopped.
    nZuLib::nZuDraw::zuIDraw* draw = nullptr;
    zuDisplayEx* display = nullptr;
    nZuLib::nZuVfw::zuDXSound* sound = nullptr;
    HWND window = nullptr;
    std::u16string no_data = u"No Data";
    std::vector<BYTE> covert; // the second covert picture, in the back end's form
};

} // namespace test_support
