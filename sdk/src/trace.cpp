/*
 * Forwards printf-style arguments to win::vtrace as a va_list; a null format is ignored.
 */
#include "trace.h"

#include "win/trace.h"

#include <cstdarg>

void dvrTrace(const char* format, ...) {
    if (format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    win::vtrace(format, args);
    va_end(args);
}
