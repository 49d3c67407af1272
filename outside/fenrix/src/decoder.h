#pragma once
// MPEG-4 part 2 decoding of one channel's frames into the colour forms the SDK hands out.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace fenrix {

class mpeg4_decoder {
public:
    mpeg4_decoder();
    ~mpeg4_decoder();
    mpeg4_decoder(const mpeg4_decoder&) = delete;
    mpeg4_decoder& operator=(const mpeg4_decoder&) = delete;

    // Decodes one frame; true when a picture came out (width and height then hold its size).
    bool decode(std::string_view payload, int& width, int& height);
    // Writes the last picture in the colour form (4: planar 4:2:0, otherwise 24-bit BGR rows, top
    // first) into out, which holds capacity bytes. Returns the bytes written, 0 when it does not fit.
    std::size_t convert(int colour, unsigned char* out, std::size_t capacity);

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    bool have_picture_ = false;
};

} // namespace fenrix
