/*
 * Sends trace text to an optional hook and, when DURVEL_TRACE is set, to stderr. The printf-style
 * calls and the OutputDebugString calls all end in emit, which cuts the text to max_trace_length.
 * The hook is shared state behind a lock that is held only to copy or swap it.
 */
#include "win/trace.h"

#include "kernel_internal.h"
#include "win/strconv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace win {
namespace {

struct trace_state {
    std::mutex lock; // guards hook
    std::shared_ptr<trace_hook> hook;
};
trace_state& state() {
    return immortal<trace_state>();
}

bool trace_enabled() {
    // Looked up once, so later changes to the environment have no effect; even an empty value
    // enables tracing.
    static const bool enabled = std::getenv("DURVEL_TRACE") != nullptr;
    return enabled;
}

void emit(std::string_view text) {
    if (text.size() > max_trace_length)
        text = text.substr(0, max_trace_length);
    // This reference keeps the hook alive if set_trace_hook replaces it during the call.
    std::shared_ptr<trace_hook> hook;
    {
        auto& s = state();
        std::lock_guard guard(s.lock);
        hook = s.hook;
    }
    // The hook runs outside the lock, so it may trace itself.
    if (hook && *hook) {
        try {
            (*hook)(text);
        } catch (...) {
        }
    }
    if (trace_enabled()) {
        std::string line(text);
        if (line.empty() || line.back() != '\n')
            line += '\n';
        // Written with its newline in a single call, so lines of different threads stay whole.
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

} // namespace

void vtrace(const char* format, std::va_list args) {
    if (!format)
        return;
    char buffer[max_trace_length + 1];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return;
    // vsnprintf returns the length the full text would have had, which can exceed what the buffer
    // holds.
    emit(std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), max_trace_length)));
}

void trace(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    vtrace(format, args);
    va_end(args);
}

trace_hook set_trace_hook(trace_hook hook) {
    auto replacement = hook ? std::make_shared<trace_hook>(std::move(hook)) : nullptr;
    auto& s = state();
    std::lock_guard guard(s.lock);
    auto previous = std::move(s.hook);
    s.hook = std::move(replacement);
    // Hands back a copy, as a running emit may still be using the old hook.
    return previous ? *previous : trace_hook{};
}

} // namespace win

void OutputDebugStringA(LPCSTR text) {
    if (text)
        win::emit(text);
}

void OutputDebugStringW(LPCWSTR text) {
    if (text)
        win::emit(win::u16_to_utf8(text));
}
