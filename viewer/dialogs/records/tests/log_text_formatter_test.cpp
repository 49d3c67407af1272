/*
 * Checks the record texts and columns against a synthetic language table whose every entry spells
 * out its own id and placeholders. An expected string thus proves which id was chosen, which
 * arguments reached it and whether the formatter ran. Large case tables drive the two readings row
 * by row, while smaller tests cover text decoding, field unpacking, the channel and date columns,
 * and malformed table texts. Most comparisons go through narrow(), which loses non-ASCII
 * characters, so the decoding test compares wide strings directly.
 */
#include "dialogs_records/log_text_formatter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every id renders as "#id(%s|%d|%d|%d|%d)%%": a text argument lands in the first field, integer
// arguments in the others in order, and "%%" shows whether the text went through the formatter
// ("%") or was used verbatim ("%%").
const lang::language_table& fixture_table() {
    // Built once and kept for the whole run, because each log_text_context holds just a reference
    // to its table.
    static const lang::language_table table = [] {
        lang::language_table t;
        // Fills three blocks of 1000 ids, such as 20000 to 20999. An id computed outside them
        // would give an empty text and fail its row.
        for (int first : {20000, 30000, 41000})
            for (int id = first; id < first + 1000; ++id) {
                std::u16string s = u"#";
                for (char c : std::to_string(id))
                    s += static_cast<char16_t>(c);
                // Placeholders without an argument stay visible in the result, so a missing or
                // surplus argument changes the string.
                t.insert(id, s + u"(%s|%d|%d|%d|%d)%%");
            }
        return t;
    }();
    return table;
}

std::u16string u16(const std::string& s) {
    // Widens byte by byte, which is right for ASCII input alone.
    return std::u16string(s.begin(), s.end());
}

// The rendering of `id` with an optional text and up to four numbers.
std::string shown(int id, const std::string& text = "%s", std::vector<int> numbers = {}) {
    // shown(30008, "%s", {5, 77}) gives "#30008(%s|5|77|%d|%d)%": the default text stands for an
    // unfilled text field, and missing numbers stand for unfilled number fields.
    std::string s = "#" + std::to_string(id) + "(" + text;
    for (std::size_t i = 0; i < 4; ++i)
        s += "|" + (i < numbers.size() ? std::to_string(numbers[i]) : std::string("%d"));
    return s + ")%";
}
std::string verbatim(int id) {
    // shown() ends in the single "%" the formatter leaves; one more makes the "%%" of a text used
    // as stored.
    return shown(id) + "%";
}

std::string narrow(const std::u16string& s) {
    std::string out;
    // Everything beyond ASCII becomes "?", so two different accented letters would compare equal
    // here.
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// One row of the system reading. The channel isn't part of it, since all rows share the constant
// below.
struct system_case {
    std::uint16_t type;
    std::uint16_t sub;
    std::uint16_t code;
    std::uint8_t extra;
    WORD company;
    std::string expected;
};

// One row of the event reading. There is no channel field because the code derives it from `sub`:
// 4 shows as 5.
struct event_case {
    std::uint8_t type;
    std::uint8_t sub;
    std::uint8_t code;
    int model;
    WORD company;
    std::string expected;
};

// Already 1-based, as systemLogText expects, so it must appear unchanged in the expected texts.
constexpr int channel = 3;

} // namespace

// Walks the known type and sub-code combinations, together with neighbours that must stay empty,
// such as sub-code 256 of type 1 or code 3 of type 16.
TEST(LogTexts, SystemLogReadingEveryRow) {
    // Columns are type, sub-code, code, extra, company and expected text. The type 16 rows carry
    // extra 9 throughout, which shows that code 2 alone prints it.
    std::vector<system_case> cases = {
        {1, 1, 0, 0, 0, shown(20588, "USER")},
        {1, 1, 1, 0, 0, shown(20588, "MANAGER")},
        {1, 1, 2, 0, 0, shown(20588, "ADMIN")},
        {1, 1, 7, 0, 0, shown(20588, "invalid user")},
        {1, 1, 2, 0, 65, shown(20588, "")},
        {1, 1, 7, 0, 65, shown(20588, "")},
        {1, 2, 0, 0, 0, verbatim(20594)},
        {1, 4, 0, 0, 0, verbatim(20208)},
        {1, 8, 0, 0, 0, verbatim(20272)},
        {1, 16, 0, 0, 0, shown(20592)},
        {1, 32, 0, 0, 0, shown(20593)},
        {1, 64, 0, 0, 0, verbatim(20273)},
        {1, 128, 0, 0, 0, verbatim(20274)},
        {1, 512, 3, 0, 0, ""},
        {1, 1024, 0, 0, 0, shown(20260, "%s", {channel})},
        {1, 2048, 0, 0, 0, shown(20261, "%s", {channel})},
        {1, 4096, 0, 0, 0, shown(20309, "%s", {channel})},
        {1, 8192, 0, 0, 0, shown(20310, "%s", {channel})},
        {1, 16384, 1024, 0, 0, shown(20595, "%s", {channel})},
        {1, 16384, 2048, 0, 0, shown(20596, "%s", {channel})},
        {1, 16384, 4096, 0, 0, shown(20597, "%s", {channel})},
        {1, 16384, 1, 0, 0, ""},
        {1, 256, 0, 0, 0, ""},
        {2, 2, 1, 0, 0, shown(20320, "MANAGER")},
        {2, 2, 7, 0, 0, shown(20320, "")},
        {2, 1, 0, 0, 0, ""},
        {4, 1, 0, 0, 0, shown(20256, "%s", {channel})},
        {4, 2, 0, 0, 0, shown(20257, "%s", {channel})},
        {4, 4, 0, 0, 0, shown(20258, "%s", {channel})},
        {4, 8, 0, 0, 0, shown(20259, "%s", {channel})},
        {4, 16, 0, 0, 0, ""},
        {8, 4, 0, 0, 0, shown(20262, "%s", {channel})},
        {8, 8, 0, 0, 0, shown(20263, "%s", {channel})},
        {8, 16, 0, 0, 0, shown(20587, "%s", {channel})},
        {8, 1, 0, 0, 0, ""},
        {16, 1, 1, 9, 0, shown(30007, "%s", {channel})},
        {16, 1, 2, 9, 0, shown(30008, "%s", {channel, 9})},
        {16, 1, 4, 9, 0, shown(30009, "%s", {channel})},
        {16, 1, 8, 9, 0, shown(30010, "%s", {channel})},
        {16, 2, 1, 9, 0, shown(30011, "%s", {channel})},
        {16, 2, 2, 9, 0, shown(30012, "%s", {channel, 9})},
        {16, 2, 4, 9, 0, shown(30013, "%s", {channel})},
        {16, 2, 8, 9, 0, shown(30014, "%s", {channel})},
        {16, 2, 3, 9, 0, ""},
        {16, 32768, 5, 0, 0, shown(30015, "%s", {channel})},
        {16, 32768, 5, 0, 65, ""},
        {32, 1, 0, 0, 0, shown(20270, "%s", {channel})},
        {32, 2, 0, 0, 0, shown(20271, "%s", {channel})},
        {32, 4, 0, 0, 0, ""},
        {4096, 1, 0, 0, 0, shown(20610, "%s", {channel})},
        {4096, 2, 0, 0, 0, shown(20611, "%s", {channel})},
        {8192, 0x0102, 0x0304, 0, 0, shown(20616, "%s", {1, 2, 3, 4})},
        {8192, 0xFFFF, 0x0000, 0, 0, shown(20616, "%s", {255, 255, 0, 0})},
        {16384, 1, 2, 0, 0, shown(20639, "ADMIN")},
        {16384, 2, 0, 0, 0, shown(20640, "USER")},
        {16384, 4, 1, 0, 0, shown(20641, "MANAGER")},
        {16384, 16, 9, 0, 0, shown(20642, "")},
        {16384, 32, 0, 0, 0, shown(20643, "USER")},
        {16384, 8, 0, 0, 0, verbatim(20206)},
        {16384, 64, 0, 0, 0, ""},
        {32768, 0x0A0B, 0x0C0D, 0, 0, shown(20693, "%s", {10, 11, 12, 13})},
        // Combined type bits and unknown types describe nothing.
        {3, 1, 0, 0, 0, ""},
        {1 | 16, 1, 1, 0, 0, ""},
        {0, 0, 0, 0, 0, ""},
        {64, 1, 0, 0, 0, ""},
    };
    // The two arrays run in parallel and the loop below counts to 9, so a new code needs its id at
    // the same position and a higher bound.
    const std::uint16_t row_512_codes[] = {4, 8, 16, 32, 64, 128, 256, 512, 8192};
    const int row_512_ids[] = {20202, 20201, 20200, 20203, 20204, 20275, 20205, 20207, 20644};
    for (int i = 0; i < 9; ++i)
        cases.push_back({1, 512, row_512_codes[i], 0, 0, verbatim(row_512_ids[i])});
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " sub " << c.sub << " code " << c.code
                                          << " company " << c.company);
        const log_text_context ctx{fixture_table(), c.company};
        // EXPECT lets the remaining rows run after a failure, and the trace above names the row
        // that failed.
        EXPECT_EQ(narrow(systemLogText(ctx, c.type, channel, c.sub, c.code, c.extra)), c.expected);
    }
}

// Special cases are written out by hand; the regular stretches, where the id grows with the code,
// are generated from a table of ranges.
TEST(LogTexts, EventReadingEveryRow) {
    // Columns are type, sub-code, code, model, company and expected text. Many rows sit just past
    // the last valid code, such as code 22 of type 12, and expect nothing.
    std::vector<event_case> cases = {
        {0, 0, 0, 0, 0, shown(30058)},
        {1, 0, 0, 0, 0, shown(30059)},
        {2, 0, 0, 0, 0, shown(20273)},
        {3, 5, 0, 0, 0, shown(30060)},
        {4, 0, 0, 0, 0, shown(20318, "txt")},
        {5, 0, 0, 0, 0, shown(20319, "txt")},
        {6, 0, 0, 0, 0, shown(20320, "txt")},
        {7, 0, 0, 12, 0, shown(20321, "txt")},
        {7, 0, 0, 10, 0, "txt"},
        {7, 0, 0, 11, 0, "txt"},
        {8, 0, 5, 0, 0, ""},
        {9, 0, 2, 23, 0, "txt"},
        {9, 0, 2, 23, 71, shown(20678, "txt")},
        {8, 0, 2, 23, 0, "txt"},
        {8, 0, 2, 23, 71, shown(20673, "txt")},
        {10, 0, 5, 23, 0, shown(20388, "txt")},
        {10, 0, 5, 1, 0, shown(20388, "txt")},
        {11, 0, 5, 23, 0, shown(20389, "txt")},
        {10, 0, 6, 1, 0, ""},
        {12, 0, 7, 23, 0, shown(20691, "txt")},
        {12, 0, 7, 1, 0, shown(20349, "txt")},
        {12, 0, 22, 1, 0, ""},
        {13, 0, 8, 0, 0, shown(30056, "txt")},
        {13, 0, 40, 0, 0, ""},
        {14, 4, 2, 0, 0, ""},
        {16, 4, 0, 0, 0, shown(20285, "%s", {5})},
        {16, 4, 200, 0, 0, shown(20285, "%s", {5})},
        {20, 0, 0, 0, 0, shown(20465)},
        {20, 0, 1, 0, 0, shown(20464)},
        {19, 0, 2, 0, 0, ""},
        {23, 0, 5, 0, 0, ""},
        {25, 0, 6, 0, 0, ""},
        {26, 0, 0, 0, 0, ""},
        {255, 0, 0, 0, 0, ""},
    };
    // The ranged rows, key by key.
    struct range {
        std::uint8_t type;
        // Both ends are inclusive.
        int first_code, last_code;
        int model;
        int first_id;
        // Chooses the expected argument: the channel number when true, the record text when false.
        bool takes_channel;
    };
    // Types 8 to 11 appear twice, for model 23 and for another model, because their first id
    // depends on it.
    const range ranges[] = {
        {8, 0, 4, 23, 20671, false},  {8, 0, 4, 1, 20322, false},    {9, 0, 4, 23, 20676, false},
        {9, 0, 4, 1, 20327, false},   {10, 0, 4, 23, 20681, false},  {10, 0, 4, 1, 20332, false},
        {11, 0, 4, 23, 20686, false}, {11, 0, 4, 1, 20337, false},   {12, 0, 6, 1, 20342, false},
        {12, 8, 13, 1, 20600, false}, {12, 14, 21, 1, 20649, false}, {13, 0, 7, 1, 20350, false},
        {13, 9, 27, 1, 20358, false}, {13, 28, 31, 1, 20606, false}, {13, 32, 39, 1, 20657, false},
        {14, 0, 1, 1, 20283, true},   {15, 0, 1, 1, 20377, true},    {17, 0, 1, 1, 20286, true},
        {18, 0, 1, 1, 20379, true},   {23, 0, 4, 1, 20289, true},    {24, 0, 4, 1, 20294, true},
        {25, 0, 5, 1, 20665, false},
    };
    for (const auto& r : ranges)
        for (int code = r.first_code; code <= r.last_code; ++code) {
            // For type 12 with codes 14 to 21, code 16 gives 20649 + 16 - 14 = 20651.
            const int id = r.first_id + code - r.first_code;
            // Code 2 of a model-23 alarm row is the bare-text exception above.
            if (r.model == 23 && code == 2 && (r.type == 8 || r.type == 9))
                continue;
            // Sub-code 4 is used throughout: rows with a channel must show 5, and the others must
            // not show it at all.
            cases.push_back({r.type, 4, static_cast<std::uint8_t>(code), r.model, 0,
                             r.takes_channel ? shown(id, "%s", {5}) : shown(id, "txt")});
        }
    // These types take neither channel nor text. Type 20 isn't in the list because its ids run
    // downwards; it has hand-written rows above.
    for (const auto& pair : {std::pair{19, 20381}, {21, 20383}, {22, 20385}})
        for (int code = 0; code < 2; ++code)
            cases.push_back({static_cast<std::uint8_t>(pair.first), 0, static_cast<std::uint8_t>(code), 0, 0,
                             shown(pair.second + code)});

    // Zeroed first, so the text is terminated after "txt".
    dvr_log_record record{};
    std::strcpy(record.text, "txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " code " << int(c.code) << " model "
                                          << c.model << " company " << c.company);
        const log_text_context ctx{fixture_table(), c.company};
        // The values 1 and 2 must not surface: if either reached the formatter, it would replace a
        // "%d" in the result.
        EXPECT_EQ(narrow(eventLogText(ctx, c.type, c.sub, c.code, 1, 2, record.text, c.model)), c.expected);
    }
}

// Uses type 4 for the formatted checks because its text takes the record text as its argument.
TEST(LogTexts, RecordTextIsBoundedAndReadAsUtf8OrLatin1) {
    const log_text_context ctx{fixture_table(), 0};
    dvr_log_record r{};
    r.category = 4;
    // A text that fills all 64 bytes without a terminator stops at the field's end.
    std::memset(r.text, 'A', sizeof r.text);
    // Exactly 64 characters are expected; a read past the field would add to them or change them.
    EXPECT_EQ(record_text(r), std::u16string(64, u'A'));
    EXPECT_EQ(event_log_description(ctx, r, 1), u16(shown(20318, std::string(64, 'A'))));
    // Valid UTF-8 shows as such; other bytes as Latin-1.
    std::memset(r.text, 0, sizeof r.text);
    // C3 A9 is the two-byte UTF-8 form of the accented letter.
    std::strcpy(r.text, "Caf\xc3\xa9");
    EXPECT_EQ(record_text(r), u"Caf\u00e9");
    // A lone E9 starts a UTF-8 sequence that isn't completed, so the text is read as Latin-1 and
    // gives the same letter.
    std::strcpy(r.text, "Caf\xe9");
    EXPECT_EQ(record_text(r), u"Caf\u00e9");
    // The record text is only ever an argument.
    std::strcpy(r.text, "%n%s%d");
    // Specifiers inside the record text must come out literally, which shows that inserted text
    // isn't scanned again.
    EXPECT_EQ(narrow(event_log_description(ctx, r, 1)), shown(20318, "%n%s%d"));
}

// Fills whole records so that a swapped field or a lost channel offset shows up, which the tests
// with loose arguments can't detect.
TEST(LogTexts, WholeRecordsUseTheirFields) {
    const log_text_context ctx{fixture_table(), 0};
    dvr_log_record r{};
    r.category = 16;
    r.sub_category = 1;
    r.detail = 2;
    r.detail2 = 77;
    r.value = 4; // 0-based channel
    // Value 4 becomes channel 5, sub-code 1 with detail 2 selects 30008, and detail2 supplies the
    // 77.
    EXPECT_EQ(narrow(system_log_description(ctx, r)), shown(30008, "%s", {5, 77}));
    // The event reading looks at the low bytes only.
    r.category = 0x010E;
    // The low byte 2 gives channel 3. The high bytes set here and in the neighbouring fields would
    // select other rows if they weren't cut off.
    r.sub_category = 0x0102;
    r.detail = 0x0100;
    // Category 0x010E is read as type 14 and detail 0x0100 as code 0, hence 20283.
    EXPECT_EQ(narrow(event_log_description(ctx, r, 1)), shown(20283, "%s", {3}));
}

TEST(LogTexts, ChannelColumns) {
    struct sys {
        std::int32_t number;
        std::u16string shown;
    };
    // Takes both ends of the 0 to 15 range and the values just outside; INT32_MIN covers the far
    // negative end.
    for (const auto& c :
         {sys{0, u"1"}, sys{15, u"16"}, sys{-1, u" ."}, sys{16, u" ."}, sys{INT32_MIN, u" ."}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(system_log_channel_column(c.number), c.shown);
    }
    struct ev {
        std::uint8_t type, sub;
        std::u16string shown;
    };
    // Sub-code 255 must show 256, which would fail if the sum were cut back to eight bits. Types
    // without a channel show the dot even with a non-zero sub-code.
    for (const auto& c : {ev{3, 5, u" ."}, ev{14, 0, u"1"}, ev{18, 15, u"16"}, ev{23, 255, u"256"},
                          ev{24, 2, u"3"}, ev{19, 2, u" ."}, ev{25, 2, u" ."}}) {
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(event_channel_column(c.type, c.sub), c.shown);
    }
}

// Passes fixed pictures, so the result doesn't depend on the locale of the machine running the
// test.
TEST(LogTexts, DateTimeColumnUnderFixedLayouts) {
    struct date_case {
        const char* picture;
        std::uint16_t year;
        std::uint8_t month, day, hour, minute, second;
        std::u16string shown;
    };
    // February 29 is accepted for 2024 and refused for 2023. A refused date still shows its time,
    // and the last row shows that out-of-range times are printed as they are, with 250 widening
    // the two-digit field.
    const date_case cases[] = {
        {"yyyy-MM-dd", 2009, 3, 7, 14, 5, 9, u"2009-03-07 14:05:09"},
        {"dd/MM/yyyy", 2009, 3, 7, 14, 5, 9, u"07/03/2009 14:05:09"},
        {"M/d/yyyy", 2009, 3, 7, 0, 0, 0, u"3/7/2009 00:00:00"},
        {"d.M.yy", 2024, 2, 29, 23, 59, 59, u"29.2.24 23:59:59"},
        {"yyyy-MM-dd", 2023, 2, 29, 1, 2, 3, u"Invalid DateTime 01:02:03"},
        {"yyyy-MM-dd", 2009, 13, 1, 1, 2, 3, u"Invalid DateTime 01:02:03"},
        {"yyyy-MM-dd", 2009, 0, 1, 1, 2, 3, u"Invalid DateTime 01:02:03"},
        {"yyyy-MM-dd", 2009, 4, 31, 1, 2, 3, u"Invalid DateTime 01:02:03"},
        {"yyyy-MM-dd", 0, 0, 0, 0, 0, 0, u"Invalid DateTime 00:00:00"},
        {"yyyy-MM-dd", 2009, 1, 1, 99, 99, 250, u"2009-01-01 99:99:250"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        _sDVR_DTIME t{};
        t.year = c.year;
        t.month = c.month;
        t.day = c.day;
        t.hour = c.hour;
        t.minute = c.minute;
        t.second = c.second;
        EXPECT_EQ(narrow(date_time_column(t, date_layout{u16(c.picture)})), narrow(c.shown));
    }
}

// Uses a small table of its own in place of the fixture, since here the texts themselves are
// wrong.
TEST(LogTexts, LanguageFileWithWrongSpecifiersRendersSafely) {
    // Texts a translator got wrong: too many, too few, or the wrong conversions, and a "%n".
    lang::language_table t;
    t.insert(20260, u"Camera %d lost on %d at %s");
    t.insert(20588, u"Login by %d");
    t.insert(20616, u"%d");
    t.insert(20318, u"%n%n %s %x");
    t.insert(20285, u"Sensor %s");
    const log_text_context ctx{t, 0};
    // Just one number is passed, so the second "%d" and the "%s" stay in the text.
    EXPECT_EQ(systemLogText(ctx, 1, 3, 1024, 0, 0), u"Camera 3 lost on %d at %s");
    // The level word is text and the placeholder wants a number, so the placeholder stays and the
    // word is dropped.
    EXPECT_EQ(systemLogText(ctx, 1, 3, 1, 2, 0), u"Login by %d");
    // Four numbers are passed but one is asked for: the first, the high byte of 0x0102, is shown
    // and the rest are ignored.
    EXPECT_EQ(systemLogText(ctx, 8192, 0, 0x0102, 0x0304, 0), u"1");
    dvr_log_record r{};
    std::strcpy(r.text, "door");
    // "%n" and "%x" are copied literally and take no argument, so the record text still reaches
    // the "%s" behind them.
    EXPECT_EQ(eventLogText(ctx, 4, 0, 0, 0, 0, r.text, 1), u"%n%n door %x");
    EXPECT_EQ(eventLogText(ctx, 16, 1, 0, 0, 0, r.text, 1), u"Sensor %s");
    // A missing id gives an empty text.
    EXPECT_EQ(systemLogText(ctx, 1, 3, 2048, 0, 0), u"");
}
