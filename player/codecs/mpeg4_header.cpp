#include "mpeg4_header.h"

#include <cstring>

namespace codecs {

namespace {

// Most significant bit first; reads zeros past the end.
class header_bits {
public:
    header_bits(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

    std::uint32_t read(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++position_) {
            const std::size_t byte = position_ / 8;
            const std::uint32_t bit =
                byte < length_ ? (data_[byte] >> (7 - static_cast<int>(position_ % 8))) & 1u : 0u;
            value = (value << 1) | bit;
        }
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t position_ = 0;
};

// Bits the decoder reads for a time increment: enough for resolution - 1, at least one.
int time_increment_bits(std::uint32_t resolution) {
    int bits = 0;
    for (std::uint32_t v = resolution > 0 ? resolution - 1 : 0; v != 0; v >>= 1)
        ++bits;
    return bits < 1 ? 1 : bits;
}

constexpr std::uint32_t shape_rectangular = 0;
constexpr std::uint32_t shape_grayscale = 3;
constexpr std::uint32_t aspect_extended = 15;
constexpr std::uint32_t sprite_static = 1;
constexpr std::uint32_t sprite_gmc = 2;

// `bits` starts behind the layer's start code.
bool read_layer_size(header_bits& bits, mpeg4_picture_size& size) {
    bits.read(1); // random accessible layer
    bits.read(8); // object type
    std::uint32_t version = 1;
    if (bits.read(1) != 0) { // object layer identifier
        version = bits.read(4);
        bits.read(3); // priority
    }
    if (bits.read(4) == aspect_extended)
        bits.read(16);       // pixel aspect width and height
    if (bits.read(1) != 0) { // layer control parameters
        bits.read(2);        // chroma format
        bits.read(1);        // low delay
        if (bits.read(1) != 0)
            bits.read(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1); // buffer verifier parameters
    }
    const std::uint32_t shape = bits.read(2);
    if (shape == shape_grayscale && version != 1)
        bits.read(4); // shape extension
    bits.read(1);     // marker
    const std::uint32_t resolution = bits.read(16);
    bits.read(1);          // marker
    if (bits.read(1) != 0) // fixed rate
        bits.read(time_increment_bits(resolution));
    if (shape != shape_rectangular)
        return false; // binary-only and arbitrary shapes carry no picture size here
    bits.read(1);     // marker
    size.width = static_cast<int>(bits.read(13));
    bits.read(1); // marker
    size.height = static_cast<int>(bits.read(13));
    bits.read(1); // marker
    bits.read(1); // interlaced
    bits.read(1); // overlapped block motion compensation disabled
    const std::uint32_t sprite = bits.read(version == 1 ? 1 : 2);
    if (sprite == sprite_static || sprite == sprite_gmc) {
        if (sprite == sprite_static)
            bits.read(4 * (13 + 1)); // sprite width, height, left and top, each with its marker
        bits.read(6 + 2 + 1);        // warping points, warping accuracy, brightness change
        if (sprite == sprite_static)
            bits.read(1); // low latency sprite
    }
    if (bits.read(1) != 0) // not 8 bits
        bits.read(4 + 4);  // quantiser precision, bits per pixel
    size.mpeg_quant = bits.read(1) != 0;
    return true;
}

} // namespace

std::vector<mpeg4_picture_size> mpeg4_claimed_sizes(const std::uint8_t* data, std::size_t length) {
    std::vector<mpeg4_picture_size> sizes;
    if (data == nullptr)
        return sizes;
    // Layer start codes are 00 00 01 20 .. 00 00 01 2F, byte aligned, anywhere in the payload: each
    // 01 byte is found with memchr (the whole payload is searched for every frame) and its
    // neighbours checked.
    if (length < 4)
        return sizes;
    const std::uint8_t* end = data + length;
    for (const std::uint8_t* p = data + 2; p < end - 1; ++p) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, 0x01, static_cast<std::size_t>(end - 1 - p)));
        if (p == nullptr)
            break;
        if (p[-2] != 0x00 || p[-1] != 0x00 || (p[1] & 0xF0) != 0x20)
            continue;
        header_bits bits(p + 2, static_cast<std::size_t>(end - (p + 2)));
        mpeg4_picture_size size;
        if (read_layer_size(bits, size))
            sizes.push_back(size);
    }
    return sizes;
}

} // namespace codecs
