// A person at a real desktop: the programs of the build, installed into a folder of the test's own, run
// on an X server of the test's own (with the window manager openbox, and without one) against two
// simulated recorders in one group of the address book. The test acts only through X input events
// (pointer and keys, as a person's devices make them) at the places the default skin gives the controls,
// and judges only what the screen shows: the operator's window and its buttons, the pictures on the
// tiles, the dialogs by their titles. Once the operator quits, the backup player plays the files the
// operator saved, and the test reads the player's clock from its picture. Each step saves its picture as
// desktop_<mode>_<step>.png in the build's screenshots folder.
#include "screen_text.h"
#include "x_desktop.h"

#include "skin/skin_file.h"
#include "test_support/child_process.h"
#include "test_support/picture_measures.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "xtime/zuXTime.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using desktop::x_desktop;
using test_support::grey_spread;
namespace fs = std::filesystem;

const std::string bin = DURVEL_BIN_DIR;
const std::string shots = SCREENSHOT_DIR;

// How long a step may take: a loaded two-core machine running the sanitizer build needs far more than a
// desktop; a working build meets each step long before.
constexpr auto step_limit = 120s;
// A step the program answers at once (a list opening, a button's face): a failure costs no more.
constexpr auto quick_limit = 20s;

// The group of the address book and its two recorders, four cameras each (wall positions 0-3 and 4-7).
const char group_name[] = "Two recorders";
const char* const recorder_names[] = {"North", "South"};
constexpr int cameras_per_recorder = 4;

// Controls by their ids in the default skin's layout records.
enum control : std::uint16_t {
    live_panel = 2000,
    wall = 1000,
    group_list = 2052,
    connect_button = 2026,
    disconnect_button = 2027,
    dvr_setup_button = 2025,
    cam1_button = 2001,
    div1_button = 2028,
    div4_button = 2029,
    div9_button = 2030,
    div16_button = 2031,
    full_button = 2036,
    save_avi_button = 2037,
    search_button = 2023,
    exit_button = 2048,
    search_panel = 3000,
    stop_button = 3035,
    play_button = 3036,
    speed_up_button = 3038,
    speed_figure = 3047,
    backup_button = 3012,
    live_button = 3003,
    clock_window = 20100,
    clock_grid = 20104,
    block_colour = 20106,
};

// The backup player's controls by their ids in its skin's layout records.
enum player_control : std::uint16_t {
    player_reverse = 1002,
    player_pause = 1003,
    player_play = 1004,
    player_step_back = 1006,
    player_file = 1008,
    player_close = 1011,
    player_video = 1401,
    player_window_record = 1000, // the window's size
};

// The faces of a skinned button, side by side in its panel's picture.
enum face { face_disabled = 0, face_normal = 1, face_hover = 2, face_down = 3, face_down_hover = 4 };

// --- Pictures --------------------------------------------------------------------------------------

// The share of points of a rectangle that differ clearly between two pictures (every `step`th point
// each way).
double changed_share(const QImage& a, const QImage& b, const QRect& area, int step = 3) {
    int changed = 0, n = 0;
    const QRect inside = area.intersected(a.rect()).intersected(b.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += step)
        for (int x = inside.left(); x <= inside.right(); x += step) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                           std::abs(qBlue(p) - qBlue(q)) >
                       60;
            ++n;
        }
    return n == 0 ? 0 : static_cast<double>(changed) / n;
}

// The share of points of a rectangle (every third) whose colour passes a test.
template <class Test> double share_of(const QImage& picture, const QRect& area, Test test) {
    int passing = 0, n = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); x += 3, ++n) {
            const QRgb p = picture.pixel(x, y);
            passing +=
                test(std::max({qRed(p), qGreen(p), qBlue(p)}), std::min({qRed(p), qGreen(p), qBlue(p)}));
        }
    return n == 0 ? 0 : static_cast<double>(passing) / n;
}

// The share in clear colour: the recorders' test picture is colourful, the dialogs, the text and the
// empty tiles are grey.
double colourful_share(const QImage& picture, const QRect& area) {
    return share_of(picture, area, [](int high, int low) { return high - low > 40; });
}

// The share that is dark: an empty tile is black, a dialog's face light.
double dark_share(const QImage& picture, const QRect& area) {
    return share_of(picture, area, [](int high, int) { return high < 60; });
}

// A tile shows a picture: varied and colourful.
bool picture_in(const QImage& screen, const QRect& area) {
    return grey_spread(screen, area) > 20 && colourful_share(screen, area) > 0.25;
}

// The mean difference per channel between a rectangle of the screen and a picture of its size.
double mean_difference(const QImage& screen, QPoint at, const QImage& expected) {
    long long total = 0;
    int n = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            if (!screen.rect().contains(at.x() + x, at.y() + y))
                return 1000;
            const QRgb p = screen.pixel(at.x() + x, at.y() + y), q = expected.pixel(x, y);
            total +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            ++n;
        }
    return n == 0 ? 1000 : static_cast<double>(total) / (3.0 * n);
}

// The wall's tiles for a division of columns x columns over a rectangle: the inner part of each, away from
// the grid lines and the text lines at a tile's top and bottom.
QRect tile_inside(const QRect& wall_area, int columns, int position) {
    const int w = wall_area.width() / columns, h = wall_area.height() / columns;
    const QRect tile(wall_area.x() + (position % columns) * w, wall_area.y() + (position / columns) * h, w,
                     h);
    return tile.adjusted(w / 10, std::max(18, h / 8), -w / 10, -std::max(18, h / 8));
}

// A grid line of the wall: a column of light pixels (the white lines, and the selected tile's cyan).
bool line_at(const QImage& screen, const QRect& wall_area, int x) {
    for (int dx = -2; dx <= 2; ++dx) {
        int light = 0, n = 0;
        for (int y = wall_area.top() + 2; y < wall_area.bottom() - 2; ++y, ++n) {
            const QRgb p = screen.pixel(x + dx, y);
            light += qGreen(p) >= 200 && qBlue(p) >= 200;
        }
        if (n > 0 && light >= n * 85 / 100)
            return true;
    }
    return false;
}

// The division the wall shows, told by its grid lines: 1, 2, 3 or 4 columns.
int columns_shown(const QImage& screen, const QRect& wall_area) {
    const auto boundary = [&](int k, int n) {
        return line_at(screen, wall_area, wall_area.x() + k * wall_area.width() / n);
    };
    if (boundary(1, 4) && boundary(3, 4))
        return 4;
    if (boundary(1, 3) && boundary(2, 3))
        return 3;
    if (boundary(1, 2))
        return 2;
    return 1;
}

// --- The default skin ----------------------------------------------------------------------------

// The skin file the program shows its panels with: where each control lies and how each button looks.
class skin_layout {
public:
    // `pictures`: how many of its pictures to keep (the operator's skin has two panels, the player's one).
    bool load(const std::string& path, int pictures = 2) {
        block_ = file_.load(path);
        if (!block_)
            return false;
        for (int n = 0; n < pictures; ++n) {
            const ui::picture* picture = nullptr;
            if (!file_.load_image(n, picture) || !picture)
                return false;
            pictures_[n] = picture->image().convertToFormat(QImage::Format_RGB32);
            if (pictures_[n].isNull())
                return false;
        }
        return true;
    }
    skin_layout_record record(std::uint16_t id) const {
        skin_layout_record r{};
        file_.find_control(id, r);
        return r;
    }
    // A panel's or a plain control's rectangle (x, y, width, height).
    QRect rect(std::uint16_t id) const {
        const skin_layout_record r = record(id);
        return QRect(r.x, r.y, r.width, r.height);
    }
    // A button's place in its panel.
    QRect button(std::uint16_t id) const {
        const skin_layout_record r = record(id);
        return QRect(r.window_x, r.window_y, r.width, r.height);
    }
    // A button's face in its panel's picture (0 live, 1 search; the player's 0): the faces side by side,
    // or one below the other where the record says so.
    QImage face(int picture, std::uint16_t id, int which) const {
        const skin_layout_record r = record(id);
        if (r.direction != 0)
            return pictures_[picture].copy(r.x, r.y + which * r.height, r.width, r.height);
        return pictures_[picture].copy(r.x + which * r.width, r.y, r.width, r.height);
    }

private:
    skin_file file_;
    std::unique_ptr<skin_block> block_;
    QImage pictures_[2];
};

// --- The operator's session ------------------------------------------------------------------------

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The end of a file, for a failure message.
std::string tail_of(const std::string& path, std::size_t bytes = 3000) {
    const std::string all = read_file(path);
    return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

// A copy of the build's program folder, as an installation has it: programs, modules and the files
// beside them, without what other tests leave there for a while. Hard links where the file system
// allows them (the build replaces a file it remakes, so a link keeps this run's copy).
bool install_programs(const fs::path& to) {
    std::error_code error;
    fs::create_directories(to, error);
    for (const fs::directory_entry& e : fs::directory_iterator(bin, error)) {
        const std::string name = e.path().filename().string();
        if (name == "setup.bin" || name == "covert.jpg" || name.ends_with(".lock"))
            continue;
        const fs::path target = to / name;
        if (e.is_directory()) {
            fs::copy(e.path(), target, fs::copy_options::recursive, error);
        } else {
            fs::create_hard_link(e.path(), target, error);
            if (error)
                fs::copy_file(e.path(), target, error);
        }
        if (error)
            return false;
    }
    return true;
}

class operator_desktop : public ::testing::Test {
protected:
    // Everything a person's machine has before the operator starts the program: the programs installed,
    // the display (with or without a window manager), two recorders and their group in the address book.
    void start_desktop(bool window_manager) {
        mode_ = window_manager ? "openbox" : "bare";
        fs::create_directories(shots);
        // The user's home with its configuration folder, and the session's private runtime folder.
        fs::create_directories(home_ / "home/.config");
        fs::create_directories(home_ / "runtime");
        fs::permissions(home_ / "runtime", fs::perms::owner_all);
        ASSERT_TRUE(install_programs(programs_)) << "cannot install the programs into " << programs_;
        ASSERT_TRUE(skin_.load((programs_ / "durv.skn").string())) << "the default skin cannot be read";
        x_ = std::make_unique<x_desktop>(window_manager, home_.path());
        ASSERT_TRUE(x_->failure.empty()) << x_->failure << "\n"
                                         << tail_of(home_ / "xvfb.log") << tail_of(home_ / "openbox.log");

        // The recorders record cameras 1 to 4 over the three hours before they start, and play back half a
        // minute of it, time for a person to change the speed and stop.
        recorders_started_ = std::time(nullptr);
        for (int r = 0; r < 2; ++r) {
            test_support::child_options o;
            o.out_file = home_ / ("recorder" + std::to_string(r) + ".out");
            o.err_file = home_ / ("recorder" + std::to_string(r) + ".err");
            recorders_.push_back(std::make_unique<test_support::child_process>(
                std::vector<std::string>{(programs_ / "recorder-sim").string(), "--model", "132",
                                         "--recorded-hours", "3", "--ddns-port", "0"},
                o));
            std::string port;
            ASSERT_TRUE(test_support::wait_until(
                [&] {
                    const std::string said = read_file(o.out_file);
                    const auto at = said.find("mpeg4_port=");
                    if (at == std::string::npos)
                        return false;
                    port = said.substr(at + 11, said.find(' ', at) - at - 11);
                    return true;
                },
                30s))
                << tail_of(o.err_file);
            // The group as an installer or the user makes it with the suite's tool; the password on its
            // standard input.
            test_support::child_options entry;
            entry.set_env = user_environment();
            entry.input = "1234\n";
            entry.err_file = home_ / "address-entry.err";
            int status = -1;
            const std::string said = test_support::run_program(
                {(programs_ / "durvel-address-entry").string(), "--folder", programs_.string() + "/",
                 "--name", recorder_names[r], "--group", group_name, "--host", "127.0.0.1", "--port", port,
                 "--user", "admin", "--cameras", std::to_string(cameras_per_recorder), "--kind", "mpeg4"},
                entry, &status);
            ASSERT_EQ(status, 0) << said << tail_of(entry.err_file);
        }
    }

    // The user's own folders: home, configuration (the class registry, the password key) and runtime.
    std::vector<std::string> user_environment() const {
        return {"HOME=" + home_ / "home", "XDG_CONFIG_HOME=" + home_ / "home/.config",
                "XDG_RUNTIME_DIR=" + home_ / "runtime"};
    }

    // Starts a program as a person does: the program of the installed folder, no argument, from the
    // user's home; its output in <log>.out and <log>.err.
    std::unique_ptr<test_support::child_process> start_installed(const std::string& program,
                                                                 const std::string& log) {
        test_support::child_options o;
        o.set_env = user_environment();
        for (const std::string& e : x_->environment())
            o.set_env.push_back(e);
        o.set_env.push_back("QT_QPA_PLATFORM=xcb");
        o.set_env.push_back(std::string("LSAN_OPTIONS=suppressions=") + LSAN_SUPPRESSIONS);
        o.unset_env = {"DURVEL_REGISTRY", "DURVEL_TRACE", "XAUTHORITY"};
        o.out_file = home_ / (log + ".out");
        o.err_file = home_ / (log + ".err");
        o.folder = home_ / "home";
        return std::make_unique<test_support::child_process>(
            std::vector<std::string>{(programs_ / program).string()}, o);
    }
    void start_program() { durvel_ = start_installed("Durvel", "durvel"); }

    void TearDown() override {
        // Every process this test started ends, in the reverse order of their starts.
        player_.reset();
        durvel_.reset();
        recorders_.clear();
        x_.reset();
    }

    // --- Seeing ---

    std::string shot_path(const std::string& step) const {
        return shots + "/desktop_" + mode_ + "_" + step + ".png";
    }

    // Grabs the screen until `seen` holds or the limit passed, and keeps the last picture under the
    // step's name; the answer is whether it held.
    bool wait_screen(const std::string& step, const std::function<bool(const QImage&)>& seen,
                     std::chrono::milliseconds limit = step_limit) {
        QImage last;
        const bool held = test_support::wait_until(
            [&] {
                last = x_->grab();
                return !last.isNull() && seen(last);
            },
            limit, [] { std::this_thread::sleep_for(300ms); });
        last.save(QString::fromStdString(shot_path(held ? step : step + "_failed")), "PNG");
        return held;
    }

    // A visible window with this title (a regular expression), its place once it shows; empty when none
    // came within the limit.
    std::optional<QRect> wait_window(const std::string& title, std::chrono::milliseconds limit = step_limit) {
        std::optional<QRect> place;
        test_support::wait_until(
            [&] {
                const auto found = x_->windows(title);
                if (found.empty())
                    return false;
                place = x_->geometry(found.back());
                return place.has_value() && place->width() > 1;
            },
            limit, [] { std::this_thread::sleep_for(200ms); });
        return place;
    }
    // A dialog closes as soon as its button is clicked.
    bool window_gone(const std::string& title, std::chrono::milliseconds limit = quick_limit) {
        const bool gone = test_support::wait_until([&] { return x_->windows(title).empty(); }, limit,
                                                   [] { std::this_thread::sleep_for(200ms); });
        if (!gone)
            x_->grab().save(QString::fromStdString(shot_path("window_left_failed")), "PNG");
        return gone;
    }
    // A dialog painted: light and grey, where the wall's colourful pictures or its black lay before.
    bool dialog_painted(const QImage& screen, const QRect& place) {
        long long grey = 0;
        int n = 0;
        const QRect inside = place.intersected(screen.rect());
        for (int y = inside.top(); y <= inside.bottom(); y += 4)
            for (int x = inside.left(); x <= inside.right(); x += 4, ++n)
                grey += qGray(screen.pixel(x, y));
        return n > 0 && grey / n > 150 && colourful_share(screen, inside) < 0.1;
    }
    // Waits for a dialog by its title until it shows painted and settled (the same in two grabs running,
    // but for a caret's blink: no longer what lay under it); saves its picture. Each of the job's
    // dialogs belongs to its program's window (the operator's unless `owner` says another) and opens
    // about its middle, not in a corner of the screen (a fault the job goes on after, so it counts
    // without ending the test).
    std::optional<QRect> wait_dialog(const std::string& title, const std::string& step,
                                     std::chrono::milliseconds limit = step_limit,
                                     const std::optional<QRect>& owner = std::nullopt) {
        const std::optional<QRect> place = wait_window(title, limit);
        if (!place)
            return place;
        const QRect over = owner.value_or(window_);
        const QRect middle =
            over.adjusted(over.width() / 3, over.height() / 3, -over.width() / 3, -over.height() / 3);
        EXPECT_TRUE(middle.contains(place->center()))
            << title << " opens at " << place->x() << "," << place->y() << " (" << place->width() << " x "
            << place->height() << "), not over the middle of its program's window";
        QImage previous;
        if (!wait_screen(step, [&](const QImage& s) {
                const bool settled = !previous.isNull() && changed_share(previous, s, *place, 1) < 0.001;
                previous = s;
                return settled && dialog_painted(s, *place);
            }))
            return std::nullopt;
        return place;
    }

    // The operator's window: its place once it shows with the size it has.
    std::optional<QRect> main_window() {
        const auto found = x_->windows("^Durvel$");
        if (found.empty())
            return std::nullopt;
        return x_->geometry(found.back());
    }
    QPoint panel_origin(std::uint16_t panel) const { return window_.topLeft() + skin_.rect(panel).topLeft(); }
    QRect wall_area() const { return skin_.rect(wall).translated(panel_origin(live_panel)); }
    QRect button_on_screen(std::uint16_t panel, std::uint16_t id) const {
        return skin_.button(id).translated(panel_origin(panel));
    }
    // Which face a button of a skin shows at its place (-1: none of its faces: the button is missing or
    // covered).
    static int face_at(const QImage& screen, const skin_layout& skin, int picture, const QRect& place,
                       std::uint16_t id) {
        int best = -1;
        double best_difference = 8; // a face drawn as the skin has it differs by next to nothing
        for (int which = face_disabled; which <= face_down_hover; ++which) {
            const double d = mean_difference(screen, place.topLeft(), skin.face(picture, id, which));
            if (d < best_difference) {
                best_difference = d;
                best = which;
            }
        }
        return best;
    }
    static bool one_of(int face, std::initializer_list<int> faces) {
        return std::find(faces.begin(), faces.end(), face) != faces.end();
    }
    int face_of(const QImage& screen, std::uint16_t panel, std::uint16_t id) const {
        return face_at(screen, skin_, panel == live_panel ? 0 : 1, button_on_screen(panel, id), id);
    }
    bool shows_face(const QImage& screen, std::uint16_t panel, std::uint16_t id,
                    std::initializer_list<int> faces) const {
        return one_of(face_of(screen, panel, id), faces);
    }

    // Tiles 0 .. count-1 of a columns x columns wall show pictures, and the rest of the tiles none.
    bool tiles_show(const QImage& screen, const QRect& area, int columns, int count) {
        for (int p = 0; p < columns * columns; ++p) {
            const QRect tile = tile_inside(area, columns, p);
            if (p < count ? !picture_in(screen, tile) : grey_spread(screen, tile) > 4)
                return false;
        }
        return true;
    }
    // The live wall as the operator watches it: the division, and pictures on the cameras' tiles that
    // move: each tile's picture changes at least once while the wall keeps showing (a box that goes
    // away before the pictures come is no movement); and what else the screen must show then.
    bool live_wall(const std::string& step, const QRect& area, int columns, int count,
                   const std::function<bool(const QImage&)>& also = {}) {
        QImage first;
        std::vector<bool> moved;
        return wait_screen(step, [&](const QImage& s) {
            if (columns_shown(s, area) != columns || !tiles_show(s, area, columns, count)) {
                first = QImage();
                return false;
            }
            if (first.isNull()) {
                first = s;
                moved.assign(static_cast<std::size_t>(count), false);
                return false;
            }
            bool all = true;
            for (int p = 0; p < count; ++p) {
                if (changed_share(first, s, tile_inside(area, columns, p)) >= 0.01)
                    moved[static_cast<std::size_t>(p)] = true;
                all = all && moved[static_cast<std::size_t>(p)];
            }
            return all && (!also || also(s));
        });
    }

    // --- Acting ---

    void click(QPoint at, int count = 1) { x_->click(at.x(), at.y(), count); }
    void click_button(std::uint16_t panel, std::uint16_t id) { click(button_on_screen(panel, id).center()); }
    // A person moves the pointer out of the way before looking, so no button shows its hover face.
    void look() { x_->move_to(x_desktop::width - 20, x_desktop::height - 20); }

    // The steps in order, up to the first that fails (each needs what the ones before left).
    void take_steps(std::initializer_list<std::function<void()>> steps) {
        for (const auto& step : steps) {
            if (HasFatalFailure())
                return;
            step();
        }
    }

    // The steps every mode takes.
    void start_and_see_the_window();
    void pick_the_group();
    void connect_and_watch();
    void full_screen_and_back();
    void quit_by_return();
    // The rest of the operator's job.
    void divisions_and_a_camera();
    void search_play_and_backup();
    void save_live_video();
    void remote_setup();
    void disconnect();
    // The backup player with the files the operator saved.
    void start_the_player();
    void open_in_player(const fs::path& file, const std::string& step);
    void play_the_live_save();
    void reverse_and_step_back();
    void pause_at_the_end();
    void play_the_backup();
    void close_the_player();

    // --- The backup player ---

    QRect player_video_area() const {
        return player_skin_.rect(player_video).translated(player_window_.topLeft());
    }
    QRect player_button(std::uint16_t id) const {
        return player_skin_.button(id).translated(player_window_.topLeft());
    }
    int player_face(const QImage& screen, std::uint16_t id) const {
        return face_at(screen, player_skin_, 0, player_button(id), id);
    }
    // The player shows a picture with this transport button held down.
    bool player_shows(const QImage& screen, std::uint16_t held) const {
        return picture_in(screen, player_video_area()) && one_of(player_face(screen, held), {face_down});
    }
    // Where the player draws its clock: the bottom left of its picture, below the date.
    QRect clock_strip() const {
        const QRect video = player_video_area();
        return QRect(video.left(), video.bottom() - 29, 240, 30);
    }
    // The player's clock as the screen shows it now, and when (seconds on the test's steady clock, halfway
    // through the grab); empty when it cannot be read.
    struct clock_reading {
        int seconds = 0; // of the day
        double at = 0;
    };
    std::optional<clock_reading> read_clock() const {
        const auto before = std::chrono::steady_clock::now();
        const QImage strip = x_->grab(clock_strip());
        const auto after = std::chrono::steady_clock::now();
        const std::optional<QString> text = clock_text_.read(strip, strip.rect());
        const std::optional<int> seconds = text ? desktop::seconds_of_day(*text) : std::nullopt;
        if (!seconds)
            return std::nullopt;
        const std::chrono::duration<double> middle = before.time_since_epoch() + (after - before) / 2;
        return clock_reading{*seconds, middle.count()};
    }
    // The first reading of the clock that `reached` accepts, timed halfway between it and the reading
    // before it (`within`: half that interval; unbounded when the first reading is accepted already).
    struct clock_change {
        int seconds = 0;
        double at = 0, within = 0;
    };
    std::optional<clock_change> wait_clock(const std::function<bool(int)>& reached,
                                           std::chrono::milliseconds limit = quick_limit) const {
        std::optional<clock_reading> last;
        std::optional<clock_change> change;
        test_support::wait_until(
            [&] {
                const std::optional<clock_reading> now = read_clock();
                if (!now)
                    return false;
                if (reached(now->seconds)) {
                    change =
                        last ? clock_change{now->seconds, (last->at + now->at) / 2, (now->at - last->at) / 2}
                             : clock_change{now->seconds, now->at, 1e9};
                    return true;
                }
                last = now;
                return false;
            },
            limit, [] { std::this_thread::sleep_for(20ms); });
        return change;
    }
    // A clock's move from one time of the day to another, the shorter way round midnight.
    static int clock_move(int from, int to) {
        int d = (to - from) % 86400;
        if (d > 43200)
            d -= 86400;
        else if (d <= -43200)
            d += 86400;
        return d;
    }

    test_support::temp_folder home_{"durvel_desktop"};
    const fs::path programs_ = home_.fs_path() / "Durvel";
    std::string mode_;
    skin_layout skin_;
    std::unique_ptr<x_desktop> x_;
    std::vector<std::unique_ptr<test_support::child_process>> recorders_;
    std::time_t recorders_started_ = 0;
    std::unique_ptr<test_support::child_process> durvel_;
    QRect window_;                      // the operator's window as it first showed
    fs::path backup_file_, live_file_;  // what the operator saved
    int backup_from_ = 0;               // the backup's first minute, in seconds of the recorder's day
    int saved_from_ = 0, saved_to_ = 0; // the live saving's span, likewise
    std::unique_ptr<test_support::child_process> player_;
    skin_layout player_skin_;
    QRect player_window_; // the player's window as it first showed
    // The player draws its clock on the picture in white, in the window layer's face for the system's
    // sans serif: 19 pixels, bold, whole-pixel hinting and no antialiasing, as the window layer draws.
    const desktop::screen_text clock_text_{[] {
                                               QFont f(QStringLiteral("Liberation Sans"));
                                               f.setPixelSize(19);
                                               f.setWeight(QFont::Bold);
                                               f.setStyleStrategy(QFont::NoAntialias);
                                               f.setHintingPreference(QFont::PreferFullHinting);
                                               return f;
                                           }(),
                                           qRgb(255, 255, 255), QStringLiteral("0123456789:")};
};

void operator_desktop::start_and_see_the_window() {
    start_program();
    std::optional<QRect> place;
    ASSERT_TRUE(test_support::wait_until([&] { return (place = main_window()) && place->width() == 800; },
                                         step_limit, [] { std::this_thread::sleep_for(200ms); }))
        << "no operator's window\n"
        << tail_of(home_ / "durvel.err");
    window_ = *place;
    EXPECT_EQ(window_.size(), QSize(800, 600));
    look();
    // The live panel with its buttons as the skin draws them: Connect ready, Disconnect not yet.
    ASSERT_TRUE(wait_screen("01_started", [&](const QImage& s) {
        return shows_face(s, live_panel, connect_button, {face_normal, face_hover}) &&
               shows_face(s, live_panel, disconnect_button, {face_disabled}) &&
               shows_face(s, live_panel, full_button, {face_disabled}) &&
               shows_face(s, live_panel, exit_button, {face_normal, face_hover}) &&
               tiles_show(s, wall_area(), 2, 0);
    })) << tail_of(home_ / "durvel.err");
}

void operator_desktop::pick_the_group() {
    const QRect list = skin_.rect(group_list).translated(panel_origin(live_panel));
    // The box's parts as a person sees them: its text on the left, its arrow on the right.
    const QRect text = list.adjusted(4, 4, -24, -4);
    const QRect arrow(list.right() - 20, list.top() + 3, 18, list.height() - 6);
    const QRect below(list.left(), list.bottom() + 1, list.width(), 60);
    const QImage closed = x_->grab();
    ASSERT_GT(grey_spread(closed, arrow), 20) << "the group box shows no arrow";
    // A click opens the list over the box (its one row where the box's text was, the arrow covered by
    // the row): the address book's group in it.
    click(list.center());
    ASSERT_TRUE(wait_screen(
        "02_group_list_open",
        [&](const QImage& s) { return grey_spread(s, arrow) < 5 && changed_share(closed, s, text) > 0.02; },
        quick_limit))
        << "the group list does not open over the box with the group in it";
    // The person clicks the row: the list closes, the box shows the group beside its arrow again.
    click(list.center());
    look();
    ASSERT_TRUE(wait_screen(
        "03_group_picked",
        [&](const QImage& s) {
            return changed_share(closed, s, text) > 0.02 && changed_share(closed, s, arrow) < 0.01 &&
                   changed_share(closed, s, below) < 0.01;
        },
        quick_limit))
        << "the group list shows no group after the pick";
}

void operator_desktop::connect_and_watch() {
    click_button(live_panel, connect_button);
    look();
    // The connection-state box closes by itself once both recorders answered; then the pictures come.
    ASSERT_TRUE(live_wall("04_connected_live", wall_area(), 2, 4, [&](const QImage& s) {
        return shows_face(s, live_panel, connect_button, {face_disabled}) &&
               shows_face(s, live_panel, disconnect_button, {face_normal, face_hover});
    })) << tail_of(home_ / "durvel.err");
}

void operator_desktop::full_screen_and_back() {
    const QRect screen(0, 0, x_desktop::width, x_desktop::height);
    // Each tile's first text line (its recorder and camera) as the live wall shows it now: the white
    // points of the line's strip at the tile's top-left corner.
    const auto label_strip = [&](int position) {
        const QRect area = wall_area();
        return QRect(area.x() + (position % 2) * area.width() / 2 + 2,
                     area.y() + (position / 2) * area.height() / 2 + 2, 90, 14);
    };
    const QImage labelled = x_->grab();
    std::vector<std::vector<QPoint>> labels(4);
    for (int p = 0; p < 4; ++p) {
        const QRect strip = label_strip(p);
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                if (labelled.pixel(x, y) == qRgb(255, 255, 255))
                    labels[static_cast<std::size_t>(p)].push_back(QPoint(x, y));
        ASSERT_GE(labels[static_cast<std::size_t>(p)].size(), 15u) << "tile " << p << " shows no text line";
    }
    // The same lines back on the tiles (the wall numbers its tiles until the streams write their lines
    // again): most of their white points white again.
    const auto labels_back = [&](const QImage& s, int tiles) {
        for (int p = 0; p < tiles; ++p) {
            const auto& points = labels[static_cast<std::size_t>(p)];
            const auto white = std::count_if(points.begin(), points.end(),
                                             [&](QPoint q) { return s.pixel(q) == qRgb(255, 255, 255); });
            if (white * 10 < static_cast<long>(points.size()) * 8)
                return false;
        }
        return true;
    };
    struct way {
        const char* name;
        const char* key;
        bool click_wall_first;
        bool double_click;
    };
    // Enter, Escape and Space each leave full screen; a double click on a tile shows that tile alone
    // and stays in full screen.
    const way ways[] = {
        {"escape", "Escape", true, false},
        {"return", "Return", false, false},
        {"space", "space", true, false},
        {"double_click", "Escape", false, true},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        const std::string step = std::string("05_full_screen_") + w.name;
        click_button(live_panel, full_button);
        look();
        ASSERT_TRUE(test_support::wait_until([&] { return main_window() == screen; }, quick_limit,
                                             [] { std::this_thread::sleep_for(200ms); }))
            << "the window does not cover the screen";
        ASSERT_TRUE(live_wall(step, screen, 2, 4)) << "the four tiles do not share the screen";
        if (w.double_click) {
            click(tile_inside(screen, 2, 0).center(), 2);
            look();
            ASSERT_TRUE(wait_screen(step + "_one_tile", [&](const QImage& s) {
                return columns_shown(s, screen) == 1 && picture_in(s, screen.adjusted(40, 40, -40, -40));
            })) << "a double click shows the tile alone";
            EXPECT_EQ(main_window(), screen) << "and stays in full screen";
        } else if (w.click_wall_first) {
            click(tile_inside(screen, 2, 3).center()); // the wall takes the focus
            look();
        }
        x_->key(w.key);
        ASSERT_TRUE(test_support::wait_until([&] { return main_window() == window_; }, quick_limit,
                                             [] { std::this_thread::sleep_for(200ms); }))
            << w.key << " does not bring the window back to " << window_.width() << " x " << window_.height();
        // The wall back in its place in the live panel, its buttons beside it.
        const int columns = w.double_click ? 1 : 2;
        ASSERT_TRUE(
            wait_screen(step + "_back",
                        [&](const QImage& s) {
                            return columns_shown(s, wall_area()) == columns &&
                                   picture_in(s, tile_inside(wall_area(), columns, 0)) &&
                                   shows_face(s, live_panel, full_button, {face_normal, face_hover}) &&
                                   shows_face(s, live_panel, disconnect_button, {face_normal, face_hover}) &&
                                   shows_face(s, live_panel, exit_button, {face_normal, face_hover});
                        }))
            << "the wall is not back in its place after " << w.key;
        // The tiles' text lines as before full screen (the recorder's name, not only the tile's number).
        EXPECT_TRUE(wait_screen(
            step + "_back_labels", [&](const QImage& s) { return labels_back(s, columns * columns); },
            quick_limit))
            << "the tiles' first text lines are not back after " << w.key;
        if (w.double_click) {
            click_button(live_panel, div4_button);
            look();
            ASSERT_TRUE(live_wall(step + "_four_again", wall_area(), 2, 4));
        }
    }
}

void operator_desktop::quit_by_return() {
    click_button(live_panel, exit_button);
    ASSERT_TRUE(wait_dialog("^Confirm$", "20_quit_question", quick_limit)) << "no quit question";
    // Yes has the focus: Return answers it.
    x_->key("Return");
    ASSERT_TRUE(window_gone("^Confirm$", quick_limit)) << "Return does not answer the quit question";
    const std::optional<int> status = durvel_->wait_for_exit(step_limit);
    ASSERT_TRUE(status.has_value()) << "Return does not answer the quit question";
    EXPECT_EQ(*status, 0) << tail_of(home_ / "durvel.err");
    EXPECT_TRUE(x_->windows("^Durvel$").empty());
    x_->grab().save(QString::fromStdString(shot_path("21_ended")), "PNG");
}

void operator_desktop::divisions_and_a_camera() {
    struct division {
        std::uint16_t button;
        int columns;
        const char* step;
    };
    // Both recorders' cameras fill positions 0 to 7: a ninth tile and more stay empty.
    const division divisions[] = {{div1_button, 1, "06_div1"},
                                  {div9_button, 3, "07_div9"},
                                  {div16_button, 4, "08_div16"},
                                  {div4_button, 2, "09_div4"}};
    for (const division& d : divisions) {
        SCOPED_TRACE(d.step);
        click_button(live_panel, d.button);
        look();
        ASSERT_TRUE(live_wall(d.step, wall_area(), d.columns,
                              std::min(d.columns * d.columns, 2 * cameras_per_recorder)));
    }
    // Camera 5 is the second recorder's first: alone on the wall, its button held down.
    click_button(live_panel, div1_button);
    click_button(live_panel, static_cast<std::uint16_t>(cam1_button + 4));
    look();
    ASSERT_TRUE(wait_screen("10_camera5", [&](const QImage& s) {
        return shows_face(s, live_panel, static_cast<std::uint16_t>(cam1_button + 4),
                          {face_down, face_down_hover}) &&
               shows_face(s, live_panel, cam1_button, {face_normal, face_hover}) &&
               columns_shown(s, wall_area()) == 1 && picture_in(s, tile_inside(wall_area(), 1, 0));
    }));
    click_button(live_panel, div4_button);
    look();
    ASSERT_TRUE(live_wall("11_div4_again", wall_area(), 2, 4));
}

void operator_desktop::search_play_and_backup() {
    click_button(live_panel, search_button);
    // Two recorders: the person chooses which one to search, the first row of the list, then Select.
    const std::string choice = std::string("^Select a DVR of ") + group_name + "$";
    auto chooser = wait_dialog(choice, "30_search_which_recorder", quick_limit);
    ASSERT_TRUE(chooser) << "no choice of the recorder to search";
    click(chooser->topLeft() + QPoint(43, 35));                                        // North
    click(chooser->topLeft() + QPoint(chooser->width() - 50, chooser->height() - 24)); // Select
    ASSERT_TRUE(window_gone(choice));
    look();

    // Today on the time-line clock: the first camera's recorded hours as blocks of the skin's colour.
    const skin_layout_record colour = skin_.record(block_colour);
    const QRgb block = qRgb(colour.x, colour.y, colour.width);
    const QRect clock = [&] {
        const skin_layout_record r = skin_.record(clock_window);
        return QRect(QPoint(r.x, r.y), QPoint(r.width - 1, r.height - 1))
            .translated(panel_origin(search_panel));
    }();
    const skin_layout_record grid = skin_.record(clock_grid);
    const int row0 = clock.top() + grid.y + grid.height / 2; // the first camera's row
    int block_x = -1;
    ASSERT_TRUE(wait_screen("31_search_today", [&](const QImage& s) {
        block_x = -1;
        for (int x = clock.left(); x <= clock.right(); ++x)
            if (s.pixel(x, row0) == block) {
                block_x = x + 3;
                break;
            }
        return block_x >= 0 && shows_face(s, search_panel, stop_button, {face_down, face_down_hover}) &&
               shows_face(s, search_panel, play_button, {face_normal, face_hover});
    })) << "no recorded block on today's time line";

    // A click on the block seeks there; Play draws the recording on the tiles.
    click(QPoint(block_x, row0));
    click_button(search_panel, play_button);
    look();
    const QRect area = skin_.rect(wall).translated(panel_origin(search_panel));
    ASSERT_TRUE(wait_screen("32_playing", [&](const QImage& s) {
        return picture_in(s, tile_inside(area, 4, 0));
    })) << "no recorded picture on the first tile";
    // Faster: the speed figure changes.
    const QRect figure = skin_.rect(speed_figure).translated(panel_origin(search_panel));
    const QImage before = x_->grab();
    click_button(search_panel, speed_up_button);
    look();
    // A figure's digit is a few points of its field.
    ASSERT_TRUE(wait_screen("33_speed_up", [&](const QImage& s) {
        return changed_share(before, s, figure, 1) > 0.005;
    })) << "the speed figure does not change";
    click_button(search_panel, stop_button);
    look();
    ASSERT_TRUE(wait_screen("34_stopped", [&](const QImage& s) {
        return shows_face(s, search_panel, stop_button, {face_down, face_down_hover}) &&
               shows_face(s, search_panel, play_button, {face_normal, face_hover}) &&
               changed_share(before, s, figure, 1) < 0.005;
    }));

    // Backup of a recorded minute of the first camera, ninety minutes before the recorders started, in
    // the recorders' zone (the clock of their local time the dialog shows).
    click_button(search_panel, backup_button);
    auto archive = wait_dialog("^Archive$", "35_backup");
    ASSERT_TRUE(archive) << "no archive dialog";
    zuXTime zone(static_cast<std::int32_t>(recorders_started_ - 90 * 60), 13, 0);
    backup_from_ = zone.getHour() * 3600 + zone.getMinute() * 60;
    char start_date[16], start_time[8], end_time[8], start_name[16], end_name[16];
    std::snprintf(start_date, sizeof start_date, "%04d%02d%02d", zone.getYear(), zone.getMonth(),
                  zone.getDay());
    std::snprintf(start_time, sizeof start_time, "%02d%02d", zone.getHour(), zone.getMinute());
    std::snprintf(start_name, sizeof start_name, "%02d%02d%02d%02d%02d", zone.getYear() % 100,
                  zone.getMonth(), zone.getDay(), zone.getHour(), zone.getMinute());
    zone.setTime(zone.getTime() + 60);
    const std::string end_date = [&] {
        char d[16];
        std::snprintf(d, sizeof d, "%04d%02d%02d", zone.getYear(), zone.getMonth(), zone.getDay());
        return std::string(d);
    }();
    std::snprintf(end_time, sizeof end_time, "%02d%02d", zone.getHour(), zone.getMinute());
    std::snprintf(end_name, sizeof end_name, "%02d%02d%02d%02d%02d", zone.getYear() % 100, zone.getMonth(),
                  zone.getDay(), zone.getHour(), zone.getMinute());
    // Each field: a click on its first part, Up and Down to select that part unchanged, then the digits.
    const auto enter = [&](QPoint field, const std::string& digits) {
        click(archive->topLeft() + field);
        x_->key("Up");
        x_->key("Down");
        x_->type(digits);
    };
    enter({120, 36}, start_date);
    enter({240, 36}, start_time);
    enter({120, 67}, end_date);
    enter({240, 67}, end_time);
    click(archive->topLeft() + QPoint(28, 127)); // CH1
    look();
    // The dialog as the person sees it once it took every key: the same in two grabs running.
    QImage previous;
    ASSERT_TRUE(wait_screen("36_backup_minute", [&](const QImage& s) {
        const bool same = !previous.isNull() && changed_share(previous, s, *archive, 1) == 0;
        previous = s;
        return same;
    }));
    click(archive->topLeft() + QPoint(214, archive->height() - 23)); // OK
    ASSERT_TRUE(window_gone("^Archive$"));
    // The recorder writes the minute into the user's save folder; the progress box goes when it is done.
    const std::string prefix = std::string("NB_D01_C01_") + start_name + "_" + end_name + "_";
    fs::path written;
    // Where the progress box stands while it shows; a box gone too soon to be seen stood, as the job's
    // dialogs do, over the middle of the window.
    QRect progress = window_.adjusted(window_.width() / 3, window_.height() / 3, -window_.width() / 3,
                                      -window_.height() / 3);
    ASSERT_TRUE(test_support::wait_until(
        [&] {
            std::error_code e;
            for (const auto& f : fs::directory_iterator(home_ / "home/SaveFolder", e))
                if (f.path().filename().string().starts_with(prefix) && f.file_size(e) > 0)
                    written = f.path();
            const auto box = x_->windows("^Archiving$");
            if (!box.empty()) {
                if (const auto place = x_->geometry(box.back()); place && place->width() > 1)
                    progress = *place;
                return false;
            }
            return !written.empty();
        },
        step_limit, [] { std::this_thread::sleep_for(300ms); }))
        << "no backup file " << prefix << "*.avi";
    backup_file_ = written;
    // The progress box gone from the screen: where it stood, the wall shows again, recorded pictures
    // or the dark tiles of cameras that recorded nothing, not a light dialog face.
    ASSERT_TRUE(wait_screen("37_backup_done", [&](const QImage& s) {
        const bool wall = (colourful_share(s, progress) > 0.25 && grey_spread(s, progress) > 20) ||
                          dark_share(s, progress) > 0.6;
        return wall && shows_face(s, search_panel, backup_button, {face_normal, face_hover});
    })) << "the progress box stays on the screen";
}

void operator_desktop::save_live_video() {
    click_button(search_panel, live_button);
    look();
    ASSERT_TRUE(live_wall("40_live_again", wall_area(), 2, 4));
    const auto saved_before = [&] {
        std::error_code e;
        int n = 0;
        for (const auto& f : fs::directory_iterator(home_ / "home/SaveFolder", e))
            n += f.path().filename().string().starts_with("LV_");
        return n;
    };
    ASSERT_EQ(saved_before(), 0);
    click_button(live_panel, save_avi_button);
    auto box = wait_dialog("^Live Save$", "41_saving");
    ASSERT_TRUE(box) << "no live-save box";
    // Ten seconds of video: time for the player to play five seconds of it, go back and reach its end.
    std::this_thread::sleep_for(10s);
    click(box->topLeft() + QPoint(box->width() / 2, box->height() - 29)); // Stop
    auto result = wait_dialog("^Saved AVI Files$", "42_saved_files");
    ASSERT_TRUE(result) << "no list of the saved files";
    EXPECT_EQ(saved_before(), 4) << "one file per camera of the four tiles";
    std::error_code e;
    for (const auto& f : fs::directory_iterator(home_ / "home/SaveFolder", e))
        if (f.path().filename().string().starts_with("LV_D00_C00_")) // the first recorder's first camera
            live_file_ = f.path();
    click(result->topLeft() + QPoint(result->width() / 2, result->height() - 24)); // OK
    ASSERT_TRUE(window_gone("^Saved AVI Files$"));
}

void operator_desktop::remote_setup() {
    click_button(live_panel, dvr_setup_button);
    const std::string choice = std::string("^Select a DVR of ") + group_name + "$";
    auto chooser = wait_dialog(choice, "50_setup_which_recorder", quick_limit);
    ASSERT_TRUE(chooser);
    click(chooser->topLeft() + QPoint(43, 48));                                        // South
    click(chooser->topLeft() + QPoint(chooser->width() - 50, chooser->height() - 24)); // Select
    auto authority = wait_dialog("^Check Authority$", "51_password", quick_limit);
    ASSERT_TRUE(authority) << "no password question";
    click(authority->topLeft() + QPoint(185, 75));
    x_->type("1234");
    click(authority->topLeft() + QPoint(149, authority->height() - 24)); // OK
    ASSERT_TRUE(window_gone("^Check Authority$")) << "the password question stays after OK";
    auto select = wait_dialog("^Setup Select$", "52_setup_select");
    ASSERT_TRUE(select) << "no choice of the setup";
    click(select->topLeft() + QPoint(select->width() / 2, 25)); // System
    auto setup = wait_dialog("^System Setup$", "53_system_setup");
    ASSERT_TRUE(setup) << "no system setup";
    // Another page: Audio of the main menu.
    const QImage first = x_->grab();
    const QRect page(setup->left() + 110, setup->top() + 20, setup->width() - 120, setup->height() - 60);
    click(setup->topLeft() + QPoint(46, 95));
    look();
    ASSERT_TRUE(
        wait_screen("54_setup_page", [&](const QImage& s) { return changed_share(first, s, page) > 0.05; }));
    click(setup->topLeft() + QPoint(setup->width() - 55, setup->height() - 16)); // Cancel
    ASSERT_TRUE(window_gone("^System Setup$"));
    ASSERT_TRUE(window_gone("^Setup Select$"));
    look();
    ASSERT_TRUE(live_wall("55_setup_closed", wall_area(), 2, 4));
}

void operator_desktop::disconnect() {
    click_button(live_panel, disconnect_button);
    look();
    // The tiles empty, Connect ready again and the tools that need a recorder disabled.
    ASSERT_TRUE(wait_screen("60_disconnected", [&](const QImage& s) {
        if (!tiles_show(s, wall_area(), 2, 0) ||
            !shows_face(s, live_panel, connect_button, {face_normal, face_hover}))
            return false;
        for (const std::uint16_t id : {disconnect_button, dvr_setup_button, cam1_button, div4_button,
                                       full_button, save_avi_button, search_button})
            if (!shows_face(s, live_panel, id, {face_disabled}))
                return false;
        return true;
    })) << "the window does not show the group disconnected";
}

// --- The backup player ---

void operator_desktop::start_the_player() {
    ASSERT_TRUE(player_skin_.load((programs_ / "ostrel.skn").string(), 1))
        << "the player's skin cannot be read";
    const skin_layout_record size = player_skin_.record(player_window_record);
    player_ = start_installed("Ostrel", "ostrel");
    std::optional<QRect> place;
    ASSERT_TRUE(test_support::wait_until(
        [&] {
            const auto found = x_->windows("^Ostrel$");
            return !found.empty() && (place = x_->geometry(found.back())) && place->width() == size.width;
        },
        step_limit, [] { std::this_thread::sleep_for(200ms); }))
        << "no player's window\n"
        << tail_of(home_ / "ostrel.err");
    player_window_ = *place;
    EXPECT_EQ(player_window_.size(), QSize(size.width, size.height));
    look();
    // The player as it starts: its picture black, File ready, the transport not yet.
    ASSERT_TRUE(wait_screen("70_player_started", [&](const QImage& s) {
        return dark_share(s, player_video_area()) > 0.95 &&
               one_of(player_face(s, player_file), {face_normal, face_hover}) &&
               one_of(player_face(s, player_play), {face_disabled});
    })) << tail_of(home_ / "ostrel.err");
}

void operator_desktop::open_in_player(const fs::path& file, const std::string& step) {
    click(player_button(player_file).center());
    const auto chooser = wait_dialog("^Open$", step + "_file_dialog", quick_limit, player_window_);
    ASSERT_TRUE(chooser) << "File opens no file dialog";
    // The name field has the focus: the file's path, then Return (once more when the first Return only
    // took the completion the field offered).
    x_->type(file.string());
    x_->key("Return");
    if (!window_gone("^Open$", 3s))
        x_->key("Return");
    ASSERT_TRUE(window_gone("^Open$")) << "Return does not open the typed file";
    // The player asks how to show the pictures; OK takes the default.
    const auto display = wait_dialog("^Display Setup$", step + "_display_setup", step_limit, player_window_);
    ASSERT_TRUE(display) << "the file does not open\n" << tail_of(home_ / "ostrel.err");
    click(display->topLeft() + QPoint(display->width() / 2, display->height() - 24)); // OK
    ASSERT_TRUE(window_gone("^Display Setup$"));
    look();
}

void operator_desktop::play_the_live_save() {
    ASSERT_FALSE(live_file_.empty()) << "no live-saved file of camera 1";
    open_in_player(live_file_, "71_live_save");
    // The file's name holds the saving's start and end in the recorder's local time (its zone is GMT):
    // LV_Dnn_Cnn_YYMMDDhhmmss_YYMMDDhhmmss_...
    const std::string name = live_file_.filename().string();
    const auto time_in_name = [&](std::size_t at) {
        return std::stoi(name.substr(at + 6, 2)) * 3600 + std::stoi(name.substr(at + 8, 2)) * 60 +
               std::stoi(name.substr(at + 10, 2));
    };
    saved_from_ = time_in_name(11);
    saved_to_ = time_in_name(24);
    // It plays from its start at x 1, its clock on the picture in the recorder's time of the saving.
    std::optional<clock_change> first = wait_clock([](int) { return true; });
    ASSERT_TRUE(first) << "the player's clock cannot be read from its picture";
    EXPECT_TRUE(clock_move(saved_from_, first->seconds) >= -2 && clock_move(first->seconds, saved_to_) >= 0)
        << "the clock shows " << first->seconds << " s of the day, the file was saved from " << saved_from_
        << " to " << saved_to_;
    // Five seconds of play: from a change of the clock to the fifth change after it.
    const auto start = wait_clock([&](int s) { return clock_move(first->seconds, s) >= 1; });
    ASSERT_TRUE(start) << "the clock does not move";
    const auto end = wait_clock([&](int s) { return clock_move(start->seconds, s) >= 5; });
    ASSERT_TRUE(end) << "the clock does not reach five seconds on";
    const double wall = end->at - start->at;
    const int moved = clock_move(start->seconds, end->seconds);
    EXPECT_EQ(moved, 5) << "the clock skipped a second";
    EXPECT_NEAR(wall, moved, 0.5) << "at x 1 the clock moved " << moved << " s in " << wall << " s";
    EXPECT_LE(start->within + end->within, 0.25) << "the screen was read too seldom to time the clock";
    ASSERT_TRUE(wait_screen(
        "72_played_5s", [&](const QImage& s) { return player_shows(s, player_play); }, quick_limit))
        << "no picture while playing";
}

void operator_desktop::reverse_and_step_back() {
    const QRect video = player_video_area();
    // Reverse: the pictures go on and the clock goes back.
    click(player_button(player_reverse).center());
    look();
    const auto from = wait_clock([](int) { return true; });
    ASSERT_TRUE(from);
    const auto back = wait_clock([&](int s) { return clock_move(from->seconds, s) <= -2; });
    ASSERT_TRUE(back) << "reverse play does not take the clock back";
    ASSERT_TRUE(wait_screen(
        "73_reverse", [&](const QImage& s) { return player_shows(s, player_reverse); }, quick_limit))
        << "no picture while playing backwards";
    // Pause: the clock and the picture stay.
    click(player_button(player_pause).center());
    look();
    std::optional<clock_reading> paused;
    QImage held;
    ASSERT_TRUE(wait_screen(
        "74_paused",
        [&](const QImage& s) {
            const std::optional<clock_reading> now = read_clock();
            const bool still = paused && now && now->seconds == paused->seconds && !held.isNull() &&
                               changed_share(held, s, video) == 0;
            paused = now;
            held = s;
            if (still)
                std::this_thread::sleep_for(300ms); // and once more after a while
            return still && one_of(player_face(s, player_pause), {face_down});
        },
        quick_limit))
        << "Pause does not hold the picture";
    // Step back, press by press: each shows the picture before, the clock never goes forward, and
    // within a second's pictures it shows the second before.
    int pictures = 0;
    std::optional<clock_reading> now = paused;
    for (int press = 0; press < 60 && now && clock_move(paused->seconds, now->seconds) == 0; ++press) {
        const QImage before = x_->grab(video);
        click(player_button(player_step_back).center());
        look();
        pictures += test_support::wait_until(
            [&] { return changed_share(before, x_->grab(video), before.rect()) > 0.005; }, 2s,
            [] { std::this_thread::sleep_for(20ms); });
        now = read_clock();
    }
    ASSERT_TRUE(now) << "the clock cannot be read after stepping back";
    EXPECT_EQ(clock_move(paused->seconds, now->seconds), -1)
        << "stepping back does not reach the second before";
    EXPECT_GT(pictures, 0) << "stepping back shows no other picture";
    ASSERT_TRUE(wait_screen(
        "75_stepped_back", [&](const QImage& s) { return player_shows(s, player_pause); }, quick_limit))
        << "no clean picture after stepping back";
}

void operator_desktop::pause_at_the_end() {
    const QRect video = player_video_area();
    click(player_button(player_play).center());
    look();
    ASSERT_TRUE(wait_screen(
        "76_playing_on", [&](const QImage& s) { return one_of(player_face(s, player_play), {face_down}); },
        quick_limit));
    // At the end the player pauses by itself: Pause held down, the last picture and its time stay.
    ASSERT_TRUE(wait_screen("77_paused_at_end", [&](const QImage& s) {
        return one_of(player_face(s, player_pause), {face_down}) &&
               one_of(player_face(s, player_play), {face_normal, face_hover}) && picture_in(s, video);
    })) << "the player does not pause at the end of the file";
    const auto at_end = read_clock();
    const QImage last = x_->grab(video);
    std::this_thread::sleep_for(2s);
    const auto later = read_clock();
    ASSERT_TRUE(at_end && later) << "the clock cannot be read at the end";
    EXPECT_EQ(later->seconds, at_end->seconds) << "the clock moves at the end of the file";
    EXPECT_EQ(changed_share(last, x_->grab(video), last.rect()), 0) << "the picture changes at the end";
    EXPECT_LE(std::abs(clock_move(saved_to_, at_end->seconds)), 2)
        << "the end shows " << at_end->seconds << " s of the day, the saving ended at " << saved_to_;
}

void operator_desktop::play_the_backup() {
    ASSERT_FALSE(backup_file_.empty()) << "no backup file";
    open_in_player(backup_file_, "78_backup");
    // The backed-up minute plays: its clock in the recorder's time of that minute, moving.
    const auto first = wait_clock([](int) { return true; });
    ASSERT_TRUE(first) << "the player's clock cannot be read from the backup's picture";
    const int into = clock_move(backup_from_, first->seconds);
    EXPECT_TRUE(into >= 0 && into <= 60) << "the backup shows " << first->seconds
                                         << " s of the day, the backed-up minute starts at " << backup_from_;
    ASSERT_TRUE(wait_clock([&](int s) { return clock_move(first->seconds, s) >= 2; }))
        << "the backup's clock does not move";
    ASSERT_TRUE(wait_screen(
        "79_backup_playing", [&](const QImage& s) { return player_shows(s, player_play); }, quick_limit))
        << "no picture of the backup";
}

void operator_desktop::close_the_player() {
    click(player_button(player_close).center());
    const std::optional<int> status = player_->wait_for_exit(step_limit);
    ASSERT_TRUE(status.has_value()) << "Close does not end the player";
    EXPECT_EQ(*status, 0) << tail_of(home_ / "ostrel.err");
    EXPECT_TRUE(x_->windows("^Ostrel$").empty());
    x_->grab().save(QString::fromStdString(shot_path("80_player_closed")), "PNG");
}

// The operator's main job with a window manager: the group, live video, the wall's divisions and a
// camera, full screen and back, the day's recordings played and a minute of them backed up, live video
// saved, a recorder's setup opened and cancelled, disconnect and quit; then the backup player plays the
// live-saved file (five seconds at x 1 timed by its clock, backwards, a step back, paused at its end)
// and the backup.
TEST_F(operator_desktop, TheOperatorsJobWithAWindowManager) {
    start_desktop(true);
    take_steps({[&] { start_and_see_the_window(); }, [&] { pick_the_group(); }, [&] { connect_and_watch(); },
                [&] { divisions_and_a_camera(); }, [&] { full_screen_and_back(); },
                [&] { search_play_and_backup(); }, [&] { save_live_video(); }, [&] { remote_setup(); },
                [&] { disconnect(); }, [&] { quit_by_return(); }, [&] { start_the_player(); },
                [&] { play_the_live_save(); }, [&] { reverse_and_step_back(); }, [&] { pause_at_the_end(); },
                [&] { play_the_backup(); }, [&] { close_the_player(); }});
}

// Without a window manager the program still connects, leaves full screen by each key and quits.
TEST_F(operator_desktop, FullScreenAndQuitWithoutAWindowManager) {
    start_desktop(false);
    take_steps({[&] { start_and_see_the_window(); }, [&] { pick_the_group(); }, [&] { connect_and_watch(); },
                [&] { full_screen_and_back(); }, [&] { quit_by_return(); }});
}

} // namespace
