#include "container_app.h"

#include "container_dlg.h"
#include "demo_run.h"


#include "com/registry.h"
#include "registration/suite_registration.h"
#include "ui/headless.h"
#include "win/error.h"
#include "config/module_folder.h"
#include "win/handle.h"
#include "win/sync.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// SIGTERM, SIGINT and SIGHUP end the dialog as the control's quit does: the handler only writes to
// a pipe whose reading end the UI thread watches.
int g_signal_pipe[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
}

bool watch_signals() {
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
    return true;
}

} // namespace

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

BOOL CContainerApp::InitInstance() {
    HANDLE lock = CreateMutex(nullptr, TRUE, container_mutex_name);
    if (lock && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(lock);
        return FALSE; // another instance of this user runs: end at once, silently
    }
    if (lock)
        ReleaseMutex(lock); // the handle stays open for the life of the process
    else
        std::fprintf(stderr, "Durvel: no single-instance lock could be made; starting anyway\n");

    program_folder_ = config::module_folder_of(reinterpret_cast<const void*>(&container_mutex_name));
    register_controls_beside(program_folder_);

    CContainerDlg dlg(program_folder_);
    m_pMainWnd = &dlg;
    std::unique_ptr<QSocketNotifier> signal_watch;
    if (watch_signals()) {
        signal_watch = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
        QObject::connect(signal_watch.get(), &QSocketNotifier::activated, [&dlg] {
            char buffer[16];
            while (::read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
            }
            if (dlg.GetSafeHwnd())
                dlg.finish();
        });
    }
    if (ui::headless())
        ui::answer_message_boxes_on_stderr("Durvel"); // nobody sees the boxes
    std::unique_ptr<demo_run> demo;
    if (demo_)
        demo = std::make_unique<demo_run>(dlg, demo_group_, demo_folder_);
    const INT_PTR result = dlg.DoModal();
    const bool demo_failed = demo && demo->failed();
    demo.reset();
    m_pMainWnd = nullptr;
    if (result == -1)
        std::fprintf(stderr, "Durvel: the window cannot be made without its controls; are the suite's "
                             "controls registered (durvel-regsvr --suite)?\n");
    exit_code_ = result == IDOK && !demo_failed ? 0 : 1;
    return FALSE;
}
