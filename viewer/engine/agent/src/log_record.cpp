/*
 * Turns a log unit of the network SDK into the dvr_log_record form. make_log_record asks map_unit
 * for the category, sub-category and detail that belong to the unit's type and sub-type, and type
 * 13 has a table of its own in type13. The remaining fields are then copied from the unit. A unit
 * without a counterpart gives a record of zeros.
 */
#include "agent/log_record.h"

#include <cstring>

namespace {

// A marker inside the tables, not a value that reaches a record: make_log_record swaps it for the
// unit's own word. No row may use 0xFFFF as a real detail.
constexpr std::uint16_t unit_detail = 0xFFFF; // take the detail from the unit's word at offset 28

struct mapping {
    std::uint16_t category;
    std::uint16_t sub_category;
    std::uint16_t detail;
};

// Sub-types of type 13 and their detail value in category 1, sub-category 512.
bool type13(std::uint16_t sub, mapping& m) {
    // Most sub-types share this start and change only the detail; 38 and 39 replace the whole
    // mapping. After a false result m still holds this start value and must not be used.
    m = {1, 512, 0};
    switch (sub) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 28:
        case 29:
        case 32:
            m.detail = 4;
            return true;
        case 4:
        case 9:
            m.detail = 16;
            return true;
        case 7:
        case 27:
            m.detail = 8192;
            return true;
        case 10:
        case 13:
        case 24:
        case 25:
        case 36:
        case 37:
            m.detail = 512;
            return true;
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 33:
        case 34:
            m.detail = 32;
            return true;
        case 20:
        case 35:
            m.detail = 64;
            return true;
        case 21:
        case 22:
            m.detail = 256;
            return true;
        case 26:
            m.detail = 128;
            return true;
        case 38:
        case 39:
            m = {0x4000, 8, unit_detail};
            return true;
        default:
            return false;
    }
}

// m counts only when the result is true, since several cases fill it before they test sub.
bool map_unit(std::uint16_t type, std::uint16_t sub, mapping& m) {
    switch (type) {
        case 0:
            m = {1, 16, unit_detail};
            return true;
        case 1:
            m = {1, 32, unit_detail};
            return true;
        case 2:
            m = {1, 64, unit_detail};
            return true;
        case 3:
            m = {1, 128, unit_detail};
            return true;
        case 4:
            m = {1, 512, 128};
            return true;
        case 5:
            m = {1, 512, 512};
            return true;
        case 6:
            m = {2, 1, unit_detail};
            return true;
        case 7:
            m = {2, 4, unit_detail};
            return true;
        case 8: {
            static const mapping rows[] = {{1, 1, unit_detail},
                                           {0x4000, 4, unit_detail},
                                           {0x4000, 1, unit_detail},
                                           {1, 512, 512},
                                           {1, 512, 8}};
            // sub is unsigned and picks the row directly, so this one test covers the whole range.
            // Sub 3, for example, gives {1, 512, 512}.
            if (sub > 4) {
                return false;
            }
            m = rows[sub];
            return true;
        }
        case 9:
            m = {1, 2, unit_detail};
            return sub <= 4;
        case 10: {
            static const mapping rows[] = {{1, 4, unit_detail},
                                           {0x4000, 4, unit_detail},
                                           {0x4000, 1, unit_detail},
                                           {0x4000, 8, unit_detail},
                                           {0x4000, 8, unit_detail}};
            if (sub > 4) {
                return false;
            }
            m = rows[sub];
            return true;
        }
        case 11:
            m = {1, 8, unit_detail};
            return sub <= 4;
        case 12:
            // Sub-types are sparse here: 0 and 16 to 19 share one mapping, 7 has another, and the
            // rest are refused.
            if (sub == 0 || (sub >= 16 && sub <= 19)) {
                m = {1, 512, 8};
                return true;
            }
            if (sub == 7) {
                m = {512, 8, unit_detail};
                return true;
            }
            return false;
        case 13:
            return type13(sub, m);
        case 14:
            // Sub 0 gives 8 and sub 1 gives 4. The cast is required because the conditional yields
            // an int, which braces won't narrow to 16 bits.
            m = {4, static_cast<std::uint16_t>(sub == 0 ? 8 : 4), unit_detail};
            return sub <= 1;
        case 15:
            m = {8, static_cast<std::uint16_t>(sub == 0 ? 8 : 4), unit_detail};
            return sub <= 1;
        case 16:
            m = {1, 2048, unit_detail};
            return true;
        case 17:
            m = {1, 1024, unit_detail};
            return true;
        case 19:
        case 20:
            m = {1, 512, 8192};
            return sub <= 1;
        case 21:
            m = {2, 16, unit_detail};
            return sub <= 1;
        case 22:
            m = {2, static_cast<std::uint16_t>(sub == 0 ? 32 : 64), unit_detail};
            return sub <= 1;
        case 23:
        case 24: {
            // The type chooses the sub-category and sub chooses the detail: type 24 with sub 2
            // becomes {16, 2, 4}.
            static const std::uint16_t details[] = {8, 2, 4, 1, 1};
            if (sub > 4) {
                return false;
            }
            m = {16, static_cast<std::uint16_t>(type == 23 ? 1 : 2), details[sub]};
            return true;
        }
        // Type 18 and everything above 24 end here.
        default:
            return false;
    }
}

} // namespace

dvr_log_record make_log_record(const _sZRV_LOG_UNIT& unit) {
    // The zeroing also supplies the text's terminator, since the copy at the end brings only the
    // characters.
    dvr_log_record r{};
    mapping m{};
    if (!map_unit(unit.type, unit.sub_value, m)) {
        // Category 0 appears in no mapping, so a caller can recognise a unit that could not be
        // mapped.
        return r;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&unit);
    std::uint16_t unit_word = 0;
    // Read with memcpy from a byte offset, which needs neither alignment nor a matching member
    // type.
    std::memcpy(&unit_word, bytes + 28, 2);
    r.time = unit.time;
    r.value = unit.value;
    r.category = m.category;
    r.sub_category = m.sub_category;
    // With a word of 7 at offset 28, a type 0 unit gets detail 7, while a type 4 unit gets its
    // fixed 128.
    r.detail = m.detail == unit_detail ? unit_word : m.detail;
    r.detail2 = bytes[30];
    r.detail3 = bytes[31];
    // Offsets 32 and 36 hold two more 4-byte values; these positions depend on the layout of
    // _sZRV_LOG_UNIT staying as it is.
    std::memcpy(&r.value2, bytes + 32, 4);
    std::memcpy(&r.value3, bytes + 36, 4);
    // The text as a terminated string: at most 63 bytes of the unit's 64.
    std::memcpy(r.text, unit.text, strnlen(unit.text, sizeof(r.text) - 1));
    return r;
}
