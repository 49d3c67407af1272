// The audio link through the dialog that holds it: talk from the sound device to the selected tile's
// recorder.
#include "direct_dialog_fixture.h"
#include "test_support/build_paths.h"

namespace {

using namespace direct_dialog_support;

// Talk: the operator's voice from the sound device reaches the selected tile's recorder while talk is
// on, and the capture stops with it.
TEST(talk, the_microphone_reaches_the_selected_recorder_while_talk_is_on) {
    scripted_sound_scope sound; // before the dialog, which opens its devices
    sim::mpeg4_recorder mpeg4;
    ASSERT_TRUE(mpeg4.start());
    test_support::temp_folder folder("maindlg_talk");
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1); // the user's own setup.bin
    viewer::module_settings module = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
    module.module_folder = folder.path() + "/";
    client_settings settings{};
    viewer::set_client_defaults(settings, module.company_code);
    _DVR_INFO entry = test_support::recorder_entry(u"South", mpeg4.port(), 0);
    entry.audio_out = 1;
    std::vector<_GROUP_INFO> groups{test_support::group_of(u"Site", {entry})};
    ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));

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
