// Bytes from a recorder into the message splitter and the payload reader.
#include "fenrix/wire.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string buffer(reinterpret_cast<const char*>(data), size);
    bool bad = false;
    while (auto m = fenrix_wire::take(buffer, bad)) {
        fenrix_wire::reader r(m->payload);
        std::uint8_t b = 0;
        std::uint16_t w = 0;
        std::uint32_t d = 0;
        std::string text;
        while (r.u8(b) && r.u16(w) && r.u32(d) && r.text(text, b % 40)) {
        }
    }
    return 0;
}
