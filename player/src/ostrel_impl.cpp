#include "ostrel_impl.h"

#include "win/thread.h"

#include <cstring>
#include <string>

namespace {

bool ring_empty(mutex_holder& ring) {
    ring_lock lock(ring);
    return ring.ring == nullptr || ring_buffer_count(ring.ring) == 0;
}

void clear_ring(mutex_holder& ring) {
    ring_lock lock(ring);
    if (ring.ring != nullptr)
        ring.ring->read = ring.ring->write;
}

} // namespace

ostrel_impl::ostrel_impl(player_clock& clock) : m_clock(clock), m_engine(clock) {
    m_output.allocate(static_cast<DWORD>(playback_engine::output_item_bytes), 1, true);
    m_spare.allocate(spare_item_bytes, spare_items, true);
    m_engine.set_output_ring(&m_output, m_display_wake.handle());
    m_engine.set_callbacks(nullptr, &on_playing, &on_stopped, this);
}

ostrel_impl::~ostrel_impl() {
    m_engine.stop();
    stop_display();
    if (m_video_ready && m_video.GetSafeHwnd())
        m_video.DestroyWindow();
    detach();
}

bool ostrel_impl::create_video_window(HWND static_window) {
    RECT client{};
    ::GetClientRect(static_window, &client);
    HWND h = CreateWindowEx(0, WC_STATIC, reinterpret_cast<LPCWSTR>(u""), WS_CHILD | WS_VISIBLE, 0, 0,
                            client.right, client.bottom, static_window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(zuOverlayDDraw::control_id)),
                            nullptr, nullptr);
    if (h == nullptr || !m_video.SubclassWindow(h)) {
        if (h != nullptr)
            ::DestroyWindow(h);
        return false;
    }
    m_video_ready = true;
    ::ShowWindow(h, SW_SHOW);
    m_video.set_split_type(1);
    m_video.create_directdraw(0);
    m_video.set_tile(0, 0, 1);
    // The first present happens here, on the UI thread: the screen's view of the window is made
    // there, so the display thread's pictures have somewhere to show.
    m_video.present();
    return true;
}

bool ostrel_impl::attach(HWND window) {
    if (!subclass_window::attach(window))
        return false;
    m_window = window;
    return true;
}

LRESULT ostrel_impl::hookProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOVE && m_video_ready)
        m_video.reposition();
    else if (message == WM_PLAYER_DRIFT && hwnd() != nullptr)
        ::PostMessage(hwnd(), WM_PLAYER_DRIFT_NOTICE, wParam, lParam);
    return subclass_window::hookProc(message, wParam, lParam);
}

void ostrel_impl::post_to_window(UINT message, WPARAM wParam) {
    if (HWND w = m_window.load())
        ::PostMessage(w, message, wParam, 0);
}

bool ostrel_impl::open_file(LPCWSTR path) {
    // The playback thread reads the drift window: it is stopped before the window is given.
    if (is_open()) {
        m_engine.stop();
        close_file();
    }
    m_engine.set_drift_window(hwnd());
    m_shown_sample = -1;
    if (!m_engine.open(path))
        return false;
    _sDVR_TIMEZONE tz{};
    file_timezone(tz);
    m_time.setTimezone(tz);
    if (m_video_ready)
        m_video.set_timezone(tz);
    return true;
}

void ostrel_impl::close_file() {
    m_engine.with_reader([](backup_file_reader& r) { r.close(); });
}

bool ostrel_impl::is_open() {
    return m_engine.with_reader([](backup_file_reader& r) { return r.is_open(); });
}

std::int32_t ostrel_impl::current_seconds() {
    return m_engine.with_reader([](backup_file_reader& r) { return r.is_open() ? r.current_seconds() : 0; });
}

bool ostrel_impl::current_dtime(_sDVR_DTIME& out) {
    return m_engine.with_reader([&](backup_file_reader& r) {
        if (!r.is_open())
            return false;
        r.current_dtime(out);
        return true;
    });
}

int ostrel_impl::segment_count() {
    return m_engine.with_reader([](backup_file_reader& r) { return r.is_open() ? r.index_count() : 0; });
}

bool ostrel_impl::segment_at(int n, index_segment& out) {
    return m_engine.with_reader([&](backup_file_reader& r) { return r.is_open() && r.index_entry(n, out); });
}

bool ostrel_impl::file_timezone(_sDVR_TIMEZONE& out) {
    return m_engine.with_reader([&](backup_file_reader& r) {
        if (!r.is_open())
            return false;
        r.timezone(out);
        return true;
    });
}

void ostrel_impl::set_video_flag(DWORD value) {
    m_video_flag = value;
    if (m_video_ready)
        m_video.set_video_flag(value);
}

void ostrel_impl::set_speed_step(int value) {
    m_engine.with_reader([&](backup_file_reader& r) {
        if (r.is_open())
            r.set_step(value);
    });
}

void ostrel_impl::on_stopped(void* user, bool from_playback_thread) {
    auto* self = static_cast<ostrel_impl*>(user);
    const std::int32_t seconds = self->current_seconds();
    if (seconds <= 0)
        return;
    if (from_playback_thread) {
        if (HWND w = self->m_window.load())
            ::PostMessage(w, WM_PLAYER_PAUSED, static_cast<WPARAM>(seconds), 0);
    } else if (HWND w = self->hwnd()) {
        ::SendMessage(w, WM_PLAYER_PAUSED, static_cast<WPARAM>(seconds), 0);
    }
}

void ostrel_impl::on_playing(void* user, bool) {
    static_cast<ostrel_impl*>(user)->set_playing(1);
}

void ostrel_impl::pause(bool with_message) {
    const std::int32_t seconds = current_seconds();
    if (with_message && seconds > 0 && hwnd() != nullptr)
        ::SendMessage(hwnd(), WM_PLAYER_PAUSED, static_cast<WPARAM>(seconds), 0);
    m_engine.stop();
    set_playing(0);
}

void ostrel_impl::stop_display() {
    if (m_display.threadId() != 0)
        m_display.stop();
    m_held = false; // a repaint's hold ends with the thread it held
}

void ostrel_impl::start_display() {
    if (m_display.threadId() == 0)
        m_display.start(&render_entry, this);
}

void ostrel_impl::set_playing(int flag) {
    if (flag) {
        m_playing = 1;
        m_engine.audio().close();
        start_display();
    } else {
        m_playing = 0;
        stop_display();
    }
}

int ostrel_impl::play_from_time(std::int32_t seconds, int direction, int step) {
    if (!is_open())
        return 0;
    prepare_play(direction);
    m_engine.start_from_time(seconds, direction, step);
    return m_playing.load();
}

int ostrel_impl::play_from_dtime(const _sDVR_DTIME& dtime, int direction, int step) {
    if (!is_open())
        return 0;
    prepare_play(direction);
    m_engine.start_from_dtime(dtime, direction, step);
    return m_playing.load();
}

void ostrel_impl::prepare_play(int direction) {
    flush_rings();
    stop_display();
    m_playing = 1;
    m_drawn_since_move = false;
    start_display();
    if (m_video_ready)
        m_video.set_pos_display(direction != 0);
}

int ostrel_impl::seek_to_time(std::int32_t seconds) {
    if (!is_open())
        return 0;
    const bool moved = m_engine.seek_seconds(seconds);
    flush_rings();
    m_drawn_since_move = false;
    // Paused, the picture of the time asked for (the seek lands on the key frame before it) tells the
    // window its time: one time on the screen. Playing, the next picture does; meanwhile the window
    // shows the time asked for.
    if (moved && !show_still(std::int64_t{seconds} * 1000))
        post_to_window(WM_PLAYER_FRAME_TIME, static_cast<WPARAM>(seconds));
    return 1;
}

bool ostrel_impl::show_still(std::int64_t at_ms) {
    if (playing())
        return false; // the next picture played shows the new position
    // Stepping: the picture prepared for the next press belongs to the old position.
    if (m_engine.is_playing())
        pause(false);
    flush_rings();
    return m_engine.put_still(at_ms) && show_next_frame();
}

int ostrel_impl::go_to_end(bool last) {
    if (!is_open())
        return 0;
    const std::int32_t seconds = m_engine.go_to_end(last);
    m_drawn_since_move = false;
    if (!show_still())
        post_to_window(WM_PLAYER_FRAME_TIME, static_cast<WPARAM>(seconds));
    return 1;
}

// A press while already stepping that way shows the picture prepared for it; otherwise whatever
// plays is paused and stepping starts.
int ostrel_impl::step(bool backward) {
    if (!is_open())
        return 0;
    const int state = engine_state();
    if (state == (backward ? playback_engine::step_backward : playback_engine::step_forward)) {
        show_prepared_frame();
        return 1;
    }
    if (state != playback_engine::stopped)
        pause(backward);
    start_stepping(backward ? 0 : 1);
    return 1;
}

void ostrel_impl::start_stepping(int direction) {
    // Playback starts as play_from_time or play_from_dtime would start it, but with the display
    // side left stopped: started and stopped again, the display thread would show pictures of its
    // own in between. The playback thread decodes one picture ahead and waits on the full ring, so
    // each press shows exactly one new picture.
    flush_rings();
    set_playing(0);
    m_drawn_since_move = false;
    if (m_video_ready)
        m_video.set_pos_display(direction != 0);
    if (const LONG shown = m_shown_sample.load(); shown >= 0) {
        // A step goes on from the picture on the screen, whatever time the reader has reached.
        m_engine.start_beside(shown, direction);
    } else if (direction != 0) {
        m_engine.start_from_time(current_seconds(), 1, 1);
    } else {
        _sDVR_DTIME now{};
        current_dtime(now);
        m_engine.start_from_dtime(now, 0, 1);
    }
    m_engine.audio().close();
    m_engine.state = direction != 0 ? playback_engine::step_forward : playback_engine::step_backward;
    show_prepared_frame();
}

void ostrel_impl::show_prepared_frame() {
    // The playback thread paces its pictures: a press waits (briefly) for the one it prepares, so
    // every press shows exactly one picture while there is one.
    const DWORD start = gthread_tick();
    for (DWORD waited = 0; ring_empty(m_output) && m_engine.is_playing() && waited < step_wait_ms;
         waited = gthread_tick() - start)
        WaitForSingleObject(m_display_wake.handle(), step_wait_ms - waited);
    show_next_frame();
}

bool ostrel_impl::picture_waiting() {
    return !ring_empty(m_output);
}

void ostrel_impl::flush_rings() {
    if (m_output.ring != nullptr)
        clear_ring(m_output);
    if (m_spare.ring != nullptr)
        clear_ring(m_spare);
    m_engine.picture_taken();
}

int ostrel_impl::render_entry(GThread*, void* data) {
    static_cast<ostrel_impl*>(data)->render_thread_loop();
    return 0;
}

void ostrel_impl::render_thread_loop() {
    flush_rings();
    for (;;) {
        m_display.checkCancel();
        // Nothing to show (or the picture held by a repaint): wait until that changes.
        if (!show_next_frame())
            gthread_wait(m_display_wake.handle());
    }
}

bool ostrel_impl::show_next_frame(bool tell_time) {
    // The reader keeps the ring's lock until the item is drawn and released: a flush meanwhile (the
    // window's seek, the engine's start or stop) waits, instead of letting the playback thread
    // write the next picture over the one being drawn. The writer only ever waits for a free item.
    ring_lock lock(m_output);
    if (m_held || m_output.ring == nullptr || ring_buffer_count(m_output.ring) == 0)
        return false;
    const BYTE* item = m_output.ring->at(m_output.ring->read);
    frame_descriptor d{};
    std::memcpy(&d, item, sizeof d);
    if (m_video_ready) {
        const std::string title = "CAM " + std::to_string(d.channel + 1);
        m_video.set_channel_title(0, d.channel, std::u16string(title.begin(), title.end()));
        if (m_video.draw_frame(0, d, item + sizeof d) == 0)
            m_drawn_since_move = true;
        m_video.present();
        m_video.update_overlay();
    }
    if (tell_time)
        post_to_window(WM_PLAYER_FRAME_TIME, static_cast<WPARAM>(d.gmt_seconds));
    m_shown_sample = m_engine.ring_sample();
    ++m_frames_shown;
    ring_buffer::read_advance(m_output.ring, 1);
    m_engine.picture_taken();
    return true;
}

bool ostrel_impl::hold_pictures(std::int32_t& seconds) {
    // Under the ring's lock: a picture being drawn is finished first, and the next waits.
    ring_lock lock(m_output);
    if (!m_video_ready || !playing() || !m_drawn_since_move.load())
        return false;
    m_held = true;
    seconds = m_video.clock_time();
    return true;
}

HWND ostrel_impl::video_hwnd() const {
    return m_video_ready ? m_video.m_hWnd : nullptr;
}

void ostrel_impl::set_pos_manager(CPosLogMgr* manager) {
    m_video.set_pos_manager(manager);
}

void ostrel_impl::clear_pos_lines() {
    if (m_video_ready)
        m_video.clear_pos_lines();
}

void ostrel_impl::move_video(int width, int height) {
    if (m_video_ready)
        m_video.MoveWindow(0, 0, width, height, TRUE);
}

bool ostrel_impl::capture_picture(BITMAPINFO& info, std::vector<BYTE>& bits) {
    if (!m_video_ready)
        return false;
    bits.assign(m_video.capture_bytes(), 0);
    int w = 0, h = 0, bpp = 0;
    return !bits.empty() && m_video.capture_picture(&info.bmiHeader, bits.data(), bits.size(), w, h, bpp);
}
