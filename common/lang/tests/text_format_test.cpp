/*
 * Runs format_text over a table of texts and arguments, then over the extremes of 64-bit integers.
 * Besides ordinary printf-like conversions, the table pins what happens to a conversion that is
 * not supported or does not fit its argument: it is copied to the output as written and the
 * argument stays available for the next one.
 */
#include "lang/text_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lang::format_arg;
using lang::format_text;

struct format_case {
    const char* name;
    std::u16string text;
    std::vector<format_arg> args;
    std::u16string expected;
};

// Makes a printable copy for failure messages. Each UTF-16 unit from 0x80 up becomes '?', so a
// character beyond the basic plane shows as two.
std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

TEST(TextFormat, ConversionsFlagsWidthsAndHostileTexts) {
    // Far more digits than an integer type holds, so reading the width must not overflow.
    const std::u16string long_width(2000, u'9');
    // In "%s %d" with the single argument 4, %s does not fit a number and stays, then %d prints
    // the 4. The largest width honoured is 999, which gives 998 blanks and the digit; 1000 leaves
    // the conversion as text. An inserted argument is not scanned again, so "%s%n" comes out
    // unchanged.
    const format_case cases[] = {
        // Plain conversions.
        {"no conversion", u"Login", {}, u"Login"},
        {"percent", u"100%% done", {}, u"100% done"},
        {"decimal", u"CH %d", {7}, u"CH 7"},
        {"negative decimal", u"%d", {-12}, u"-12"},
        {"unsigned of a negative word", u"%u", {-1}, u"4294967295"},
        {"hex lower and upper", u"%x/%X", {255, 0xabc}, u"ff/ABC"},
        {"alternate hex", u"%#x %#X %#x", {255, 255, 0}, u"0xff 0XFF 0"},
        {"character", u"[%c]", {u'A'}, u"[A]"},
        {"character beyond the basic plane", u"%c", {0x1F600}, u"\U0001F600"},
        {"character out of range", u"%c", {0x110000}, u"\uFFFD"},
        {"nul character is dropped", u"a%cb", {0}, u"ab"},
        {"text", u"User %s logged in", {u"ADMIN"}, u"User ADMIN logged in"},
        {"texts in order", u"%s[%s]", {u"Gate", u"10.0.0.1"}, u"Gate[10.0.0.1]"},
        {"four numbers", u"%d.%d.%d.%d", {1, 2, 3, 4}, u"1.2.3.4"},
        // Flags and width.
        {"zero padded", u"%02d:%02d:%02d", {9, 5, 0}, u"09:05:00"},
        {"width", u"[%3d]", {7}, u"[  7]"},
        {"left", u"[%-3d]", {7}, u"[7  ]"},
        {"plus and space", u"%+d % d", {5, 5}, u"+5  5"},
        {"zero padded negative", u"%05d", {-42}, u"-0042"},
        {"left beats zero", u"[%-05d]", {42}, u"[42   ]"},
        {"text width pads with blanks", u"[%05s]", {u"ab"}, u"[   ab]"},
        {"text left", u"[%-4s]", {u"ab"}, u"[ab  ]"},
        {"width narrower than value", u"%1d", {12345}, u"12345"},
        // Hostile or mistaken texts: shown as they stand, arguments untouched.
        {"write conversion", u"%n%s", {u"x"}, u"%nx"},
        {"star width", u"%*d", {5, 6}, u"%*d"},
        {"precision", u"%.2d", {5}, u"%.2d"},
        {"length letter", u"%ld %hs", {5, u"t"}, u"%ld %hs"},
        {"float", u"%f %e %p", {1, 2, 3}, u"%f %e %p"},
        {"text for a number", u"CH %s", {3}, u"CH %s"},
        {"number for a text", u"%d", {u"x"}, u"%d"},
        {"wrong type does not consume", u"%s %d", {4}, u"%s 4"},
        {"too few arguments", u"%d-%d-%d", {1}, u"1-%d-%d"},
        {"too many arguments", u"%d", {1, 2, 3}, u"1"},
        {"no arguments", u"%s%d%c%x", {}, u"%s%d%c%x"},
        {"lone percent at end", u"50%", {}, u"50%"},
        {"percent flags at end", u"%-0", {}, u"%-0"},
        {"huge width", u"%" + long_width + u"d", {1}, u"%" + long_width + u"d"},
        {"width above the bound", u"%1000d", {1}, u"%1000d"},
        {"width at the bound", u"%999d", {1}, std::u16string(998, u' ') + u"1"},
        {"text with percent inside argument", u"%s", {u"%s%n"}, u"%s%n"},
        {"empty text", u"", {1}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The narrowed comparison gives a readable message; the exact one after it is still
        // needed, because different non-ASCII characters all narrow to '?'.
        EXPECT_EQ(narrow(format_text(c.text, c.args)), narrow(c.expected));
        EXPECT_EQ(format_text(c.text, c.args), c.expected);
    }
}

TEST(TextFormat, Int64ExtremesPrintWithoutOverflow) {
    // The magnitude of INT64_MIN is one more than INT64_MAX, so negating it as a signed value
    // would overflow.
    EXPECT_EQ(format_text(u"%d", {INT64_MIN}), u"-9223372036854775808");
    EXPECT_EQ(format_text(u"%u", {INT64_MAX}), u"9223372036854775807");
    // An int argument keeps its 32 bits: the result has eight digits and is not sign-extended to
    // sixteen.
    EXPECT_EQ(format_text(u"%x", {INT32_MIN}), u"80000000");
}
