#pragma once
// Seeing a window's messages before its own procedure: an object attaches to the window, one shared
// procedure finds the object by handle, the object's hooks hear each message, then the window's
// previous procedure handles it.

#include "win/window.h"

#include <vector>

class window_hook {
public:
    virtual ~window_hook() = default;
    virtual void on_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

class subclass_window {
public:
    subclass_window() = default;
    virtual ~subclass_window();
    subclass_window(const subclass_window&) = delete;
    subclass_window& operator=(const subclass_window&) = delete;

    // Installs the shared procedure; false for no window or an object that is attached already.
    virtual bool attach(HWND hwnd);
    virtual void detach();
    virtual bool add_hook(window_hook* hook);
    virtual void remove_hook(window_hook* hook);
    // Every hook in order, then the previous procedure; 0 when not attached.
    virtual LRESULT hookProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd() const { return hwnd_; }
    WNDPROC previous_proc() const { return previous_; }
    const std::vector<window_hook*>& hooks() const { return hooks_; }

    // The attached objects in order of attachment (UI thread only).
    static const std::vector<subclass_window*>& registry();

private:
    std::vector<window_hook*> hooks_;
    HWND hwnd_ = nullptr;
    WNDPROC previous_ = nullptr;
};

// The procedure of every subclassed window: the first attached object of the window handles the
// message; a window with none gets the default procedure.
LRESULT subclass_dispatch_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
