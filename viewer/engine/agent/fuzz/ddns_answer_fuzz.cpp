// A lookup server's answer, as received, into the answer checks.
#include "agent/ddns_lookup.h"
#include "cobrix.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool keyed = [] {
        const unsigned char key[] = "fuzz";
        return setCryptKey(key, 4) == 0;
    }();
    (void)keyed;
    ddns::parse_answer(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
