/*
 * Checks conversion between UTF-8 or Latin-1 bytes and UTF-16 text, through the Windows-style
 * calls and the helpers beside them. Ordinary decoding turns bad input into U+FFFD and strict
 * flags make it fail, while file names use a reversible form that keeps each bad byte. The
 * expected counts pin down when a terminator is included and when a buffer is too small.
 */
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Bytes with the text they decode to; valid says whether strict decoding accepts them.
struct decode_case {
    const char* name;
    std::string bytes;
    std::u16string expected;
    bool valid;
};

// Invalid sequences each become one U+FFFD per bad byte, never more than the input holds.
const decode_case decode_cases[] = {
    {"ascii", "abc", u"abc", true},
    {"two byte", "\xc3\xa9", u"\u00e9", true},
    {"three byte", "\xe2\x82\xac", u"\u20ac", true},
    {"four byte", "\xf0\x9f\x98\x80", u"\U0001F600", true},
    {"lone continuation", "a\x80z", u"a\ufffdz", false},
    {"cut sequence at end", "a\xe2\x82", u"a\ufffd\ufffd", false},
    {"overlong slash", "\xc0\xaf", u"\ufffd\ufffd", false},
    {"encoded surrogate", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd", false},
    {"above max", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd", false},
    {"latin1 byte", "caf\xe9", u"caf\ufffd", false},
};

TEST(StrConv, DecodesUtf8AndReplacesInvalidBytes) {
    for (auto const& c : decode_cases) {
        EXPECT_EQ(win::utf8_to_u16(c.bytes), c.expected) << c.name;
        EXPECT_EQ(win::is_valid_utf8(c.bytes), c.valid) << c.name;

        // A null buffer of size 0 asks only for the length needed. The cut sequence "a\xe2\x82"
        // needs 3 units: the letter and one replacement for each bad byte.
        int need =
            MultiByteToWideChar(CP_ACP, 0, c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0);
        EXPECT_EQ(need, static_cast<int>(c.expected.size())) << c.name;
        // With the strict flag, one invalid sequence makes the whole call return 0 instead of
        // replacing anything.
        int strict = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                         static_cast<int>(c.bytes.size()), nullptr, 0);
        EXPECT_EQ(strict, c.valid ? need : 0) << c.name;
    }
}

TEST(StrConv, MultiByteToWideCharCountsTerminatorAndChecksBuffer) {
    WCHAR buf[8];
    // Filled with non-zero bytes, so the string comparison below passes only if the call wrote a
    // terminator.
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "h\xc3\xa9", -1, buf, 8), 3);
    EXPECT_EQ(std::u16string(buf), u"h\u00e9");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, buf, 3), 0); // needs 4 with the terminator
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, buf, 3), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, buf, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", 3, buf, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_LATIN1, 0, "\xe9", 1, buf, 8), 1);
    EXPECT_EQ(buf[0], u'\u00e9');
}

TEST(StrConv, WideCharToMultiByteEncodesPairsAndLoneSurrogates) {
    const std::u16string pair = u"a\U0001F600";
    char buf[16];
    // One byte for the letter, four for the surrogate pair and one for the terminator make 6, so a
    // buffer of 5 fails below.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, pair.c_str(), -1, nullptr, 0, nullptr, nullptr), 6);
    // Starts as TRUE so that the check for FALSE proves the call cleared it.
    BOOL used = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, pair.c_str(), -1, buf, 16, nullptr, &used), 6);
    EXPECT_STREQ(buf, "a\xf0\x9f\x98\x80");
    EXPECT_EQ(used, FALSE);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, pair.c_str(), -1, buf, 5, nullptr, nullptr), 0);

    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(win::u16_to_utf8(lone), "x\xef\xbf\xbdy");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, buf, 16, nullptr, nullptr), 0);
    // A low surrogate before a high one is no pair, so each becomes its own three-byte U+FFFD.
    const char16_t low_first[] = {0xDC00, 0xD800, 0};
    EXPECT_EQ(win::u16_to_utf8(low_first), "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(StrConv, PeerTextIsUtf8WhenValidElseLatin1) {
    EXPECT_EQ(win::peer_text_to_u16("caf\xc3\xa9"), u"caf\u00e9");
    EXPECT_EQ(win::peer_text_to_u16("caf\xe9"), u"caf\u00e9");
    EXPECT_EQ(win::peer_text_to_utf8("caf\xe9"), "caf\xc3\xa9");
    EXPECT_EQ(win::peer_text_to_utf8("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(win::peer_text_to_u16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(StrConv, RoundTripKeepsEveryPlane) {
    std::u16string all;
    // The first and last code points of each UTF-8 length from one to four bytes, except that zero
    // is left out.
    for (char32_t cp :
         {U'\u0001', U'\u007f', U'\u0080', U'\u07ff', U'\u0800', U'\uffff', U'\U00010000', U'\U0010FFFF'}) {
        if (cp >= 0x10000) {
            // Beyond U+FFFF a code point needs two units: 0x10000 is subtracted, then the upper
            // ten bits go in the first and the lower ten in the second. U+10FFFF leaves 0xFFFFF
            // and becomes DBFF DFFF.
            all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            all.push_back(static_cast<char16_t>(cp));
        }
    }
    std::string utf8 = win::u16_to_utf8(all);
    EXPECT_TRUE(win::is_valid_utf8(utf8));
    EXPECT_EQ(win::utf8_to_u16(utf8), all);
}

// File names are bytes: each name comes back to its own bytes through the wide texts, a valid UTF-8
// name as its characters, the bytes of invalid sequences as lone surrogates that read as U+FFFD.
TEST(StrConv, FileNamesKeepTheirBytesAndShowWhatTheyCan) {
    // In the wide form an invalid byte becomes 0xDC00 plus its value, so \xff is stored as U+DCFF.
    // The shown form replaces it with U+FFFD and cannot be turned back.
    const struct {
        std::string bytes;
        std::u16string wide, shown;
    } rows[] = {
        {"plain.avi", u"plain.avi", u"plain.avi"},
        {"caf\xc3\xa9.avi", u"caf\u00e9.avi", u"caf\u00e9.avi"},
        {"bad\xff\xfe.avi", u"bad\xdcff\xdcfe.avi", u"bad\ufffd\ufffd.avi"},
        {"latin\xe9.avi", u"latin\xdce9.avi", u"latin\ufffd.avi"},
        {"cut\xe2\x82", u"cut\xdce2\xdc82", u"cut\ufffd\ufffd"},
        {"\xf0\x9f\x8e\xa5 \xed\xa0\x80", u"\U0001F3A5 \xdced\xdca0\xdc80", u"\U0001F3A5 \ufffd\ufffd\ufffd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(win::file_name_to_u16(row.bytes), row.wide);
        // The way back turns U+DC80 to U+DCFF into single bytes again. Units outside that range,
        // such as U+DC10 below, stand for no invalid byte, as bytes under 0x80 are plain ASCII.
        EXPECT_EQ(win::file_name_to_bytes(row.wide), row.bytes);
        EXPECT_EQ(win::displayable(row.wide), row.shown);
    }
    // A wide text that no file name gave: its lone surrogates are no bytes of a name.
    EXPECT_EQ(win::file_name_to_bytes(u"a\xd800"
                                      u"b\xdc10"),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
}

} // namespace
