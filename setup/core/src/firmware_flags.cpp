/*
 * Copies a firmware text into the caller's fixed array and derives three flags from its fields 4,
 * 6 and 7.
 */
#include "setup/firmware_flags.h"

#include "fenrix.h"

#include <cstring>

namespace {

// The first character of a field as the SDK splits the text.
char first_of_field(const char* text, int field) {
    char buffer[512] = {};
    dvrParsingFWVersion(text, buffer, field);
    return buffer[0];
}

} // namespace

firmware_flags TakeFirmwareText(const char* text, char (&copy)[FIRMWARE_TEXT_SIZE]) {
    // A source must have FIRMWARE_TEXT_SIZE readable bytes.
    if (text != nullptr)
        std::memcpy(copy, text, FIRMWARE_TEXT_SIZE);
    else
        std::memset(copy, 0, FIRMWARE_TEXT_SIZE);
    firmware_flags flags;
    flags.f6 = first_of_field(copy, 6) == '1';
    flags.f4 = first_of_field(copy, 4) == '1';
    const char level = first_of_field(copy, 7);
    // '3' gives 3, while '1', '5' or a zero byte gives 0.
    flags.f7Level = level >= '2' && level <= '4' ? level - '0' : 0;
    return flags;
}
