#pragma once
// A person at a real desktop: the screen they watch and the pointer and keyboard they use. Every wait
// belongs to a named step and has a limit of its own; a wait that runs out says which step hung and
// what it waited for, and a wait ends at once when a program the person uses has ended. Each step's
// picture goes to <folder>/desktop_<mode>_<step>.png (<step>_failed.png when it was not seen).

#include "desktop_support/x_desktop.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace desktop {

using seconds = std::chrono::seconds;

class desk {
public:
    desk(const x_desktop& x, std::string folder, std::string mode);

    // What ends every wait early: a message when a program the person works with has ended, empty while
    // all of them run.
    void watch(std::function<std::string()> ended) { ended_ = std::move(ended); }
    std::string ended() const { return ended_ ? ended_() : std::string(); }

    // --- Hands ---
    void click(QPoint at, int count = 1) const;
    // A button held down at a place, and let go (where the pointer is then).
    void press(QPoint at) const;
    void release() const;
    // The left button dragged from one place to another, as a hand drags: it moves on at once.
    void drag(QPoint from, QPoint to) const;
    // The window manager's resize: the right button dragged with Alt held, from a place on a window.
    void resize_with_alt(QPoint from, QPoint to) const;
    // The window manager's move: the left button dragged with Alt held, from a place on a window.
    void move_with_alt(QPoint from, QPoint to) const;
    // That move of a window, held by `grip`, until its top left corner (`top_left`, none while it is not
    // found) stands at `wanted`. A loaded window manager takes a move's start from where the pointer is
    // when it handles the press, and loses the travel before: the person then drags it again, from where
    // it stands, by what is left.
    testing::AssertionResult move_with_alt_to(const std::string& step, QPoint grip,
                                              const std::function<std::optional<QPoint>()>& top_left,
                                              QPoint wanted, seconds limit) const;
    // A key by its X name (Return, Escape, space, Down, alt+Tab...), and text typed.
    void key(const std::string& name) const;
    void type(const std::string& text) const;
    // The pointer out of the way before looking, so no button shows its hover face.
    void look() const;

    // --- Eyes ---
    QImage grab() const { return x_.grab(); }
    QImage grab(const QRect& area) const { return x_.grab(area); }
    std::string picture_path(const std::string& step) const;
    // Keeps the screen as it is now as the step's picture.
    void keep(const std::string& step) const;

    // Grabs the screen until `seen` holds, and keeps the last picture under the step's name.
    testing::AssertionResult see(const std::string& step, const std::string& what,
                                 const std::function<bool(const QImage&)>& seen, seconds limit) const;
    // Checks `done` until it holds; `what` names it in the failure.
    testing::AssertionResult wait(const std::string& step, const std::string& what,
                                  const std::function<bool()>& done, seconds limit) const;
    // A visible window with this title (a regular expression) and its client area on the screen.
    std::optional<QRect> window(const std::string& title) const;
    testing::AssertionResult wait_window(const std::string& step, const std::string& title, seconds limit,
                                         QRect* place = nullptr) const;
    testing::AssertionResult window_gone(const std::string& step, const std::string& title,
                                         seconds limit) const;
    // A dialog by its title until it shows painted (light and grey) and settled (the same in two grabs
    // running); its picture kept. It belongs to the window `over` and opens about its middle (a fault the
    // job goes on after: counted without ending the test).
    testing::AssertionResult wait_dialog(const std::string& step, const std::string& title, const QRect& over,
                                         seconds limit, QRect* place = nullptr) const;

private:
    testing::AssertionResult hung(const std::string& step, const std::string& what, seconds limit) const;

    const x_desktop& x_;
    std::string folder_, mode_;
    std::function<std::string()> ended_;
};

} // namespace desktop
