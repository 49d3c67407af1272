#pragma once
// The viewer module's settings from config.ini in its folder, read once when the module loads.

#include "lang/language_table.h"
#include "win/windef.h"

#include <string>

namespace viewer {

struct module_settings {
    // The module's folder, ending with a path separator.
    std::string module_folder;
    WORD company_code = 0;
    // 0 = the system language.
    WORD language_code = 0;
    WORD covert_authority = 0;
    WORD covert_display = 0;
    std::u16string covert_name = u"COVERT";
    WORD novideo_enable = 0;
    std::u16string dvr_version_text = u"NONE";
    // The account that edition 30 refuses to connect with.
    std::u16string factory_user_id = u"ADMIN";
    std::u16string factory_password = u"8061";
    // How long a recorder's answer may take before the wait box shows.
    DWORD wait_box_delay_ms = 400;
    // Seconds a recorder has to confirm a firmware upgrade once its image is being sent.
    DWORD upgrade_allowance_s = 600;
};

// Reads config.ini of `folder`; a missing file or key gives the default.
module_settings read_module_settings(const std::string& folder);

// The module start: the folder of the module holding `address_in_module` becomes the process's
// current directory, and its config.ini is read.
module_settings start_module_settings(const void* address_in_module);

// The module's language table and its lookup; an id that the table lacks yields an empty text.
lang::language_table& module_language_table();
std::u16string language_text(lang::text_id id);

} // namespace viewer
