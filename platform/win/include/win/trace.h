#pragma once
// Debug traces. Silent unless the environment has DURVEL_TRACE (read once, at the first trace);
// then each trace goes to standard error, with a line end added when it has none. A trace is at
// most 511 characters. Tests capture traces with a hook, which receives every trace whether or
// not DURVEL_TRACE is set. Every library of the suite traces through win::trace.

#include "win/windef.h"

#include <cstdarg>
#include <functional>
#include <string_view>

void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);
inline void OutputDebugString(LPCSTR text) {
    OutputDebugStringA(text);
}
inline void OutputDebugString(LPCWSTR text) {
    OutputDebugStringW(text);
}

namespace win {

constexpr std::size_t max_trace_length = 511;

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vtrace(const char* format, std::va_list args);

using trace_hook = std::function<void(std::string_view text)>;
// Installs a hook (an empty one removes it) and returns the one it replaces.
trace_hook set_trace_hook(trace_hook hook);

} // namespace win
