#pragma once
// The container program's application object: one instance per user, the control's window class,
// the program folder, and the dialog run until the control quits or a signal asks to end.

#include "shutdown_watchdog.h"
#include "ui/afx/wnd.h"

#include <memory>
#include <string>

class CContainerApp : public CWinApp {
public:
    BOOL InitInstance() override;
    // The process's exit status once InitInstance returned.
    int exit_code() const { return exit_code_; }
    const std::string& program_folder() const { return program_folder_; }
    // The demo tool (demo_run.h): the group picked at start and the folder of the demo's pictures
    // (empty: no demo, only the pick).
    void set_demo(std::u16string group, std::string folder) {
        demo_group_ = std::move(group);
        demo_folder_ = std::move(folder);
        demo_ = true;
    }

private:
    int exit_code_ = 0;
    std::string program_folder_;
    bool demo_ = false;
    std::u16string demo_group_;
    std::string demo_folder_;
    // The bound on the program's end, until the application object goes.
    std::unique_ptr<shutdown_watchdog::watch> bound_;
};

// Registers the suite's control modules in `folder` (ending with a separator) for this user when the
// registry names none of that module yet, as an installer would, saying so in one line.
void register_controls_beside(const std::string& folder);

// The name of the per-user lock that keeps a second instance from starting.
inline constexpr const char* container_mutex_name = "Durvel64U";
// Held by an instance whose window has gone while it ends: a new start waits for the lock then.
inline constexpr const char* container_ending_name = "Durvel64U.ending";
// How long the program's end may take once its window is gone ([EXIT] STOP_LIMIT_MS of config.ini).
inline constexpr int default_stop_limit_ms = 4000;
