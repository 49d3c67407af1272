/*
 * Edits a registry tree in memory so that a control class can be found by ProgID and by CLSID;
 * saving is up to the caller, for instance through update_registry. write_control_class links the
 * ProgIDs to the class id and the class id back to them, and remove_control_class deletes those
 * same three trees. The key names must stay in step between the two.
 */
#include "com/registry.h"

namespace com {

namespace {

std::string root_key(const std::string& below) {
    return std::string(classes_root) + "\\" + below;
}

} // namespace

void write_control_class(registry& r, const control_class_keys& c, const std::string& module_path) {
    const std::string clsid = guid_to_string(c.clsid);
    const std::string prog = c.prog_id;
    // A prog_id of Suite.Clock gives Suite.Clock.1; remove_control_class has to build the same
    // suffix.
    const std::string versioned = prog + ".1";
    r.set_value(root_key(versioned), "", c.friendly_name);
    r.set_value(root_key(versioned + "\\CLSID"), "", clsid);
    r.set_value(root_key(prog), "", c.friendly_name);
    r.set_value(root_key(prog + "\\CLSID"), "", clsid);
    r.set_value(root_key(prog + "\\CurVer"), "", versioned);
    // The class key is made fresh, so nothing of an older registration stays.
    const std::string key = root_key("CLSID\\" + clsid);
    r.delete_tree(key);
    r.set_value(key, "", c.friendly_name);
    r.set_value(key, "AppID", guid_to_string(c.app_id));
    r.set_value(key + "\\ProgID", "", versioned);
    r.set_value(key + "\\VersionIndependentProgID", "", prog);
    // CoGetClassObject takes the library to load from this default value and treats an empty one
    // as an unregistered class.
    r.set_value(key + "\\InprocServer32", "", module_path);
    r.set_value(key + "\\InprocServer32", "ThreadingModel", "apartment");
    r.create_key(key + "\\Control");
    r.set_value(key + "\\ToolboxBitmap32", "", module_path + ", 1");
    r.set_value(key + "\\MiscStatus", "", "0");
    r.set_value(key + "\\MiscStatus\\1", "", "131473");
    r.set_value(key + "\\TypeLib", "", guid_to_string(c.lib_id));
    r.set_value(key + "\\Version", "", "1.0");
}

void remove_control_class(registry& r, const control_class_keys& c) {
    r.delete_tree(root_key(std::string(c.prog_id) + ".1"));
    r.delete_tree(root_key(c.prog_id));
    r.delete_tree(root_key("CLSID\\" + guid_to_string(c.clsid)));
}

} // namespace com
