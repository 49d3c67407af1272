// The recorder and local player exports: argument checks, refusals and the player's ids.

#include "record_fixture.h"
#include "record_tables.h"

#include "TIRVANLIB.h"

using namespace tirvan::recset;

namespace {

using record_exports = record_dir;

TEST_F(record_exports, record_start_refuses_bad_arguments_and_sets_it_cannot_open) {
    std::string empty = (dir / "empty.dat").string();
    // Size 0 creates a master without data files. The set exists but has no room for a record,
    // which the last case below needs.
    ASSERT_EQ(tirvan_deviceRecordInitialize(nullptr, empty.c_str(), 0, 0), 0);
    struct start_case {
        const char* name;
        const char* host;
        long port;
        int product;
        const char* path;
    };
    const std::string absent = (dir / "absent.dat").string();
    // Each case spoils one thing and keeps the rest valid: code 143 means 16 channels, while 144
    // maps to 0 channels and is refused.
    const start_case cases[] = {
        {"unknown product code", "127.0.0.1", 80, 144, empty.c_str()},
        {"no host", nullptr, 80, 143, empty.c_str()},
        {"port out of range", "127.0.0.1", 70000, 143, empty.c_str()},
        {"no master path", "127.0.0.1", 80, 143, nullptr},
        {"missing set", "127.0.0.1", 80, 143, absent.c_str()},
        {"set without data files", "127.0.0.1", 80, 143, empty.c_str()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tirvan_deviceRecordStart(c.host, c.port, 0, "admin", "x", c.product, c.path), -1) << c.name;
    }
    // Stopping an id that was never handed out still answers true.
    EXPECT_TRUE(tirvan_deviceRecordStop(12345));
}

TEST(record_channels, product_codes_give_the_recorders_channel_count) {
    const std::pair<int, int> table[] = {{141, 4},  {151, 4},  {155, 4}, {171, 4},  {142, 8},  {152, 8},
                                         {156, 8},  {162, 8},  {172, 8}, {143, 16}, {153, 16}, {154, 16},
                                         {163, 16}, {173, 16}, {144, 0}, {161, 0},  {0, 0}};
    // A result of 0 marks a code that is no known recorder, as with 144, 161 and 0.
    for (const auto& [code, channels] : table) {
        EXPECT_EQ(recorder_channels(code), channels) << code;
    }
}

TEST(record_ids, recorder_ids_start_at_30000_and_freed_ones_are_reused) {
    recorder_table table;
    int a = table.add({});
    int b = table.add({});
    EXPECT_EQ(a, 30000);
    EXPECT_EQ(b, 30001);
    EXPECT_TRUE(table.remove(a));
    EXPECT_FALSE(table.remove(a));
    // The freed 30000 is taken before the range grows. 30001 is still in use, so the add after it
    // gets 30002.
    EXPECT_EQ(table.add({}), 30000);
    EXPECT_EQ(table.add({}), 30002);
}

TEST_F(record_exports, player_open_close_and_queries) {
    EXPECT_EQ(tirvan_localRecordOpen((dir / "absent.dat").string().c_str(), 1), -107);
    EXPECT_EQ(tirvan_localRecordOpen(nullptr, 1), -107);
    std::string empty = (dir / "empty.dat").string();
    ASSERT_EQ(tirvan_deviceRecordInitialize(nullptr, empty.c_str(), 0, 0), 0);
    // A master without data files answers 0, which is neither a player id nor the -107 of a file
    // that cannot be opened.
    EXPECT_EQ(tirvan_localRecordOpen(empty.c_str(), 1), 0);

    ASSERT_EQ(create_set(nullptr, master, 1, 0, {4096, true}), 0);
    int first = tirvan_localRecordOpen(master.c_str(), 1);
    int second = tirvan_localRecordOpen(master.c_str(), 1);
    EXPECT_GE(first, 31000);
    EXPECT_GT(second, first);
    EXPECT_EQ(tirvan_localRecordClose(first), 0);
    int third = tirvan_localRecordOpen(master.c_str(), 1);
    EXPECT_GT(third, second); // ids are not reused

    _sZRV_DTIME t{};
    EXPECT_EQ(tirvan_localRecordStartTime(second, &t), 1); // nothing recorded
    EXPECT_EQ(tirvan_localRecordStartTime(first, &t), 1);  // closed
    // The nines are there to be overwritten: a sum of 0 then proves that all four values were
    // written, not just left alone.
    std::uint16_t line[4] = {9, 9, 9, 9};
    EXPECT_EQ(tirvan_localGetTimeLine(second, 0, 10, 2, 2, 0, line), 4);
    EXPECT_EQ(line[0] + line[1] + line[2] + line[3], 0);
    EXPECT_EQ(tirvan_localGetTimeLine(first, 0, 10, 2, 2, 0, line), -1);
    // Moving within an empty set succeeds; only the closed id gives -1.
    EXPECT_EQ(tirvan_localSetMovePos(second, 0, 0, 0), 0);
    EXPECT_EQ(tirvan_localSetMovePos(first, 0, 0, 0), -1);
    EXPECT_EQ(tirvan_localRecordSetPlayTime(first, 1, t, t), 1);
    _sZRV_FRAME_INFO info{};
    // Room for a 704 x 576 picture at 12 bits a pixel, 608256 bytes.
    std::vector<char> picture(704 * 576 * 3 / 2);
    // A closed id answers -1 here, so a caller can tell it from the 1 of an open player that has
    // no frame to give.
    EXPECT_EQ(tirvan_localGetFrame(first, nullptr, &info, picture.data(), 0, 1), -1);
    EXPECT_EQ(tirvan_localGetFrame(second, nullptr, &info, picture.data(), 0, 1), 1); // nothing yet
    EXPECT_EQ(tirvan_localRecordFrameStop(first), 1);
    EXPECT_EQ(tirvan_localRecordClose(second), 0);
    EXPECT_EQ(tirvan_localRecordClose(third), 0);
    // Closing an id a second time still answers 0.
    EXPECT_EQ(tirvan_localRecordClose(third), 0);
}

} // namespace
