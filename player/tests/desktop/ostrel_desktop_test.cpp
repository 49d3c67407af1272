// The backup player at a real desktop (an X server of the test's own with the window manager openbox),
// started as the desktop's menu entry starts it, on a backup file, and used only through X input events:
// the watermark question and its answer captioned as what they say; Last pressed while the file plays
// shows the file's last picture, the one a decoder of the test's own gives, beside the slider at its end;
// Escape leaves the maximized picture; a damaged skin is told in a box captioned as an error. Each step's
// picture is desktop_ostrel_<step>.png in the build's screenshots folder.
#include "program_folder.h"

#include "backup_gen/backup_gen.h"
#include "desktop_support/desk.h"
#include "desktop_support/skin_view.h"
#include "desktop_support/x_desktop.h"
#include "test_support/av_decode.h"
#include "test_support/backup_file.h"
#include "test_support/child_process.h"
#include "test_support/file_contents.h"
#include "test_support/picture_measures.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::face_down;

constexpr desktop::seconds start_limit{90}, answer_limit{20};

// The player's parts by their records in its skin.
enum : std::uint16_t {
    window_record = 1000,
    pause_button = 1003,
    play_button = 1004,
    last_button = 1005,
    maximize_button = 1010,
    close_button = 1011,
    position_track = 1202,
    video_record = 1401,
};

// The last picture of a backup file's MPEG-4 video as libavcodec decodes the file's samples in order.
av_test::decoded_picture last_picture_of(const std::string& file) {
    const backup_test::bytes f = backup_test::read_file(file);
    std::size_t idx1_at = 0;
    std::vector<std::string> packets;
    for (const backup_test::chunk& c : backup_test::movi_chunks(f, idx1_at)) {
        // A video sample ("00db" key, "00dc" inter) is the 24-byte frame header and the picture.
        if ((c.id == "00db" || c.id == "00dc") && c.size > 24 && c.data + c.size <= f.size())
            packets.emplace_back(reinterpret_cast<const char*>(f.data() + c.data + 24), c.size - 24);
    }
    std::vector<av_test::decoded_picture> pictures = av_test::decode_in_order("mpeg4", packets);
    while (!pictures.empty() && pictures.back().width == 0)
        pictures.pop_back();
    return pictures.empty() ? av_test::decoded_picture{} : pictures.back();
}

// A decoded picture's colour at a point, as the screen's studio-range conversion gives it (each channel
// clamped, as a screen's is).
QRgb colour_at(const av_test::decoded_picture& p, int x, int y) {
    const std::size_t luma = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    const std::size_t at = static_cast<std::size_t>((y / 2) * (p.width / 2) + x / 2);
    const double l = 1.164 * (p.planes[static_cast<std::size_t>(y * p.width + x)] - 16);
    const double u = p.planes[luma + at] - 128, v = p.planes[luma + luma / 4 + at] - 128;
    const auto clamp = [](double c) { return std::clamp(static_cast<int>(std::lround(c)), 0, 255); };
    return qRgb(clamp(l + 1.596 * v), clamp(l - 0.392 * u - 0.813 * v), clamp(l + 2.017 * u));
}

// How far the picture a grab of the video area shows lies from a decoded picture: the mean, over blocks
// of the picture (12 x 12 pixels inside each 16 x 16 block, so that the screen's scaling blends nothing of
// their neighbours in), of the difference of their mean colours on the screen and in the picture. The
// rows the player writes its texts over (the camera's title at the top, the date and time at the bottom)
// are left out. A picture of another moment of the file lies tens away; the same one a few at most.
double colour_distance(const QImage& grab, const av_test::decoded_picture& p) {
    if (p.width == 0 || grab.isNull())
        return 1000;
    const double sx = static_cast<double>(grab.width()) / p.width;
    const double sy = static_cast<double>(grab.height()) / p.height;
    double sum = 0;
    int blocks = 0;
    for (int by = 0; by + 16 <= p.height; by += 16)
        for (int bx = 0; bx + 16 <= p.width; bx += 16) {
            const QRect on_screen(QPoint(static_cast<int>(std::ceil((bx + 2) * sx)),
                                         static_cast<int>(std::ceil((by + 2) * sy))),
                                  QPoint(static_cast<int>(std::floor((bx + 14) * sx)) - 1,
                                         static_cast<int>(std::floor((by + 14) * sy)) - 1));
            if (on_screen.top() < 40 || on_screen.bottom() >= grab.height() - 60)
                continue;
            double shown[3] = {}, source[3] = {};
            for (int y = on_screen.top(); y <= on_screen.bottom(); ++y)
                for (int x = on_screen.left(); x <= on_screen.right(); ++x) {
                    const QRgb c = grab.pixel(x, y);
                    shown[0] += qRed(c), shown[1] += qGreen(c), shown[2] += qBlue(c);
                }
            for (int y = by + 2; y < by + 14; ++y)
                for (int x = bx + 2; x < bx + 14; ++x) {
                    const QRgb c = colour_at(p, x, y);
                    source[0] += qRed(c), source[1] += qGreen(c), source[2] += qBlue(c);
                }
            const double points = on_screen.width() * on_screen.height();
            for (int i = 0; i < 3; ++i)
                sum += std::abs(shown[i] / points - source[i] / 144) / 3;
            ++blocks;
        }
    return blocks == 0 ? 1000 : sum / blocks;
}

class OstrelDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(SCREENSHOT_DIR);
        copy_program_folder(fs::path(OSTREL_PROGRAM).parent_path(), programs);
        ASSERT_TRUE(skin.load((programs / "ostrel.skn").string(), 1));
        for (const fs::path& f : {home() / ".config", runtime()})
            fs::create_directories(f);
        fs::permissions(runtime(), fs::perms::owner_all);
        x = std::make_unique<desktop::x_desktop>(true, root.path());
        ASSERT_TRUE(x->failure.empty()) << x->failure;
        person = std::make_unique<desktop::desk>(*x, SCREENSHOT_DIR, "ostrel");
    }
    void TearDown() override {
        // The player ends before the display it shows on.
        ostrel.reset();
        person.reset();
        x.reset();
    }

    fs::path home() const { return root.fs_path() / "home"; }
    fs::path runtime() const { return root.fs_path() / "runtime"; }
    std::string err_tail() const {
        const std::string all = test_support::read_file(root / "ostrel.err");
        return all.size() > 3000 ? all.substr(all.size() - 3000) : all;
    }

    // Replaces a file of the program folder (its link to the build's is removed first, so the build's
    // own stays as it is).
    void replace_program_file(const std::string& name, const std::string& content) const {
        fs::remove(programs / name);
        std::ofstream(programs / name, std::ios::binary) << content;
    }

    // Starts the player from the user's home as the desktop's entry does, with the file to play.
    void start_with(const std::string& file) {
        test_support::child_options o;
        o.set_env = {"HOME=" + home().string(), "XDG_CONFIG_HOME=" + (home() / ".config").string(),
                     "XDG_RUNTIME_DIR=" + runtime().string(), "QT_QPA_PLATFORM=xcb",
                     std::string("LSAN_OPTIONS=suppressions=") +
                         test_support::build_paths::ostrel_desktop_lsan_suppressions};
        for (const std::string& e : x->environment())
            o.set_env.push_back(e);
        o.unset_env = {"DURVEL_TRACE", "XAUTHORITY"};
        o.out_file = root / "ostrel.out";
        o.err_file = root / "ostrel.err";
        o.folder = home().string();
        ostrel = std::make_unique<test_support::child_process>(
            std::vector<std::string>{(programs / "Ostrel").string(), file}, o);
        person->watch([this] {
            return ostrel && !ostrel->running() ? "the player ended\n" + err_tail() : std::string();
        });
    }
    // Waits for the player's window at its skin's size.
    void wait_for_window() {
        const QSize size = skin.rect(window_record).size();
        std::optional<QRect> place;
        ASSERT_TRUE(person->wait(
            "started", "the player's window",
            [&] { return (place = person->window("^Ostrel$")) && place->size() == size; }, start_limit))
            << err_tail();
        window = *place;
    }
    // A box of the open flow, told by its caption, answered by Return (its first button).
    void answer_box(const std::string& step, const std::string& caption, const QRect& over) {
        ASSERT_TRUE(person->wait_dialog(step, "^" + caption + "$", over, start_limit))
            << "no box captioned " << caption;
        person->key("Return");
        ASSERT_TRUE(person->window_gone(step + "_answered", "^" + caption + "$", answer_limit));
    }
    // The Display Setup question the open flow asks last, answered with the keys: Tab from the first
    // choice (where the focus is as it opens) to OK, and the space bar.
    void answer_display_setup() {
        ASSERT_TRUE(person->wait_dialog("display_setup", "^Display Setup$", window, start_limit));
        person->key("Tab");
        person->key("space");
        ASSERT_TRUE(person->window_gone("display_setup_taken", "^Display Setup$", answer_limit));
        person->look();
    }

    QRect on_screen(std::uint16_t record) const { return skin.rect(record).translated(window.topLeft()); }
    QRect button(std::uint16_t id) const { return skin.button(id).translated(window.topLeft()); }
    bool held_down(const QImage& screen, std::uint16_t id) const {
        return skin.face_at(screen, 0, button(id), id) == face_down;
    }
    void click(std::uint16_t id) const {
        person->click(button(id).center());
        person->look();
    }
    // The stretch of the position slider's track its thumb covers, told by the thumb's colour (the skin's
    // accent, which nothing else of the track has); empty when it shows none.
    std::optional<std::pair<int, int>> thumb(const QImage& screen) const {
        const QRect track = on_screen(position_track);
        std::optional<std::pair<int, int>> span;
        for (int x = track.left(); x <= track.right(); ++x) {
            const QRgb c = screen.pixel(x, track.center().y());
            if (std::abs(qRed(c) - 230) > 30 || std::abs(qGreen(c) - 160) > 30 ||
                std::abs(qBlue(c) - 40) > 40)
                continue;
            span = span ? std::pair{span->first, x} : std::pair{x, x};
        }
        return span;
    }

    test_support::temp_folder root{"ostrel_desktop"};
    const fs::path programs = root.fs_path() / "programs";
    desktop::skin_view skin;
    std::unique_ptr<desktop::x_desktop> x;
    std::unique_ptr<desktop::desk> person;
    std::unique_ptr<test_support::child_process> ostrel;
    QRect window;
};

TEST_F(OstrelDesktop, WatermarkBoxesLastWhilePlayingAndEscapeFromTheMaximizedPicture) {
    // Half a minute of MPEG-4 whose pictures move on every frame: the last lies far from any of the first.
    backup_gen::options o;
    o.payload = backup_gen::payload_kind::mpeg4;
    o.seconds = 30;
    o.audio = false;
    const std::string file = root / "cam_1_2_desktop.avi";
    std::string error;
    ASSERT_TRUE(backup_gen::write(file, o, backup_gen::plan(o), error)) << error;
    const av_test::decoded_picture last = last_picture_of(file);
    ASSERT_GT(last.width, 0) << "the file's last picture does not decode";

    // The watermark is offered: the question asks, and the check's answer informs.
    std::string config = test_support::read_file((programs / "config.ini").string());
    const std::size_t switch_at = config.find("WATERMARK_ENABLE=0");
    ASSERT_NE(switch_at, std::string::npos);
    config.replace(switch_at, 18, "WATERMARK_ENABLE=1");
    replace_program_file("config.ini", config);

    start_with(file);
    for (const auto& step : std::vector<std::function<void()>>{
             [&] { wait_for_window(); }, [&] { answer_box("watermark_question", "Confirm", window); },
             [&] { answer_box("watermark_unchanged", "Information", window); },
             [&] { answer_display_setup(); }}) {
        step();
        if (HasFatalFailure())
            return;
    }
    const QRect video = on_screen(video_record);
    // It plays from its start: Play held down, the picture moving.
    QImage before;
    ASSERT_TRUE(person->see(
        "playing", "a moving picture, Play held down",
        [&](const QImage& s) {
            const QImage now = s.copy(video);
            const bool moving =
                !before.isNull() && test_support::changed_share(before, now, now.rect()) > 0.01;
            before = now;
            return moving && held_down(s, play_button) && test_support::grey_spread(now, now.rect()) > 20;
        },
        answer_limit));
    const double playing_distance = colour_distance(before, last);
    std::printf("[ playing ] the picture lies %.1f from the file's last\n", playing_distance);
    ASSERT_GT(playing_distance, 20) << "the file's last picture cannot be told from the ones played first";

    // Last while it plays: paused at the last picture, the slider's thumb at the end of its track, and the
    // picture that of the file's last frame.
    click(last_button);
    QImage shown;
    std::optional<std::pair<int, int>> at;
    ASSERT_TRUE(person->see(
        "last_while_playing", "Pause held down, the thumb at the end, the picture still",
        [&](const QImage& s) {
            const QImage now = s.copy(video);
            const bool still = !shown.isNull() && test_support::changed_share(shown, now, now.rect()) == 0;
            shown = now;
            at = thumb(s);
            return still && held_down(s, pause_button) && at &&
                   at->second >= on_screen(position_track).right() - 4;
        },
        answer_limit))
        << "the thumb covers "
        << (at ? std::to_string(at->first) + ".." + std::to_string(at->second) : "nothing")
        << " of the track " << on_screen(position_track).left() << ".." << on_screen(position_track).right();
    const double distance = colour_distance(shown, last);
    std::printf("[ last_while_playing ] the picture lies %.1f from the file's last\n", distance);
    EXPECT_LE(distance, 6)
        << "the picture is not the file's last: the one played when Last was pressed stays";

    // Maximized, the picture alone covers the screen; Escape brings the window back with its picture.
    click(maximize_button);
    ASSERT_TRUE(person->wait(
        "maximized", "the player's window over the whole screen",
        [&] {
            const auto now = person->window("^Ostrel$");
            return now && now->width() == desktop::x_desktop::width;
        },
        answer_limit));
    person->keep("maximized");
    person->key("Escape");
    ASSERT_TRUE(person->wait(
        "escape", "the player's window back at its size",
        [&] {
            const auto now = person->window("^Ostrel$");
            return now && *now == window;
        },
        answer_limit))
        << "Escape does not leave the maximized picture";
    ASSERT_TRUE(person->see(
        "escape", "the last picture in the window again",
        [&](const QImage& s) { return colour_distance(s.copy(video), last) <= 6; }, answer_limit));

    click(close_button);
    person->watch({});
    const std::optional<int> status = ostrel->wait_for_exit(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "Close does not end the player";
    EXPECT_EQ(*status, 0) << err_tail();
}

// A skin beside the program cut short: the box that names it is captioned as the error it is, and the
// player ends with a failure once it is answered.
TEST_F(OstrelDesktop, ADamagedSkinIsToldInABoxCaptionedError) {
    backup_gen::options o;
    o.seconds = 2;
    const std::string file = root / "cam_1_2_skin.avi";
    std::string error;
    ASSERT_TRUE(backup_gen::write(file, o, backup_gen::plan(o), error)) << error;
    const std::string good = test_support::read_file((programs / "ostrel.skn").string());
    replace_program_file("ostrel.skn", good.substr(0, good.size() / 3));
    start_with(file);
    answer_box("damaged_skin", "Error", QRect(0, 0, desktop::x_desktop::width, desktop::x_desktop::height));
    person->watch({});
    const std::optional<int> status = ostrel->wait_for_exit(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the player does not end";
    EXPECT_EQ(*status, 1) << err_tail();
}

} // namespace
