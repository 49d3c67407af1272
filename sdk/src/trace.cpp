#include "trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void dvrTrace(const char* format, ...) {
    if (format == nullptr || std::getenv("DURVEL_TRACE") == nullptr) {
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fputs(text, stderr);
}
