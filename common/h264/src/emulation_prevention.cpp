/*
 * Walks the input once, tracking how many zero bytes were just written; stretches without zeros
 * are found with memchr and copied whole, the rest goes byte by byte.
 */
#include "h264/emulation_prevention.h"

#include <cstring>

namespace h264 {

std::size_t add_emulation_prevention(const std::uint8_t* in, std::size_t length, std::uint8_t* out,
                                     std::size_t out_capacity) {
    if (length == 0)
        return 0;
    if (in == nullptr || out == nullptr)
        return 0;
    std::size_t written = 0;
    int zeros = 0;
    for (std::size_t i = 0; i < length;) {
        if (zeros == 0) {
            // Only a byte after two zeros may need a 03 before it: a run without zeros goes whole.
            const auto* zero = static_cast<const std::uint8_t*>(std::memchr(in + i, 0, length - i));
            const std::size_t run = (zero != nullptr ? static_cast<std::size_t>(zero - in) : length) - i;
            // `written` never exceeds `out_capacity`, so this subtraction cannot wrap, whereas
            // adding `run` to `written` might.
            if (run > out_capacity - written)
                return 0;
            std::memcpy(out + written, in + i, run);
            written += run;
            i += run;
            if (i == length)
                break;
        }
        const std::uint8_t byte = in[i++];
        if (zeros >= 2 && byte < 4) {
            if (written >= out_capacity)
                return 0;
            out[written++] = 0x03;
            // The 03 breaks the run, so the count restarts with the byte written next.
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
