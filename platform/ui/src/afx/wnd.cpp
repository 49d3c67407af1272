/*
 * Binds C++ objects to window handles and routes the windows' messages to them. Creating or
 * subclassing a window attaches its object and installs afx_window_proc, which passes a message
 * through WindowProc and OnWndMsg to the message maps, and to the replaced procedure when no entry
 * takes it. Attached objects, temporary wrappers and module states sit in process-wide maps under
 * one mutex; the object being created and the messages in progress are kept per thread. Dialogs,
 * the application's pump and the drawing wrappers build on this. ensure_afx must run before a
 * window is created, because it installs the hook that attaches the pending object.
 */
#include "ui/afx/wnd.h"

#include "ui/afx/module_state.h"
#include "ui/desktop.h"
#include "ui/show_state.h"
#include "win/trace.h"
#include "win/module.h"
#include "win/window.h"

#include "template_lookup.h"

#include <algorithm>
#include <exception>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

LRESULT afx_window_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
void afx_attach_pending(HWND h);

namespace {

// Objects attached to windows, and wrappers made for windows without one.
std::mutex g_map_mutex;
// Holds plain pointers and owns nothing: an entry lasts until Detach, which the destructor reaches
// through UnsubclassWindow.
std::unordered_map<HWND, CWnd*> g_permanent;
// Owns its wrappers. One is destroyed when a real object is attached to its window, or in a later
// sweep once the window is gone, so callers should not keep the pointer FromHandle returns.
std::unordered_map<HWND, std::unique_ptr<CWnd>> g_temporary;
// The module state each attached window's messages run in: the one current when it was attached.
std::unordered_map<HWND, AFX_MODULE_STATE*> g_window_state;

// The object whose window is being created on this thread; the creation hook attaches it.
thread_local CWnd* t_pending = nullptr;
// The dialog DoModal is making on this thread, until its WM_INITDIALOG.
thread_local CDialog* t_modal_starting = nullptr;
// The messages being handled, for Default().
thread_local std::vector<MSG> t_current;

AFX_MODULE_STATE* window_state(HWND h) {
    std::lock_guard lk(g_map_mutex);
    auto it = g_window_state.find(h);
    return it == g_window_state.end() ? nullptr : it->second;
}

// The object attached to a window and the module state recorded for it when it was attached (its
// messages run in that state); null when no object is attached.
CWnd* attached_object(HWND h, AFX_MODULE_STATE*& state) {
    // Both lookups happen under one lock, so the object and its state belong together. The lock
    // ends with this function, leaving the caller free to run handlers that attach or detach
    // windows; the mutex is not recursive.
    std::lock_guard lk(g_map_mutex);
    auto it = g_permanent.find(h);
    if (it == g_permanent.end()) {
        state = nullptr;
        return nullptr;
    }
    auto s = g_window_state.find(h);
    state = s == g_window_state.end() ? nullptr : s->second;
    return it->second;
}

// The loop is the program's: the program's own windows filter a message first (its main dialog sees
// the keys pressed in a control it hosts), then the windows of the modules it hosts; each walk goes
// from the message's window up to its top-level window. A window is the module's that made it: the
// state recorded when its object was attached.
bool walk_pretranslate(MSG* m, HINSTANCE program) {
    // With a module's dialog inside the program's main window, the first pass skips the inner
    // dialog and asks the main window, and the second asks the inner dialog. The first TRUE ends
    // both passes.
    for (const bool own : {true, false}) {
        for (HWND h = m->hwnd; h;) {
            AFX_MODULE_STATE* state = nullptr;
            CWnd* w = attached_object(h, state);
            const bool mine = state != nullptr && state->m_hCurrentInstanceHandle == program;
            if (w && mine == own && w->PreTranslateMessage(m))
                return true;
            // For a window that is not a child, GetParent returns its owner, so without this stop
            // the walk would leave a pop-up and offer its keys to the window behind it.
            if (!(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD))
                break;
            h = GetParent(h);
        }
    }
    return false;
}

// The program's application runs the thread's pump, whichever module's windows it serves.
bool afx_pretranslate(MSG* m) {
    // Going through the application lets an override of CWinApp::PreTranslateMessage see the
    // message first; the base version performs the same walk as the line below.
    if (CWinApp* app = AfxGetAppModuleState()->m_pCurrentWinApp)
        return app->PreTranslateMessage(m) != FALSE;
    return walk_pretranslate(m, AfxGetAppModuleState()->m_hCurrentInstanceHandle);
}

void ensure_afx() {
    ui::attach_ui_thread();
    ui::set_creating_hook(afx_attach_pending);
    ui::set_pretranslate_hook(afx_pretranslate);
}

// A command must agree in both notification code and id, with both ends of the id range included.
// A wp of 0x00000001 is id 1 with code 0, so it matches an entry for IDOK with code 0, while
// 0x00010001 has code 1 and does not.
bool matches(const ui::afx::message_map_entry& e, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) {
        UINT id = LOWORD(wp);
        return e.message == WM_COMMAND && e.code == HIWORD(wp) && id >= e.id_first && id <= e.id_last;
    }
    if (msg == WM_NOTIFY) {
        auto* nm = reinterpret_cast<const NMHDR*>(lp);
        return nm && e.message == WM_NOTIFY && e.code == nm->code && nm->idFrom >= e.id_first &&
               nm->idFrom <= e.id_last;
    }
    // Code 0xFFFF turns a WM_CTLCOLORMSGBOX entry into one for the whole run of colour messages up
    // to WM_CTLCOLORSTATIC; with another code it matches its own message alone.
    if (e.message == WM_CTLCOLORMSGBOX && e.code == 0xFFFF)
        return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
    return e.message == msg;
}

// An entry with a null thunk ends a table, so this one is empty and dispatch stops at once.
const ui::afx::message_map_entry g_no_entries[] = {{0, 0, 0, 0, nullptr}};

} // namespace

namespace ui::afx {

// Searches the most derived map first and then each base, so a derived entry wins over a base
// entry for the same message. A thunk that returns false declines, and the search goes on with
// later entries and bases; result is cleared before each thunk so that a declined value does not
// reach the next one.
bool dispatch(CCmdTarget* target, const message_map* map, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    for (const message_map* m = map; m; m = m->base ? m->base() : nullptr) {
        for (const message_map_entry* e = m->entries; e && e->thunk; ++e) {
            if (matches(*e, msg, wp, lp)) {
                result = 0;
                if (e->thunk(target, msg, wp, lp, result))
                    return true;
            }
        }
    }
    return false;
}

} // namespace ui::afx

// The null base ends the chain that dispatch follows.
const ui::afx::message_map* CCmdTarget::GetThisMessageMap() {
    static const ui::afx::message_map map{nullptr, g_no_entries};
    return &map;
}

LRESULT afx_window_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // A window that was only detached still has this procedure but no object, and its messages
    // then get the default handling.
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (!w)
        return DefWindowProc(h, msg, wp, lp);
    AFX_MAINTAIN_STATE module(window_state(h));
    LRESULT r = 0;
    // Handlers can send further messages, so the current ones form a stack. Both catch blocks
    // swallow the exception, which is why the pop below runs on each path and uncovers the outer
    // message again.
    t_current.push_back(MSG{h, msg, wp, lp, 0, {0, 0}});
    try {
        r = w->WindowProc(msg, wp, lp);
    } catch (const std::exception& e) {
        // A handler's failure ends at the window procedure, as the caller expects an answer.
        win::trace("window procedure: message 0x%04X ended by an exception: %s", msg, e.what());
        r = 0;
    } catch (...) {
        win::trace("window procedure: message 0x%04X ended by an exception", msg);
        r = 0;
    }
    t_current.pop_back();
    // The handler may have detached or deleted the object, so w is compared with the map by
    // address before it is used. PostNcDestroy comes last because it may delete the object.
    if (msg == WM_NCDESTROY && CWnd::FromHandlePermanent(h) == w) {
        // The window is gone: the object lets go of it and may clean up after itself.
        w->UnsubclassWindow();
        w->PostNcDestroy();
    }
    return r;
}

// Taking t_pending out at once means only the first window created gets the object; controls or
// children made during that creation find null here. Attaching precedes the procedure swap because
// afx_window_proc finds its object through the map.
void afx_attach_pending(HWND h) {
    CWnd* w = std::exchange(t_pending, nullptr);
    if (!w)
        return;
    w->Attach(h);
    w->m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(afx_window_proc)));
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
    // Wrappers do not own their windows. This test must also stay ahead of the map lookup: Attach
    // and FromHandle destroy wrappers while holding g_map_mutex, and FromHandlePermanent would
    // lock it a second time.
    if (temporary_ || !m_hWnd)
        return;
    // Kept aside because UnsubclassWindow clears m_hWnd before the window is destroyed.
    HWND h = m_hWnd;
    bool mine = FromHandlePermanent(h) == this;
    if (!mine)
        return;
    // Messages of the destruction go to the window's own procedure, not to a half-destroyed object.
    UnsubclassWindow();
    if (IsWindow(h))
        ::DestroyWindow(h);
}

CWnd* CWnd::FromHandlePermanent(HWND h) {
    std::lock_guard lk(g_map_mutex);
    auto it = g_permanent.find(h);
    return it == g_permanent.end() ? nullptr : it->second;
}

// Returns the attached object, or else a wrapper that is cached and reused for the same handle.
// FromHandlePermanent locks the mutex itself, so it has to be called before the lock is taken
// here.
CWnd* CWnd::FromHandle(HWND h) {
    if (!h || !IsWindow(h))
        return nullptr;
    if (CWnd* w = FromHandlePermanent(h))
        return w;
    std::lock_guard lk(g_map_mutex);
    // The sweep starts at 65 entries and drops only wrappers of dead windows, so the map can grow
    // past that size while the windows live.
    if (g_temporary.size() > 64)
        std::erase_if(g_temporary, [](const auto& kv) { return !IsWindow(kv.first); });
    auto& slot = g_temporary[h];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = h;
        slot->temporary_ = true;
    }
    return slot.get();
}

// Refuses a null handle, an object that already has a window, and a window that already has an
// object. It leaves the window procedure alone: SubclassWindow and afx_attach_pending swap that
// afterwards. The module state current at this moment is the one the window's messages will run
// in.
BOOL CWnd::Attach(HWND h) {
    if (!h || m_hWnd)
        return FALSE;
    std::lock_guard lk(g_map_mutex);
    if (g_permanent.count(h))
        return FALSE;
    g_permanent[h] = this;
    g_window_state[h] = AfxGetModuleState();
    g_temporary.erase(h);
    m_hWnd = h;
    return TRUE;
}

// Removes the map entries only if they belong to this object, so detaching a wrapper cannot unhook
// the real one. The window procedure stays as it is; UnsubclassWindow restores it first.
HWND CWnd::Detach() {
    HWND h = std::exchange(m_hWnd, nullptr);
    if (h) {
        std::lock_guard lk(g_map_mutex);
        auto it = g_permanent.find(h);
        if (it != g_permanent.end() && it->second == this) {
            g_permanent.erase(it);
            g_window_state.erase(h);
        }
    }
    return h;
}

BOOL CWnd::SubclassWindow(HWND h) {
    ensure_afx();
    if (!Attach(h))
        return FALSE;
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(afx_window_proc)));
    // A window detached earlier without unsubclassing still has afx_window_proc. Storing that as
    // the previous procedure would make DefWindowProc call back into this object without end.
    if (old != afx_window_proc)
        m_pfnSuper = old;
    return TRUE;
}

// A missing control gives a null handle, which Attach refuses, so the result is FALSE.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd && m_pfnSuper) {
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}

// WS_CHILD is forced on, which makes CreateEx pass id as the control's identifier.
BOOL CWnd::Create(LPCWSTR cls, LPCWSTR name, DWORD style, const RECT& rc, CWnd* parent, UINT id, void*) {
    return CreateEx(0, cls, name, style | WS_CHILD, rc, parent, id);
}

BOOL CWnd::CreateEx(DWORD exstyle, LPCWSTR cls, LPCWSTR name, DWORD style, const RECT& rc, CWnd* parent,
                    UINT id, LPVOID param) {
    ensure_afx();
    if (m_hWnd)
        return FALSE;
    if (!cls) {
        // Without a class name a window gets the library's plain class, as its windows drawn
        // entirely by the program do.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = ::DefWindowProc;
            wc.lpszClassName = u"AfxWnd";
            return RegisterClass(&wc) != 0;
        }();
        (void)registered;
        cls = u"AfxWnd";
    }
    // Set before the call so that the hook can attach the object while the window is being
    // created, in time for its creation messages. Cleared afterwards, since a failed creation
    // might leave it set and hand this object to the next window.
    t_pending = this;
    // The menu argument of a child window carries its control id; for other windows it is null and
    // id is ignored.
    HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)) : nullptr;
    // The rectangle holds edges while the call wants a size: {10, 20, 110, 50} becomes position
    // 10, 20 and size 100 by 30.
    HWND h = ::CreateWindowEx(exstyle, cls, name, style, rc.left, rc.top, rc.right - rc.left,
                              rc.bottom - rc.top, parent ? parent->m_hWnd : nullptr, menu, nullptr, param);
    t_pending = nullptr;
    return h != nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (!OnWndMsg(msg, wp, lp, &r))
        r = DefWindowProc(msg, wp, lp);
    return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wp, lp);
    return ::DefWindowProc(m_hWnd, msg, wp, lp);
}

// Repeats the innermost message on this thread with its original parameters. If a WM_PAINT handler
// sends WM_SETTEXT to an attached window, Default means WM_SETTEXT inside that handler and
// WM_PAINT again once it returns. Outside a message it returns 0.
LRESULT CWnd::Default() {
    if (t_current.empty())
        return 0;
    const MSG& m = t_current.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    LRESULT r = 0;
    bool handled = false;
    // The control that drew or notified gets its own message first.
    HWND from = nullptr;
    if (msg == WM_DRAWITEM && lp)
        from = reinterpret_cast<const DRAWITEMSTRUCT*>(lp)->hwndItem;
    else if (msg == WM_NOTIFY && lp)
        from = reinterpret_cast<const NMHDR*>(lp)->hwndFrom;
    // Only an attached child is asked, and its TRUE ends the matter: this window's own map is not
    // searched. The comparison with m_hWnd keeps a window from being asked as its own child.
    if (from && from != m_hWnd) {
        if (CWnd* child = FromHandlePermanent(from); child && child->OnChildNotify(msg, wp, lp, &r)) {
            if (result)
                *result = r;
            return TRUE;
        }
    }
    if (msg == WM_COMMAND)
        handled = OnCommand(wp, lp) != FALSE;
    else if (msg == WM_NOTIFY)
        handled = OnNotify(wp, lp, &r) != FALSE;
    else
        handled = ui::afx::dispatch(this, GetMessageMap(), msg, wp, lp, r);
    if (result)
        *result = r;
    return handled ? TRUE : FALSE;
}

// The handler's result is dropped, so a handled WM_COMMAND answers 0. An override sees commands
// before the message map does.
BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    return ui::afx::dispatch(this, GetMessageMap(), WM_COMMAND, wp, lp, r) ? TRUE : FALSE;
}

BOOL CWnd::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    LRESULT r = 0;
    bool handled = ui::afx::dispatch(this, GetMessageMap(), WM_NOTIFY, wp, lp, r);
    if (result)
        *result = r;
    return handled ? TRUE : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Declining by default lets the parent's message map have the message.
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

BOOL CButton::OnChildNotify(UINT msg, WPARAM, LPARAM lp, LRESULT* result) {
    // The button type is a number within the mask and not a flag. BS_OWNERDRAW is 0x0B, so testing
    // its bits alone would also accept BS_DEFPUSHBUTTON, which is 0x01.
    if (msg != WM_DRAWITEM || (GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW)
        return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
    if (result)
        *result = TRUE;
    return TRUE;
}

// TRUE moves control contents into the members, FALSE the other way. DoDataExchange stops by
// throwing CUserException, which becomes FALSE here; nothing is rolled back, so members already
// exchanged keep their new values. Other exceptions pass through to the caller.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::ScreenToClient(RECT* r) const {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ClientToScreen(RECT* r) const {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ::ClientToScreen(m_hWnd, &a);
    ::ClientToScreen(m_hWnd, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::GetWindowText(CString& s) const {
    // The length leaves out the terminator, so "abc" gives 3 and the call is told 4. The length
    // may also be an overestimate, hence ReleaseBuffer without an argument, which cuts the string
    // at the terminator actually written.
    int n = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, s.GetBufferSetLength(n), n + 1);
    s.ReleaseBuffer();
}

// A missing control yields an empty string and 0, the same as a control without text.
int CWnd::GetDlgItemText(int id, CString& s) const {
    HWND h = ::GetDlgItem(m_hWnd, id);
    s.Empty();
    if (!h)
        return 0;
    int n = ::GetWindowTextLength(h);
    ::GetWindowText(h, s.GetBufferSetLength(n), n + 1);
    s.ReleaseBuffer();
    return s.GetLength();
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    DWORD style = GetStyle();
    // Bits named in both arguments end up set, because add is applied last: style 5 with remove 4
    // and add 2 gives 3. FALSE means that nothing had to change.
    DWORD next = (style & ~remove) | add;
    if (next == style)
        return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
    return TRUE;
}

void CWnd::CenterWindow(CWnd* alternate) {
    RECT me{};
    GetWindowRect(&me);
    HWND around = alternate ? alternate->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimised window is no place to centre on: the screen is.
    if (around && (!::IsWindowVisible(around) || ::IsIconic(around)))
        around = nullptr;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfo(MonitorFromWindow(around ? around : m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT area = monitor.rcWork;
    if (around)
        ::GetWindowRect(around, &area);
    int w = me.right - me.left, h = me.bottom - me.top;
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    // The order of the limits matters for a window larger than the work area. With an area from 0
    // to 1000 and a width of 1200, x starts at -100, min makes it -200 and max brings it to 0, so
    // the left edge stays visible.
    if (!(GetStyle() & WS_CHILD)) {
        // A pop-up stays on the screen, its top-left corner first.
        x = std::max(std::min<int>(x, monitor.rcWork.right - w), static_cast<int>(monitor.rcWork.left));
        y = std::max(std::min<int>(y, monitor.rcWork.bottom - h), static_cast<int>(monitor.rcWork.top));
    }
    // A child is positioned in its parent's client coordinates, while the sums above are in screen
    // coordinates.
    if (GetStyle() & WS_CHILD) {
        POINT p{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CEdit::GetSel(int& start, int& end) const {
    // The positions come back through pointers because the message's return value packs them into
    // 16 bits each, too few for text beyond 65535 characters.
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

void CComboBox::GetLBText(int i, CString& s) const {
    int n = GetLBTextLen(i);
    // An invalid index reports a negative length, which must not reach the buffer call.
    if (n < 0) {
        s.Empty();
        return;
    }
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.GetBufferSetLength(n)));
    s.ReleaseBuffer(n);
}

// --- Dialogs -------------------------------------------------------------------------------------

namespace {
// Dialog messages reach CDialog through its subclass; the dialog procedure itself answers nothing.
INT_PTR afx_dialog_proc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// Tries the given parent, then the application's main window, then the active window, and climbs
// from the result to the first window that is not a child. A parent object without a window counts
// as no parent; null is returned when none is found.
HWND owner_for(CWnd* parent) {
    HWND h = parent ? parent->m_hWnd : nullptr;
    CWinApp* app = AfxGetApp();
    if (!h && app && app->m_pMainWnd)
        h = app->m_pMainWnd->m_hWnd;
    if (!h)
        h = GetActiveWindow();
    // Dialogs are owned by top-level windows.
    while (h && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD))
        h = GetParent(h);
    return h;
}
} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

INT_PTR CDialog::DoModal() {
    ensure_afx();
    // typeid(*this) gives the most derived class, so the template is looked up by the real dialog
    // class together with the id.
    const ui::dialog_template* t = ui::detail::find_dialog_template_of(&typeid(*this), m_nIDTemplate);
    if (!t)
        return -1;
    return DoModalFrom(*t);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    ensure_afx();
    m_nIDTemplate = nIDTemplate;
    const ui::dialog_template* t = ui::detail::find_dialog_template_of(&typeid(*this), nIDTemplate);
    if (!t)
        return FALSE;
    return CreateFrom(*t, pParentWnd);
}

// Returns -1 if the object already has a window or the dialog cannot be created, otherwise what
// run_modal returns.
INT_PTR CDialog::DoModalFrom(const ui::dialog_template& t) {
    ensure_afx();
    if (m_hWnd)
        return -1;
    // The caller's template stays unchanged. The copy loses WS_VISIBLE because WindowProc centres
    // only a dialog that is still hidden when WM_INITDIALOG arrives.
    ui::dialog_template modal = t;
    modal.style &= ~WS_VISIBLE;
    t_pending = this;
    t_modal_starting = this;
    HWND h = ui::create_dialog(modal, owner_for(m_pParentWnd), afx_dialog_proc, 0);
    t_pending = nullptr;
    // WM_INITDIALOG normally takes this value; clearing it covers a creation that failed before
    // that message.
    t_modal_starting = nullptr;
    if (!h)
        return -1;
    INT_PTR r = ui::run_modal(h);
    // Uses the local handle, since m_hWnd is cleared when the window goes, and tests it because
    // the window may already have been destroyed during the loop.
    if (IsWindow(h))
        ::DestroyWindow(h);
    return r;
}

BOOL CDialog::CreateFrom(const ui::dialog_template& t, CWnd* pParentWnd) {
    ensure_afx();
    m_pParentWnd = pParentWnd;
    if (m_hWnd)
        return FALSE;
    t_pending = this;
    // A child dialog lives inside the window it is given; a pop-up is owned by a top-level window.
    HWND parent = (t.style & WS_CHILD) && pParentWnd ? pParentWnd->m_hWnd : owner_for(pParentWnd);
    HWND h = ui::create_dialog(t, parent, afx_dialog_proc, 0);
    t_pending = nullptr;
    return h != nullptr;
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        // A modal or unowned dialog that neither shows nor places itself while it starts opens
        // centred over its owner (the screen without one).
        const bool modal = std::exchange(t_modal_starting, nullptr) == this;
        // Decided before the handlers run, since they may show the dialog. The rectangles taken
        // before and after them reveal whether they moved or resized it; if so, their placement
        // stands.
        const bool centre =
            (modal || !::GetWindow(m_hWnd, GW_OWNER)) && !(GetStyle() & (WS_VISIBLE | WS_CHILD));
        const RECT before = win::window_rect(m_hWnd);
        LRESULT r = 0;
        // OnInitDialog is called only when no message map entry has handled WM_INITDIALOG.
        if (!OnWndMsg(msg, wp, lp, &r))
            r = OnInitDialog();
        const RECT after = win::window_rect(m_hWnd);
        // The handlers may have destroyed the dialog, so the handle is checked again before
        // centring.
        if (centre && ::IsWindow(m_hWnd) && !(GetStyle() & WS_VISIBLE) && before.left == after.left &&
            before.top == after.top && before.right == after.right && before.bottom == after.bottom)
            CenterWindow();
        return r;
    }
    return CWnd::WindowProc(msg, wp, lp);
}

// Fills the controls from the members; an override has to call this version, or UpdateData itself,
// to get that.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// A failed exchange keeps the dialog open. OnCancel skips the exchange, so the members keep the
// values they had.
void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Only keyboard messages go to IsDialogMessage, which handles keys such as Tab, Enter and Esc. Its
// TRUE means the message has been dealt with, and the pump must not dispatch it again.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message >= WM_KEYDOWN && msg->message <= WM_SYSCHAR && m_hWnd)
        return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}

void CDialog::GotoDlgCtrl(CWnd* ctl) {
    if (!ctl)
        return;
    ::SetFocus(ctl->m_hWnd);
    // Selecting from 0 to -1 covers the whole text, so typing replaces it. Other kinds of control
    // only receive the focus.
    if (win::class_name(ctl->m_hWnd) == std::u16string(WC_EDIT))
        ::SendMessage(ctl->m_hWnd, EM_SETSEL, 0, -1);
}

void CDialog::NextDlgCtrl() const {
    ::SetFocus(GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE));
}
void CDialog::PrevDlgCtrl() const {
    ::SetFocus(GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE));
}

// --- Application ---------------------------------------------------------------------------------

// The application object belongs to the module whose code constructs it.
CWinApp::CWinApp(LPCWSTR app_name) : m_pszAppName(app_name) {
    // The return address lies in the code that called this constructor, which identifies its
    // module. That holds only while the constructor is compiled out of line.
    AFX_MODULE_STATE* state = ui::module_state_of(__builtin_return_address(0));
    state->m_pCurrentWinApp = this;
    m_hInstance = state->m_hCurrentInstanceHandle;
}

CWinApp::~CWinApp() {
    AFX_MODULE_STATE* state = ui::module_state_of(m_hInstance);
    // Another application object may have registered for the module since, and its entry must
    // survive.
    if (state->m_pCurrentWinApp == this)
        state->m_pCurrentWinApp = nullptr;
}

int CWinApp::Run() {
    ensure_afx();
    MSG m;
    for (;;) {
        BOOL r = GetMessage(&m, nullptr, 0, 0);
        // GetMessage returns 0 for WM_QUIT and -1 on failure; both end the loop.
        if (r <= 0)
            break;
        // A message taken by the filters is neither translated nor dispatched.
        if (!ui::pretranslate(&m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    ExitInstance();
    return static_cast<int>(m.wParam);
}

BOOL CWinApp::PreTranslateMessage(MSG* m) {
    return walk_pretranslate(m, m_hInstance) ? TRUE : FALSE;
}

// Follows the current module state, so code running in a hosted module's state gets that module's
// application, or null if it has none. The pump's filter asks for the program's application
// instead.
CWinApp* AfxGetApp() {
    return AfxGetModuleState()->m_pCurrentWinApp;
}
CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetInstanceHandle() {
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}
HINSTANCE AfxGetResourceHandle() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    // Without an icon of its own, a prompt gets the framework's usual one.
    if ((type & MB_ICONMASK) == 0) {
        // The button set is a number under a mask, hence the switch: MB_YESNO, 0x04, becomes 0x24
        // with the question icon. Sets not listed, such as MB_RETRYCANCEL, stay without an icon.
        switch (type & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL:
                type |= MB_ICONEXCLAMATION;
                break;
            case MB_YESNO:
            case MB_YESNOCANCEL:
                type |= MB_ICONQUESTION;
                break;
            default:
                break;
        }
    }
    CWinApp* app = AfxGetApp();
    HWND owner = GetActiveWindow();
    if (!owner && app && app->m_pMainWnd)
        owner = app->m_pMainWnd->m_hWnd;
    CString caption = app ? app->m_pszAppName : CString();
    return ::MessageBox(owner, text, caption, type);
}

// --- Drawing wrappers ----------------------------------------------------------------------------

CDC* CDC::FromHandle(HDC h) {
    if (!h)
        return nullptr;
    // The same handle value always means the same context wrapper.
    static thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> wrappers;
    // The map holds pointers, so a CDC keeps its address when the map grows. Wrappers last until
    // their thread ends and are not shared between threads.
    auto& slot = wrappers[h];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = h;
    }
    return slot.get();
}

// Meant for use while WM_PAINT is handled: BeginPaint also validates the area to be redrawn, and
// the destructor must pass the same window and paint structure to EndPaint.
CPaintDC::CPaintDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::BeginPaint(hwnd_, &m_ps);
}
CPaintDC::~CPaintDC() {
    ::EndPaint(hwnd_, &m_ps);
    // The handle is no longer valid after EndPaint, and the base class destructor still runs after
    // this one.
    m_hDC = nullptr;
}

// Without a window the handle is null, and GetDC then gives the context of the whole screen. The
// handle is kept because ReleaseDC needs the same one.
CClientDC::CClientDC(CWnd* wnd) : hwnd_(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::GetDC(hwnd_);
}
CClientDC::~CClientDC() {
    ::ReleaseDC(hwnd_, m_hDC);
    m_hDC = nullptr;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int cx, int cy) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, cx, cy));
}
