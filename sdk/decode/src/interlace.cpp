#include "tirvan/decode_slots.h"

#include <cstring>

namespace tirvan {

namespace {

// Weaves one plane whose two fields are stored one after the other.
void weave(const char* source, char* destination, std::size_t width, std::size_t rows) {
    const std::size_t half = rows / 2;
    for (std::size_t i = 0; i < half; ++i) {
        std::memcpy(destination + 2 * i * width, source + i * width, width);
        std::memcpy(destination + (2 * i + 1) * width, source + (half + i) * width, width);
    }
}

} // namespace

int interlace(char* source, int width, int height, char* destination) {
    if (height != 480 && height != 576)
        return 1;
    // The buffers are the caller's picture buffers: never reach beyond their published size.
    if (source == nullptr || destination == nullptr || width <= 0 || width % 2 != 0 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2 > max_picture_bytes)
        return 1;
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    weave(source, destination, w, h);
    weave(source + w * h, destination + w * h, w / 2, h / 2);
    weave(source + w * h * 5 / 4, destination + w * h * 5 / 4, w / 2, h / 2);
    return 0;
}

} // namespace tirvan
