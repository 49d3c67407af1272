#pragma once
// Shared by the ui tests: a dialog procedure that records what reaches it.

#include "ui/dialog.h"
#include "ui/gdi.h"
#include "ui/testing/driver.h"

#include <functional>
#include <tuple>
#include <vector>

namespace ui_test {

struct command {
    int id;
    WORD code;
    bool operator==(const command&) const = default;
};

// What the recording dialog procedure saw; one per test.
struct record {
    std::vector<UINT> messages;      // of the kinds in `watched`
    std::vector<WPARAM> show_params; // WM_SHOWWINDOW's wParam, in order
    std::vector<command> commands;   // WM_COMMAND (id, code)
    std::vector<UINT> watched{WM_SETFONT, WM_INITDIALOG, WM_SHOWWINDOW, WM_COMMAND, WM_DESTROY, WM_NCDESTROY};
    bool end_on_buttons = true; // a click on a push button ends the dialog with its id
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<HWND> ctlcolor_static; // statics that asked for their colours
    HBRUSH static_brush = nullptr;
    std::vector<std::pair<int, UINT>> notifies; // WM_NOTIFY (id, code)
    std::function<LRESULT(NMHDR*)> on_notify;   // answers WM_NOTIFY when set
    std::function<void(command)> on_command;    // acts on WM_COMMAND when set
    std::vector<std::tuple<UINT, WORD, WORD, HWND>>
        scrolls; // WM_HSCROLL/WM_VSCROLL     // the answer to WM_CTLCOLORSTATIC
};
inline record* g_record = nullptr;

inline bool is_push(HWND h) {
    if (!h)
        return false;
    auto type = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

inline INT_PTR recording_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (g_record) {
        for (UINT x : g_record->watched) {
            if (x == m)
                g_record->messages.push_back(m);
        }
        if (m == WM_SHOWWINDOW)
            g_record->show_params.push_back(w);
        if (m == WM_COMMAND) {
            g_record->commands.push_back({LOWORD(w), HIWORD(w)});
            if (g_record->on_command)
                g_record->on_command({LOWORD(w), HIWORD(w)});
        }
    }
    if (m == WM_INITDIALOG)
        return TRUE;
    if (m == WM_NOTIFY && g_record) {
        auto* nm = reinterpret_cast<NMHDR*>(l);
        g_record->notifies.push_back({static_cast<int>(nm->idFrom), nm->code});
        if (g_record->on_notify) {
            SetWindowLongPtr(h, DWLP_MSGRESULT, g_record->on_notify(nm));
            return TRUE;
        }
        return FALSE;
    }
    if ((m == WM_HSCROLL || m == WM_VSCROLL) && g_record) {
        g_record->scrolls.push_back({m, LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l)});
        return TRUE;
    }
    if (m == WM_DRAWITEM && g_record) {
        g_record->draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
    }
    if (m == WM_CTLCOLORSTATIC && g_record) {
        g_record->ctlcolor_static.push_back(reinterpret_cast<HWND>(l));
        return reinterpret_cast<INT_PTR>(g_record->static_brush);
    }
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED && g_record && g_record->end_on_buttons &&
        (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL || is_push(reinterpret_cast<HWND>(l)))) {
        EndDialog(h, LOWORD(w));
        return TRUE;
    }
    return FALSE;
}

// Installs a fresh record for one test.
struct scoped_record {
    record r;
    scoped_record() { g_record = &r; }
    ~scoped_record() { g_record = nullptr; }
};

// A white bitmap in a memory DC (20 x 20 unless told).
struct canvas {
    explicit canvas(int w = 20, int h = 20) {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bmp);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~canvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
};

} // namespace ui_test
