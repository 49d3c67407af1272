// Stopping an agent whatever its recorder does. The simulated recorder runs as a process of its own
// and is stopped with SIGSTOP: a peer that takes the connection and then never answers. The close
// (what the program's Stop, Exit and SIGTERM do to every agent) and the disconnect (the connection
// box) must end the agent's waits first and then join its threads, within a few seconds, while it
// connects and while it is live, for both recorder kinds. And an H.264 recorder whose clock jumps a
// minute ahead holds a live fetch in the library for that minute: every stop ends it at once.
#include "agent/zuDVRAgent.h"
#include "sim/media.h"
#include "sim/recorder.h"
#include "sim/live_status_state.h"
#include "test_support/agent_owner.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_entry.h"
#include "test_support/recorder_process.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "test_support/x264_fixture.h"
#include "test_support/build_paths.h"
#include "win/strconv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// Far beyond what a stop that does not wait on the recorder takes, far below the waits of a peer
// that never answers (each of them tens of seconds, or without end).
constexpr auto stop_deadline = 5s;
// A connect under way is cut short, not waited out: below what the libraries' own time-out leaves of
// it (the MPEG-4 library gives a login 5 s, and the stop comes a second in).
constexpr auto connect_cut_deadline = 2s;

// Counts the live frames the agent fetched (both kinds save what these recorders send).
class counting_sink : public agent_live_sink {
public:
    void write_frame(const dvr_frame_info&, const BYTE*, int, int) override { ++frames; }
    std::atomic<int> frames{0};
};

enum class phase { connecting, live };
// close: Stop, Exit and SIGTERM (the main dialog closes every agent); disconnect: the connection box;
// streams: the agent's stop of its streams.
enum class action { close, disconnect, streams };

// Runs the stop and answers how long it took.
std::chrono::milliseconds stop_agent(zuDVRAgent& a, action what) {
    const auto start = clock_type::now();
    switch (what) {
        case action::close:
            a.close();
            break;
        case action::disconnect:
            a.disconnect();
            break;
        case action::streams:
            a.stopStreams();
            break;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
}

struct stop_case {
    const char* name;
    int kind; // 0 MPEG-4 through fenrix, 1 H.264
    phase when;
    action what;
};

void PrintTo(const stop_case& c, std::ostream* out) {
    *out << c.name;
}

class agent_stop : public ::testing::TestWithParam<stop_case> {
protected:
    void SetUp() override { ASSERT_EQ(tirvan_initialize(), 0); }
    void TearDown() override { tirvan_uninitialize(); }
};

TEST_P(agent_stop, ends_within_seconds_when_the_recorder_never_answers) {
    const stop_case& c = GetParam();
    // A recorder of the MPEG-4 kind that saves through the agent (model 132), and an H.264 one that
    // loops its clip on channel 0.
    test_support::recorder_process sim(RECORDER_SIM, {"--model", "132", "--h264-loop", "1"});
    const int port = sim.port(c.kind == 0 ? "mpeg4_port" : "http_port");
    ASSERT_GT(port, 0);

    test_support::notify_window window;
    test_support::agent_owner owner; // shows nothing: the frames go to saving only
    counting_sink sink;
    auto agent = std::make_unique<zuDVRAgent>();
    zuDVRAgent& a = *agent;
    a.setIndex(0);
    a.setOwner(&owner);
    _DVR_INFO entry = test_support::recorder_entry(u"Still", port, c.kind);
    entry.retry_count = 3;
    a.setDvrInfo(entry);

    if (c.when == phase::live) {
        ASSERT_TRUE(a.connect(window.hwnd()));
        ASSERT_TRUE(test_support::wait_until([&] { return a.connectRequest() == 0; }));
        ASSERT_TRUE(a.isConnected()) << a.getLastError();
        a.setLiveSink(&sink);
        ASSERT_EQ(a.playLiveStream(1, 0, 0), 0);
        ASSERT_TRUE(test_support::wait_until([&] { return sink.frames > 10; })) << "live frames flow";
        ASSERT_TRUE(sim.pause());
    } else {
        ASSERT_TRUE(sim.pause());
        ASSERT_TRUE(a.connect(window.hwnd()));
        ASSERT_TRUE(test_support::wait_until([&] { return a.state() == zuDVRAgent::STATE_CONNECTING; }));
    }
    // Well inside the recorder's silence: the SDK calls of the agent's threads wait on it.
    std::this_thread::sleep_for(1s);

    const auto took = stop_agent(a, c.what);
    EXPECT_LT(took, c.when == phase::connecting ? connect_cut_deadline : stop_deadline)
        << took.count() << " ms";
    EXPECT_FALSE(a.liveRunning());
    EXPECT_FALSE(a.searchRunning());
    EXPECT_FALSE(a.isConnected());
    a.setLiveSink(nullptr);
    const auto gone = clock_type::now();
    agent.reset(); // every thread joined
    EXPECT_LT(clock_type::now() - gone, stop_deadline);
    EXPECT_TRUE(sim.resume());
}

const stop_case stop_cases[] = {
    {"mpeg4_connecting_disconnect", 0, phase::connecting, action::disconnect},
    {"mpeg4_connecting_close", 0, phase::connecting, action::close},
    {"mpeg4_live_disconnect", 0, phase::live, action::disconnect},
    {"mpeg4_live_close", 0, phase::live, action::close},
    {"h264_connecting_disconnect", 1, phase::connecting, action::disconnect},
    {"h264_connecting_close", 1, phase::connecting, action::close},
    {"h264_live_disconnect", 1, phase::live, action::disconnect},
    {"h264_live_close", 1, phase::live, action::close},
};

INSTANTIATE_TEST_SUITE_P(recorders, agent_stop, ::testing::ValuesIn(stop_cases),
                         [](const ::testing::TestParamInfo<stop_case>& i) {
                             return std::string(i.param.name);
                         });

// Stopping live saving while the recorder no longer answers: the files are completed and named
// within seconds, with the time of the last picture saved as their end.
class saving_stop : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_EQ(tirvan_initialize(), 0); }
    void TearDown() override { tirvan_uninitialize(); }
};

TEST_P(saving_stop, ends_within_seconds_when_the_recorder_never_answers) {
    const int kind = GetParam();
    test_support::recorder_process sim(RECORDER_SIM, {"--model", "132", "--h264-loop", "1"});
    const int port = sim.port(kind == 0 ? "mpeg4_port" : "http_port");
    ASSERT_GT(port, 0);
    test_support::temp_folder folder("saving_stop");
    test_support::notify_window window;
    test_support::agent_owner owner; // shows nothing: the frames go to saving only
    auto agent = std::make_unique<zuDVRAgent>();
    zuDVRAgent& a = *agent;
    a.setOwner(&owner);
    a.setDvrInfo(test_support::recorder_entry(u"Still", port, kind));
    ASSERT_TRUE(a.connect(window.hwnd()));
    ASSERT_TRUE(test_support::wait_until([&] { return a.connectRequest() == 0; }));
    ASSERT_TRUE(a.isConnected()) << a.getLastError();
    ASSERT_EQ(a.playLiveStream(1, 0, 0), 0);
    ASSERT_EQ(a.startLiveBackup(win::utf8_to_u16(folder.path() + "/"), 1), 0);
    // Saving: the channel's file grows.
    const auto saving = [&] {
        std::error_code e;
        for (const auto& f : std::filesystem::directory_iterator(folder.path(), e))
            if (std::filesystem::file_size(f.path(), e) > 32 * 1024)
                return true;
        return false;
    };
    ASSERT_TRUE(test_support::wait_until(saving));
    ASSERT_TRUE(sim.pause());
    std::this_thread::sleep_for(1s);

    const auto start = clock_type::now();
    a.stopLiveBackup();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start);
    EXPECT_LT(took, stop_deadline) << took.count() << " ms";
    const std::string name = a.savedFileName(0);
    EXPECT_NE(name.find("/LV_D00_C00_"), std::string::npos) << name;
    EXPECT_EQ(name.find("_000000000000_"), std::string::npos) << "the end time is known: " << name;
    const auto gone = clock_type::now();
    agent.reset();
    EXPECT_LT(clock_type::now() - gone, stop_deadline);
    EXPECT_TRUE(sim.resume());
}

INSTANTIATE_TEST_SUITE_P(recorders, saving_stop, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0 ? "mpeg4" : "h264");
                         });

// Pictures stamped a minute apart: the library holds the live fetch of the second until the
// recorder's clock would have reached it (the third keeps the live queue long enough to hand it out).
class clock_jump_stop : public ::testing::TestWithParam<action> {
protected:
    void SetUp() override {
        ASSERT_TRUE(h264.start());
        sim::set_live_status(h264, sim::live_status{});
        ASSERT_EQ(tirvan_initialize(), 0);
    }
    void TearDown() override {
        tirvan_uninitialize();
        h264.stop();
    }
    sim::recorder h264;
};

TEST_P(clock_jump_stop, ends_the_fetch_the_library_holds) {
    const auto units = fixture::encode(352, 240, {0});
    ASSERT_EQ(units.size(), 1u);
    std::string script;
    std::uint16_t sequence = 0;
    for (std::uint32_t at : {1767225600u, 1767225660u, 1767225720u}) {
        sim::media_frame f;
        f.stream_type = 4;
        f.kind = 1;
        f.resolution = 1;
        f.gmt_time = at;
        f.payload.assign(units[0].annexb.begin(), units[0].annexb.end());
        script += sim::packetize(f, 1400, sequence);
    }
    h264.set_media_script(script);

    test_support::notify_window window;
    test_support::agent_owner owner; // shows nothing: the frames go to saving only
    counting_sink sink;
    zuDVRAgent a;
    a.setOwner(&owner);
    a.setDvrInfo(test_support::recorder_entry(u"Ahead", h264.http_port(), 1));
    ASSERT_TRUE(a.connect(window.hwnd()));
    ASSERT_TRUE(test_support::wait_until([&] { return a.connectRequest() == 0; }));
    ASSERT_TRUE(a.isConnected()) << a.getLastError();
    a.setLiveSink(&sink);
    ASSERT_EQ(a.playLiveStream(1, 0, 0), 0);
    // The first picture was fetched; the live thread now waits in the library for the second.
    ASSERT_TRUE(test_support::wait_until([&] { return sink.frames >= 1; }));
    std::this_thread::sleep_for(500ms);

    const auto took = stop_agent(a, GetParam());
    EXPECT_LT(took, stop_deadline) << took.count() << " ms";
    EXPECT_FALSE(a.liveRunning());
    a.setLiveSink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(stops, clock_jump_stop,
                         ::testing::Values(action::close, action::disconnect, action::streams),
                         [](const ::testing::TestParamInfo<action>& i) {
                             return std::string(i.param == action::close        ? "close"
                                                : i.param == action::disconnect ? "disconnect"
                                                                                : "streams");
                         });

} // namespace
