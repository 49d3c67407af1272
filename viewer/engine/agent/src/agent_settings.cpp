/*
 * Fills an agent's settings from the loaded module settings, turning the factory login into UTF-8,
 * and from the DDNS section of config.ini in the given folder.
 */
#include "agent/agent_settings.h"

#include "config/config_file.h"
#include "viewer_settings/module_settings.h"
#include "win/strconv.h"

agent_settings read_agent_settings(const viewer::module_settings& module, const std::string& folder) {
    agent_settings s;
    s.company_code = module.company_code;
    s.novideo_enable = module.novideo_enable;
    s.covert_display = module.covert_display;
    s.covert_authority = module.covert_authority;
    s.covert_name = module.covert_name;
    s.factory_user_id = win::u16_to_utf8(module.factory_user_id);
    s.factory_password = win::u16_to_utf8(module.factory_password);
    // The folder is joined as it stands, so it must end with a path separator.
    config::config_file cfg(folder + "config.ini");
    s.ddns_host = win::u16_to_utf8(cfg.read_text("DDNS", "HOST", u""));
    s.ddns_port = static_cast<int>(cfg.read_int("DDNS", "PORT", 9000));
    s.ddns_key = win::u16_to_utf8(cfg.read_text("DDNS", "KEY", u""));
    for (int code : {33, 133, 233}) {
        const std::string key = "DOMAIN_" + std::to_string(code);
        std::string domain = win::u16_to_utf8(cfg.read_text("DDNS", key.c_str(), u""));
        if (!domain.empty()) {
            // Stored domains start with a dot: cam.test becomes .cam.test. Codes without an entry
            // stay out of the map.
            s.ddns_domains[code] = domain[0] == '.' ? domain : "." + domain;
        }
    }
    return s;
}
