/*
 * Starts both simulated recorders and the SDK for a test, then builds agents aimed at one of them.
 * A trace hook collects what the agent's threads write, and attempt_states turns those lines into
 * the state after each login attempt. Tests call make to adjust an entry before connecting, or
 * connect to get a session at once.
 */
#pragma once
// An agent, the two simulated recorders and a notify window on the test's thread.

#include "agent/zuDVRAgent.h"
#include "test_support/notify_window.h"
#include "test_support/recorder_entry.h"
#include "sim/live_status_state.h"
#include "sim/mpeg4_recorder.h"
#include "sim/recorder.h"
#include "win/strconv.h"
#include "win/trace.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

class agent_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mpeg4.start());
        ASSERT_TRUE(h264.start());
        sim::set_live_status(h264, live);
        ASSERT_EQ(tirvan_initialize(), 0);
        previous_hook = win::set_trace_hook([this](std::string_view text) {
            std::lock_guard<std::mutex> hold(trace_lock);
            traces.emplace_back(text);
        });
    }
    void TearDown() override {
        // The agent goes first: its end may still trace through the hook, which captures this
        // fixture, and needs the SDK initialized.
        agent.reset();
        win::set_trace_hook(previous_hook);
        tirvan_uninitialize();
    }

    // An agent for one of the recorders, kind 0 MPEG-4, 1 H.264.
    zuDVRAgent& make(int kind, agent_settings settings = {}, int retries = 1) {
        // Destroys the agent of an earlier call, so references to it dangle.
        agent = std::make_unique<zuDVRAgent>();
        agent->setIndex(2);
        agent->setSettings(settings);
        _DVR_INFO entry =
            test_support::recorder_entry(u"", kind == 0 ? mpeg4.port() : h264.http_port(), kind);
        entry.retry_count = retries;
        agent->setDvrInfo(entry);
        return *agent;
    }
    zuDVRAgent& connect(int kind, agent_settings settings = {}) {
        zuDVRAgent& a = make(kind, settings);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(a.connect(window.hwnd()));
        a.waitConnect();
        EXPECT_TRUE(a.isConnected()) << a.getLastError();
        return a;
    }
    // The states the connect thread reported after each attempt.
    std::vector<int> attempt_states() {
        std::lock_guard<std::mutex> hold(trace_lock);
        std::vector<int> out;
        for (const auto& t : traces) {
            auto at = t.find(", state ");
            if (t.rfind("zuDVRAgent", 0) == 0 && at != std::string::npos) {
                // The marker is 8 characters long, so a line ending in ", state 3" yields 3.
                out.push_back(std::stoi(t.substr(at + 8)));
            }
        }
        return out;
    }

    sim::mpeg4_recorder mpeg4;
    sim::recorder h264;
    sim::live_status live;
    test_support::notify_window window;
    std::unique_ptr<zuDVRAgent> agent;
    std::mutex trace_lock;
    std::vector<std::string> traces;
    win::trace_hook previous_hook;
};
