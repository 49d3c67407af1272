// The HTTP API against the simulated recorder's hostile personality: replies that trickle in a
// byte at a time, replies without a length on a connection the recorder keeps open, queries cut
// short by a disconnect from another thread, a recorder's name whose lookup hangs, and the reason
// every failing connect leaves.

#include "TIRVANLIB.h"
#include "device_table.h"
#include "dvrsession.h"
#include "sim_fixture.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <mutex>
#include <condition_variable>

namespace {

using steady = std::chrono::steady_clock;
const auto product = static_cast<ZRV_PRODUCT_CODE>(173);

// A resolver for one name that answers loopback: the first `answered` lookups at once, every later
// one only once the test lets it go (a name server that hangs).
class lookup_gate {
public:
    static std::shared_ptr<lookup_gate> resolve(const std::string& name, int answered) {
        const auto g = std::make_shared<lookup_gate>();
        g->answered_ = answered;
        win::set_resolver([g, name](const std::string& host) {
            if (host != name)
                return std::vector<std::uint32_t>{};
            std::unique_lock<std::mutex> hold(g->lock_);
            if (++g->asked_ > g->answered_)
                g->opened_.wait(hold, [&] { return g->open_; });
            return std::vector<std::uint32_t>{htonl(INADDR_LOOPBACK)};
        });
        return g;
    }
    // Every lookup from now on hangs until the test lets it go (again).
    void hang() {
        std::lock_guard<std::mutex> hold(lock_);
        answered_ = asked_;
        open_ = false;
    }
    void let_go() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    int asked() {
        std::lock_guard<std::mutex> hold(lock_);
        return asked_;
    }

private:
    std::mutex lock_; // guards open_, asked_ and answered_
    std::condition_variable opened_;
    bool open_ = false;
    int asked_ = 0;
    int answered_ = 0;
};

// How late past its deadline a call may end on a loaded machine: scheduling, not another wait.
constexpr std::chrono::milliseconds late{1500};

// Runs `call` on another thread: its result and how long it took, or nothing when it still ran
// `limit` after it began (the gate is then let go, which ends it, so the test reports instead of
// hanging).
template <class F>
auto timed(lookup_gate& gate, std::chrono::milliseconds limit, F&& call)
    -> std::optional<std::pair<decltype(call()), steady::duration>> {
    const auto start = steady::now();
    auto running = std::async(std::launch::async, std::forward<F>(call));
    const bool ended = running.wait_for(limit) == std::future_status::ready;
    const auto took = steady::now() - start;
    gate.let_go();
    auto result = running.get();
    if (!ended)
        return std::nullopt;
    return std::make_pair(std::move(result), took);
}

class HostileHttp : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        NORVANE_TIRVAN::instance().reset();
        ASSERT_EQ(tirvan_initialize(), 0);
        sim::recorder_state state = rec.state();
        state.cameras[0].title = "Gate";
        rec.set_state(state);
    }
    void TearDown() override {
        tirvan_uninitialize();
        sim_fixture::TearDown();
    }
    int connect(const char* password = "1234") {
        return tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", password, product, 0);
    }
    // Connects, then gives the requests from here on these limits.
    int connect_then_limit(int reply_timeout_ms, int request_ms) {
        const int id = connect();
        tirvan::settings s = tirvan::get_settings();
        s.http_reply_timeout_ms = reply_timeout_ms;
        s.http_request_ms = request_ms;
        tirvan::set_settings(s);
        return id;
    }
    void hostile(void (*change)(sim::hostile_modes&)) {
        sim::hostile_modes m = rec.hostile();
        change(m);
        rec.set_hostile(m);
    }
    // Runs a query on another thread; answers its result, or nothing when it is still running after
    // `limit` (the recorder is then stopped, which ends it, so the test reports instead of hanging).
    template <class F> std::optional<int> within(std::chrono::milliseconds limit, F&& query) {
        auto done = std::async(std::launch::async, std::forward<F>(query));
        if (done.wait_for(limit) != std::future_status::ready) {
            rec.stop();
            done.wait();
            return std::nullopt;
        }
        return done.get();
    }
};

// A reply without Content-Length on a connection the recorder keeps open is whole once its lines
// came and nothing more follows: connect and queries succeed, long before a receive times out.
TEST_F(HostileHttp, RepliesWithoutLengthOnAKeptConnectionAreReadWhole) {
    tirvan::settings s = tirvan::get_settings();
    s.http_reply_timeout_ms = 20000;
    s.http_quiet_ms = 200;
    tirvan::set_settings(s);
    hostile([](sim::hostile_modes& m) { m.keep_open = true; });
    const auto start = steady::now();
    const int id = connect();
    ASSERT_GE(id, 1000) << "connect failed with " << tirvan_getLastError();
    _sZRV_CAMERA_INFO info{};
    ASSERT_EQ(tirvan_getCameraInfo(id, &info), 0);
    EXPECT_STREQ(info.camera[0].title, "Gate");
    EXPECT_LT(steady::now() - start, std::chrono::seconds(15)) << "a reply waited for the receive time-out";
    // Refused on a kept connection: the status is the answer, no body to wait for.
    EXPECT_EQ(connect("wrong"), -1);
    EXPECT_EQ(tirvan_getLastError(), TIRVAN_ERR_PASSWORD);
}

// A recorder that doles out its reply a byte at a time holds a query no longer than the request's
// deadline, although every single byte comes well within the receive time-out.
TEST_F(HostileHttp, ATrickledReplyEndsAtTheRequestDeadline) {
    const int id = connect_then_limit(2000, 1500);
    ASSERT_GE(id, 1000);
    hostile([](sim::hostile_modes& m) { m.trickle_ms = 50; }); // the camera reply takes half a minute so
    const auto result = within(std::chrono::seconds(20), [id] {
        _sZRV_CAMERA_INFO info{};
        return tirvan_getCameraInfo(id, &info);
    });
    ASSERT_TRUE(result.has_value()) << "the query was still running after 20 s";
    EXPECT_NE(*result, 0);
}

// A recorder entered by name whose lookup hangs (a resolver that answers only when the test lets it):
// each request of the connect ends at its deadline, which covers the lookup, and the connect says the
// name did not resolve. The lookup still running is waited for again rather than started twice; once
// it answers, the name connects.
TEST_F(HostileHttp, ANameWhoseLookupHangsEndsAtTheRequestDeadline) {
    tirvan::settings s = tirvan::get_settings();
    s.http_request_ms = 1000;
    tirvan::set_settings(s);
    const auto deadline = std::chrono::milliseconds(s.http_request_ms);
    const auto g = lookup_gate::resolve("slow.test", 0);
    const auto connect_slow = [this] {
        const int id =
            tirvan_deviceConnect(nullptr, "slow.test", rec.http_port(), 1, "admin", "1234", product, 0);
        return std::make_pair(id, tirvan_getLastError());
    };
    // The connect asks twice (its second try of the network query), each request to its deadline.
    const auto first = timed(*g, 2 * deadline + late, connect_slow);
    ASSERT_TRUE(first.has_value()) << "the connect waited for the lookup past its requests' deadlines";
    const auto [id, reason] = first->first;
    EXPECT_EQ(id, -1);
    EXPECT_EQ(reason, TIRVAN_ERR_NOT_RESOLVED);
    EXPECT_GE(first->second, 2 * deadline) << "each request waited for the lookup up to its deadline";
    EXPECT_EQ(g->asked(), 1) << "both requests of the connect waited for the one lookup";
    const auto [later, why] = connect_slow();
    EXPECT_GE(later, 1000) << "connect by name failed with " << why;
}

// The recorder's name looked up again, by a resolver that now hangs, for the setup page's address and
// for an RTSP connect: each ends at its own deadline (the request's, the connect's), the address not
// given and the connect saying the name did not resolve; once the resolver answers, each succeeds.
TEST_F(HostileHttp, ANameWhoseLookupHangsEndsTheSetupAddressAndTheRtspConnectAtTheirDeadlines) {
    tirvan::settings s = tirvan::get_settings();
    s.http_request_ms = 1000;
    s.rtsp_connect_timeout_ms = 1200;
    s.rtsp_reply_timeout_ms = 3000;
    tirvan::set_settings(s);
    const auto g = lookup_gate::resolve("named.test", 1000);
    const int id =
        tirvan_deviceConnect(nullptr, "named.test", rec.http_port(), 1, "admin", "1234", product, 0);
    ASSERT_GE(id, 1000) << "connect by name failed with " << tirvan_getLastError();
    const auto session = NORVANE_TIRVAN::instance().FindDevice(id)->session;
    const struct {
        const char* name;
        int deadline_ms;
        std::function<bool()> call; // true when it got what it asked for
    } rows[] = {
        {"the setup page's address", s.http_request_ms,
         [id] {
             char url[TIRVAN_SETUP_URL_SIZE] = {};
             tirvan_getSetupUrl(id, url);
             return std::string(url).find("http://named.test:") == 0;
         }},
        {"the RTSP connect", s.rtsp_connect_timeout_ms,
         [session] { return session->connectLive("named.test", session->rtspPort(), 1, 0x1, 0) == 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g->hang();
        const auto deadline = std::chrono::milliseconds(row.deadline_ms);
        const auto hung = timed(*g, deadline + late, row.call);
        if (!hung) {
            ADD_FAILURE() << "it waited for the lookup past its deadline";
            continue;
        }
        EXPECT_FALSE(hung->first);
        EXPECT_GE(hung->second, deadline) << "it waited for the lookup up to its deadline";
        EXPECT_TRUE(row.call()) << "once the name resolves";
    }
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

// A recorder entered by name whose resolver answers once and then hangs (a flaky name server): the
// connect's first request gets its address, and whatever the connect looks up after it is bounded too.
// The connect ends within its requests' deadlines, saying the name did not resolve.
TEST_F(HostileHttp, ANameWhoseLaterLookupsHangEndsTheConnectAtItsDeadline) {
    tirvan::settings s = tirvan::get_settings();
    s.http_request_ms = 1000;
    tirvan::set_settings(s);
    const auto g = lookup_gate::resolve("flaky.test", 1);
    auto connecting = std::async(std::launch::async, [this] {
        const int id =
            tirvan_deviceConnect(nullptr, "flaky.test", rec.http_port(), 1, "admin", "1234", product, 0);
        return std::make_pair(id, tirvan_getLastError());
    });
    const auto start = steady::now();
    const bool ended = connecting.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    const auto took = steady::now() - start;
    g->let_go();
    ASSERT_TRUE(ended) << "the connect waited for a lookup past every deadline";
    EXPECT_LT(took, std::chrono::seconds(10));
    const auto [id, reason] = connecting.get();
    EXPECT_EQ(id, -1);
    EXPECT_EQ(reason, TIRVAN_ERR_NOT_RESOLVED);
}

// A disconnect from another thread ends the device's queries in flight at once.
TEST_F(HostileHttp, DisconnectEndsAQueryInFlight) {
    const int id = connect_then_limit(30000, 33000);
    ASSERT_GE(id, 1000);
    rec.push_fault(sim::fault::stall);
    const std::size_t asked = rec.requests().size();
    auto query = std::async(std::launch::async, [id] {
        _sZRV_CAMERA_INFO info{};
        return tirvan_getCameraInfo(id, &info);
    });
    ASSERT_TRUE(test_support::wait_until([&] { return rec.requests().size() > asked; }));
    const auto at = steady::now();
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
    const bool ended = query.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) {
        rec.stop();
    }
    ASSERT_TRUE(ended) << "the query went on after the disconnect";
    EXPECT_NE(query.get(), 0);
    EXPECT_LT(steady::now() - at, std::chrono::seconds(5));
}

// Every failing connect leaves its reason where the caller reads it; a connect that succeeds
// clears it.
TEST_F(HostileHttp, EveryFailingConnectSaysWhy) {
    short_http_timeouts();
    const struct {
        const char* name;
        void (*arrange)(sim::recorder&);
        const char* host;
        int mode;
        const char* password;
        int reason;
    } table[] = {
        {"refused", [](sim::recorder& r) { r.set_refusing(true); }, "127.0.0.1", 1, "1234",
         TIRVAN_ERR_UNREACHABLE},
        {"no answer", [](sim::recorder& r) { r.set_standing_fault(sim::fault::stall); }, "127.0.0.1", 1,
         "1234", TIRVAN_ERR_UNREACHABLE},
        {"closed unanswered", [](sim::recorder& r) { r.set_standing_fault(sim::fault::close_early); },
         "127.0.0.1", 1, "1234", TIRVAN_ERR_UNREACHABLE},
        {"wrong password", [](sim::recorder&) {}, "127.0.0.1", 1, "wrong", TIRVAN_ERR_PASSWORD},
        {"not the recorder's API", [](sim::recorder& r) { r.set_standing_fault(sim::fault::no_return_code); },
         "127.0.0.1", 1, "1234", TIRVAN_ERR_PROTOCOL},
        {"unknown host", [](sim::recorder&) {}, "nowhere.test", 1, "1234", TIRVAN_ERR_NOT_RESOLVED},
        {"host text with a space", [](sim::recorder&) {}, "recorder .test", 1, "1234",
         TIRVAN_ERR_NOT_RESOLVED},
        {"mode other than RTSP over TCP", [](sim::recorder&) {}, "127.0.0.1", 2, "1234", TIRVAN_ERR_MODE},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        ASSERT_GE(connect(), 1000);
        EXPECT_EQ(tirvan_getLastError(), 0);
        row.arrange(rec);
        const int r = tirvan_deviceConnect(nullptr, row.host, rec.http_port(), row.mode, "admin",
                                           row.password, product, 0);
        EXPECT_EQ(r, row.mode == 1 ? -1 : TIRVAN_ERR_MODE);
        EXPECT_EQ(tirvan_getLastError(), row.reason);
        rec.set_refusing(false);
        rec.set_standing_fault(sim::fault::none);
    }
    // The code is the calling thread's own.
    EXPECT_EQ(std::async(std::launch::async, [] { return tirvan_getLastError(); }).get(), 0);
}

} // namespace
