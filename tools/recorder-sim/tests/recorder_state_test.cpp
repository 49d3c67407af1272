/*
 * Checks the simulated recorder's answers without a network. The tests fill a recorder_state by
 * hand, put a query to answer_query through ask, and compare the name and value pairs that come
 * back; the camera titles are checked straight from their own functions. Each state is local to
 * its test, so the tests share nothing and can run in any order.
 */
#include "sim/recorder_state.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace {

// A refused query fails the test under its api name but does not end it, so the caller still
// compares whatever was filled in. The map comes back by value and can be read with operator[],
// which gives an empty string for an absent key.
std::map<std::string, std::string> ask(const sim::recorder_state& state, const std::string& api,
                                       const std::map<std::string, std::string>& form) {
    std::map<std::string, std::string> values;
    EXPECT_TRUE(sim::answer_query(state, api, form, values)) << api;
    return values;
}

} // namespace

TEST(RecorderState, TimeLineMarksEverySlotARecordingTouches) {
    sim::recorder_state state;
    state.channels = 2;
    // The slots asked for below start at 1000, 1300, 1600 and 1900. The first span marks slot 0 of
    // channel 0; the second starts at 1899 and so marks slot 2 of channel 1; the third starts
    // after the window's end at 2200 and marks nothing.
    state.recordings = {{0, 1000, 1100, 2}, {1, 1899, 1900, 5}, {1, 5000, 6000, 1}};
    auto v = ask(state, "search.timeline", {{"start_time", "1000"}, {"resolution", "300"}, {"count", "4"}});
    // Two channels of four slots each; RTRes holds one character a slot, channel after channel.
    EXPECT_EQ(v["tl_count"], "8");
    // Slot 3 of channel 1 is [1900, 2200): the span ending at 1900 does not touch it.
    EXPECT_EQ(v["RTRes"], "2000"
                          "0050");
    // A negative count gives an empty line, not an error: the query is still answered.
    v = ask(state, "search.timeline", {{"start_time", "1000"}, {"resolution", "300"}, {"count", "-4"}});
    EXPECT_EQ(v["tl_count"], "0");
    EXPECT_EQ(v["RTRes"], "");
}

TEST(RecorderState, EventLogFiltersByWindowAndKindAndSorts) {
    sim::recorder_state state;
    state.logs = {
        {100, 500, 5, 1, 2, "motion a", sim::log_category::motion},
        {100, 400, 1, 0, 0, "boot", sim::log_category::system},
        {160, 0, 5, 1, 2, "motion b", sim::log_category::motion},
        {99, 999, 5, 1, 2, "too early", sim::log_category::motion},
        {200, 0, 5, 1, 2, "too late", sim::log_category::motion},
    };
    // The window opens at 100.450, so the boot entry at 100.400 is out by time as well as by kind,
    // while motion a at 100.500 is in.
    std::map<std::string, std::string> form = {{"motionevent", "1"},  {"systemevent", "0"},
                                               {"start_time", "100"}, {"start_time_msec", "450"},
                                               {"end_time", "199"},   {"logsort", "0"}};
    auto v = ask(state, "search.eventlog", form);
    EXPECT_EQ(v["result_count"], "2");
    EXPECT_EQ(v["log0"], "5.1.2.motion a");
    EXPECT_EQ(v["date0"], "100.500");
    EXPECT_EQ(v["log1"], "5.1.2.motion b");
    // Newest first now, with system events let in and the window opening at 100.000, so boot joins
    // as the oldest of three and comes last.
    form["logsort"] = "1";
    form["systemevent"] = "1";
    form["start_time_msec"] = "0";
    v = ask(state, "search.eventlog", form);
    EXPECT_EQ(v["result_count"], "3");
    EXPECT_EQ(v["log0"], "5.1.2.motion b");
    EXPECT_EQ(v["log2"], "1.0.0.boot");
}

TEST(RecorderState, SetupAnswersAndUnknownApis) {
    sim::recorder_state state;
    state.clock = 1234;
    state.timezone = 7;
    state.cameras[2] = {"Gate", "1"};
    auto v = ask(state, "get_setup.system.datetime", {});
    EXPECT_EQ(v["curr_gmttime"], "1234");
    EXPECT_EQ(v["timezone"], "7");
    v = ask(state, "get_setup.camera.camera", {});
    EXPECT_EQ(v["cam_title2"], "Gate");
    EXPECT_EQ(v["covert2"], "1");
    // Camera 15 was given no title here, yet its key must be present; count checks that without
    // inserting it.
    EXPECT_EQ(v.count("cam_title15"), 1u);
    v = ask(state, "get_setup.system.manage", {});
    EXPECT_EQ(v["swver"], state.swver);
    std::map<std::string, std::string> none;
    // The state alone does not answer the live status; the recorder does, for the login that asks.
    // A refusal leaves the map untouched.
    EXPECT_FALSE(sim::answer_query(state, "get_live.live.status", {}, none));
    EXPECT_TRUE(none.empty());
}

// The clock runs at its offset from this machine's, unless it stands.
TEST(RecorderState, TheClockRunsAtItsOffsetUnlessItStands) {
    const struct {
        const char* name;
        std::optional<std::int64_t> clock;
        std::int64_t offset;
        std::int64_t from_now; // expected, from this machine's clock
    } rows[] = {{"the real clock", std::nullopt, 0, 0},
                {"a day ahead", std::nullopt, 86400, 86400},
                {"two hours behind", std::nullopt, -7200, -7200},
                {"standing, whatever the offset", 1234, 86400, 1234 - std::time(nullptr)}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        sim::recorder_state state;
        state.clock = r.clock;
        state.clock_offset = r.offset;
        const std::int64_t now = std::time(nullptr);
        // The two seconds allow for the clock ticking between the separate readings of the time.
        EXPECT_NEAR(static_cast<double>(sim::clock_now(state) - now), static_cast<double>(r.from_now), 2.0);
        const auto v = ask(state, "get_setup.system.datetime", {});
        EXPECT_NEAR(std::stod(v.at("curr_gmttime")) - static_cast<double>(now),
                    static_cast<double>(r.from_now), 2.0);
    }
}

TEST(RecorderState, CameraTitlesComeFromTheListInOrderAndAreCamNElsewhere) {
    const struct {
        const char* list;
        std::vector<std::pair<int, std::string>> expected; // camera index, title
    } rows[] = {
        {"", {{0, "CAM 1"}, {1, "CAM 2"}, {15, "CAM 16"}}},
        {"Gate,Yard", {{0, "Gate"}, {1, "Yard"}, {2, "CAM 3"}, {15, "CAM 16"}}},
        {",Yard,", {{0, "CAM 1"}, {1, "Yard"}, {2, "CAM 3"}}},
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q", {{0, "a"}, {15, "p"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.list);
        const std::vector<std::string> titles = sim::camera_titles(row.list);
        ASSERT_EQ(titles.size(), 16u);
        for (const auto& [index, title] : row.expected)
            EXPECT_EQ(titles[static_cast<std::size_t>(index)], title) << index;
    }
    // An H.264 recorder sends a space of a title as %20.
    EXPECT_EQ(sim::camera_title("CAM 1"), "CAM%201");
    // Each space is replaced by itself; a run of two is not merged.
    EXPECT_EQ(sim::camera_title("Front  Door"), "Front%20%20Door");
}
