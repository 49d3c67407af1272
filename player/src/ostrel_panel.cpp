#include "ostrel_panel.h"

#include "bitmap_helpers.h"
#include "display_setup.h"
#include "ostrel_settings.h"
#include "ostrel_skin_ids.h"
#include "watermark_check.h"

#include "config/config_file.h"
#include "ui/commdlg.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/show_state.h"
#include "viewer_settings/setup_file.h"
#include "win/file.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr UINT WM_OPEN_COMMAND_LINE = WM_USER + 301;
constexpr UINT button_notify = WM_USER + 100;

constexpr DWORD od = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
const ui::dialog_template_registration ostrel_template{
    {IDD_OSTREL,
     WS_POPUP | WS_VISIBLE | DS_SETFONT,
     WS_EX_APPWINDOW,
     0,
     0,
     494,
     390,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {1001, WC_BUTTON, od, 0, u"|<", 5, 360, 20, 14},
         {1002, WC_BUTTON, od, 0, u"<", 27, 360, 20, 14},
         {1003, WC_BUTTON, od, 0, u"||", 49, 360, 20, 14},
         {1004, WC_BUTTON, od, 0, u">", 71, 360, 20, 14},
         {1005, WC_BUTTON, od, 0, u">|", 93, 360, 20, 14},
         {1006, WC_BUTTON, od, 0, u"<|", 115, 360, 20, 14},
         {1007, WC_BUTTON, od, 0, u"|>", 137, 360, 20, 14},
         {1008, WC_BUTTON, od, 0, u"File", 159, 360, 24, 14},
         {1009, WC_BUTTON, od, 0, u"Min", 420, 3, 20, 12},
         {1010, WC_BUTTON, od, 0, u"Max", 443, 3, 20, 12},
         {1011, WC_BUTTON, od, 0, u"Close", 466, 3, 24, 12},
         {1012, WC_BUTTON, od, 0, u"Water Mark", 185, 360, 40, 14},
         {1013, WC_BUTTON, od, 0, u"Print", 227, 360, 24, 14},
         {1014, WC_BUTTON, od, 0, u"Screen Shot", 253, 360, 40, 14},
         {IDC_POSITION_SLIDER, TRACKBAR_CLASS, WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, u"", 5, 345, 484, 10},
         {IDC_SPEED_SLIDER, TRACKBAR_CLASS, WS_CHILD | WS_VISIBLE | TBS_NOTICKS, 0, u"", 300, 5, 70, 10},
         {IDC_DATE_PICKER, DATETIMEPICK_CLASS, WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT | DTS_RIGHTALIGN,
          0, u"", 340, 360, 70, 14},
         {IDC_TIME_PICKER, DATETIMEPICK_CLASS, WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT | DTS_RIGHTALIGN, 0,
          u"", 414, 360, 70, 14},
         {IDC_VIDEO_AREA, WC_STATIC, WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, u"", 5, 20, 484, 320},
     }}};

struct tip {
    int id;
    lang::text_id text;
};
constexpr tip tips[] = {{1001, 20410}, {1002, 20411}, {1003, 10116}, {1004, 10117}, {1005, 20412},
                        {1006, 20413}, {1007, 20414}, {1008, 20415}, {1009, 10119}, {1010, 20416},
                        {1011, 10147}, {1012, 20502}, {1013, 10180}, {1014, 20566}};

bool hides_screen_shot(int company_code) {
    return company_code == 29 || company_code == 46 || company_code == 49 || company_code == 65;
}

std::string to_local(const std::u16string& s) {
    return QString::fromStdU16String(s).toLocal8Bit().toStdString();
}

std::u16string from_local(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str()).toStdU16String();
}

std::u16string after_last_separator(const std::u16string& path) {
    const std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string folder_of(const std::u16string& path) {
    const std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
}

std::string current_folder() {
    char buffer[4096] = {};
    GetCurrentDirectory(sizeof buffer, buffer);
    return buffer;
}

int message_box(HWND owner, lang::text_id text, UINT type) {
    const ostrel_settings& program = ostrel_program();
    return ::MessageBox(owner, program.text(text).c_str(), program.text(lang::warning_caption_id).c_str(),
                        type);
}

} // namespace

ostrel_panel::ostrel_panel(CWnd* parent) : panel(IDD_OSTREL, parent) {
    for (int id = first_button; id <= last_button; ++id) {
        auto& b = m_button_objects[static_cast<std::size_t>(id - first_button)];
        b = std::make_unique<suit::hover_button>(suit::player_buttons);
        m_buttons[id] = b.get();
    }
    m_pos.clear();
    m_folder = ostrel_program().folder;
}

ostrel_panel::~ostrel_panel() = default;

suit::hover_button* ostrel_panel::button(int id) {
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void ostrel_panel::set_command_line(const std::u16string& text) {
    if (text.empty())
        return;
    m_command_line = true;
    m_path = text;
    m_name = after_last_separator(text);
}

void ostrel_panel::DoDataExchange(CDataExchange* dx) {
    panel::DoDataExchange(dx);
    for (auto& [id, b] : m_buttons)
        DDX_Control(dx, id, *b);
    DDX_Control(dx, IDC_DATE_PICKER, m_date);
    DDX_Control(dx, IDC_TIME_PICKER, m_time);
    DDX_Control(dx, IDC_POSITION_SLIDER, m_position);
    DDX_Control(dx, IDC_SPEED_SLIDER, m_speed);
    DDX_Control(dx, IDC_VIDEO_AREA, m_video_area);
}

BOOL ostrel_panel::OnInitDialog() {
    panel::OnInitDialog();
    const ostrel_settings& program = ostrel_program();
    const config::config_file ini(m_folder + "config.ini");
    SetWindowText(ini.read_text("FILENAME", "OSTREL_FILENAME", u"Ostrel").c_str());

    const std::u16string position = ini.read_text("LOGO", "LOGO_POSITION_OSTREL", u"0");
    m_logo.load(1, to_local(position), m_folder + "ostrel_logo.jpg");

    button(1012)->ShowWindow(program.company_code == 24 ? SW_SHOW : SW_HIDE);
    m_tips.Create(this, TTS_ALWAYSTIP);
    for (const tip& t : tips) {
        const std::u16string text = program.text(t.text);
        m_tips.AddTool(button(t.id), text.c_str());
    }
    m_date.ShowWindow(SW_HIDE);
    m_time.ShowWindow(SW_HIDE);

    skin_file& s = skin();
    const long long size = skin_file::file_size(m_folder + "ostrel.skn");
    const ui::picture* background_picture = nullptr;
    if (size > 0) {
        m_skin_block.resize(static_cast<std::size_t>(size));
        m_skin_loaded = s.read_into(m_folder + "ostrel.skn", m_skin_block) == 1;
    }
    if (!m_skin_loaded || !s.load_image(0, background_picture) || background_picture == nullptr)
        return TRUE; // the template's layout: no video window, no command-line open

    apply_skin_layout();
    if (!m_impl.create_video_window(m_video_area.m_hWnd))
        message_box(m_hWnd, 20282, MB_OK | MB_ICONERROR);
    m_impl.attach(m_hWnd);
    m_pos.clear();
    m_impl.set_pos_manager(&m_pos);

    // The video area is black in the composed background.
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(background().dc(), &m_video_rect, black);
    DeleteObject(black);

    m_icon = static_cast<HICON>(
        LoadImage(nullptr, from_local(m_folder + "ostrel.ico").c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    if (m_icon) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    }
    if (hides_screen_shot(program.company_code))
        button(1014)->ShowWindow(SW_HIDE);
    if (m_command_line)
        PostMessage(WM_OPEN_COMMAND_LINE);
    return TRUE;
}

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
    enable_controls(false);
    if (s.find_control(video_record, r)) {
        m_video_area.MoveWindow(r.x, r.y, r.width, r.height, TRUE);
        m_video_rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    }
}

void ostrel_panel::enable_controls(bool on) {
    for (int id : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1013, 1014})
        button(id)->EnableWindow(on);
    m_position.EnableWindow(on);
    m_speed.EnableWindow(on);
    m_date.EnableWindow(on);
    m_time.EnableWindow(on);
}

void ostrel_panel::show_buttons_by_company() {
    const int company = ostrel_program().company_code;
    button(1012)->ShowWindow(company == 24 ? SW_SHOW : SW_HIDE);
    if (hides_screen_shot(company))
        button(1014)->ShowWindow(SW_HIDE);
}

BOOL ostrel_panel::PreTranslateMessage(MSG* msg) {
    if (msg->message >= 512 && msg->message <= 525 && m_tips.GetSafeHwnd())
        m_tips.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    return panel::PreTranslateMessage(msg);
}

void ostrel_panel::OnCancel() {
    // Escape does not close the player; Close and the system's close do.
}

LRESULT ostrel_panel::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case button_notify:
            return 0;
        case WM_COMMAND:
            if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) >= first_button && LOWORD(wp) <= last_button) {
                on_button(LOWORD(wp));
                return 0;
            }
            break;
        case WM_SLIDER_CLICK: {
            m_impl.clear_pos_lines();
            m_impl.set_busy(1);
            if (lp == reinterpret_cast<LPARAM>(static_cast<suit::slider*>(&m_speed)))
                on_speed_click(static_cast<int>(wp));
            else if (lp == reinterpret_cast<LPARAM>(static_cast<suit::slider*>(&m_position)))
                on_seek_click(static_cast<int>(wp));
            m_impl.set_busy(0);
            return 0;
        }
        case WM_PLAYER_FRAME_TIME:
            show_time(static_cast<std::int32_t>(wp));
            return 0;
        case WM_PLAYER_PAUSED:
            select(1003);
            show_time(static_cast<std::int32_t>(wp));
            return 0;
        case WM_PLAYER_DRIFT_NOTICE:
            return 0;
        case WM_OPEN_COMMAND_LINE:
            if (m_command_line)
                open_file(m_path, true);
            return 0;
        case WM_NOTIFY: {
            const auto* nm = reinterpret_cast<const NMHDR*>(lp);
            if (nm->idFrom == IDC_DATE_PICKER && nm->code == DTN_DATETIMECHANGE) {
                on_date_changed();
                return 0;
            }
            if (nm->idFrom == IDC_TIME_PICKER) {
                if (nm->code == DTN_DATETIMECHANGE)
                    on_time_changed();
                else if (nm->code == suit::picker_step_up)
                    m_arrow_direction = 1;
                else if (nm->code == suit::picker_step_down)
                    m_arrow_direction = 0;
                return 0;
            }
            break;
        }
        case WM_NCHITTEST:
            if (!m_maximized)
                return HTCAPTION;
            break;
        case WM_LBUTTONDOWN:
            // The whole window is its caption: a press on a bare spot drags it, unless maximised.
            if (!m_maximized) {
                ::SendMessage(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, lp);
                return 0;
            }
            break;
        case WM_WINDOWPOSCHANGING:
            snap(reinterpret_cast<WINDOWPOS*>(lp));
            break;
        case WM_LBUTTONDBLCLK:
            if (m_maximized)
                on_restore();
            break;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wp);
            background().blit_to(dc);
            draw_texts(dc);
            m_logo.draw(dc);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(m_hWnd, &ps);
            EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            on_close();
            return 0;
        case WM_DESTROY: {
            LRESULT r = panel::WindowProc(msg, wp, lp);
            if (m_impl.playing())
                m_impl.pause(true);
            if (m_impl.is_open())
                m_impl.close_file();
            m_impl.detach();
            return r;
        }
        default:
            break;
    }
    return panel::WindowProc(msg, wp, lp);
}

void ostrel_panel::select(int id) {
    m_radio.select(button(id), true);
}

void ostrel_panel::on_button(int id) {
    switch (id) {
        case 1001:
            m_impl.go_first();
            select(1001);
            m_impl.clear_pos_lines();
            resume_if_playing();
            break;
        case 1002:
            on_play(0);
            break;
        case 1003:
            on_pause();
            break;
        case 1004:
            on_play(1);
            break;
        case 1005:
            m_impl.go_last();
            select(1005);
            m_impl.clear_pos_lines();
            on_pause();
            break;
        case 1006:
            m_impl.step_backward();
            break;
        case 1007:
            m_impl.step_forward();
            break;
        case 1008:
            on_file_open();
            break;
        case 1009:
            ::ShowWindow(m_hWnd, SW_MINIMIZE);
            break;
        case 1010:
            on_maximize();
            break;
        case 1011:
            on_close();
            break;
        case 1013:
            on_print();
            break;
        case 1014:
            on_screen_shot();
            break;
        default: // 1012 does nothing
            break;
    }
}

void ostrel_panel::on_close() {
    m_impl.pause(true);
    m_impl.close_file();
    EndDialog(IDOK);
}

void ostrel_panel::on_pause() {
    m_time.EnableWindow(TRUE);
    m_impl.pause(true);
    select(1003);
}

void ostrel_panel::on_play(int direction) {
    const std::int32_t start = m_impl.current_seconds();
    if (m_impl.is_open())
        m_impl.pause(false);
    m_time.EnableWindow(FALSE);
    m_impl.play_from_time(start, direction, speed_step());
    select(direction ? 1004 : 1002);
}

void ostrel_panel::resume_if_playing() {
    if (!m_impl.playing())
        return;
    const int state = m_impl.engine_state();
    m_impl.pause(false);
    if (state == playback_engine::forward)
        on_play(1);
    else if (state == playback_engine::backward)
        on_play(0);
}

void ostrel_panel::on_speed_click(int position) {
    // Only the eight positions of the slider's range mean a speed.
    if (position < 1 || position > 8)
        return;
    m_speed_index = position;
    m_impl.set_speed_step(speed_step());
    m_speed_label = u"x " + QString::number(speed_step()).toStdU16String();
    repaint_texts();
    m_speed.Invalidate(FALSE);
    resume_if_playing();
}

void ostrel_panel::on_seek_click(int position) {
    const int state = m_impl.engine_state();
    const std::int64_t clamped =
        std::clamp<std::int64_t>(position, m_segments.minimum(), m_segments.maximum());
    const std::uint32_t t = m_segments.position_to_time(clamped);
    m_impl.seek_to_time(static_cast<std::int32_t>(t));
    SYSTEMTIME st{};
    m_xtime.toTime(static_cast<std::int32_t>(t), st, zuXTime::TIME_EXACT);
    m_date.SetTime(&st);
    m_time.SetTime(&st);
    m_impl.flush_rings();
    if (state == playback_engine::forward)
        resume_if_playing();
}

void ostrel_panel::on_date_changed() {
    SYSTEMTIME st{};
    m_date.GetTime(&st);
    m_date.SetTime(&st);
    m_time.SetTime(&st);
    m_impl.seek_to_time(m_impl.current_seconds());
}

void ostrel_panel::on_time_changed() {
    SYSTEMTIME st{};
    m_time.GetTime(&st);
    std::int64_t t = m_xtime.toTime(st, zuXTime::TIME_EXACT);
    // A typed time stays inside the recorded span, whichever way the arrows last went.
    t = std::clamp<std::int64_t>(t, m_segments.first_start(), m_segments.last_end());
    m_impl.seek_to_time(static_cast<std::int32_t>(t));
}

void ostrel_panel::show_time(std::int32_t seconds) {
    const std::int64_t position = m_segments.time_to_position(seconds);
    m_position.SetPos(static_cast<int>(std::max<std::int64_t>(position, 0)));
    SYSTEMTIME st{};
    m_xtime.toTime(seconds, st, zuXTime::TIME_EXACT);
    m_date.SetTime(&st);
    m_time.SetTime(&st);
}

void ostrel_panel::snap(WINDOWPOS* pos) {
    if (pos == nullptr || (pos->flags & SWP_NOMOVE))
        return;
    RECT now{};
    GetWindowRect(&now);
    const int w = (pos->flags & SWP_NOSIZE) ? now.right - now.left : pos->cx;
    const int h = (pos->flags & SWP_NOSIZE) ? now.bottom - now.top : pos->cy;
    const int sw = GetSystemMetrics(SM_CXMAXIMIZED);
    const int sh = GetSystemMetrics(SM_CYMAXIMIZED);
    constexpr int margin = snap_distance;
    if (pos->x >= -margin && pos->x <= margin)
        pos->x = 0;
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
    if (m_opened_once) {
        m_date.ShowWindow(SW_SHOW);
        m_time.ShowWindow(SW_SHOW);
    }
    for (auto& [id, b] : m_buttons)
        b->ShowWindow(SW_SHOW);
    m_maximized = false;
    show_buttons_by_company();
    Invalidate(TRUE);
}

void ostrel_panel::draw_texts(HDC dc) {
    draw_skin_text(dc, ostrel_skin::name_text, m_name);
    draw_skin_text(dc, ostrel_skin::total_text, m_total);
    draw_skin_text(dc, ostrel_skin::speed_text, m_speed_label);
}

void ostrel_panel::draw_skin_text(HDC dc, int record, const std::u16string& text) {
    skin_layout_record r{};
    if (!m_skin_loaded || !skin().find_control(static_cast<std::uint16_t>(record), r))
        return;
    RECT rc{r.x, r.y, r.x + r.width, r.y + r.height};
    // The clean background first, so a shorter text leaves nothing of the longer one behind.
    BitBlt(dc, rc.left, rc.top, r.width, r.height, background().dc(), rc.left, rc.top, SRCCOPY);
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                            u"Microsoft Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(r.direction, r.spare, r.window_x));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc,
             DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
}

void ostrel_panel::repaint_texts() {
    HDC dc = ::GetDC(m_hWnd);
    draw_texts(dc);
    ::ReleaseDC(m_hWnd, dc);
}

void ostrel_panel::pos_fields(const std::u16string& name, std::u16string& a, std::u16string& b) {
    a.clear();
    b.clear();
    const std::size_t first = name.find(u'_');
    if (first == std::u16string::npos)
        return;
    const std::size_t second = name.find(u'_', first + 1);
    if (second == std::u16string::npos)
        return;
    a = name.substr(first + 1, second - first - 1);
    const std::size_t third = name.find(u'_', second + 1);
    if (third == std::u16string::npos)
        return;
    b = name.substr(second + 1, third - second - 1);
}

std::u16string ostrel_panel::setup_bin_folder(const std::string& path) {
    return viewer::read_save_folder(path);
}

DWORD ostrel_panel::read_video_flag(const std::u16string& path) {
    std::FILE* f = std::fopen(to_local(path).c_str(), "rb");
    if (!f)
        return 0;
    unsigned char head[2048] = {}; // bytes past the end of a short file count as 0
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got == 0)
        return 0;
    return static_cast<DWORD>(head[512] | (head[513] << 8) | (head[514] << 16) |
                              (static_cast<DWORD>(head[515]) << 24));
}

void ostrel_panel::on_file_open() {
    const std::string saved = current_folder();
    std::vector<WCHAR> file(4096, 0);
    std::u16string initial = setup_bin_folder("./setup.bin");
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = u"AVI Files (*.avi)\0*.avi\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = u"avi";
    ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    ofn.Flags = OFN_EXPLORER;
    if (!GetOpenFileName(&ofn))
        return;
    SetCurrentDirectory(saved.c_str());
    const std::u16string path(file.data());
    m_path = path;
    m_name = after_last_separator(path);
    open_file(path, false);
}

bool ostrel_panel::open_file(const std::u16string& path, bool from_command_line) {
    ostrel_settings& program = ostrel_program();
    if (from_command_line) {
        // The point-of-sale fields come first, from the name without its extension.
        std::u16string stem = after_last_separator(path);
        if (const std::size_t dot = stem.find_last_of(u'.'); dot != std::u16string::npos)
            stem.resize(dot);
        std::u16string a, b;
        pos_fields(stem, a, b);
        m_pos_file = folder_of(path) + u"pos_log_" + a + u"_" + b + u".txt";
        m_pos.clear();
        m_pos.load(m_pos_file.c_str());
        m_impl.clear_pos_lines();
    }
    CWaitCursor wait;
    m_impl.set_video_flag(read_video_flag(path));
    bool opened = m_impl.open_file(path.c_str());
    if (!opened) {
        message_box(m_hWnd, 30095, MB_OK | MB_ICONERROR);
    } else {
        on_pause();
        if (program.company_code != 24 && program.watermark_switch > 0 &&
            message_box(m_hWnd, 30101, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            zuWatermarkCheckDlg check(this, program.company_code);
            check.setFilePath(path);
            if (check.DoModal() == IDOK) {
                const int result = check.result();
                if (result == 1)
                    message_box(m_hWnd, 30097, MB_OK | MB_ICONINFORMATION);
                else if (result == 0)
                    message_box(m_hWnd, 30098, MB_OK | MB_ICONEXCLAMATION);
                else
                    message_box(m_hWnd, 30099, MB_OK | MB_ICONEXCLAMATION);
            }
        }
        DisplaySetup setup(this);
        if (setup.DoModal() == IDOK)
            program.interlace = setup.result;
        m_impl.set_interlace(program.interlace);
        m_date.ShowWindow(m_maximized ? SW_HIDE : SW_SHOW);
        m_time.ShowWindow(m_maximized ? SW_HIDE : SW_SHOW);
        _sDVR_TIMEZONE tz{};
        if (m_impl.file_timezone(tz))
            m_xtime.setTimezone(tz);
        m_segments.clear();
        for (int n = 0; n < m_impl.segment_count(); ++n) {
            index_segment seg{};
            if (m_impl.segment_at(n, seg))
                m_segments.add(seg);
        }
        const std::int64_t total = m_segments.total();
        char text[64];
        std::snprintf(text, sizeof text, "Total: %02d:%02d:%02d", static_cast<int>(total / 3600),
                      static_cast<int>((total / 60) % 60), static_cast<int>(total % 60));
        m_total = std::u16string(text, text + std::strlen(text));
        m_position.SetRange(static_cast<int>(m_segments.minimum()), static_cast<int>(m_segments.maximum()),
                            TRUE);
        show_time(static_cast<std::int32_t>(m_segments.position_to_time(0)));
        m_impl.go_first();
        if (!from_command_line) {
            std::u16string a, b;
            pos_fields(m_name, a, b);
            m_pos_file = folder_of(path) + u"pos_log_" + a + u"_" + b + u".txt";
            m_pos.clear();
            m_pos.load(m_pos_file.c_str());
            m_impl.clear_pos_lines();
        }
        enable_controls(true);
        m_opened_once = true;
        on_play(1);
    }
    repaint_texts();
    Invalidate(TRUE);
    return opened;
}

void ostrel_panel::on_screen_shot() {
    const std::string saved = current_folder();
    std::vector<WCHAR> file(4096, 0);
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = u"BMP type(*.bmp)\0*.bmp\0JPEG type(*.jpg)\0*.jpg\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = u"bmp";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (GetSaveFileName(&ofn)) {
        // The buffer is sized by the back surface the video window reports.
        BITMAPINFO info{};
        std::vector<BYTE> bits;
        if (!m_impl.capture_picture(info, bits) || !save_dib_as_image(&info, bits.data(), file.data()))
            message_box(m_hWnd, 30096, MB_OK | MB_ICONWARNING);
    }
    SetCurrentDirectory(saved.c_str());
}

bool ostrel_panel::capture_print_area(BITMAPINFO& info, std::vector<BYTE>& bits) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int width = client.right - client.left - 20;
    const int height = client.bottom - client.top - 113;
    if (width <= 0 || height <= 0)
        return false;
    HDC dc = ::GetDC(m_hWnd);
    zuBitmap capture;
    const bool captured = capture.capture(dc, client.left + 10, client.top + 32, width, height);
    ::ReleaseDC(m_hWnd, dc);
    if (!captured)
        return false;
    BYTE header[44] = {};
    capture.get_info(header);
    info = BITMAPINFO{};
    std::memcpy(&info.bmiHeader, header, sizeof info.bmiHeader);
    if (info.bmiHeader.biBitCount != 24 && info.bmiHeader.biBitCount != 32)
        return false; // a palette picture would need its whole colour table
    // The buffer is sized from the capture. A 32-bit capture is handed out as 24-bit rows, so the
    // header says 24 bits: the printer must read the rows as they are.
    bits.assign(capture.bits_size(), 0);
    if (bits.empty() || !capture.get_bits(bits.data(), bits.size()))
        return false;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bits.size());
    return true;
}

bool ostrel_panel::print_picture(HDC printer, const BITMAPINFO& info, const BYTE* bits) {
    const int width = info.bmiHeader.biWidth;
    const int height = std::abs(info.bmiHeader.biHeight);
    if (printer == nullptr || bits == nullptr || width <= 0 || height <= 0)
        return false;
    DOCINFO doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = reinterpret_cast<LPCWSTR>(u"Durvel Print");
    if (StartDoc(printer, &doc) <= 0) {
        message_box(m_hWnd, 30124, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (StartPage(printer) <= 0) {
        AbortDoc(printer);
        return false;
    }
    // As wide as the page, below a 250-pixel margin, in the picture's own proportions.
    const int page_width = GetDeviceCaps(printer, HORZRES);
    const auto page_height =
        static_cast<int>(static_cast<std::int64_t>(height) * page_width / static_cast<std::int64_t>(width));
    if (GetDeviceCaps(printer, RASTERCAPS) & RC_BITBLT) {
        HBITMAP picture = CreateDIBitmap(printer, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS);
        HDC memory = picture != nullptr ? CreateCompatibleDC(printer) : nullptr;
        if (memory != nullptr) {
            HGDIOBJ old = SelectObject(memory, picture);
            StretchBlt(printer, 0, 250, page_width, page_height, memory, 0, 0, width, height, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        if (picture != nullptr)
            DeleteObject(picture);
    } else {
        // A printer that cannot copy bitmaps still takes the bits stretched straight onto its page.
        StretchDIBits(printer, 0, 250, page_width, page_height, 0, 0, width, height, bits, &info,
                      DIB_RGB_COLORS, SRCCOPY);
    }
    EndPage(printer);
    EndDoc(printer);
    return true;
}

void ostrel_panel::on_print() {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    if (!capture_print_area(info, bits))
        return;
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = m_hWnd;
    pd.Flags =
        PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    if (!PrintDlg(&pd) || pd.hDC == nullptr)
        return;
    print_picture(pd.hDC, info, bits.data());
    DeleteDC(pd.hDC);
}
