/*
 * Points the COM registry at a path in a temporary folder, then loads the grid module and has it
 * register itself there.
 */
#include "setup_testing/grid_installed.h"

#include "com/interfaces.h"
#include "com/registry.h"
#include "test_support/temp_folder.h"

#include <dlfcn.h>

namespace setup_testing {

struct grid_installed::state {
    test_support::temp_folder folder{"setup_grid"};
    void* module = nullptr;
};

grid_installed::grid_installed(std::string module)
    : module_(std::move(module)), state_(std::make_unique<state>()) {}

grid_installed::~grid_installed() = default;

void grid_installed::SetUp() {
    // Must precede the registration below, or the module's entries would go to whatever registry
    // path was set before.
    com::set_registry_path(state_->folder / "registry");
    state_->module = ::dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(state_->module, nullptr) << ::dlerror();
    auto register_server =
        reinterpret_cast<DllRegisterServer_fn>(::dlsym(state_->module, "DllRegisterServer"));
    ASSERT_NE(register_server, nullptr);
    ASSERT_EQ(register_server(), S_OK);
}

} // namespace setup_testing
