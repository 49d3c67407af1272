/*
 * Lays out the window and its child controls from the skin's records, pulls a moved window to the
 * screen edges, switches between the normal layout and video filling the window, and paints the
 * three texts. apply_skin_layout comes first: it creates the background bitmap that the texts are
 * wiped with, and it fills m_video_rect, which on_restore needs to put the video area back.
 * on_maximize and on_restore are a pair guarded by m_maximized, so calling either twice in a row
 * does nothing the second time.
 */
#include "ostrel_panel.h"

#include "ostrel_skin_ids.h"

#include "ui/desktop.h"
#include "ui/show_state.h"

#include <cstdlib>

void ostrel_panel::apply_skin_layout() {
    using namespace ostrel_skin;
    skin_file& s = skin();
    const ui::picture* pic = nullptr;
    s.load_image(0, pic);
    RECT whole{0, 0, pic->width(), pic->height()};
    background().create(m_hWnd, &whole);
    skin_file::draw_image(pic, background().dc());
    s.release_stream();
    // The picture may hold a shelf of state frames below the window's part: the window record says
    // how much of it the window shows.
    int width = pic->width();
    int height = pic->height();
    // One record is reused for every lookup below, so its fields may be read only after the
    // find_control for that control has succeeded; otherwise they still describe the previous one.
    skin_layout_record r{};
    if (s.find_control(window_record, r) && r.width > 0 && r.height > 0) {
        width = r.width;
        height = r.height;
    }
    MoveWindow(0, 0, width, height, TRUE);

    for (auto& [id, b] : m_buttons) {
        if (s.find_control(static_cast<std::uint16_t>(id), r))
            b->set_skin(r, &background());
    }
    for (int id = 1001; id <= 1005; ++id) {
        button(id)->set_toggle_mode(1);
        m_radio.add(button(id));
    }
    for (auto [slider, track, thumb] : {std::tuple{&m_position, position_track, position_thumb},
                                        std::tuple{&m_speed, speed_track, speed_thumb}}) {
        slider->set_skin(&background());
        if (s.find_control(static_cast<std::uint16_t>(track), r)) {
            slider->MoveWindow(r.x, r.y, r.width, r.height, TRUE);
            // The track gets the same window coordinates as the slider itself, not coordinates
            // relative to the slider.
            slider->set_track(r.x, r.y, r.width, r.height);
        }
        if (s.find_control(static_cast<std::uint16_t>(thumb), r))
            slider->set_thumb(r.x, r.y, r.width, r.height);
    }
    m_speed.SetRange(1, 8, TRUE);
    m_speed.SetPos(1);
    for (auto [picker, record] : {std::pair{&m_date, date_record}, std::pair{&m_time, time_record}}) {
        picker->set_skin(&background());
        if (s.find_control(static_cast<std::uint16_t>(record), r))
            picker->MoveWindow(r.x, r.y, r.width, r.height, TRUE);
    }
    // Controls stay off until open_file has opened a file and turns them on.
    enable_controls(false);
    if (s.find_control(video_record, r)) {
        m_video_area.MoveWindow(r.x, r.y, r.width, r.height, TRUE);
        // Kept as edges rather than width and height; on_restore subtracts them again to get the
        // size.
        m_video_rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    }
}

// Edits the proposed position in place, before the move happens. A move within the margin on
// either side of an edge lands exactly on it.
void ostrel_panel::snap(WINDOWPOS* pos) {
    if (pos == nullptr || (pos->flags & SWP_NOMOVE))
        return;
    RECT now{};
    GetWindowRect(&now);
    // With SWP_NOSIZE the cx and cy fields carry no meaning, so the current size is used instead.
    const int w = (pos->flags & SWP_NOSIZE) ? now.right - now.left : pos->cx;
    const int h = (pos->flags & SWP_NOSIZE) ? now.bottom - now.top : pos->cy;
    const int sw = GetSystemMetrics(SM_CXMAXIMIZED);
    const int sh = GetSystemMetrics(SM_CYMAXIMIZED);
    constexpr int margin = snap_distance;
    if (pos->x >= -margin && pos->x <= margin)
        pos->x = 0;
    // Tests the right edge after the left one has been applied, so the right edge wins when both
    // are near. With sw 1936 and w 800, the window comes to rest at x = 1136.
    if (std::abs(pos->x + w - sw) <= margin)
        pos->x = sw - w;
    if (pos->y >= -margin && pos->y <= margin)
        pos->y = 0;
    if (std::abs(pos->y + h - sh) <= margin)
        pos->y = sh - h;
}

void ostrel_panel::on_maximize() {
    if (m_maximized)
        return;
    m_position.ShowWindow(SW_HIDE);
    m_speed.ShowWindow(SW_HIDE);
    m_date.ShowWindow(SW_HIDE);
    m_time.ShowWindow(SW_HIDE);
    for (auto& [id, b] : m_buttons)
        b->ShowWindow(SW_HIDE);
    m_maximized = true;
    ::ShowWindow(m_hWnd, SW_MAXIMIZE);
    RECT client{};
    // Read after the window is maximized, because the video must fill the new client area, not the
    // old one.
    GetClientRect(&client);
    m_video_area.MoveWindow(0, 0, client.right, client.bottom, TRUE);
    m_impl.move_video(client.right, client.bottom);
}

void ostrel_panel::on_restore() {
    if (!m_maximized)
        return;
    ::ShowWindow(m_hWnd, SW_RESTORE);
    m_video_area.MoveWindow(m_video_rect.left, m_video_rect.top, m_video_rect.right - m_video_rect.left,
                            m_video_rect.bottom - m_video_rect.top, TRUE);
    m_impl.move_video(m_video_rect.right - m_video_rect.left, m_video_rect.bottom - m_video_rect.top);
    m_position.ShowWindow(SW_SHOW);
    m_speed.ShowWindow(SW_SHOW);
    // The pickers first appear when a file opens. If that happened while maximized, open_file kept
    // them hidden and this is where they show up.
    if (m_opened_once) {
        m_date.ShowWindow(SW_SHOW);
        m_time.ShowWindow(SW_SHOW);
    }
    for (auto& [id, b] : m_buttons)
        b->ShowWindow(SW_SHOW);
    m_maximized = false;
    // Has to follow the loop above, which shows every button without distinction.
    show_buttons_by_company();
    Invalidate(TRUE);
}

void ostrel_panel::draw_texts(HDC dc) {
    draw_skin_text(dc, ostrel_skin::name_text, m_name);
    draw_skin_text(dc, ostrel_skin::total_text, m_total);
    draw_skin_text(dc, ostrel_skin::speed_text, m_speed_label);
}

HFONT ostrel_panel::create_text_font() {
    // A negative height asks for characters 13 units high, not counting the internal leading.
    return CreateFont(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                      u"Microsoft Sans Serif");
}

void ostrel_panel::draw_skin_text(HDC dc, int record, const std::u16string& text) {
    skin_layout_record r{};
    if (!m_skin_loaded || !skin().find_control(static_cast<std::uint16_t>(record), r))
        return;
    RECT rc{r.x, r.y, r.x + r.width, r.y + r.height};
    // The clean background first, so a shorter text leaves nothing of the longer one behind.
    BitBlt(dc, rc.left, rc.top, r.width, r.height, background().dc(), rc.left, rc.top, SRCCOPY);
    HFONT font = create_text_font();
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // Text records carry their colour in fields named for other uses: red in direction, green in
    // spare, blue in window_x.
    SetTextColor(dc, RGB(r.direction, r.spare, r.window_x));
    // DT_NOPREFIX keeps an "&" in a file name from being taken as an underline mark.
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc,
             DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
}

// Draws straight to the window without waiting for a paint message, so a changed text shows at
// once.
void ostrel_panel::repaint_texts() {
    HDC dc = ::GetDC(m_hWnd);
    draw_texts(dc);
    ::ReleaseDC(m_hWnd, dc);
}
