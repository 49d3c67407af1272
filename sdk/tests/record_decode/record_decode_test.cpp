// Frames recorded into a set from a real encoder come out of the local player as the pictures a
// plain decoder makes of them.

#include "local_player.h"
#include "record_fixture.h"
#include "record_writer.h"
#include "test_support/wait.h"
#include "test_support/x264_fixture.h"

#include "TIRVANLIB.h"

#include <thread>

using namespace tirvan::recset;

namespace {

using record_decode = record_dir;

TEST_F(record_decode, forward_frames_equal_the_recorded_ones) {
    const int width = 352;
    const int height = 240;
    const auto coded = fixture::encode(width, height, {0, 1, 2, 3, 4});
    ASSERT_EQ(coded.size(), 5u);
    ASSERT_EQ(create_set(nullptr, master, 1, 0, {1 << 20, true}), 0);
    {
        record_writer w;
        ASSERT_TRUE(w.open(master, 4, 0, 0));
        for (std::size_t i = 0; i < coded.size(); ++i) {
            auto f =
                frame(1, coded[i].key ? 1 : 2, static_cast<std::uint32_t>(coded[i].annexb.size()), int(i));
            auto* info = reinterpret_cast<_sZRV_FRAME_INFO*>(f.data());
            info->stream_type = 6; // payload as the encoder made it
            std::memcpy(f.data() + sizeof(_sZRV_FRAME_INFO), coded[i].annexb.data(), coded[i].annexb.size());
            ASSERT_TRUE(w.write(f.data(), f.size()));
        }
    }
    std::vector<fixture::bytes> units;
    for (const auto& c : coded) {
        units.push_back(c.annexb);
    }
    const auto reference = fixture::reference_decode(units);
    ASSERT_EQ(reference.size(), coded.size());

    int id = tirvan_localRecordOpen(master.c_str(), 1);
    ASSERT_GE(id, 31000);
    std::vector<char> picture(704 * 576 * 3 / 2);
    std::size_t matched = 0;
    for (int call = 0; call < 20 && matched < reference.size(); ++call) {
        _sZRV_FRAME_INFO info{};
        int r = tirvan_localGetFrame(id, nullptr, &info, picture.data(), 0, 1);
        if (r != 0) {
            continue;
        }
        ASSERT_EQ(info.payload_size, std::uint32_t(width * height * 3 / 2));
        ASSERT_EQ(info.channel, 1);
        EXPECT_TRUE(std::equal(reference[matched].begin(), reference[matched].end(),
                               reinterpret_cast<const std::uint8_t*>(picture.data())))
            << "frame " << matched;
        ++matched;
    }
    EXPECT_EQ(matched, reference.size());
    tirvan_localRecordClose(id);

    // At speed 8 and above only key frames are shown.
    id = tirvan_localRecordOpen(master.c_str(), 1);
    ASSERT_GE(id, 31000);
    std::vector<std::uint8_t> kinds;
    for (int call = 0; call < 10; ++call) {
        _sZRV_FRAME_INFO info{};
        if (tirvan_localGetFrame(id, nullptr, &info, picture.data(), 0, 8) == 0) {
            kinds.push_back(info.frame_kind);
        }
    }
    EXPECT_EQ(kinds, std::vector<std::uint8_t>{1});
    tirvan_localRecordClose(id);
}

} // namespace

namespace {

// Backward play walks the links from a key frame: each earlier key frame goes first (kind 5, no
// picture of its own), then its inter frames newest first; the first inter frame after a play
// start is dropped.
TEST_F(record_decode, backward_play_gives_frames_in_reverse_order) {
    const auto coded = fixture::encode(352, 240, {0, 1, 2, 3, 4, 5}, "keyint=4:min-keyint=4:scenecut=0");
    ASSERT_EQ(coded.size(), 6u);
    ASSERT_TRUE(coded[0].key);
    ASSERT_TRUE(coded[4].key);
    ASSERT_EQ(create_set(nullptr, master, 1, 0, {1 << 20, true}), 0);
    {
        record_writer w;
        ASSERT_TRUE(w.open(master, 4, 0, 0));
        for (std::size_t i = 0; i < coded.size(); ++i) {
            auto f =
                frame(0, coded[i].key ? 1 : 2, static_cast<std::uint32_t>(coded[i].annexb.size()), int(i));
            auto* info = reinterpret_cast<_sZRV_FRAME_INFO*>(f.data());
            info->stream_type = 6;
            info->sequence = static_cast<DWORD>(i);
            std::memcpy(f.data() + sizeof(_sZRV_FRAME_INFO), coded[i].annexb.data(), coded[i].annexb.size());
            ASSERT_TRUE(w.write(f.data(), f.size()));
        }
    }
    local_player p;
    ASSERT_TRUE(p.open(master, 1));
    _sZRV_DTIME from{};
    from.year = 2026;
    from.month = 5;
    from.day = 4;
    from.hour = 10;
    from.second = 4;
    from.timezone = 0;
    ASSERT_EQ(p.set_play_time(0, from), 0);
    ASSERT_TRUE(test_support::wait_until([&] { return !p.reader_running(); })) << "the reader ends its walk";
    ASSERT_EQ(p.queued(), 4u);
    std::vector<char> picture(704 * 576 * 3 / 2);
    std::vector<int> sequence;
    std::vector<int> kinds;
    std::vector<int> results;
    for (int i = 0; i < 4; ++i) {
        _sZRV_FRAME_INFO info{};
        results.push_back(p.get_frame(&info, reinterpret_cast<unsigned char*>(picture.data()), 4));
        sequence.push_back(int(info.sequence));
        kinds.push_back(info.frame_kind);
    }
    EXPECT_EQ(sequence, (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 2, 2}));
    // The key block shows no picture of its own and the first inter frame is dropped; this
    // plain stream predicts from the previous picture, so later pictures depend on the decoder.
    EXPECT_EQ(results[0], -1);
    EXPECT_EQ(results[1], -1);
    EXPECT_EQ(results[2], 0);
    _sZRV_FRAME_INFO info{};
    EXPECT_EQ(p.get_frame(&info, reinterpret_cast<unsigned char*>(picture.data()), 4), -1); // drained
    // Back to forward play stops and empties the reader.
    from.second = 0;
    ASSERT_EQ(p.set_play_time(1, from), 0);
    EXPECT_EQ(p.queued(), 0u);
}

} // namespace
