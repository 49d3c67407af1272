#include "h264/emulation_prevention.h"

namespace h264 {

std::size_t add_emulation_prevention(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                     std::size_t out_capacity) {
    if (length == 0)
        return 0;
    if (in == nullptr || out == nullptr)
        return 0;
    std::size_t written = 0;
    int zeros = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = in[i];
        if (zeros >= 2 && byte < 4) {
            if (written >= out_capacity)
                return 0;
            out[written++] = 0x03;
            zeros = 0;
        }
        if (written >= out_capacity)
            return 0;
        out[written++] = byte;
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return written;
}

} // namespace h264
