// Ending the program by a signal from whatever runs: SIGTERM raised for real while a message box is up
// over a modal dialog nested in another. Every loop ends (the box as closed without a button, the
// dialogs without a result), the program's own end runs, and later boxes, dialogs and file dialogs end
// at once. A program asked to end stays so, so the test runs in a process of its own. A program whose
// UI thread is held ends at a second signal.
#include "ui/commdlg.h"
#include "ui/dialog.h"
#include "ui/quit.h"

#include "test_support/child_process.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

constexpr UINT IDD_QUIT_OUTER = 9101;
constexpr UINT IDD_QUIT_INNER = 9102;
constexpr int IDC_OPEN_INNER = 1001;
constexpr char inside_variable[] = "DURVEL_UI_QUIT_TEST";
constexpr char held_variable[] = "DURVEL_UI_QUIT_HELD";
constexpr char after_variable[] = "DURVEL_UI_QUIT_AFTER";
constexpr char ending_variable[] = "DURVEL_UI_QUIT_ENDING";

const ui::dialog_template_registration outer_dialog{
    {IDD_QUIT_OUTER,
     WS_POPUP | WS_CAPTION | DS_MODALFRAME,
     0,
     0,
     0,
     200,
     100,
     u"Outer",
     u"MS Shell Dlg",
     8,
     {{IDOK, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 10, 70, 50, 14}}}};
const ui::dialog_template_registration inner_dialog{
    {IDD_QUIT_INNER,
     WS_POPUP | WS_CAPTION | DS_MODALFRAME,
     0,
     0,
     0,
     150,
     80,
     u"Inner",
     u"MS Shell Dlg",
     8,
     {{IDOK, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 10, 50, 50, 14}}}};

struct steps {
    int box_answer = 0;
    INT_PTR inner_result = 0;
    bool box_shown = false;
};
steps g_steps;

// The inner dialog asks a question as soon as it shows; the outer opens the inner.
INT_PTR inner_proc(HWND h, UINT m, WPARAM, LPARAM) {
    if (m == WM_INITDIALOG) {
        PostMessage(h, WM_COMMAND, IDC_OPEN_INNER, 0);
        return TRUE;
    }
    if (m == WM_COMMAND) {
        QTimer::singleShot(0, [] {
            g_steps.box_shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            // The session's end, as a service manager or a logout sends it.
            ::kill(::getpid(), SIGTERM);
        });
        g_steps.box_answer =
            MessageBox(h, u"Keep the recording?", u"Question", MB_YESNOCANCEL | MB_ICONQUESTION);
        return TRUE;
    }
    return FALSE;
}

INT_PTR outer_proc(HWND h, UINT m, WPARAM w, LPARAM) {
    if (m == WM_INITDIALOG) {
        PostMessage(h, WM_COMMAND, IDC_OPEN_INNER, 0);
        return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == IDC_OPEN_INNER) {
        g_steps.inner_result = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_QUIT_INNER), h, inner_proc, 0);
        return TRUE;
    }
    return FALSE;
}

void end_everything_on_a_signal() {
    bool ended = false;
    const ui::quit_on_signals quit([&ended] { ended = true; });
    const INT_PTR outer = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_QUIT_OUTER), nullptr, outer_proc, 0);
    EXPECT_TRUE(g_steps.box_shown) << "the signal came while the box was up";
    EXPECT_EQ(g_steps.box_answer, IDCANCEL) << "the box ends as closed without a button";
    EXPECT_EQ(g_steps.inner_result, -1) << "the inner dialog ends without a result";
    EXPECT_EQ(outer, -1) << "so does the outer one";
    EXPECT_TRUE(ended) << "the program's own end ran";
    EXPECT_TRUE(quit.signalled());
    EXPECT_TRUE(ui::quit_requested());
    // Whatever the program's unwinding opens ends at once.
    // As a box ended without a button answers (ui::end_message_boxes): Cancel, which neither box offers.
    EXPECT_EQ(MessageBox(nullptr, u"Save first?", u"Question", MB_YESNO), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, u"Done.", u"Note", MB_OK), IDOK);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_QUIT_INNER), nullptr, outer_proc, 0), -1);
    WCHAR file[260] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    EXPECT_FALSE(GetOpenFileName(&ofn));
}

TEST(Quit, ASignalEndsEveryLoopAndTheProgramsOwnEndRuns) {
    if (std::getenv(inside_variable)) {
        end_everything_on_a_signal();
        return;
    }
    int status = -1;
    const std::string said = test_support::run_program(
        {test_support::own_program(), "--gtest_filter=Quit.ASignalEndsEveryLoopAndTheProgramsOwnEndRuns"},
        test_support::environment_options({std::string(inside_variable) + "=1", "QT_QPA_PLATFORM=offscreen"}),
        &status, std::chrono::seconds(60));
    EXPECT_EQ(status, 0) << said;
}

// Whether the process has `signal` waiting, not yet taken by a thread (/proc/PID/status).
bool pending(pid_t pid, int signal) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    const unsigned long long bit = 1ull << (signal - 1);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0)
            continue;
        if (std::stoull(line.substr(7), nullptr, 16) & bit)
            return true;
    }
    return false;
}

// The UI thread busy in something that does not return (a stuck call), with the handler in place.
void hold_the_ui_thread(const std::string& ready) {
    const ui::quit_on_signals quit([] {});
    std::ofstream(ready) << "holding";
    std::this_thread::sleep_for(std::chrono::minutes(3));
}

TEST(Quit, ASecondSignalEndsTheProgramWhileItsUiThreadIsHeld) {
    if (const char* ready = std::getenv(held_variable)) {
        hold_the_ui_thread(ready);
        return;
    }
    test_support::temp_folder folder("quit_held");
    const std::string ready = folder / "ready";
    test_support::child_process child(
        {test_support::own_program(),
         "--gtest_filter=Quit.ASecondSignalEndsTheProgramWhileItsUiThreadIsHeld"},
        test_support::environment_options(
            {std::string(held_variable) + "=" + ready, "QT_QPA_PLATFORM=offscreen"}));
    ASSERT_TRUE(
        test_support::wait_until([&] { return std::ifstream(ready).good(); }, std::chrono::minutes(1)));
    // The first asks the program to end, which its held UI thread cannot do; once it was taken, a second.
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    ASSERT_TRUE(test_support::wait_until([&] { return !pending(child.pid(), SIGTERM); }));
    EXPECT_FALSE(child.wait_for_exit(std::chrono::milliseconds(200)).has_value()) << "the first ended it";
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    const std::optional<int> status = child.wait_for_exit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "a second SIGTERM did not end the program with its UI thread held";
    EXPECT_EQ(*status, 128 + SIGTERM) << "ended by the signal's own action";
}

// The program's own end is registered for a while, over what it uses; what it used goes after that
// time, and a signal then only asks the quit: the end is not called on what is gone.
void signal_after_the_scope() {
    auto window = std::make_unique<int>(0);
    {
        const ui::quit_on_signals quit([used = window.get()] { ++*used; });
    }
    window.reset();
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(test_support::wait_until([] { return ui::quit_requested(); }, std::chrono::seconds(20),
                                         [] { QCoreApplication::processEvents(); }));
}

TEST(Quit, ASignalAfterTheProgramsEndWasUnregisteredOnlyAsksTheQuit) {
    if (std::getenv(after_variable)) {
        signal_after_the_scope();
        return;
    }
    int status = -1;
    const std::string said = test_support::run_program(
        {test_support::own_program(),
         "--gtest_filter=Quit.ASignalAfterTheProgramsEndWasUnregisteredOnlyAsksTheQuit"},
        test_support::environment_options({std::string(after_variable) + "=1", "QT_QPA_PLATFORM=offscreen"}),
        &status, std::chrono::seconds(60));
    EXPECT_EQ(status, 0) << said;
}

// A signal taken by another thread while the UI thread has not run since: the program is ending from
// that moment for every thread (a worker about to connect a recorder starts nothing), though the UI
// thread asks its quit only when it next runs.
void signal_on_a_worker() {
    const ui::quit_on_signals quit([] {});
    std::thread worker([] {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, SIGTERM);
        ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(SIGTERM); // this thread's handler runs before raise returns
        EXPECT_TRUE(ui::ending()) << "the worker does not see the end the signal asked";
    });
    worker.join();
    EXPECT_TRUE(ui::ending());
    EXPECT_FALSE(ui::quit_requested()) << "the UI thread has not heard the signal yet";
    EXPECT_TRUE(test_support::wait_until([] { return ui::quit_requested(); }, std::chrono::seconds(20),
                                         [] { QCoreApplication::processEvents(); }));
}

TEST(Quit, ASignalTakenByAWorkerEndsTheProgramForEveryThreadAtOnce) {
    if (std::getenv(ending_variable)) {
        EXPECT_FALSE(ui::ending());
        signal_on_a_worker();
        return;
    }
    int status = -1;
    const std::string said = test_support::run_program(
        {test_support::own_program(),
         "--gtest_filter=Quit.ASignalTakenByAWorkerEndsTheProgramForEveryThreadAtOnce"},
        test_support::environment_options({std::string(ending_variable) + "=1", "QT_QPA_PLATFORM=offscreen"}),
        &status, std::chrono::seconds(60));
    EXPECT_EQ(status, 0) << said;
}

} // namespace
