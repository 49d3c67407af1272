// Point-of-sale files: reading lines (CR, missing last LF, tokens, long lines, invalid dates),
// local times under a fixed zone, and the hand-out to the video window's list.
#include "CPosLogMgr.h"
#include "manual_clock.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Runs a test under a fixed time zone and puts the previous one back.
class zone_scope {
public:
    // The old value is copied before setenv, since setenv may invalidate the pointer getenv
    // returned.
    explicit zone_scope(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            m_old = old, m_had = true;
        setenv("TZ", tz, 1);
        // The C library takes up a changed TZ here; localtime_r, for one, need not look at the
        // variable again by itself.
        tzset();
    }
    // Scopes may nest: each one puts back the value it found, so an inner zone ends with the outer
    // one in force again. A TZ that was unset is unset again rather than left as an empty string,
    // which m_had tells apart.
    ~zone_scope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

class PosFile : public testing::Test {
protected:
    bool load(const std::string& content) {
        dir.put("pos.txt", content);
        const std::string p = dir / "pos.txt";
        // Widened byte by byte, which gives the right path only while the folder's name is ASCII.
        const std::u16string w(p.begin(), p.end());
        return mgr.load(reinterpret_cast<LPCWSTR>(w.c_str()));
    }
    std::vector<std::u16string> texts() {
        std::vector<std::u16string> t;
        for (std::size_t i = 0; i < mgr.size(); ++i)
            t.push_back(mgr.entry(i).text);
        return t;
    }
    // The order of these members matters: the zone is set before mgr exists and put back after it
    // is gone, and clock must be built before mgr, whose constructor takes it.
    zone_scope zone{"UTC0"};
    test_support::temp_folder dir{"pos"};
    manual_clock clock;
    CPosLogMgr mgr{clock};
};

struct parse_case {
    const char* name;
    std::string content;
    std::vector<std::u16string> texts;
};

class PosParse : public PosFile, public testing::WithParamInterface<parse_case> {};

TEST_P(PosParse, keeps_the_lines_that_form_an_entry) {
    ASSERT_TRUE(load(GetParam().content));
    EXPECT_EQ(texts(), GetParam().texts);
}

const std::string long_tail(300, 'x');

// The long line's date, time and number take 20 bytes, so 235 of the 300 x's fit into 255; the
// other 65 must not turn up as an entry of their own. A year of 15 characters still passes and one
// of 16 drops the line, as does a number of 16. Leading blanks stay in the text, and nothing need
// follow the number.
INSTANTIATE_TEST_SUITE_P(
    table, PosParse,
    testing::Values(
        parse_case{"cr_anywhere",
                   "2010/5/3 14:02:09 17 a\r\n20\r10/5/3 14:02:10 17 b\r\r\n",
                   {u"2010/5/3 14:02:09 17 a", u"2010/5/3 14:02:10 17 b"}},
        parse_case{"last_line_without_lf_is_dropped",
                   "2010/5/3 14:02:09 17 a\n2010/5/3 14:02:10 17 b",
                   {u"2010/5/3 14:02:09 17 a"}},
        parse_case{"tokens",
                   "no slash 14:02:09 1 x\n2010/5/3 14:02:09\n2010/5 14:02:09 1 x\n2010/5/3 14:02 1 x\n"
                   "  2010/5/3   14:02:09   3\n",
                   {u"  2010/5/3   14:02:09   3"}},
        parse_case{"long_line_keeps_255_bytes",
                   "2010/5/3 14:02:09 1 " + long_tail + "\n2010/5/3 14:02:10 2 next\n",
                   {u"2010/5/3 14:02:09 1 " + std::u16string(235, u'x'), u"2010/5/3 14:02:10 2 next"}},
        parse_case{
            "overlong_tokens_skip_the_line",
            "2010/5/3 14:02:09 1234567890123456 a\n2010/00000005/3 14:02:09 1 b\n"
            "000000000002010/5/3 14:02:09 1 c\n0000000000002010/5/3 14:02:09 1 c2\n2010/5/3 14:02:09 12 d\n",
            {u"000000000002010/5/3 14:02:09 1 c", u"2010/5/3 14:02:09 12 d"}},
        parse_case{
            "invalid_dates_skip_the_line",
            "2010/13/1 10:00:00 1 a\n2010/2/30 10:00:00 1 b\n2010/5/3 24:00:00 1 c\n2010/0/3 1:0:0 1 d\n"
            "2010/5/3 10:60:00 1 e\n2012/2/29 10:00:00 1 f\n",
            {u"2012/2/29 10:00:00 1 f"}},
        parse_case{"utf8_text", "2010/5/3 14:02:09 17 K\xC3\xA4se\n", {u"2010/5/3 14:02:09 17 K\u00e4se"}}),
    [](const testing::TestParamInfo<parse_case>& i) { return std::string(i.param.name); });

// Daylight saving applies in May, so 14:02:09 lies two hours earlier than in UTC for CEST
// (1272895329 - 7200) and four hours later for EDT (1272895329 + 14400).
TEST_F(PosFile, date_and_time_by_the_local_rules) {
    for (auto [tz, expected] :
         {std::pair{"UTC0", 1272895329}, std::pair{"CET-1CEST,M3.5.0,M10.5.0/3", 1272888129},
          std::pair{"EST5EDT,M3.2.0,M11.1.0", 1272909729}}) {
        SCOPED_TRACE(tz);
        zone_scope z(tz);
        ASSERT_TRUE(load("2010/5/3 14:02:09 17 some text\n"));
        ASSERT_EQ(mgr.size(), 1u);
        EXPECT_EQ(mgr.entry(0).time, expected);
        EXPECT_EQ(mgr.entry(0).number, 17);
        EXPECT_EQ(mgr.entry(0).text, u"2010/5/3 14:02:09 17 some text");
    }
}

TEST_F(PosFile, a_missing_file_loads_nothing_and_hands_out_nothing) {
    const std::u16string w = u"/nonexistent/pos.txt";
    EXPECT_FALSE(mgr.load(reinterpret_cast<LPCWSTR>(w.c_str())));
    pos_list list;
    EXPECT_FALSE(mgr.collect_due(list, 2010, 5, 3, 14, 2, 9));
    EXPECT_TRUE(list.empty());
}

// Seconds 0 to 19 are all due by 14:03:00, so the five oldest, line0 to line4, fall out of the
// list. The seconds are written without a leading zero, which the parser accepts.
TEST_F(PosFile, twenty_due_at_once_keep_the_last_fifteen_and_none_comes_twice) {
    std::string content;
    for (int i = 0; i < 20; ++i)
        content += "2010/5/3 14:02:" + std::to_string(i) + " 1 line" + std::to_string(i) + "\n";
    ASSERT_TRUE(load(content));
    // The 11 seconds count from this clock value: 1000 + 11000 = 12000, so the lines still show at
    // 11999.
    clock.now = 1000;
    pos_list list;
    ASSERT_TRUE(mgr.collect_due(list, 2010, 5, 3, 14, 3, 0));
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list.front().text, u"2010/5/3 14:02:5 1 line5");
    EXPECT_EQ(list.back().text, u"2010/5/3 14:02:19 1 line19");
    // Every entry went out: the calls of the next pictures hand none out again, and the lines go
    // 11 seconds after the last new one.
    const pos_list shown = list;
    for (DWORD now : {1040u, 1080u, 5000u, 11999u}) {
        SCOPED_TRACE(now);
        clock.now = now;
        EXPECT_TRUE(mgr.collect_due(list, 2010, 5, 3, 14, 3, 0));
        ASSERT_EQ(list.size(), shown.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].text, shown[i].text);
    }
    clock.now = 12000;
    EXPECT_TRUE(mgr.collect_due(list, 2010, 5, 3, 14, 3, 1));
    EXPECT_TRUE(list.empty());
    // A jump back starts the hand-out again.
    mgr.reset_cursor();
    // The clock still stands at 12000, so the lines handed out anew must start a new 11 seconds
    // instead of being cleared at once.
    EXPECT_TRUE(mgr.collect_due(list, 2010, 5, 3, 14, 3, 1));
    EXPECT_EQ(list.size(), 15u);
    // A year of 0 is refused even though entries are loaded.
    EXPECT_FALSE(mgr.collect_due(list, 0, 5, 3, 14, 3, 0));
}

TEST_F(PosFile, the_list_clears_11_seconds_after_the_last_new_line) {
    ASSERT_TRUE(load("2010/5/3 14:02:09 1 a\n2010/5/3 14:09:00 1 b\n"));
    clock.now = 50000;
    pos_list list;
    // An entry is due at its own second; the one at 14:09:00 stays waiting throughout, so clearing
    // does not depend on the file being used up.
    ASSERT_TRUE(mgr.collect_due(list, 2010, 5, 3, 14, 2, 9));
    ASSERT_EQ(list.size(), 1u);
    // Both passes ask for the same recorded time, 14:02:20, so only the clock decides: 50000 +
    // 11000 = 61000.
    for (auto [now, kept] : {std::pair{60999u, 1u}, std::pair{61000u, 0u}}) {
        SCOPED_TRACE(now);
        clock.now = now;
        ASSERT_TRUE(mgr.collect_due(list, 2010, 5, 3, 14, 2, 20));
        EXPECT_EQ(list.size(), kept);
    }
}

TEST_F(PosFile, an_out_of_order_file_hands_each_line_out_once) {
    // Loading sorts by time and keeps file order among equal times, hence a before a2.
    ASSERT_TRUE(load("2010/5/3 14:02:12 1 c\n2010/5/3 14:02:10 1 a\n2010/5/3 14:02:11 1 b\n"
                     "2010/5/3 14:02:10 1 a2\n"));
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"2010/5/3 14:02:10 1 a", u"2010/5/3 14:02:10 1 a2",
                                                    u"2010/5/3 14:02:11 1 b", u"2010/5/3 14:02:12 1 c"}));
    pos_list list;
    std::vector<std::u16string> handed;
    // Second 9 comes before every entry, and the call still succeeds with an empty list. Second 10
    // then gives a and a2, 11 gives b and 12 gives c.
    for (int s = 9; s <= 12; ++s) {
        // A fresh list for each step holds just what that call handed out; a shared one would
        // still show earlier lines, and they would be recorded again.
        pos_list step;
        ASSERT_TRUE(mgr.collect_due(step, 2010, 5, 3, 14, 2, s));
        for (const auto& e : step)
            handed.push_back(e.text);
    }
    EXPECT_EQ(handed, texts());
}

} // namespace
