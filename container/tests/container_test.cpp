#include "container_dlg.h"
#include "instance_bell.h"

#include "sarnex/ids.h"
#include "test_support/child_process.h"
#include "test_support/pump.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include "com/host.h"
#include "com/registry.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "ui/window.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <future>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using log_fn = std::vector<std::string>* (*)();
using fire_fn = bool (*)(DISPID, const std::vector<LONG>*);

// A box a module opens over the window and that nobody answers (a list of saved files, a recorder's
// recovery countdown): it ends only as its loop is ended.
constexpr UINT IDD_UNANSWERED_BOX = 9301;
const ui::dialog_template_registration unanswered_box{{IDD_UNANSWERED_BOX,
                                                       WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                                       0,
                                                       0,
                                                       0,
                                                       160,
                                                       60,
                                                       u"Saved files",
                                                       u"MS Shell Dlg",
                                                       8,
                                                       {}}};

INT_PTR unanswered_proc(HWND, UINT m, WPARAM, LPARAM) {
    return m == WM_INITDIALOG;
}

const std::string clsid_key =
    std::string(com::classes_root) + "\\CLSID\\" + com::guid_to_string(app::CLSID_sarnex);

// Runs `then` once the caption press the window posted itself was taken from its queue: the drag it
// starts runs then, as the system's posted messages come before later input.
void once_drag_asked(HWND dlg, std::function<void()> then) {
    auto* wait = new QTimer;
    QObject::connect(wait, &QTimer::timeout, [wait, dlg, then] {
        MSG asked{};
        if (PeekMessage(&asked, dlg, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_NOREMOVE))
            return;
        wait->stop();
        wait->deleteLater();
        then();
    });
    wait->start(1);
}

// The container's dialog over a recording control registered under the application control's CLSID.
class container_test : public ::testing::Test {
protected:
    void SetUp() override {
        com::set_registry_path(folder_.path() + "/registry");
        ASSERT_TRUE(com::update_registry([](com::registry& r) {
            r.set_value(clsid_key + "\\InprocServer32", "", RECORDING_CONTROL);
            return true;
        }));
        module_ = ::dlopen(RECORDING_CONTROL, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << ::dlerror();
        log_ = reinterpret_cast<log_fn>(::dlsym(module_, "recording_control_log"))();
        fire_ = reinterpret_cast<fire_fn>(::dlsym(module_, "recording_control_fire"));
        log_->clear();
        folder_.put("config.ini", "[FILENAME]\nDURV_FILENAME=Night desk\n");
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::darkBlue);
        ASSERT_TRUE(icon.save(QString::fromStdString(folder_ / "durv.ico"), "ICO"));
    }
    void TearDown() override {
        ui::set_monitors({});
        com::set_registry_path({});
    }
    void fire(DISPID id, std::vector<LONG> args = {}) { ASSERT_TRUE(fire_(id, &args)); }
    std::vector<std::string> calls_of(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : *log_)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
    // Runs the dialog modally with `script` inside its loop; answers its result.
    INT_PTR run(std::function<void(CContainerDlg&, HWND)> script) {
        CContainerDlg dlg(folder_.path() + "/");
        driver_.on_dialog(IDD_CONTAINER_DIALOG, [&](HWND h) { script(dlg, h); });
        return dlg.DoModal();
    }

    test_support::temp_folder folder_{"durvel_dlg"};
    ui::testing::driver driver_;
    void* module_ = nullptr; // stays loaded for the process
    std::vector<std::string>* log_ = nullptr;
    fire_fn fire_ = nullptr;
};

TEST_F(container_test, StartsTheControlInOrderAndEndsOnlyByItsQuit) {
    const INT_PTR result = run([&](CContainerDlg&, HWND dlg) {
        char cwd[4096] = {};
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(*log_, (std::vector<std::string>{
                             "extent 12462x8334", // the dialog's data is the control's stream
                             "put 1000 0",
                             "put 1001 '.\\durv.skn'",
                             "put 1002 'Ostrel.exe'",
                             "call 2000 null",
                             "put 1001 '" + std::string(cwd) + "/durv.skn'",
                         }));
        RECT r{};
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, 800);
        EXPECT_EQ(r.bottom, 600);
        GetWindowRect(GetDlgItem(dlg, IDC_SARNEX), &r);
        EXPECT_EQ(r.right - r.left, 800) << "the control fills the window";
        EXPECT_EQ(ui::testing::driver::text(dlg), u"Night desk");
        EXPECT_NE(SendMessage(dlg, WM_GETICON, ICON_BIG, 0), 0);
        EXPECT_EQ(SendMessage(dlg, WM_GETICON, ICON_BIG, 0), SendMessage(dlg, WM_GETICON, ICON_SMALL, 0));

        log_->clear();
        for (int key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space})
            ui::testing::driver::press_key(dlg, key);
        EXPECT_EQ(*log_, (std::vector<std::string>{"call 2003 0 0 13 0", "call 2003 0 0 27 0",
                                                   "call 2003 0 0 32 0"}));
        SendMessage(dlg, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindowVisible(dlg)) << "the close command does nothing";
        log_->clear();
        fire(app::dispid_dvrOnFinish);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(*log_, std::vector<std::string>{"call 2001 &long"}) << "the window's end stops the control";
}

// The control's quit answered while a box is open over the window (the program's Exit pressed over the
// saved files' list): the box's loop ends with it and the window ends at once, instead of the window's
// loop waiting under the box until someone answers it, past the bound of the program's end.
TEST_F(container_test, TheControlsQuitOverAnOpenBoxEndsTheBoxAndTheWindow) {
    // A program asked to end stays so: the test runs in a process of its own.
    constexpr char inside[] = "DURVEL_CONTAINER_QUIT_OVER_A_BOX";
    if (!std::getenv(inside)) {
        int status = -1;
        const std::string said = test_support::run_program(
            {test_support::own_program(),
             "--gtest_filter=container_test.TheControlsQuitOverAnOpenBoxEndsTheBoxAndTheWindow"},
            test_support::environment_options({std::string(inside) + "=1", "QT_QPA_PLATFORM=offscreen"}),
            &status, std::chrono::seconds(60));
        EXPECT_EQ(status, 0) << said;
        return;
    }
    std::optional<std::chrono::steady_clock::time_point> quit;
    std::chrono::steady_clock::duration box_open_after_quit{};
    bool left_by_hand = false;
    const INT_PTR result = run([&](CContainerDlg&, HWND dlg) {
        driver_.on_dialog(IDD_UNANSWERED_BOX, [&](HWND box) {
            fire(app::dispid_dvrOnFinish);
            quit = std::chrono::steady_clock::now();
            // Should the box stay, it is ended by hand after a while, so the test ends and tells.
            QTimer::singleShot(5000, [&, box] {
                if (IsWindow(box)) {
                    left_by_hand = true;
                    EndDialog(box, IDCANCEL);
                }
            });
        });
        DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_UNANSWERED_BOX), dlg, unanswered_proc, 0);
        if (quit)
            box_open_after_quit = std::chrono::steady_clock::now() - *quit;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(left_by_hand) << "the box stayed open after the quit";
    ASSERT_TRUE(quit.has_value()) << "the box was not shown";
    EXPECT_LT(box_open_after_quit, std::chrono::seconds(1));
    EXPECT_EQ(calls_of("call 2001"), std::vector<std::string>{"call 2001 &long"}) << "the control is stopped";
}

TEST_F(container_test, SnapsToTheEdgesOfTheMaximisedArea) {
    // The work area is what a maximised window fills: the panel at the bottom is left out.
    ui::set_monitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
    run([&](CContainerDlg& c, HWND dlg) {
        struct row {
            int x, y, left, top;
        };
        // Past the edges and their margins the window stays on the work area: it has no caption to be
        // dragged back by.
        const row rows[] = {
            {5, 200, 0, 200},       {-10, 200, 0, 200},      {11, 200, 11, 200},     {-11, 200, 0, 200},
            {1129, 200, 1120, 200}, {1110, 200, 1120, 200},  {1109, 200, 1109, 200}, {1131, 200, 1120, 200},
            {300, 9, 300, 0},       {300, -10, 300, 0},      {300, 11, 300, 11},     {300, 449, 300, 440},
            {300, 430, 300, 440},   {300, 429, 300, 429},    {300, 451, 300, 440},   {3, 445, 0, 440},
            {-235, -68, 0, 0},      {5000, 3000, 1120, 440},
        };
        for (const row& r : rows) {
            SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
            SetWindowPos(dlg, nullptr, r.x, r.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            RECT now{};
            GetWindowRect(dlg, &now);
            EXPECT_EQ(now.left, r.left);
            EXPECT_EQ(now.top, r.top);
            EXPECT_EQ(now.right - now.left, 800);
        }
        c.finish();
    });
}

TEST_F(container_test, DragsByTheControlsMouseEventsOutsideFullScreen) {
    run([&](CContainerDlg& c, HWND dlg) {
        SetWindowPos(dlg, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        QWindow* window = ui::view_of(dlg)->windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint start = window->mapToGlobal(QPoint(50, 40));
        auto move_to = [window](QPoint global) { QTest::mouseMove(window, global - window->position()); };

        // The person presses on the control, which tells the container `message`, and moves the pointer
        // along `path` (from the press) before letting go; the drag the container asks for runs first.
        const auto press_and_move = [&](LONG message, std::vector<QPoint> path) {
            QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 40));
            fire(app::dispid_dvrOnMouseEvent, {message, 1, 0x00280032});
            bool done = false;
            once_drag_asked(dlg, [&] {
                for (const QPoint& p : path)
                    move_to(start + p);
                QTest::mouseRelease(window, Qt::LeftButton, {}, start + path.back() - window->position());
                done = true;
            });
            return test_support::wait_until([&] { return done; }, std::chrono::seconds(20),
                                            [] { QCoreApplication::processEvents(); });
        };

        // Only a press starts a drag: a move, a release or a double click seen while the button is held
        // starts none.
        for (const LONG message : {0x0200, 0x0202, 0x0203}) {
            SCOPED_TRACE(message);
            ASSERT_TRUE(press_and_move(message, {QPoint(30, 20)}));
            RECT still{};
            GetWindowRect(dlg, &still);
            EXPECT_EQ(still.left, 100);
            EXPECT_EQ(still.top, 100);
        }

        log_->clear();
        ASSERT_TRUE(press_and_move(0x0201, {QPoint(30, 20), QPoint(200, 5)}));
        RECT r{};
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.left, 300);
        EXPECT_EQ(r.top, 105);
        EXPECT_EQ(calls_of("call 2016"),
                  (std::vector<std::string>{"call 2016 130 930 120 720", "call 2016 300 1100 105 705"}))
            << "each step reports left, right, top, bottom";

        // In full screen a mouse event starts no drag and size changes get no default processing.
        fire(app::dispid_dvrOnChangeMode, {1025, 2, 0});
        EXPECT_TRUE(c.full_screen());
        log_->clear();
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(50, 40));
        fire(app::dispid_dvrOnMouseEvent, {0x0201, 1, 0});
        test_support::pump_messages();
        QTest::mouseMove(window, QPoint(90, 90));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(90, 90));
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.left, 300);
        EXPECT_TRUE(calls_of("call 2016").empty());
        fire(app::dispid_dvrOnChangeMode, {1025, 0, 0});
        EXPECT_FALSE(c.full_screen());
        c.finish();
    });
}

TEST(container_snap, APlaceIsKeptOnTheScreen) {
    struct row {
        POINT in;
        POINT out;
    };
    const SIZE window{800, 600};
    const RECT work{0, 30, 1920, 1080};
    const row rows[] = {
        {{500, 300}, {500, 300}}, {{-1, 300}, {0, 300}},  {{1121, 300}, {1120, 300}},  {{500, 29}, {500, 30}},
        {{500, 481}, {500, 480}}, {{-235, -68}, {0, 30}}, {{5000, 5000}, {1120, 480}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.in.x << "," << r.in.y);
        const POINT p = keep_on_screen(r.in, window, work);
        EXPECT_EQ(p.x, r.out.x);
        EXPECT_EQ(p.y, r.out.y);
    }
    // A window larger than the area keeps its top-left corner there.
    const POINT big = keep_on_screen(POINT{-50, 700}, SIZE{2000, 1200}, work);
    EXPECT_EQ(big.x, 0);
    EXPECT_EQ(big.y, 30);
}

TEST(container_snap, EdgeSnappingAsATable) {
    struct row {
        POINT in;
        POINT out;
    };
    const SIZE window{800, 600}, screen{1920, 1080};
    const row rows[] = {
        {{10, 10}, {0, 0}},         {{-10, -10}, {0, 0}},       {{11, 11}, {11, 11}},
        {{1130, 490}, {1120, 480}}, {{1110, 470}, {1120, 480}}, {{1131, 491}, {1131, 491}},
        {{1109, 469}, {1109, 469}}, {{500, 300}, {500, 300}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.in.x << "," << r.in.y);
        const POINT p = snap_to_screen(r.in, window, screen);
        EXPECT_EQ(p.x, r.out.x);
        EXPECT_EQ(p.y, r.out.y);
    }
}

} // namespace

namespace {

// A running instance whose window does not answer its doorbell (its UI thread is held), and more second
// starts than the doorbell's queue of callers holds: each start gives up within its wait, told that the
// window could not be reached, instead of waiting for a place in the queue for as long as the window
// stays held.
TEST(container_bell, SecondStartsGiveUpWithinTheirWaitWhenTheWindowDoesNotAnswer) {
    const std::string name = "bell-test-" + std::to_string(::getpid());
    std::optional<instance_bell> bell(std::in_place, name, [] {});
    ASSERT_TRUE(bell->listening());
    std::vector<std::future<bool>> starts;
    for (int i = 0; i < 12; ++i)
        starts.push_back(std::async(std::launch::async, [&name] {
            return instance_bell::ring_running(name, std::chrono::milliseconds(500));
        }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int held = 0;
    for (auto& start : starts)
        held += start.wait_until(until) == std::future_status::ready ? 0 : 1;
    bell.reset(); // the instance ends: whatever still waits gives up now
    EXPECT_EQ(held, 0) << "second starts still waiting 10 s after a ring of 0.5 s";
    for (auto& start : starts)
        EXPECT_FALSE(start.get()) << "no window answered";
}

// Two starts at once: the second finds the lock held while the first has yet to open its doorbell. It
// rings within its wait, and the first, once it listens, answers.
TEST(container_bell, ASecondStartWhileTheFirstIsStartingIsAnswered) {
    const std::string name = "bell-start-" + std::to_string(::getpid());
    auto second = std::async(std::launch::async,
                             [&name] { return instance_bell::ring_running(name, std::chrono::seconds(5)); });
    QTest::qWait(300); // the first is still starting
    int rung = 0;
    const instance_bell first(name, [&rung] { ++rung; });
    ASSERT_TRUE(first.listening());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (second.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(second.get()) << "the second start was not answered";
    EXPECT_EQ(rung, 1);
}

} // namespace
