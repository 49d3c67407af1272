#pragma once
// What each module (the program, or one of the suite's shared libraries) keeps of its own while
// they share one window layer: its application object and its resources. The state of the
// module a call runs in is current on the calling thread; a call that enters a module from
// outside switches to that module's state (AFX_MANAGE_STATE at an exported entry), and a
// window's messages run in the state of the module that made the window.

#include "win/windef.h"

class CWinApp;

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    CWinApp* m_pCurrentWinApp = nullptr;
};

// The state current on this thread: the program's until a call switches it.
AFX_MODULE_STATE* AfxGetModuleState();
// The program's own state.
AFX_MODULE_STATE* AfxGetAppModuleState();
// The state of the module whose code calls this function.
AFX_MODULE_STATE* AfxGetStaticModuleState();
// Makes `state` current on this thread (null: the program's) and answers the one it replaces.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// Keeps a state current for a scope and restores the one before.
class AFX_MAINTAIN_STATE {
public:
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state) : previous_(AfxSetModuleState(state)) {}
    ~AFX_MAINTAIN_STATE() { AfxSetModuleState(previous_); }
    AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
    AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

private:
    AFX_MODULE_STATE* previous_;
};

#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE afx_manage_state_scope_(state)

namespace ui {
// The state of the module that holds `address` (code or data); the program's when no module
// holds it.
AFX_MODULE_STATE* module_state_of(const void* address);
// The module whose resources a lookup prefers: the current state's.
HINSTANCE current_resource_module();
} // namespace ui
