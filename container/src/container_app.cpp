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

#include "ui/quit.h"

#include <cstdio>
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

BOOL CContainerApp::InitInstance() {
    HANDLE lock = CreateMutex(nullptr, TRUE, container_mutex_name);
    if (lock && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(lock);
        // Another instance of this user runs: a person's start ends at once, silently; the demo is
        // a job someone waits for, so it says why it did not run.
        if (demo_ && !demo_folder_.empty()) {
            std::fprintf(stderr, "Durvel: the demo did not run: another Durvel of this user is running "
                                 "(end it first)\n");
            exit_code_ = 1;
        }
        return FALSE;
    }
    if (lock)
        ReleaseMutex(lock); // the handle stays open for the life of the process
    else
        std::fprintf(stderr, "Durvel: no single-instance lock could be made; starting anyway\n");

    program_folder_ = config::module_folder_of(reinterpret_cast<const void*>(&container_mutex_name));
    register_controls_beside(program_folder_);

    CContainerDlg dlg(program_folder_);
    m_pMainWnd = &dlg;
    // SIGTERM, SIGINT and SIGHUP end the dialog as the control's quit does, from whatever runs over it.
    bool signalled = false;
    ui::quit_on_signals([&dlg, &signalled] {
        signalled = true;
        if (dlg.GetSafeHwnd())
            dlg.finish();
    });
    if (ui::headless())
        ui::answer_message_boxes_on_stderr("Durvel"); // nobody sees the boxes
    std::unique_ptr<demo_run> demo;
    if (demo_)
        demo = std::make_unique<demo_run>(dlg, demo_group_, demo_folder_);
    const INT_PTR result = dlg.DoModal();
    bool demo_failed = demo && demo->failed();
    if (demo && !demo_failed && signalled && !demo->job_done()) {
        std::fprintf(stderr,
                     "Durvel: the demo stopped: a signal ended the program before its job was done\n");
        demo_failed = true;
    }
    demo.reset();
    m_pMainWnd = nullptr;
    if (result == -1 && !signalled)
        std::fprintf(stderr, "Durvel: the window cannot be made without its controls; are the suite's "
                             "controls registered (durvel-regsvr --suite)?\n");
    exit_code_ = (result == IDOK || signalled) && !demo_failed ? 0 : 1;
    return FALSE;
}
