/*
 * Loads the module's options from config.ini and holds its one language table.
 * start_module_settings() finds the folder from an address inside the module, makes it current and
 * passes it on to read_module_settings().
 */
#include "viewer_settings/module_settings.h"

#include "config/config_file.h"
#include "config/module_folder.h"
#include "win/trace.h"

#include <algorithm>
#include <utility>

namespace viewer {

module_settings read_module_settings(const std::string& folder) {
    module_settings s;
    s.module_folder = folder;
    // The name is appended directly, so `folder` must already end with a path separator.
    config::config_file const cfg(folder + "config.ini");
    // Values are kept in 16 bits, so larger numbers wrap.
    s.company_code = static_cast<WORD>(cfg.read_text_number("OPTION", "COMPANY_CODE", u"0"));
    // The cast keeps the low 16 bits: 65537 becomes 1.
    s.covert_authority = static_cast<WORD>(cfg.read_int("COVERT", "COVERT_AUTHORITY", 0));
    s.covert_display = static_cast<WORD>(cfg.read_int("COVERT", "COVERT_DISPLAY", 0));
    s.covert_name = cfg.read_text("COVERT", "COVERT_NAME", u"COVERT");
    s.novideo_enable = static_cast<WORD>(cfg.read_int("NOVIDEO", "NOVIDEO_ENABLE", 0));
    s.language_code = static_cast<WORD>(cfg.read_int("OPTION", "LANGUAGE_CODE", 0));
    s.dvr_version_text = cfg.read_text("VERSION", "VERSION_DURV", u"NONE");
    s.factory_user_id = cfg.read_text("OPTION", "FACTORY_USER_ID", u"ADMIN");
    s.factory_password = cfg.read_text("OPTION", "FACTORY_PASSWORD", u"8061");
    s.wait_box_delay_ms = cfg.read_int("OPTION", "WAIT_BOX_DELAY_MS", 400);
    // At least one second, so a configured 0 becomes 1.
    s.upgrade_allowance_s = std::max<UINT>(1, cfg.read_int("FIRMWARE", "UPGRADE_ALLOWANCE_S", 600));
    win::trace("settings: company %u, language %u", s.company_code, s.language_code);
    return s;
}

module_settings start_module_settings(const void* address_in_module) {
    std::string const folder = config::module_folder_of(address_in_module);
    // A failure here is only traced; the settings are still read, by the folder's path.
    if (!config::enter_folder(folder))
        win::trace("settings: cannot enter the module folder %s", folder.c_str());
    return read_module_settings(folder);
}

lang::language_table& module_language_table() {
    // Built on the first call and shared by all callers, so a change made through the returned
    // reference shows in later language_text() lookups.
    static lang::language_table table;
    return table;
}

std::u16string language_text(lang::text_id id) {
    return std::as_const(module_language_table()).text(id);
}

} // namespace viewer
