#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codecs {

struct mpeg4_picture_size {
    int width = 0;
    int height = 0;
    // The layer's inverse quantisation: the second (MPEG) method rather than the H.263 one.
    bool mpeg_quant = false;
};

// The picture size (and quantisation) each MPEG-4 video object layer header in `data` claims, in
// stream order, read field by field as the MPEG-4 decoder reads it (bits past the end read as
// zeros, as the decoder reads its zero padding). Headers of layers that are not rectangular claim
// no size and are left out. Read before the decoder sees the payload, so a size no buffer can hold
// is refused before the decoder allocates and clears memory for it.
std::vector<mpeg4_picture_size> mpeg4_claimed_sizes(const std::uint8_t* data, std::size_t length);

} // namespace codecs
