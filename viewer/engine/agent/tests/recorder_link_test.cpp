// What the agent's link answers for each kind of recorder: the callers outside the agent decide by
// these answers alone, so each one is checked against both simulated recorders.
#include "agent_fixture.h"

#include <gtest/gtest.h>

namespace {

class recorder_link_answers : public agent_fixture {};

TEST_F(recorder_link_answers, features_and_notices_follow_the_recorders_sdk) {
    struct notice_row {
        WPARAM wparam;
        recorder_notice mpeg4;
        recorder_notice h264;
    };
    // 5 is a backup notice for kind 0 and nothing for kind 1, while 19 means something to kind 1
    // alone, so the answer depends on the recorder as well as the number. 0x0B0013 has 0x13, which
    // is 19, in its low word and must be read like plain 19; 0x1C0012 must likewise match 0x12.
    const notice_row notices[] = {
        {0, recorder_notice::queued, recorder_notice::none},
        {2, recorder_notice::backup, recorder_notice::backup},
        {5, recorder_notice::backup, recorder_notice::none},
        {7, recorder_notice::check_alive, recorder_notice::none},
        {8, recorder_notice::keep_alive, recorder_notice::keep_alive},
        {19, recorder_notice::none, recorder_notice::live_status},
        // The network SDK's live status carries the channel's bits in wParam's high word.
        {0x0B0013, recorder_notice::none, recorder_notice::live_status},
        // The network SDK's failed camera of a backup carries the system's error number there.
        {0x1C0012, recorder_notice::none, recorder_notice::backup_failed},
        {0x12, recorder_notice::none, recorder_notice::backup_failed},
    };
    struct feature_row {
        recorder_feature feature;
        bool mpeg4;
        bool h264;
    };
    const feature_row features[] = {
        {recorder_feature::setup_records, true, false},
        {recorder_feature::single_alarm_output, false, true},
        {recorder_feature::whole_archive_stream, false, true},
        {recorder_feature::one_sound_stream, true, false},
        {recorder_feature::network_log_form, false, true},
    };
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        zuDVRAgent& a = make(kind);
        for (const auto& row : notices) {
            SCOPED_TRACE(row.wparam);
            // Kind 0 is held to the mpeg4 column and kind 1 to the h264 one; EXPECT lets the
            // remaining rows run after a mismatch.
            EXPECT_EQ(a.notice(row.wparam), kind == 0 ? row.mpeg4 : row.h264);
        }
        for (const auto& row : features) {
            EXPECT_EQ(a.supports(row.feature), kind == 0 ? row.mpeg4 : row.h264);
        }
        // Must agree with the notice table above: 5 is a backup for kind 0 only, 2 for both.
        EXPECT_EQ(a.isBackupKind(5), kind == 0);
        EXPECT_TRUE(a.isBackupKind(2));
    }
}

TEST_F(recorder_link_answers, each_recorder_owns_only_its_own_numbering_of_notifications) {
    zuDVRAgent& fenrix = connect(0);
    const int fenrix_low = fenrix.handle() & 0xFFFF;
    EXPECT_TRUE(fenrix.ownsNotifyId(fenrix_low));
    EXPECT_EQ(fenrix.notifyKey(), 2); // the agent's index
    // This agent is given the H.264 recorder's entry but is not connected, and it must turn down
    // an id that the other agent accepts.
    zuDVRAgent other;
    other.setDvrInfo(test_support::recorder_entry(u"", h264.http_port(), 1));
    EXPECT_FALSE(other.ownsNotifyId(fenrix_low));
}

TEST_F(recorder_link_answers, rights_are_asked_only_of_recorders_that_keep_them_per_login) {
    // Mixed values, in place before connect(1): of the four, archusr alone is 1, so backup must be
    // granted while search, ptz and setup are refused, and an agent giving one answer for all
    // rights would fail.
    live.login_group = "USER";
    live.values["searchusr"] = "0";
    live.values["archusr"] = "1";
    live.values["ptzusr"] = "0";
    live.values["setupusr"] = "0";
    sim::set_live_status(h264, live);
    {
        zuDVRAgent& a = connect(1);
        EXPECT_FALSE(a.granted(agent_right::search));
        EXPECT_TRUE(a.granted(agent_right::backup));
        EXPECT_FALSE(a.granted(agent_right::ptz));
        EXPECT_FALSE(a.granted(agent_right::setup));
        EXPECT_TRUE(a.granted(agent_right::live));
        a.close();
    }
    zuDVRAgent& m = connect(0);
    for (agent_right r : {agent_right::live, agent_right::search, agent_right::backup, agent_right::setup,
                          agent_right::ptz}) {
        // Kind 0 must grant all five, the three just refused by kind 1 among them.
        EXPECT_TRUE(m.granted(r));
    }
}

TEST_F(recorder_link_answers, a_log_page_is_freed_the_way_its_link_made_it) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        zuDVRAgent& a = connect(kind);
        _sDVR_DTIME from{}, to{};
        a.time().toTime(1600000000, from, 0);
        a.time().toTime(1800000000, to, 0);
        void* page = nullptr;
        // A failed request ends the test here, before a page that was never made could reach the
        // free function.
        ASSERT_EQ(a.getLog(&from, &to, 0xFFFF, 1, &page), 0);
        ASSERT_NE(page, nullptr);
        // The sanitizer's allocation checks catch a page freed the other SDK's way.
        a.logPageFree()(page);
        a.close();
    }
}

} // namespace
