/*
 * Loads the viewer module, registers it against a registry path inside a temporary folder, and
 * gives it a factory that builds scripted dialogs around the caller's script. The constructor then
 * creates the host dialog, attaches the wrapper to the control in it and starts the viewer. It
 * does not throw on the failures it checks: it stores a text in `failure` and leaves `started()`
 * false, so a test checks that before using `viewer`. The script must outlive the host, which
 * keeps only a reference.
 */
#pragma once
// The real viewer control (the test build's viewer module) hosted in a small dialog by its class id, as
// the screen panel hosts it, with the scripted main dialog behind it that records every call with its
// arguments.

#include "vkasvc.h"

#include "pelsar/ids.h"
#include "pelsar/zumain_dialog.h"
#include "pelsar_testing/scripted_dialog.h"
#include "pelsar_testing/viewer_module.h"

#include "com/host.h"
#include "com/registry.h"
#include "com/types.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/dialog.h"
#include "win/window.h"

#include <dlfcn.h>

#include <string>

namespace viewer_test {

using script = pelsar_testing::dialog_script;
using pelsar_testing::scripted_dialog;

// The viewer control in a hidden host dialog, started, with `viewer` wrapping it.
class viewer_host {
public:
    static constexpr UINT IDD_HOST = 9801;
    static constexpr int IDC_VIEWER = 9802;

    explicit viewer_host(script& s) : script_(s) {
        // Set before the module registers, so that its entries go under the temporary folder.
        com::set_registry_path(folder_.path() + "/registry");
        module_ = ::dlopen(PELSAR_TESTING_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module_) {
            failure = ::dlerror();
            return;
        }
        auto register_server = reinterpret_cast<DllRegisterServer_fn>(::dlsym(module_, "DllRegisterServer"));
        auto set_factory = reinterpret_cast<pelsar_testing::set_main_dialog_factory_fn>(
            ::dlsym(module_, pelsar_testing::set_main_dialog_factory_export));
        if (!register_server || !set_factory || register_server() != S_OK) {
            failure = "the viewer module does not register";
            return;
        }
        // Kept only once registration succeeded; after an earlier return it stays null and the
        // destructor skips the reset.
        set_factory_ = set_factory;
        factory_ = [this](const float*, HWND) { return std::make_unique<scripted_dialog>(script_); };
        // The module gets the address of the member, whose lambda captures `this`, so the object
        // must stay in place; copying is deleted.
        set_factory_(&factory_);
        const std::string clsid = com::guid_to_string(pelsar::CLSID_zumain);
        class_name_.assign(clsid.begin(), clsid.end());
        ui::register_dialog_template(
            {IDD_HOST,
             WS_POPUP,
             0,
             0,
             0,
             200,
             150,
             u"Host",
             u"MS Shell Dlg",
             8,
             {{IDC_VIEWER, class_name_.c_str(), WS_VISIBLE, 0, u"", 0, 0, 200, 150}}});
        host_ = CreateDialogParam(nullptr, MAKEINTRESOURCE(IDD_HOST), nullptr, host_proc, 0);
        if (!host_) {
            failure = "no host dialog";
            return;
        }
        // Needs the dialog's child to exist, hence after CreateDialogParam.
        viewer.SubclassDlgItem(IDC_VIEWER, CWnd::FromHandle(host_));
        viewer.dvrStart(nullptr);
        // Starts as false, so a query that leaves it unwritten counts as not started.
        VARIANT_BOOL started = VARIANT_FALSE;
        viewer.dvrIsStart(&started, nullptr);
        started_ = started != VARIANT_FALSE;
        if (!started_)
            failure = viewer.exists() ? "the viewer did not start" : "no viewer control";
    }
    // Undoes the setup backwards: windows go while the module's code is still loaded, and the
    // factory is withdrawn before dlclose. Each step tests its own handle, as the constructor may
    // have stopped early.
    ~viewer_host() {
        if (viewer.m_hWnd)
            viewer.UnsubclassWindow();
        if (host_)
            ::DestroyWindow(host_);
        if (set_factory_)
            set_factory_(nullptr);
        if (module_)
            ::dlclose(module_);
        // Runs before `folder_` is destroyed, since members go after this body.
        com::set_registry_path({});
    }
    viewer_host(const viewer_host&) = delete;
    viewer_host& operator=(const viewer_host&) = delete;

    bool started() const { return started_; }
    std::string failure;
    app::vkasvc viewer;

private:
    static INT_PTR host_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

    script& script_;
    test_support::temp_folder folder_{"viewer_host"};
    void* module_ = nullptr;
    pelsar_testing::set_main_dialog_factory_fn set_factory_ = nullptr;
    pelsar::main_dialog_factory factory_;
    // A member because the dialog template holds a pointer to its characters.
    std::u16string class_name_;
    HWND host_ = nullptr;
    bool started_ = false;
};

} // namespace viewer_test
