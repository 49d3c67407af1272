#pragma once

namespace tirvan {

// Debug trace of the decoders: silent unless DURVEL_TRACE is set, at most 511 characters.
void decode_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace tirvan
