#pragma once
// Minimised, maximised and normal windows: ShowWindow's SW_MAXIMIZE, SW_MINIMIZE and SW_RESTORE
// (and the system commands that ask for them), what IsZoomed and IsIconic answer, and the WM_SIZE
// kind each change reports. A maximised top-level window with a caption and a maximise box fills
// the work area of its monitor (the primary one's is SM_CXMAXIMIZED x SM_CYMAXIMIZED), any other
// top-level window the whole monitor; a maximised child fills its parent's client area (children
// are not minimised). Restoring puts a maximised window back at its own earlier rectangle.

#include "ui/window.h"

constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_FORCEMINIMIZE = 11;

// System commands of the window menu and the caption's boxes.
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_RESTORE = 0xF120;

BOOL IsZoomed(HWND hWnd);
BOOL IsIconic(HWND hWnd);
