#include "container_app.h"

#include "container_dlg.h"
#include "demo_run.h"
#include "instance_bell.h"

#include "com/registry.h"
#include "registration/suite_registration.h"
#include "ui/headless.h"
#include "win/error.h"
#include "config/module_folder.h"
#include "win/handle.h"
#include "win/sync.h"

#include "config/config_file.h"
#include "shutdown_watchdog.h"
#include "ui/quit.h"
#include "ui/show_state.h"
#include "win/trace.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <memory>
#include <string>
#include <vector>

void register_controls_beside(const std::string& folder) {
    const std::vector<std::string> missing = registration::unregistered_suite_modules(folder);
    if (missing.empty())
        return;
    std::string registered;
    for (const std::string& module : missing) {
        const registration::module_outcome outcome = registration::register_module(folder + module, false);
        if (!outcome.ok) {
            std::fprintf(stderr, "Durvel: %s\n", outcome.error.c_str());
            continue;
        }
        registered += (registered.empty() ? "" : ", ") + module;
    }
    if (!registered.empty())
        std::fprintf(stderr, "Durvel: registered the controls beside it (%s) for this user in %s\n",
                     registered.c_str(), com::registry_path().c_str());
}

namespace {

// The single-instance lock, or null (`held`) when another instance holds it.
HANDLE open_lock(bool& held) {
    HANDLE lock = CreateMutex(nullptr, TRUE, container_mutex_name);
    held = lock && GetLastError() == ERROR_ALREADY_EXISTS;
    if (held) {
        CloseHandle(lock);
        return nullptr;
    }
    return lock;
}

// Whether an instance that holds the lock is ending: its window is gone while it stops its modules.
bool an_instance_is_ending() {
    HANDLE marker = CreateMutex(nullptr, FALSE, container_ending_name);
    const bool ending = marker && GetLastError() == ERROR_ALREADY_EXISTS;
    if (marker)
        CloseHandle(marker);
    return ending;
}

} // namespace

BOOL CContainerApp::InitInstance() {
    program_folder_ = config::module_folder_of(reinterpret_cast<const void*>(&container_mutex_name));
    const config::config_file cfg(program_folder_ + "config.ini");
    const std::chrono::milliseconds stop_limit(cfg.read_int("EXIT", "STOP_LIMIT_MS", default_stop_limit_ms));
    bool held = false;
    HANDLE lock = open_lock(held);
    // An instance whose window is gone ends within its stop limit: a new start waits for it then.
    bool ending = held && an_instance_is_ending();
    if (ending)
        win::trace("Durvel: waits for an earlier Durvel of this user to end");
    for (const auto until = std::chrono::steady_clock::now() + stop_limit + std::chrono::seconds(2);
         held && ending && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lock = open_lock(held);
        ending = held && an_instance_is_ending();
    }
    if (held) {
        // Another instance of this user runs: a person's start brings its window back, as one expects
        // of a program that runs once, and says so; the demo is a job someone waits for, so it says why
        // it did not run. One still ending past its limit is told: the person would otherwise see
        // nothing happen for no reason.
        if (ending) {
            std::fprintf(stderr, "Durvel: an earlier Durvel of this user is still ending; start it again in "
                                 "a moment\n");
            if (ui::headless())
                ui::answer_message_boxes_on_stderr("Durvel");
            MessageBox(nullptr,
                       u"Durvel is still ending from when it was last closed. Start it again in a moment.",
                       u"Durvel", MB_OK | MB_ICONINFORMATION);
            exit_code_ = 1;
        } else if (demo_ && !demo_folder_.empty()) {
            std::fprintf(stderr, "Durvel: the demo did not run: another Durvel of this user is running "
                                 "(end it first)\n");
            exit_code_ = 1;
        } else if (instance_bell::ring_running(container_mutex_name, std::chrono::seconds(5))) {
            std::fprintf(stderr, "Durvel: Durvel already runs for this user; its window was brought back\n");
        } else {
            std::fprintf(stderr, "Durvel: Durvel already runs for this user, but its window could not be "
                                 "reached\n");
            exit_code_ = 1;
        }
        return FALSE;
    }
    if (lock)
        ReleaseMutex(lock); // the handle stays open for the life of the process
    else
        std::fprintf(stderr, "Durvel: no single-instance lock could be made; starting anyway\n");

    register_controls_beside(program_folder_);

    CContainerDlg dlg(program_folder_);
    m_pMainWnd = &dlg;
    // A second start of this user rings: the window comes back, minimised or behind others.
    const instance_bell bell(container_mutex_name, [&dlg] {
        const HWND window = dlg.GetSafeHwnd();
        if (!window)
            return;
        ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(window);
    });
    std::unique_ptr<demo_run> demo;
    HANDLE ending_marker = nullptr;
    // Once the window goes, the process ends within the stop limit whatever its modules wait for (the
    // files it saves completed first), and a new start meanwhile knows this instance is ending.
    bound_ = std::make_unique<shutdown_watchdog::watch>(stop_limit);
    dlg.on_window_end([&] {
        ending_marker = CreateMutex(nullptr, FALSE, container_ending_name);
        win::trace("Durvel: the window ends; the program ends within %lld ms",
                   static_cast<long long>(stop_limit.count()));
        shutdown_watchdog::arm();
    });
    // SIGTERM, SIGINT and SIGHUP end the dialog as the control's quit does, from whatever runs over it;
    // the end is bounded from the signal on, also when what runs holds the UI thread.
    const ui::quit_on_signals quit_by_signal(
        [&dlg] {
            if (dlg.GetSafeHwnd())
                dlg.finish();
        },
        shutdown_watchdog::arm);
    if (ui::headless())
        ui::answer_message_boxes_on_stderr("Durvel"); // nobody sees the boxes
    if (demo_)
        demo = std::make_unique<demo_run>(dlg, demo_group_, demo_folder_);
    const INT_PTR result = dlg.DoModal();
    bool demo_failed = demo && demo->failed();
    if (demo && !demo_failed && quit_by_signal.signalled() && !demo->job_done()) {
        std::fprintf(stderr,
                     "Durvel: the demo stopped: a signal ended the program before its job was done\n");
        demo_failed = true;
    }
    demo.reset();
    m_pMainWnd = nullptr;
    if (result == -1 && !quit_by_signal.signalled())
        std::fprintf(stderr, "Durvel: the window cannot be made without its controls; are the suite's "
                             "controls registered (durvel-regsvr --suite)?\n");
    exit_code_ = (result == IDOK || quit_by_signal.signalled()) && !demo_failed ? 0 : 1;
    if (ending_marker)
        CloseHandle(ending_marker);
    return FALSE;
}
