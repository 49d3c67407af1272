// The main dialog's agent pool on its own, with its wall controller and audio link but no dialog,
// against simulated recorders: the slots, what the agents' threads are answered, and the stops.
#include "maindlg/agent_pool.h"
#include "maindlg/audio_link.h"
#include "maindlg/wall_controller.h"

#include "fenrix/wire.h"
#include "sim/mpeg4_recorder.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_entry.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using maindlg::agent_count;

class agent_pool_parts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(south.start());
        ASSERT_TRUE(north.start());
        dvrSocketStartUp();
        pool.attach(agent_settings{}, nullptr, window.hwnd());
    }
    void TearDown() override {
        pool.close_all();
        south.stop();
        north.stop();
    }
    // Slot i serves a recorder at `port`, connected when it answers.
    void give(int i, int port) {
        zuDVRAgent& a = pool.agent(i);
        a.setDvrInfo(test_support::recorder_entry(u"", port, 0));
        pool.join(i);
        ASSERT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
    }
    int mute_calls(const sim::mpeg4_recorder& r) {
        int n = 0;
        for (const auto& c : r.calls())
            n += c.command == fenrix_wire::cmd_mute;
        return n;
    }

    sim::mpeg4_recorder south, north;
    test_support::notify_window window;
    maindlg::stream_modes modes;
    maindlg::wall_controller wall{modes, {}};
    maindlg::audio_link audio{modes, pool};
    maindlg::agent_pool pool{modes, wall, audio};
};

TEST_F(agent_pool_parts, the_slots_decide_what_counts_as_connected) {
    for (int i = 0; i < agent_count; ++i)
        EXPECT_EQ(pool.state(i), maindlg::agent_pool::link::unused) << "a slot is not alive until its recorder comes up";
    EXPECT_TRUE(pool.all_lost());
    EXPECT_EQ(pool.first_connected(), -1);

    give(1, south.port());
    give(3, north.port());
    give(4, 1); // nobody answers there
    EXPECT_EQ(pool.connected_count(), 2);
    EXPECT_EQ(pool.first_connected(), 1);
    EXPECT_TRUE(pool.connected(3));
    EXPECT_FALSE(pool.connected(4));
    EXPECT_FALSE(pool.connected(-1));
    EXPECT_FALSE(pool.connected(agent_count));

    // A slot no group's recorder uses no longer counts, though its agent stays connected and marked
    // in use; the secondary dialogs see the slot's answer.
    pool.reset_slots();
    pool.join(3);
    EXPECT_TRUE(pool.agent(1).isConnected());
    EXPECT_TRUE(pool.agent(1).inUse());
    EXPECT_FALSE(pool.connection(1).inUse());
    EXPECT_TRUE(pool.connection(3).inUse());
    EXPECT_EQ(pool.first_connected(), 3);
    EXPECT_EQ(pool.connected_count(), 1);

    pool.note_alive(3);
    EXPECT_FALSE(pool.all_lost());
    pool.reset_slots();
    EXPECT_TRUE(pool.all_lost());
    EXPECT_EQ(pool.connected_count(), 0);
}

// A slot's losses move it along one table: a loss is held once, handled once, and the group counts as
// lost only once no slot is alive, held or being brought back.
TEST_F(agent_pool_parts, a_slots_loss_is_held_handled_and_ended_once) {
    using link = maindlg::agent_pool::link;
    pool.note_alive(2);
    EXPECT_EQ(pool.state(2), link::unused) << "a slot no recorder of the group uses is not connected";
    EXPECT_FALSE(pool.in_use(2));
    pool.join(2);
    pool.join(5);
    EXPECT_TRUE(pool.in_use(2));
    pool.end_reconnect(2, true);
    EXPECT_EQ(pool.state(2), link::joined) << "only a recorder being brought back comes back";
    pool.note_alive(2);
    pool.note_alive(5);
    EXPECT_TRUE(pool.hold_loss(2)) << "a new loss";
    EXPECT_FALSE(pool.hold_loss(2)) << "the same loss, told already";
    EXPECT_EQ(pool.state(2), link::held);
    EXPECT_FALSE(pool.all_lost());
    EXPECT_TRUE(pool.begin_reconnect(2));
    EXPECT_FALSE(pool.begin_reconnect(2)) << "a loss reported again while it is brought back";
    EXPECT_FALSE(pool.hold_loss(2)) << "nothing to hold while it is brought back";
    pool.end_reconnect(2, true);
    EXPECT_EQ(pool.state(2), link::alive);
    EXPECT_TRUE(pool.begin_reconnect(5));
    pool.end_reconnect(5, false);
    EXPECT_EQ(pool.state(5), link::given_up);
    EXPECT_FALSE(pool.begin_reconnect(5)) << "a recorder given up is not brought back by a late loss";
    EXPECT_FALSE(pool.all_lost());
    EXPECT_TRUE(pool.begin_reconnect(2));
    pool.end_reconnect(2, false);
    EXPECT_TRUE(pool.all_lost());
    // The last slot's loss, with no other slot alive: held, and then brought back, it is not lost yet.
    // The group is connected again, only the first recorder coming up.
    pool.forget_all();
    pool.note_alive(2);
    EXPECT_TRUE(pool.hold_loss(2));
    EXPECT_FALSE(pool.all_lost()) << "a held loss alone is not lost";
    EXPECT_TRUE(pool.begin_reconnect(2));
    EXPECT_FALSE(pool.all_lost()) << "a slot being brought back alone is not lost";
    pool.end_reconnect(2, false);
    EXPECT_TRUE(pool.all_lost());
    pool.note_alive(2);
    EXPECT_EQ(pool.state(2), link::given_up) << "a recorder given up is not alive again by a late connect";
    pool.forget_all();
    EXPECT_TRUE(pool.all_lost());
    EXPECT_EQ(pool.state(5), link::joined) << "the group left keeps its recorders in use";
    EXPECT_TRUE(pool.in_use(5));
}

TEST_F(agent_pool_parts, the_agents_threads_are_answered_from_the_modes_and_the_parts) {
    struct row {
        const char* name;
        std::function<void()> set;
        std::function<bool()> answered;
    };
    const row rows[] = {
        {"initialised", [&] { modes.initialised = true; }, [&] { return pool.is_initialised(); }},
        {"play mode", [&] { modes.play_mode = 1; }, [&] { return pool.get_play_mode() == 1; }},
        {"search active", [&] { modes.search_active = true; }, [&] { return pool.is_search_active(); }},
        {"an action runs", [&] { modes.action = true; }, [&] { return pool.is_busy(); }},
        {"search state", [&] { modes.search_state = 3; }, [&] { return pool.get_search_state() == 3; }},
        {"direction", [&] { modes.search_direction = 0; }, [&] { return pool.get_search_direction() == 0; }},
        {"output", [&] { modes.video_output = 2; }, [&] { return pool.get_video_output() == 2; }},
        {"texts", [&] { modes.osd_flags = 5u; }, [&] { return pool.get_osd_flags() == 5u; }},
        {"selection", [&] { modes.selected_source = 0x301; },
         [&] { return pool.get_selected_source() == 0x301; }},
    };
    for (const row& r : rows) {
        EXPECT_FALSE(r.answered()) << r.name;
        r.set();
        EXPECT_TRUE(r.answered()) << r.name;
    }
    EXPECT_EQ(pool.get_display(), &wall.wall());
    EXPECT_EQ(pool.get_draw(), nullptr) << "no back end before the wall is opened";
    EXPECT_EQ(pool.get_sound(), nullptr) << "no sound device before it is opened";
    EXPECT_EQ(pool.get_window(), window.hwnd());
    wall.no_data_text() = u"No data";
    EXPECT_EQ(pool.no_data_text(), u"No data");
}

TEST_F(agent_pool_parts, mute_reaches_the_connected_recorders_and_their_stops) {
    give(0, south.port());
    give(1, north.port());
    pool.reset_slots(); // the next group uses the first recorder only: the second is asked nothing
    pool.join(0);
    audio.note_mute(true);
    pool.mute_all(true);
    EXPECT_TRUE(pool.is_mute());
    EXPECT_EQ(mute_calls(south), 1);
    EXPECT_EQ(mute_calls(north), 0);

    // Each stop passes the mute on again, then stops the stream.
    pool.stop_all_live();
    pool.stop_all_search();
    EXPECT_EQ(mute_calls(south), 3);
    EXPECT_EQ(mute_calls(north), 0);

    pool.close_all();
    EXPECT_FALSE(pool.agent(0).isConnected());
    EXPECT_TRUE(pool.agent(1).isConnected()) << "a slot out of use is not closed";
    pool.agent(1).close();
}

} // namespace
