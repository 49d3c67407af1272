/*
 * Builds the main window of the player and turns its input into calls on the controller, m_impl.
 * OnInitDialog dresses the window from config.ini, the language texts and the skin, attaches the
 * controller, and posts itself a message when a command-line file waits. After that WindowProc is
 * the hub: button clicks go through on_button to the controller, and the controller's notices come
 * back as window messages that move the selected button and the time shown. The path, the
 * maximized state and the button table are members shared by these handlers. Playback has to be
 * paused before the file is closed, and both closing paths keep that order.
 */
#include "ostrel_panel.h"
#include "ostrel_panel_util.h"

#include "ostrel_settings.h"

#include "config/config_file.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "win/file.h"
#include "win/strconv.h"

#include <cstdlib>
#include <filesystem>

using namespace ostrel_panel_util;

namespace {

// OnInitDialog posts this to its own window, so the file named on the command line is opened from
// the message loop, after initialisation has returned, and not in the middle of it.
constexpr UINT WM_OPEN_COMMAND_LINE = WM_USER + 301;
constexpr UINT button_notify = WM_USER + 100;

constexpr DWORD od = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
// Each entry ends with x, y, width and height. The rows stack without overlap: the video area
// covers 20 to 340, the position slider starts at 345, and the buttons run from 360 to 374 in a
// window 390 high. This is also the layout that stays when there is no skin file.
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
// Each id here must lie between first_button and last_button: OnInitDialog hands button(id) to the
// tooltip without testing it for null.
constexpr tip tips[] = {{1001, 20410}, {1002, 20411}, {1003, 10116}, {1004, 10117}, {1005, 20412},
                        {1006, 20413}, {1007, 20414}, {1008, 20415}, {1009, 10119}, {1010, 20416},
                        {1011, 10147}, {1012, 20502}, {1013, 10180}, {1014, 20566}};

bool hides_screen_shot(int company_code) {
    return company_code == 29 || company_code == 46 || company_code == 49 || company_code == 65;
}

std::u16string from_local(const std::string& s) {
    return win::file_name_to_u16(s);
}

} // namespace

namespace ostrel_panel_util {

std::string to_local(const std::u16string& s) {
    return win::file_name_to_bytes(s);
}

// Accepts both kinds of slash, so "a\b/c.x" gives "c.x". A path without a separator comes back
// whole, and one that ends in a separator gives an empty name.
std::u16string after_last_separator(const std::u16string& path) {
    const std::size_t cut = path.find_last_of(u"\\/");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::string current_folder() {
    // Zeroed first, so a call that fails and writes nothing yields an empty string, not random
    // bytes.
    char buffer[4096] = {};
    GetCurrentDirectory(sizeof buffer, buffer);
    return buffer;
}

int message_box(HWND owner, lang::text_id text, UINT type) {
    return message_box(owner, ostrel_program().text(text), type);
}

int message_box(HWND owner, const std::u16string& text, UINT type) {
    // The caption says what kind of box it is, as its icon shows.
    constexpr lang::text_id confirm_caption = 10144, information_caption = 10152, error_caption = 10054;
    // Only the icon bits choose the caption: MB_OK | MB_ICONERROR is masked to MB_ICONERROR and
    // gets 10054. A warning icon, or no icon at all, matches no case and keeps this default.
    lang::text_id caption = lang::warning_caption_id;
    switch (type & MB_ICONMASK) {
        case MB_ICONQUESTION:
            caption = confirm_caption;
            break;
        case MB_ICONINFORMATION:
            caption = information_caption;
            break;
        case MB_ICONERROR:
            caption = error_caption;
            break;
        default:
            break;
    }
    return ::MessageBox(owner, text.c_str(), ostrel_program().text(caption).c_str(), type);
}

} // namespace ostrel_panel_util

ostrel_panel::ostrel_panel(CWnd* parent) : panel(IDD_OSTREL, parent) {
    for (int id = first_button; id <= last_button; ++id) {
        // m_button_objects owns the buttons and m_buttons maps each id to a plain pointer into it.
        // An entry replaced in the first would leave a dangling pointer in the second.
        auto& b = m_button_objects[static_cast<std::size_t>(id - first_button)];
        b = std::make_unique<suit::hover_button>(suit::player_buttons);
        m_buttons[id] = b.get();
    }
    m_pos.clear();
    m_folder = ostrel_program().folder;
}

ostrel_panel::~ostrel_panel() = default;

// Gives nullptr for an id outside the button range. The callers here pass fixed ids from that
// range and use the result unchecked.
suit::hover_button* ostrel_panel::button(int id) {
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// Has to run before DoModal, because OnInitDialog looks at m_command_line to decide whether to
// post the open. Empty text leaves the window without a file to open.
void ostrel_panel::set_command_line(const std::u16string& text) {
    if (text.empty())
        return;
    m_command_line = true;
    m_path = text;
    m_name = win::displayable(after_last_separator(text));
}

// Binds the member objects to the template's controls. OnInitDialog uses the buttons, pickers and
// the video area as windows right after the base call, so they must be attached by then.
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
    const std::string skin_path = m_folder + "ostrel.skn";
    const long long size = skin_file::file_size(skin_path);
    const ui::picture* background_picture = nullptr;
    if (size > 0) {
        m_skin_block.resize(static_cast<std::size_t>(size));
        m_skin_loaded = s.read_into(skin_path, m_skin_block) == 1;
    }
    // The tests run from left to right, so no picture is asked of a skin that was not read. A file
    // of size zero also ends up here, since the read above is skipped for it.
    if (!m_skin_loaded || s.first_damaged_picture() >= 0 || !s.load_image(0, background_picture) ||
        background_picture == nullptr) {
        // With an error code the existence test does not throw. If the test itself fails it
        // returns false, and the skin is treated as absent, not as damaged.
        std::error_code error;
        if (!std::filesystem::exists(skin_path, error))
            return TRUE; // the template's layout: no video window, no command-line open
        // A skin that is there but cannot be used would leave an empty window that opens nothing. No
        // text of the player's own says this: plain words.
        m_skin_loaded = false;
        const std::u16string text =
            u"The skin file " + win::displayable(from_local(skin_path)) +
            u" is damaged: Ostrel cannot draw its window without it and ends.\r\nInstall Ostrel again, or "
            u"put its ostrel.skn back beside it.";
        message_box(m_hWnd, text, MB_OK | MB_ICONERROR);
        // InitInstance asks for this before anything else once DoModal returns, so the program
        // ends with exit code 1 even when no file was named.
        m_skin_damaged = true;
        EndDialog(IDABORT);
        return TRUE;
    }

    apply_skin_layout();
    // The video window takes its size from the static's client rectangle at this moment, so the
    // layout has to be applied first. A failure is only reported: the controller is still
    // attached, and it skips its drawing calls when it has no video window.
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
    // A missing or unreadable icon file is no error; the window just keeps the icon it has.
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

// Leaves out File, Min, Max and Close, so that with the playback controls off the user can still
// open a file, resize the window or end the program. 1012 is left out too.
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
    // Only hides the button and never shows it again, unlike the line above, which sets 1012
    // either way.
    if (hides_screen_shot(company))
        button(1014)->ShowWindow(SW_HIDE);
}

BOOL ostrel_panel::PreTranslateMessage(MSG* msg) {
    // 512 to 525 are the mouse messages, from WM_MOUSEMOVE to WM_XBUTTONDBLCLK. They go to the
    // control under the pointer, so the tooltip sees them only if they are relayed from here.
    if (msg->message >= 512 && msg->message <= 525 && m_tips.GetSafeHwnd())
        m_tips.SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    // Escape leaves the maximized picture, as a full screen is left (the panel takes the key otherwise).
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && m_maximized) {
        on_restore();
        return TRUE;
    }
    return panel::PreTranslateMessage(msg);
}

void ostrel_panel::OnCancel() {
    // Escape does not close the player; Close and the system's close do.
}

// A case that returns has dealt with the message; one that breaks passes it on to the panel's own
// handling at the end.
LRESULT ostrel_panel::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case button_notify:
            return 0;
        case WM_COMMAND:
            // The high word of wp is the notification and the low word the control. BN_CLICKED is
            // 0, so the plain 1011 that the test mode posts counts as a click on Close.
            if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) >= first_button && LOWORD(wp) <= last_button) {
                on_button(LOWORD(wp));
                return 0;
            }
            // A double click on the picture reaches the window through the video area's static, which
            // tells it so: it restores a maximised window as a double click on the window itself does.
            if (HIWORD(wp) == STN_DBLCLK && LOWORD(wp) == IDC_VIDEO_AREA) {
                if (m_maximized)
                    on_restore();
                return 0;
            }
            break;
        case WM_SLIDER_CLICK: {
            m_impl.clear_pos_lines();
            // The engine is marked busy for the whole click and cleared afterwards; a return added
            // between the two calls would leave it marked. lp carries the slider's address,
            // compared after a cast to suit::slider because a base class pointer may differ from
            // the member's own address.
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
        // Arrives in two ways: posted when the playback thread stops by itself, and sent directly
        // from pause(true), in which case this runs before that pause has stopped the engine.
        case WM_PLAYER_PAUSED:
            select(1003);
            show_time(static_cast<std::int32_t>(wp));
            return 0;
        case WM_PLAYER_DRIFT_NOTICE:
            return 0;
        case WM_RELEASE_PICTURES:
            m_impl.release_pictures();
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
            // The arrow notices only record the direction of the step, 1 for up and 0 for down;
            // the time itself is handled when the change notice comes.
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
        // Calling every point caption lets the system move the window from anywhere on it.
        // Maximized, the normal hit test applies and the window stays put.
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
            // The structure is passed by pointer, so whatever snap changes in it is the position
            // the window really gets.
            snap(reinterpret_cast<WINDOWPOS*>(lp));
            break;
        case WM_LBUTTONDBLCLK:
            if (m_maximized)
                on_restore();
            break;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wp);
            // The composed background covers everything, so it goes first, with the texts and the
            // logo on top. Returning 1 tells the system that the erasing is done.
            background().blit_to(dc);
            draw_texts(dc);
            m_logo.draw(dc);
            return 1;
        }
        case WM_PAINT: {
            // The video window repaints with the newest picture drawn, which can be ahead of the
            // time notices still queued: the controls follow that picture, and it stays until the
            // repaint (this window's and its children's) is over.
            std::int32_t shown = 0;
            // False when nothing plays or no picture has been drawn since the last move. Nothing
            // is held then, so no release is posted and the controls keep their time.
            if (m_impl.hold_pictures(shown)) {
                show_time(shown);
                ::PostMessage(m_hWnd, WM_RELEASE_PICTURES, 0, 0);
            }
            PAINTSTRUCT ps;
            // Nothing is drawn between the two calls: BeginPaint sends WM_ERASEBKGND when an erase
            // is due, and the drawing happens there. The pair also validates the window, without
            // which WM_PAINT would keep coming.
            BeginPaint(m_hWnd, &ps);
            EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_CLOSE:
            on_close();
            return 0;
        case WM_DESTROY: {
            LRESULT r = panel::WindowProc(msg, wp, lp);
            // After on_close both tests are false, as it has already paused and closed; they
            // matter when the window is destroyed another way. The detach comes last because
            // pause(true) still sends its notice through the attached window.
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
            // While playing, this moves the reader and posts the new time but shows no picture
            // itself; when nothing plays, it puts the first picture on the screen.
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
            // Playing, the display side would go on showing the pictures of the old position until the
            // pause below stops it: stopped first, the jump shows the last picture itself.
            if (m_impl.playing())
                m_impl.pause(false);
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

// The way in for a termination signal: InitInstance calls it while the window exists, so a signal
// ends the player just as the Close button does.
void ostrel_panel::close_player() {
    on_close();
}

void ostrel_panel::on_close() {
    // Pausing stops the playback thread before its file is closed, and sends the last time to the
    // window while the reader can still give it. With no file open the time is 0 and no notice is
    // sent. EndDialog then lets DoModal return to InitInstance, which works out the exit code.
    m_impl.pause(true);
    m_impl.close_file();
    EndDialog(IDOK);
}
