#pragma once
// A simulated recorder on 127.0.0.1 with shortened time-outs and a resolver that knows only the
// test names, so no test ever asks DNS.

#include "tirvan_settings.h"

#include "sim/recorder.h"
#include "win/winsock.h"

#include <gtest/gtest.h>

class sim_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        tirvan::settings s;
        // Generous enough for a loaded machine; tests of silence shorten them further.
        s.http_connect_timeout_ms = 2000;
        s.http_reply_timeout_ms = 3000;
        tirvan::set_settings(s);
        win::set_resolver([](const std::string& host) {
            if (host == "recorder.test") {
                return std::vector<std::uint32_t>{htonl(INADDR_LOOPBACK)};
            }
            return std::vector<std::uint32_t>{};
        });
        ASSERT_TRUE(rec.start());
    }
    static void short_http_timeouts() {
        tirvan::settings s = tirvan::get_settings();
        s.http_reply_timeout_ms = 300;
        tirvan::set_settings(s);
    }
    void TearDown() override {
        rec.stop();
        win::set_resolver({});
        tirvan::set_settings(tirvan::settings{});
    }

    sim::recorder rec;
};
