#pragma once
// What the tests that open Durvel's window in their own process share: a person's home of the test's
// own with the suite's controls registered in it, as the installation registers them by its program,
// and the window ended when a step fails, as the operator's quit would.

#include "container_dlg.h"

#include "com/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

inline void settle_in(const std::string& home, const std::string& regsvr) {
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    const std::string registry = home + "/registry";
    const int status =
        std::system(("DURVEL_REGISTRY='" + registry + "' '" + regsvr + "' --suite >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    com::set_registry_path(registry);
}

struct window_ender {
    CContainerDlg& dlg;
    ~window_ender() {
        if (dlg.GetSafeHwnd())
            dlg.finish();
    }
};
