/*
 * Writes the module's entries into the class registry and takes them out again. Both directions
 * build their paths with root_key and share one set of class keys, so a key added to
 * register_module needs its removal added to unregister_module.
 */
#include "registration.h"

#include "sarnex/ids.h"

namespace app {

namespace {

std::string root_key(const std::string& below) {
    return std::string(com::classes_root) + "\\" + below;
}

const com::control_class_keys keys{CLSID_sarnex, prog_id, friendly_name, APPID_sarnex, LIBID_sarnexLib};

} // namespace

bool register_module(com::registry& r, const std::string& path) {
    // An empty path is refused before the first write, so a failed call leaves the registry as it
    // was.
    if (path.empty())
        return false;
    const std::string app_id = com::guid_to_string(APPID_sarnex);
    const std::string lib_id = com::guid_to_string(LIBID_sarnexLib);
    r.set_value(root_key("AppID\\" + app_id), "", "sarnex");
    r.set_value(root_key("AppID\\sarnex.DLL"), "AppID", app_id);
    com::write_control_class(r, keys, path);
    r.set_value(root_key("TypeLib\\" + lib_id + "\\1.0"), "", "sarnexLib");
    r.set_value(root_key("TypeLib\\" + lib_id + "\\1.0\\0\\linux"), "", path);
    return true;
}

bool unregister_module(com::registry& r) {
    com::remove_control_class(r, keys);
    // Removes the whole library key, not just the 1.0 version that registration writes.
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
