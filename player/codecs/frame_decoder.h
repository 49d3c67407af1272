#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The player's frame decoder front end: a video payload goes to the decoder its first bytes name
// (the in-house codec, MPEG-4 part 2, JPEG, or bare H.264 slices) and comes out as one planar
// 4:2:0 picture (Y, Cb, Cr, no padding) of its channel.

// Size of each channel's output and reference buffer: the largest decoding size, 1024 x 768 in
// 4:2:0; no picture larger than this is written.
inline constexpr std::size_t decoder_buffer_bytes = 1179648;
inline constexpr int decoder_channels = 16;
inline constexpr int decoder_pool_slots = 1024;

namespace codecs {

struct av_decoder;
struct channel_decoders;

// Everything `decode_frame` keeps between calls. Each channel has decoder instances of its own, so
// every channel predicts only from its own earlier pictures.
class frame_decoder_library {
public:
    frame_decoder_library();
    ~frame_decoder_library();
    frame_decoder_library(const frame_decoder_library&) = delete;
    frame_decoder_library& operator=(const frame_decoder_library&) = delete;

    // `channel` (0..15) selects the channel's decoder state.
    int decode(const std::uint8_t* payload, std::uint8_t* out, std::uint8_t* ref, std::uint16_t width,
               std::uint16_t height, int length, int channel);

private:
    int decode_mpeg4(channel_decoders& ch, const std::uint8_t* payload, std::size_t length, std::uint8_t* out,
                     int width, int height);
    int decode_libavcodec(channel_decoders& ch, const std::uint8_t* payload, std::size_t length,
                          std::uint8_t* out, std::uint8_t* ref, int width, int height);
    int run_decoder(av_decoder& dec, std::size_t length, std::uint8_t* out, std::uint8_t* ref, int width,
                    int height);

    std::mutex lock_; // one decode at a time: the instances and the scratch buffer are shared
    std::array<std::unique_ptr<channel_decoders>, decoder_channels> channels_;
    std::unique_ptr<av_decoder> jpeg_;
    std::vector<std::uint8_t> packet_; // payload copy with the zero padding libavcodec reads ahead into
};

// H.264 decoders for whole frames that carry their own parameter sets.
class h264_pool {
public:
    h264_pool();
    ~h264_pool();
    h264_pool(const h264_pool&) = delete;
    h264_pool& operator=(const h264_pool&) = delete;

    bool usable() const { return usable_; }
    int open();
    int close(int slot);
    int decode_planes(int slot, const std::uint8_t* data, std::uint8_t* out, int length);

private:
    std::mutex lock_; // guards the slot table
    bool usable_ = false;
    std::vector<std::unique_ptr<av_decoder>> slots_;
    std::vector<std::uint8_t> packet_;
};

} // namespace codecs

// Process-wide front end. Returns 0.
int decoder_library_init();
// 0 when a picture of width x height was written to `out`, -1 otherwise. `slot` is the channel
// (0..15); its decoders keep that channel's references.
int decode_frame(const std::uint8_t* payload, std::uint8_t* out, std::uint8_t* ref, std::uint16_t width,
                 std::uint16_t height, int length, int slot);

void libavcodec_pool_init();
int libavcodec_pool_open();
int libavcodec_pool_close(int slot);
// Bytes written to `out` (which holds decoder_buffer_bytes); 0 when nothing was decoded.
int libavcodec_decode_planes(int slot, const std::uint8_t* data, std::uint8_t* out, int length);
