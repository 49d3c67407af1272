#pragma once
// Windows with views: showing, placing, enabling, focus, capture, painting and input, on top of the
// window records of platform/win. Qt widgets are only the views of these windows.

#include "win/message.h"
#include "win/window.h"

#include <cstddef>
#include <functional>

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags and insert-after values.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Mouse key states in wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Virtual keys.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F1 = 0x70;

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;

// System metrics the dialogs lay themselves out by.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
int GetSystemMetrics(int nIndex);

// WM_GETMINMAXINFO: a window with a sizing border is asked for these before it changes size; a
// window that raises ptMinTrackSize is never made smaller than that.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindowVisible(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// Moves a window under another parent, keeping its position in parent coordinates; the old parent,
// or null when either window does not exist.
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
BOOL GetWindowRect(HWND hWnd, RECT* lpRect);
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL ClientToScreen(HWND hWnd, POINT* lpPoint);
BOOL ScreenToClient(HWND hWnd, POINT* lpPoint);
// Where the mouse was at the last mouse event the windows saw (the system's pointer before any).
BOOL GetCursorPos(POINT* lpPoint);
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints);
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hWnd);
BOOL SetForegroundWindow(HWND hWnd);
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, void* hrgnUpdate, UINT flags);

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

class QWidget;

namespace ui {

// Makes the calling thread the UI thread: its queue is pumped by the running QApplication's loop.
// Called by every function that creates a view; a QApplication must exist.
void attach_ui_thread();

// The Qt widget showing a window (created on first need); nullptr for message-only windows.
QWidget* view_of(HWND hwnd);
// The window a widget (or its nearest ancestor) shows; nullptr if none.
HWND window_of(QWidget* widget);

// Keyboard messages pass through this before they reach their window (PreTranslateMessage and the
// dialog manager); it returns true when the message was consumed. The class library installs one.
using pretranslate_fn = bool (*)(MSG* msg);
void set_pretranslate_hook(pretranslate_fn fn);
bool pretranslate(MSG* msg);

// Called when a window's handle exists, before its first message (the class library attaches its
// object there).
using creating_fn = void (*)(HWND hwnd);
void set_creating_hook(creating_fn fn);

// The wait cursor over the whole application while a blocking call runs; nested calls count.
void begin_wait_cursor();
void end_wait_cursor();
// How many wait-cursor requests are open (tests see that a search showed it).
int wait_cursor_depth();

// Runs the UI thread's loop for a window until done() is true (a nested modal loop).
template <class F> void run_loop_until(F done);

// While one lives, a person's presses of buttons and keys and wheel turns reach only the toolkit's own
// windows (message boxes, file dialogs) and the modal dialogs started after it: work the UI thread waits on
// with its loop running is not met by input meant for the windows behind, which go on painting and
// do not look disabled. Holds nest. UI thread only.
//
// A press of a leave control (set_leave_control) is never lost to a hold: the innermost hold's
// `on_leave` runs at once (it ends what the thread waits for), and the press is kept and given back
// to its control as a click once the thread is back in the loop it was pressed over, with no hold
// living.
class [[nodiscard]] input_hold {
public:
    explicit input_hold(std::function<void()> on_leave = {});
    ~input_hold();
    input_hold(const input_hold&) = delete;
    input_hold& operator=(const input_hold&) = delete;

private:
    std::function<void()> on_leave_;
    std::size_t modal_depth_; // the modal dialogs running when the hold began
    std::size_t outer_depth_;
};
// Whether a hold lives now.
bool input_held();

// The controls that leave the program (its Exit, its window's close button). A person can always press
// one: through a hold (above), and under a modal dialog that takes leave requests, which is sent
// WM_CLOSE for it, the press kept as for a hold until the dialog is gone. UI thread only.
void set_leave_control(HWND control);
void take_leave_requests(HWND dialog);
// Whether a leave control's press is kept to be given back; drop_leave forgets it (the person chose to
// stay after all).
bool leave_kept();
void drop_leave();
// One GetMessage, pre-translate and dispatch; false (with the quit request posted again) on WM_QUIT.
bool run_loop_once();

} // namespace ui

template <class F> void ui::run_loop_until(F done) {
    while (!done() && run_loop_once()) {
    }
}
