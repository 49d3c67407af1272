#include "ui/afx/module_state.h"

#include "win/module.h"

#include <map>
#include <memory>
#include <mutex>

#include <sys/auxv.h>

namespace {

std::mutex g_states_mutex;

// One state per module for the life of the process: a module loaded again at the same place
// finds its state, and its new application object replaces the old one.
std::map<HMODULE, std::unique_ptr<AFX_MODULE_STATE>>& states() {
    static std::map<HMODULE, std::unique_ptr<AFX_MODULE_STATE>> s;
    return s;
}

AFX_MODULE_STATE* state_for(HMODULE module) {
    std::lock_guard lk(g_states_mutex);
    auto& slot = states()[module];
    if (!slot) {
        slot = std::make_unique<AFX_MODULE_STATE>();
        slot->m_hCurrentInstanceHandle = module;
        slot->m_hCurrentResourceHandle = module;
    }
    return slot.get();
}

thread_local AFX_MODULE_STATE* t_current = nullptr;

} // namespace

namespace ui {

AFX_MODULE_STATE* module_state_of(const void* address) {
    HMODULE module = win::module_handle(address);
    return module ? state_for(module) : AfxGetAppModuleState();
}

HINSTANCE current_resource_module() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

} // namespace ui

AFX_MODULE_STATE* AfxGetAppModuleState() {
    // The program's entry point lies in the program's own image.
    static AFX_MODULE_STATE* const program =
        state_for(win::module_handle(reinterpret_cast<const void*>(::getauxval(AT_ENTRY))));
    return program;
}

AFX_MODULE_STATE* AfxGetModuleState() {
    return t_current ? t_current : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    t_current = state;
    return previous;
}

__attribute__((noinline)) AFX_MODULE_STATE* AfxGetStaticModuleState() {
    return ui::module_state_of(__builtin_return_address(0));
}
