// Firmware images from outside: the reader must stay inside the bytes it is given and the buffer
// it inflates into, whatever the header length, gzip header fields or deflate stream say.
#include "dialogs_firmware/fw_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input as a gzip member, inflated into a buffer far smaller than the reader's, so that the
    // output limit is reached often; then the version search over what came out.
    std::vector<std::uint8_t> input(data, data + size);
    std::vector<std::uint8_t> output(64 * 1024);
    memory_stream in = memory_stream::over(input.data(), input.size());
    memory_stream out = memory_stream::over(output.data(), output.size());
    if (gzip_memory_decoder(in, out) == 0)
        fw_find_version({output.data(), out.used()});
    fw_find_version({data, size});
    // And the same bytes as a whole image file, with whatever length its header claims.
    fw_read_image_version({data, size}, 1);
    return 0;
}
