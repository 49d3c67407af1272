#pragma once
// What a recorder agent takes from the module's settings: the edition, the no-video switch, the
// factory account edition 30 refuses, and the DDNS lookup ([DDNS] of config.ini).

#include "win/windef.h"

#include <cstdint>
#include <map>
#include <string>

namespace viewer {
struct module_settings;
}

struct agent_settings {
    WORD company_code = 0;
    WORD novideo_enable = 0;
    std::string factory_user_id = "ADMIN";
    std::string factory_password = "8061";
    // Edition 30's lookup server; an empty host means no lookup.
    std::string ddns_host;
    int ddns_port = 9000;
    std::string ddns_key; // the lookup cipher's key, shared with the server
    // Domain appended to a bare recorder name, per edition (33, 133, 233).
    std::map<int, std::string> ddns_domains;
    UINT keep_alive_ms = 40000;
    // Covert tiles: 0 shows the second covert picture with covert_name, otherwise the first one.
    WORD covert_display = 0;
    // Which account groups see covert cameras (covert_authority of config.ini).
    WORD covert_authority = 0;
    // Live saving starts only with at least this much free space in the save folder.
    std::uint64_t live_save_min_free_bytes = 32ull << 20;
    std::u16string covert_name = u"COVERT";
};

// The agent's settings from the module settings and the [DDNS] section of config.ini in folder.
agent_settings read_agent_settings(const viewer::module_settings& module, const std::string& folder);
