#pragma once
// The start-up picture: a border-less window of the picture's size, centred over its owner, that
// closes itself after a while. At most one exists at a time.

#include "ui/afx/wnd.h"
#include "ui/picture.h"

#include <memory>
#include <string>

class CSplashWnd : public CWnd {
public:
    // Set once at start-up: only SPLASH_ENABLE = 1 shows the splash.
    static void enable(bool on);
    static bool enabled();
    static bool enabled_by(int splash_enable) { return splash_enable == 1; }
    // How long the splash stays, 2000 ms unless a test shortens it.
    static void set_display_time(UINT ms);
    static UINT display_time();
    // The picture file, ".\splash.JPG" of the module folder (the current directory).
    static void set_picture_path(const std::string& path);

    // Shows the splash over the parent when enabled and none is on screen.
    static void show(HWND parent);
    static CSplashWnd* current();

    const RECT& picture_rect() const { return rect_; }

protected:
    CSplashWnd() = default;
    ~CSplashWnd() override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    bool create(HWND parent);

    std::unique_ptr<ui::picture> picture_;
    RECT rect_{};
};
