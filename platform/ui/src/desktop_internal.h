#pragma once
// The window layer's hooks into the desktop pieces (desktop.cpp).

#include "ui/desktop.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace ui::detail {

// GetSystemMetrics for the values the desktop decides; false when `index` is not one of them.
bool desktop_metric(int index, int* value);
// Sends WM_WINDOWPOSCHANGING for a SetWindowPos call and takes back what the window changed.
void send_pos_changing(WINDOWPOS& pos);
// The move loop of a caption press: the window follows the pointer until the left button is up.
void run_move_loop(HWND hwnd);
// A top-level window was shown: the first one is grabbed when DURVEL_SCREENSHOT asks for it.
void note_top_level_shown(HWND hwnd);
// Where the pointer was at the last mouse event, in the display's coordinates.
QPoint last_pointer();
// The last press of the left button: where it was, in the display's coordinates, and the top-level
// view it was on.
struct left_press {
    QPoint at;
    QPointer<QWidget> window;
};
left_press last_left_press();

// ShowWindow commands that maximise, minimise or restore a top-level window (show_state.cpp).
bool changes_show_state(HWND hwnd, int cmd);
BOOL change_show_state(HWND hwnd, int cmd);
// The WM_SIZE kind of the window's state.
WPARAM size_kind(HWND hwnd);
// WM_SYSCOMMAND's minimise, maximise and restore; false for other commands.
bool show_state_command(HWND hwnd, WPARAM command);
// A top-level window's view was minimised or restored by the window manager (a person's key, task list
// or frame button): when the window's record says otherwise, the window hears the system's command.
void view_minimised(HWND hwnd, bool minimised);

} // namespace ui::detail
