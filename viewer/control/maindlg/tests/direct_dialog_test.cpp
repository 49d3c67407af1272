// The main dialog made directly in a window, as the control makes it, for what a test reaches only
// through its parts: the full-screen host of the edition that has it (shown and hidden with full
// screen), and the automatic sequence
// stepped by its timer as a test clock.
#include "maindlg/zumain_dlg.h"

#include "dialogs_connection/connection_dialogs.h"
#include "sim/mpeg4_recorder.h"
#include "test_support/sound_test_util.h"
#include "test_support/host_window.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "test_support/temp_folder.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/setup_file.h"

#include <gtest/gtest.h>

namespace {

using ui::testing::driver;

// The window the control would give the dialog.
HWND make_control_window() {
    test_support::host_options o;
    o.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    return test_support::host_window(0, 0, 640, 480, o);
}

class direct_dialog : public ::testing::TestWithParam<WORD> {
protected:
    void SetUp() override {
        module_ = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
        module_.module_folder = folder_.path() + "/"; // no setup.bin: the defaults
        module_.company_code = GetParam();
        control_ = make_control_window();
        ASSERT_NE(control_, nullptr);
        const float placement[4] = {0, 0, 640, 480};
        dialog_ = std::make_unique<maindlg::zumain_dlg>(placement, control_, module_);
    }
    void TearDown() override {
        dialog_.reset();
        DestroyWindow(control_);
    }

    test_support::temp_folder folder_{"maindlg_direct"};
    viewer::module_settings module_;
    HWND control_ = nullptr;
    std::unique_ptr<maindlg::zumain_dlg> dialog_;
};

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

// Talk: the operator's voice from the sound device reaches the selected tile's recorder while talk is
// on, and the capture stops with it.
TEST(talk, the_microphone_reaches_the_selected_recorder_while_talk_is_on) {
    scripted_sound_scope sound; // before the dialog, which opens its devices
    sim::mpeg4_recorder mpeg4;
    ASSERT_TRUE(mpeg4.start());
    test_support::temp_folder folder("maindlg_talk");
    viewer::module_settings module = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
    module.module_folder = folder.path() + "/";
    client_settings settings{};
    viewer::set_client_defaults(settings, module.company_code);
    _DVR_INFO entry = test_support::recorder_entry(u"South", mpeg4.port(), 0);
    entry.audio_out = 1;
    std::vector<_GROUP_INFO> groups{test_support::group_of(u"Site", {entry})};
    ASSERT_TRUE(viewer::save_setup_file(viewer::setup_file_path(module.module_folder), settings, &groups));

    HWND control = make_control_window();
    const float placement[4] = {0, 0, 640, 480};
    auto dialog = std::make_unique<maindlg::zumain_dlg>(placement, control, module);
    driver d;
    d.on_dialog(IDD_CONNECTION_STATUS, [](HWND) {}); // closes itself once connected
    ASSERT_EQ(dialog->connect_group(0).value_or(0), 4096);

    const std::vector<std::int16_t> voice(800, 1200);
    const auto pcm = pcm16_bytes(voice);

    // The person selects the recorder's first camera and talks.
    driver::click_at(dialog->wall().m_hWnd, POINT{20, 20});
    test_support::pump_messages();
    dialog->set_speak(true);
    ASSERT_EQ(sound.device->open_inputs(), 1u);
    ASSERT_TRUE(test_support::wait_pumping([&] {
        sound.device->record(pcm.data(), pcm.size());
        return !mpeg4.talk_bytes().empty();
    }));
    dialog->set_speak(false);
    EXPECT_EQ(sound.device->open_inputs(), 0u);
    const std::size_t heard = mpeg4.talk_bytes().size();
    EXPECT_FALSE(sound.device->record(pcm.data(), pcm.size())) << "no input open after talk off";
    EXPECT_EQ(mpeg4.talk_bytes().size(), heard);

    dialog.reset();
    DestroyWindow(control);
    mpeg4.stop();
}

} // namespace
