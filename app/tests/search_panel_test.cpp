/*
 * Runs a search panel window against a scripted viewer and checks what comes out: the calls the
 * viewer received, the messages the proxy window received, and the panel's own state and controls.
 * The fixture starts the viewer, creates the parent windows, the panel and its skin, then empties
 * both records so that a test sees its own effects. A test connects a group, clears the calls,
 * clicks a button or sends the panel a message, and compares the lists, where the order of the
 * calls counts. A derived fixture adds a temporary module folder with small scripts in it to check
 * how the backup player is started.
 */
#include "search_panel.h"
#include "button_checks.h"
#include "timeline_fixtures.h"
#include "viewer_fixture.h"

#include "ostrel_select_dlg.h"
#include "pelsar/ids.h"
#include "ui/testing/driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include "test_support/build_paths.h"

using namespace timeline_test;
using namespace app;
using ui::testing::driver;

namespace {

// The recorder's clock: zone 29 is nine hours east of GMT, so this is 2024-05-10 12:00:00 there,
// and the day began at 2024-05-09 15:00:00 GMT.
const std::int32_t recorder_now = utc(2024, 5, 10, 3, 0, 0);
// recorder_now lies 43200 seconds after this, so the clock's cursor belongs at 12 * 3600, and
// tests reach the start of a later day by adding multiples of 86400.
const std::int32_t day_start = utc(2024, 5, 9, 15, 0, 0);

class search_panel_test : public ::testing::Test {
protected:
    void SetUp() override {
        script.now = static_cast<ULONG>(recorder_now);
        // Four channels of 96 quarter hours make 384 bytes, the number in the expected
        // get_rec_info calls. A slot's index is channel * 96 + quarter hour: 48 is channel 0 at
        // 12:00, and 96 + 40 is channel 1 at 10:00.
        script.map.assign(4 * 96, 0);
        script.map[0] = 1;
        script.map[48] = 1;
        script.map[96 + 40] = 1;
        ASSERT_TRUE(host.started()) << host.failure;
        ASSERT_TRUE(control.create(820, 620));
        // The panel is handed only control as its parent, not this window, yet the tests expect
        // its messages here. What links the two is this child's place under control, so it is
        // created before the panel.
        ASSERT_TRUE(proxy.create_child(&control, 9999));
        panel.set_links(nullptr, &host.viewer);
        ASSERT_TRUE(panel.Create(IDD_SEARCH_PANEL, &control));
        const std::string path_text = std::string(DURVEL_BIN_DIR) + "/durv.skn";
        const char* path = path_text.c_str();
        const long long size = skin_file::file_size(path);
        ASSERT_GT(size, 0) << "the default skin is built";
        // The block is sized from the file before reading. The panel gets a plain pointer to it,
        // so the fixture keeps the ownership and must hold the block for as long as the panel uses
        // it.
        skin = std::make_unique<skin_block>(static_cast<std::size_t>(size));
        skin_file reader;
        ASSERT_EQ(reader.read_into(path, *skin), 1);
        panel.set_skin(skin.get());
        panel.ShowWindow(SW_SHOW);
        // Messages left over from creating and showing the window are handled first. Cleared the
        // other way round, the records could still receive their effects during a test.
        pump();
        script.calls.clear();
        proxy.messages.clear();
    }
    void TearDown() override {
        // TearDown also runs when an assertion ended SetUp early, and then the panel may have no
        // window.
        if (panel.m_hWnd)
            panel.DestroyWindow();
    }
    static void pump() { test_support::pump_messages(); }
    HWND item(int id) const { return ::GetDlgItem(panel.m_hWnd, id); }
    // Pumps after the click, so that work the click left in the message queue is done before the
    // test looks at the result.
    void click(int id) {
        driver::click(item(id));
        pump();
    }
    // The group list fills as a person opens it.
    void connect(int group = 1) {
        // The selection is asserted because the click on Connect depends on it. A failed assertion
        // leaves only this helper, before the click; the calling test goes on and fails at its own
        // checks.
        driver::pick(item(IDC_S_GROUPS), group);
        ASSERT_EQ(::SendMessage(item(IDC_S_GROUPS), CB_GETCURSEL, 0, 0), group);
        click(IDC_S_CONNECT);
    }
    // Pumps so that waiting messages arrive, then hands over the record and empties it. Each call
    // therefore returns what came since the last one, in order and without the arguments.
    std::vector<UINT> proxy_messages() {
        pump();
        std::vector<UINT> out;
        for (auto& [msg, args] : proxy.messages)
            out.push_back(msg);
        proxy.messages.clear();
        return out;
    }

    // The order of these members matters. host is built from script, so script comes first;
    // destruction runs backwards, so the panel goes before the skin, the parent windows and the
    // viewer it was linked to.
    viewer_test::script script;
    viewer_test::viewer_host host{script};
    recording_parent control;
    recording_parent proxy;
    std::unique_ptr<skin_block> skin;
    search_panel panel;
};

using calls = std::vector<std::string>;

TEST_F(search_panel_test, ConnectingSyncsThePickersAndLoadsTheDaysMap) {
    connect(1);
    // The map is asked for after the connection and from the first second of the recorder's day,
    // not from its present time.
    EXPECT_EQ(script.only({"connect_group", "get_rec_info "}),
              (calls{"connect_group 1", "get_rec_info 384 " + std::to_string(day_start)}));
    EXPECT_EQ(panel.group_index(), 1);
    EXPECT_EQ(panel.pickers_time(), recorder_now);
    ASSERT_GE(panel.clock().row_count(), 2);
    // Channel 0 has slots 0 and 48 set and channel 1 has only slot 40, hence two blocks and one.
    EXPECT_EQ(panel.clock().row(0).blocks().size(), 2u);
    EXPECT_EQ(panel.clock().row(1).blocks().size(), 1u);
    EXPECT_EQ(panel.clock().cursor_x(), panel.clock().x_of_second(12 * 3600));
    EXPECT_FALSE(::IsWindowEnabled(item(IDC_S_CONNECT)));
    EXPECT_TRUE(::IsWindowEnabled(item(IDC_S_DISCONNECT)));
    EXPECT_FALSE(::IsWindowEnabled(item(IDC_S_DV_SETUP)));
    EXPECT_EQ(proxy_messages(), std::vector<UINT>{pm_focus_control});
    driver::grab(panel.m_hWnd, "search_panel");

    // A refused connection changes only DV Setup.
    click(IDC_S_DISCONNECT);
    EXPECT_EQ(script.only({"disconnect"}), calls{"disconnect"});
    EXPECT_TRUE(panel.clock().row(0).blocks().empty()) << "the time line is cleared";
    // The refusal is scripted after a good connection and a disconnect, so the group picked by
    // connect() is still selected. Connect stays enabled afterwards, which leaves room for another
    // attempt.
    script.results["connect_group"] = 4101;
    click(IDC_S_CONNECT);
    EXPECT_TRUE(::IsWindowEnabled(item(IDC_S_DV_SETUP)));
    EXPECT_TRUE(::IsWindowEnabled(item(IDC_S_CONNECT)));
}

// A recorder whose time the viewer does not know leaves the pickers on the day they showed, never on
// 1970-01-01 (the time 0 of an unanswered question).
TEST_F(search_panel_test, AnUnknownRecorderTimeLeavesThePickersDay) {
    connect(1);
    ASSERT_EQ(panel.pickers_time(), recorder_now);
    click(IDC_S_DISCONNECT);
    // The question for the time now fails and would yield 0. The pickers still stand on 2024-05-10
    // from the first connection, so the map is again requested from day_start.
    script.now = 0;
    script.results["get_selected_dvr_time"] = pelsar::dvrERROR_NOT_DVR_CURRENT_TIME;
    script.calls.clear();
    click(IDC_S_CONNECT);
    EXPECT_EQ(panel.pickers_time(), recorder_now);
    EXPECT_EQ(script.only({"get_rec_info "}), calls{"get_rec_info 384 " + std::to_string(day_start)});
}

// The division buttons are plain buttons: a click sets the division and selects the button in its
// group without checking it; the connected state's refresh checks the division in use. None flips
// to a pressed look.
TEST_F(search_panel_test, TheDivisionButtonsSetTheDivisionAndNeverToggle) {
    connect();
    const LONG start_division = host.viewer.get_dvrSCREEN();
    // The button ids follow the divisions, so division n belongs to IDC_S_DIV1 + n - 1. The two
    // assertions keep the id computed from the viewer's value inside the group.
    ASSERT_GE(start_division, 1);
    ASSERT_LE(start_division, 4);
    // Expects the given button to be the one checked in the group. Passing -1, which matches no
    // button, expects that none is checked.
    const auto expect_only = [&](int checked) {
        app_test::expect_only_checked_none_drawn_pressed([&](int id) { return panel.button(id); }, IDC_S_DIV1,
                                                         IDC_S_DIV16, checked);
    };
    expect_only(IDC_S_DIV1 + static_cast<int>(start_division) - 1);
    // The third button comes twice in a row: the second click must send set_screen_division 3
    // again and must not flip the button's look.
    for (int clicked : {int{IDC_S_DIV1} + 2, int{IDC_S_DIV1} + 2, int{IDC_S_DIV16}, int{IDC_S_DIV1}}) {
        SCOPED_TRACE(clicked);
        script.calls.clear();
        click(clicked);
        EXPECT_EQ(script.calls, calls{"set_screen_division " + std::to_string(clicked - IDC_S_DIV1 + 1)});
        expect_only(-1);
    }
    // The loop ended on division 1. Setting 3 here gives the reconnect below a division to bring
    // back.
    click(IDC_S_DIV1 + 2);
    driver::grab(panel.m_hWnd, "search_panel_division");
    // Connecting again shows the division the viewer keeps.
    click(IDC_S_DISCONNECT);
    connect();
    expect_only(IDC_S_DIV1 + 2);
}

// From the stopped state, Play sends direction, seek, speed and start, in that order. Changing
// direction while playing sends only the new direction and the start, so playback goes on from
// where it is. Stop sends direction 2, stops the viewer and puts the speed back to 1. The date and
// time pickers are locked while playing and free again after Stop.
TEST_F(search_panel_test, PlayStatesDriveTheViewer) {
    connect();
    script.calls.clear();
    const std::string seek = "seek 2024-05-10 12:00:00";

    click(IDC_S_PLAY);
    EXPECT_EQ(script.calls, (calls{"set_search_direction 1", seek, "set_speed 1", "search_start"}));
    EXPECT_EQ(panel.play_state(), play_forward);
    EXPECT_FALSE(::IsWindowEnabled(item(IDC_S_DATE)));
    EXPECT_EQ(panel.button(IDC_S_PLAY)->get_checked(), 1);
    EXPECT_EQ(panel.button(IDC_S_STOP)->get_checked(), 0);

    script.calls.clear();
    click(IDC_S_BACKWARD);
    EXPECT_EQ(script.calls, (calls{"set_search_direction 0", "search_start"})) << "no seek while playing";
    EXPECT_EQ(panel.play_state(), play_backward);

    script.calls.clear();
    click(IDC_S_STOP);
    EXPECT_EQ(script.calls, (calls{"set_search_direction 2", "search_stop", "set_speed 1"}));
    EXPECT_EQ(panel.play_state(), play_stopped);
    EXPECT_TRUE(::IsWindowEnabled(item(IDC_S_TIME)));

    // Each expected list is a Play that breaks off at the failing operation, followed by Stop's
    // three calls. A failed seek does not end the list at once: set_speed 1 still follows it, and
    // it is search_start that is left out.
    struct failure {
        const char* operation;
        calls expected;
    };
    const failure failures[] = {
        {"seek",
         {"set_search_direction 1", seek, "set_speed 1", "set_search_direction 2", "search_stop",
          "set_speed 1"}},
        {"search_start",
         {"set_search_direction 1", seek, "set_speed 1", "search_start", "set_search_direction 2",
          "search_stop", "set_speed 1"}},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.operation);
        // The assignment replaces the whole table of results, so the failure of the previous pass
        // does not linger into this one.
        script.results = {{f.operation, 4107}};
        script.calls.clear();
        click(IDC_S_PLAY);
        EXPECT_EQ(script.calls, f.expected) << "a failure runs Stop";
        EXPECT_EQ(panel.play_state(), play_stopped);
        EXPECT_EQ(panel.button(IDC_S_STOP)->get_checked(), 1);
    }
    // Without this the scripted search_start failure would also stop the next Play, and the
    // end-of-playback message would find nothing playing.
    script.results.clear();

    // The viewer's end of playback stops without asking the viewer to stop.
    click(IDC_S_PLAY);
    script.calls.clear();
    panel.SendMessage(pm_search_stopped);
    EXPECT_EQ(script.calls, (calls{"set_search_direction 2", "set_speed 1"}));
    EXPECT_EQ(panel.play_state(), play_stopped);
}

TEST_F(search_panel_test, PlayDuringAStopIsIgnored) {
    connect();
    click(IDC_S_PLAY);
    script.calls.clear();
    // While the viewer stops, Play arrives again.
    script.on_call = [&](const std::string& call) {
        if (call != "search_stop")
            return;
        EXPECT_EQ(panel.play_state(), play_stopping);
        driver::click(item(IDC_S_PLAY));
    };
    click(IDC_S_STOP);
    // The event below makes the panel send search_stop again. With the hook still in place that
    // would click Play a second time.
    script.on_call = nullptr;
    EXPECT_EQ(script.calls, (calls{"set_search_direction 2", "search_stop", "set_speed 1"}));
    EXPECT_EQ(panel.play_state(), play_stopped);

    // The viewer's event from the log search runs Stop, then Play.
    script.calls.clear();
    // Stop's three calls are expected even though the panel is already stopped. The Play that
    // follows then starts from the stopped state, which is why it seeks.
    panel.SendMessage(pm_viewer_event);
    EXPECT_EQ(script.calls,
              (calls{"set_search_direction 2", "search_stop", "set_speed 1", "set_search_direction 1",
                     "seek 2024-05-10 12:00:00", "set_speed 1", "search_start"}));
    EXPECT_EQ(panel.play_state(), play_forward);
}

// Each Speed+ doubles the speed up to a top that depends on the company: 64 for company 0, 128 for
// company 28. At either end of the table a click sends nothing.
TEST_F(search_panel_test, SpeedStaysWithinItsTable) {
    struct speed_case {
        WORD company;
        calls expected;
        int top;
    };
    const speed_case cases[] = {
        {0,
         {"set_speed 2", "set_speed 4", "set_speed 8", "set_speed 16", "set_speed 32", "set_speed 64"},
         64},
        {28,
         {"set_speed 2", "set_speed 4", "set_speed 8", "set_speed 16", "set_speed 32", "set_speed 64",
          "set_speed 128"},
         128},
    };
    connect();
    for (const speed_case& c : cases) {
        SCOPED_TRACE(c.company);
        company_scope scope(c.company);
        // The first pass ends at speed 32. Without this message the second pass would not find
        // Speed- idle, nor would its list begin at 2. The message itself causes viewer calls, so
        // the list is cleared after it.
        panel.SendMessage(pm_search_stopped); // back to the first speed
        script.calls.clear();
        click(IDC_S_SLOWER);
        EXPECT_TRUE(script.calls.empty()) << "Speed- at the bottom sends nothing";
        // Six clicks reach 64 and seven reach 128, so nine go past the top in both cases. The
        // surplus clicks must leave no trace in the list.
        for (int i = 0; i < 9; ++i)
            click(IDC_S_FASTER);
        EXPECT_EQ(script.calls, c.expected);
        EXPECT_EQ(panel.speed(), c.top);
        script.calls.clear();
        // One click back must halve the top speed at once, from 64 to 32 or from 128 to 64. Were
        // the surplus clicks above still counted, it would take several.
        click(IDC_S_SLOWER);
        EXPECT_EQ(script.calls, calls{"set_speed " + std::to_string(c.top / 2)});
    }
}

TEST_F(search_panel_test, CursorAndPlayTimeEventsFollowTheDay) {
    connect();
    script.calls.clear();
    // The same day: the cursor and the pickers move, the map stays.
    panel.SendMessage(pm_cursor_moved, static_cast<WPARAM>(recorder_now + 3600));
    EXPECT_TRUE(script.only({"get_rec_info "}).empty());
    EXPECT_EQ(panel.pickers_time(), recorder_now + 3600);
    EXPECT_EQ(panel.clock().cursor_x(), panel.clock().x_of_second(13 * 3600));
    // Another day reloads the map of that day.
    panel.SendMessage(pm_cursor_moved_too, static_cast<WPARAM>(recorder_now + 86400));
    // The message carries noon of 2024-05-11, but the map is requested from the first second of
    // that day, day_start + 86400.
    EXPECT_EQ(script.only({"get_rec_info "}), calls{"get_rec_info 384 " + std::to_string(day_start + 86400)});
    panel.SendMessage(pm_cursor_moved, 0);
    EXPECT_EQ(panel.pickers_time(), recorder_now + 86400) << "a time of 0 is ignored";

    // Playing forwards across midnight reloads the new day's map.
    click(IDC_S_PLAY);
    script.calls.clear();
    // The pickers stand on 2024-05-11, and this time is the exact midnight that begins 2024-05-12,
    // so the very first second of a new day must already load its map. Five seconds later the day
    // is the same and nothing more is asked.
    panel.SendMessage(pm_play_time, static_cast<WPARAM>(day_start + 2 * 86400));
    EXPECT_EQ(script.only({"get_rec_info "}),
              calls{"get_rec_info 384 " + std::to_string(day_start + 2 * 86400)});
    script.calls.clear();
    panel.SendMessage(pm_play_time, static_cast<WPARAM>(day_start + 2 * 86400 + 5));
    EXPECT_TRUE(script.only({"get_rec_info "}).empty());

    // Refresh and a time-zone change reload the pickers' day.
    script.calls.clear();
    // Playback is ended before the two reloads. The two requests expected are one for Refresh and
    // one for the time-zone change, so Stop must not add a third.
    click(IDC_S_STOP);
    click(IDC_S_REFRESH);
    panel.SendMessage(pm_timezone_changed);
    EXPECT_EQ(script.only({"get_rec_info "}).size(), 2u);
}

// The first argument of pm_timeline_seek is the second of the day; the second is 1 for a press and
// 0 for a drag. 3 * 3600 + 25 * 60 + 7 is 12307, which becomes a seek to 03:25:07 on the pickers'
// day. The drag to 14400 only sets the pickers to 04:00:00.
TEST_F(search_panel_test, TimeLineSeeksOnPressAndOnlyMovesThePickerOnDrag) {
    connect();
    script.calls.clear();
    panel.SendMessage(pm_timeline_seek, 0, 1);
    EXPECT_TRUE(script.only({"seek"}).empty()) << "second 0 does nothing";
    panel.SendMessage(pm_timeline_seek, 3 * 3600 + 25 * 60 + 7, 1);
    EXPECT_EQ(script.only({"seek"}), calls{"seek 2024-05-10 03:25:07"});
    script.calls.clear();
    panel.SendMessage(pm_timeline_seek, 4 * 3600, 0);
    EXPECT_TRUE(script.only({"seek"}).empty());
    EXPECT_EQ(panel.pickers_time(), day_start + 4 * 3600);

    // A click on the clock itself reaches the panel.
    const RECT& grid = panel.clock().grid();
    // The grid's right holds the width of the bar, not the position of its edge, so left plus half
    // of right is the middle of the day, 12:00.
    driver::click_at(panel.clock().m_hWnd, POINT{grid.left + grid.right / 2, grid.top + 5});
    // The press has to travel from the clock's window to the panel, so messages are pumped until
    // the seek shows up instead of reading the list at once.
    test_support::wait_pumping([&] { return !script.only({"seek"}).empty(); });
    EXPECT_EQ(script.only({"seek"}), calls{"seek 2024-05-10 12:00:00"});
}

TEST_F(search_panel_test, LogDisablesItsNeighboursUntilTheLogCloses) {
    connect();
    script.calls.clear();
    click(IDC_S_LOG);
    EXPECT_EQ(script.calls, calls{"show_log_search"});
    const int ids[] = {IDC_S_LIVE, IDC_S_DVR_SETUP, IDC_S_CONNECT, IDC_S_DISCONNECT, IDC_S_BACKUP, IDC_S_LOG};
    for (int id : ids)
        EXPECT_FALSE(::IsWindowEnabled(item(id))) << id;
    panel.SendMessage(pm_log_viewer_enable, 1);
    // The group is still connected when the log closes, so Connect must stay disabled while all
    // the others come back.
    for (int id : ids)
        EXPECT_EQ(::IsWindowEnabled(item(id)) != FALSE, id != IDC_S_CONNECT) << id;
}

TEST_F(search_panel_test, ButtonsCallTheViewerAndTheProxy) {
    connect();
    script.calls.clear();
    // Throws away the pm_focus_control that connecting sent, which would otherwise be counted for
    // the first button in the table.
    proxy_messages();
    struct button_case {
        int id;
        calls expected;
        std::vector<UINT> to_proxy;
    };
    // The two rows of numbered buttons count differently: IDC_S_DIV1 + 2 sends division 3, counted
    // from one, while IDC_S_CAM1 + 5 sends camera 5, counted from zero. An empty list is a check
    // too: the last four buttons must call none of the listed viewer operations, and the others
    // must send the proxy nothing.
    const button_case cases[] = {
        {IDC_S_DIV1 + 2, {"set_screen_division 3"}, {}},
        {IDC_S_CAM1 + 5, {"set_camera 5"}, {}},
        {IDC_S_BACKUP, {"show_archive"}, {}},
        {IDC_S_SNAPSHOT, {"save_snapshot"}, {}},
        {IDC_S_PRINT, {"print"}, {}},
        {IDC_S_EVENT, {"show_event_viewer"}, {}},
        {IDC_S_DVR_SETUP, {"show_remote_setup"}, {}},
        {IDC_S_MINIMIZE, {}, {pm_minimize}},
        {IDC_S_CLOSE, {}, {pm_quit}},
        {IDC_S_EXIT, {}, {pm_quit}},
        {IDC_S_LIVE, {}, {pm_switch_panel}},
    };
    for (const button_case& c : cases) {
        SCOPED_TRACE(c.id);
        script.calls.clear();
        click(c.id);
        EXPECT_EQ(script.only({"set_screen_division", "set_camera", "show_", "save", "print"}), c.expected);
        EXPECT_EQ(proxy_messages(), c.to_proxy);
    }
    EXPECT_EQ(panel.button(IDC_S_CAM1 + 5)->get_checked(), 1);
    // A tile selected elsewhere moves the check from camera button 5 to button 2, with the same
    // count from zero.
    panel.SendMessage(pm_tile_selected, 2);
    EXPECT_EQ(panel.button(IDC_S_CAM1 + 5)->get_checked(), 0);
    EXPECT_EQ(panel.button(IDC_S_CAM1 + 2)->get_checked(), 1);

    // Here the panel is told of the disconnect instead of asking for it. The buttons must turn
    // round all the same, and the proxy gets the message it also gets after connecting.
    panel.SendMessage(pm_group_disconnected, 1);
    EXPECT_TRUE(::IsWindowEnabled(item(IDC_S_CONNECT)));
    EXPECT_FALSE(::IsWindowEnabled(item(IDC_S_DISCONNECT)));
    EXPECT_EQ(proxy_messages(), std::vector<UINT>{pm_focus_control});
}

// --- the backup player ---------------------------------------------------------------------------------

class backup_player_test : public search_panel_test {
protected:
    void SetUp() override {
        search_panel_test::SetUp();
        module_values v = values();
        // These values live outside the fixture, so a changed module folder would outlast this
        // test. The copy is taken before the change and put back in TearDown.
        saved_ = v;
        v.module_folder = folder.path() + "/";
        set_values(v);
        connect();
    }
    void TearDown() override {
        set_values(saved_);
        search_panel_test::TearDown();
    }
    // A stand-in player that writes its arguments and working directory beside itself.
    void put_player(const std::string& name) {
        const std::string path = folder / name;
        // The script writes two lines, its working directory and the number of its arguments, so a
        // start without arguments in the module folder gives the folder's path and then 0. The
        // stream is a temporary that closes at the end of this statement, so the file is complete
        // before it is made executable.
        std::ofstream(path) << "#!/bin/sh\n{ pwd; echo \"$#\"; } > \"" << folder.path() << "/" << name
                            << ".ran\"\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    std::string ran(const std::string& name) {
        // The player runs as a process of its own, so its output appears some time after the click
        // has returned.
        test_support::wait_until([&] { return !folder.contents(name + ".ran").empty(); });
        return folder.contents(name + ".ran");
    }

    test_support::temp_folder folder{"bkplay"};
    driver person;
    module_values saved_;
};

TEST_F(backup_player_test, StartsTheNamedPlayerOfTheModuleFolder) {
    put_player("Ostrel");
    put_player("OstrelH264");
    const std::string expected = folder.path() + "\n0\n";
    // Three spellings lead to one program: the folder part, be it a placeholder or a full Windows
    // path, and the ending in either case are dropped, and Ostrel is looked for in the module
    // folder.
    for (const char16_t* line : {u"Ostrel.exe", u"%s\\Ostrel.exe", u"C:\\Program Files\\DV\\Ostrel.EXE"}) {
        SCOPED_TRACE(std::string(line, line + std::char_traits<char16_t>::length(line)));
        // The output of the pass before would satisfy the wait in ran() even if this click started
        // nothing.
        std::filesystem::remove(folder / "Ostrel.ran");
        panel.set_player_paths(line, u"");
        click(IDC_S_BK_PLAY);
        EXPECT_EQ(ran("Ostrel"), expected) << "no arguments, the module folder as working directory";
    }
    EXPECT_TRUE(person.message_boxes().empty());

    // A name that is no plain name, a missing program, the single space: the warning.
    module_language_table().insert(30016, u"The backup player cannot be started.");
    // Missing.exe has a usable form but no program behind it. The fourth entry begins with the
    // name of a player that does exist, so the text must be judged as a whole and not by its first
    // part.
    for (const char16_t* line : {u" ", u"", u"..", u"Ostrel;rm -rf x", u"Missing.exe", u"Ost rel.exe"}) {
        SCOPED_TRACE(std::string(line, line + std::char_traits<char16_t>::length(line)));
        // Emptied for each entry, so that the count of one below means one warning per click.
        person.clear_message_boxes();
        panel.set_player_paths(line, u"");
        click(IDC_S_BK_PLAY);
        ASSERT_EQ(person.message_boxes().size(), 1u);
        EXPECT_EQ(person.message_boxes()[0].text, u"The backup player cannot be started.");
        EXPECT_EQ(person.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
    }
}

TEST_F(backup_player_test, Company32ChoosesBetweenThePlayers) {
    company_scope scope(32);
    put_player("Ostrel");
    put_player("OstrelH264");
    panel.set_player_paths(u"Ostrel.exe", u"OstrelH264.exe");
    module_language_table().insert(10002, u"OK");
    module_language_table().insert(10003, u"Cancel");

    // The answer has to be registered before the click, because the dialog opens and is dealt with
    // while that click is being handled.
    person.on_dialog(IDD_OSTREL_SELECT, [](HWND dlg) {
        EXPECT_EQ(driver::text(dlg), u"Select Ostrel");
        EXPECT_EQ(driver::text(driver::control(dlg, IDOK)), u"OK") << "captions from the language file";
        EXPECT_EQ(driver::text(driver::control(dlg, IDCANCEL)), u"Cancel");
        EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_OSTREL_MPEG4), BST_CHECKED);
        driver::grab(dlg, "ostrel_select_dlg");
        driver::click(driver::control(dlg, IDCANCEL));
    });
    click(IDC_S_BK_PLAY);
    EXPECT_FALSE(std::filesystem::exists(folder / "Ostrel.ran")) << "Cancel starts nothing";
    EXPECT_TRUE(person.message_boxes().empty());

    // Choosing H264 and then OK starts the second of the two paths given to set_player_paths. The
    // output of Ostrel must still be absent afterwards.
    person.on_dialog(IDD_OSTREL_SELECT, [](HWND dlg) {
        driver::click(driver::control(dlg, IDC_OSTREL_H264));
        EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_OSTREL_MPEG4), BST_UNCHECKED)
            << "the radios are kept opposite";
        driver::grab(dlg, "ostrel_select_dlg_h264");
        driver::click(driver::control(dlg, IDOK));
    });
    click(IDC_S_BK_PLAY);
    EXPECT_EQ(ran("OstrelH264"), folder.path() + "\n0\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "Ostrel.ran"));
}

} // namespace
