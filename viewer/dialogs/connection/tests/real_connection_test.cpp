// Connects through the real recorder agent to simulated recorders that fail them: the
// connection-state dialog shows the agent's error.
#include "dialogs_connection/agent_connection.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_logs/resizable_list_dialog.h"

#include "dialogs_testing/scripted_links.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_entry.h"
#include "sim/mpeg4_recorder.h"
#include "ui/commctrl.h"
#include "ui/testing/driver.h"
#include "viewer_settings/module_settings.h"

#include <gtest/gtest.h>

#include <memory>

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
    // A stopped recorder's port refuses the connection.
    sim::mpeg4_recorder recorder;
    ASSERT_TRUE(recorder.start());
    const std::uint16_t port = recorder.port();
    recorder.stop();
    const failed_connect seen =
        connect_and_read(test_support::recorder_entry(u"Gate", port, 0), "zuconnection_status_dlg_refused");
    EXPECT_EQ(seen.row.state, viewer::language_text(10128));
    // The unreachable recorder's code.
    EXPECT_EQ(seen.code, 1002);
    EXPECT_EQ(seen.row.error, viewer::language_text(30017));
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
