// The player at rest costs nothing: at the end of a file and paused in the middle of one, the
// process uses (almost) no processor time while its window stays open, its threads waiting for
// something to do rather than looking again and again.
#include "ostrel_panel.h"
#include "ostrel_panel_fixture.h"
#include "ostrel_rig.h"
#include "display_setup.h"

#include "media/sound_device.h"
#include "ui/testing/driver.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

using ui::testing::driver;

// Processor seconds of the whole process (every thread) so far.
double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Processor seconds the process uses while the user-interface thread waits in its event loop for
// two seconds, as the program waits for the next thing a person does.
double cpu_over_two_seconds() {
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    const double before = process_cpu_seconds();
    loop.exec();
    return process_cpu_seconds() - before;
}

class OstrelIdle : public ostrel_panel_fixture {
protected:
    // A sound device without a clock of its own (the stand-in for a sound card ticks every 10 ms
    // while a stream is open): what is measured is the player's own threads.
    void SetUp() override { previous = media::use_sound_device(device); }
    void TearDown() override {
        ostrel_panel_fixture::TearDown();
        media::use_sound_device(previous);
    }
    // Opens a 3-second MPEG-4 file of ten pictures a second as the command line does; it plays.
    void play_three_seconds() {
        backup_gen::options o;
        o.payload = backup_gen::payload_kind::mpeg4;
        o.fps = 10;
        o.seconds = 3;
        open_and_play(o);
    }
    // Well above what waiting threads cost, far below one thread looking every millisecond.
    static constexpr double bound = 0.1;

    std::shared_ptr<media::scripted_sound_device> device = std::make_shared<media::scripted_sound_device>();
    std::shared_ptr<media::sound_device> previous;
};

TEST_F(OstrelIdle, AtTheEndOfAFileThePlayerWaits) {
    play_three_seconds();
    // The playback thread has ended, the pause it told has been handled.
    pump_until([&] {
        return !window->controller().engine().is_playing() && window->button(1003)->get_checked() != 0;
    });
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const double cpu = cpu_over_two_seconds();
    EXPECT_LT(cpu, bound) << "processor seconds over two seconds at the end of the file";
    driver::grab(window->m_hWnd, "ostrel_panel_end_of_file");
}

TEST_F(OstrelIdle, PausedInTheMiddleOfAFileThePlayerWaits) {
    play_three_seconds();
    driver::click(window->button(1003)->m_hWnd);
    pump_until([&] { return !window->controller().playing(); });
    const double cpu = cpu_over_two_seconds();
    EXPECT_LT(cpu, bound) << "processor seconds over two seconds paused";
}

} // namespace
