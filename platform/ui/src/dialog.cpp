#include "ui/dialog.h"
#include "ui/quit.h"

#include "ui/afx/module_state.h"
#include "win/dialog_codes.h"
#include "win/module.h"
#include "win/trace.h"

#include "common_views.h"
#include "template_lookup.h"
#include "gdi_internal.h"
#include "view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <atomic>
#include <map>
#include <mutex>

using namespace ui::detail;

namespace ui {
namespace {

// Templates by id and by the module that registered them, as each module has resources of
// its own; nodes stay put, so found templates stay valid.
std::mutex g_templates_mutex;
using template_key = std::pair<UINT, HMODULE>;
std::map<template_key, dialog_template>& templates() {
    static std::map<template_key, dialog_template> t;
    return t;
}

// Caller holds g_templates_mutex. The module's own template first, then any module's.
const dialog_template* find_template_locked(UINT id, HMODULE preferred) {
    auto& all = templates();
    if (auto it = all.find({id, preferred}); it != all.end())
        return &it->second;
    auto it = all.lower_bound({id, nullptr});
    return it != all.end() && it->first.first == id ? &it->second : nullptr;
}

const dialog_template* find_dialog_template_in(HINSTANCE module, UINT id) {
    std::lock_guard lk(g_templates_mutex);
    return find_template_locked(id, module ? module : current_resource_module());
}

std::atomic<control_container> g_container{nullptr};

// A template item's class given as a CLSID text, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
bool names_a_control(const WCHAR* cls) {
    if (!cls || reinterpret_cast<std::uintptr_t>(cls) <= 0xFFFF)
        return false;
    const std::u16string_view text(cls);
    return text.size() == 38 && text.front() == u'{' && text.back() == u'}';
}

// Makes one item's window; on first use of a control's class the container registers it.
HWND create_item(const dialog_item& item, HWND dlg, int x, int y, int cx, int cy) {
    WNDCLASS wc{};
    if (names_a_control(item.cls) && !GetClassInfo(nullptr, item.cls, &wc)) {
        const control_container container = g_container.load();
        if (!container)
            win::trace("dialog: no control container is loaded to make control %d", item.id);
        else if (!container(item.cls))
            win::trace("dialog: the control container refused the class of control %d", item.id);
    }
    return CreateWindowEx(item.exstyle, item.cls, item.text, item.style | WS_CHILD, x, y, cx, cy, dlg,
                          reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), nullptr, nullptr);
}

std::vector<HWND> g_modal;
std::map<int, dialog_watcher> g_watchers;
int g_next_ticket = 1;
message_box_hook g_box_hook;
// Message boxes in their loops, outermost first (user-interface thread only).
std::vector<QMessageBox*> g_running_boxes;

struct dialog_state final : window_state {
    using window_state::window_state;
    ~dialog_state() override {
        if (hfont)
            DeleteObject(hfont);
    }
    UINT template_id = 0;
    bool ended = false;
    INT_PTR result = -1;
    int def_id = IDOK;
    // The control the keyboard focus goes to when the dialog becomes active: the one WM_INITDIALOG
    // chose, then the one that had it when the dialog last lost it.
    HWND focus = nullptr;
    HFONT hfont = nullptr;
    SIZE units{6, 13};
};

dialog_state* dialog_of(HWND h) {
    return dynamic_cast<dialog_state*>(state_of(h));
}

// The control of the dialog that has the keyboard focus, or null.
HWND focus_in(HWND dlg) {
    HWND focus = GetFocus();
    return focus != nullptr && IsChild(dlg, focus) ? focus : nullptr;
}

// As the dialog manager does on activation: the focus goes back to the dialog's control, whatever
// took it meanwhile (disabling the owner of a modal dialog clears the focus of the windows it owns).
class focus_keeper final : public QObject {
public:
    focus_keeper(QObject* parent, HWND dlg) : QObject(parent), dlg_(dlg) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* st = dialog_of(dlg_);
        if (watched != parent() || st == nullptr)
            return false;
        if (e->type() == QEvent::WindowDeactivate) {
            if (HWND focus = focus_in(dlg_))
                st->focus = focus;
        } else if (e->type() == QEvent::WindowActivate && focus_in(dlg_) == nullptr) {
            HWND to = st->focus;
            if (to == nullptr || !IsChild(dlg_, to) || !IsWindowVisible(to) || !IsWindowEnabled(to))
                to = GetNextDlgTabItem(dlg_, nullptr, FALSE);
            if (to != nullptr)
                SetFocus(to);
        }
        return false;
    }

private:
    HWND dlg_;
};

struct creation {
    const dialog_template* tmpl;
    DLGPROC proc;
    LPARAM param;
};

bool returns_value_directly(UINT msg) {
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG;
}

LRESULT dialog_window_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
        auto* c = static_cast<creation*>(cs->lpCreateParams);
        auto st = std::make_unique<dialog_state>(h);
        if (c)
            st->template_id = c->tmpl->id;
        attach_state(h, std::move(st));
    }
    if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(h, DWLP_DLGPROC))) {
        SetWindowLongPtr(h, DWLP_MSGRESULT, 0);
        // A dialog procedure of another module runs in that module's state.
        static const HMODULE layer = win::module_handle(reinterpret_cast<const void*>(&dialog_window_proc));
        const void* code = reinterpret_cast<const void*>(proc);
        AFX_MODULE_STATE* state =
            win::module_handle(code) == layer ? AfxGetModuleState() : module_state_of(code);
        AFX_MAINTAIN_STATE module(state);
        INT_PTR r = proc(h, msg, wp, lp);
        // WM_INITDIALOG's answer is the procedure's, FALSE too: it keeps the focus where the
        // procedure put it.
        if (r || msg == WM_INITDIALOG)
            return returns_value_directly(msg) ? r : GetWindowLongPtr(h, DWLP_MSGRESULT);
    }
    return DefDlgProc(h, msg, wp, lp);
}

void register_dialog_class() {
    static const bool done = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = dialog_window_proc;
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
        wc.lpszClassName = WC_DIALOG;
        return RegisterClass(&wc) != 0;
    }();
    (void)done;
}

int pixels_of_points(WORD points) {
    return (points * 96 + 36) / 72;
}

bool is_push_button(HWND h) {
    if (win::class_name(h) != std::u16string(WC_BUTTON))
        return false;
    DWORD type = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// The font a template names, made as the dialog's own font.
HFONT template_font(const WCHAR* face, WORD points) {
    return CreateFont(-pixels_of_points(points ? points : 8), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                      0, 0, 0, face ? face : u"MS Shell Dlg");
}

// Dialog base units of a font, from its own metrics as the dialog manager takes them: the average
// width of the alphabet, rounded, and the character cell's height.
SIZE units_of(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SIZE alphabet{};
    const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32(dc, letters.c_str(), static_cast<int>(letters.size()), &alphabet);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{(alphabet.cx / 26 + 1) / 2, tm.tmHeight};
}

void notify_watchers(HWND dlg) {
    auto copy = g_watchers;
    for (auto& [ticket, w] : copy) {
        if (w)
            w(dlg, dialog_template_id(dlg));
    }
}

} // namespace

// A template belongs to the module whose data holds its texts (they are literals written beside
// it), or else to the module whose code registers it.
__attribute__((noinline)) void register_dialog_template(dialog_template t) {
    const void* where =
        t.caption ? static_cast<const void*>(t.caption) : static_cast<const void*>(t.font_face);
    for (const dialog_item& item : t.items)
        where = where ? where : static_cast<const void*>(item.text);
    HMODULE module = where ? win::module_handle(where) : nullptr;
    if (!module)
        module = win::module_handle(__builtin_return_address(0));
    std::lock_guard lk(g_templates_mutex);
    templates()[{t.id, module}] = std::move(t);
}

const dialog_template* find_dialog_template(UINT id) {
    return find_dialog_template_in(current_resource_module(), id);
}

std::vector<const dialog_template*> dialog_templates_of(HINSTANCE module) {
    std::lock_guard lk(g_templates_mutex);
    std::vector<const dialog_template*> found;
    for (const auto& [key, t] : templates())
        if (key.second == module)
            found.push_back(&t);
    return found;
}

const dialog_template* detail::find_dialog_template_of(const void* code, UINT id) {
    if (HMODULE own = code ? win::module_handle(code) : nullptr) {
        std::lock_guard lk(g_templates_mutex);
        if (auto it = templates().find({id, own}); it != templates().end())
            return &it->second;
    }
    return find_dialog_template(id);
}

SIZE base_units(const WCHAR* face, WORD points) {
    HFONT font = template_font(face, points);
    const SIZE units = units_of(font);
    DeleteObject(font);
    return units;
}

HWND create_dialog(const dialog_template& t, HWND owner, DLGPROC proc, LPARAM param) {
    attach_ui_thread();
    register_dialog_class();
    HFONT font = template_font(t.font_face, t.font_points);
    const SIZE u = units_of(font);
    auto px = [&](int v, bool horizontal) { return horizontal ? (v * u.cx) / 4 : (v * u.cy) / 8; };
    int w = px(t.cx, true), h = px(t.cy, false);
    int x = px(t.x, true), y = px(t.y, false);
    if ((t.style & DS_CENTER) || !owner) {
        QRect area(0, 0, 1024, 768);
        if (QWidget* ov = view_of(owner))
            area = QRect(ov->mapToGlobal(QPoint(0, 0)), ov->size());
        else if (auto* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        x = area.x() + (area.width() - w) / 2;
        y = area.y() + (area.height() - h) / 2;
    } else if (!(t.style & WS_CHILD)) {
        // A pop-up's place is counted from its owner's client area; a child's is its parent's
        // client coordinates already.
        POINT o{0, 0};
        ClientToScreen(owner, &o);
        x += o.x;
        y += o.y;
    }
    creation c{&t, proc, param};
    DWORD style = t.style & ~WS_VISIBLE;
    if (!(style & WS_CHILD))
        style |= WS_POPUP;
    HWND dlg =
        CreateWindowEx(t.exstyle, WC_DIALOG, t.caption, style, x, y, w, h, owner, nullptr, nullptr, &c);
    if (!dlg) {
        DeleteObject(font);
        return nullptr;
    }
    // The dialog procedure starts with WM_SETFONT; creation messages are the window's own.
    SetWindowLongPtr(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    auto* st = dialog_of(dlg);
    if (st) {
        st->units = u;
        st->hfont = font;
        SendMessage(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(st->hfont), FALSE);
    } else {
        DeleteObject(font);
    }
    HWND first_tab = nullptr;
    for (const auto& item : t.items) {
        HWND ctl = create_item(item, dlg, px(item.x, true), px(item.y, false), px(item.cx, true),
                               px(item.cy, false));
        if (!ctl) {
            // A dialog without one of its controls would drop whatever the control holds.
            win::trace("dialog %u: control %d could not be made", t.id, item.id);
            if (t.style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(dlg);
            return nullptr;
        }
        if (st)
            SendMessage(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(st->hfont), FALSE);
        if (win::class_name(ctl) == std::u16string(WC_COMBOBOX)) {
            for (const auto& s : item.init)
                SendMessage(ctl, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        }
        if (st && win::class_name(ctl) == std::u16string(WC_BUTTON) &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            st->def_id = item.id;
        if (!first_tab && (item.style & WS_TABSTOP) && (item.style & WS_VISIBLE) &&
            !(item.style & WS_DISABLED))
            first_tab = ctl;
    }
    // TRUE puts the focus on the first tab stop; FALSE leaves it where the procedure put it.
    if (SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first_tab), param) && first_tab &&
        IsWindow(first_tab))
        SetFocus(first_tab);
    // A dialog inside another window (a page) leaves the focus to the window it is in.
    if (auto* now = dialog_of(dlg); now && IsWindow(dlg) && !(t.style & WS_CHILD)) {
        if (QWidget* view = view_of(dlg)) {
            // The dialog is not shown yet: the toolkit keeps the control it will focus.
            const HWND chosen = window_of(view->focusWidget());
            now->focus = chosen != nullptr && IsChild(dlg, chosen) ? chosen : nullptr;
            view->installEventFilter(new focus_keeper(view, dlg)); // owned by the view
        }
    }
    if (IsWindow(dlg) && (t.style & WS_VISIBLE)) {
        ShowWindow(dlg, SW_SHOW);
        notify_watchers(dlg);
    }
    return IsWindow(dlg) ? dlg : nullptr;
}

INT_PTR run_modal(HWND dlg) {
    auto* st = dialog_of(dlg);
    if (!st)
        return -1;
    HWND owner = GetWindow(dlg, GW_OWNER);
    bool owner_enabled = owner && IsWindowEnabled(owner);
    if (owner_enabled)
        EnableWindow(owner, FALSE);
    g_modal.push_back(dlg);
    if (!st->ended) {
        ShowWindow(dlg, SW_SHOW);
        notify_watchers(dlg);
    }
    run_loop_until([&] {
        auto* s = dialog_of(dlg);
        return !s || s->ended;
    });
    std::erase(g_modal, dlg);
    if (owner_enabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    auto* s = dialog_of(dlg);
    return s && s->ended ? s->result : -1;
}

void set_control_container(control_container container) {
    g_container.store(container);
}

UINT dialog_template_id(HWND dlg) {
    auto* st = dialog_of(dlg);
    return st ? st->template_id : 0;
}

std::vector<HWND> modal_stack() {
    return g_modal;
}

int add_dialog_watcher(dialog_watcher w) {
    int t = g_next_ticket++;
    g_watchers[t] = std::move(w);
    return t;
}

void remove_dialog_watcher(int ticket) {
    g_watchers.erase(ticket);
}

void end_message_boxes() {
    const std::vector<QMessageBox*> boxes = g_running_boxes;
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        (*it)->done(0);
}

bool message_box_running() {
    return !g_running_boxes.empty();
}

void set_message_box_hook(message_box_hook hook) {
    g_box_hook = std::move(hook);
}

} // namespace ui

using namespace ui;

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    const dialog_template* t = find_dialog_template_in(instance, id);
    return t ? create_dialog(*t, parent, proc, param) : nullptr;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    const dialog_template* t = find_dialog_template_in(instance, id);
    if (!t)
        return -1;
    dialog_template modal = *t;
    modal.style &= ~WS_VISIBLE; // shown by the modal loop
    HWND dlg = create_dialog(modal, parent, proc, param);
    if (!dlg)
        return -1;
    INT_PTR r = run_modal(dlg);
    DestroyWindow(dlg);
    return r;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    auto* st = ui::dialog_of(hDlg);
    if (!st)
        return FALSE;
    st->ended = true;
    st->result = nResult;
    ShowWindow(hDlg, SW_HIDE);
    // Wakes a modal loop waiting for messages, so it sees the end.
    PostMessage(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

BOOL IsDialogMessage(HWND hDlg, MSG* m) {
    if (!m || !hDlg || !m->hwnd || (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd)))
        return FALSE;
    if (m->message != WM_KEYDOWN)
        return FALSE;
    // The control with the key may take it itself (a grid moves its cell cursor on Return), as it
    // answers WM_GETDLGCODE.
    if ((m->wParam == VK_ESCAPE || m->wParam == VK_RETURN) &&
        (SendMessage(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m)) & DLGC_WANTMESSAGE))
        return FALSE;
    if (m->wParam == VK_ESCAPE) {
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
            return TRUE;
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
    }
    if (m->wParam == VK_RETURN) {
        HWND focus = GetFocus();
        if (focus && win::class_name(focus) == std::u16string(WC_EDIT) &&
            (GetWindowLongPtr(focus, GWL_STYLE) & (ES_MULTILINE | ES_WANTRETURN)) ==
                (ES_MULTILINE | ES_WANTRETURN))
            return FALSE;
        int id = 0;
        HWND button = nullptr;
        if (focus && GetParent(focus) == hDlg && ui::is_push_button(focus)) {
            button = focus;
            id = GetDlgCtrlID(focus);
        } else {
            LRESULT def = SendMessage(hDlg, DM_GETDEFID, 0, 0);
            id = HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(def))
                                                                    : IDOK;
            button = GetDlgItem(hDlg, id);
        }
        if (button && (!IsWindowEnabled(button) || !IsWindowVisible(button)))
            return TRUE;
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                    reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    return FALSE;
}

LRESULT DefDlgProc(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE:
            // The close box means Cancel.
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
            return 0;
        case DM_GETDEFID:
            if (auto* st = ui::dialog_of(hDlg))
                return MAKELONG(static_cast<WORD>(st->def_id), DC_HASDEFID);
            return 0;
        case DM_SETDEFID:
            if (auto* st = ui::dialog_of(hDlg))
                st->def_id = static_cast<int>(wp);
            return TRUE;
        case WM_INITDIALOG:
            return TRUE;
        default:
            return DefWindowProc(hDlg, msg, wp, lp);
    }
}

BOOL MapDialogRect(HWND hDlg, RECT* r) {
    auto* st = ui::dialog_of(hDlg);
    if (!st || !r)
        return FALSE;
    r->left = r->left * st->units.cx / 4;
    r->right = r->right * st->units.cx / 4;
    r->top = r->top * st->units.cy / 8;
    r->bottom = r->bottom * st->units.cy / 8;
    return TRUE;
}

LONG GetDialogBaseUnits() {
    SIZE u = ui::base_units(nullptr, 8);
    return MAKELONG(static_cast<WORD>(u.cx), static_cast<WORD>(u.cy));
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    std::vector<HWND> tabs;
    for (HWND c : win::child_windows(hDlg)) {
        auto style = static_cast<DWORD>(GetWindowLongPtr(c, GWL_STYLE));
        if ((style & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c))
            tabs.push_back(c);
    }
    if (tabs.empty())
        return nullptr;
    auto it = std::find(tabs.begin(), tabs.end(), hCtl);
    if (it == tabs.end())
        return bPrevious ? tabs.back() : tabs.front();
    if (bPrevious)
        return it == tabs.begin() ? tabs.back() : *(it - 1);
    return (it + 1 == tabs.end()) ? tabs.front() : *(it + 1);
}

namespace ui::detail {
namespace {

// Swallows Escape in a message box that has no button for it.
class escape_ignored final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
    }
};

} // namespace

message_box_view make_message_box(HWND owner, const std::u16string& text, const std::u16string& caption,
                                  UINT type) {
    message_box_view view;
    view.box = std::make_unique<QMessageBox>(ui::view_of(owner));
    QMessageBox& box = *view.box;
    box.setText(to_qt(text));
    box.setWindowTitle(to_qt(caption));
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    auto& choices = view.choices;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_ABORTRETRYIGNORE:
            choices = {{QMessageBox::Abort, IDABORT},
                       {QMessageBox::Retry, IDRETRY},
                       {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        case MB_RETRYCANCEL:
            choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        default:
            choices = {{QMessageBox::Ok, IDOK}};
            break;
    }
    QMessageBox::StandardButtons all;
    for (auto& ch : choices)
        all |= ch.first;
    box.setStandardButtons(all);
    size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, choices.size() - 1);
    box.setDefaultButton(choices[def].first);
    // Escape presses Cancel, or the only button of a box that has one; a box without either (Yes and
    // No, Abort Retry Ignore) ignores it, where the toolkit would take No or Abort.
    QAbstractButton* escape = nullptr;
    for (auto& ch : choices) {
        if (ch.second == IDCANCEL || choices.size() == 1)
            escape = box.button(ch.first);
    }
    if (escape)
        box.setEscapeButton(escape);
    else
        box.installEventFilter(new escape_ignored(&box)); // owned by the box
    return view;
}

} // namespace ui::detail

int MessageBox(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::u16string t = text ? text : u"";
    std::u16string c = caption ? caption : u"Error";
    if (ui::g_box_hook && !ui::quit_requested())
        return ui::g_box_hook(hWnd, t, c, type);
    ui::attach_ui_thread();
    ui::detail::message_box_view view = ui::detail::make_message_box(hWnd, t, c, type);
    QMessageBox& box = *view.box;
    const auto& choices = view.choices;
    ui::g_running_boxes.push_back(&box);
    // A program asked to end shows no more boxes: each answers as closed without a button.
    const int answer = ui::quit_requested() ? -1 : box.exec();
    ui::g_running_boxes.erase(std::find(ui::g_running_boxes.begin(), ui::g_running_boxes.end(), &box));
    auto pressed = static_cast<QMessageBox::StandardButton>(answer);
    for (auto& ch : choices) {
        if (ch.first == pressed)
            return ch.second;
    }
    // Closed without a button: Cancel where there is one, else the only button.
    for (auto& ch : choices) {
        if (ch.second == IDCANCEL)
            return IDCANCEL;
    }
    return choices.size() == 1 ? choices[0].second : IDCANCEL;
}
