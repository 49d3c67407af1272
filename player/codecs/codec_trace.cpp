/*
 * Writes printf-style messages to standard error, adding a prefix and the closing newline.
 */
#include "codec_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace codecs {

void codec_trace(const char* format, ...) {
    // Looked up once, at the first call: later changes go unseen, and even an empty value enables
    // tracing.
    static const bool enabled = std::getenv("DURVEL_TRACE") != nullptr;
    if (!enabled)
        return;
    std::va_list args;
    va_start(args, format);
    std::fputs("codecs: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

} // namespace codecs
