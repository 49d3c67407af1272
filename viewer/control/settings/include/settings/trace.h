#pragma once
// Debug trace of the viewer settings; silent unless DURVEL_TRACE is set. Never given a password or key.

namespace viewer {

void settings_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace viewer
