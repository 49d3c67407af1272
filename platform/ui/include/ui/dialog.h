#pragma once
// Dialogs from templates kept as tables in code, the dialog manager, modal loops and message boxes.

#include "ui/controls.h"
#include "ui/window.h"

#include <functional>
#include <string>
#include <vector>

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_3DLOOK = 0x04;
constexpr DWORD DS_FIXEDSYS = 0x08;
constexpr DWORD DS_NOFAILCREATE = 0x10;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD DS_CENTER = 0x800;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// Message boxes.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

inline LPCWSTR MAKEINTRESOURCE(UINT id) {
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}

HWND CreateDialogParam(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
BOOL IsDialogMessage(HWND hDlg, MSG* lpMsg);
LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL MapDialogRect(HWND hDlg, RECT* lpRect);
LONG GetDialogBaseUnits();
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
int MessageBox(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

namespace ui {

// One control of a template. style is used as written (WS_CHILD is implied), so a control is visible
// only with WS_VISIBLE and starts disabled with WS_DISABLED, as a resource script says.
struct dialog_item {
    int id;
    const WCHAR* cls;
    DWORD style;
    DWORD exstyle;
    const WCHAR* text;
    short x, y, cx, cy;                    // dialog units
    std::vector<std::u16string> init = {}; // items a list or combo box starts with
};

struct dialog_template {
    UINT id;
    DWORD style;
    DWORD exstyle;
    short x, y, cx, cy; // dialog units; cx, cy give the client area
    const WCHAR* caption;
    const WCHAR* font_face;
    WORD font_points;
    std::vector<dialog_item> items;
};

// Templates are kept by id so dialogs are created by id, as from resources.
void register_dialog_template(dialog_template t);
const dialog_template* find_dialog_template(UINT id);
// The templates a module registered, by id: what a tool reads to find where a dialog's controls lie.
std::vector<const dialog_template*> dialog_templates_of(HINSTANCE module);
struct dialog_template_registration {
    explicit dialog_template_registration(dialog_template t) { register_dialog_template(std::move(t)); }
};

HWND create_dialog(const dialog_template& t, HWND owner, DLGPROC proc, LPARAM param);
// Runs a modal loop for a created dialog until EndDialog; returns its result (-1 if it went
// without one). The owner is disabled meanwhile.
INT_PTR run_modal(HWND dlg);
// The template id a dialog was made from (0 if none).
UINT dialog_template_id(HWND dlg);
// Modal dialogs, outermost first.
std::vector<HWND> modal_stack();
// Ends every message box that is running, innermost first, as if closed without a button (Cancel
// where it has one); a caller ending a dialog ends the boxes held open over it first.
void end_message_boxes();
// Whether a message box runs now (its own loop, over whatever called it).
bool message_box_running();

// Watchers told when a dialog is shown (the test driver). Returns a ticket for removal.
using dialog_watcher = std::function<void(HWND dlg, UINT template_id)>;
int add_dialog_watcher(dialog_watcher w);
void remove_dialog_watcher(int ticket);

// Replaces message boxes (the test driver answers them); nullptr restores real ones.
using message_box_hook =
    std::function<int(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)>;
void set_message_box_hook(message_box_hook hook);

// The control container: makes the window class of a template item whose class is a control's CLSID
// text ("{71146838-...}") on the item's first use, and answers whether the class can now be created.
// The control-hosting library installs it when it is loaded; without one such items cannot be made.
using control_container = bool (*)(const WCHAR* cls);
void set_control_container(control_container container);

// Dialog base units of a template font, in pixels (horizontal per 4 units, vertical per 8).
SIZE base_units(const WCHAR* face, WORD points);

} // namespace ui
