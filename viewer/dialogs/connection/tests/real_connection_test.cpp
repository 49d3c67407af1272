// Real recorder agents as the viewer dialogs see them: connects to simulated recorders that fail
// them, whose error the connection-state dialog shows; and the events of two H.264 recorders, which
// the event viewer finds under their own recorder after both connected again.
#include "dialogs_connection/agent_connection.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_logs/resizable_list_dialog.h"

#include "dialogs_testing/scripted_links.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_entry.h"
#include "sim/live_status_state.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using ui::testing::driver;

namespace {

// The main dialog's slots: slot 0 is the real agent, the rest scripted and unused.
class one_agent_main : public dialogs_testing::scripted_main {
public:
    explicit one_agent_main(zuDVRAgent& agent) : real(agent) {}
    dvr_connection& agent(int slot) override {
        return slot == 0 ? static_cast<dvr_connection&>(real) : scripted_main::agent(slot);
    }
    agent_connection real;
};

// Slots 0 and 1 are real agents.
class two_agents_main : public dialogs_testing::scripted_main {
public:
    two_agents_main(zuDVRAgent& first, zuDVRAgent& second) : first_(first), second_(second) {}
    dvr_connection& agent(int slot) override {
        if (slot == 0)
            return first_;
        return slot == 1 ? static_cast<dvr_connection&>(second_) : scripted_main::agent(slot);
    }

private:
    agent_connection first_, second_;
};

} // namespace

// The row the connection-state dialog shows for slot 0 after one poll: its state and its error.
struct shown_row {
    std::u16string state, error;
};
shown_row row_of(zuDVRAgent& agent, const std::string& picture) {
    one_agent_main main(agent);
    driver d;
    zuconnection_status_dlg dlg;
    dlg.setMainDialog(&main);
    connection_dialog_timing timing;
    timing.status_poll_ms = 3600 * 1000;
    dlg.setTiming(timing);
    shown_row row;
    d.on_dialog(IDD_CONNECTION_STATUS, [&](HWND h) {
        SendMessage(h, WM_TIMER, zuconnection_status_dlg::POLL_TIMER, 0);
        HWND list = driver::control(h, 275);
        row.state = list_view::text(list, 0, 2);
        row.error = list_view::text(list, 0, 3);
        EXPECT_FALSE(driver::grab(h, picture).empty());
        driver::click(driver::control(h, 253));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    return row;
}

// A connect of the entry that fails: the agent idle with its code, and the row the person reads.
struct failed_connect {
    int code = 0;
    shown_row row;
};
failed_connect connect_and_read(const _DVR_INFO& entry, const std::string& picture) {
    failed_connect seen;
    EXPECT_EQ(tirvan_initialize(), 0);
    test_support::notify_window window;
    {
        zuDVRAgent agent;
        agent.setDvrInfo(entry);
        EXPECT_TRUE(agent.connect(window.hwnd()));
        agent.waitConnect();
        EXPECT_EQ(agent.state(), zuDVRAgent::STATE_IDLE);
        seen.code = agent.getLastError();
        seen.row = row_of(agent, picture);
        agent.close();
    }
    tirvan_uninitialize();
    return seen;
}

TEST(RealConnection, ARefusedConnectShowsItsErrorText) {
    // A stopped recorder's port refuses the connection, for either kind of recorder.
    sim::mpeg4_recorder mpeg4;
    sim::recorder h264;
    ASSERT_TRUE(mpeg4.start());
    ASSERT_TRUE(h264.start());
    const std::uint16_t ports[] = {mpeg4.port(), h264.http_port()};
    mpeg4.stop();
    h264.stop();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "MPEG-4" : "H.264");
        const failed_connect seen =
            connect_and_read(test_support::recorder_entry(u"Gate", ports[kind], kind),
                             kind == 0 ? "zuconnection_status_dlg_refused" : "zuconnection_status_dlg_refused_h264");
        EXPECT_EQ(seen.row.state, viewer::language_text(10128));
        EXPECT_NE(seen.code, 0);
        EXPECT_FALSE(seen.row.error.empty()) << "the reason shows";
        if (kind == 0) {
            // The unreachable recorder's code.
            EXPECT_EQ(seen.code, 1002);
            EXPECT_EQ(seen.row.error, viewer::language_text(30017));
        }
    }
}

// A wrong user id or password is named as such, whichever the recorder's answer.
TEST(RealConnection, AWrongAccountIsNamed) {
    sim::mpeg4_recorder recorder;
    ASSERT_TRUE(recorder.start());
    const struct {
        const char* name;
        const char16_t* user;
        const char16_t* password;
    } rows[] = {
        {"wrong password", u"admin", u"4321"},
        {"unknown user", u"nobody", u"1234"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        _DVR_INFO entry = test_support::recorder_entry(u"Gate", recorder.port(), 0);
        entry.user_id = r.user;
        entry.password = r.password;
        const failed_connect seen = connect_and_read(entry, "zuconnection_status_dlg_wrong_password");
        EXPECT_NE(seen.code, 0);
        EXPECT_EQ(seen.row.state, viewer::language_text(10128));
        EXPECT_EQ(seen.row.error, viewer::language_text(20248));
    }
    recorder.stop();
}

// Two H.264 recorders report an event each; then both are closed and connected again in the other
// order, so each gets the device id the other had (the library hands freed ids out again). The event
// viewer's look-up still finds each event's own recorder.
TEST(RealConnection, EventsStayWithTheirRecorderAfterReconnectsInTheOtherOrder) {
    sim::recorder front_recorder, back_recorder;
    for (sim::recorder* r : {&front_recorder, &back_recorder}) {
        ASSERT_TRUE(r->start());
        sim::set_live_status(*r, sim::live_status{});
    }
    ASSERT_EQ(tirvan_initialize(), 0);
    test_support::notify_window window;
    mutex_holder ring;
    ASSERT_TRUE(ring.allocate(108, 256, true));
    {
        zuDVRAgent front, back;
        front.setIndex(0);
        back.setIndex(1);
        front.setDvrInfo(test_support::recorder_entry(u"Front", front_recorder.http_port(), 1));
        back.setDvrInfo(test_support::recorder_entry(u"Back", back_recorder.http_port(), 1));
        auto connect = [&](zuDVRAgent& a) {
            ASSERT_TRUE(a.connect(window.hwnd()));
            a.waitConnect();
            ASSERT_TRUE(a.isConnected()) << a.getLastError();
        };
        connect(front);
        connect(back);
        const int front_id = front.handle();
        // Motion on the front door's camera 1, video loss on the back door's camera 2, as the main
        // dialog hands each recorder's live-status change to its agent.
        EXPECT_EQ(front.handleLiveStatus(ring, 0, 0, 1, 0, 0), 1);
        EXPECT_EQ(back.handleLiveStatus(ring, 1, 1, 0, 0, 0), 1);
        front.close();
        back.close();
        connect(back);
        connect(front);
        ASSERT_EQ(back.handle(), front_id) << "the back door's session has the front door's old id";

        two_agents_main main(front, back);
        ring_buffer* r = ring.ring;
        ASSERT_EQ(ring_buffer_count(r), 2u);
        for (DWORD n = ring_buffer_count(r); n > 0; --n) {
            std::uint32_t key = 0;
            dvr_log_record event{};
            std::memcpy(&key, r->at(r->read), sizeof key);
            std::memcpy(&event, r->at(r->read) + 4, sizeof event);
            ring_buffer::read_advance(r, 1);
            const std::u16string reporter = event.category == 15 ? u"Front" : u"Back";
            SCOPED_TRACE(std::string(reporter.begin(), reporter.end()));
            dvr_connection* found = main.find_agent(key);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->dvrInfo().name, reporter);
        }
        front.close();
        back.close();
    }
    tirvan_uninitialize();
}
