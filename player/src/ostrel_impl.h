#pragma once
// The player's controller: between the main window and the playback engine. It owns the engine,
// the video window, the one-item output ring the playback thread fills and the display thread that
// empties it onto the video window, and turns each command of the window into engine calls.
#include "playback_engine.h"
#include "skin/subclass_window.h"
#include "CPosLogMgr.h"
#include "ui/gdi.h"
#include "zuOverlayDDraw.h"

#include "gthread/GThread.h"
#include "gthread/ring_buffer.h"

#include <atomic>

constexpr UINT WM_PLAYER_FRAME_TIME = 1184;
constexpr UINT WM_PLAYER_PAUSED = 1189;
constexpr UINT WM_PLAYER_DRIFT_NOTICE = 1199;

class ostrel_impl : public subclass_window {
public:
    static constexpr DWORD spare_item_bytes = 8000;
    static constexpr DWORD spare_items = 10;
    // How long a step waits for the playback thread's picture: it comes in milliseconds, but a
    // backward step decodes its whole group first, and on a loaded machine a shorter wait let the
    // press show nothing and every later press the picture before its own.
    static constexpr DWORD step_wait_ms = 3000;

    explicit ostrel_impl(player_clock& clock = system_player_clock());
    ~ostrel_impl() override;

    // The video window as a visible child filling the static; false when it cannot be made.
    bool create_video_window(HWND static_window);
    zuOverlayDDraw* video_window() { return m_video_ready ? &m_video : nullptr; }
    HWND video_hwnd() const;
    // The video window's parts the main window uses (nothing without a video window).
    void set_pos_manager(CPosLogMgr* manager);
    void clear_pos_lines();
    void move_video(int width, int height);
    // The current picture with its on-screen texts, as bottom-up 24-bit rows sized by the back
    // surface; false without a picture.
    bool capture_picture(BITMAPINFO& info, std::vector<BYTE>& bits);

    // Subclasses the main window; the controller's notices go to it.
    bool attach(HWND window) override;
    LRESULT hookProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool open_file(LPCWSTR path);
    void close_file();
    bool is_open();
    int engine_state() const { return m_engine.state.load(); }
    std::int32_t current_seconds();
    bool current_dtime(_sDVR_DTIME& out);
    int segment_count();
    bool segment_at(int n, index_segment& out);
    bool file_timezone(_sDVR_TIMEZONE& out);
    // The controller's time object: it takes the open file's time zone.
    const zuXTime& time() const { return m_time; }

    void set_video_flag(DWORD value);
    DWORD video_flag() const { return m_video_flag; }
    void set_speed_step(int value);
    void set_interlace(int choice) { m_engine.set_interlace(choice); }

    void pause(bool with_message);
    int play_from_time(std::int32_t seconds, int direction, int step);
    int play_from_dtime(const _sDVR_DTIME& dtime, int direction, int step);
    int seek_to_time(std::int32_t seconds);
    int go_first() { return go_to_end(false); }
    int go_last() { return go_to_end(true); }
    int step_forward() { return step(false); }
    int step_backward() { return step(true); }
    void flush_rings();
    void set_playing(int flag);

    bool playing() const { return m_playing.load() != 0; }
    void set_busy(int on) { m_engine.busy = on; }
    playback_engine& engine() { return m_engine; }
    // Shows the picture waiting in the output ring, if any, and tells the window its time (unless
    // `tell_time` is false); true when one was shown.
    bool show_next_frame(bool tell_time = true);
    // Pictures shown since construction.
    int frames_shown() const { return m_frames_shown.load(); }
    // Whether the output ring holds a picture not yet shown.
    bool picture_waiting();
    // For a repaint of the main window while the display thread plays: once a picture was drawn
    // since play started or the position moved, the display thread shows no further picture until
    // release_pictures, and `seconds` is the time the shown one carries. The video window repaints
    // that picture, so controls set from it agree with it however many time notices still wait.
    bool hold_pictures(std::int32_t& seconds);
    void release_pictures() {
        m_held = false;
        m_display_wake.set();
    }

private:
    // Moves the reader to its first or last picture and reports that time.
    int go_to_end(bool last);
    static void on_stopped(void* user, bool from_playback_thread);
    static void on_playing(void* user, bool from_playback_thread);
    static int render_entry(GThread* thread, void* data);
    void render_thread_loop();
    int step(bool backward);
    // What both starts of playback do first: the rings emptied, the display restarted, the position
    // display set for the direction.
    void prepare_play(int direction);
    void start_stepping(int direction);
    void show_prepared_frame();
    void stop_display();
    void start_display();
    void post_to_window(UINT message, WPARAM wParam);
    // After a jump while nothing plays: the picture at the new position (or the first one from there
    // at or after `at_ms`, ms of the recording) goes on the screen and tells the window its time.
    // False when nothing was shown (playing, or no picture there).
    bool show_still(std::int64_t at_ms = -1);

    player_clock& m_clock;
    // Set when a picture is put into the output ring or a held one may go: the display thread
    // (or a step) waits on it.
    wake_event m_display_wake;
    mutex_holder m_output;
    mutex_holder m_spare;
    playback_engine m_engine;
    zuOverlayDDraw m_video;
    bool m_video_ready = false;
    GThread m_display;
    zuXTime m_time{0, -1, -1};
    DWORD m_video_flag = 0;
    std::atomic<int> m_playing{0};
    std::atomic<int> m_frames_shown{0};
    // The video sample of the picture on the screen (-1: none of the open file): steps go on from it.
    std::atomic<LONG> m_shown_sample{-1};
    std::atomic<bool> m_drawn_since_move{false};
    std::atomic<bool> m_held{false};
    std::atomic<HWND> m_window{nullptr};
};
