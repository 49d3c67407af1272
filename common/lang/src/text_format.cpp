/*
 * Expands a language text against typed arguments. format_text() scans for "%" sequences, gathers
 * flags and width in a spec, and hands a conversion to convert() only when the next argument has
 * the matching type. convert() turns the value into a prefix and a body, and pad() joins them with
 * the filling to the field width. A sequence that does not qualify is not an error: its "%" is
 * printed and the scan goes on right behind it.
 */
#include "lang/text_format.h"

namespace lang {

namespace {

// Wider fields than this are no layout a dialog needs; refusing them keeps a text from asking for
// an unbounded buffer.
constexpr int max_width = 999;

struct spec {
    bool left = false, zero = false, plus = false, space = false, alt = false;
    int width = 0;
};

void append_utf16(std::u16string& out, std::int64_t cp) {
    if (cp == 0)
        return; // a NUL would end the text wherever it is shown
    // Values outside Unicode and lone surrogates are no characters, so U+FFFD is shown in their
    // place.
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out += u'\uFFFD';
    } else if (cp >= 0x10000) {
        // 0x1F600 becomes 0xF600 here; its upper bits give D83D and its lower ten bits DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

std::u16string digits(std::uint64_t v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string d;
    // The loop runs at least once, so 0 yields "0" and not an empty text.
    do {
        d.insert(d.begin(), static_cast<char16_t>(set[v % base]));
        v /= base;
    } while (v != 0);
    return d;
}

// Zeros go between prefix and body: "-" and "42" in width 6 with the zero flag give "-00042". Left
// alignment overrides the zero flag, and texts and characters are filled with spaces only. Lengths
// count UTF-16 units.
void pad(std::u16string& out, const spec& s, std::u16string_view prefix, std::u16string_view body,
         bool zero_allowed) {
    const int len = static_cast<int>(prefix.size() + body.size());
    const int fill = s.width > len ? s.width - len : 0;
    if (s.left) {
        out.append(prefix).append(body).append(static_cast<std::size_t>(fill), u' ');
    } else if (s.zero && zero_allowed) {
        out.append(prefix).append(static_cast<std::size_t>(fill), u'0').append(body);
    } else {
        out.append(static_cast<std::size_t>(fill), u' ').append(prefix).append(body);
    }
}

void convert(std::u16string& out, const spec& s, char16_t conv, const format_arg& arg) {
    if (conv == u's') {
        pad(out, s, {}, arg.text(), false);
        return;
    }
    if (conv == u'c') {
        std::u16string c;
        append_utf16(c, arg.integer());
        pad(out, s, {}, c, false);
        return;
    }
    const std::int64_t v = arg.integer();
    if (conv == u'd') {
        const bool neg = v < 0;
        // Negating as unsigned also works for the smallest 64-bit value, whose magnitude has no
        // signed form.
        const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        const char16_t* sign = neg ? u"-" : s.plus ? u"+" : s.space ? u" " : u"";
        pad(out, s, sign, digits(mag, 10, false), true);
        return;
    }
    // Unsigned conversions see a negative value as the 32-bit word the recorder sent.
    const std::uint64_t u =
        v < 0 && v >= INT32_MIN ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(v);
    // By now -1 reads as 4294967295; values below the 32-bit range keep all 64 bits.
    if (conv == u'u') {
        pad(out, s, {}, digits(u, 10, false), true);
        return;
    }
    const bool upper = conv == u'X';
    const char16_t* prefix = s.alt && u != 0 ? (upper ? u"0X" : u"0x") : u"";
    pad(out, s, prefix, digits(u, 16, upper), true);
}

} // namespace

std::u16string format_text(std::u16string_view text, std::span<const format_arg> args) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t ch = text[i];
        if (ch != u'%') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        // Read flags, width and the conversion; on anything unexpected print the "%" itself and
        // go on after it, so the rest of the sequence shows as plain text.
        spec s;
        std::size_t j = i + 1;
        // Flags may come in any order. A leading 0 is taken here, so "%08d" sets the zero flag and
        // leaves 8 as the width.
        for (; j < text.size(); ++j) {
            const char16_t f = text[j];
            if (f == u'-')
                s.left = true;
            else if (f == u'0')
                s.zero = true;
            else if (f == u'+')
                s.plus = true;
            else if (f == u' ')
                s.space = true;
            else if (f == u'#')
                s.alt = true;
            else
                break;
        }
        int width_digits = 0;
        // Digits after the fourth are counted but not added, so a long run cannot overflow the
        // width; more than three digits reject the sequence below.
        for (; j < text.size() && text[j] >= u'0' && text[j] <= u'9'; ++j, ++width_digits)
            s.width = width_digits < 4 ? s.width * 10 + (text[j] - u'0') : s.width;
        bool taken = false;
        if (j < text.size() && width_digits <= 3 && s.width <= max_width) {
            const char16_t conv = text[j];
            const bool integer_conv =
                conv == u'd' || conv == u'u' || conv == u'x' || conv == u'X' || conv == u'c';
            const bool text_conv = conv == u's';
            if ((integer_conv || text_conv) && next < args.size()) {
                const format_arg& a = args[next];
                if ((integer_conv && a.type() == format_arg::kind::integer) ||
                    (text_conv && a.type() == format_arg::kind::text)) {
                    convert(out, s, conv, a);
                    // Only a conversion that was carried out uses up an argument, so a rejected
                    // sequence leaves it for the next one.
                    ++next;
                    i = j + 1;
                    taken = true;
                }
            }
        }
        if (!taken) {
            // Just the "%" is consumed, so what follows is scanned afresh: "%5%d" with the
            // argument 7 gives "%57".
            out += u'%';
            ++i;
        }
    }
    return out;
}

} // namespace lang
