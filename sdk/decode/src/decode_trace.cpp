#include "tirvan/decode_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace tirvan {

void decode_trace(const char* format, ...) {
    static const bool enabled = std::getenv("DURVEL_TRACE") != nullptr;
    if (!enabled)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fputs(text, stderr);
}

} // namespace tirvan
