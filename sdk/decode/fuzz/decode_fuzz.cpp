// Feeds arbitrary recorder frames through completion, slice rewriting and decoding: the first
// two bytes choose host type and size, the next whether it is a key frame.
#include "tirvan/decode_slots.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tirvan::decode_owner owner = tirvan::new_decode_owner();
    static const int slot = tirvan::norvane_decode_create(owner);
    static std::vector<unsigned char> out(tirvan::max_picture_bytes);
    if (size < 4)
        return 0;
    static constexpr std::uint16_t sizes[6][2] = {{704, 480}, {704, 240}, {352, 240},
                                                  {704, 576}, {704, 288}, {352, 288}};
    tirvan::decode_option o;
    o.host_type = static_cast<std::uint8_t>(data[0] % 5);
    o.width = sizes[data[1] % 6][0];
    o.height = sizes[data[1] % 6][1];
    o.frame_type = static_cast<std::uint8_t>(data[2] & 1);
    o.size = static_cast<std::uint32_t>(size - 3);
    tirvan::norvane_decode_process(owner, slot, o, data + 3, out.data(), out.size());
    return 0;
}
