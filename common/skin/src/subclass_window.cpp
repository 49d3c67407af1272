/*
 * Lets objects listen to a window's messages by replacing its window procedure with one shared
 * function. attach saves the old procedure and registers the object; subclass_dispatch_proc finds
 * the object by window handle, and hookProc runs the hooks before calling the saved procedure.
 * Hooks can't stop a message or change its result.
 */
#include "skin/subclass_window.h"

#include <algorithm>

namespace {

// Used only on the UI thread, which owns every subclassed window.
std::vector<subclass_window*>& attached() {
    static std::vector<subclass_window*> objects;
    return objects;
}

// Compares the pointer without reading the object, so it also works for one that has already been
// deleted.
bool registered(const subclass_window* w) {
    auto& all = attached();
    return std::find(all.begin(), all.end(), w) != all.end();
}

} // namespace

const std::vector<subclass_window*>& subclass_window::registry() {
    return attached();
}

subclass_window::~subclass_window() {
    detach();
}

bool subclass_window::attach(HWND hwnd) {
    if (!IsWindow(hwnd) || registered(this))
        return false;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_dispatch_proc)));
    if (!previous)
        return false;
    attached().push_back(this);
    hwnd_ = hwnd;
    previous_ = previous;
    return true;
}

void subclass_window::detach() {
    if (!registered(this))
        return;
    // The window may be gone already; the object still leaves the registry.
    if (IsWindow(hwnd_))
        SetWindowLongPtr(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    auto& all = attached();
    all.erase(std::find(all.begin(), all.end(), this));
    hwnd_ = nullptr;
    previous_ = nullptr;
}

bool subclass_window::add_hook(window_hook* hook) {
    if (!hook || std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end())
        return false;
    // The pointer is not owned: a hook has to be removed before it is deleted if messages may
    // still arrive.
    hooks_.push_back(hook);
    return true;
}

void subclass_window::remove_hook(window_hook* hook) {
    hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
}

LRESULT subclass_window::hookProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd_ || !previous_)
        return 0;
    // A hook may remove itself or others while it runs.
    std::vector<window_hook*> now = hooks_;
    for (window_hook* h : now)
        h->on_message(hwnd_, message, wParam, lParam);
    HWND self = hwnd_;
    WNDPROC previous = previous_;
    // The called procedure may detach or delete this object. The registry is therefore checked
    // before hwnd_ is read again, and the call uses local copies.
    LRESULT r = CallWindowProc(previous, self, message, wParam, lParam);
    // A destroyed window's handle may come back for another window: the object lets go of it.
    if (message == WM_NCDESTROY && registered(this) && hwnd_ == self) {
        auto& all = attached();
        all.erase(std::find(all.begin(), all.end(), this));
        hwnd_ = nullptr;
        previous_ = nullptr;
    }
    return r;
}

LRESULT subclass_dispatch_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Search runs in order of attachment, so with two objects on one window the earlier one gets
    // the message.
    for (subclass_window* w : attached()) {
        if (w->hwnd() == hwnd)
            return w->hookProc(message, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
