// Firmware images from outside: the reader must stay inside the bytes it is given and the buffer
// it inflates into, whatever the header length, gzip header fields or deflate stream say.
#include "dialogs/fw_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is the member itself, behind a header that announces its exact length.
    std::vector<std::uint8_t> image(fw_member_offset + size);
    const auto n = static_cast<std::uint32_t>(size);
    for (int i = 0; i < 4; ++i)
        image[fw_header_offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    if (size)
        std::copy(data, data + size, image.begin() + fw_member_offset);
    fw_read_image_version(image, 1);
    // And the same bytes as a whole file, with whatever length they claim.
    fw_read_image_version({data, size}, 0);
    return 0;
}
