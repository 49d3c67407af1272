// The backup player's steps with the files the operator saved: the player started as a person starts
// it, the live-saved file opened by File and timed by the clock on its picture, fast play whose pictures
// are those of their frames, reverse play, pause, steps back and forward, the first and last picture, its
// end, a picture printed and saved, the window's own buttons (the picture redrawn after Max and a
// restore, paused jumps showing the picture of the time shown), the backed-up minute, and Close.
#include "player_window.h"
#include "steps.h"

#include "avi_backup/avi_writer.h"
#include "test_support/av_decode.h"
#include "test_support/backup_file.h"
#include "test_support/picture_measures.h"
#include "test_support/wait.h"
#include "xtime/zuXTime.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>

namespace desktop_test::player_steps {

using desktop::face_disabled;
using desktop::face_down;
using desktop::face_hover;
using desktop::face_normal;
using desktop::one_of;
using test_support::changed_share;
using test_support::dark_share;
using test_support::picture_in;

namespace {

// Opens a file by File: the path typed into the file dialog's name field and one Return; the player
// then asks how to show the pictures, and OK takes its first choice.
void open_file(player_window& ostrel, const fs::path& file, const std::string& step) {
    desktop::desk& person = ostrel.person();
    ostrel.click(player_file);
    ASSERT_TRUE(person.wait_dialog(step + "_file_dialog", "^Open$", ostrel.window(), answer_limit))
        << "File opens no file dialog";
    person.type(file.string());
    person.key("Return");
    ASSERT_TRUE(person.window_gone(step + "_file_opened", "^Open$", answer_limit))
        << "one Return does not open the typed file";
    ASSERT_TRUE(person.wait_dialog(step + "_display_setup", "^Display Setup$", ostrel.window(), start_limit))
        << "the file does not open";
    // The question takes neither Enter nor Escape: the keyboard's way is Tab from its first choice (where
    // the focus is as it opens) to OK, and the space bar.
    person.key("Tab");
    person.key("space");
    ASSERT_TRUE(person.window_gone(step + "_display_setup_taken", "^Display Setup$", answer_limit))
        << "Tab and space do not answer the display question";
    person.look();
}

// A picture changes from one grab of the video to the next.
bool picture_changes(player_window& ostrel, const QImage& before) {
    return test_support::wait_until(
        [&] {
            return changed_share(before, ostrel.person().grab(ostrel.video_area()), before.rect()) > 0.005;
        },
        std::chrono::seconds(2), [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
}

// The pictures of a backup file as a decoder of its own gives them, frame by frame from its start, each
// with the second of the day its clock shows.
class recorded_pictures {
public:
    explicit recorded_pictures(const fs::path& file) {
        const backup_test::bytes f = backup_test::read_file(file.string());
        const avi_backup::file_summary summary = avi_backup::summarize(file.string().c_str());
        zuXTime zone(0, summary.zone, summary.dst);
        std::vector<std::string> packets;
        std::size_t idx1_at = 0;
        for (const backup_test::chunk& c : backup_test::movi_chunks(f, idx1_at)) {
            // Video samples only ("00db" key, "00dc" inter), each a frame header and the picture.
            if ((c.id != "00db" && c.id != "00dc") || c.size <= 24 || c.data + c.size > f.size())
                continue;
            const std::uint32_t gmt = backup_test::u32(f, c.data + 12);
            SYSTEMTIME st{};
            zone.toTime(static_cast<std::int32_t>(gmt), st, zuXTime::TIME_EXACT);
            seconds_.push_back(st.wHour * 3600 + st.wMinute * 60 + st.wSecond);
            packets.emplace_back(reinterpret_cast<const char*>(f.data() + c.data + 24), c.size - 24);
        }
        pictures_ = av_test::decode_in_order("mpeg4", packets);
    }
    std::size_t size() const { return pictures_.size(); }

    // How far a grab of the video area lies from the file's nearest picture of the second it shows
    // (`second`, and the seconds beside it): the mean difference of their colours over the worst 16 x 16
    // block, the texts the player draws over the picture's top and bottom left out. Each picture is
    // brought to the grab's size as the screen brings it, by libswscale's fast bilinear scaler, so what
    // remains is what two decoders differ by; a picture decoded onto another reference is far from every
    // picture of its time.
    int distance(const QImage& grab, int second) const {
        int best = 255;
        for (std::size_t i = 0; i < pictures_.size(); ++i) {
            if (std::abs(clock_move(second, seconds_[i])) > 1 || pictures_[i].width == 0)
                continue;
            const QImage picture = as_shown(pictures_[i], grab.size());
            int worst = 0;
            for (int by = 40; by + 16 <= grab.height() - 55; by += 16)
                for (int bx = 0; bx + 16 <= grab.width(); bx += 16) {
                    int sum = 0;
                    for (int y = by; y < by + 16; ++y)
                        for (int x = bx; x < bx + 16; ++x) {
                            const QRgb a = grab.pixel(x, y), b = picture.pixel(x, y);
                            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                   std::abs(qBlue(a) - qBlue(b));
                        }
                    worst = std::max(worst, sum / (3 * 256));
                }
            best = std::min(best, worst);
        }
        return best;
    }

private:
    static QImage as_shown(const av_test::decoded_picture& p, QSize size) {
        QImage out(size, QImage::Format_RGB32);
        SwsContext* scaler =
            sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, size.width(), size.height(),
                           AV_PIX_FMT_BGR0, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        const std::size_t luma = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
        const std::uint8_t* const from[4] = {p.planes.data(), p.planes.data() + luma,
                                             p.planes.data() + luma + luma / 4, nullptr};
        const int from_strides[4] = {p.width, p.width / 2, p.width / 2, 0};
        std::uint8_t* const to[4] = {out.bits(), nullptr, nullptr, nullptr};
        const int to_strides[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};
        if (scaler == nullptr ||
            sws_scale(scaler, from, from_strides, 0, p.height, to, to_strides) != size.height())
            out.fill(Qt::black);
        sws_freeContext(scaler);
        return out;
    }

    std::vector<av_test::decoded_picture> pictures_;
    std::vector<int> seconds_;
};

// The picture on the screen is the one of its frame: paused, the clock read and the picture grabbed, held
// against the file's own decode.
void picture_is_its_frames(player_window& ostrel, const recorded_pictures& file, const std::string& step) {
    desktop::desk& person = ostrel.person();
    std::optional<player_window::clock_reading> clock;
    QImage still;
    // Paused: the picture and its clock stay from one grab to the next.
    ASSERT_TRUE(person.see(
        step, "the picture held, Pause down",
        [&](const QImage& s) {
            const QImage now = s.copy(ostrel.video_area());
            const auto read = ostrel.read_clock();
            const bool held = read && clock && read->seconds == clock->seconds && !still.isNull() &&
                              changed_share(still, now, now.rect()) == 0;
            clock = read;
            still = now;
            return held && one_of(ostrel.face(s, player_pause), {face_down});
        },
        answer_limit));
    const int distance = file.distance(still, clock->seconds);
    std::printf("[ %s ] the picture at %d s of the day lies %d from its frame's\n", step.c_str(),
                clock->seconds, distance);
    EXPECT_LE(distance, 10) << "the picture at " << clock->seconds << " s is none of its second's frames";
}

} // namespace

void start(player_window& ostrel) {
    desktop::desk& person = ostrel.person();
    ASSERT_TRUE(ostrel.start("70_player_started"));
    person.watch([&] { return ostrel.process()->ended(); });
    person.look();
    // The player as it starts: its picture black, File ready, the transport not yet.
    ASSERT_TRUE(person.see(
        "70_player_started", "the player's black picture, File ready and Play not",
        [&](const QImage& s) {
            return dark_share(s, ostrel.video_area()) > 0.95 &&
                   one_of(ostrel.face(s, player_file), {face_normal, face_hover}) &&
                   one_of(ostrel.face(s, player_play), {face_disabled});
        },
        answer_limit));
}

void play_the_live_save(player_window& ostrel, const saved_files& saved) {
    ASSERT_FALSE(saved.live.empty()) << "no live-saved file of camera 1";
    open_file(ostrel, saved.live, "71_live_save");
    if (testing::Test::HasFatalFailure())
        return;
    // The file's name holds the saving's start and end in the recorder's local time (its zone is GMT):
    // LV_Dnn_Cnn_YYMMDDhhmmss_YYMMDDhhmmss_...
    const std::string name = saved.live.filename().string();
    const auto time_in_name = [&](std::size_t at) {
        return std::stoi(name.substr(at + 6, 2)) * 3600 + std::stoi(name.substr(at + 8, 2)) * 60 +
               std::stoi(name.substr(at + 10, 2));
    };
    ostrel.saved_from = time_in_name(11);
    ostrel.saved_to = time_in_name(24);
    // It plays from its start at x 1, its clock on the picture in the recorder's time of the saving.
    const auto first = ostrel.wait_clock([](int) { return true; });
    ASSERT_TRUE(first) << "the player's clock cannot be read from its picture";
    EXPECT_TRUE(clock_move(ostrel.saved_from, first->seconds) >= -2 &&
                clock_move(first->seconds, ostrel.saved_to) >= 0)
        << "the clock shows " << first->seconds << " s of the day, the file was saved from "
        << ostrel.saved_from << " to " << ostrel.saved_to;
    // Five seconds of play: from a change of the clock to the fifth change after it.
    // Each wait goes on from the last reading of the one before.
    const auto start = ostrel.wait_clock([&](int s) { return clock_move(first->seconds, s) >= 1; },
                                         std::chrono::seconds(20), first->read);
    ASSERT_TRUE(start) << "the clock does not move";
    const auto end = ostrel.wait_clock([&](int s) { return clock_move(start->seconds, s) >= 5; },
                                       std::chrono::seconds(20), start->read);
    ASSERT_TRUE(end) << "the clock does not reach five seconds on";
    const double wall = end->at - start->at;
    const int moved = clock_move(start->seconds, end->seconds);
    EXPECT_EQ(moved, 5) << "the clock skipped a second";
    // Timed to within how often the screen was read (a busy machine reads it less often), and half a
    // second more.
    const double read_within = start->within + end->within;
    EXPECT_NEAR(wall, moved, 0.5 + read_within)
        << "at x 1 the clock moved " << moved << " s in " << wall << " s";
    EXPECT_LE(read_within, 1.0) << "the screen was read too seldom to time the clock";
    ASSERT_TRUE(ostrel.person().see(
        "72_played_5s", "a picture while playing, Play held down",
        [&](const QImage& s) { return ostrel.shows(s, player_play); }, answer_limit));
}

void fast_play(player_window& ostrel, const saved_files& saved) {
    const recorded_pictures file(saved.live);
    ASSERT_GT(file.size(), 0u) << "the live-saved file cannot be decoded";
    // From the first picture, at x 5 (the speed slider restarts play) and at x 30, paused along the way
    // or at the end: each picture is the one of its frame, never one decoded onto a picture further back.
    const struct {
        int speed_index;
        const char* step;
    } speeds[] = {{4, "72_fast_x5"}, {7, "72_fast_x30"}};
    for (const auto& sp : speeds) {
        SCOPED_TRACE(sp.step);
        ostrel.click(player_first);
        ostrel.person().look();
        ostrel.click_speed(sp.speed_index);
        ostrel.click(player_play);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ostrel.click(player_pause);
        ostrel.person().look();
        picture_is_its_frames(ostrel, file, sp.step);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Back to x 1, playing on from a second into the file.
    ostrel.click_speed(1);
    ostrel.click(player_first);
    ostrel.click(player_play);
    ostrel.person().look();
    ASSERT_TRUE(ostrel.wait_clock([&](int s) { return clock_move(ostrel.saved_from, s) >= 7; }))
        << "play at x 1 does not go on";
}

void reverse_and_step_back(player_window& ostrel) {
    desktop::desk& person = ostrel.person();
    const QRect video = ostrel.video_area();
    // Reverse: the pictures go on and the clock goes back.
    ostrel.click(player_reverse);
    person.look();
    const auto from = ostrel.wait_clock([](int) { return true; });
    ASSERT_TRUE(from);
    const auto back = ostrel.wait_clock([&](int s) { return clock_move(from->seconds, s) <= -2; });
    ASSERT_TRUE(back) << "reverse play does not take the clock back";
    ASSERT_TRUE(person.see(
        "73_reverse", "a picture while playing backwards, Reverse held down",
        [&](const QImage& s) { return ostrel.shows(s, player_reverse); }, answer_limit));
    // Pause: the clock and the picture stay.
    ostrel.click(player_pause);
    person.look();
    std::optional<player_window::clock_reading> paused;
    QImage held;
    ASSERT_TRUE(person.see(
        "74_paused", "the clock and the picture held, Pause down",
        [&](const QImage& s) {
            const auto now = ostrel.read_clock();
            const bool still = paused && now && now->seconds == paused->seconds && !held.isNull() &&
                               changed_share(held, s, video) == 0;
            paused = now;
            held = s;
            if (still)
                std::this_thread::sleep_for(std::chrono::milliseconds(300)); // and once more after a while
            return still && one_of(ostrel.face(s, player_pause), {face_down});
        },
        answer_limit));
    // Step back, press by press: each shows the picture before, the clock never goes forward, and within a
    // second's pictures it shows the second before.
    int pictures = 0;
    std::optional<player_window::clock_reading> now = paused;
    for (int press = 0; press < 60 && now && clock_move(paused->seconds, now->seconds) == 0; ++press) {
        const QImage before = person.grab(video);
        ostrel.click(player_step_back);
        person.look();
        pictures += picture_changes(ostrel, before);
        now = ostrel.read_clock();
    }
    ASSERT_TRUE(now) << "the clock cannot be read after stepping back";
    EXPECT_EQ(clock_move(paused->seconds, now->seconds), -1)
        << "stepping back does not reach the second before";
    EXPECT_GT(pictures, 0) << "stepping back shows no other picture";
    ASSERT_TRUE(person.see(
        "75_stepped_back", "a clean picture after stepping back",
        [&](const QImage& s) { return ostrel.shows(s, player_pause); }, answer_limit));
}

void step_forward_first_and_last(player_window& ostrel) {
    desktop::desk& person = ostrel.person();
    const QRect video = ostrel.video_area();
    // Step forward, press by press: each shows the next picture and the clock never goes back, until it
    // shows the next second.
    const auto from = ostrel.read_clock();
    ASSERT_TRUE(from) << "the clock cannot be read before stepping forward";
    int pictures = 0;
    std::optional<player_window::clock_reading> now = from;
    for (int press = 0; press < 60 && now && clock_move(from->seconds, now->seconds) == 0; ++press) {
        const QImage before = person.grab(video);
        ostrel.click(player_step_forward);
        person.look();
        pictures += picture_changes(ostrel, before);
        now = ostrel.read_clock();
    }
    ASSERT_TRUE(now) << "the clock cannot be read after stepping forward";
    EXPECT_EQ(clock_move(from->seconds, now->seconds), 1)
        << "stepping forward from " << from->seconds << " s shows " << now->seconds << " s";
    EXPECT_GT(pictures, 0) << "stepping forward shows no other picture";
    person.keep("75_stepped_forward");
    // To the last picture: paused there, the clock at the saving's end.
    ostrel.click(player_last);
    person.look();
    // What was seen last, for the message when the wait runs out.
    int seen_clock = -1, seen_face = -1;
    bool seen_picture = false;
    ASSERT_TRUE(person.see(
        "76_last", "the last picture, paused, its time the saving's end",
        [&](const QImage& s) {
            const auto clock = ostrel.read_clock();
            seen_clock = clock ? clock->seconds : -1;
            seen_picture = picture_in(s, video);
            seen_face = ostrel.face(s, player_pause);
            // Past the picture stepped to, at the saving's end.
            return clock && clock_move(now->seconds, clock->seconds) >= 1 &&
                   std::abs(clock_move(ostrel.saved_to, clock->seconds)) <= 2 && seen_picture &&
                   seen_face == face_down;
        },
        answer_limit))
        << "the clock shows " << seen_clock << " s of the day (the saving ended at " << ostrel.saved_to
        << ", stepping had reached " << now->seconds << "), a picture "
        << (seen_picture ? "shown" : "not shown") << ", Pause's face " << seen_face;
    std::printf("[ last ] the clock shows %d s, the saving ended at %d s\n", seen_clock, ostrel.saved_to);
    ostrel.last_picture = seen_clock;
    // To the first picture: its time the saving's start.
    ostrel.click(player_first);
    person.look();
    ASSERT_TRUE(person.see(
        "76_first", "the first picture, its time the saving's start",
        [&](const QImage& s) {
            const auto clock = ostrel.read_clock();
            seen_clock = clock ? clock->seconds : -1;
            seen_picture = picture_in(s, video);
            return clock && std::abs(clock_move(ostrel.saved_from, clock->seconds)) <= 2 && seen_picture;
        },
        answer_limit))
        << "the clock shows " << seen_clock << " s of the day (the saving started at " << ostrel.saved_from
        << "), a picture " << (seen_picture ? "shown" : "not shown");
}

void pause_at_the_end(player_window& ostrel) {
    desktop::desk& person = ostrel.person();
    const QRect video = ostrel.video_area();
    ostrel.click(player_play);
    person.look();
    ASSERT_TRUE(person.see(
        "77_playing_on", "Play held down",
        [&](const QImage& s) { return one_of(ostrel.face(s, player_play), {face_down}); }, answer_limit));
    // At the end the player pauses by itself: Pause held down, the last picture and its time stay.
    ASSERT_TRUE(person.see(
        "77_paused_at_end", "the player paused by itself at the end of the file",
        [&](const QImage& s) {
            return one_of(ostrel.face(s, player_pause), {face_down}) &&
                   one_of(ostrel.face(s, player_play), {face_normal, face_hover}) && picture_in(s, video);
        },
        picture_limit));
    const auto at_end = ostrel.read_clock();
    const QImage last = person.grab(video);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto later = ostrel.read_clock();
    ASSERT_TRUE(at_end && later) << "the clock cannot be read at the end";
    EXPECT_EQ(later->seconds, at_end->seconds) << "the clock moves at the end of the file";
    EXPECT_EQ(changed_share(last, person.grab(video), last.rect()), 0) << "the picture changes at the end";
    EXPECT_EQ(at_end->seconds, ostrel.last_picture) << "the end of play and Last show different pictures";
    EXPECT_LE(std::abs(clock_move(ostrel.saved_to, at_end->seconds)), 2)
        << "the end shows " << at_end->seconds << " s of the day, the saving ended at " << ostrel.saved_to;
}

void print_and_shot(player_window& ostrel) {
    desktop::desk& person = ostrel.person();
    const fs::path folder = ostrel.machine().save_folder();
    // Print asks where to print the picture to (a PDF file), Shot where to save it; each takes a name
    // typed with one Return.
    const struct {
        std::uint16_t button;
        const char* title;
        const char* step;
        const char* typed;
        const char* written;
    } asks[] = {{player_print, "^Print$", "80_print", "player_print", "player_print.pdf"},
                {player_shot, "^Save As$", "81_shot", "player_shot", "player_shot.bmp"}};
    for (const auto& a : asks) {
        ostrel.click(a.button);
        ASSERT_TRUE(person.wait_dialog(a.step, a.title, ostrel.window(), answer_limit));
        person.type((folder / a.typed).string());
        person.key("Return");
        ASSERT_TRUE(person.window_gone(std::string(a.step) + "_saved", a.title, answer_limit))
            << "one Return does not take the name";
        std::error_code e;
        ASSERT_TRUE(person.wait(
            std::string(a.step) + "_saved", std::string(a.written) + " written",
            [&] { return fs::file_size(folder / a.written, e) > 0 && !e; }, answer_limit));
    }
}

namespace {

// Where the position slider's thumb and the clock on the picture settle after a click, read twice alike.
struct slider_and_clock {
    int thumb = 0;
    int clock = 0;
};
std::optional<slider_and_clock> settled(player_window& ostrel, const std::string& step) {
    std::optional<slider_and_clock> last, got;
    ostrel.person().see(
        step, "the slider's thumb and the picture's clock settled",
        [&](const QImage& s) {
            const auto thumb = ostrel.thumb_x(s);
            const auto clock = ostrel.read_clock();
            const std::optional<slider_and_clock> now =
                thumb && clock ? std::optional(slider_and_clock{*thumb, clock->seconds}) : std::nullopt;
            if (now && last && now->thumb == last->thumb && now->clock == last->clock)
                got = now;
            last = now;
            return got.has_value();
        },
        answer_limit);
    return got;
}

// Paused, a click on the position slider moves its thumb to a time, and the picture shown is that time's:
// the time the thumb stands for (the thumb's places at the first and the last picture, told by |< and >|,
// give the slider's scale) is the clock on the picture.
void paused_jumps(player_window& ostrel) {
    desktop::desk& person = ostrel.person();
    ostrel.click(player_pause);
    ostrel.click(player_first);
    person.look();
    const auto first = settled(ostrel, "84_first");
    ASSERT_TRUE(first) << "the thumb or the clock cannot be read at the first picture";
    ostrel.click(player_last);
    person.look();
    const auto last = settled(ostrel, "84_last");
    ASSERT_TRUE(last) << "the thumb or the clock cannot be read at the last picture";
    const int span = clock_move(first->clock, last->clock);
    ASSERT_GT(span, 4);
    ASSERT_GT(last->thumb, first->thumb);
    const QRect track = ostrel.track(player_position_track);
    for (int percent : {40, 70}) {
        SCOPED_TRACE(percent);
        person.click(QPoint(track.left() + track.width() * percent / 100, track.center().y()));
        person.look();
        const auto at = settled(ostrel, "84_jump_" + std::to_string(percent));
        ASSERT_TRUE(at) << "the thumb or the clock cannot be read after the jump";
        const double thumb_time =
            static_cast<double>(at->thumb - first->thumb) * span / (last->thumb - first->thumb);
        EXPECT_NEAR(clock_move(first->clock, at->clock), thumb_time, 0.5)
            << "the picture shows " << at->clock << " s of the day, the slider " << first->clock + thumb_time;
    }
    person.keep("84_paused_jumps");
}

} // namespace

void window_buttons(player_window& ostrel) {
    desktop::desk& person = ostrel.person();
    // The watermark button is not shown in this edition: nothing for a person to press.
    EXPECT_EQ(ostrel.face(person.grab(), player_watermark), -1) << "the watermark button shows";
    // Maximize: the picture fills the screen; a double click on it brings the window back, the paused
    // picture drawn again at its size with its date and time.
    const QRect screen(0, 0, desktop::x_desktop::width, desktop::x_desktop::height);
    const QImage paused = person.grab(ostrel.video_area());
    ostrel.click(player_maximize);
    person.look();
    ASSERT_TRUE(person.wait(
        "82_maximized", "the player's window covering the screen",
        [&] {
            const auto now = ostrel.window_now();
            return now && now->width() == screen.width();
        },
        answer_limit));
    ASSERT_TRUE(person.see(
        "82_maximized", "the picture over the screen",
        [&](const QImage& s) { return picture_in(s, screen.adjusted(100, 100, -100, -100)); }, answer_limit));
    person.click(screen.center(), 2);
    person.look();
    ASSERT_TRUE(person.wait(
        "82_restored", "the player's window back at its size",
        [&] {
            const auto now = ostrel.window_now();
            return now && now->size() == ostrel.window().size();
        },
        answer_limit));
    ASSERT_TRUE(person.see(
        "82_restored", "the paused picture as it was before Max",
        [&](const QImage& s) {
            return changed_share(paused, s.copy(ostrel.video_area()), paused.rect()) < 0.01;
        },
        answer_limit))
        << "the picture is not drawn again at the window's size";
    // Minimize: the window goes, and the window manager's key for the next window brings it back.
    ostrel.click(player_minimize);
    person.look();
    ASSERT_TRUE(person.wait(
        "83_minimized", "the player's window minimized", [&] { return !ostrel.window_now().has_value(); },
        answer_limit));
    person.keep("83_minimized");
    person.key("alt+Tab");
    ASSERT_TRUE(person.wait(
        "83_restored", "the player's window back", [&] { return ostrel.window_now() == ostrel.window(); },
        answer_limit));
    person.look();
    ASSERT_TRUE(person.see(
        "83_restored", "the player's window drawn again",
        [&](const QImage& s) {
            return picture_in(s, ostrel.video_area()) && one_of(ostrel.face(s, player_file), {face_normal});
        },
        answer_limit));
    paused_jumps(ostrel);
}

void play_the_backup(player_window& ostrel, const saved_files& saved) {
    ASSERT_FALSE(saved.backup.empty()) << "no backup file";
    open_file(ostrel, saved.backup, "78_backup");
    if (testing::Test::HasFatalFailure())
        return;
    // The backed-up minute plays: its clock in the recorder's time of that minute, moving.
    const auto first = ostrel.wait_clock([](int) { return true; });
    ASSERT_TRUE(first) << "the player's clock cannot be read from the backup's picture";
    const int into = clock_move(saved.backup_from, first->seconds);
    EXPECT_TRUE(into >= 0 && into <= 60)
        << "the backup shows " << first->seconds << " s of the day, the backed-up minute starts at "
        << saved.backup_from;
    ASSERT_TRUE(ostrel.wait_clock([&](int s) { return clock_move(first->seconds, s) >= 2; }))
        << "the backup's clock does not move";
    ASSERT_TRUE(ostrel.person().see(
        "79_backup_playing", "a picture of the backup, Play held down",
        [&](const QImage& s) { return ostrel.shows(s, player_play); }, answer_limit));
}

void close(player_window& ostrel) {
    desktop::desk& person = ostrel.person();
    ostrel.click(player_close);
    person.watch({});
    const std::optional<int> status = ostrel.process()->wait_for_exit(start_limit);
    ASSERT_TRUE(status.has_value()) << "Close does not end the player";
    EXPECT_EQ(*status, 0) << ostrel.process()->err_tail();
    EXPECT_FALSE(ostrel.window_now());
    person.keep("85_player_closed");
}

} // namespace desktop_test::player_steps
