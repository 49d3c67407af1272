// The wall window driven as a person would: clicks, Ctrl-drags, right-drags and double clicks on
// the wall, the timers, the lookups by recorder and channel, and pictures of whole walls.
#include "test_support/wall_test_util.h"

#include "wall/zuDisplayEx.h"

#include "ui/testing/driver.h"

#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

using namespace nZuLib::nZuDraw;
using wall_test::kind;
using wall_test::rgb;

namespace {

// Child control id of the wall. open() hands it to CreateWindowEx in the menu argument, which
// carries the id when the window is a child.
constexpr int wall_id = 234;

// Stands in for the dialog that owns the wall. The callbacks append to the lists in call order, so
// a test can compare whole sequences, while connected and play_mode are inputs a test sets before
// it sends an event.
struct recording_owner final : zuDisplayExOwner {
    std::vector<UINT> mouse;
    std::vector<int> selected;
    std::vector<tile_info*> hdd_size;
    int restarts = 0;
    bool connected = true;
    int play_mode = 0;
    void onDisplayMouse(UINT message, WPARAM, LPARAM) override { mouse.push_back(message); }
    void onTileSelected(int position) override { selected.push_back(position); }
    bool is_connect() override { return connected; }
    int get_play_mode() override { return play_mode; }
    void fire_hdd_size(tile_info* info) override { hdd_size.push_back(info); }
    void restart_streams() override { ++restarts; }
};

// A dialog-like parent with the wall's static control (black rectangle with notify).
class WallWindow : public ::testing::Test {
protected:
    // Each test starts on a 640x480 ddraw wall of 16 tiles. A fatal failure inside open() keeps
    // the test body from running, but TearDown still runs, so close() has to cope with a half-made
    // window.
    void SetUp() override { open(kind::ddraw, 640, 480); }
    void TearDown() override { close(); }

    // Builds the chain from the outside in: host, static control, subclass, back end, owner. The
    // back end draws on the control's handle, so the control must exist before make_wall.
    void open(kind k, int w, int h) {
        // The control sits at (6, 4), so the extra 12 and 8 leave an equal margin on both sides: a
        // 640x480 wall gets a 652x488 host.
        host_ = wall_test::make_host(w + 12, h + 8);
        ASSERT_TRUE(host_);
        // Without SS_NOTIFY a static control lets mouse hits fall through to its parent, and the
        // wall would see no clicks.
        HWND s =
            CreateWindowEx(0, WC_STATIC, u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT | SS_NOTIFY, 6, 4, w, h,
                           host_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(wall_id)), nullptr, nullptr);
        ASSERT_TRUE(s);
        ASSERT_TRUE(window_.SubclassWindow(s));
        wall_ = wall_test::make_wall(k, s, div_16);
        window_.setDraw(wall_.get());
        window_.setOwner(&owner_);
        kind_ = k;
        // Delivers the events queued while the windows were made, before a test sends its own.
        QApplication::processEvents();
    }
    // Takes the wall apart in reverse. The window lets go of the back end before that is
    // destroyed, and the subclass is removed while the control still exists; destroying the host
    // then takes the control with it.
    void close() {
        window_.setDraw(nullptr);
        wall_.reset();
        window_.UnsubclassWindow();
        if (host_)
            DestroyWindow(host_);
        // A second close() without an open() in between then finds no host to destroy.
        host_ = nullptr;
    }
    QWidget* view() { return ui::view_of(window_.m_hWnd); }
    QPoint centre(int position) {
        RECT r{};
        wall_->getTileRect(&r, position);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Delivers one mouse event synchronously, so its effects can be checked on the next line.
    // Following Qt, button is the one that changed (NoButton for a move) and buttons is what is
    // held after the event, so a release no longer lists its own button.
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods,
              QPoint at) {
        QMouseEvent e(type, QPointF(at), view()->mapToGlobal(QPointF(at)), button, buttons, mods);
        QApplication::sendEvent(view(), &e);
    }
    void click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, mods, at);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, mods, at);
    }
    // Sends the order Qt uses: press, release, double click, release. The tile therefore gets an
    // ordinary click first, with its selection, before the double click arrives.
    void double_click(QPoint at) {
        click(at);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, at);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, at);
    }
    // Makes a single move straight to the target; the tiles in between get no event.
    void right_drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, mods, from);
        send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, mods, to);
        send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, mods, to);
    }
    // Reads which tile is shown at a position; a swap changes this, while the position numbers
    // stay put on the wall.
    int tile_at(int position) { return wall_->getTileTable()->positions[position].tile; }
    // Gives a position its recorder and channel. The wall is handed the address of the array
    // element, not a temporary, and the tests later compare that address and read changes back
    // through it.
    void assign(int position, int key, int channel) {
        infos_[position].dvr_key = static_cast<int16_t>(key);
        infos_[position].channel = static_cast<int16_t>(channel);
        wall_->setTileInfo(position, &infos_[position]);
    }

    HWND host_ = nullptr;
    zuDisplayEx window_;
    std::unique_ptr<zuDrawCore> wall_;
    recording_owner owner_;
    // Indexed by position. The wall and window work on these records in place, so they must
    // outlive wall_; close() resets the wall before the fixture's members are destroyed.
    tile_info infos_[wall_positions];
    kind kind_ = kind::ddraw;
};

} // namespace

TEST_F(WallWindow, LeftClicksSelectAndReportTiles) {
    click(centre(5));
    EXPECT_EQ(wall_->firstSelected(), 5);
    // A click on the line keeps the earlier selection at 5, yet the owner is still told, with -1
    // for no tile.
    click(QPoint(160, 60)); // on the grid line between columns 0 and 1
    EXPECT_EQ(wall_->firstSelected(), 5);
    EXPECT_EQ(owner_.selected, (std::vector<int>{5, -1}));
    // The control saw each message first.
    EXPECT_EQ(owner_.mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(WallWindow, CtrlLeftDragFlipsEveryTileItMovesIn) {
    click(centre(0));
    ASSERT_EQ(wall_->isSelected(0), 1);
    const auto ctrl = Qt::ControlModifier;
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, ctrl, centre(0));
    // Tile 1 is entered twice, so the expected value depends on the state just before each move.
    // Tile 0 was selected by the first click, so coming back to it must clear it.
    for (int p : {1, 2, 1, 0}) {
        SCOPED_TRACE(p);
        const BYTE before = wall_->isSelected(p);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, ctrl, centre(p));
        EXPECT_EQ(wall_->isSelected(p), before ? 0 : 1);
    }
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, ctrl, centre(0));
    // Tile 1 flipped on and off, tile 2 on, tile 0 off.
    EXPECT_EQ(wall_->isSelected(0), 0);
    EXPECT_EQ(wall_->isSelected(1), 0);
    EXPECT_EQ(wall_->isSelected(2), 1);
    // Moving without Ctrl changes nothing.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, centre(3));
    EXPECT_EQ(wall_->isSelected(3), 0);
}

TEST_F(WallWindow, RightDragsSwapTiles) {
    right_drag(centre(2), centre(7));
    EXPECT_EQ(tile_at(2), 7);
    EXPECT_EQ(tile_at(7), 2);
    // The table is kept in both directions, position to tile and tile to position, and a swap must
    // update both.
    EXPECT_EQ(wall_->getTileTable()->tiles[7].position, 2);
    // Onto itself, from a border, and released while the left button and Ctrl are held: no swap.
    right_drag(centre(4), centre(4) + QPoint(5, 5));
    right_drag(QPoint(160, 60), centre(9));
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::NoModifier, centre(10));
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, Qt::ControlModifier, centre(11));
    EXPECT_EQ(tile_at(4), 4);
    EXPECT_EQ(tile_at(9), 9);
    EXPECT_EQ(tile_at(10), 10);
    EXPECT_EQ(tile_at(11), 11);
    // Ctrl alone does not stop a right drag: the key state then carries the right button.
    right_drag(centre(12), centre(13), Qt::ControlModifier);
    EXPECT_EQ(tile_at(12), 13);
}

TEST_F(WallWindow, DoubleClickTogglesSingleView) {
    for (int p = 0; p < wall_positions; ++p)
        assign(p, 0, p);
    owner_.connected = false;
    // The owner reports no connection, so the view must stay divided although every position has a
    // record.
    double_click(centre(6));
    EXPECT_FALSE(wall_->isSingle()); // nothing connected: ignored
    owner_.connected = true;
    double_click(centre(6));
    EXPECT_TRUE(wall_->isSingle());
    // Single view shows position 0, so tile 6 is moved there; leaving single view must bring it
    // back to position 6.
    EXPECT_EQ(tile_at(0), 6);
    ASSERT_EQ(owner_.hdd_size.size(), 1u);
    EXPECT_EQ(owner_.hdd_size[0], &infos_[6]);
    double_click(centre(0));
    EXPECT_FALSE(wall_->isSingle());
    EXPECT_EQ(tile_at(6), 6);
    EXPECT_EQ(owner_.hdd_size.size(), 2u);
    // In playback the streams restart for the new layout.
    owner_.play_mode = 1;
    double_click(centre(3));
    EXPECT_TRUE(wall_->isSingle());
    EXPECT_EQ(owner_.restarts, 1);
    // Playback takes the restart path instead of the hdd size callback, so the count stays at 2.
    EXPECT_EQ(owner_.hdd_size.size(), 2u);
}

TEST_F(WallWindow, TimersPresentTheWall) {
    window_.startTimers(false);
    EXPECT_TRUE(window_.timersStarted());
    auto pic = wall_test::picture(kind::ddraw, 64, 48, rgb{30, 200, 40});
    wall_->drawPicture(0, 64, 48, pic.data(), 12);
    // Sending the timer message directly runs the handler at once, without waiting for a real
    // tick.
    SendMessage(window_.m_hWnd, WM_TIMER, zuDisplayEx::present_timer, 0);
    EXPECT_TRUE(
        wall_test::near(wall_test::shown(window_.m_hWnd, centre(0).x(), centre(0).y()), rgb{30, 200, 40}));
    // The overlay timer's message must also leave no error on a wall that is not an overlay.
    SendMessage(window_.m_hWnd, WM_TIMER, zuDisplayEx::overlay_timer, 0);
    EXPECT_EQ(wall_->getLastError(), 0);
    window_.stopTimers();
    EXPECT_FALSE(window_.timersStarted());
}

TEST_F(WallWindow, LookupsByRecorderAndChannel) {
    assign(0, 1, 0);
    assign(3, 1, 2);
    assign(5, 2, 0);
    assign(20, 1, 5); // beyond the 16 visible positions
    assign(6, 1, 40); // no bit for channels past 31
    // Bits here are channels: 0 and 2 give 0b101. Counting hidden positions adds channel 5 from
    // position 20, giving 0b100101.
    EXPECT_EQ(window_.channelMaskOf(1, true), 0b101u);
    EXPECT_EQ(window_.channelMaskOf(1, false), 0b100101u);
    // Bits here are positions, so position 6 counts even though its channel 40 has no bit in the
    // channel mask.
    EXPECT_EQ(window_.tileMaskOf(1, true), (uint64_t{1} << 0) | (uint64_t{1} << 3) | (uint64_t{1} << 6));
    EXPECT_EQ(window_.findTile(1, 5, true), -1);
    EXPECT_EQ(window_.findTile(1, 5, false), 20);
    EXPECT_EQ(window_.findTile(2, 0, true), 5);
    window_.setRelayMark(1, 2, 1);
    EXPECT_TRUE(window_.hasRelayMark(3));
    EXPECT_FALSE(window_.hasRelayMark(0));
    window_.setRelayMarkAll(1, 1);
    // The mark for a whole recorder also reaches position 20, which is not visible; position 5
    // belongs to recorder 2 and stays unmarked.
    EXPECT_TRUE(window_.hasRelayMark(0) && window_.hasRelayMark(20));
    EXPECT_FALSE(window_.hasRelayMark(5));
    // Stale values, set so that markNoData can be seen to clear the end-of-video flag and the
    // counter.
    infos_[5].video_end = 1;
    infos_[5].no_data_count = 9;
    window_.markNoData(2, 0);
    EXPECT_TRUE(window_.hasNoData(5));
    EXPECT_FALSE(window_.hasVideoEnd(5));
    EXPECT_EQ(infos_[5].no_data_count, 0);
    // Neither an unknown recorder nor a position of -1 may touch a record, and position 1 has no
    // record at all.
    window_.markNoData(-1, 0);
    EXPECT_FALSE(window_.hasNoData(-1));
    EXPECT_FALSE(window_.isCovert(1));
    // Clearing the records keeps who they are.
    infos_[3].recorder_name = u"Gate";
    window_.resetTiles(0, true);
    EXPECT_FALSE(window_.hasRelayMark(3));
    EXPECT_EQ(infos_[3].dvr_key, 1);
    EXPECT_EQ(infos_[3].channel, 2);
    EXPECT_EQ(infos_[3].recorder_name, u"Gate");
    EXPECT_FALSE(window_.hasNoData(5));
}

namespace {

// A picture with a gradient in a tile's own colour, in the back end's format.
std::vector<BYTE> camera_picture(kind k, int w, int h, int tile) {
    // Spreads the tiles over distinct colours with each channel in 60 to 239: tile 0 is (60, 60,
    // 60), tile 1 is (113, 157, 91).
    const rgb base{static_cast<BYTE>(60 + (tile * 53) % 180), static_cast<BYTE>(60 + (tile * 97) % 180),
                   static_cast<BYTE>(60 + (tile * 31) % 180)};
    std::vector<BYTE> p = wall_test::picture(k, w, h, base);
    if (k != kind::gdi) {
        // Only the first w * h bytes, the brightness plane, get the gradient; the colour planes
        // behind it keep the base colour. The offset runs from -30 at the top left to about +29 at
        // the bottom right, clamped to the video range 16 to 235.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                BYTE& v = p[static_cast<size_t>(y) * w + x];
                v = static_cast<BYTE>(std::clamp(v + (x + y) * 60 / (w + h) - 30, 16, 235));
            }
    } else {
        // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes
        // 16, while 352 needs exactly 1056.
        const size_t stride = static_cast<size_t>(((w * 24 + 31) / 32) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    BYTE& v = p[y * stride + static_cast<size_t>(x) * 3 + c];
                    v = static_cast<BYTE>(std::clamp(v + (x + y) * 60 / (w + h) - 30, 0, 255));
                }
    }
    return p;
}

} // namespace

// Walls with pictures and texts, as the operator sees them.
TEST_F(WallWindow, PicturesOfWalls) {
    struct wall_case {
        kind k;
        int division;
        const char* name;
    };
    const wall_case cases[] = {
        {kind::ddraw, div_single, "zudisplayex_1"}, {kind::ddraw, div_4, "zudisplayex_4"},
        {kind::ddraw, div_16, "zudisplayex_16"},    {kind::ddraw, div_64, "zudisplayex_64"},
        {kind::ddraw, div_13, "zudisplayex_13"},    {kind::gdi, div_8, "zudisplayex_gdi_8"},
        {kind::gdi, div_16, "zudisplayex_gdi_16"},  {kind::overlay, div_4, "zuoverlay_4"},
        {kind::overlay, div_16, "zuoverlay_16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already opened a wall, and each case needs its own back end, so the previous
        // one is taken down first.
        close();
        open(c.k, 704, 480);
        wall_->setDivision(c.division, 0, 0, 1);
        const int n = wall_->currentTileCount();
        for (int p = 0; p < n; ++p) {
            // The buffer is gone before the wall is shown, so drawPicture must be finished with
            // the pixels when it returns.
            auto pic = camera_picture(c.k, 352, 240, p);
            ASSERT_TRUE(wall_->drawPicture(p, 352, 240, pic.data(), 24));
            char title[64];
            // Numbers the cameras in groups of 16, counting from 1: position 17 becomes Recorder
            // 2, Camera 2.
            std::snprintf(title, sizeof title, "Recorder %d [ Camera %d ]", p / 16 + 1, p % 16 + 1);
            std::u16string t(title, title + std::strlen(title));
            wall_->setText(p, 0, t.c_str(), 0xFFFFFF);
            wall_->setText(p, 1, u"2026-12-13 20:45:10", 0xFFFFFF);
            wall_->setText(p, 2, u"LIVE", 0x00FFFF);
            wall_->setText(p, 3, u"704x480", 0xFFFFFF);
            if (p == 2)
                wall_->setText(p, 4, u"End Video", 0x0000FF);
        }
        // Selects the second tile so that the picture includes a selected one; a single view has
        // only tile 0.
        wall_->selectTile(n > 1 ? 1 : 0, 1, 0, 0);
        wall_test::show(*wall_);
        QApplication::processEvents();
        auto file = ui::testing::driver::grab(host_, c.name);
        // Only the file's existence is checked; the image itself is not compared.
        EXPECT_TRUE(std::filesystem::exists(file));
        // The picture is on the window: the middle of tile 0 shows its own colours, not black.
        const QPoint m = centre(0);
        // Tile 0 has the darkest base colour, yet 60 is still clear of black. Even on the 64-tile
        // wall, where a tile is about 60 pixels high, 20 below the middle stays inside it.
        EXPECT_NE(wall_test::shown(window_.m_hWnd, m.x(), m.y() + 20), 0u);
    }
}
