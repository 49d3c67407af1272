/*
 * Keeps the window classes and windows of the process in one registry and implements the Win32
 * window calls on it. CreateWindowEx builds a record from its class, enters it and then sends the
 * creation messages; DestroyWindow sends the closing messages and frees the records. A single
 * non-recursive mutex guards all of it, so the code copies what it needs under the lock and calls
 * window procedures, hooks and callbacks after releasing it. Messages reach a window through
 * call_window, and those it does not handle itself can go on to DefWindowProc, which keeps the
 * window's text.
 */
#include "message_internal.h"

#include "win/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include <unistd.h>

namespace win::detail {
namespace {

std::u16string to_u16(LPCWSTR s) {
    return s ? std::u16string(s) : std::u16string();
}

// Class names compare without regard to case, for ASCII letters only: "Edit1" becomes "EDIT1", and
// an accented letter stays as it is.
std::u16string folded(std::u16string s) {
    for (auto& c : s) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return s;
}

struct class_record {
    WNDCLASS wc{};
    std::u16string name;
};

struct window_record {
    HWND hwnd = nullptr;
    std::u16string class_name;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD thread_id = 0;
    // Weak, so a window does not keep the queue of an ended thread alive; find_window_target then
    // reports no target.
    std::weak_ptr<thread_queue> queue;
    // Parent and owner exclude each other: CreateWindowEx fills in the parent for WS_CHILD and the
    // owner otherwise. Only the parent link has a matching list, `children`, which must change
    // together with it.
    HWND parent = nullptr;
    HWND owner = nullptr;
    bool message_only = false;
    std::vector<HWND> children; // z order, topmost first
    LONG_PTR id = 0;
    DWORD style = 0;
    DWORD exstyle = 0;
    LONG_PTR userdata = 0;
    std::vector<unsigned char> extra;
    std::u16string text;
    RECT rect{};
    // Set once DestroyWindow has begun, so that a second call, perhaps from a WM_DESTROY handler,
    // is turned away.
    bool destroying = false;
};

struct window_registry {
    // Guards classes, windows and every field of every record.
    std::mutex m;
    std::map<std::u16string, class_record> classes; // by folded name
    std::unordered_map<HWND, std::shared_ptr<window_record>> windows;
    // Handles count up by 4 from here, 0x10000 and then 0x10004, and the handle of a destroyed
    // window is not given out again.
    std::uintptr_t next_handle = 0x10000;
    window_hooks hooks;
};

window_registry& reg() {
    static window_registry r;
    return r;
}

// Caller holds reg().m.
window_record* find_locked(HWND h) {
    auto it = reg().windows.find(h);
    return it == reg().windows.end() ? nullptr : it->second.get();
}

// Returns a copy, so a hook runs without the lock and may call back into the window functions.
window_hooks hooks() {
    std::lock_guard lk(reg().m);
    return reg().hooks;
}

// Removes the window from its parent's list but leaves w.parent as it was; does nothing for a
// window without a living parent.
void unlink_locked(window_record& w) {
    if (auto* p = find_locked(w.parent))
        std::erase(p->children, w.hwnd);
}

// Frees one record after its WM_NCDESTROY.
void free_window(HWND h) {
    std::shared_ptr<thread_queue> q;
    {
        std::lock_guard lk(reg().m);
        auto it = reg().windows.find(h);
        if (it == reg().windows.end())
            return;
        unlink_locked(*it->second);
        // The queue is fetched while the record still exists; purging then happens outside the
        // registry lock.
        q = it->second->queue.lock();
        reg().windows.erase(it);
    }
    if (q)
        purge_queue_for_window(*q, h);
    // Runs after the record is gone, so IsWindow already fails for this handle inside the hook.
    if (auto destroyed = hooks().destroyed)
        destroyed(h);
}

// Windows destroyed with h: h's children (recursively) in pre-order.
void collect_subtree_locked(HWND h, std::vector<HWND>& out) {
    // The window itself comes first, which is why EnumChildWindows starts at index 1. For A with
    // children B and C, and D below B, the result is A, B, D, C.
    out.push_back(h);
    if (auto* w = find_locked(h)) {
        for (HWND c : w->children)
            collect_subtree_locked(c, out);
    }
}

LONG_PTR read_extra(const window_record& w, int index) {
    // The whole value has to fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 is the last
    // one accepted. A refused index reads as 0.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size())
        return 0;
    LONG_PTR v = 0;
    // Copied bytewise, because the index need not be aligned for a LONG_PTR.
    std::memcpy(&v, w.extra.data() + index, sizeof v);
    return v;
}

} // namespace

// False means that there is nowhere to deliver to: either the window is unknown or its thread's
// queue is gone.
bool find_window_target(HWND hwnd, window_target& out) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hwnd);
    if (!w)
        return false;
    out.thread_id = w->thread_id;
    out.queue = w->queue.lock();
    return out.queue != nullptr;
}

// Calls the window's current procedure on the calling thread. The pointer is copied first and the
// lock released, because the procedure will often call functions that take the lock again.
LRESULT call_window(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard lk(reg().m);
        auto* w = find_locked(hwnd);
        if (!w)
            return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}

// Climbs the parent links from hwnd until it meets ancestor or runs out. Owners are not followed,
// so an owned pop-up is no descendant of its owner.
bool is_self_or_descendant(HWND ancestor, HWND hwnd) {
    std::lock_guard lk(reg().m);
    for (HWND h = hwnd; h;) {
        if (h == ancestor)
            return true;
        auto* w = find_locked(h);
        h = w ? w->parent : nullptr;
    }
    return false;
}

// Removes the windows of a thread without sending messages or calling the destroyed hook, unlike
// DestroyWindow.
void drop_thread_windows(DWORD thread_id) {
    std::vector<HWND> gone;
    {
        std::lock_guard lk(reg().m);
        for (auto& [h, w] : reg().windows) {
            if (w->thread_id == thread_id)
                gone.push_back(h);
        }
        // Unlinked first, as a parent may belong to another thread and would keep a dead handle in
        // its list. The separate list of handles also avoids erasing from the map while iterating
        // over it.
        for (HWND h : gone) {
            if (auto* w = find_locked(h))
                unlink_locked(*w);
        }
        for (HWND h : gone)
            reg().windows.erase(h);
    }
}

} // namespace win::detail

using namespace win::detail;

namespace win {

void set_window_hooks(const window_hooks& h) {
    std::lock_guard lk(reg().m);
    reg().hooks = h;
}

LRESULT base_def_window_proc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // The title is stored here, so a procedure that handles WM_NCCREATE without passing it
            // on leaves the window without text.
            if (cs && cs->lpszName) {
                std::lock_guard lk(reg().m);
                if (auto* w = find_locked(hWnd))
                    w->text = cs->lpszName;
            }
            // Zero would make CreateWindowEx give up the window.
            return TRUE;
        }
        case WM_SETTEXT: {
            std::lock_guard lk(reg().m);
            auto* w = find_locked(hWnd);
            if (!w)
                return FALSE;
            // A null pointer clears the text.
            w->text = to_u16(reinterpret_cast<LPCWSTR>(lParam));
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* buf = reinterpret_cast<WCHAR*>(lParam);
            if (!buf || wParam == 0)
                return 0;
            std::lock_guard lk(reg().m);
            auto* w = find_locked(hWnd);
            if (!w) {
                buf[0] = 0;
                return 0;
            }
            // wParam counts the terminating null: with a size of 4, "Hello" is stored as "Hel"
            // plus the null, and 3 is returned.
            size_t n = std::min<size_t>(w->text.size(), wParam - 1);
            std::copy_n(w->text.data(), n, buf);
            buf[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard lk(reg().m);
            auto* w = find_locked(hWnd);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_CLOSE:
            // Reached without the lock, which DestroyWindow takes itself.
            DestroyWindow(hWnd);
            return 0;
        default:
            return 0;
    }
}

RECT window_rect(HWND hwnd) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hwnd);
    return w ? w->rect : RECT{};
}

void set_window_rect(HWND hwnd, const RECT& rc) {
    std::lock_guard lk(reg().m);
    if (auto* w = find_locked(hwnd))
        w->rect = rc;
}

std::vector<HWND> child_windows(HWND hwnd) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hwnd);
    return w ? w->children : std::vector<HWND>{};
}

// Moves the child between the lists of its old and new parent and returns the old one. Null is
// returned when the change is refused, but also when the window had no parent before. A null
// parent detaches the window.
HWND set_parent_record(HWND child, HWND parent) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(child);
    auto* p = parent ? find_locked(parent) : nullptr;
    if (!w || (parent && !p) || child == parent)
        return nullptr;
    const HWND old = w->parent;
    unlink_locked(*w);
    w->parent = parent;
    if (p)
        p->children.insert(p->children.begin(), child); // on top of its new siblings
    return old;
}

bool is_message_only(HWND hwnd) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hwnd);
    return w && w->message_only;
}

// Reads the stored text directly, whereas GetWindowText sends WM_GETTEXT and so gives the
// procedure a say.
std::u16string window_text(HWND hwnd) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hwnd);
    return w ? w->text : std::u16string();
}

std::u16string class_name(HWND hwnd) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hwnd);
    return w ? w->class_name : std::u16string();
}

} // namespace win

ATOM RegisterClass(const WNDCLASS* wc) {
    // cbWndExtra must lie between 0 and 4096, as CreateWindowEx allocates that many bytes for each
    // window of the class.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 ||
        wc->cbWndExtra > 4096)
        return 0;
    std::lock_guard lk(reg().m);
    auto key = folded(wc->lpszClassName);
    // Compared by folded name, so "Button" is refused once "BUTTON" is registered.
    if (reg().classes.count(key))
        return 0;
    class_record c;
    c.wc = *wc;
    c.name = wc->lpszClassName;
    // The caller's string may be gone after this call, so its pointer must not be kept.
    c.wc.lpszClassName = nullptr; // the record keeps its own copy of the name
    c.wc.lpszMenuName = nullptr;
    reg().classes.emplace(key, std::move(c));
    return static_cast<ATOM>(0xC000 + reg().classes.size());
}

BOOL UnregisterClass(LPCWSTR lpClassName, HINSTANCE) {
    if (!lpClassName)
        return FALSE;
    std::lock_guard lk(reg().m);
    auto key = folded(lpClassName);
    // Refused while a window of the class exists, whichever thread owns it.
    for (auto& [h, w] : reg().windows) {
        if (folded(w->class_name) == key)
            return FALSE; // still in use
    }
    return reg().classes.erase(key) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR lpClassName, WNDCLASS* out) {
    if (!lpClassName || !out)
        return FALSE;
    std::lock_guard lk(reg().m);
    auto it = reg().classes.find(folded(lpClassName));
    if (it == reg().classes.end())
        return FALSE;
    *out = it->second.wc;
    // The record holds a null here, so the caller gets its own pointer back, valid as long as its
    // string is.
    out->lpszClassName = lpClassName;
    return TRUE;
}

int GetClassName(HWND hWnd, LPWSTR buf, int nMaxCount) {
    if (!buf || nMaxCount <= 0)
        return 0;
    auto name = win::class_name(hWnd);
    // One place is kept for the null: with nMaxCount 5, "STATIC" becomes "STAT" and 4 is returned.
    size_t n = std::min<size_t>(name.size(), static_cast<size_t>(nMaxCount - 1));
    std::copy_n(name.data(), n, buf);
    buf[n] = 0;
    return static_cast<int>(n);
}

HWND CreateWindowEx(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                    LPVOID lpParam) {
    if (!lpClassName)
        return nullptr;
    // The window belongs to the calling thread: its queue receives the messages, and only this
    // thread may destroy the window later.
    auto q = current_queue();
    auto rec = std::make_shared<window_record>();
    {
        std::lock_guard lk(reg().m);
        auto it = reg().classes.find(folded(lpClassName));
        if (it == reg().classes.end())
            return nullptr;
        const auto& cls = it->second;
        // A message-only window gets neither parent nor owner, so no window lists it as a child.
        if (hWndParent == HWND_MESSAGE) {
            rec->message_only = true;
        } else if (hWndParent) {
            if (!find_locked(hWndParent))
                return nullptr;
            if (dwStyle & WS_CHILD)
                rec->parent = hWndParent;
            else
                rec->owner = hWndParent;
        } else if (dwStyle & WS_CHILD) {
            return nullptr; // a child needs a parent
        }
        rec->hwnd = reinterpret_cast<HWND>(reg().next_handle);
        reg().next_handle += 4;
        rec->class_name = cls.name;
        rec->proc = cls.wc.lpfnWndProc;
        rec->instance = hInstance;
        rec->thread_id = q->thread_id;
        rec->queue = q;
        // For a child window the menu argument carries the control id that GetDlgItem looks for;
        // other windows get 0.
        rec->id = (dwStyle & WS_CHILD) ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
        rec->style = dwStyle;
        rec->exstyle = dwExStyle;
        rec->extra.assign(static_cast<size_t>(cls.wc.cbWndExtra), 0);
        int x = X == CW_USEDEFAULT ? 0 : X;
        int y = Y == CW_USEDEFAULT ? 0 : Y;
        int w = nWidth == CW_USEDEFAULT ? 0 : nWidth;
        int h = nHeight == CW_USEDEFAULT ? 0 : nHeight;
        // Stored as edges rather than as a size: position 10,20 with size 100 by 50 gives {10, 20,
        // 110, 70}. CW_USEDEFAULT counts as 0.
        rec->rect = RECT{x, y, x + w, y + h};
        // Entered before the first message is sent, because call_window finds the procedure
        // through the registry. A new child goes to the bottom of its parent's z order, while
        // set_parent_record puts one on top.
        reg().windows.emplace(rec->hwnd, rec);
        if (auto* p = find_locked(rec->parent))
            p->children.push_back(rec->hwnd);
    }
    HWND hwnd = rec->hwnd;
    if (auto creating = hooks().creating)
        creating(hwnd);
    CREATESTRUCT cs{lpParam,
                    hInstance,
                    hMenu,
                    hWndParent,
                    static_cast<int>(rec->rect.bottom - rec->rect.top),
                    static_cast<int>(rec->rect.right - rec->rect.left),
                    static_cast<int>(rec->rect.top),
                    static_cast<int>(rec->rect.left),
                    static_cast<LONG>(dwStyle),
                    lpWindowName,
                    lpClassName,
                    dwExStyle};
    // A refusal here comes before WM_CREATE, so the window gets WM_NCDESTROY alone and no
    // WM_DESTROY.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        SendMessage(hwnd, WM_NCDESTROY, 0, 0);
        free_window(hwnd);
        return nullptr;
    }
    // From here on a failure takes the full DestroyWindow path, which also clears away children
    // made during WM_CREATE.
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A handler may have destroyed the window and still returned success, so its handle is checked
    // before it is handed out.
    if (!IsWindow(hwnd))
        return nullptr; // destroyed while being created
    if (auto created = hooks().created)
        created(hwnd);
    return hwnd;
}

BOOL DestroyWindow(HWND hWnd) {
    std::vector<HWND> owned;
    {
        // Marks the window and collects its owned windows in one step. They are destroyed after
        // the lock is released, as the recursive call takes it again.
        std::lock_guard lk(reg().m);
        auto* w = find_locked(hWnd);
        // Only the owner thread destroys a window, and only once.
        if (!w || w->thread_id != win::message_thread_id() || w->destroying)
            return FALSE;
        w->destroying = true;
        for (auto& [h, o] : reg().windows) {
            if (o->owner == hWnd)
                owned.push_back(h);
        }
    }
    // Owned windows go before their owner. One that belongs to another thread is left alone,
    // because the thread check in the nested call fails.
    for (HWND h : owned)
        DestroyWindow(h);

    // WM_DESTROY goes to the window first and then down to its children; WM_NCDESTROY comes
    // back up, children first.
    std::vector<HWND> tree;
    {
        // Collected only now, since handlers of the owned windows may have changed the children.
        // Marking the whole tree stops a handler from destroying one of its windows separately.
        std::lock_guard lk(reg().m);
        collect_subtree_locked(hWnd, tree);
        for (HWND h : tree) {
            if (auto* w = find_locked(h))
                w->destroying = true;
        }
    }
    for (HWND h : tree)
        SendMessage(h, WM_DESTROY, 0, 0);
    // Walking the list backwards puts children before parents: for A, B, D, C with D below B, the
    // order is C, D, B, A. Each record lives until its own WM_NCDESTROY has returned.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        SendMessage(*it, WM_NCDESTROY, 0, 0);
        free_window(*it);
    }
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    std::lock_guard lk(reg().m);
    return find_locked(hWnd) ? TRUE : FALSE;
}

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // The hook replaces the default handling entirely. For messages it does not want it has to
    // call base_def_window_proc, as DefWindowProc would lead straight back to it.
    if (auto proc = hooks().default_proc)
        return proc(hWnd, Msg, wParam, lParam);
    return win::base_def_window_proc(hWnd, Msg, wParam, lParam);
}

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // Calls the given procedure directly, without looking up hWnd. This is how a replacement
    // procedure passes messages to the one SetWindowLongPtr returned.
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hWnd);
    if (!w)
        return 0;
    switch (nIndex) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            // Goes by the stored links whatever the style, unlike GetParent, which checks WS_CHILD
            // and WS_POPUP first.
            return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exstyle);
        case GWLP_USERDATA:
            return w->userdata;
        default:
            // Other values of nIndex are byte offsets into the extra bytes of the window.
            return read_extra(*w, nIndex);
    }
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR v) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hWnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    switch (nIndex) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // A null procedure is ignored, so the old one stays in place and is still returned.
            if (v)
                w->proc = reinterpret_cast<WNDPROC>(v);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(v);
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = v;
            return old;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(w->style);
            w->style = static_cast<DWORD>(v);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w->exstyle);
            w->exstyle = static_cast<DWORD>(v);
            return old;
        case GWLP_USERDATA:
            old = w->userdata;
            w->userdata = v;
            return old;
        default:
            // Same bounds as in read_extra, checked here because the write below needs them too.
            if (nIndex < 0 || static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > w->extra.size())
                return 0;
            old = read_extra(*w, nIndex);
            std::memcpy(w->extra.data() + nIndex, &v, sizeof v);
            return old;
    }
}

HWND GetParent(HWND hWnd) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hWnd);
    if (!w)
        return nullptr;
    // A child's parent; a pop-up's owner.
    if (w->style & WS_CHILD)
        return w->parent;
    // An owned window without WS_POPUP reports no parent; GetWindow with GW_OWNER still finds its
    // owner.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hWnd);
    if (!w)
        return nullptr;
    // The child list is ordered topmost first, so the front is the top child.
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER)
        return w->owner;
    // The remaining commands need the parent's list, so a window without a parent has no siblings
    // here.
    auto* p = find_locked(w->parent);
    if (!p)
        return nullptr;
    const auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), hWnd);
    switch (uCmd) {
        case GW_HWNDFIRST:
            return sib.front();
        case GW_HWNDLAST:
            return sib.back();
        case GW_HWNDNEXT:
            // In a list A, B, C the next of B is C and the previous is A; both ends give null.
            return (it == sib.end() || it + 1 == sib.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return (it == sib.begin() || it == sib.end()) ? nullptr : *(it - 1);
        default:
            return nullptr;
    }
}

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    // A window is not its own child, though is_self_or_descendant would say so. That call takes
    // the lock, so none is held here.
    return hWnd != hWndParent && hWndParent && is_self_or_descendant(hWndParent, hWnd) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hDlg);
    if (!w)
        return nullptr;
    // Looks at direct children only, topmost first, so the upper one wins if two share an id.
    for (HWND c : w->children) {
        if (auto* cw = find_locked(c); cw && static_cast<int>(cw->id) == nIDDlgItem)
            return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hWnd);
    return w ? static_cast<int>(w->id) : 0;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc)
        return FALSE;
    std::vector<HWND> all;
    {
        std::lock_guard lk(reg().m);
        if (!find_locked(hWndParent))
            return FALSE;
        collect_subtree_locked(hWndParent, all);
    }
    // The callback runs on a snapshot and without the lock, so it may create or destroy windows:
    // those destroyed meanwhile are skipped, new ones are not visited. A zero from the callback
    // ends the walk, and the result is still TRUE.
    for (size_t i = 1; i < all.size(); ++i) {
        if (IsWindow(all[i]) && !lpEnumFunc(all[i], lParam))
            break;
    }
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    std::lock_guard lk(reg().m);
    auto* w = find_locked(hWnd);
    if (!w)
        return 0;
    // Windows in the registry belong to this process, so its own id is the answer.
    if (lpdwProcessId)
        *lpdwProcessId = static_cast<DWORD>(::getpid());
    return w->thread_id;
}

BOOL SetWindowText(HWND hWnd, LPCWSTR lpString) {
    // Sent as a message, so the window's procedure can react to the new text or refuse it.
    return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowText(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (!lpString || nMaxCount <= 0)
        return 0;
    // Leaves a valid empty string if the procedure does not write to the buffer.
    lpString[0] = 0;
    return static_cast<int>(
        SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLength(HWND hWnd) {
    // The default answer does not count the terminating null, so a buffer for GetWindowText needs
    // one more.
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}
