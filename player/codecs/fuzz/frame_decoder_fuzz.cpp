// Feeds arbitrary sample payloads to the in-house decoder and to the codec dispatch.
// Input: byte 0 picks the picture size, byte 1 the channel, the rest is the payload.

#include "frame_decoder.h"
#include "inhouse_codec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct size {
    std::uint16_t width;
    std::uint16_t height;
};

constexpr size sizes[] = {{0, 0},     {352, 240},  {704, 240}, {704, 480}, {352, 288},
                          {704, 288}, {704, 576},  {640, 480}, {720, 480}, {720, 576},
                          {800, 600}, {1024, 768}, {16, 16},   {48, 40},   {34, 18}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t length) {
    if (length < 3)
        return 0;
    static codecs::frame_decoder_library library;
    static std::vector<std::uint8_t> out(decoder_buffer_bytes), ref(decoder_buffer_bytes);
    const size s = sizes[data[0] % (sizeof sizes / sizeof sizes[0])];
    const int channel = data[1] % 17; // 16 is out of range on purpose
    const std::vector<std::uint8_t> payload(data + 2, data + length);

    // Small pictures straight through the in-house codec reach its macroblock code quickly.
    inhouse_frame_call call;
    call.payload = payload.data();
    call.length = payload.size();
    call.out = out.data();
    call.ref = ref.data();
    call.width = s.width;
    call.height = s.height;
    call.buffer_bytes = out.size();
    decode_inhouse_frame(call);

    library.decode(payload.data(), out.data(), ref.data(), s.width, s.height,
                   static_cast<int>(payload.size()), channel);
    return 0;
}
