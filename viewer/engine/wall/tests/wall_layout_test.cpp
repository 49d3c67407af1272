// The geometry of the divisions, the zoom window and the text placement, from worked examples.
#include "wall/wall_layout.h"

#include "ui/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

using namespace nZuLib::nZuDraw;

namespace {

// expected may list just the first positions of a division, since the loop runs to its size and
// not to the tile count.
struct layout_case {
    const char* name;
    int type;
    int w, h;
    std::vector<RECT> expected; // positions 0.. in order
};

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string show(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

} // namespace

TEST(WallLayout, WorkedExamples) {
    // Cell sizes come from integer division. On 703 x 575 a quarter is 175 x 143, so the quarters
    // in the 7-tile case begin at 2 * 175 = 350 and 2 * 143 = 286, and the last column and row run
    // on to 703 and 575. At width 704 the lower half cell ends at 351 but the quarters begin at 2
    // * 176 = 352, which leaves column 351 empty between them.
    const std::vector<layout_case> cases = {
        {"4 tiles on 703 x 575",
         div_4,
         703,
         575,
         {{0, 0, 351, 287}, {351, 0, 703, 287}, {0, 287, 351, 575}, {351, 287, 703, 575}}},
        {"7 tiles on 703 x 575: the halves end where the quarter rows begin",
         div_7,
         703,
         575,
         {{0, 0, 350, 286},
          {350, 0, 703, 286},
          {0, 286, 350, 575},
          {350, 286, 525, 429},
          {525, 286, 703, 429},
          {350, 429, 525, 575},
          {525, 429, 703, 575}}},
        {"13 tiles' centre on 703 x 575",
         div_13,
         703,
         575,
         {{175, 143, 525, 429}, {0, 0, 175, 143}, {175, 0, 350, 143}}},
        {"single view", div_single, 703, 575, {{0, 0, 703, 575}}},
        {"7 tiles on 704: half cells end at 351, quarters start at 352",
         div_7,
         704,
         576,
         {{0, 0, 351, 288}, {351, 0, 704, 288}, {0, 288, 351, 576}, {352, 288, 528, 432}}},
        {"10 tiles: halves on top, quarter rows below",
         div_10,
         800,
         600,
         {{0, 0, 399, 300},
          {399, 0, 800, 300},
          {0, 300, 200, 450},
          {200, 300, 400, 450},
          {400, 300, 600, 450},
          {600, 300, 800, 450},
          {0, 450, 200, 600}}},
        {"21 tiles: centre, top row, sides left before right, bottom row",
         div_21,
         600,
         600,
         {{100, 100, 500, 500},
          {0, 0, 100, 100},
          {100, 0, 200, 100},
          {200, 0, 300, 100},
          {300, 0, 400, 100},
          {400, 0, 500, 100},
          {500, 0, 600, 100},
          {0, 100, 100, 200},
          {500, 100, 600, 200},
          {0, 200, 100, 300}}},
        {"6 tiles: large top-left, right column, bottom row",
         div_6,
         600,
         600,
         {{0, 0, 400, 400},
          {400, 0, 600, 200},
          {400, 200, 600, 400},
          {0, 400, 200, 600},
          {200, 400, 400, 600},
          {400, 400, 600, 600}}},
        {"12 tiles: right column top down then the bottom row",
         div_12,
         600,
         600,
         {{0, 0, 500, 500},
          {500, 0, 600, 100},
          {500, 100, 600, 200},
          {500, 200, 600, 300},
          {500, 300, 600, 400},
          {500, 400, 600, 500},
          {0, 500, 100, 600}}},
        {"64 tiles: the last column and row take the remainder",
         div_64,
         703,
         575,
         {{0, 0, 87, 71}, {87, 0, 174, 71}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t p = 0; p < c.expected.size(); ++p) {
            const RECT got = layout_tile(c.type, static_cast<int>(p), c.w, c.h);
            EXPECT_TRUE(same(got, c.expected[p]))
                << "position " << p << ": " << show(got) << " expected " << show(c.expected[p]);
        }
    }
    // The last cell starts at 7 * 87 = 609 and 7 * 71 = 497 and takes the remainder, so it is 94 x
    // 78 instead of 87 x 71.
    EXPECT_TRUE(same(layout_tile(div_64, 63, 703, 575), RECT{609, 497, 703, 575}));
    EXPECT_TRUE(same(layout_tile(div_29, 28, 800, 800), RECT{700, 700, 800, 800}));
}

// The two divisions with half cells leave a column between the halves and the quarters where the
// half width falls short, but no tile reaches into another, whatever the wall's size.
TEST(WallLayout, HalfCellsNeverOverlapTheQuarters) {
    // These are type numbers, not tile counts: type 7 has 7 tiles, but type 8 has 10.
    for (int type : {7, 8}) {
        for (const SIZE size : {SIZE{703, 575}, SIZE{774, 539}, SIZE{800, 600}, SIZE{401, 403}}) {
            SCOPED_TRACE(testing::Message() << type << " on " << size.cx << "x" << size.cy);
            std::vector<int> hits(static_cast<size_t>(size.cx) * size.cy, 0);
            for (int p = 0; p < tile_count_of(type); ++p) {
                const RECT r = layout_tile(type, p, size.cx, size.cy);
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x)
                        ++hits[static_cast<size_t>(y) * size.cx + x];
            }
            // A count of 0 is the gap that these divisions may leave, so it passes; 2 would mean
            // that two tiles share a pixel.
            EXPECT_LE(*std::max_element(hits.begin(), hits.end()), 1);
        }
    }
}

// Every division but the two with half cells tiles the wall exactly: no overlap, no gap.
TEST(WallLayout, GridDivisionsCoverTheWallOnce) {
    for (int type : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14}) {
        SCOPED_TRACE(type);
        // Neither 703 nor 575 divides by 2 or 3, so cells of a half, third, quarter, sixth or
        // eighth leave a remainder. A layout that dropped it would leave pixels with a count of 0.
        const int w = 703;
        const int h = 575;
        std::vector<int> hits(static_cast<size_t>(w) * h, 0);
        for (int p = 0; p < tile_count_of(type); ++p) {
            RECT r = layout_tile(type, p, w, h);
            // The bounds are checked first because the loops below use the rectangle to index
            // hits. An empty rectangle is refused too, as it would add no counts and could go
            // unnoticed.
            ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right &&
                        r.top < r.bottom)
                << "position " << p << " " << show(r);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    ++hits[static_cast<size_t>(y) * w + x];
        }
        for (int v : hits)
            ASSERT_EQ(v, 1);
    }
}

TEST(WallLayout, TileCountsAndPositionsBeyondTheCount) {
    // Indexed by type - 1, and the order is not by size: type 11 has 29 tiles and type 12 has 6.
    const int counts[] = {1, 4, 9, 16, 36, 64, 7, 10, 13, 21, 29, 6, 8, 12};
    for (int type = 1; type <= 14; ++type)
        EXPECT_EQ(tile_count_of(type), counts[type - 1]) << type;
    for (int type : {0, 15, 20, -1})
        EXPECT_EQ(tile_count_of(type), 64) << type;
    // A position at or beyond the count is taken modulo the count.
    EXPECT_TRUE(same(layout_tile(div_9, 9, 300, 300), layout_tile(div_9, 0, 300, 300)));
    // 13 % 9 = 4, so the position wraps to the fifth tile. An unknown type is different: it counts
    // 64 tiles, yet its position 0 is an empty rectangle.
    EXPECT_TRUE(same(layout_tile(div_9, 13, 300, 300), layout_tile(div_9, 4, 300, 300)));
    EXPECT_TRUE(same(layout_tile(20, 0, 300, 300), RECT{0, 0, 0, 0}));
}

TEST(WallLayout, ZoomWindowAndClamping) {
    struct zoom_case {
        const char* name;
        int w, h, dw, dh;
        float z;
        int dx, dy;
        RECT window;
        int clamped_dx, clamped_dy;
    };
    // At zoom 2.0 the window is 704 / 2 = 352 wide and starts at (704 - 352) / 2 = 176, which is
    // also the farthest it can be panned to either side. A pan of 20 gives 196; one of 500 is cut
    // to 176 and the window ends at 704. Vertically the limit is (480 - 240) / 2 = 120.
    const zoom_case cases[] = {
        {"no zoom shows the whole picture", 704, 480, 352, 240, 1.0f, 50, 50, {0, 0, 704, 480}, 50, 50},
        {"2.0 shows the middle half", 704, 480, 352, 240, 2.0f, 0, 0, {176, 120, 528, 360}, 0, 0},
        {"a pan within range moves the window",
         704,
         480,
         352,
         240,
         2.0f,
         20,
         -10,
         {196, 110, 548, 350},
         20,
         -10},
        // sx = 352 / 352 = 1; ox = 176: a pan beyond the left edge is clamped to -176.
        {"left overflow clamps to minus half the cut",
         704,
         480,
         352,
         240,
         2.0f,
         -500,
         0,
         {0, 120, 352, 360},
         -176,
         0},
        {"right overflow clamps", 704, 480, 352, 240, 2.0f, 500, 0, {352, 120, 704, 360}, 176, 0},
        {"bottom overflow clamps", 704, 480, 352, 240, 2.0f, 0, 999, {176, 240, 528, 480}, 0, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // zoom_source writes the clamped pan back through these, so they are copies of the
        // constant case.
        int dx = c.dx;
        int dy = c.dy;
        RECT r = zoom_source(c.w, c.h, c.dw, c.dh, c.z, dx, dy);
        EXPECT_TRUE(same(r, c.window)) << show(r);
        EXPECT_EQ(dx, c.clamped_dx);
        EXPECT_EQ(dy, c.clamped_dy);
    }
}

TEST(WallLayout, TextLinePlacement) {
    const RECT r{100, 50, 300, 200};
    struct place_case {
        int line;
        POINT at;
        UINT align;
    };
    const place_case cases[] = {
        {0, {103, 52}, TA_LEFT | TA_TOP},    {1, {103, 198}, TA_LEFT | TA_BOTTOM},
        {2, {297, 52}, TA_RIGHT | TA_TOP},   {3, {297, 198}, TA_RIGHT | TA_BOTTOM},
        {4, {200, 118}, TA_CENTER | TA_TOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        text_place p = place_text_line(c.line, r, 14);
        EXPECT_EQ(p.at.x, c.at.x);
        EXPECT_EQ(p.at.y, c.at.y);
        EXPECT_EQ(p.align, c.align);
    }
}

TEST(WallLayout, OutlinesPullTheFarEdgesIn) {
    // A wall 703 wide ends at column 702, so an outline at 703 would fall outside; far edges on
    // the wall's border move in by one. Far edges inside the wall stay, as 351 and 287 do below,
    // where they meet the next tiles.
    EXPECT_TRUE(same(outline_of(RECT{351, 287, 703, 575}, 703, 575), RECT{351, 287, 702, 574}));
    EXPECT_TRUE(same(outline_of(RECT{0, 0, 351, 287}, 703, 575), RECT{0, 0, 351, 287}));
}
