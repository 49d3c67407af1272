// The tile model shared by the back ends: slot order, paging, single view, rotation, swapping, hit
// tests, selection, zoom, texts and the last error, run on both back ends.
#include "test_support/wall_test_util.h"

#include <cstring>

using namespace nZuLib::nZuDraw;
using wall_test::kind;

namespace {

// The vtable index of a virtual member (Itanium C++ ABI: one plus the byte offset in the table).
template <class F> long vtable_index(F f) {
    // A pointer to a member function takes two words in this ABI. The build stops where it does
    // not, since the memcpy below reads exactly the size of rep.
    static_assert(sizeof(F) == 2 * sizeof(void*));
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    std::memcpy(&rep, &f, sizeof rep);
    // Taking off the one and dividing by the entry size turns the byte offset into an index: with
    // 8-byte pointers, 17 becomes 16 / 8 = 2.
    return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

} // namespace

// The interface's operations sit in the designed slots (slot 0, the destructor, takes two entries).
TEST(WallInterface, OperationsSitInTheirSlots) {
    struct slot_case {
        const char* name;
        long index;
        long slot;
    };
    const slot_case cases[] = {
        {"captureTile", vtable_index(&zuDrawInterface::captureTile), 1},
        {"setText", vtable_index(&zuIDraw::setText), 2},
        {"drawPicture", vtable_index(&zuIDraw::drawPicture), 3},
        {"present", vtable_index(&zuIDraw::present), 7},
        {"tileCount", vtable_index(&zuIDraw::tileCount), 10},
        {"getLastError", vtable_index(&zuIDraw::getLastError), 14},
        {"setFullScreen", vtable_index(&zuIDraw::setFullScreen), 21},
        {"getTileInfo", vtable_index(&zuIDraw::getTileInfo), 27},
        {"getTileTable", vtable_index(&zuIDraw::getTileTable), 33},
        {"getTileRect", vtable_index(&zuIDraw::getTileRect), 38},
        {"nextTileWithInfo", vtable_index(&zuIDraw::nextTileWithInfo), 42},
        {"resetTiles", vtable_index(&zuIDraw::resetTiles), 47},
        {"saveSnapshotFile", vtable_index(&zuIDraw::saveSnapshotFile), 49},
    };
    // The destructor fills entries 0 and 1, so a slot number is the entry index less one:
    // captureTile at entry 2 is slot 1. A virtual member inserted ahead of a listed one shifts its
    // index and fails here.
    for (const auto& c : cases)
        EXPECT_EQ(c.index - 1, c.slot) << c.name;
}

class WallCore : public ::testing::TestWithParam<kind> {
protected:
    // The 400 x 400 host gives 16 tiles of 100 pixels, which the points in the tests count on. A
    // failed assertion here makes gtest skip the test body, so the tests use wall_ unchecked.
    void SetUp() override {
        hwnd_ = wall_test::make_host(400, 400);
        ASSERT_TRUE(hwnd_);
        wall_ = wall_test::make_wall(GetParam(), hwnd_, div_16);
        ASSERT_EQ(wall_->getLastError(), 0);
    }
    // The wall was given the window's handle, so it goes first. Left to the unique_ptr, it would
    // be destroyed after TearDown, when the window is already gone.
    void TearDown() override {
        wall_.reset();
        DestroyWindow(hwnd_);
    }
    // Paging leaves the order alone while no position has a record, so the tests that page begin
    // with this. The wall hands back the same addresses, so a pointer tells which tile a lookup
    // reached.
    void assign_all() {
        for (int i = 0; i < wall_positions; ++i)
            wall_->setTileInfo(i, &infos_[i]);
    }
    // Tiles shown at positions from..to-1.
    std::vector<int> shown(int from, int to) {
        std::vector<int> out;
        tile_table* t = wall_->getTileTable();
        for (int p = from; p < to; ++p)
            out.push_back(t->positions[p].tile);
        return out;
    }
    static std::vector<int> run(int first, int count) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i)
            out.push_back((first + i) % 64);
        return out;
    }
    // Positions name their tile and tiles name their position, and the two must stay inverse.
    // Passing for all 64 also proves that no tile is shown twice, because a tile's single back
    // reference can match just one position.
    void expect_back_references() {
        tile_table* t = wall_->getTileTable();
        for (int p = 0; p < wall_positions; ++p)
            ASSERT_EQ(t->tiles[t->positions[p].tile].position, p) << "position " << p;
    }

    HWND hwnd_ = nullptr;
    std::unique_ptr<zuDrawCore> wall_;
    tile_info infos_[wall_positions];
};

TEST_P(WallCore, StartsNumberedWithTileZeroSelected) {
    EXPECT_EQ(wall_->getDivision(), div_16);
    EXPECT_EQ(wall_->currentTileCount(), 16);
    EXPECT_EQ(shown(0, 64), run(0, 64));
    EXPECT_EQ(wall_->firstSelected(), 0);
    EXPECT_EQ(wall_->tileText(0, 0), u"01");
    EXPECT_EQ(wall_->tileText(63, 0), u"64");
    EXPECT_EQ(wall_->tileText(5, 1), u"");
    EXPECT_EQ(wall_->getPixelFormat(), GetParam() == kind::gdi ? 2 : 4);
    EXPECT_EQ(wall_->getWindow(), hwnd_);
    EXPECT_EQ(wall_->getSelectedInfo(), nullptr);
}

TEST_P(WallCore, ChoosingTheDivisionAgainPagesAndWrapsAtTile63) {
    assign_all();
    // A third argument of 0 lays the division out without paging; the calls with 1 move on by a
    // page. Nine goes into 64 seven times with one over, so page 6 shows 54 to 62 and the next
    // starts at 63.
    wall_->setDivision(div_9, -1, 0, 1);
    EXPECT_EQ(shown(0, 9), run(0, 9));
    for (int page = 1; page <= 6; ++page) {
        SCOPED_TRACE(page);
        wall_->setDivision(div_9, -1, 1, 1);
        EXPECT_EQ(shown(0, 9), run(9 * page, 9));
    }
    // 54..62, then tile 63 followed by 0..7, then 0..8 again.
    wall_->setDivision(div_9, -1, 1, 1);
    EXPECT_EQ(shown(0, 9), (std::vector<int>{63, 0, 1, 2, 3, 4, 5, 6, 7}));
    // After the page that wrapped, the start goes back to 0 instead of on to (63 + 9) % 64 = 8, so
    // tiles 0 to 7 appear on two pages running.
    wall_->setDivision(div_9, -1, 1, 1);
    EXPECT_EQ(shown(0, 9), run(0, 9));
    expect_back_references();
}

TEST_P(WallCore, WithoutAssignedTilesPagingDoesNothing) {
    wall_->setDivision(div_9, -1, 0, 1);
    wall_->setDivision(div_9, -1, 1, 1);
    EXPECT_EQ(shown(0, 9), run(0, 9));
    wall_->rotate(5, 1, 1);
    EXPECT_EQ(shown(0, 64), run(0, 64));
}

TEST_P(WallCore, SingleViewInAndOut) {
    assign_all();
    wall_->selectTile(5, 1, 0, 0);
    // With -1 the selected position is taken. Tile 5 moves to position 0, and position 5 is kept
    // for the way back.
    wall_->showSingle(-1);
    EXPECT_TRUE(wall_->isSingle());
    EXPECT_EQ(wall_->currentTileCount(), 1);
    EXPECT_EQ(shown(0, 1), std::vector<int>{5});
    EXPECT_EQ(wall_->getSinglePosition(), 5);
    EXPECT_EQ(wall_->getPreviousDivision(), div_16);
    RECT r{};
    wall_->getTileRect(&r, 0);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 400);
    expect_back_references();

    wall_->restoreDivision(1);
    EXPECT_EQ(wall_->getDivision(), div_16);
    EXPECT_EQ(shown(0, 16), run(0, 16));
    EXPECT_EQ(wall_->getSinglePosition(), 0);
    // Single view of another tile while in single view goes back first.
    wall_->selectTile(3, 1, 0, 0);
    wall_->showSingle(-1);
    // Position 0 holds tile 3 here, so this marks the tile already on show. One restoreDivision
    // still brings back the full order, so the second showSingle has not piled up another move.
    wall_->selectTile(0, 1, 0, 0);
    wall_->showSingle(-1);
    EXPECT_EQ(shown(0, 1), std::vector<int>{3});
    wall_->restoreDivision(1);
    EXPECT_EQ(shown(0, 16), run(0, 16));
}

TEST_P(WallCore, SingleViewWithoutSelectionShowsTileZero) {
    assign_all();
    // The swap parts tile 0 from position 0, so the test can tell the two apart. With no mark
    // left, showSingle fetches tile 0 from position 7, which puts tile 7 back there and gives 0 to
    // 63 again.
    wall_->swapTiles(0, 7);
    for (int p = 0; p < wall_positions; ++p)
        wall_->selectTile(p, 0, 1, 0);
    ASSERT_EQ(wall_->firstSelected(), -1);
    wall_->showSingle(-1);
    EXPECT_EQ(shown(0, 64), run(0, 64));
    EXPECT_EQ(shown(0, 1), std::vector<int>{0});
}

TEST_P(WallCore, RotateAndSwapKeepBackReferences) {
    assign_all();
    // A second argument of 1 moves the tiles forward, 0 moves them back: position 0 goes from tile
    // 0 to 3, then to (3 - 5 + 64) % 64 = 62. A count of -1 is not a step but brings back the
    // numbered order.
    wall_->rotate(3, 1, 0);
    EXPECT_EQ(shown(0, 3), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(shown(61, 64), (std::vector<int>{0, 1, 2}));
    expect_back_references();
    wall_->rotate(5, 0, 0);
    EXPECT_EQ(shown(0, 3), (std::vector<int>{62, 63, 0}));
    expect_back_references();
    wall_->rotate(-1, 1, 0);
    EXPECT_EQ(shown(0, 64), run(0, 64));

    wall_->swapTiles(2, 9);
    EXPECT_EQ(shown(0, 10), (std::vector<int>{0, 1, 9, 3, 4, 5, 6, 7, 8, 2}));
    expect_back_references();
    wall_->swapTiles(2, 64); // beyond the table: nothing
    EXPECT_EQ(shown(2, 3), std::vector<int>{9});
    // Swapping does not need records.
    for (int i = 0; i < wall_positions; ++i)
        wall_->setTileInfo(i, nullptr);
    wall_->swapTiles(0, 1);
    EXPECT_EQ(shown(0, 2), (std::vector<int>{1, 0}));
}

TEST_P(WallCore, HitTestsAreStrict) {
    // 16 tiles on 400 x 400: 100-pixel cells.
    struct hit_case {
        int x, y, position;
    };
    // Borders belong to no tile: x = 100 is the edge shared by tiles 0 and 1 and gives -1, while
    // 99 and 101 fall inside. Inside, the position is row * 4 + column, so (250, 150) gives 1 * 4
    // + 2 = 6.
    const hit_case cases[] = {{1, 1, 0},   {0, 50, -1},    {50, 0, -1},   {100, 50, -1}, {101, 50, 1},
                              {99, 99, 0}, {399, 399, 15}, {400, 50, -1}, {250, 150, 6}, {150, 100, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(wall_->hitTest(c.x, c.y), c.position) << c.x << "," << c.y;
    // The wall rectangle's offset moves every position.
    wall_->moveViewport(10, 20);
    EXPECT_EQ(wall_->hitTest(101, 50), 0);
    EXPECT_EQ(wall_->hitTest(111, 70), 1);
}

TEST_P(WallCore, SelectionByPointKeepsTheOldOneOnBorders) {
    EXPECT_EQ(wall_->selectAt(150, 150, 1, 0), 5);
    EXPECT_EQ(wall_->firstSelected(), 5);
    EXPECT_EQ(wall_->selectAt(200, 150, 1, 0), -1); // on a grid line
    EXPECT_EQ(wall_->firstSelected(), 5);
    EXPECT_EQ(wall_->isSelected(5), 1);
    // keep != 0 flips single marks.
    EXPECT_EQ(wall_->selectAt(250, 250, 1, 1), 10);
    EXPECT_EQ(wall_->isSelectedAt(250, 250), 1);
    // The returned position tells which tile was hit, not its state: clearing the mark answers 10
    // just as setting it did.
    EXPECT_EQ(wall_->selectAt(250, 250, 0, 1), 10);
    EXPECT_EQ(wall_->isSelectedAt(250, 250), 0);
    EXPECT_EQ(wall_->isSelected(5), 1);
    wall_->selectTile(64, 1, 0, 0); // beyond the table: nothing
    EXPECT_EQ(wall_->firstSelected(), 5);
}

TEST_P(WallCore, ZoomSettersAndRanges) {
    EXPECT_TRUE(wall_->setZoomOffset(3, 12, -7));
    EXPECT_TRUE(wall_->setZoom(3, 2.0f));
    int dx = 0;
    int dy = 0;
    EXPECT_TRUE(wall_->getZoomOffset(3, &dx, &dy));
    EXPECT_EQ(dx, 12);
    EXPECT_EQ(dy, -7);
    // Going back to 1.0 drops the pan, whereas 2.0 above kept it. dx and dy still hold 12 and -7
    // here, so the zeros must come from the next call.
    EXPECT_TRUE(wall_->setZoom(3, 1.0f));
    EXPECT_TRUE(wall_->getZoomOffset(3, &dx, &dy));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_FALSE(wall_->setZoom(64, 2.0f));
    EXPECT_FALSE(wall_->setZoomOffset(64, 1, 1));
    EXPECT_FALSE(wall_->getZoomOffset(-1, &dx, &dy));
}

TEST_P(WallCore, TextsAreCutAndBadLinesRefused) {
    std::u16string longer(80, u'x');
    EXPECT_TRUE(wall_->setText(2, 1, longer.c_str(), 0x00FF00));
    EXPECT_EQ(wall_->getLastError(), 0);
    EXPECT_EQ(wall_->tileText(2, 1), std::u16string(63, u'x'));
    EXPECT_FALSE(wall_->setText(2, 5, u"x", 0));
    EXPECT_EQ(wall_->getLastError(), draw_not_drawn);
    EXPECT_FALSE(wall_->setText(2, -1, u"x", 0));
    EXPECT_EQ(wall_->getLastError(), draw_not_drawn);
    EXPECT_FALSE(wall_->setText(64, 0, u"x", 0));
    EXPECT_EQ(wall_->getLastError(), draw_not_drawn);
    EXPECT_TRUE(wall_->setText(2, 4, nullptr, 0));
    EXPECT_EQ(wall_->tileText(2, 4), u"");
}

TEST_P(WallCore, ResetKindTwoRenumbersButKeepsOrderMarksAndZoom) {
    assign_all();
    // From here position p shows tile p + 2, so what is set at position 4 is stored under tile 6.
    // Records go along with their tile as well, which is why position 0 answers with infos_[2].
    wall_->rotate(2, 1, 0);
    wall_->selectTile(4, 1, 0, 0);
    wall_->setZoom(4, 2.0f);
    wall_->setText(4, 3, u"720x480", 0x123456);
    wall_->resetTiles(2, 0x00FFFF);
    EXPECT_EQ(shown(0, 2), (std::vector<int>{2, 3}));
    EXPECT_EQ(wall_->firstSelected(), 4);
    EXPECT_EQ(wall_->getTileTable()->tiles[6].zoom, 2.0f);
    EXPECT_EQ(wall_->tileText(0, 0), u"03"); // tile 2 shown at position 0
    EXPECT_EQ(wall_->tileText(4, 3), u"");
    EXPECT_EQ(wall_->getTileTable()->tiles[6].text_colour[3], 0x00FFFFu);
    EXPECT_EQ(wall_->getTileInfo(0), &infos_[2]);
}

TEST_P(WallCore, SizesAndUnknownDivisions) {
    wall_->setViewport(0, 0, 0, 100);
    EXPECT_EQ(wall_->getLastError(), draw_bad_size);
    wall_->resize(100, -1);
    EXPECT_EQ(wall_->getLastError(), draw_bad_size);
    RECT before{};
    wall_->getTileRect(&before, 5);
    // No division has the number 20: its count falls back to 64 and the layout in force stays, so
    // position 5 keeps its rectangle.
    wall_->setDivision(20, -1, 1, 1);
    EXPECT_EQ(wall_->tileCount(20), 64);
    RECT after{};
    wall_->getTileRect(&after, 5);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    RECT untouched{1, 2, 3, 4};
    wall_->getTileRect(&untouched, 64);
    EXPECT_EQ(untouched.left, 1);
    wall_->resize(200, 100);
    EXPECT_EQ(wall_->getLastError(), 0);
    wall_->setDivision(div_4, 0, 0, 1);
    wall_->getTileRect(&after, 3);
    EXPECT_EQ(after.right, 200);
    EXPECT_EQ(after.bottom, 100);
}

TEST_P(WallCore, RecordLookups) {
    wall_->setTileInfo(0, &infos_[0]);
    wall_->setTileInfo(9, &infos_[9]);
    EXPECT_EQ(wall_->nextTileWithInfo(), 9); // position 0 is not considered
    EXPECT_EQ(wall_->getSelectedInfo(), &infos_[0]);
    EXPECT_EQ(wall_->getTileInfo(64), nullptr);
    // A copy by value, so the swap does not reach the wall until loadTileTable. The swap leaves
    // the tiles' back references alone, so getTileInfo(0) finds infos_[9] by going from position
    // to tile.
    tile_table copy = *wall_->getTileTable();
    std::swap(copy.positions[0].tile, copy.positions[9].tile);
    wall_->loadTileTable(&copy);
    EXPECT_EQ(wall_->getTileInfo(0), &infos_[9]);
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, WallCore, wall_test::all_back_ends,
                         [](const auto& info) { return std::string(wall_test::name_of(info.param)); });
