/*
 * Exercises connecting to and disconnecting from a recorder against the simulated one in `rec`:
 * which ids come back, how often a connect tries, what bytes it sends and which calls refuse an id
 * that is not connected. A successful connect sends two requests, the network setup and then the
 * date and time, so many tests judge a connect by the number of requests the recorder holds. Ids
 * come from one process-wide device table, so the expected values, counted from 1000, hold only
 * because the fixture resets that table before each test.
 */
#include "TIRVANLIB.h"
#include "device_table.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include "win/trace.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace {

// Passed to every connect here; the version query must hand the same 171 back.
const auto product = static_cast<ZRV_PRODUCT_CODE>(171);

} // namespace

class Connect : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        NORVANE_TIRVAN::instance().reset(); // ids count from 1000 in every test, also in one process
        ASSERT_EQ(tirvan_initialize(), 0);
    }
    // The reverse of SetUp: the library goes down first, while the base fixture is still up.
    void TearDown() override {
        tirvan_uninitialize();
        sim_fixture::TearDown();
    }
    // Yields the new device id, 1000 or above, or a negative value on failure. It always aims at
    // `rec`, so tests with a recorder of their own call the library directly.
    int connect(const char* host = "127.0.0.1", const char* password = "1234", int mode = 1) {
        return tirvan_deviceConnect(nullptr, host, rec.http_port(), mode, "admin", password, product, 0);
    }
};

// Once 1000 has been handed out again the next id is 1002: returning an id refills the list of
// free ones but does not move the counter back.
TEST_F(Connect, IdsStartAt1000AndReturnedIdsAreReusedFirst) {
    EXPECT_EQ(connect(), 1000);
    EXPECT_EQ(connect(), 1001);
    EXPECT_EQ(tirvan_deviceDisconnect(1000), 0);
    EXPECT_EQ(connect(), 1000);
    EXPECT_EQ(connect(), 1002);
}

TEST_F(Connect, DoubleDisconnectAnswers1AndQueuesTheIdOnce) {
    ASSERT_EQ(connect(), 1000);
    ASSERT_EQ(connect(), 1001);
    EXPECT_EQ(tirvan_deviceDisconnect(1001), 0);
    EXPECT_EQ(tirvan_deviceDisconnect(1001), 1);
    EXPECT_EQ(connect(), 1001);
    // Had the second disconnect queued 1001 again, this connect would share that id with the one
    // just made.
    EXPECT_EQ(connect(), 1002);
    // Three ids below the first one issued, and 1003, the next one the counter would give.
    for (int id : {-5, 0, 999, 1003}) {
        EXPECT_EQ(tirvan_deviceDisconnect(id), 1) << id;
    }
}

TEST_F(Connect, OnlyMode1ConnectsAndOtherModesNeverTouchTheNetwork) {
    EXPECT_EQ(connect("127.0.0.1", "1234", 0), TIRVAN_ERR_MODE);
    EXPECT_EQ(connect("127.0.0.1", "1234", 2), TIRVAN_ERR_MODE);
    // Counts connections rather than requests, so even one that was opened and closed without
    // sending anything would show.
    EXPECT_EQ(rec.connections(), 0);
}

TEST_F(Connect, DeadPortFailsAndLeavesNothingAllocated) {
    rec.set_refusing(true);
    EXPECT_EQ(connect(), -1);
    EXPECT_TRUE(rec.requests().empty());
    rec.set_refusing(false);
    EXPECT_EQ(connect(), 1000); // no id was used up by the failed connect
}

TEST_F(Connect, NetworkSetupIsTriedExactlyTwiceBeforeFailing) {
    short_http_timeouts();
    const struct {
        const char* name;
        sim::fault fault;
        const char* password;
        const char* rtspport;
    } table[] = {
        {"closes early", sim::fault::close_early, "1234", nullptr},
        {"wrong password", sim::fault::none, "wrong", nullptr},
        {"401", sim::fault::unauthorized, "1234", nullptr},
        {"no return_code", sim::fault::no_return_code, "1234", nullptr},
        {"no rtsp port", sim::fault::none, "1234", "0"},
        {"silent", sim::fault::stall, "1234", nullptr},
    };
    // Each row gets a fresh recorder, so the count of two requests below belongs to that row
    // alone.
    for (const auto& row : table) {
        sim::recorder peer;
        ASSERT_TRUE(peer.start());
        peer.set_standing_fault(row.fault);
        // Only the row without an RTSP port sets this: the recorder answers normally, but a
        // reported port of 0 still makes the setup count as failed.
        if (row.rtspport != nullptr) {
            peer.set_value("get_setup.network.ipsetup", "rtspport", row.rtspport);
        }
        EXPECT_EQ(tirvan_deviceConnect(nullptr, "127.0.0.1", peer.http_port(), 1, "admin", row.password,
                                       product, 0),
                  -1)
            << row.name;
        EXPECT_EQ(peer.requests().size(), 2u) << row.name;
        peer.stop();
    }
    // One failed try is retried at once and the connect succeeds.
    rec.push_fault(sim::fault::close_early);
    // The queued fault spoils one request only, unlike the standing faults above. Getting 1000
    // also shows that the six failed connects in the table used up no id.
    EXPECT_EQ(connect(), 1000);
}

TEST_F(Connect, RequestsCarryExactBytesHostWithoutPortAndBasicCredentials) {
    ASSERT_EQ(tirvan_deviceConnect(nullptr, "recorder.test", rec.http_port(), 1, "admin", "1234", product, 0),
              1000);
    auto reqs = rec.requests();
    ASSERT_EQ(reqs.size(), 2u);
    // Compared as one string, so header order, spelling and line ends all count. The length of 29
    // is that of the body: 4 for "api=" and 25 for the name of the query.
    EXPECT_EQ(reqs[0].raw, "POST /cgi-bin/webdv_fcgi.fcgi HTTP/1.1\r\n"
                           "Host: recorder.test\r\n"
                           "Content-type: application/x-www-form-urlencoded\r\n"
                           "Cache-Control: no-cache\r\n"
                           "Content-Length: 29\r\n"
                           "Authorization: Basic YWRtaW46MTIzNA==\r\n"
                           "\r\n"
                           "api=get_setup.network.ipsetup");
    EXPECT_TRUE(reqs[0].authorized);
    // Later requests go to the address the name resolved to and the port the recorder reported.
    EXPECT_EQ(reqs[1].api, "get_setup.system.datetime");
    EXPECT_EQ(reqs[1].headers["Host"], "127.0.0.1");
    EXPECT_TRUE(reqs[1].authorized);
}

// A stream connected to an address other than the one the network setup found asks that address:
// the requests are built from the address the connect was given, and the session keeps it.
TEST_F(Connect, AStreamAsksTheAddressItWasConnectedTo) {
    const int id = connect("127.0.0.1");
    ASSERT_EQ(id, 1000);
    auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->session->address(), "127.0.0.1");
    ASSERT_EQ(entry->session->connectLive("recorder.test", rec.rtsp_port(), 1, 0x1, 0x0), 0);
    const auto reqs = rec.rtsp_requests();
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(reqs.empty());
    for (const auto& r : reqs) {
        SCOPED_TRACE(r.method);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(r.uri.rfind("rtsp://recorder.test/live", 0), 0u) << r.uri;
    }
    EXPECT_EQ(entry->session->address(), "recorder.test");
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

// The connect goes on without the recorder's zone, but the refusal is not swallowed silently.
TEST_F(Connect, AnUnansweredDateTimeQueryAtConnectIsTraced) {
    std::vector<std::string> traces;
    // The hook holds a reference to `traces` and copies each text into it, since a view need not
    // outlast the call.
    auto const previous = win::set_trace_hook([&](std::string_view t) { traces.emplace_back(t); });
    rec.set_value("get_setup.system.datetime", "return_code", "5");
    const int id = connect();
    // Put back before the first assertion: an early return from there would leave a hook that
    // refers to a destroyed vector.
    win::set_trace_hook(previous);
    ASSERT_EQ(id, 1000);
    // Both texts must stand in the same message, and exactly one message may match.
    const auto traced = std::count_if(traces.begin(), traces.end(), [](const std::string& t) {
        return t.find("date and time") != std::string::npos && t.find("127.0.0.1") != std::string::npos;
    });
    EXPECT_EQ(traced, 1) << ::testing::PrintToString(traces);
    EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
}

TEST_F(Connect, CredentialsAreKeptWholeAndSentAsTyped) {
    // 104 characters in all. The colon matters because Basic credentials join user and password
    // with one, and the percent sign and ampersand because form encoding would change them.
    std::string password(100, 'p');
    password += "%&:\"";
    sim::recorder_options options;
    options.password = password;
    sim::recorder peer(options);
    ASSERT_TRUE(peer.start());
    ASSERT_EQ(tirvan_deviceConnect(nullptr, "127.0.0.1", peer.http_port(), 1, "admin", password.c_str(),
                                   product, 0),
              1000);
    auto reqs = peer.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_TRUE(reqs[0].authorized);
    EXPECT_TRUE(reqs[1].authorized); // the stored copy is the whole password
}

TEST_F(Connect, BadHostTextsAreRefusedBeforeAnyConnection) {
    // One character over the limit. The host with a line break in it would otherwise end the Host
    // line and begin another header.
    std::string longest(TIRVAN_MAX_HOST + 1, 'a');
    for (const char* host : {"", "127.0.0.1 ", "127.0.0.1\r\nX: y", "a\tb", longest.c_str()}) {
        EXPECT_EQ(connect(host), -1) << host;
    }
    EXPECT_EQ(tirvan_deviceConnect(nullptr, nullptr, rec.http_port(), 1, "admin", "1234", product, 0), -1);
    EXPECT_EQ(tirvan_deviceConnect(nullptr, "127.0.0.1", 0, 1, "admin", "1234", product, 0), -1);
    EXPECT_EQ(tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, nullptr, "1234", product, 0),
              -1);
    EXPECT_EQ(rec.connections(), 0);
    // A well-formed name, so it passes the text check and fails only at the lookup.
    EXPECT_EQ(connect("unknown.test"), -1); // not resolved: no connection either
    EXPECT_EQ(rec.connections(), 0);
}

TEST_F(Connect, TimezoneOfEveryKnownZoneIsReported) {
    const struct {
        const char* zone;
        int result;
    } table[] = {{"0", 0}, {"13", 0}, {"44", 0}, {"-1", 1}, {"45", 1}};
    // Covers both ends of the accepted range, 0 and 44, and the values just outside it, -1 and 45.
    for (const auto& row : table) {
        rec.set_value("get_setup.system.datetime", "timezone", row.zone);
        rec.set_value("get_setup.system.datetime", "dst", "1");
        int id = connect();
        ASSERT_GE(id, 1000);
        // Preset to values no row expects, so a call that answers 0 without filling the struct is
        // caught.
        _sZRV_TIMEZONE tz{-7, -7};
        EXPECT_EQ(tirvan_getTimezone(id, tz), row.result) << row.zone;
        if (row.result == 0) {
            EXPECT_EQ(tz.timezone, std::atoi(row.zone));
            EXPECT_EQ(tz.dst, 1);
        }
        EXPECT_EQ(tirvan_deviceDisconnect(id), 0);
    }
    // A failed date-time query leaves the zone unknown; the connect still succeeds.
    rec.set_value("get_setup.system.datetime", "return_code", "1");
    int id = connect();
    ASSERT_GE(id, 1000);
    _sZRV_TIMEZONE tz{};
    EXPECT_EQ(tirvan_getTimezone(id, tz), 1);
}

TEST_F(Connect, VersionAndUnknownIdResults) {
    int id = connect();
    ASSERT_EQ(id, 1000);
    long code = 0;
    unsigned short version = 0;
    EXPECT_EQ(tirvan_getDvrVersion(id, &code, &version), 0);
    EXPECT_EQ(code, 171);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(tirvan_isStreaming(id), 0);
    EXPECT_EQ(tirvan_isBackup(id), 0);

    // The failure value depends on the call: starting a stream, creating a decoder and the camera,
    // system and date format queries give -1, while the others give 1. Deleting a decoder of an
    // unknown device and freeing null both count as success and give 0.
    const int unknown = 4242;
    _sZRV_TIMEZONE tz{};
    EXPECT_EQ(tirvan_getDvrVersion(unknown, &code, &version), 1);
    EXPECT_EQ(tirvan_getTimezone(unknown, tz), 1);
    EXPECT_EQ(tirvan_getTimezone(0, tz), 1);
    EXPECT_EQ(tirvan_playLiveStream(unknown, 1, 0), -1);
    EXPECT_EQ(tirvan_playSearchStream(unknown, 1L, 0L, 0L, 10L, 1, 1), -1);
    EXPECT_EQ(tirvan_playStop(unknown), 1);
    EXPECT_EQ(tirvan_playStop(unknown, 0), 1);
    EXPECT_EQ(tirvan_setChangeChannelMask(unknown, 1, 0), 1);
    EXPECT_EQ(tirvan_getFrame(unknown, nullptr, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(tirvan_sendAudio(unknown, nullptr, 0), 1);
    EXPECT_EQ(tirvan_getCameraInfo(unknown, nullptr), -1);
    EXPECT_EQ(tirvan_getSystemInfo(unknown, nullptr), -1);
    EXPECT_EQ(tirvan_getDateTimeFormat(unknown, nullptr), -1);
    EXPECT_EQ(tirvan_getCurrentGmtTime(unknown, nullptr), 1);
    EXPECT_EQ(tirvan_getLiveStatus(unknown, nullptr), 1);
    EXPECT_EQ(tirvan_ptzControl(unknown, 0, 0, 0, 0), 1);
    // This call and the next differ only in the type of the second argument, long and then int, so
    // the suffix has to stay.
    EXPECT_EQ(tirvan_setAlarmOut(unknown, 1L, 1), 1);
    EXPECT_EQ(tirvan_setAlarmOut(unknown, 1, 1), 1);
    EXPECT_EQ(tirvan_getNotifyCount(unknown, nullptr), 1);
    EXPECT_EQ(tirvan_StartLiveStatusNotify(unknown, 2024), 1);
    EXPECT_EQ(tirvan_stopBackup(unknown), 1);
    EXPECT_EQ(tirvan_decodeCreate(unknown), -1);
    EXPECT_EQ(tirvan_decodeDelete(unknown, 0), 0);
    EXPECT_EQ(tirvan_free(nullptr), 0);
}

// The library is not initialized again before the last connect, which still succeeds, and TearDown
// uninitializes a second time.
TEST_F(Connect, UninitializeRemovesEveryDevice) {
    ASSERT_EQ(connect(), 1000);
    ASSERT_EQ(connect(), 1001);
    EXPECT_EQ(tirvan_uninitialize(), 0);
    long code = 0;
    unsigned short version = 0;
    EXPECT_EQ(tirvan_getDvrVersion(1000, &code, &version), 1);
    EXPECT_EQ(tirvan_deviceDisconnect(1001), 1);
    EXPECT_EQ(connect(), 1000); // the removed ids are reused first
}

TEST_F(Connect, ConnectAndDisconnectFromEightThreads) {
    constexpr int threads = 8;
    constexpr int rounds = 6;
    // The workers only count into atomics; the expectations run on the main thread after the
    // joins.
    std::atomic<int> failures{0};
    std::atomic<int> highest{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                int id = connect();
                if (id < 1000) {
                    ++failures;
                    // A failed connect gave no id, so there is nothing to query or disconnect.
                    continue;
                }
                int seen = highest.load();
                // Raises the shared maximum without a lock. A failed exchange reloads `seen`, so
                // the loop ends once this id is stored or another thread has stored one at least
                // as high.
                while (id > seen && !highest.compare_exchange_weak(seen, id)) {
                }
                long code = 0;
                unsigned short version = 0;
                if (tirvan_getDvrVersion(id, &code, &version) != 0 || code != 171) {
                    ++failures;
                }
                if (tirvan_deviceDisconnect(id) != 0) {
                    ++failures;
                }
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(failures.load(), 0);
    // At most eight devices lived at once and returned ids are reused, so no id above 1007.
    EXPECT_LE(highest.load(), 1000 + threads - 1);
    // 8 threads times 6 rounds times 2 requests is 96. A connect that needed its second try would
    // push the count above that, so this also shows that none did.
    EXPECT_EQ(rec.requests().size(), static_cast<std::size_t>(threads * rounds * 2));
}
