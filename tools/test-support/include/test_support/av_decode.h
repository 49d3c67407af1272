#pragma once
// A direct libavcodec decode of a stream's packets in order, to compare with what a client or a
// recorder shows: the independent oracle for encoded pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace av_test {

struct decoded_picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> planes; // planar 4:2:0, tightly packed: Y, then U, then V
};

// One decoder of the named codec ("mpeg4", "h264") fed every packet in turn; a packet that gives no
// picture gives an empty one, so picture i belongs to packet i (streams without reordering).
std::vector<decoded_picture> decode_in_order(const std::string& decoder,
                                             const std::vector<std::string>& packets);

} // namespace av_test
