#include "win/trace.h"

#include "kernel_internal.h"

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
    static const bool enabled = std::getenv("DURVEL_TRACE") != nullptr;
    return enabled;
}

void emit(std::string_view text) {
    if (text.size() > max_trace_length)
        text = text.substr(0, max_trace_length);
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
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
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
    return previous ? *previous : trace_hook{};
}

} // namespace win

void OutputDebugStringA(LPCSTR text) {
    if (text)
        win::emit(text);
}

void OutputDebugStringW(LPCWSTR text) {
    if (!text)
        return;
    // UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
    std::string out;
    for (std::size_t i = 0; text[i] && out.size() <= win::max_trace_length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        win::append_utf8(out, c);
    }
    win::emit(out);
}
