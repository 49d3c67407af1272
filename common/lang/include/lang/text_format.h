#pragma once
// The one formatter for language texts. A text from a language file is never handed to printf: it is
// walked here against a typed argument list, so a translator's stray or hostile conversion can only
// show itself, never read or write memory.
//
// "%%" gives "%". "%d", "%u", "%x", "%X", "%c" take the next argument when it is an integer, "%s"
// when it is a text; each may carry the flags "-", "0", "+", " ", "#" and a width of up to three
// digits. Any other "%" sequence (an unknown conversion, a precision, "*", a length letter, "%n", a
// conversion whose argument is missing or of the other type) is printed as it stands and takes no
// argument.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace lang {

class format_arg {
public:
    enum class kind { integer, text };

    template <std::integral T>
    requires(!std::same_as<T, bool>) format_arg(T v)
        : kind_(kind::integer), integer_(static_cast<std::int64_t>(v)) {}
    format_arg(std::u16string_view v) : kind_(kind::text), text_(v) {}
    format_arg(const std::u16string& v) : format_arg(std::u16string_view(v)) {}
    format_arg(const char16_t* v) : format_arg(std::u16string_view(v ? v : u"")) {}

    kind type() const { return kind_; }
    std::int64_t integer() const { return integer_; }
    std::u16string_view text() const { return text_; }

private:
    kind kind_;
    std::int64_t integer_ = 0;
    std::u16string_view text_;
};

std::u16string format_text(std::u16string_view text, std::span<const format_arg> args);
inline std::u16string format_text(std::u16string_view text, std::initializer_list<format_arg> args = {}) {
    return format_text(text, std::span<const format_arg>(args.begin(), args.size()));
}

} // namespace lang
