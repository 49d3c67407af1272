#include "demo_run.h"

#include "container_dlg.h"

#include "ui/commctrl.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/quit.h"
#include "ui/window.h"
#include "win/strconv.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

// Templates and controls of the operator's panels and of the viewer's boxes.
constexpr UINT screen_template = 1000, live_template = 2000, search_template = 3000;
constexpr UINT connection_status_template = 217, save_avi_template = 222, avi_result_template = 223;
constexpr int group_list = 2052, connect_button = 2026, disconnect_button = 2027, record_button = 2037;
constexpr int search_button = 2023;
constexpr int clock_id = 9998, play_button = 3036, stop_button = 3035, live_button = 3003;
constexpr int status_list = 275, status_close = 253, result_text = 219;

// How long a step may take: a loaded machine under the sanitizers needs far more than a desktop.
constexpr qint64 step_bound_ms = 120000;
// How long live video is saved before Stop.
constexpr qint64 saving_ms = 3000;
// The default skin's colour of a recorded block on the time-line clock, and the clock's rows.
constexpr QRgb block_colour = 0xff28aa5a;
constexpr int row_top = 18, row_height = 18;

QImage grab(HWND window) {
    QWidget* view = window ? ui::view_of(window) : nullptr;
    return view ? view->grab().toImage() : QImage();
}

void click_now(HWND window, QPoint at) {
    QWidget* view = window && IsWindow(window) ? ui::view_of(window) : nullptr;
    if (!view || !IsWindowEnabled(window))
        return;
    if (at.x() < 0)
        at = view->rect().center();
    const QPointF global = view->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

// A person can press a control only once it and the windows it lies in take input: while a box is
// open over the window (a connect's status box, a wait box), or the window waits for a recorder's
// answer, they do not, and a click is lost.
bool can_press(HWND window) {
    QWidget* view = window && IsWindow(window) ? ui::view_of(window) : nullptr;
    return view && IsWindowEnabled(window) && IsWindowVisible(window) && view->isEnabled() && !ui::input_held();
}

// A person's left click at `at` of the window (its middle when not given). It comes from the event
// loop, not from the step that asks for it: a click may run a modal box in a nested loop, and the
// steps' timer does not fire while its own call is still running.
// As a person does, a click waits until the window answers again (a recorder's answer it waits for).
void click(HWND window, QPoint at = QPoint(-1, -1), int delay_ms = 0) {
    QTimer::singleShot(delay_ms, [window, at] {
        if (ui::input_held())
            click(window, at, 50);
        else
            click_now(window, at);
    });
}

// The middle of the first recorded block on a row of the clock; x < 0 when the row has none.
QPoint first_block(const QImage& clock, int row) {
    const int y = row_top + row * row_height + row_height / 2;
    int from = -1, to = -1;
    for (int x = 0; y < clock.height() && x < clock.width(); ++x) {
        if (clock.pixel(x, y) == block_colour) {
            if (from < 0)
                from = x;
            to = x;
        } else if (from >= 0) {
            break;
        }
    }
    return QPoint(from < 0 ? -1 : (from + to) / 2, y);
}

std::u16string window_text(HWND window) {
    const int n = GetWindowTextLength(window);
    std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
    GetWindowText(window, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

} // namespace

HWND find_shown_template(HWND root, UINT id) {
    for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ui::dialog_template_id(child) == id && IsWindowVisible(child))
            return child;
        if (HWND found = find_shown_template(child, id))
            return found;
    }
    return nullptr;
}

int lit_in_tile(const QImage& wall, int position, int columns) {
    const int tw = wall.width() / columns, th = wall.height() / columns;
    const int x0 = (position % columns) * tw, y0 = (position / columns) * th;
    int lit = 0;
    for (int y = y0 + th / 4; y < y0 + th - 4; y += 2)
        for (int x = x0 + 4; x < x0 + tw - 4; x += 2)
            lit += qGray(wall.pixel(x, y)) > 40;
    return lit;
}

bool reads_connected(HWND status_list) {
    WCHAR state[64] = {};
    LVITEM item{};
    item.iSubItem = 2;
    item.pszText = state;
    item.cchTextMax = 64;
    SendMessage(status_list, LVM_GETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item));
    return std::u16string_view(state) == u"Connected";
}

demo_run::demo_run(CContainerDlg& dlg, std::u16string group, std::string folder)
    : dlg_(dlg), group_(std::move(group)), folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/')
        folder_ += '/';
    // Without a picture folder the helper only picks the group: the boxes a person opens afterwards
    // stay the person's.
    if (!folder_.empty())
        watcher_ = ui::add_dialog_watcher([this](HWND box, UINT id) {
            if (id == connection_status_template)
                connection_windows_.push_back(box);
            else if (id == save_avi_template)
                save_box_ = box;
            else if (id == avi_result_template)
                QTimer::singleShot(0, [this, box] { take_saved_file(box); });
        });
    QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
    ticker_.start(200);
    in_step_.start();
}

demo_run::~demo_run() {
    ticker_.stop();
    if (watcher_ != 0)
        ui::remove_dialog_watcher(watcher_);
}

void demo_run::next(step s) {
    step_ = s;
    in_step_.restart();
}

void demo_run::fail(const char* what) {
    next(step::done);
    ticker_.stop();
    if (folder_.empty()) {
        // Only the group was asked for: the person goes on with the window as it is.
        std::fprintf(stderr, "Durvel: %s\n", what);
        return;
    }
    std::fprintf(stderr, "Durvel: the demo stopped: %s\n", what);
    save_window("durvel_stopped.png");
    failed_ = true;
    // A box or dialog the failed step left open (a connect's retry box) ends with the window.
    ui::request_quit();
    if (dlg_.GetSafeHwnd())
        dlg_.finish();
}

void demo_run::save_window(const char* name) {
    const std::string path = folder_ + name;
    if (grab(dlg_.m_hWnd).save(QString::fromStdString(path), "PNG"))
        std::printf("Durvel: saved %s\n", path.c_str());
    else
        std::fprintf(stderr, "Durvel: cannot save %s\n", path.c_str());
    std::fflush(stdout);
}

// The list of files written, one a line: the first is kept beside the pictures.
void demo_run::take_saved_file(HWND box) {
    result_box_ = box;
    std::istringstream lines(win::u16_to_utf8(window_text(GetDlgItem(box, result_text))));
    std::string line, first;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty())
            continue;
        std::printf("Durvel: live video saved to %s\n", line.c_str());
        if (first.empty())
            first = line;
    }
    std::error_code error;
    if (!first.empty() &&
        std::filesystem::copy_file(first, folder_ + "durvel_live_saved.avi",
                                   std::filesystem::copy_options::overwrite_existing, error))
        saved_ = true;
    std::fflush(stdout);
    click(GetDlgItem(box, IDOK));
}

// As the list does when it opens, it fills from the address book; then the choice is announced.
bool demo_run::select_group(const std::u16string& name) {
    HWND live = find_shown_template(dlg_.m_hWnd, live_template);
    HWND groups = live ? GetDlgItem(live, group_list) : nullptr;
    if (!groups)
        return false;
    SendMessage(live, WM_COMMAND, MAKEWPARAM(group_list, CBN_DROPDOWN), reinterpret_cast<LPARAM>(groups));
    LRESULT index = 0;
    if (!name.empty())
        index = SendMessage(groups, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(name.c_str()));
    if (index < 0 || index >= SendMessage(groups, CB_GETCOUNT, 0, 0)) {
        fail(("the group list holds no group \"" + win::u16_to_utf8(name) + "\"").c_str());
        return false;
    }
    SendMessage(groups, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(live, WM_COMMAND, MAKEWPARAM(group_list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(groups));
    return true;
}

void demo_run::close_connected_windows() {
    std::erase_if(connection_windows_, [](HWND w) { return !IsWindow(w); });
    for (HWND w : connection_windows_) {
        if (reads_connected(GetDlgItem(w, status_list)))
            click(GetDlgItem(w, status_close));
    }
}

void demo_run::tick() {
    if (step_ == step::done || !dlg_.GetSafeHwnd())
        return;
    if (in_step_.elapsed() > step_bound_ms) {
        static const char* const what[] = {"the live panel did not show",
                                           "no pictures reached the live tiles",
                                           "the time-line clock showed no recorded block",
                                           "no picture of the recorded block was drawn",
                                           "the live panel did not come back connected",
                                           "the live saving wrote no file"};
        fail(what[static_cast<int>(step_)]);
        return;
    }
    close_connected_windows();
    HWND live = find_shown_template(dlg_.m_hWnd, live_template);
    switch (step_) {
        case step::pick_group:
            if (!live || !select_group(group_))
                break;
            if (folder_.empty()) {
                next(step::done);
                ticker_.stop();
                break;
            }
            next(step::live_pictures);
            click(GetDlgItem(live, connect_button));
            break;
        case step::live_pictures: {
            const QImage wall = grab(find_shown_template(dlg_.m_hWnd, screen_template));
            if (wall.isNull())
                break;
            for (int tile = 0; tile < 4; ++tile)
                if (lit_in_tile(wall, tile, 2) < 100)
                    return;
            if (!can_press(GetDlgItem(live, search_button)))
                break;
            save_window("durvel_live.png");
            wall.save(QString::fromStdString(folder_ + "durvel_live_wall.png"), "PNG");
            next(step::search_blocks);
            click(GetDlgItem(live, search_button));
            break;
        }
        case step::search_blocks: {
            HWND search = find_shown_template(dlg_.m_hWnd, search_template);
            HWND clock = search ? GetDlgItem(search, clock_id) : nullptr;
            const QImage face = grab(clock);
            const QPoint block = face.isNull() ? QPoint(-1, -1) : first_block(face, 0);
            if (block.x() < 0 || !can_press(GetDlgItem(search, play_button)))
                break;
            save_window("durvel_search.png");
            next(step::playing);
            click(clock, block);
            click(GetDlgItem(search, play_button));
            break;
        }
        case step::playing: {
            const QImage wall = grab(find_shown_template(dlg_.m_hWnd, screen_template));
            HWND search = find_shown_template(dlg_.m_hWnd, search_template);
            if (wall.isNull() || lit_in_tile(wall, 0, 4) < 100 || !can_press(GetDlgItem(search, live_button)))
                break;
            save_window("durvel_playback.png");
            next(step::back_to_live);
            click(GetDlgItem(search, stop_button));
            click(GetDlgItem(search, live_button));
            break;
        }
        case step::back_to_live: {
            // Live again, its group connected again (or connected anew), with pictures on its tiles
            // before any is saved.
            if (!live)
                break;
            if (IsWindowEnabled(GetDlgItem(live, disconnect_button))) {
                const QImage wall = grab(find_shown_template(dlg_.m_hWnd, screen_template));
                if (wall.isNull() || !can_press(GetDlgItem(live, record_button)))
                    break;
                // Moving pictures: the played block's last pictures stay on the tiles until live ones
                // come.
                const bool moving = !last_wall_.isNull() && wall != last_wall_;
                last_wall_ = wall;
                if (!moving)
                    break;
                for (int tile = 0; tile < 4; ++tile)
                    if (lit_in_tile(wall, tile, 2) < 100)
                        return;
                next(step::live_saving);
                click(GetDlgItem(live, record_button));
            } else if (can_press(GetDlgItem(live, connect_button))) {
                click(GetDlgItem(live, connect_button));
            }
            break;
        }
        case step::live_saving:
            if (save_box_ && !save_clicked_) {
                if (!saving_.isValid())
                    saving_.start();
                if (saving_.elapsed() >= saving_ms && can_press(GetDlgItem(save_box_, IDOK))) {
                    save_clicked_ = true;
                    click(GetDlgItem(save_box_, IDOK)); // Stop
                }
            }
            if (saved_ && (!IsWindow(result_box_) || !IsWindowVisible(result_box_))) {
                next(step::done);
                ticker_.stop();
                dlg_.finish();
            }
            break;
        case step::done:
            break;
    }
}
