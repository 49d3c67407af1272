// The recorder queries against the simulated recorder: request bodies, result records and blocks,
// time conversions and hostile replies.
#include "TIRVANLIB.h"
#include "device_table.h"
#include "dvrsession.h"
#include "tirvan_settings.h"
#include "sim_fixture.h"
#include "test_support/dtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::int64_t gmt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return test_support::utc_seconds(year, month, day, hour, minute, second);
}

// The zone is an index, not an offset in hours: in these tests 4 is Los Angeles, 7 US Eastern
// time, 13 Britain and 28 Tokyo.
_sZRV_DTIME dtime(int year, int month, int day, int hour, int minute, int second, int zone, int dst) {
    return test_support::dtime<_sZRV_DTIME>(year, month, day, hour, minute, second, zone, dst);
}

struct block_deleter {
    // Timeline and log blocks are allocated by the library and owned by the caller, so they go
    // back through tirvan_free and not delete. Holding them in a unique_ptr also frees them when
    // an ASSERT leaves the test early.
    void operator()(void* p) const { tirvan_free(p); }
};
using timeline_ptr = std::unique_ptr<_sZRV_TIMELINE, block_deleter>;
using log_ptr = std::unique_ptr<_sZRV_LOG, block_deleter>;

_sZRV_TIMELINE_ENTRY entry_at(const _sZRV_TIMELINE* block, int i) {
    _sZRV_TIMELINE_ENTRY e;
    // Entries follow a 12-byte header at a stride of 11 bytes, so entry 2 starts at byte 34. Such
    // an address need not be aligned, which is why the entry is copied out instead of being read
    // through a cast pointer.
    std::memcpy(&e, reinterpret_cast<const unsigned char*>(block) + 12 + 11 * i, sizeof(e));
    return e;
}

_sZRV_LOG_UNIT unit_at(const _sZRV_LOG* block, int i) {
    _sZRV_LOG_UNIT u;
    // Log units use the same 12-byte header but a stride of 104 bytes: unit 1 starts at byte 116.
    std::memcpy(&u, reinterpret_cast<const unsigned char*>(block) + 12 + 104 * i, sizeof(u));
    return u;
}

} // namespace

// Runs each test against a simulated recorder with the library initialized. Tests set the
// recorder's state, connect, call an exported query and then compare the request bodies the
// recorder saw and the record the caller got.
class Queries : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        ASSERT_EQ(tirvan_initialize(), 0);
    }
    void TearDown() override {
        // The reverse of SetUp: the library is shut down while the base fixture, which was set up
        // before it, is still in place.
        tirvan_uninitialize();
        sim_fixture::TearDown();
    }
    // Connects after the state is set, so the session learns the zone at connect.
    int connect(const sim::recorder_state& state) {
        rec.set_state(state);
        return tirvan_deviceConnect(nullptr, "127.0.0.1", rec.http_port(), 1, "admin", "1234",
                                    static_cast<ZRV_PRODUCT_CODE>(171), 0);
    }
    // The recorder's request list also holds what connecting sent. A test notes the list's size
    // just before a call and passes it here, so that only the bodies of that call are compared.
    std::vector<std::string> bodies_since(std::size_t first) const {
        std::vector<std::string> out;
        auto all = rec.requests();
        for (std::size_t i = first; i < all.size(); ++i) {
            out.push_back(all[i].body);
        }
        return out;
    }
    // Gives access to what the session remembers, which the exports show only in part. The id must
    // belong to a connected device, as the result of the lookup is used directly.
    std::shared_ptr<dvrsession> session(int id) { return NORVANE_TIRVAN::instance().FindDevice(id)->session; }
};

TEST_F(Queries, DateTimeFormatPassesTheCodesAndRefreshesTheZone) {
    sim::recorder_state state;
    state.time_format = 1;
    state.date_format = 2;
    int id = connect(state);
    ASSERT_GE(id, 1000);
    // The zone and DST change only after the connect, so 29 and 1 below cannot be values the
    // session learned while connecting.
    state.timezone = 29;
    state.dst = 1;
    rec.set_state(state);
    std::size_t before = rec.requests().size();
    // Both fields start at a value the recorder does not send, so a field the call leaves alone
    // would show.
    _sZRV_DATETIME_FORMAT format{0xFFFF, 0xFFFF};
    ASSERT_EQ(tirvan_getDateTimeFormat(id, &format), 0);
    EXPECT_EQ(bodies_since(before), std::vector<std::string>{"api=get_setup.system.datetime"});
    // The unary plus makes a promoted copy. The macro then binds no reference to a field inside a
    // packed record, and byte-sized fields print as numbers, here and in the tests below.
    EXPECT_EQ(+format.time_format, 1);
    EXPECT_EQ(+format.date_format, 2);
    _sZRV_TIMEZONE tz{};
    ASSERT_EQ(tirvan_getTimezone(id, tz), 0);
    EXPECT_EQ(+tz.timezone, 29);
    EXPECT_EQ(+tz.dst, 1);

    // A zone that indexes nothing is an unknown zone, and the record is zeroed on refusal.
    rec.set_value("get_setup.system.datetime", "timezone", "45");
    // The query itself still succeeds with an unusable zone; only the remembered zone becomes -1,
    // and tirvan_getTimezone then fails.
    ASSERT_EQ(tirvan_getDateTimeFormat(id, &format), 0);
    EXPECT_EQ(session(id)->timezone(), -1);
    EXPECT_EQ(tirvan_getTimezone(id, tz), 1);
    for (const char* bad : {"-1", "x", "", "7x", "99999999999"}) {
        // Each round first restores zone 7, so the -1 afterwards must come from the bad text and
        // not from the round before. The whole text has to be a number in range: 7x is refused,
        // not read as 7.
        rec.set_value("get_setup.system.datetime", "timezone", "7");
        ASSERT_EQ(tirvan_getDateTimeFormat(id, &format), 0);
        ASSERT_EQ(session(id)->timezone(), 7);
        rec.set_value("get_setup.system.datetime", "timezone", bad);
        ASSERT_EQ(tirvan_getDateTimeFormat(id, &format), 0);
        EXPECT_EQ(session(id)->timezone(), -1) << bad;
    }
    rec.set_value("get_setup.system.datetime", "dst", "on");
    ASSERT_EQ(tirvan_getDateTimeFormat(id, &format), 0);
    EXPECT_EQ(session(id)->dst(), -1);
    rec.set_value("get_setup.system.datetime", "return_code", "3");
    // The recorder's own code 3 is not passed on; the export answers 1. The record still held 1
    // and 2 from the earlier calls, so the zeros below show that it was cleared.
    EXPECT_EQ(tirvan_getDateTimeFormat(id, &format), 1);
    EXPECT_EQ(+format.time_format, 0);
    EXPECT_EQ(+format.date_format, 0);
}

TEST_F(Queries, CameraTitlesAndCovertFlags) {
    sim::recorder_state state;
    state.cameras[0] = {"Entrance", "0"};
    state.cameras[3] = {"A title much longer than twelve", "1"};
    state.cameras[15] = {"Yard", std::string(200, '1')};
    int id = connect(state);
    ASSERT_GE(id, 1000);
    std::size_t before = rec.requests().size();
    _sZRV_CAMERA_INFO info;
    // Filling the record with 0x55 makes the zero checks below meaningful: a byte that the call
    // did not write would still be 0x55.
    std::memset(&info, 0x55, sizeof(info));
    ASSERT_EQ(tirvan_getCameraInfo(id, &info), 0);
    EXPECT_EQ(bodies_since(before), std::vector<std::string>{"api=get_setup.camera.camera"});
    EXPECT_STREQ(info.camera[0].title, "Entrance");
    EXPECT_STREQ(info.camera[0].covert, "0");
    // A title keeps at most 12 characters, with a zero byte after them at index 12.
    EXPECT_STREQ(info.camera[3].title, "A title much");
    EXPECT_EQ(+info.camera[3].covert[0], '1');
    // The covert text has its own limit: the 200 characters sent are cut to 140.
    EXPECT_EQ(std::strlen(info.camera[15].covert), 140u);
    EXPECT_STREQ(info.camera[7].title, "");
    EXPECT_EQ(info.camera[7].title[12], 0) << "bytes not filled are zero";
    // The session counts 16 channels here although product code 171, given at connect, stands for
    // 4 in the product tables.
    EXPECT_EQ(session(id)->channelCount(), 16);
}

// A title far longer than a reply usually is, even longer than the most a reply may hold, is cut alone:
// the titles and covert flags after it in the reply still come.
TEST_F(Queries, AnOverlongTitleIsCutAloneAndTheOthersStay) {
    // The second length is taken from the default settings, so it stays 4096 bytes above the reply
    // limit even if that default changes.
    for (const std::size_t length : {std::size_t{10000}, tirvan::settings{}.http_reply_size + 4096}) {
        SCOPED_TRACE(length);
        sim::recorder_state state;
        state.cameras[0] = {std::string(length, 'E'), "0"};
        // Every title carries its camera's number and only index 9 has the covert flag set, so a
        // value that lands at the wrong index is noticed.
        for (std::size_t n = 1; n < 16; ++n)
            state.cameras[n] = {"Cam " + std::to_string(n + 1), n == 9 ? "1" : "0"};
        int id = connect(state);
        ASSERT_GE(id, 1000);
        _sZRV_CAMERA_INFO info;
        ASSERT_EQ(tirvan_getCameraInfo(id, &info), 0);
        EXPECT_STREQ(info.camera[0].title, "EEEEEEEEEEEE");
        for (int n = 1; n < 16; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(std::string(info.camera[n].title), "Cam " + std::to_string(n + 1));
            EXPECT_STREQ(info.camera[n].covert, n == 9 ? "1" : "0");
        }
        tirvan_deviceDisconnect(id);
    }
}

// The version must have exactly four parts split at dots. In the rows that give a code, it is the
// first three of the last five characters of the first part: XY18399 leaves 18399, which gives
// 183. The channel count then follows from the code; without a code it is taken from the camera
// reply.
TEST_F(Queries, SystemInfoTakesProductCodeAndChannelsFromTheVersion) {
    const struct {
        const char* swver;
        const char* vstype;
        int product;
        int channels;
    } table[] = {
        {"NVR17199.1.0.3", "NTSC", 171, 4},
        {"ABC17299.2.0.1", "PAL", 172, 8},
        {"XY18399.0.0.1", "PAL", 183, 16},
        {"15499.1.0.1", "NTSC", 154, 16}, // five characters: the first three
        {"NVR17199.1.0", "NTSC", 0, 16},  // three parts: no product code, 16 from the cameras
        {"NVR17199.1.0.3.4", "SECAM", 0, 16},
        {"X16.1.2.3", "NTSC", 0, 16},
    };
    for (const auto& row : table) {
        sim::recorder_state state;
        state.swver = row.swver;
        state.vstype = row.vstype;
        int id = connect(state);
        ASSERT_GE(id, 1000);
        std::size_t before = rec.requests().size();
        _sZRV_SYSTEM_INFO info;
        // The 0x55 fill shows whether the call writes the whole record, including the bytes
        // checked by offset below.
        std::memset(&info, 0x55, sizeof(info));
        ASSERT_EQ(tirvan_getSystemInfo(id, &info), 0) << row.swver;
        // One call sends two requests, and the order counts: the version comes from the first
        // reply, the fallback channel count from the second.
        EXPECT_EQ(bodies_since(before),
                  (std::vector<std::string>{"api=get_setup.system.manage", "api=get_setup.camera.camera"}));
        EXPECT_STREQ(info.software_version, row.swver);
        // Only PAL gives 1. Any other text in the table, SECAM included, gives 0.
        EXPECT_EQ(+info.video_standard, std::strcmp(row.vstype, "PAL") == 0 ? 1 : 0);
        EXPECT_EQ(+info.product_code, row.product) << row.swver;
        EXPECT_EQ(+info.channel_count, row.channels) << row.swver;
        EXPECT_EQ(+info.always_4, 4);
        EXPECT_EQ(+info.always_1, 1);
        const unsigned char* raw = reinterpret_cast<const unsigned char*>(&info);
        for (int off : {71, 72, 73, 74, 75, 78, 79, 80, 81, 82}) {
            EXPECT_EQ(raw[off], 0) << off;
        }
        EXPECT_EQ(session(id)->channelCount(), row.channels);
        EXPECT_EQ(session(id)->productCode(), row.product);
        _sZRV_SYSTEM_INFO stored = session(id)->systemInfo();
        // The session must keep the same record byte for byte. A memcmp can be used because the
        // bytes between the named fields are set as well.
        EXPECT_EQ(std::memcmp(&info, &stored, sizeof(info)), 0);
        tirvan_deviceDisconnect(id);
    }
    // A long version text is cut to 67 characters; a refused camera query fails the query.
    sim::recorder_state state;
    state.swver = std::string(100, 'v');
    int id = connect(state);
    _sZRV_SYSTEM_INFO info{};
    ASSERT_EQ(tirvan_getSystemInfo(id, &info), 0);
    EXPECT_EQ(std::strlen(info.software_version), 67u);
    rec.set_value("get_setup.camera.camera", "return_code", "1");
    EXPECT_EQ(tirvan_getSystemInfo(id, &info), 1);
}

TEST_F(Queries, TimeLineRequestAndBlock) {
    sim::recorder_state state;
    state.timezone = 13;
    state.dst = 1;
    state.channels = 4;
    // Four slots of 900 seconds cover the hour from here. The recordings below give channel,
    // start, end and type, so they fall into slot 0 of channel 0, slot 2 of channel 2 and slot 3
    // of channel 3.
    const std::int64_t start = gmt(2011, 7, 1, 11); // 12:00 British summer time
    state.recordings = {
        {0, start, start + 900, 1}, {2, start + 1800, start + 2000, 3}, {3, start + 2700, start + 3600, 6}};
    int id = connect(state);
    ASSERT_GE(id, 1000);
    std::size_t before = rec.requests().size();
    _sZRV_TIMELINE* raw = nullptr;
    ASSERT_EQ(tirvan_getTimeLine(id, dtime(2011, 7, 1, 12, 0, 0, 13, 1), 0xF, 900, 4, &raw), 0);
    timeline_ptr block(raw);
    // The caller's local 12:00 is sent as GMT seconds. The argument 0xF does not appear in the
    // request at all.
    EXPECT_EQ(bodies_since(before),
              std::vector<std::string>{"api=search.timeline&start_time=" + std::to_string(start) +
                                       "&resolution=900&count=4&split_channel=1&debug=1"});
    ASSERT_EQ(+block->count, 16);
    EXPECT_EQ(+block->always_1, 1);
    // The size counts one entry more than count does: 12 for the header, 176 for 16 entries and 11
    // for a spare one make 199.
    EXPECT_EQ(+block->size, 12 + 11 * 16 + 11);
    // Entries run channel by channel, so the index is channel times 4 plus slot: channel 2, slot 2
    // is entry 10. That recording lasts only 200 of the slot's 900 seconds and still marks it,
    // while the one ending exactly at 900 leaves slot 1 empty.
    const int types[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 6};
    for (int i = 0; i < 16; ++i) {
        _sZRV_TIMELINE_ENTRY e = entry_at(raw, i);
        EXPECT_EQ(+e.channel, i / 4) << i;
        EXPECT_EQ(+e.slot, i % 4) << i;
        EXPECT_EQ(+e.record_type, types[i]) << i;
        for (BYTE b : e.reserved) {
            EXPECT_EQ(b, 0);
        }
    }
    // The spare entry lies just past the counted ones; it is inside the block's size, so it may be
    // read, and its type must be 0.
    _sZRV_TIMELINE_ENTRY spare = entry_at(raw, 16);
    EXPECT_EQ(+spare.record_type, 0);
}

TEST_F(Queries, TimeLineStartIsReadInItsOwnZoneWithTheRuleOfTheDay) {
    // The default recorder is in zone 13 with DST off, so the expected seconds can only come out
    // right if the zone and DST fields of the start time are used instead of the session's.
    int id = connect(sim::recorder_state{});
    ASSERT_GE(id, 1000);
    const struct {
        _sZRV_DTIME start;
        std::int64_t seconds;
    } table[] = {
        {dtime(2011, 7, 1, 12, 0, 0, 7, 1), gmt(2011, 7, 1, 16)},
        {dtime(2011, 1, 15, 12, 0, 0, 7, 1), gmt(2011, 1, 15, 17)}, // winter, though DST is on
        {dtime(2011, 7, 1, 12, 0, 0, 7, 0), gmt(2011, 7, 1, 17)},   // DST switched off
        {dtime(2011, 7, 1, 12, 0, 0, 29, 1), gmt(2011, 7, 1, 3)},
        {dtime(2006, 3, 20, 12, 0, 0, 4, 1), gmt(2006, 3, 20, 20)}, // old rule: DST starts in April
        {dtime(2007, 3, 20, 12, 0, 0, 4, 1), gmt(2007, 3, 20, 19)},
    };
    // The DST field only permits summer time; the date decides whether it applies. In zone 7,
    // 12:00 is 16:00 GMT in July but 17:00 in January. The United States moved the start of DST
    // from April to March in 2007, so 20 March gives 20:00 in 2006 and 19:00 a year later.
    for (const auto& row : table) {
        std::size_t before = rec.requests().size();
        _sZRV_TIMELINE* raw = nullptr;
        ASSERT_EQ(tirvan_getTimeLine(id, row.start, 0, 900, 1, &raw), 0);
        timeline_ptr block(raw);
        auto bodies = bodies_since(before);
        ASSERT_EQ(bodies.size(), 1u);
        // The ampersand is part of the searched text so that a longer number with the same first
        // digits does not match.
        EXPECT_NE(bodies[0].find("start_time=" + std::to_string(row.seconds) + "&"), std::string::npos)
            << bodies[0];
    }
}

TEST_F(Queries, TimeLineRepliesAreClampedAndCountsBelowOneSendNothing) {
    sim::recorder_state state;
    state.channels = 0;
    int id = connect(state);
    ASSERT_GE(id, 1000);
    _sZRV_TIMELINE* raw = nullptr;
    std::size_t before = rec.requests().size();
    // A count below one is refused before anything is sent: the result is 1, the caller's pointer
    // stays null and the recorder sees no request.
    EXPECT_EQ(tirvan_getTimeLine(id, dtime(2011, 7, 1, 0, 0, 0, 13, 0), 0, 900, 0, &raw), 1);
    EXPECT_EQ(tirvan_getTimeLine(id, dtime(2011, 7, 1, 0, 0, 0, 13, 0), 0, 900, -3, &raw), 1);
    EXPECT_EQ(raw, nullptr);
    EXPECT_TRUE(bodies_since(before).empty());

    const struct {
        const char* tl_count;
        const char* rtres;
        int count;
        int entries;
        std::vector<int> types;
    } table[] = {
        {"0", "", 4, 0, {}},
        {"999999999", "1234567890", 2, 32, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0}},
        {"-7", "111", 2, 0, {}},
        {"abc", "111", 2, 0, {}},
        {"5", "1x9-", 2, 5, {1, 0, 0, 0, 0}},
        {"3", "", 8, 3, {0, 0, 0}},
    };
    // The recorder's tl_count is not believed. Negative or non-numeric text gives 0 entries, and
    // 999999999 is cut to 32, which is 16 times the 2 slots asked for. Each character of RTRes
    // gives one type: 1 to 6 are kept, other characters and missing ones become 0.
    for (const auto& row : table) {
        rec.set_value("search.timeline", "tl_count", row.tl_count);
        rec.set_value("search.timeline", "RTRes", row.rtres);
        ASSERT_EQ(tirvan_getTimeLine(id, dtime(2011, 7, 1, 0, 0, 0, 13, 0), 0, 900, row.count, &raw), 0)
            << row.tl_count;
        timeline_ptr block(raw);
        EXPECT_EQ(+block->count, row.entries) << row.tl_count;
        EXPECT_EQ(+block->size, 12 + 11 * row.entries + 11);
        for (std::size_t i = 0; i < row.types.size(); ++i) {
            EXPECT_EQ(+entry_at(raw, static_cast<int>(i)).record_type, row.types[i])
                << row.tl_count << " " << i;
        }
        // The channel still follows from the index and the requested slot count: the last of 32
        // entries at 2 slots each belongs to channel 15.
        if (row.entries > 0) {
            EXPECT_EQ(+entry_at(raw, row.entries - 1).channel, (row.entries - 1) / row.count);
        }
    }
}

TEST_F(Queries, EventLogRequestBodies) {
    int id = connect(sim::recorder_state{}); // zone 13, DST off: local is GMT
    ASSERT_GE(id, 1000);
    const struct {
        long mask;
        int order;
        const char* flags;
        const char* sort;
    } table[] = {
        {0x7F, 0,
         "systemevent=1&smartevent=1&alarmvent=1&vlossevent=1&recordevent=1&motionevent=1&setupevent=1",
         "logsort=1"},
        {0x05, 1,
         "systemevent=1&smartevent=0&alarmvent=1&vlossevent=0&recordevent=0&motionevent=0&setupevent=0",
         "logsort=0"},
        {0x60, 7,
         "systemevent=0&smartevent=0&alarmvent=0&vlossevent=0&recordevent=0&motionevent=1&setupevent=1",
         "logsort=1"},
    };
    const std::int64_t from = gmt(2011, 7, 1);
    const std::int64_t to = gmt(2011, 7, 1, 23, 59, 59);
    // Each mask bit switches one flag, in the order of the request from bit 0: 0x05 sets bits 0
    // and 2, the system and alarm flags. In these rows order 1 gives logsort=0, while 0 and the
    // odd value 7 both give logsort=1.
    for (const auto& row : table) {
        std::size_t before = rec.requests().size();
        _sZRV_LOG* raw = nullptr;
        ASSERT_EQ(tirvan_getLog(id, dtime(2011, 7, 1, 0, 0, 0, 13, 0), dtime(2011, 7, 1, 23, 59, 59, 13, 0),
                                row.order, row.mask, &raw, 100),
                  0);
        log_ptr block(raw);
        // The limit of 100 units is not part of the request, so the library has to apply it to the
        // reply.
        EXPECT_EQ(bodies_since(before),
                  std::vector<std::string>{std::string("api=search.eventlog&") + row.flags +
                                           "&start_time=" + std::to_string(from) +
                                           "&start_time_msec=0&end_time=" + std::to_string(to) +
                                           "&end_time_msec=0&" + row.sort});
    }
}

TEST_F(Queries, EventLogUnits) {
    sim::recorder_state state;
    state.timezone = 7;
    state.dst = 1;
    const std::int64_t t0 = gmt(2011, 7, 1, 16, 0, 5); // 12:00:05 EDT
    state.logs = {
        {t0, 250, 5, 3, 2, "Motion.on.cam 1", sim::log_category::motion},
        {t0 + 60, 0, 14, 3, 2, "Disk", sim::log_category::system},
        {gmt(2011, 1, 15, 17), 999, 23, -4, 7, "", sim::log_category::alarm}, // 12:00 EST
    };
    int id = connect(state);
    ASSERT_GE(id, 1000);
    _sZRV_LOG* raw = nullptr;
    ASSERT_EQ(tirvan_getLog(id, dtime(2011, 1, 1, 0, 0, 0, 7, 1), dtime(2011, 12, 31, 0, 0, 0, 7, 1), 1, 0x7F,
                            &raw, 100),
              0);
    log_ptr block(raw);
    // The January unit was added to the recorder last but is the oldest, so it must come first in
    // the block.
    ASSERT_EQ(+block->count, 3);
    EXPECT_EQ(+block->reserved0, 0);
    EXPECT_EQ(+block->reserved1, 0);
    // Order 1: oldest first.
    _sZRV_LOG_UNIT winter = unit_at(raw, 0);
    EXPECT_EQ(+winter.type, 23);
    EXPECT_EQ(+winter.value, -4);
    EXPECT_EQ(+winter.sub_value, 7);
    EXPECT_EQ(+winter.flag, -1);
    // Each unit is converted by the rule of its own day: 17:00 GMT in January and 16:00 GMT in
    // July both become 12 in zone 7.
    EXPECT_EQ(+winter.time.hour, 12);
    EXPECT_EQ(+winter.time.subsecond, 999);
    _sZRV_LOG_UNIT motion = unit_at(raw, 1);
    EXPECT_EQ(+motion.type, 5);
    // The log line holds 3 here, but a unit of type 5 comes out with value 17 and flag 0. The
    // units of types 14 and 23 keep their values and have flag -1.
    EXPECT_EQ(+motion.value, 17);
    EXPECT_EQ(+motion.sub_value, 2);
    EXPECT_EQ(+motion.flag, 0);
    // Dots also separate the fields of a log line. Only the ones before the text may split it, so
    // the dots within the text must survive.
    EXPECT_STREQ(motion.text, "Motion.on.cam 1");
    EXPECT_EQ(+motion.time.year, 2011);
    EXPECT_EQ(+motion.time.month, 7);
    EXPECT_EQ(+motion.time.day, 1);
    EXPECT_EQ(+motion.time.hour, 12);
    EXPECT_EQ(+motion.time.minute, 0);
    EXPECT_EQ(+motion.time.second, 5);
    EXPECT_EQ(+motion.time.subsecond, 250);
    EXPECT_EQ(+motion.time.timezone, 7);
    EXPECT_EQ(+motion.time.dst, 1);
    for (BYTE b : motion.reserved) {
        EXPECT_EQ(b, 0);
    }
    _sZRV_LOG_UNIT disk = unit_at(raw, 2);
    EXPECT_EQ(+disk.type, 14);
    EXPECT_EQ(+disk.value, 3);
    EXPECT_EQ(+disk.flag, -1);
    EXPECT_STREQ(disk.text, "Disk");
    EXPECT_EQ(+disk.time.minute, 1);
}

TEST_F(Queries, EventLogCountsAreClamped) {
    sim::recorder_state state;
    for (int i = 0; i < 30; ++i) {
        state.logs.push_back(
            {gmt(2011, 7, 1, 10, i), 0, 1, 0, 0, "unit " + std::to_string(i), sim::log_category::system});
    }
    int id = connect(state);
    ASSERT_GE(id, 1000);
    auto run = [&](int maxCount) {
        _sZRV_LOG* raw = nullptr;
        // This has to be EXPECT and not ASSERT, because the lambda returns a value and a failed
        // ASSERT returns nothing.
        EXPECT_EQ(tirvan_getLog(id, dtime(2011, 7, 1, 0, 0, 0, 13, 0), dtime(2011, 7, 2, 0, 0, 0, 13, 0), 1,
                                1, &raw, maxCount),
                  0);
        return log_ptr(raw);
    };
    EXPECT_EQ(+run(10)->count, 10);
    // The temporary block lives until the whole comparison is done, so the unit can be read from
    // it without a named owner.
    EXPECT_STREQ(unit_at(run(10).get(), 9).text, "unit 9");
    EXPECT_EQ(+run(100)->count, 30);
    // A maximum of zero or less is no error here: the call succeeds with an empty block, whereas
    // the timeline query refuses such a count.
    EXPECT_EQ(+run(0)->count, 0);
    EXPECT_EQ(+run(-5)->count, 0);

    const struct {
        const char* result_count;
        int max;
        int count;
    } table[] = {
        {"-3", 100, 0}, {"2147483647", 50, 50}, {"99999999999999", 40, 40}, {"x", 100, 0}, {"0", 100, 0}};
    // The claimed count is limited by the caller's maximum. Even 99999999999999, too large for 32
    // bits, counts as a large number and gives 40, unlike an oversized zone or clock, which is
    // refused. Negative or non-numeric text gives 0.
    for (const auto& row : table) {
        rec.set_value("search.eventlog", "result_count", row.result_count);
        log_ptr block = run(row.max);
        ASSERT_TRUE(block);
        EXPECT_EQ(+block->count, row.count) << row.result_count;
        // Units the recorder claims but never sent are empty.
        if (row.count > 30) {
            _sZRV_LOG_UNIT ghost = unit_at(block.get(), row.count - 1);
            EXPECT_EQ(+ghost.type, 0);
            EXPECT_STREQ(ghost.text, "");
        }
    }
    // A line of fewer than four fields.
    rec.set_value("search.eventlog", "result_count", "1");
    rec.set_value("search.eventlog", "log0", "16.9");
    rec.set_value("search.eventlog", "date0", "junk");
    log_ptr block = run(100);
    ASSERT_EQ(+block->count, 1);
    _sZRV_LOG_UNIT u = unit_at(block.get(), 0);
    // The fields present are kept, type 16 and value 9, and the missing ones become 0 or empty. A
    // date that is no number falls back to the start of 1970 and does not fail the call.
    EXPECT_EQ(+u.type, 16);
    EXPECT_EQ(+u.value, 9);
    EXPECT_EQ(+u.sub_value, 0);
    EXPECT_STREQ(u.text, "");
    EXPECT_EQ(+u.time.year, 1970);
}

TEST_F(Queries, CurrentTimeInGmtAndInTheRecordersZone) {
    sim::recorder_state state;
    state.timezone = 4;
    state.dst = 1;
    state.clock = gmt(2011, 7, 1, 19, 30, 15); // 12:30:15 PDT
    int id = connect(state);
    ASSERT_GE(id, 1000);
    long seconds = 0;
    ASSERT_EQ(tirvan_getCurrentGmtTime(id, &seconds), 0);
    EXPECT_EQ(seconds, *state.clock);
    __int64 wide = 0;
    ASSERT_EQ(tirvan_getCurrentDVRTime(id, &wide), 0);
    EXPECT_EQ(wide, *state.clock);
    _sZRV_DTIME now{};
    now.subsecond = 321;
    ASSERT_EQ(tirvan_getCurrentTime(id, &now), 0);
    EXPECT_EQ(+now.year, 2011);
    // Pacific summer time is seven hours behind GMT, so 19:30:15 becomes 12:30:15. The result also
    // carries the zone and DST it was converted with.
    EXPECT_EQ(+now.month, 7);
    EXPECT_EQ(+now.day, 1);
    EXPECT_EQ(+now.hour, 12);
    EXPECT_EQ(+now.minute, 30);
    EXPECT_EQ(+now.second, 15);
    EXPECT_EQ(+now.timezone, 4);
    EXPECT_EQ(+now.dst, 1);
    EXPECT_EQ(+now.subsecond, 321) << "the sub-second field is left as it was";

    // A negative clock is widened with its sign.
    state.clock = -100;
    rec.set_state(state);
    ASSERT_EQ(tirvan_getCurrentDVRTime(id, &wide), 0);
    EXPECT_EQ(wide, -100);

    // A clock that is missing or no number is no answer.
    for (const char* bad : {"", "soon", "12x", "99999999999"}) {
        // The text must be a whole number that fits: 12x is not read as 12, and 99999999999 is
        // beyond 32 bits. All three clock exports depend on this one field.
        rec.set_value("get_setup.system.datetime", "curr_gmttime", bad);
        EXPECT_EQ(tirvan_getCurrentGmtTime(id, &seconds), 1) << bad;
        EXPECT_EQ(tirvan_getCurrentDVRTime(id, &wide), 1) << bad;
        EXPECT_EQ(tirvan_getCurrentTime(id, &now), 1) << bad;
    }
}

TEST_F(Queries, RefusedRepliesFailEveryQuery) {
    int id = connect(sim::recorder_state{});
    ASSERT_GE(id, 1000);
    // Three different failures, a reply without a return code, a reply cut off early and a refused
    // login, must look alike to the caller: every export answers 1.
    for (sim::fault f : {sim::fault::no_return_code, sim::fault::close_early, sim::fault::unauthorized}) {
        rec.set_standing_fault(f);
        _sZRV_DATETIME_FORMAT format;
        _sZRV_CAMERA_INFO cameras;
        _sZRV_SYSTEM_INFO system;
        _sZRV_TIMELINE* timeline = nullptr;
        _sZRV_LOG* log = nullptr;
        long seconds = 0;
        __int64 wide = 0;
        _sZRV_DTIME now{};
        EXPECT_EQ(tirvan_getDateTimeFormat(id, &format), 1);
        EXPECT_EQ(tirvan_getCameraInfo(id, &cameras), 1);
        EXPECT_EQ(tirvan_getSystemInfo(id, &system), 1);
        EXPECT_EQ(tirvan_getTimeLine(id, dtime(2011, 7, 1, 0, 0, 0, 13, 0), 0, 900, 96, &timeline), 1);
        EXPECT_EQ(tirvan_getLog(id, dtime(2011, 7, 1, 0, 0, 0, 13, 0), dtime(2011, 7, 2, 0, 0, 0, 13, 0), 0,
                                0x7F, &log, 100),
                  1);
        // No block is handed out on failure, so the caller has nothing to free.
        EXPECT_EQ(timeline, nullptr);
        EXPECT_EQ(log, nullptr);
        EXPECT_EQ(tirvan_getCurrentGmtTime(id, &seconds), 1);
        EXPECT_EQ(tirvan_getCurrentDVRTime(id, &wide), 1);
        EXPECT_EQ(tirvan_getCurrentTime(id, &now), 1);
    }
    // The standing fault is cleared first, so the refused connection is the only cause of the
    // errors below.
    rec.set_standing_fault(sim::fault::none);
    // The transport's code comes through the session's query unchanged.
    rec.set_refusing(true);
    std::int32_t s = 0;
    EXPECT_EQ(session(id)->queryCurrentGmtTime(&s), TIRVAN_ERR_HTTP_CONNECT);
    _sZRV_LOG* log = nullptr;
    EXPECT_EQ(session(id)->queryEventLog(0x7F, 0, 1, 0, &log, 100, 0), TIRVAN_ERR_HTTP_CONNECT);
}

TEST_F(Queries, UnknownDevicesAndNullArguments) {
    _sZRV_DATETIME_FORMAT format;
    _sZRV_CAMERA_INFO cameras;
    _sZRV_SYSTEM_INFO system;
    _sZRV_TIMELINE* timeline = nullptr;
    _sZRV_LOG* log = nullptr;
    long seconds = 0;
    __int64 wide = 0;
    _sZRV_DTIME now{};
    // The id 1000 is in the range that connected devices get, but no device has been connected yet
    // in this test, so it is as unknown as the rest.
    for (int id : {0, -1, 999, 1000, 5000}) {
        EXPECT_EQ(tirvan_getDateTimeFormat(id, &format), -1);
        EXPECT_EQ(tirvan_getCameraInfo(id, &cameras), -1);
        EXPECT_EQ(tirvan_getSystemInfo(id, &system), -1);
        EXPECT_EQ(tirvan_getTimeLine(id, now, 0, 900, 96, &timeline), -1);
        EXPECT_EQ(tirvan_getLog(id, now, now, 0, 0x7F, &log, 100), -1);
        // The three clock exports answer 1 for an unknown device where the other queries answer
        // -1, so their result does not tell an unknown id from a failed query.
        EXPECT_EQ(tirvan_getCurrentGmtTime(id, &seconds), 1);
        EXPECT_EQ(tirvan_getCurrentDVRTime(id, &wide), 1);
        EXPECT_EQ(tirvan_getCurrentTime(id, &now), 1);
    }
    EXPECT_EQ(tirvan_free(nullptr), 0);
    int id = connect(sim::recorder_state{});
    ASSERT_GE(id, 1000);
    // With a connected device, a null output pointer is refused with 1 before any request goes
    // out, as the empty list at the end shows.
    std::size_t before = rec.requests().size();
    EXPECT_EQ(tirvan_getDateTimeFormat(id, nullptr), 1);
    EXPECT_EQ(tirvan_getCameraInfo(id, nullptr), 1);
    EXPECT_EQ(tirvan_getSystemInfo(id, nullptr), 1);
    EXPECT_EQ(tirvan_getTimeLine(id, now, 0, 900, 96, nullptr), 1);
    EXPECT_EQ(tirvan_getLog(id, now, now, 0, 0x7F, nullptr, 100), 1);
    EXPECT_EQ(tirvan_getCurrentGmtTime(id, nullptr), 1);
    EXPECT_EQ(tirvan_getCurrentDVRTime(id, nullptr), 1);
    EXPECT_EQ(tirvan_getCurrentTime(id, nullptr), 1);
    EXPECT_TRUE(bodies_since(before).empty());
}

TEST_F(Queries, UnknownZoneIsLearnedBeforeConverting) {
    sim::recorder_state state;
    state.timezone = 99; // unknown at connect
    int id = connect(state);
    ASSERT_GE(id, 1000);
    EXPECT_EQ(session(id)->timezone(), -1);
    state.timezone = 28; // Tokyo
    state.clock = gmt(2011, 7, 1, 3);
    rec.set_state(state);
    _sZRV_DTIME now{};
    // The datetime reply carries both the clock and the zone, so a session without a zone can
    // learn it while asking for the time. 03:00 GMT is then 12:00 in Tokyo.
    ASSERT_EQ(tirvan_getCurrentTime(id, &now), 0);
    EXPECT_EQ(+now.hour, 12);
    EXPECT_EQ(+now.timezone, 28);
}

TEST_F(Queries, BackwardPlaybackPastTheEndOfTodayStartsAt0) {
    sim::recorder_state state;
    state.timezone = 13;
    state.dst = 1;
    state.clock = gmt(2011, 7, 1, 11); // 12:00 British summer time
    int id = connect(state);
    ASSERT_GE(id, 1000);
    // Today is the recorder's local day: 23:59:59 British summer time is 22:59:59 GMT.
    const std::uint32_t end_of_today = static_cast<std::uint32_t>(gmt(2011, 7, 1, 22, 59, 59));
    const struct {
        std::uint32_t start, end;
        std::uint32_t send_start, send_end;
    } table[] = {
        {end_of_today + 1, end_of_today + 500, 0, end_of_today + 1},
        {end_of_today, end_of_today + 500, end_of_today, end_of_today + 500},
        {end_of_today - 3600, end_of_today + 10, end_of_today - 3600, end_of_today + 10},
    };
    // Only the start decides. One second past the end of today it is replaced by 0, and the start
    // asked for becomes the new end. A start exactly at the end of today is kept, even though the
    // range's end lies beyond it.
    for (const auto& row : table) {
        std::uint32_t s = 1;
        std::uint32_t e = 1;
        ASSERT_TRUE(session(id)->backwardRange(row.start, row.end, s, e));
        EXPECT_EQ(s, row.send_start) << row.start;
        EXPECT_EQ(e, row.send_end) << row.start;
    }
    // Without the recorder's clock the range goes as asked.
    rec.set_value("get_setup.system.datetime", "return_code", "1");
    std::uint32_t s = 1;
    std::uint32_t e = 1;
    // The false result tells the caller that the range was not checked against the recorder's day,
    // yet both outputs are still filled in.
    EXPECT_FALSE(session(id)->backwardRange(end_of_today + 1, end_of_today + 9, s, e));
    EXPECT_EQ(s, end_of_today + 1);
    EXPECT_EQ(e, end_of_today + 9);
}

// Local times from 02:00 up to 03:00 do not exist on that day. 02:30 moves to the end of the gap,
// which is 10:00 GMT; the same clock time in January is real and gives 10:30.
TEST(PlaybackTimes, CallerTimesSkipTheSpringGap) {
    // 02:30 on the day Los Angeles springs forward becomes 03:00 PDT.
    EXPECT_EQ(dvrsession::localToGmt(dtime(2011, 3, 13, 2, 30, 0, 4, 1), 4, 1, true), gmt(2011, 3, 13, 10));
    EXPECT_EQ(dvrsession::localToGmt(dtime(2011, 3, 13, 4, 30, 0, 4, 1), 4, 1, true),
              gmt(2011, 3, 13, 11, 30));
    EXPECT_EQ(dvrsession::localToGmt(dtime(2011, 1, 13, 2, 30, 0, 4, 1), 4, 1, true),
              gmt(2011, 1, 13, 10, 30));
}

TEST_F(Queries, PlaybackTimesUseTheSessionsZoneLearnedFirst) {
    sim::recorder_state state;
    state.timezone = -1; // unknown at connect
    int id = connect(state);
    ASSERT_GE(id, 1000);
    state.timezone = 4;
    state.dst = 1;
    rec.set_state(state);
    // The spring gap of Los Angeles is skipped; other times keep the rule of their day.
    EXPECT_EQ(session(id)->playbackSeconds(dtime(2011, 3, 13, 2, 30, 0, 0, 0)), gmt(2011, 3, 13, 10));
    EXPECT_EQ(session(id)->playbackSeconds(dtime(2011, 7, 1, 12, 0, 0, 0, 0)), gmt(2011, 7, 1, 19));
    EXPECT_EQ(session(id)->playbackSeconds(dtime(2011, 1, 1, 12, 0, 0, 0, 0)), gmt(2011, 1, 1, 20));
    _sZRV_DTIME any = dtime(2011, 1, 1, 12, 0, 0, 0, 0);
    // No device has the id 4242, so the call must answer -1.
    EXPECT_EQ(tirvan_playSearchStream(4242, 1, 0, any, any, 1, 1), -1);
}

TEST_F(Queries, BackwardPlaybackIsAskedFromZeroPastTheRecordersToday) {
    sim::recorder_state state;
    state.timezone = 13;
    state.dst = 1;
    state.clock = gmt(2011, 7, 1, 11); // 12:00 British summer time; today ends 22:59:59 GMT
    int id = connect(state);
    ASSERT_GE(id, 1000);
    const struct {
        long start;
        const char* send_start;
        long send_end;
    } table[] = {
        {static_cast<long>(gmt(2011, 7, 1, 23)), "0", static_cast<long>(gmt(2011, 7, 1, 23))},
        {static_cast<long>(gmt(2011, 7, 1, 22)), nullptr, static_cast<long>(gmt(2011, 7, 1, 22)) + 60},
    };
    // In the first row 23:00 GMT is already midnight of the next British day, so playback is asked
    // from 0 up to the start given. The second row, 22:00 GMT, is still today and goes out
    // unchanged; its null send_start stands for that.
    for (const auto& row : table) {
        ASSERT_EQ(tirvan_playSearchStream(id, 0x1L, 0x0L, row.start, row.start + 60, 0, 1), 0);
        auto q = rec.rtsp_requests().back().query;
        EXPECT_EQ(q["Pb_start_time"], row.send_start ? row.send_start : std::to_string(row.start));
        EXPECT_EQ(q["Pb_end_time"], std::to_string(row.send_end));
        EXPECT_EQ(q["Pb_direction"], "Backward");
        // Each playback is stopped before the next round, so the following request starts from an
        // idle channel.
        EXPECT_EQ(tirvan_playStop(id, 0), 0);
    }
}
