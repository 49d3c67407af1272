#pragma once
// The desktop as windows see it: monitors and their rectangles, the position changes a window is
// asked about (WM_WINDOWPOSCHANGING, WM_MOVING), the move loop that a caption press starts, icons
// from files and the picture of the first window a program shows.

#include "ui/window.h"

#include <string>
#include <vector>

constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;

// Hit-test codes and the system command that a caption press becomes.
constexpr WPARAM HTCLIENT = 1;
constexpr WPARAM HTCAPTION = 2;
constexpr WPARAM SC_MOVE = 0xF010;

constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// What SetWindowPos is about to do; a WM_WINDOWPOSCHANGING handler may change it.
struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// More system metrics: the primary monitor's work area (what a maximised window without a frame
// fills) and the number of monitors.
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CMONITORS = 80;

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
constexpr int CCHDEVICENAME = 32;
struct MONITORINFOEXW : MONITORINFO {
    WCHAR szDevice[CCHDEVICENAME];
};
constexpr DWORD MONITORINFOF_PRIMARY = 0x1;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;

// The monitor a window lies on most (or, when it lies on none, as the flag says). Any thread.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
// Fills a MONITORINFO, or a MONITORINFOEXW when cbSize says so: its device name is "\\.\DISPLAYn",
// n counting the monitors from 1, the primary first.
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);
inline BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
    return GetMonitorInfoW(monitor, info);
}

// Icons from files.
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_VGACOLOR = 0x0080;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;

// Only icons from files (LR_LOADFROMFILE, any picture format Qt reads, .ico included): the picture
// of the file that comes nearest to cx x cy (the file's first for 0 x 0), scaled to that size.
// A relative name is taken from the current folder. Null when the file cannot be read.
void* LoadImage(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
BOOL DestroyIcon(HICON icon);

namespace ui {

struct monitor {
    RECT area; // the whole monitor
    RECT work; // without the desktop's panels
};

// The desktop's monitors, the primary first: those set by set_monitors, else the screens of the
// display; the offscreen platform has one 1920 x 1080 monitor. Any thread: drawing threads ask too.
std::vector<monitor> monitors();
// Replaces the monitors the layer sees (tests); an empty list goes back to the display's.
void set_monitors(std::vector<monitor> list);

// The file that the first top-level window shown gets grabbed to: the environment variable
// DURVEL_SCREENSHOT, if set. The grab is taken once the loop has handled what the showing queued.
constexpr const char* screenshot_variable = "DURVEL_SCREENSHOT";

} // namespace ui
