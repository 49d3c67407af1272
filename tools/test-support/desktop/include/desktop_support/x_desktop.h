#pragma once
// A real X desktop for the tests that use the programs as a person does: an Xvfb server of its own on
// a free display number, optionally a small window manager (openbox) on it; input only through the X
// test extension (xdotool: pointer moves, clicks and keys as a person's devices make them), windows
// found by their title, and the screen read back as a picture (the server's own image request, as a
// screen-grab tool makes it).

#include "test_support/child_process.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// A connection of its own to a display's screen, for reading the screen back as a picture: one per
// thread that reads it (an Xlib connection is not shared between threads).
class screen_reader {
public:
    explicit screen_reader(const std::string& display);
    ~screen_reader();
    screen_reader(const screen_reader&) = delete;
    screen_reader& operator=(const screen_reader&) = delete;

    bool open() const { return connection_ != nullptr; }
    // A rectangle of the screen (a few milliseconds: fast enough to time a clock's seconds by); null
    // when nothing of it lies on the screen.
    QImage grab(const QRect& area) const;

private:
    void* connection_ = nullptr; // an Xlib Display
};

class x_desktop {
public:
    static constexpr int width = 1280, height = 1024;

    // Starts the server (and the window manager); `logs`: the folder for their standard error.
    x_desktop(bool window_manager, const std::string& logs);
    ~x_desktop();
    x_desktop(const x_desktop&) = delete;
    x_desktop& operator=(const x_desktop&) = delete;

    // Empty when the server (or the window manager) did not come up; `failure` says why.
    const std::string& display() const { return display_; }
    std::string failure;

    // The environment entries that put a program on this display.
    std::vector<std::string> environment() const;

    // Visible windows whose title matches the regular expression, in stacking order.
    std::vector<unsigned long> windows(const std::string& title) const;
    // A window's place on the screen (its client area, without a frame).
    std::optional<QRect> geometry(unsigned long window) const;
    // The whole screen, or a rectangle of it.
    QImage grab() const;
    QImage grab(const QRect& area) const;

    // --- What the window manager does with a window ---
    // Minimized as its title bar's button does it.
    void minimize(unsigned long window) const;
    // Shown: mapped (viewable) and not hidden as minimized (_NET_WM_STATE); `why` says what is not.
    bool shown(unsigned long window, std::string* why = nullptr) const;
    // The windows the manager manages, from the bottom to the top of its stacking order.
    std::vector<unsigned long> stacking() const;

    // The display goes away under the programs on it, as at a logout: the server is killed once the
    // test's own connection is closed. Nothing on it can be seen or done afterwards.
    void end_display();

    // A person's pointer and keyboard.
    void move_to(int x, int y) const;
    void click(int x, int y, int count = 1) const;
    // The left button held down where the pointer is, and let go.
    void button_down() const;
    void button_up() const;
    // A drag with a button (1 left, 3 right), from one place to another as a hand moves, the pointer on
    // its way at once; while a key is held (alt, say), unless `key` is empty.
    void drag(const std::string& key, int button, int from_x, int from_y, int to_x, int to_y) const;
    // A key by its X name (Return, Escape, space, Down, ctrl+Tab...).
    void key(const std::string& name) const;
    void type(const std::string& text) const;

private:
    std::string tool(std::vector<std::string> argv, int* status = nullptr) const;

    std::string display_;
    std::unique_ptr<test_support::child_process> server_, manager_;
    // The test's own connection for reading the screen; closed before the server ends.
    std::unique_ptr<screen_reader> screen_;
};

} // namespace desktop
