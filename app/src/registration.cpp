#include "registration.h"

#include "sarnex/ids.h"

namespace app {

namespace {

std::string root_key(const std::string& below) {
    return std::string(com::classes_root) + "\\" + below;
}

} // namespace

bool register_module(com::registry& r, const std::string& path) {
    if (path.empty())
        return false;
    const std::string app_id = com::guid_to_string(APPID_sarnex);
    const std::string lib_id = com::guid_to_string(LIBID_sarnexLib);
    const std::string clsid = com::guid_to_string(CLSID_sarnex);
    const std::string prog = prog_id;
    const std::string versioned = prog + ".1";
    r.set_value(root_key("AppID\\" + app_id), "", "sarnex");
    r.set_value(root_key("AppID\\sarnex.DLL"), "AppID", app_id);
    r.set_value(root_key(versioned), "", friendly_name);
    r.set_value(root_key(versioned + "\\CLSID"), "", clsid);
    r.set_value(root_key(prog), "", friendly_name);
    r.set_value(root_key(prog + "\\CLSID"), "", clsid);
    r.set_value(root_key(prog + "\\CurVer"), "", versioned);
    const std::string key = root_key("CLSID\\" + clsid);
    r.delete_tree(key);
    r.set_value(key, "", friendly_name);
    r.set_value(key + "\\ProgID", "", versioned);
    r.set_value(key + "\\VersionIndependentProgID", "", prog);
    r.set_value(key + "\\InprocServer32", "", path);
    r.set_value(key + "\\InprocServer32", "ThreadingModel", "apartment");
    r.create_key(key + "\\Control");
    r.set_value(key + "\\ToolboxBitmap32", "", path + ", 1");
    r.set_value(key + "\\MiscStatus", "", "0");
    r.set_value(key + "\\MiscStatus\\1", "", "131473");
    r.set_value(key + "\\AppID", "", app_id);
    r.set_value(key + "\\TypeLib", "", lib_id);
    r.set_value(key + "\\Version", "", "1.0");
    r.set_value(root_key("TypeLib\\" + lib_id + "\\1.0"), "", "sarnexLib");
    r.set_value(root_key("TypeLib\\" + lib_id + "\\1.0\\0\\linux"), "", path);
    return true;
}

bool unregister_module(com::registry& r) {
    const std::string prog = prog_id;
    r.delete_tree(root_key(prog + ".1"));
    r.delete_tree(root_key(prog));
    r.delete_tree(root_key("CLSID\\" + com::guid_to_string(CLSID_sarnex)));
    r.delete_tree(root_key("TypeLib\\" + com::guid_to_string(LIBID_sarnexLib)));
    r.delete_tree(root_key("AppID\\" + com::guid_to_string(APPID_sarnex)));
    r.delete_tree(root_key("AppID\\sarnex.DLL"));
    r.create_key(root_key("AppID")); // never removed: other servers' ids live there
    // The class and library roots go with their last entry.
    for (const char* shared : {"CLSID", "TypeLib"})
        if (r.subkeys(root_key(shared)).empty())
            r.delete_tree(root_key(shared));
    return true;
}

} // namespace app
