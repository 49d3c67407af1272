// Recording a recorder's live stream: the frames the simulated recorder sends land in the set and
// the local player reads them back byte for byte; a failed connection keeps nothing.

#include "local_player.h"
#include "record_fixture.h"
#include "record_tables.h"
#include "sim_fixture.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include "TIRVANLIB.h"

#include "sim/media.h"

#include <chrono>

using namespace tirvan::recset;

namespace {

constexpr int product = 173; // 16 channels
constexpr std::uint32_t base_time = 1700000000;

class record_live : public sim_fixture {
protected:
    void SetUp() override {
        sim_fixture::SetUp();
        ASSERT_FALSE(temp.path().empty());
        master = (dir / "store.dat").string();
        // One sparse data file of 4 MB.
        ASSERT_EQ(create_set(nullptr, master, 1, 0, {4 << 20, false}), 0);
    }
    void TearDown() override { sim_fixture::TearDown(); }
    int start() {
        return tirvan_deviceRecordStart("127.0.0.1", rec.http_port(), 0, "admin", "1234", product,
                                        master.c_str());
    }
    // Every record of the set in recording order: channel and payload.
    std::vector<std::pair<int, std::string>> read_back() const {
        std::vector<std::pair<int, std::string>> got;
        local_player p;
        if (!p.open(master, 1)) {
            return got;
        }
        _sZRV_FRAME_INFO info{};
        for (int i = 0; i < 1000; ++i) {
            auto r = p.read_forward(info);
            if (r == local_player::nothing_yet) {
                break;
            }
            if (r == local_player::record_read) {
                const std::uint32_t size = info.payload_size;
                got.emplace_back(info.channel, std::string(reinterpret_cast<const char*>(p.payload()), size));
            }
        }
        return got;
    }

    test_support::temp_folder temp{"reclive"};
    const fs::path dir = temp.fs_path();
    std::string master;
};

TEST_F(record_live, live_frames_are_stored_and_read_back_byte_identical) {
    struct sent {
        int channel;
        bool key;
        std::size_t size;
    };
    // Sizes over one packet body make frames of several packets.
    const sent plan[] = {{0, true, 3000}, {0, false, 700}, {1, true, 2500}, {0, false, 40},
                         {1, false, 900}, {0, true, 1800}, {1, false, 1200}};
    std::string script;
    std::uint16_t seq = 0;
    std::vector<std::pair<int, std::string>> expected;
    int index = 0;
    for (const auto& s : plan) {
        sim::media_frame f;
        f.channel = static_cast<std::uint8_t>(s.channel);
        f.kind = s.key ? 1 : 0;
        f.stream_type = 4;
        f.resolution = 1;
        f.rate = 3;
        f.gmt_time = base_time + static_cast<std::uint32_t>(index / 3);
        f.count_5ms = static_cast<std::uint8_t>(index * 10);
        f.sequence = static_cast<std::uint32_t>(index);
        f.payload.resize(s.size);
        for (std::size_t i = 0; i < s.size; ++i) {
            f.payload[i] = static_cast<char>(index * 37 + static_cast<int>(i * 13 % 251));
        }
        expected.emplace_back(s.channel, f.payload);
        script += sim::packetize(f, 1000, seq);
        ++index;
    }
    rec.set_media_script(script);

    const int id = start();
    ASSERT_GE(id, 30000);
    // Waits (bounded) until the receive thread has stored every frame.
    std::vector<std::pair<int, std::string>> got;
    test_support::wait_until([&] {
        got = read_back();
        return got.size() >= expected.size();
    });
    EXPECT_TRUE(tirvan_deviceRecordStop(id));

    got = read_back();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << i;
        EXPECT_TRUE(got[i].second == expected[i].second) << "payload of frame " << i << " differs";
    }

    // The exports open the set and see what was recorded.
    const int player = tirvan_localRecordOpen(master.c_str(), 1);
    ASSERT_GE(player, 31000);
    _sZRV_DTIME first{};
    EXPECT_EQ(tirvan_localRecordStartTime(player, &first), 0);
    EXPECT_EQ(tirvan_localRecordClose(player), 0);
}

TEST_F(record_live, a_failed_connection_answers_minus_one_and_keeps_nothing) {
    struct refusal {
        const char* name;
        bool refusing;
        sim::rtsp_fault fault;
    };
    const refusal cases[] = {
        {"connection refused", true, sim::rtsp_fault::none},
        {"live stream refused", false, sim::rtsp_fault::not_play},
        {"too many clients", false, sim::rtsp_fault::max_client},
    };
    for (const auto& c : cases) {
        rec.set_refusing(c.refusing);
        if (c.fault != sim::rtsp_fault::none) {
            rec.push_rtsp_fault("DESCRIBE", c.fault);
        }
        const std::size_t asked = rec.rtsp_requests().size();
        EXPECT_EQ(start(), -1) << c.name;
        // The refusals of the stream come from the live connection itself.
        EXPECT_EQ(rec.rtsp_requests().size() > asked, !c.refusing) << c.name;
        EXPECT_TRUE(read_back().empty()) << c.name;
    }
    rec.set_refusing(false);
    // Nothing of the refused starts is left: the set records again and the next id is handed out.
    const int id = start();
    ASSERT_GE(id, 30000);
    EXPECT_TRUE(tirvan_deviceRecordStop(id));
}

} // namespace
