// A person at a real desktop: the programs of the build, installed into a folder of the test's own, run
// on an X server of the test's own (with the window manager openbox, and without one) against two
// simulated recorders in one group of the address book. The test acts only through X input events
// (pointer and keys, as a person's devices make them) at the places the default skin gives the panels'
// controls and the templates give the dialogs' controls, and judges only what the screen shows. With a
// window manager the operator presses every button of the live, search and PTZ panels and opens every
// window they open; once the operator quits, the backup player plays the files the operator saved and
// every one of its buttons is pressed. Each step saves its picture as desktop_<mode>_<step>.png in the
// build's screenshots folder.
#include "player_window.h"
#include "steps.h"

#include <gtest/gtest.h>

namespace desktop_test {
namespace {

// The operator's whole job with a window manager, then the backup player with what the operator saved.
TEST(OperatorDesktop, EveryButtonWithAWindowManager) {
    desktop_machine machine(true);
    ASSERT_TRUE(machine.start(group_name, two_mpeg4_recorders()));
    saved_files saved;
    {
        operator_window durvel(machine);
        using namespace live_steps;
        take_steps({
            {"start", [&] { start_and_see_the_window(durvel); }},
            {"local setup", [&] { local_setup_and_cancel(durvel); }},
            {"group", [&] { pick_the_group(durvel); }},
            {"connect", [&] { connect_and_watch(durvel); }},
            {"network", [&] { connection_state(durvel); }},
            {"event viewer", [&] { event_viewer(durvel, live_panel, "07_event_viewer"); }},
            {"divisions and cameras", [&] { divisions_and_cameras(durvel); }},
            {"switching", [&] { switching(durvel); }},
            {"alarm, volume, audio", [&] { alarm_volume_and_audio(durvel); }},
            {"camera movement", [&] { camera_movement(durvel); }},
            {"ptz panel", [&] { ptz_steps::every_button(durvel); }},
            {"full screen", [&] { full_screen_and_back(durvel); }},
            {"search", [&] { search_steps::choose_the_recorder(durvel); }},
            {"log", [&] { search_steps::search_log(durvel); }},
            {"play", [&] { search_steps::play_and_speeds(durvel); }},
            {"search cameras", [&] { search_steps::cameras_divisions_and_time_line(durvel); }},
            {"camera after a click", [&] { control_steps::camera_after_a_click_on_the_wall(durvel); }},
            {"backup", [&] { search_steps::backup_a_minute(durvel, saved); }},
            {"print, save image", [&] { search_steps::print_and_save_image(durvel); }},
            {"search event viewer", [&] { event_viewer(durvel, search_panel, "42_search_event_viewer"); }},
            {"backup player", [&] { search_steps::backup_player(durvel); }},
            {"search setup", [&] { remote_setup(durvel, search_panel, "47_search_setup"); }},
            {"search minimize", [&] { minimize_and_restore(durvel, search_panel, "48_search_minimized"); }},
            {"search close", [&] { close_answered_no(durvel, search_panel, s_close, "49_search_close"); }},
            {"search exit", [&] { close_answered_no(durvel, search_panel, s_exit, "49_search_exit"); }},
            {"search reconnect", [&] { search_steps::disconnect_and_connect(durvel); }},
            {"live", [&] { search_steps::back_to_live(durvel); }},
            {"save live", [&] { save_live_video(durvel, saved); }},
            {"setup", [&] { remote_setup(durvel, live_panel, "56_setup"); }},
            {"minimize", [&] { minimize_and_restore(durvel, live_panel, "57_minimized"); }},
            {"close", [&] { close_answered_no(durvel, live_panel, close_button, "58_close"); }},
            {"drag", [&] { window_steps::drag_and_click(durvel); }},
            {"recovery", [&] { window_steps::recovery_cancelled(durvel); }},
            {"resize", [&] { window_steps::resize_refused(durvel); }},
            {"disconnect", [&] { disconnect(durvel); }},
            {"quit", [&] { quit_by_return(durvel); }},
        });
    }
    if (HasFatalFailure())
        return;
    player_window ostrel(machine);
    using namespace player_steps;
    take_steps({
        {"player start", [&] { start(ostrel); }},
        {"live save", [&] { play_the_live_save(ostrel, saved); }},
        {"fast play", [&] { fast_play(ostrel, saved); }},
        {"reverse, step back", [&] { reverse_and_step_back(ostrel); }},
        {"step forward, first, last", [&] { step_forward_first_and_last(ostrel); }},
        {"end", [&] { pause_at_the_end(ostrel); }},
        {"print, shot", [&] { print_and_shot(ostrel); }},
        {"window buttons", [&] { window_buttons(ostrel); }},
        {"backup", [&] { play_the_backup(ostrel, saved); }},
        {"player close", [&] { close(ostrel); }},
    });
}

// Started with two recorders, connected, one step taken, and quit.
void connected_step(bool window_manager, const char* folder, const char* name,
                    const std::function<void(operator_window&)>& step) {
    desktop_machine machine(window_manager, folder);
    ASSERT_TRUE(machine.start(group_name, two_mpeg4_recorders()));
    operator_window durvel(machine);
    using namespace live_steps;
    take_steps({
        {"start", [&] { start_and_see_the_window(durvel); }},
        {"group", [&] { pick_the_group(durvel); }},
        {"connect", [&] { connect_and_watch(durvel); }},
        {name, [&] { step(durvel); }},
        {"quit", [&] { quit_by_return(durvel); }},
    });
}

// The operator's window dragged elsewhere and moved by the window manager: the boxes of live saving open
// over it there.
TEST(OperatorDesktop, BoxesOpenOverTheMovedWindow) {
    connected_step(true, "moved_window", "boxes", window_steps::boxes_over_the_moved_window);
}

// Without a window manager the program still connects, leaves full screen by each key and quits.
TEST(OperatorDesktop, FullScreenAndQuitWithoutAWindowManager) {
    connected_step(false, "", "full screen", live_steps::full_screen_and_back);
}

} // namespace
} // namespace desktop_test
