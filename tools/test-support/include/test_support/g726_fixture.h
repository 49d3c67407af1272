#pragma once
// G.726 fixtures for the tests of every user of the decoder: speech-like sound, its 24 kbit/s
// code words made by libavcodec's encoder, and the Recommendation's decoder as spandsp builds it,
// which serves as the independent reference.

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace g726_fixture {

using bytes = std::vector<std::uint8_t>;

// Two seconds of voiced speech-like sound at 8 kHz.
std::vector<std::int16_t> speech_like();

struct ctx_free {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
// libavcodec's G.726 codec at 24 kbit/s, code words packed least significant bits first.
std::unique_ptr<AVCodecContext, ctx_free> g726le_context(bool encoder);

bytes encode_g726(const std::vector<std::int16_t>& pcm);
// Mu-law samples of the code words, decoded from a reset state.
bytes spandsp_decode(const bytes& codes);

} // namespace g726_fixture
