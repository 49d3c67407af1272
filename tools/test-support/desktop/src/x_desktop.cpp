/*
 * Runs an X server of its own for a test, with a window manager if asked, and drives and inspects
 * that screen. The constructor starts Xvfb on a free display number, opens a screen_reader on it
 * and then starts openbox; if a step fails, display_ is left empty and failure holds the reason.
 * Pictures come through the reader's Xlib connection, while windows, pointer and keys are handled
 * by command-line programs that tool() runs against this display. The reader has to be closed
 * before the server goes, and both the destructor and end_display() keep to that order.
 */
#include "desktop_support/x_desktop.h"

#include "test_support/wait.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

namespace desktop {

namespace {

bool display_taken(int n) {
    const std::string number = std::to_string(n);
    // Either trace is enough: the socket or the lock file may be there without the other.
    return std::filesystem::exists("/tmp/.X11-unix/X" + number) ||
           std::filesystem::exists("/tmp/.X" + number + "-lock");
}

// Whether the display's lock names this server: a server started elsewhere at the same moment may have
// found the number free as well, and the server that answers on it is then the other one.
bool display_held_by(int n, pid_t server) {
    std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
    long pid = 0;
    // The file holds the server's process id as text; a missing or half-written one fails the
    // extraction and counts as not held.
    return static_cast<bool>(lock >> pid) && pid == server;
}

} // namespace

// A display that cannot be opened leaves the connection null, and grab() then returns null
// pictures.
screen_reader::screen_reader(const std::string& display) : connection_(XOpenDisplay(display.c_str())) {}

screen_reader::~screen_reader() {
    if (connection_ != nullptr)
        XCloseDisplay(static_cast<Display*>(connection_));
}

QImage screen_reader::grab(const QRect& area) const {
    if (connection_ == nullptr)
        return {};
    auto* x = static_cast<Display*>(connection_);
    // Only the screen's own points can be asked for: a request reaching outside it is an error.
    const QRect inside =
        area.intersected(QRect(0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))));
    if (inside.isEmpty())
        return {};
    XImage* image =
        XGetImage(x, DefaultRootWindow(x), inside.x(), inside.y(), static_cast<unsigned>(inside.width()),
                  static_cast<unsigned>(inside.height()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    QImage picture(inside.size(), QImage::Format_RGB32);
    // In this layout the server's points already lie in memory as QRgb on a little-endian machine,
    // so whole rows can be copied. They go one at a time because the server may pad its rows.
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                       image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < inside.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        if (plain) {
            std::memcpy(line, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<std::size_t>(inside.width()) * 4);
            for (int i = 0; i < inside.width(); ++i)
                line[i] |= 0xff000000;
        } else {
            for (int i = 0; i < inside.width(); ++i) {
                const unsigned long p = XGetPixel(image, i, y);
                // Shifts the mask down to its lowest bit and stretches the part to 0 to 255. For
                // the mask 0xf800 the shift is 11 and the mask becomes 31, so 31 gives 255 and 16
                // gives 131.
                const auto part = [&](unsigned long mask) {
                    int shift = 0;
                    while (mask != 0 && (mask & 1) == 0) {
                        mask >>= 1;
                        ++shift;
                    }
                    return mask == 0 ? 0 : static_cast<int>(((p >> shift) & mask) * 255 / mask);
                };
                line[i] = qRgb(part(image->red_mask), part(image->green_mask), part(image->blue_mask));
            }
        }
    }
    XDestroyImage(image);
    return picture;
}

x_desktop::x_desktop(bool window_manager, const std::string& logs) {
    // Desktops of this machine's tests start one after another: servers started on one number at the
    // same moment race for it, and a test could take the other test's server for its own.
    const int starting =
        ::open("/tmp/.durvel-x-desktop-start", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (starting >= 0)
        ::flock(starting, LOCK_EX);
    // The first display number nobody holds from :80 on; a server started elsewhere may take it
    // meanwhile, and then this one ends at once and the next number is tried.
    for (int n = 80; n < 200 && display_.empty(); ++n) {
        if (display_taken(n))
            continue;
        const std::string name = ":" + std::to_string(n);
        test_support::child_options o;
        o.err_file = logs + "/xvfb.log";
        server_ = std::make_unique<test_support::child_process>(
            std::vector<std::string>{"Xvfb", name, "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"},
            o);
        // Set before the server is known to answer, because tool() takes the display from here for
        // the probe below.
        display_ = name;
        const bool up = test_support::wait_until(
            [&] {
                // An ended server also ends the wait, so a true result does not mean success yet;
                // running() is asked again afterwards.
                if (!server_->running())
                    return true;
                // Checked before the probe, which would be answered just as well by another server
                // on that number.
                if (!display_held_by(n, server_->pid()))
                    return false;
                int status = -1;
                tool({"xdotool", "getdisplaygeometry"}, &status);
                return status == 0;
            },
            std::chrono::seconds(30), [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
        if (!up || !server_->running()) {
            // Clearing the name keeps the loop going to the next number.
            server_.reset();
            display_.clear();
        }
    }
    // Gives the lock up only now that the server answers or all numbers are used up. O_CLOEXEC
    // kept Xvfb from inheriting the descriptor, with which it would have held the lock for as long
    // as it ran.
    if (starting >= 0)
        ::close(starting);
    if (display_.empty()) {
        failure = "no X server could be started (Xvfb)";
        return;
    }
    screen_ = std::make_unique<screen_reader>(display_);
    if (!screen_->open()) {
        failure = "the test cannot read the screen of " + display_;
        // The empty name marks the desktop as unusable; the server itself runs on until the
        // destructor.
        display_.clear();
        return;
    }
    if (!window_manager)
        return;
    test_support::child_options o;
    o.set_env = environment();
    o.err_file = logs + "/openbox.log";
    manager_ =
        std::make_unique<test_support::child_process>(std::vector<std::string>{"openbox", "--sm-disable"}, o);
    // The manager announces itself on the root window once it manages the screen.
    const bool managing = test_support::wait_until(
        [&] {
            // As with the server, an early end stops the wait and is told apart below.
            return !manager_->running() ||
                   tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                       std::string::npos;
        },
        std::chrono::seconds(30), [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    if (!managing || !manager_->running()) {
        failure = "the window manager (openbox) did not start";
        display_.clear();
    }
}

x_desktop::~x_desktop() {
    // Clients go before the server. Xlib ends the whole process by default when a connection in
    // use turns out broken, so the reader must not outlive the server.
    screen_.reset();
    manager_.reset();
    server_.reset();
}

// Takes the server away under the programs on it, as a crash would. The reader is closed first for
// the reason given in the destructor; from then on grab() returns null pictures, while display_
// keeps its name.
void x_desktop::end_display() {
    screen_.reset();
    if (server_) {
        ::kill(server_->pid(), SIGKILL);
        server_->wait_for_exit(std::chrono::seconds(30));
    }
}

std::vector<std::string> x_desktop::environment() const {
    return {"DISPLAY=" + display_};
}

// Runs one program to its end, for 30 s at most, and returns its output. XAUTHORITY is removed so
// that the surrounding session's authority file is not used for this display.
std::string x_desktop::tool(std::vector<std::string> argv, int* status) const {
    test_support::child_options o;
    o.set_env = {"DISPLAY=" + display_};
    o.unset_env = {"XAUTHORITY"};
    return test_support::run_program(argv, o, status, std::chrono::seconds(30));
}

std::vector<unsigned long> x_desktop::windows(const std::string& title) const {
    // xdotool takes the title as a pattern and finds it anywhere in a name, so a short title may
    // match several windows. No match gives no numbers and thus an empty list.
    std::istringstream found(tool({"xdotool", "search", "--onlyvisible", "--name", title}));
    std::vector<unsigned long> ids;
    unsigned long id = 0;
    while (found >> id)
        ids.push_back(id);
    return ids;
}

std::optional<QRect> x_desktop::geometry(unsigned long window) const {
    // xwininfo tells the client area's place on the screen also when a window manager framed it.
    int status = -1;
    std::istringstream lines(tool({"xwininfo", "-id", std::to_string(window)}, &status));
    if (status != 0)
        return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0, seen = 0;
    const struct {
        const char* label;
        int* value;
    } fields[] = {
        {"Absolute upper-left X:", &x}, {"Absolute upper-left Y:", &y}, {"Width:", &w}, {"Height:", &h}};
    for (std::string line; std::getline(lines, line);)
        for (const auto& f : fields)
            if (const auto at = line.find(f.label); at != std::string::npos) {
                *f.value = std::atoi(line.c_str() + at + std::strlen(f.label));
                ++seen;
            }
    // Each label must have turned up exactly once; otherwise some value is missing or was
    // overwritten.
    if (seen != 4)
        return std::nullopt;
    return QRect(x, y, w, h);
}

QImage x_desktop::grab() const {
    return grab(QRect(0, 0, width, height));
}

QImage x_desktop::grab(const QRect& area) const {
    return screen_ ? screen_->grab(area) : QImage();
}

void x_desktop::minimize(unsigned long window) const {
    tool({"xdotool", "windowminimize", "--sync", std::to_string(window)});
}

// Shown means that the window exists, is mapped and is not marked hidden by the window manager.
// Being covered by other windows does not count against it.
bool x_desktop::shown(unsigned long window, std::string* why) const {
    int status = -1;
    const std::string info = tool({"xwininfo", "-id", std::to_string(window)}, &status);
    const std::string state = tool({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"});
    std::string said;
    if (status != 0)
        said = "no such window";
    else if (info.find("Map State: IsViewable") == std::string::npos)
        said = "not mapped";
    else if (state.find("_NET_WM_STATE_HIDDEN") != std::string::npos)
        said = "hidden (_NET_WM_STATE_HIDDEN)";
    // On success the text is emptied, so nothing remains from an earlier call; otherwise the first
    // line of the window's state is added.
    if (why)
        *why = said.empty() ? said : said + " [" + state.substr(0, state.find('\n')) + "]";
    return said.empty();
}

std::vector<unsigned long> x_desktop::stacking() const {
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x600007, 0x800003"
    const std::string line = tool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<unsigned long> ids;
    // Goes on two characters further to get past the 0x just read. strtoul stops at the comma by
    // itself, and the ids keep the property's order, from the bottom window to the top one.
    for (std::size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 2))
        ids.push_back(std::strtoul(line.c_str() + at, nullptr, 16));
    return ids;
}

void x_desktop::move_to(int x, int y) const {
    // Waiting for the move (--sync) waits for a motion that never comes when the pointer is there already.
    std::istringstream at(tool({"xdotool", "getmouselocation", "--shell"}));
    // Stays -1 when the place cannot be read, so the move to a point on the screen is then made
    // anyway.
    int now_x = -1, now_y = -1;
    for (std::string line; std::getline(at, line);) {
        if (line.starts_with("X="))
            now_x = std::atoi(line.c_str() + 2);
        else if (line.starts_with("Y="))
            now_y = std::atoi(line.c_str() + 2);
    }
    if (now_x == x && now_y == y)
        return;
    tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

void x_desktop::click(int x, int y, int count) const {
    move_to(x, y);
    tool({"xdotool", "click", "--repeat", std::to_string(count), "--delay", "80", "1"});
}

void x_desktop::button_down() const {
    tool({"xdotool", "mousedown", "1"});
}

void x_desktop::button_up() const {
    tool({"xdotool", "mouseup", "1"});
}

// Builds a single xdotool command line, so key, button and moves follow each other in one process
// without start-up pauses between them. An empty key means a plain drag.
void x_desktop::drag(const std::string& key, int button, int from_x, int from_y, int to_x, int to_y) const {
    move_to(from_x, from_y);
    const std::string b = std::to_string(button);
    std::vector<std::string> argv{"xdotool"};
    if (!key.empty())
        argv.insert(argv.end(), {"keydown", key});
    argv.insert(argv.end(), {"mousedown", b});
    // Four moves instead of one jump, so that the program sees the pointer travel: from 100 to 200
    // it stops at 125, 150, 175 and 200. Multiplying before dividing makes the last stop exact,
    // and the pause after it lets the program catch up before the button is released.
    for (int step = 1; step <= 4; ++step)
        argv.insert(argv.end(), {"mousemove", std::to_string(from_x + (to_x - from_x) * step / 4),
                                 std::to_string(from_y + (to_y - from_y) * step / 4), "sleep", "0.1"});
    argv.insert(argv.end(), {"mouseup", b});
    // The key is let go after the button, so it is held for the whole drag.
    if (!key.empty())
        argv.insert(argv.end(), {"keyup", key});
    tool(argv);
}

void x_desktop::key(const std::string& name) const {
    tool({"xdotool", "key", "--delay", "60", name});
}

void x_desktop::type(const std::string& text) const {
    tool({"xdotool", "type", "--delay", "60", text});
}

} // namespace desktop
