#pragma once

namespace codecs {

// Trace line of the player's decoders; silent unless DURVEL_TRACE is set.
void codec_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace codecs
