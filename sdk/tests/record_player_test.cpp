// The local player's reading side on sets written by the recorder.

#include "local_player.h"
#include "record_fixture.h"
#include "record_writer.h"
#include "test_support/wait.h"
#include "zuXTimeEx.h"

#include <thread>

using namespace tirvan::recset;

namespace {

struct planned {
    int channel;
    int kind;
    std::uint32_t size;
    int second;
};

class record_player : public record_dir {
protected:
    // Four data files of `size` bytes; the frames of `plan` recorded in order (zone 0, no DST).
    void record(std::int64_t size, const std::vector<planned>& plan) {
        ASSERT_EQ(create_set(nullptr, master, 1, 0, {size, true}), 0);
        record_writer w;
        ASSERT_TRUE(w.open(master, 16, 0, 0));
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const auto& p = plan[i];
            ASSERT_TRUE(w.write(frame(p.channel, p.kind, p.size, p.second, BYTE(i)).data(),
                                sizeof(_sZRV_FRAME_INFO) + p.size));
        }
    }
    static std::uint32_t gmt(int second) {
        zuXTimeEx t;
        t.setTimezone(0, 0);
        return static_cast<std::uint32_t>(t.fromDTime(local(second)));
    }
    static _sZRV_DTIME local(int second) {
        _sZRV_DTIME t{};
        t.year = 2026;
        t.month = 5;
        t.day = 4;
        t.hour = 10;
        t.minute = static_cast<std::uint8_t>(second / 60);
        t.second = static_cast<std::uint8_t>(second % 60);
        t.timezone = 0;
        t.dst = 0;
        return t;
    }
    // Every record the player reads forward until it has nothing more: (channel, payload fill).
    static std::vector<std::pair<int, int>> drain(local_player& p, int limit = 100) {
        std::vector<std::pair<int, int>> got;
        _sZRV_FRAME_INFO info{};
        for (int i = 0; i < limit; ++i) {
            auto r = p.read_forward(info);
            if (r == local_player::nothing_yet) {
                break;
            }
            if (r == local_player::record_read) {
                got.emplace_back(info.channel, info.payload_size ? p.payload()[0] : -1);
            }
        }
        return got;
    }
};

const std::vector<planned> three_keys = {
    {0, 1, 100, 0}, {0, 2, 100, 0}, {1, 1, 50, 2}, {0, 2, 100, 3}, {0, 1, 80, 5}, {1, 2, 40, 5},
};

TEST_F(record_player, open_refuses_what_cannot_be_played) {
    local_player p;
    EXPECT_FALSE(p.open(master, 1)); // no master
    ASSERT_EQ(create_set(nullptr, master, 0, 0), 0);
    EXPECT_FALSE(p.open(master, 1)); // no data file
    fs::remove(master);
    ASSERT_EQ(create_set(nullptr, master, 1, 0, {4096, true}), 0);
    EXPECT_TRUE(p.open(master, 1));
    _sZRV_DTIME t{};
    EXPECT_EQ(p.start_time(&t), 1); // nothing recorded
    fs::remove(data_file_path(master, 2));
    EXPECT_FALSE(p.open(master, 1));
}

TEST_F(record_player, start_time_and_time_line_come_from_the_index) {
    record(4096, three_keys);
    local_player p;
    ASSERT_TRUE(p.open(master, 1));
    _sZRV_DTIME t{};
    ASSERT_EQ(p.start_time(&t), 0);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.timezone, 0);

    std::vector<std::uint16_t> line(2 * 3, 7);
    ASSERT_EQ(p.time_line(gmt(0), 2, 3, 2, line.data()), 6);
    EXPECT_EQ(line, (std::vector<std::uint16_t>{1, 0, 1, 0, 1, 0})); // ch0: s0 and s5, ch1: s2
    ASSERT_EQ(p.time_line(gmt(0), 2, 3, 1, line.data()), 3);         // channel 1 outside the array
    EXPECT_EQ(std::vector<std::uint16_t>(line.begin(), line.begin() + 3),
              (std::vector<std::uint16_t>{1, 0, 1}));
}

TEST_F(record_player, forward_play_gives_the_recorded_frames_in_order_and_waits_at_the_newest) {
    record(4096, three_keys);
    local_player p;
    ASSERT_TRUE(p.open(master, 1));
    auto got = drain(p);
    std::vector<std::pair<int, int>> want;
    for (std::size_t i = 0; i < three_keys.size(); ++i) {
        want.emplace_back(three_keys[i].channel, int(i));
    }
    EXPECT_EQ(got, want);
}

TEST_F(record_player, move_and_set_play_time_position_at_key_frames) {
    record(4096, three_keys);
    local_player p;
    ASSERT_TRUE(p.open(master, 1));
    ASSERT_EQ(p.move(gmt(1)), 0);
    auto got = drain(p);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), std::make_pair(1, 2));
    EXPECT_EQ(p.set_play_time(1, local(3)), 0);
    EXPECT_EQ(drain(p).front(), std::make_pair(0, 4));
    EXPECT_EQ(p.set_play_time(1, local(6)), 1); // nothing at or after
    EXPECT_EQ(p.set_play_time(0, local(4)), 0); // backwards: the last key frame at or before
    EXPECT_EQ(p.current_file(), 0);
    EXPECT_EQ(p.current_position(), 175 + 175); // channel 1's key frame at second 2
}

TEST_F(record_player, forward_play_crosses_the_data_files_and_reads_a_wrapped_set) {
    // Two 375-byte records a file; ten records wrap once into file 00.
    std::vector<planned> plan;
    for (int i = 0; i < 10; ++i) {
        plan.push_back({i % 3, i % 2 == 0 ? 1 : 2, 300, i});
    }
    record(1024, plan);
    local_player p;
    ASSERT_TRUE(p.open(master, 1));
    // Records 8 and 9 replaced 0 and 1 in file 00; the reader starts at the index's first entry
    // and keeps its distance behind the recorder in the file it rewrites.
    EXPECT_EQ(drain(p), (std::vector<std::pair<int, int>>{{2, 8}}));
    // From file 01 on, the rest of the first pass is read, across the files, up to the recorder.
    ASSERT_EQ(p.move(gmt(2)), 0);
    EXPECT_EQ(drain(p),
              (std::vector<std::pair<int, int>>{{2, 2}, {0, 3}, {1, 4}, {2, 5}, {0, 6}, {1, 7}, {2, 8}}));
}

// A damaged link that points forward would walk in a circle; the backward reader ends there.
TEST_F(record_player, the_backward_reader_ends_at_a_link_loop) {
    record(4096, three_keys);
    _sZRV_REC_LINK loop{0, 0, 0, 650}; // record 3 (offset 475) "follows" record 4 (offset 650)
    {
        std::fstream f(data_file_path(master, 0), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(475);
        f.write(reinterpret_cast<const char*>(&loop), sizeof(loop));
    }
    local_player p;
    ASSERT_TRUE(p.open(master, 1));
    ASSERT_EQ(p.set_play_time(0, local(5)), 0);
    ASSERT_TRUE(test_support::wait_until([&] { return !p.reader_running(); })) << "the reader ends its walk";
    EXPECT_EQ(p.queued(), 2u); // channel 0's key frame and record 3, then the walk stops
    p.stop_reader();
    EXPECT_EQ(p.queued(), 0u);
}

struct corruption {
    const char* name;
    bool opens;
    int file; // -1: the master
    std::int64_t offset;
    std::vector<BYTE> bytes;
};

// Damaged sets give errors or skipped records, never an overrun or a hang.
TEST_F(record_player, damaged_sets_are_read_safely) {
    const std::int32_t huge = 0x7fffffff;
    auto le = [](std::int64_t v, int n) {
        std::vector<BYTE> b;
        for (int i = 0; i < n; ++i) {
            b.push_back(BYTE(v >> (8 * i)));
        }
        return b;
    };
    const corruption cases[] = {
        {"bad channel", true, 0, 16, {40}},
        {"payload size beyond the file", true, 0, 16 + 8, le(huge, 4)},
        {"payload size beyond the buffer", true, 0, 16 + 8, le(4000000, 4)},
        {"file count beyond the table", false, -1, 4, le(huge, 4)},
        {"newest index beyond the region", false, -1, 12, le(huge, 4)},
        {"index entry in a missing file", true, -1, 1048576 + 18, le(60000, 2)},
        {"index entry beyond the file", true, -1, 1048576 + 20, le(1 << 30, 8)},
        {"state in a missing file", true, -1, 32 + 4, le(99, 4)},
        {"table entry beyond the file", true, -1, 56, le(1 << 30, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        record(4096, three_keys);
        std::string path = c.file < 0 ? master : data_file_path(master, c.file);
        {
            std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(c.offset);
            f.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        local_player p;
        ASSERT_EQ(p.open(master, 1), c.opens);
        if (!c.opens) {
            continue;
        }
        _sZRV_DTIME t{};
        p.start_time(&t);
        std::vector<std::uint16_t> line(16 * 10);
        p.time_line(gmt(0), 1, 10, 16, line.data());
        p.move(gmt(0));
        auto got = drain(p);
        for (const auto& g : got) {
            EXPECT_LT(g.first, 16);
        }
    }
}

} // namespace
