#include "container_dlg.h"

#include "sarnex/ids.h"

#include "config/config_file.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "win/strconv.h"
#include "win/trace.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// The control's persisted stream: its extent, docking off and the skin path ".\durv.skn".
const ui::dialog_template_registration container_template{
    {IDD_CONTAINER_DIALOG,
     WS_POPUP | WS_VISIBLE | WS_SYSMENU | DS_SETFONT,
     WS_EX_APPWINDOW,
     0,
     0,
     331,
     208,
     u"",
     u"MS Shell Dlg",
     9,
     {
         {IDC_SARNEX, u"{B31D37BE-4CF9-4F28-9BD2-D2BBF8C5A33D}", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
          u"extent=12462,8334;1000=0;1001='.\\durv.skn'", 7, 7, 314, 194},
     }}};

constexpr int container_width = 800;
constexpr int container_height = 600;

} // namespace

POINT snap_to_screen(POINT p, SIZE window, SIZE screen, int margin) {
    if (p.x >= -margin && p.x <= margin)
        p.x = 0;
    if (p.x + window.cx >= screen.cx - margin && p.x + window.cx <= screen.cx + margin)
        p.x = screen.cx - window.cx;
    if (p.y >= -margin && p.y <= margin)
        p.y = 0;
    if (p.y + window.cy >= screen.cy - margin && p.y + window.cy <= screen.cy + margin)
        p.y = screen.cy - window.cy;
    return p;
}

POINT keep_on_screen(POINT p, SIZE window, const RECT& work) {
    // The window has no caption: a part off the screen could be dragged back only by what still shows.
    p.x = std::max(work.left, std::min(p.x, work.right - window.cx));
    p.y = std::max(work.top, std::min(p.y, work.bottom - window.cy));
    return p;
}

BEGIN_MESSAGE_MAP(CContainerDlg, CDialog)
ON_MESSAGE(WM_SIZE, &CContainerDlg::OnSizeMessage)
ON_MESSAGE(WM_ERASEBKGND, &CContainerDlg::OnEraseBkgndMessage)
ON_MESSAGE(WM_WINDOWPOSCHANGING, &CContainerDlg::OnWindowPosChanging)
ON_MESSAGE(WM_MOVING, &CContainerDlg::OnMoving)
ON_MESSAGE(WM_DESTROY, &CContainerDlg::OnDestroyMessage)
ON_MESSAGE(WM_CLOSE, &CContainerDlg::OnCloseMessage)
END_MESSAGE_MAP()

CContainerDlg::CContainerDlg(std::string program_folder)
    : CDialog(IDD_CONTAINER_DIALOG), program_folder_(std::move(program_folder)) {
    const std::u16string icon_file = win::utf8_to_u16(program_folder_ + "durv.ico");
    m_hIcon = static_cast<HICON>(
        LoadImage(nullptr, icon_file.c_str(), IMAGE_ICON, 16, 16,
                  LR_LOADFROMFILE | LR_LOADTRANSPARENT | LR_DEFAULTSIZE | LR_VGACOLOR | LR_DEFAULTCOLOR));
    events_.add(IDC_SARNEX, app::dispid_dvrOnMouseEvent, [this](const std::vector<VARIANT>& args) {
        on_mouse_event(com::arg_i4(args, 0), com::arg_i4(args, 1), com::arg_i4(args, 2));
    });
    events_.add(IDC_SARNEX, app::dispid_dvrOnFinish, [this](const std::vector<VARIANT>&) { finish(); });
    events_.add(IDC_SARNEX, app::dispid_dvrOnChangeMode, [this](const std::vector<VARIANT>& args) {
        m_full_screen = com::arg_i4(args, 1) == 2 ? 1 : 0;
    });
    events_.add(IDC_SARNEX, app::dispid_dvrOnStart, [](const std::vector<VARIANT>&) {});
}

CContainerDlg::~CContainerDlg() {
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

void CContainerDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SARNEX, m_ctrl);
}

BOOL CContainerDlg::OnInitDialog() {
    com::set_event_sink_map(m_hWnd, &events_);
    CDialog::OnInitDialog();
    if (!m_ctrl.dispatch()) {
        std::fprintf(stderr,
                     "Durvel: the application control %s cannot be made; is libsarnex.so registered?\n",
                     com::guid_to_string(app::CLSID_sarnex).c_str());
        EndDialog(IDABORT);
        return TRUE;
    }
    m_ctrl.put_dvrApplyOstrel(u"Ostrel.exe");
    m_ctrl.dvrStart(nullptr);
    // By now the current folder is the application module's, which enters its folder when loaded.
    std::string folder(4096, '\0');
    if (!::getcwd(folder.data(), folder.size()))
        folder.clear();
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    const std::u16string skin = win::utf8_to_u16(folder + "/durv.skn");

    MoveWindow(0, 0, container_width, container_height, TRUE);
    if (CWnd* item = GetDlgItem(IDC_SARNEX))
        item->MoveWindow(0, 0, container_width, container_height, TRUE);
    if (!m_ctrl.put_dvrApplySuit(skin.c_str())) {
        // Without its skin the window has no buttons, not even the one that ends it. No text of the
        // suite's own says this: plain words.
        const std::u16string text = u"The skin file " + skin +
                                    u" is missing or damaged: Durvel cannot draw its buttons without it and "
                                    u"ends.\r\nInstall Durvel again, or put its durv.skn back beside it.";
        MessageBox(text.c_str(), u"Durvel", MB_OK | MB_ICONERROR);
        EndDialog(IDABORT);
        return TRUE;
    }

    const config::config_file cfg(program_folder_ + "config.ini");
    SetWindowText(cfg.read_text("FILENAME", "DURV_FILENAME", u"Durvel").c_str());
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    return TRUE;
}

BOOL CContainerDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE)) {
        m_ctrl.dvrResize(0, 0, static_cast<LONG>(msg->wParam), 0);
        return TRUE;
    }
    // The active control sees the loop's messages first, as an in-place object does.
    if (m_ctrl.m_hWnd && com::translate_accelerator(m_ctrl.m_hWnd, msg) == S_OK)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CContainerDlg::on_mouse_event(LONG message, LONG wparam, LONG) {
    // The caption-less window is dragged by its video area, from a press of the left button: a move, a
    // release or a double click starts no drag (a drag asked after them would take a later press, such
    // as one on a modal box's button, for its own).
    if (m_full_screen || message != WM_LBUTTONDOWN)
        return;
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, HIWORD(static_cast<DWORD>(wparam)));
}

LRESULT CContainerDlg::OnSizeMessage(WPARAM, LPARAM) {
    return m_full_screen ? 0 : Default();
}

LRESULT CContainerDlg::OnEraseBkgndMessage(WPARAM, LPARAM) {
    return TRUE; // the control covers the client area
}

LRESULT CContainerDlg::OnWindowPosChanging(WPARAM, LPARAM lparam) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
    RECT current{};
    GetWindowRect(&current);
    POINT place = snap_to_screen(POINT{pos->x, pos->y},
                                 SIZE{current.right - current.left, current.bottom - current.top},
                                 SIZE{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)});
    const SIZE size = (pos->flags & SWP_NOSIZE)
                          ? SIZE{current.right - current.left, current.bottom - current.top}
                          : SIZE{pos->cx, pos->cy};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const POINT centre{place.x + size.cx / 2, place.y + size.cy / 2};
    if (GetMonitorInfo(MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // Full screen covers the whole monitor, the desktop's panels too.
        const RECT& work = monitor.rcWork;
        const bool fits = size.cx <= work.right - work.left && size.cy <= work.bottom - work.top;
        place = keep_on_screen(place, size, fits ? work : monitor.rcMonitor);
    }
    pos->x = place.x;
    pos->y = place.y;
    return Default();
}

LRESULT CContainerDlg::OnMoving(WPARAM, LPARAM lparam) {
    const LRESULT result = Default();
    const auto* r = reinterpret_cast<const RECT*>(lparam);
    m_ctrl.get_dvrContainerPos(r->left, r->right, r->top, r->bottom);
    return result;
}

void CContainerDlg::window_ends() {
    if (auto then = std::move(on_window_end_)) {
        on_window_end_ = nullptr;
        then();
    }
}

LRESULT CContainerDlg::OnDestroyMessage(WPARAM, LPARAM) {
    window_ends(); // the control's stop below may wait on its recorders
    LONG result = 0;
    m_ctrl.dvrStop(&result);
    com::set_event_sink_map(m_hWnd, nullptr);
    return Default();
}

LRESULT CContainerDlg::OnCloseMessage(WPARAM, LPARAM) {
    return 0; // the close command never ends the program; the control's quit does
}
