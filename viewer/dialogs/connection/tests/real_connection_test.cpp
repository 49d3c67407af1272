// One connect through the real recorder agent to a simulated recorder that refuses connections:
// the connection-state dialog shows the agent's error.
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

TEST(RealConnection, ARefusedConnectShowsItsErrorText) {
    // A stopped recorder's port refuses the connection.
    sim::mpeg4_recorder recorder;
    ASSERT_TRUE(recorder.start());
    const std::uint16_t port = recorder.port();
    recorder.stop();
    ASSERT_EQ(tirvan_initialize(), 0);
    test_support::notify_window window;
    {
        zuDVRAgent agent;
        agent.setDvrInfo(test_support::recorder_entry(u"Gate", port, 0));
        ASSERT_TRUE(agent.connect(window.hwnd()));
        agent.waitConnect();
        ASSERT_EQ(agent.state(), zuDVRAgent::STATE_IDLE);
        ASSERT_NE(agent.getLastError(), 0);

        one_agent_main main(agent);
        driver d;
        zuconnection_status_dlg dlg;
        dlg.setMainDialog(&main);
        connection_dialog_timing timing;
        timing.status_poll_ms = 3600 * 1000;
        dlg.setTiming(timing);
        std::u16string state, error;
        d.on_dialog(IDD_CONNECTION_STATUS, [&](HWND h) {
            SendMessage(h, WM_TIMER, zuconnection_status_dlg::POLL_TIMER, 0);
            HWND list = driver::control(h, 275);
            state = list_view::text(list, 0, 2);
            error = list_view::text(list, 0, 3);
            EXPECT_FALSE(driver::grab(h, "zuconnection_status_dlg_refused").empty());
            driver::click(driver::control(h, 253));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(state, viewer::language_text(10128));
        // The unreachable recorder's code.
        EXPECT_EQ(agent.getLastError(), 1002);
        EXPECT_EQ(error, viewer::language_text(30017));
        agent.close();
    }
    tirvan_uninitialize();
}
