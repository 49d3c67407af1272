// A tile's first text line as the agent writes it: each text isolated, cut to the wall's line from the
// texts; and on the wall of every back end a right-to-left override in a title turns the title only.
#include "agent/tile_caption.h"

#include "test_support/wall_test_util.h"
#include "ui/testing/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using agent_caption::tile_caption;
using wall_test::kind;

constexpr char16_t fsi = u'\u2068', pdi = u'\u2069';

std::u16string isolated(const std::u16string& text) {
    return std::u16string(1, fsi) + text + pdi;
}

TEST(tile_caption, texts_are_isolated_and_cut_to_the_line_never_the_brackets) {
    const std::u16string face = u"\U0001F600"; // a character of two units
    const std::u16string rlo = u"\u202E";      // an override the title leaves open
    const struct {
        const char* name;
        std::u16string recorder, title;
        std::size_t units;
        std::u16string caption;
    } rows[] = {
        {"both", u"North", u"Gate", 63, isolated(u"North") + u" [ " + isolated(u"Gate") + u" ]"},
        {"no title", u"North", u"", 63, isolated(u"North") + u" [  ]"},
        {"no name", u"", u"Gate", 63, u" [ " + isolated(u"Gate") + u" ]"},
        {"neither", u"", u"", 63, u" [  ]"},
        {"open override", u"North", rlo + u"Gate", 63,
         isolated(u"North") + u" [ " + isolated(rlo + u"Gate") + u" ]"},
        {"title too long", u"North", std::u16string(10000, u'E'), 63,
         isolated(u"North") + u" [ " + isolated(std::u16string(49, u'E')) + u" ]"},
        {"name too long", std::u16string(100, u'N'), u"Gate", 63,
         isolated(std::u16string(50, u'N')) + u" [ " + isolated(u"Gate") + u" ]"},
        {"both too long", std::u16string(100, u'N'), std::u16string(100, u'E'), 63,
         isolated(std::u16string(27, u'N')) + u" [ " + isolated(std::u16string(27, u'E')) + u" ]"},
        {"long title, no name", u"", std::u16string(100, u'E'), 63,
         u" [ " + isolated(std::u16string(56, u'E')) + u" ]"},
        {"a pair at the cut", u"", std::u16string(55, u'E') + face, 63,
         u" [ " + isolated(std::u16string(55, u'E')) + u" ]"},
        {"a pair that fits", u"", std::u16string(54, u'E') + face, 63,
         u" [ " + isolated(std::u16string(54, u'E') + face) + u" ]"},
        {"no room for texts", u"North", u"Gate", 5, u" [  ]"},
        {"no room at all", u"North", u"Gate", 4, u""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::u16string got = tile_caption(r.recorder, r.title, r.units);
        EXPECT_EQ(got, r.caption);
        EXPECT_LE(got.size(), r.units);
    }
}

class tile_caption_on_the_wall : public ::testing::TestWithParam<kind> {};

// The caption of a title that starts a right-to-left override shows the title turned between its
// brackets, where the caption of the turned title without an override shows: the override reaches
// neither the closing bracket nor anything else of the line.
TEST_P(tile_caption_on_the_wall, an_override_in_a_title_turns_only_the_title) {
    const HWND host = wall_test::make_host(704, 480);
    ASSERT_NE(host, nullptr);
    // For each column of the first tile's first line, the rows that hold ink of the text's colour, with
    // `text` on a wall of its own; its picture is kept as `picture`.
    const auto inked = [&](const std::u16string& text, const std::string& picture) {
        const auto wall = wall_test::make_wall(GetParam(), host, nZuLib::nZuDraw::div_4);
        wall->setText(0, 0, text.c_str(), 0xFFFFFF);
        wall_test::show(*wall);
        ui::testing::driver::grab(host, picture + "_" + wall_test::name_of(GetParam()));
        std::vector<DWORD> pixels;
        int w = 0, h = 0;
        std::vector<std::uint32_t> out;
        if (!media::presented_pixels(host, pixels, w, h))
            return out;
        RECT r{};
        wall->getTileRect(&r, 0);
        // Inside the tile's frame.
        for (int x = r.left + 2; x < r.left + 300 && x < w; ++x) {
            std::uint32_t rows = 0;
            for (int y = r.top + 2; y < r.top + 20 && y < h; ++y)
                if (wall_test::near(pixels[static_cast<std::size_t>(y) * w + x], {255, 255, 255}, 60))
                    rows |= 1u << (y - r.top - 2);
            out.push_back(rows);
        }
        return out;
    };
    const std::vector<std::uint32_t> shown =
        inked(tile_caption(u"EVILH", u"\u202Eabc"), "tile_caption_override");
    const std::vector<std::uint32_t> expected = inked(u"EVILH [ cba ]", "tile_caption_plain");
    DestroyWindow(host);
    ASSERT_EQ(shown.size(), expected.size());
    ASSERT_GT(expected.size() - std::count(expected.begin(), expected.end(), 0u), 20u)
        << "no text on the tile";
    int differ = 0;
    for (std::size_t x = 0; x < shown.size(); ++x)
        differ += shown[x] != expected[x];
    EXPECT_LE(differ, 2) << differ << " columns differ: the override turned more than the title";
}

INSTANTIATE_TEST_SUITE_P(back_ends, tile_caption_on_the_wall, wall_test::all_back_ends,
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });

} // namespace
