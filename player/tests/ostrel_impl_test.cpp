// The controller with the real engine on generated files: one picture per step, the paused notice
// around stepping backward, seeking outside the span, pause when stopped, and the end of the file
// reached many times without a deadlock.
#include "ostrel_impl.h"
#include "manual_clock.h"
#include "media/sound_device.h"
#include "ostrel_rig.h"

#include "test_support/wait.h"
#include "win/thread.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

std::vector<MSG>* g_seen = nullptr;

LRESULT recording_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (g_seen && (m == WM_PLAYER_PAUSED || m == WM_PLAYER_FRAME_TIME))
        g_seen->push_back(MSG{h, m, w, l, 0, {}});
    return DefWindowProc(h, m, w, l);
}

class OstrelImpl : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = recording_proc;
            wc.lpszClassName = u"ostrel_impl_test";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        window = CreateWindowEx(0, u"ostrel_impl_test", u"w", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        g_seen = &seen;
        impl = std::make_unique<ostrel_impl>();
        ASSERT_TRUE(impl->attach(window));
    }
    void TearDown() override {
        impl.reset();
        g_seen = nullptr;
        DestroyWindow(window);
    }
    void open(int seconds = 3) {
        const std::string path = folder.backup("f" + std::to_string(files++) + ".avi", seconds);
        const std::u16string w(path.begin(), path.end());
        ASSERT_TRUE(impl->open_file(w.c_str()));
    }
    void pump() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    int count(UINT m) const {
        int n = 0;
        for (const MSG& x : seen)
            n += x.message == m;
        return n;
    }
    ostrel_folder folder{company_config(0)};
    HWND window = nullptr;
    std::vector<MSG> seen;
    std::unique_ptr<ostrel_impl> impl;
    int files = 0;
};

TEST_F(OstrelImpl, NothingWithoutAFile) {
    EXPECT_EQ(impl->play_from_time(0, 1, 1), 0);
    EXPECT_EQ(impl->step_forward(), 0);
    EXPECT_EQ(impl->seek_to_time(5), 0);
    EXPECT_EQ(impl->go_first(), 0);
    EXPECT_EQ(impl->segment_count(), 0);
    index_segment s{};
    EXPECT_FALSE(impl->segment_at(0, s));
}

TEST_F(OstrelImpl, EachStepForwardShowsExactlyOnePicture) {
    open();
    for (int press = 1; press <= 4; ++press) {
        SCOPED_TRACE(press);
        ASSERT_EQ(impl->step_forward(), 1);
        EXPECT_EQ(impl->frames_shown(), press);
        EXPECT_EQ(impl->engine_state(), playback_engine::step_forward);
        EXPECT_FALSE(impl->playing()) << "the display side stays stopped while stepping";
    }
}

TEST_F(OstrelImpl, StepBackwardWhilePlayingPausesFirst) {
    open();
    impl->go_first();
    impl->play_from_time(impl->current_seconds(), 1, 1);
    ASSERT_TRUE(test_support::wait_until([&] { return impl->frames_shown() > 5; }));
    seen.clear();
    ASSERT_EQ(impl->step_backward(), 1);
    ASSERT_GE(count(WM_PLAYER_PAUSED), 1) << "the pause is told before the backward steps";
    EXPECT_EQ(seen.front().message, static_cast<UINT>(WM_PLAYER_PAUSED));
    EXPECT_EQ(impl->engine_state(), playback_engine::step_backward);
    const std::int32_t paused_at = static_cast<std::int32_t>(seen.front().wParam);
    EXPECT_LE(impl->current_seconds(), paused_at) << "backward from where it was";
}

TEST_F(OstrelImpl, SeekOutsideTheSpanPostsNothingAndPauseWhenStopped) {
    open();
    index_segment s{};
    ASSERT_TRUE(impl->segment_at(0, s));
    seen.clear();
    EXPECT_EQ(impl->seek_to_time(static_cast<std::int32_t>(s.last_second + 100)), 1);
    pump();
    EXPECT_EQ(count(WM_PLAYER_FRAME_TIME), 0);
    EXPECT_EQ(impl->seek_to_time(static_cast<std::int32_t>(s.first_second + 1)), 1);
    pump();
    EXPECT_EQ(count(WM_PLAYER_FRAME_TIME), 1);

    seen.clear();
    impl->pause(false);
    EXPECT_EQ(count(WM_PLAYER_PAUSED), 0);
    impl->pause(true);
    EXPECT_EQ(count(WM_PLAYER_PAUSED), 1) << "asked for, and the position is above 0";
}

// A second file opened while the first plays forward: the playback thread, which reads the window
// its drift notices go to, has stopped before that window is given again (a race under
// ThreadSanitizer otherwise); the new file's time zone reaches the controller's time object and
// the video window's clock, which then takes the new file's pictures. The playback thread's clock
// moves only with its own sleeps and no sound is heard, so it notices a drift every second.
TEST_F(OstrelImpl, ASecondFileOpensDuringForwardPlayWithItsTimeZone) {
    const auto device = std::make_shared<media::scripted_sound_device>();
    device->refuse_opens(true);
    const auto previous = media::use_sound_device(device);
    manual_clock clock;
    clock.now = 1000000;
    impl = std::make_unique<ostrel_impl>(clock);
    ostrel_impl* const controller = impl.get();
    clock.drives = [controller] { return GetCurrentThreadId() == controller->engine().playback_thread_id(); };
    clock.hold = [controller] { return controller->picture_waiting(); }; // time runs while a picture shows
    ASSERT_TRUE(impl->attach(window));
    HWND area = CreateWindowEx(0, WC_STATIC, u"", WS_CHILD | WS_VISIBLE, 0, 0, 352, 240, window, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(impl->create_video_window(area));
    struct file {
        std::int32_t zone, dst;
    };
    const file files[] = {{29, 0}, {8, 1}};
    for (const file& f : files) {
        SCOPED_TRACE(f.zone);
        backup_gen::options o;
        o.seconds = 30;
        o.zone = f.zone;
        o.dst = f.dst;
        const std::string path = folder.backup("zone" + std::to_string(f.zone) + ".avi", o);
        const std::u16string w(path.begin(), path.end());
        const int drift_before = impl->engine().drift_notices();
        ASSERT_TRUE(impl->open_file(w.c_str()));
        _sDVR_TIMEZONE tz{};
        impl->time().getTimezone(tz);
        EXPECT_EQ(tz.timezone, f.zone);
        EXPECT_EQ(tz.dst, f.dst);
        const _sDVR_TIMEZONE shown = impl->video_window()->clock_timezone();
        EXPECT_EQ(shown.timezone, f.zone);
        EXPECT_EQ(shown.dst, f.dst);

        impl->go_first();
        const int frames = impl->frames_shown();
        ASSERT_EQ(impl->play_from_time(impl->current_seconds(), 1, 1), 1);
        ASSERT_TRUE(test_support::wait_until([&] {
            return impl->frames_shown() > frames + 3 && impl->engine().drift_notices() > drift_before;
        })) << "the playback thread looked at its drift window: "
            << impl->frames_shown() - frames << " " << impl->engine().drift_notices() - drift_before;
        index_segment s{};
        ASSERT_TRUE(impl->segment_at(0, s));
        const std::int32_t drawn = impl->video_window()->clock_time();
        EXPECT_GE(drawn, static_cast<std::int32_t>(s.first_second));
        EXPECT_LE(drawn, static_cast<std::int32_t>(s.last_second));
    }
    impl.reset();
    media::use_sound_device(previous);
}

// What the video window shows, read back: the picture with its on-screen texts.
std::vector<BYTE> shown_picture(ostrel_impl& impl) {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    EXPECT_TRUE(impl.capture_picture(info, bits));
    return bits;
}

// Each step shows the picture beside the one on the screen, either way and after a change of way;
// steps back show what steps forward showed for the same frames (MPEG-4 delta frames decoded from
// their group's key frame, not onto a later picture), and a jump while paused puts the picture of
// the new place on the screen: by time, the first picture of that time.
TEST_F(OstrelImpl, StepsBackShowTheForwardPicturesAndAJumpWhilePausedShowsItsPicture) {
    HWND area = CreateWindowEx(0, WC_STATIC, u"", WS_CHILD | WS_VISIBLE, 0, 0, 352, 240, window, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(impl->create_video_window(area));
    backup_gen::options o;
    o.payload = backup_gen::payload_kind::mpeg4;
    o.fps = 10;
    o.key_every = 10;
    o.seconds = 3;
    o.audio = false;
    const std::string path = folder.backup("steps.avi", o);
    const std::u16string w(path.begin(), path.end());
    ASSERT_TRUE(impl->open_file(w.c_str()));
    ASSERT_EQ(impl->go_first(), 1);

    // Frame 0 as the jump shows it, then frames 1 to 24, one a press.
    std::vector<std::vector<BYTE>> forward{shown_picture(*impl)};
    const int shown = impl->frames_shown();
    for (int press = 1; press < 25; ++press) {
        ASSERT_EQ(impl->step_forward(), 1);
        ASSERT_EQ(impl->frames_shown(), shown + press);
        forward.push_back(shown_picture(*impl));
    }
    ASSERT_NE(forward[19], forward[20]);
    // Stepping back starts at the picture before the one shown (frame 23), then goes on back into
    // the group before it; stepping forward again goes on from there.
    struct press {
        bool backward;
        int frame;
    };
    for (const press p : {press{true, 23}, press{true, 22}, press{true, 21}, press{true, 20}, press{true, 19},
                          press{true, 18}, press{false, 19}, press{false, 20}, press{false, 21},
                          press{true, 20}, press{true, 19}}) {
        SCOPED_TRACE(testing::Message() << (p.backward ? "back to " : "forward to ") << p.frame);
        ASSERT_EQ(p.backward ? impl->step_backward() : impl->step_forward(), 1);
        EXPECT_TRUE(shown_picture(*impl) == forward[static_cast<std::size_t>(p.frame)])
            << "not the picture of that frame";
    }

    // Paused at frame 19; jumps to the first picture, and by time to the first picture of second 2 (the
    // seek lands on the key frame of second 1 before it).
    impl->pause(false);
    struct jump {
        const char* name;
        std::function<int()> act;
        std::size_t frame;
    };
    const jump jumps[] = {
        {"first", [&] { return impl->go_first(); }, 0},
        {"second 2", [&] { return impl->seek_to_time(static_cast<std::int32_t>(o.start + 2)); }, 20},
    };
    for (const jump& j : jumps) {
        SCOPED_TRACE(j.name);
        ASSERT_EQ(j.act(), 1);
        EXPECT_EQ(impl->engine_state(), playback_engine::stopped);
        EXPECT_TRUE(shown_picture(*impl) == forward[j.frame]) << "the picture of the new place";
    }
    // The steps go on from the picture the jump showed.
    ASSERT_EQ(impl->step_forward(), 1);
    EXPECT_TRUE(shown_picture(*impl) == forward[21]) << "the picture after the first one of second 2";
    ASSERT_EQ(impl->step_backward(), 1);
    EXPECT_TRUE(shown_picture(*impl) == forward[20]);
}

TEST_F(OstrelImpl, TheEndOfTheFileIsToldWithoutADeadlock) {
    // One MPEG-4 picture without sound: each round is little more than starting and joining the
    // threads, so the end of the file is met many times over.
    backup_gen::options o;
    o.payload = backup_gen::payload_kind::mpeg4;
    o.seconds = 1;
    o.fps = 1;
    o.audio = false;
    const std::string path = folder.backup("one_picture.avi", o);
    const std::u16string w(path.begin(), path.end());
    ASSERT_TRUE(impl->open_file(w.c_str()));
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        seen.clear();
        const int shown = impl->frames_shown();
        impl->go_first();
        // Ten samples a picture: the pictures' times run ahead of the clock and wait for it.
        ASSERT_EQ(impl->play_from_time(impl->current_seconds(), 1, 10), 1);
        // The playback thread ends by itself while this thread handles no message: its notice
        // does not wait for this thread.
        const bool ended_alone = test_support::wait_until([&] { return !impl->engine().is_playing(); });
        ASSERT_TRUE(test_support::wait_until([&] { return count(WM_PLAYER_PAUSED) > 0; },
                                             test_support::default_wait_limit,
                                             [] { QApplication::processEvents(); }));
        ASSERT_TRUE(ended_alone) << "the playback thread waited for the window at the end";
        EXPECT_GT(impl->frames_shown(), shown) << "the display thread showed the picture first";
        impl->pause(false); // joins the ended playback thread and the display side
        EXPECT_FALSE(impl->playing());
    }
}

} // namespace
