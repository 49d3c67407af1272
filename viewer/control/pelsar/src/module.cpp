// The module's state and the work behind its exports: class objects, the unload rule, registration and
// the main-dialog factory.
#include "module.h"

#include "pelsar/ids.h"
#include "zumain.h"
#include "zuplayer.h"

#include "maindlg/zumain_dlg.h"

#include "com/registry.h"
#include "win/module.h"
#include "viewer_settings/module_settings.h"

#include <string>

namespace pelsar {

namespace {

// Module-wide objects, made when the module is loaded, in this order.
const viewer::module_settings module_settings_value =
    viewer::start_module_settings(reinterpret_cast<const void*>(&module_lock));
// Stands before the two class factories because they are constructed with a reference to it, and
// objects in one source file are initialised in the order they are written.
com::module_lock module_lock_value;
// The real main dialog unless a host or a test installs another.
main_dialog_factory factory_value = maindlg::make_main_dialog_factory(module_settings_value);

// The factories are static objects that last as long as the module; get_class_object hands out
// interfaces on them and creates nothing.
com::class_factory zumain_factory(&zumain::create, module_lock_value);
com::class_factory zuplayer_factory(&zuplayer::create, module_lock_value);

// One registry description per creatable class, shared by registration and removal so that both
// treat the same set. The reference is sound because the CLSID constants have static storage.
struct coclass {
    const CLSID& clsid;
    const char* prog_id;
    const char* friendly_name;
};

const coclass coclasses[] = {
    {CLSID_zumain, "pelsar64.pelsar64", "zumain Object"},
    {CLSID_zuplayer, "zuremote.zuplayer", "zuplayer Object"},
};

// Places a key below the classes root, so "AppID\\zuremote.DLL" becomes the root's name, a
// backslash and that text.
std::string root_key(const std::string& below) {
    return std::string(com::classes_root) + "\\" + below;
}

// The address of a function in this module identifies which loaded binary's path is wanted.
std::string module_file() {
    return win::module_path(reinterpret_cast<const void*>(&module_lock));
}

bool register_all(com::registry& r) {
    const std::string app_id = com::guid_to_string(APPID_zuremote);
    const std::string lib_id = com::guid_to_string(LIBID_zuremoteLib);
    const std::string path = module_file();
    // Checked before the first write: without a path there is nothing for the class entries to
    // point at, and register_server then reports REGDB_E_WRITEREGDB.
    if (path.empty())
        return false;
    r.set_value(root_key("AppID\\" + app_id), "", "zuremote");
    r.set_value(root_key("AppID\\zuremote.DLL"), "AppID", app_id);
    for (const auto& c : coclasses)
        com::write_control_class(r, {c.clsid, c.prog_id, c.friendly_name, APPID_zuremote, LIBID_zuremoteLib},
                                 path);
    r.set_value(root_key("TypeLib\\" + lib_id + "\\1.0"), "", "zuremoteLib");
    // Below the library id come version, language id and platform, the usual TypeLib layout.
    r.set_value(root_key("TypeLib\\" + lib_id + "\\1.0\\0\\linux"), "", path);
    return true;
}

bool unregister_all(com::registry& r) {
    for (const auto& c : coclasses)
        com::remove_control_class(r,
                                  {c.clsid, c.prog_id, c.friendly_name, APPID_zuremote, LIBID_zuremoteLib});
    // Removes the whole library subtree, including the version and platform keys written by
    // register_all.
    r.delete_tree(root_key("TypeLib\\" + com::guid_to_string(LIBID_zuremoteLib)));
    r.delete_tree(root_key("AppID\\" + com::guid_to_string(APPID_zuremote)));
    r.delete_tree(root_key("AppID\\zuremote.DLL"));
    return true;
}

} // namespace

com::module_lock& module_lock() {
    return module_lock_value;
}

const viewer::module_settings& settings() {
    return module_settings_value;
}

const main_dialog_factory& dialog_factory() {
    return factory_value;
}

// Copies the given factory, so the caller's object may go away afterwards. A running dialog is
// unaffected, because dvrStart reads the factory when it makes a dialog.
void set_main_dialog_factory(const main_dialog_factory* factory) {
    factory_value = factory ? *factory : maindlg::make_main_dialog_factory(module_settings_value);
}

HRESULT get_class_object(REFCLSID clsid, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The output is already null here, so an unknown class id leaves the caller with null and
    // CLASS_E_CLASSNOTAVAILABLE.
    if (clsid == CLSID_zumain)
        return zumain_factory.QueryInterface(riid, object);
    if (clsid == CLSID_zuplayer)
        return zuplayer_factory.QueryInterface(riid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT can_unload_now() {
    // S_FALSE keeps the module loaded while the lock's count is above zero; each zumain is
    // constructed with this same lock.
    return module_lock().count() == 0 ? S_OK : S_FALSE;
}

HRESULT register_server() {
    return com::guarded([] { return com::update_registry(register_all) ? S_OK : REGDB_E_WRITEREGDB; });
}

HRESULT unregister_server() {
    return com::guarded([] { return com::update_registry(unregister_all) ? S_OK : REGDB_E_WRITEREGDB; });
}

} // namespace pelsar
