/*
 * Passes compressed bytes to a G.726 decoder object that lives as long as this one, so unfinished
 * bits carry over between calls.
 */
#include "audio/g723_decoder.h"

#include "g726/g726.h"

g723_decoder::g723_decoder() : m_state(std::make_unique<g726::decoder>()) {}

g723_decoder::~g723_decoder() = default;

int g723_decoder::decode(BYTE* output, const BYTE* input, int length) {
    if (output == nullptr || input == nullptr || length <= 0)
        return 0;
    return static_cast<int>(m_state->decode(input, static_cast<std::size_t>(length), output));
}
