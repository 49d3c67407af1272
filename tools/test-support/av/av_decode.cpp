/*
 * Decodes packets straight through libavcodec into tightly packed planes and measures how far two
 * luma planes differ. One decoder can take all packets in order, or each picture can be decoded
 * afresh from its latest key packet alone. Both ways keep the results in step with the packets,
 * with an empty picture where none came out, so a caller can compare by index.
 */
#include "test_support/av_decode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace av_test {

// Gives one result per packet once the decoder is open, and an empty list when the decoder is
// missing or does not open.
std::vector<decoded_picture> decode_in_order(const std::string& decoder,
                                             const std::vector<std::string>& packets) {
    std::vector<decoded_picture> out;
    const AVCodec* codec = avcodec_find_decoder_by_name(decoder.c_str());
    AVCodecContext* c = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    if (c != nullptr && frame != nullptr && packet != nullptr) {
        // One thread and low delay let a picture come out right after its own packet. Frame
        // threads would hold pictures back and shift them against the packets.
        c->thread_count = 1;
        c->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (avcodec_open2(c, codec, nullptr) == 0) {
            for (const std::string& p : packets) {
                decoded_picture picture;
                if (av_new_packet(packet, static_cast<int>(p.size())) == 0) {
                    std::memcpy(packet->data, p.data(), p.size());
                    if (avcodec_send_packet(c, packet) == 0 && avcodec_receive_frame(c, frame) == 0) {
                        picture.width = frame->width;
                        picture.height = frame->height;
                        for (int plane = 0; plane < 3; ++plane) {
                            // The planes are read as 8-bit 4:2:0, chroma halved both ways: 32x16
                            // gives 512 luma bytes and twice 128 chroma bytes, 768 in all.
                            const int w = plane == 0 ? frame->width : frame->width / 2;
                            const int h = plane == 0 ? frame->height : frame->height / 2;
                            for (int y = 0; y < h; ++y) {
                                // A row in the frame may be longer than the picture is wide, so
                                // rows are copied singly to leave the padding out.
                                const std::uint8_t* row = frame->data[plane] + y * frame->linesize[plane];
                                picture.planes.insert(picture.planes.end(), row, row + w);
                            }
                        }
                    }
                    av_packet_unref(packet);
                }
                out.push_back(std::move(picture));
            }
        }
    }
    // Reached on each path, also after a failed allocation: these functions accept a pointer that
    // is null.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return out;
}

// Uses a new decoder for each packet and feeds it at most two: with keys {true, false, false},
// picture 2 comes from packets 0 and 2, without 1. It therefore suits streams whose pictures
// predict from their key picture only. Packets beyond the end of key count as not key.
std::vector<decoded_picture> decode_from_key(const std::string& decoder,
                                             const std::vector<std::string>& packets,
                                             const std::vector<bool>& key) {
    std::vector<decoded_picture> out;
    // Points into packets, so comparing addresses tells whether packet i is itself the key, even
    // when two packets hold equal bytes.
    const std::string* last_key = nullptr;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (i < key.size() && key[i])
            last_key = &packets[i];
        std::vector<decoded_picture> pictures;
        if (last_key == &packets[i])
            pictures = decode_in_order(decoder, {packets[i]});
        else if (last_key != nullptr)
            pictures = decode_in_order(decoder, {*last_key, packets[i]});
        // No picture when there is nothing to predict from or the decoder refused.
        out.push_back(pictures.empty() ? decoded_picture{} : std::move(pictures.back()));
    }
    return out;
}

// Returns the largest mean difference over the 16x16 blocks. Both planes must have rows of exactly
// width bytes. Partial blocks at the right and bottom are left out: of 1080 rows the last 8 are
// not compared, and a picture under 16 pixels either way gives 0.
int worst_block_error(const std::uint8_t* luma, const std::uint8_t* other, int width, int height) {
    int worst = 0;
    for (int by = 0; by + 16 <= height; by += 16)
        for (int bx = 0; bx + 16 <= width; bx += 16) {
            int sum = 0;
            for (int y = by; y < by + 16; ++y)
                for (int x = bx; x < bx + 16; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x);
                    sum += std::abs(int{luma[at]} - int{other[at]});
                }
            // A block has 256 pixels, and the division rounds down: a sum of 511 counts as 1.
            worst = std::max(worst, sum / 256);
        }
    return worst;
}

} // namespace av_test
