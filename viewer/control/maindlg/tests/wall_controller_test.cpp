// The wall controller through the dialog that holds it: the full-screen host of the edition that
// has it (shown and hidden with full screen), and the automatic sequence stepped by its timer as a
// test clock.
#include "direct_dialog_fixture.h"

namespace {

using namespace direct_dialog_support;

using full_screen_host = direct_dialog;

SIZE size_of(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

TEST_P(full_screen_host, is_made_hidden_and_follows_full_screen_in_its_edition) {
    const bool has_host = GetParam() == 29;
    HWND host = dialog_->full_screen_host();
    ASSERT_TRUE(IsWindow(host)) << "made at initialisation in every edition";
    EXPECT_EQ(ui::dialog_template_id(host), 10u);
    EXPECT_FALSE(IsWindowVisible(host));
    HWND wall = dialog_->wall().m_hWnd;
    const SIZE windowed = size_of(dialog_->m_hWnd), wall_windowed = size_of(wall);

    // The control's window, the dialog and the wall all take the screen, so none cuts the picture.
    dialog_->set_full_screen(true, control_);
    EXPECT_EQ(IsWindowVisible(host) != FALSE, has_host);
    EXPECT_TRUE(dialog_->draw()->isFullScreen());
    const SIZE screen{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    for (HWND w : {control_, dialog_->m_hWnd, wall}) {
        EXPECT_EQ(size_of(w).cx, screen.cx);
        EXPECT_EQ(size_of(w).cy, screen.cy);
    }
    if (has_host) {
        driver::grab(host, "zuInFullScreen_main");
    }

    dialog_->set_full_screen(false, control_);
    EXPECT_FALSE(IsWindowVisible(host));
    EXPECT_FALSE(dialog_->draw()->isFullScreen());
    EXPECT_EQ(size_of(control_).cx, 640);
    EXPECT_EQ(size_of(control_).cy, 480);
    EXPECT_EQ(size_of(dialog_->m_hWnd).cx, windowed.cx);
    EXPECT_EQ(size_of(dialog_->m_hWnd).cy, windowed.cy);
    EXPECT_EQ(size_of(wall).cx, wall_windowed.cx);
    EXPECT_EQ(size_of(wall).cy, wall_windowed.cy);
}

INSTANTIATE_TEST_SUITE_P(editions, full_screen_host, ::testing::Values(WORD{29}, WORD{0}, WORD{71}),
                         [](const auto& info) { return "company_" + std::to_string(info.param); });

using sequence = direct_dialog;

// One tick of the sequence timer, as the clock would send it.
void tick(HWND dialog) {
    SendMessage(dialog, WM_TIMER, maindlg::sequence_timer, 0);
}

TEST_P(sequence, steps_through_the_tiles_with_records_in_single_view_and_rests_on_64_tiles) {
    nZuLib::nZuDraw::zuIDraw* wall = dialog_->draw();
    ASSERT_NE(wall, nullptr);
    nZuLib::nZuDraw::tile_info records[3];
    const int at[3] = {0, 3, 5};
    for (int i = 0; i < 3; ++i) {
        records[i].dvr_key = 0;
        records[i].channel = static_cast<std::int16_t>(i);
        wall->setTileInfo(at[i], &records[i]);
    }
    dialog_->set_auto_sequence(true);

    // The 64-tile division is never paged.
    wall->setDivision(6, -1, 0, 1);
    tick(dialog_->m_hWnd);
    EXPECT_EQ(wall->getDivision(), 6);
    EXPECT_EQ(wall->getTileInfo(0), &records[0]);

    // A single tile steps to the next tile that has a record, round the wall.
    wall->setDivision(4, -1, 0, 1);
    wall->showSingle(0);
    ASSERT_TRUE(wall->isSingle());
    for (int expected : {1, 2, 0, 1}) {
        tick(dialog_->m_hWnd);
        EXPECT_TRUE(wall->isSingle());
        EXPECT_EQ(wall->getTileInfo(0), &records[expected]) << "step to record " << expected;
    }

    // Without a connection the shift moves nothing.
    nZuLib::nZuDraw::tile_info* before = wall->getTileInfo(0);
    dialog_->screen_shift();
    EXPECT_EQ(wall->getTileInfo(0), before);

    dialog_->set_auto_sequence(false);
    // The records go before the dialog does.
    for (int i = 0; i < 3; ++i)
        wall->setTileInfo(at[i], nullptr);
}

INSTANTIATE_TEST_SUITE_P(edition, sequence, ::testing::Values(WORD{0}));

} // namespace
