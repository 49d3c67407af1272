/*
 * Writes printf-style messages to stderr when DURVEL_TRACE is set, a test made once, at the first
 * call.
 */
#include "media/media_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace media {

void trace(const char* format, ...) {
    static const bool enabled = std::getenv("DURVEL_TRACE") != nullptr;
    if (!enabled)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

} // namespace media
