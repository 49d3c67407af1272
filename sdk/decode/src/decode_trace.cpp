/*
 * Packs its variadic arguments into a va_list and hands them to win::vtrace.
 */
#include "tirvan/decode_trace.h"

#include "win/trace.h"

#include <cstdarg>

namespace tirvan {

void decode_trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    win::vtrace(format, args);
    va_end(args);
}

} // namespace tirvan
