/*
 * Defines the identifier values that interface queries are matched against, and converts GUIDs to
 * and from their text form. What guid_to_string prints, guid_from_string reads back to the same
 * value. Both treat the first three fields as numbers and the last eight bytes as a plain
 * sequence, so the text does not depend on the machine's byte order.
 */
#include "com/control_keys.h"
#include "com/interfaces.h"

#include <cstdio>

// Documented interface identifiers of the binary interfaces the suite uses.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IProvideClassInfo = {
    0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IProvideClassInfo2 = {
    0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IPersistStreamInit = {
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// Our own view contract for hosted controls.
const IID IID_IControlWidget = {0x61E99018, 0x44EF, 0x4B7F, {0x94, 0x28, 0x7D, 0xE6, 0x38, 0xE7, 0x30, 0x26}};
const IID IID_IControlKeys = {0x1496951D, 0x5681, 0x487C, {0x88, 0x42, 0x7B, 0x9A, 0x0C, 0x96, 0x20, 0x25}};

namespace com {

std::string guid_to_string(REFGUID g) {
    // The text is 38 characters long (32 digits, four hyphens, two braces), so 40 bytes hold it
    // with its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

namespace {
// Returns -1 for a character that is not a hex digit; the caller tests for a negative value.
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// Takes 36 characters bare or 38 with braces, in either letter case. Other input gives nullopt,
// not a partly filled GUID.
std::optional<GUID> guid_from_string(std::string_view text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36)
        return std::nullopt;
    BYTE bytes[16];
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        // The hyphens of the 8-4-4-4-12 layout. The groups between them have even lengths, so
        // text[i + 1] stays inside the text and the 32 digits fill the 16 bytes exactly.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hex_value(text[i]);
        const int lo = hex_value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[n++] = static_cast<BYTE>(hi * 16 + lo);
        i += 2;
    }
    GUID g{};
    // The text has the high byte first: 00 02 04 00 becomes 0x00020400.
    g.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::copy(bytes + 8, bytes + 16, g.Data4);
    return g;
}

} // namespace com
