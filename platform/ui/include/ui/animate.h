#pragma once
// The animation control: plays the frames of an uncompressed AVI file in a loop, as a dialog shows
// that work is going on. A file that is missing or not an uncompressed AVI leaves it empty.

#include "ui/window.h"

inline constexpr const WCHAR* ANIMATE_CLASS = u"SysAnimate32";

constexpr DWORD ACS_CENTER = 0x1;
constexpr DWORD ACS_TRANSPARENT = 0x2;
constexpr DWORD ACS_AUTOPLAY = 0x4;
constexpr DWORD ACS_TIMER = 0x8;

// lParam: the file's path (null closes); TRUE when it was opened.
constexpr UINT ACM_OPENA = WM_USER + 100;
constexpr UINT ACM_OPENW = WM_USER + 103;
constexpr UINT ACM_OPEN = ACM_OPENW;
// wParam: repeat count (-1 without end); lParam: MAKELONG(first frame, last frame; 0xFFFF the end).
constexpr UINT ACM_PLAY = WM_USER + 101;
constexpr UINT ACM_STOP = WM_USER + 102;
constexpr UINT ACM_ISPLAYING = WM_USER + 104;

namespace ui {
// For tests: the frame the control shows (-1 when it has none) and how many it holds.
int animation_frame(HWND animation);
int animation_frame_count(HWND animation);
} // namespace ui
