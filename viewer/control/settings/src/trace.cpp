/*
 * Prints one printf-style line to stderr while DURVEL_TRACE is set, even to nothing; text past 511
 * characters is cut.
 */
#include "settings/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace viewer {

void settings_trace(const char* format, ...) {
    if (std::getenv("DURVEL_TRACE") == nullptr)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line);
}

} // namespace viewer
