#pragma once
// The viewer's decoder for the 24 kbit/s G.726 audio (once called G.723) that some H.264 recorders
// send; one per recorder agent, used by that agent's stream threads one block at a time.

#include "win/windef.h"

#include <memory>

namespace g726 {
class decoder;
}

class g723_decoder {
public:
    g723_decoder();
    ~g723_decoder();
    g723_decoder(const g723_decoder&) = delete;
    g723_decoder& operator=(const g723_decoder&) = delete;

    // Decodes the code words of the input into mu-law bytes and returns how many it wrote: length
    // x 8 / 3, or one more when bits carried over from the previous block complete a code word.
    // The output must hold maxOutput(length) bytes.
    int decode(BYTE* output, const BYTE* input, int length);
    static int maxOutput(int length) { return length > 0 ? (8 * length + 2) / 3 : 0; }

    // Recorder models whose audio is G.726 and goes through this decoder before it is played or
    // saved; every other recorder sends mu-law.
    static bool decodesModel(int model) {
        return model == 162 || model == 163 || model == 182 || model == 183;
    }

private:
    std::unique_ptr<g726::decoder> m_state;
};
