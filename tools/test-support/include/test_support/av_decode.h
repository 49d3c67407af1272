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

// The pictures of a stream whose inter frames all predict from the key frame before them (as some
// recorders send H.264): each inter packet is decoded right after that key packet by a decoder of
// its own. key[i] tells whether packet i is a key frame; picture i belongs to packet i.
std::vector<decoded_picture> decode_from_key(const std::string& decoder,
                                             const std::vector<std::string>& packets,
                                             const std::vector<bool>& key);

// How far a picture's luma lies from another's where they differ most: the mean absolute difference
// of the worst 16 x 16 block (whole blocks only). A codec's own loss spreads thin; a picture decoded
// against the wrong reference leaves blocks far off.
int worst_block_error(const std::uint8_t* luma, const std::uint8_t* other, int width, int height);

} // namespace av_test
