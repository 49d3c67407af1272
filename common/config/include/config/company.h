#pragma once
// OEM edition codes ([OPTION] COMPANY_CODE) that switch small behaviours of the suite.

#include <cstdint>

namespace config {

enum company_code : std::uint16_t {
    company_maker = 0,
    company_24 = 24, // signs backups with its own words
    company_28 = 28,
    company_29 = 29,
    company_30 = 30,
    company_32 = 32,
    company_33 = 33,
    company_49 = 49,
    company_63 = 63,
    company_65 = 65,
    company_71 = 71,
    company_133 = 133,
    company_233 = 233,
};

} // namespace config
