#pragma once

namespace media {
// Diagnostic output of the media layer, silent unless DURVEL_TRACE is set.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace media
