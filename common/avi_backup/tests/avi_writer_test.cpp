// The AVI backup writer under the faults its files meet, each done for real: a writer that completes
// its file while a recovery looks at it (a thread), a disk that is full while an unfinished file is
// completed (a small file system of the test's own), a stream that stalls (the writer's own sync
// thread puts the last chunk on the disk), and a recorder clock set back while saving.
#include "avi_backup/avi_writer.h"
#include "avi_backup/channel_file.h"

#include "test_support/backup_file.h"
#include "test_support/file_contents.h"
#include "test_support/killed_writer.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using backup_test::bytes;

constexpr std::uint32_t base_gmt = 1235902830; // 2009-03-01 10:20:30 GMT
constexpr int avih_total_frames = 24 + 8 + 16;

backup_video_format ntsc() {
    return avi_backup::video_format(avi_backup::fourcc("IMM5"), avi_backup::picture_of(4, 0, 0));
}

// A picture's sample as the recorders' frames carry it: the frame header, then `payload` bytes.
std::vector<BYTE> picture(BYTE kind, std::uint32_t gmt, BYTE units, std::size_t payload) {
    _sZRV_FRAME_HEADER h{};
    h.payload_size = static_cast<DWORD>(payload);
    h.frame_kind = kind;
    h.count_5ms = units;
    h.resolution = 4;
    h.rate = 30;
    h.gmt_time = gmt;
    std::vector<BYTE> sample(sizeof h + payload, 0x5A);
    std::memcpy(sample.data(), &h, sizeof h);
    return sample;
}

// Writes `count` pictures ten a second from `gmt` on, a key frame each second, with their text samples.
void write_pictures(aviBuilder& avi, int count, std::uint32_t gmt = base_gmt, std::size_t payload = 400) {
    for (int i = 0; i < count; ++i) {
        const bool key = i % 10 == 0;
        const std::vector<BYTE> s = picture(key ? 1 : 0, gmt + static_cast<std::uint32_t>(i / 10),
                                            static_cast<BYTE>(i % 10 * 20), payload);
        avi.writeVideo(s.data(), s.size(), key);
        avi.writeText(key ? "CH1" : nullptr, key ? 3 : 0);
    }
}

// A recovery that finds a file unfinished, then its writer completes it before the recovery holds it:
// the recovery decides by what the header says under the lock, and leaves the completed file as its
// writer left it, index, header and all.
TEST(avi_writer_recovery, leaves_a_file_its_writer_completes_meanwhile_alone) {
    test_support::temp_folder dir("avi_recover_race");
    const std::string path = dir / "race.avi";

    std::mutex m;
    std::condition_variable changed;
    bool written = false, complete_now = false, completed = false;
    std::thread writer([&] {
        aviBuilder avi;
        const bool opened = avi.open(path.c_str(), ntsc(), backup_audio_format{}, 13, 0);
        if (opened)
            write_pictures(avi, 30);
        std::unique_lock<std::mutex> guard(m);
        written = true;
        changed.notify_all();
        changed.wait(guard, [&] { return complete_now; });
        guard.unlock();
        if (opened)
            avi.close();
        guard.lock();
        completed = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> guard(m);
        changed.wait(guard, [&] { return written; });
    }
    ASSERT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::writing);

    // The writer completes the file between the recovery's first look and its lock.
    const avi_backup::recovery r = aviBuilder::recover(path.c_str(), [&] {
        std::unique_lock<std::mutex> guard(m);
        complete_now = true;
        changed.notify_all();
        changed.wait(guard, [&] { return completed; });
    });
    writer.join();
    const bytes as_written = backup_test::read_file(path);

    EXPECT_EQ(r, avi_backup::recovery::not_needed);
    EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::complete);
    std::size_t idx1 = 0;
    const auto chunks = backup_test::movi_chunks(as_written, idx1);
    EXPECT_EQ(chunks.size(), 60u) << "every picture and text its writer wrote";
    EXPECT_EQ(backup_test::index_entries(as_written, idx1).size(), chunks.size());
    EXPECT_EQ(backup_test::u32(as_written, avih_total_frames), chunks.size());
    EXPECT_EQ(as_written.size() % 512, 0u) << "closed by its writer, ready for its signature";
}

constexpr char full_disk_variable[] = "DURVEL_AVI_RECOVERY_FULL_DISK";

// On the small disk: a writer killed while saving leaves an unfinished file; the disk is then filled
// to the last byte and the file completed. The index takes the room of its last samples, and the
// header says what the file is: recovered, not ended early.
void recover_on_a_full_disk(const std::string& disk) {
    const std::string path = disk + "/killed.avi";
    const test_support::killed_writer w =
        test_support::write_until_killed(200, [&](const std::function<void()>& told) {
            aviBuilder avi;
            if (!avi.open(path.c_str(), ntsc(), backup_audio_format{}, 13, 0))
                return;
            for (int i = 0; i < 200; ++i) {
                write_pictures(avi, 1, base_gmt + static_cast<std::uint32_t>(i / 10), 2000);
                told();
            }
        });
    ASSERT_GE(w.told, 200u);
    ASSERT_TRUE(w.killed);
    ASSERT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::writing);
    const avi_backup::file_summary before = avi_backup::summarize(path.c_str());

    // Another writer takes what is left of the disk.
    std::FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, filler) == sizeof block && std::fflush(filler) == 0) {
    }
    while (std::fwrite(block, 1, 1, filler) == 1 && std::fflush(filler) == 0) {
    }
    std::fclose(filler);

    ASSERT_EQ(aviBuilder::recover(path.c_str()), avi_backup::recovery::completed);
    EXPECT_EQ(avi_backup::read_state(path.c_str()), avi_backup::file_state::recovered)
        << "a file no signature vouches for, whatever room its index found";
    const bytes f = backup_test::read_file(path);
    std::size_t idx1 = 0;
    const auto chunks = backup_test::movi_chunks(f, idx1);
    EXPECT_EQ(backup_test::index_entries(f, idx1).size(), chunks.size());
    EXPECT_EQ(backup_test::u32(f, avih_total_frames), chunks.size());
    const avi_backup::file_summary after = avi_backup::summarize(path.c_str());
    EXPECT_GT(after.pictures, 0u);
    EXPECT_LT(after.pictures, before.pictures) << "the disk was full: the index took its last samples' room";
}

TEST(avi_writer_recovery, a_full_disk_leaves_a_recovered_file_recovered) {
    if (const auto why = test_support::test_on_small_disk(
            full_disk_variable, 1 << 20, [](const auto& folders) { recover_on_a_full_disk(folders.disk); }))
        GTEST_SKIP() << *why;
}

// A stream that stalls after its last chunk: nothing more is written, yet within the sync period the
// writer's own thread forces the file to the disk with a header that counts that chunk.
TEST(avi_writer_sync, the_last_chunk_of_a_stalled_stream_reaches_the_disk) {
    test_support::temp_folder dir("avi_stall");
    const std::string path = dir / "stalled.avi";
    aviBuilder avi;
    ASSERT_TRUE(avi.open(path.c_str(), ntsc(), backup_audio_format{}, 13, 0));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t syncs = avi.syncs();
        write_pictures(avi, 5 + round);
        const DWORD written = avi.chunks();
        // The stream stalls here: no further chunk comes.
        const bool synced = test_support::wait_until(
            [&] {
                return avi.syncs() > syncs &&
                       backup_test::u32(backup_test::read_file(path), avih_total_frames) == written;
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(synced) << "the header on disk counts "
                            << backup_test::u32(backup_test::read_file(path), avih_total_frames) << " of "
                            << written << " chunks after " << avi.syncs() - syncs << " syncs";
    }
    EXPECT_EQ(avi.close(), aviBuilder::closed::complete);
}

// A recorder's clock set back while it saved puts the file's last picture before its first: the
// span it holds is that between its earliest and its latest picture, never an unsigned wrap. Pictures
// further apart than two seconds have others missing between them: each such pair is told, and a clock
// set back is none.
TEST(avi_writer_summary, pictures_whose_times_go_back_hold_their_span) {
    test_support::temp_folder dir("avi_back");
    using gap = std::pair<std::uint32_t, std::uint32_t>; // seconds of the pictures before and after it
    struct span_case {
        const char* name;
        std::vector<std::uint32_t> seconds; // of the pictures, in file order
        double span;
        std::vector<gap> gaps;
    };
    const span_case cases[] = {
        {"forward",
         {base_gmt, base_gmt + 5, base_gmt + 9},
         9.0,
         {{base_gmt, base_gmt + 5}, {base_gmt + 5, base_gmt + 9}}},
        {"set back an hour", {base_gmt, base_gmt + 2, base_gmt - 3600, base_gmt - 3598}, 3602.0, {}},
        {"last before first", {base_gmt, base_gmt - 10}, 10.0, {}},
        {"one picture", {base_gmt}, 0.0, {}},
        {"a recorder gone 82 s",
         {base_gmt, base_gmt + 1, base_gmt + 83, base_gmt + 84},
         84.0,
         {{base_gmt + 1, base_gmt + 83}}},
    };
    for (const span_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".avi");
        avi_backup::channel_file file;
        ASSERT_TRUE(file.open(path, 4, true, {13, 0}));
        for (std::uint32_t s : c.seconds) {
            std::vector<BYTE> sample = picture(1, s, 0, 100);
            file.write(avi_backup::kind_key, sample.data(), sample.size());
        }
        ASSERT_EQ(file.close(), aviBuilder::closed::complete);
        const avi_backup::file_summary sum = avi_backup::summarize(path.c_str(), 2000);
        EXPECT_EQ(sum.pictures, c.seconds.size());
        EXPECT_EQ(sum.first_ms, std::uint64_t{c.seconds.front()} * 1000);
        EXPECT_EQ(sum.last_ms, std::uint64_t{c.seconds.back()} * 1000);
        EXPECT_DOUBLE_EQ(sum.seconds(), c.span);
        std::vector<gap> told;
        for (const auto& [before, after] : sum.gaps)
            told.emplace_back(static_cast<std::uint32_t>(before / 1000),
                              static_cast<std::uint32_t>(after / 1000));
        EXPECT_EQ(told, c.gaps);
        EXPECT_TRUE(avi_backup::summarize(path.c_str()).gaps.empty()) << "no gap asked for";
    }
}

// The index as its writer leaves it is whole; cut short, gone, or naming another sample, it is not: what
// the player then tells instead of blaming the saving.
TEST(avi_writer_summary, an_index_cut_short_or_damaged_is_told_from_a_whole_one) {
    test_support::temp_folder dir("avi_index");
    struct index_case {
        const char* name;
        std::function<void(const std::string& path, std::uint64_t index_at)> harm;
        bool whole;
    };
    const auto write_at = [](const std::string& path, std::uint64_t at, const char* bytes, std::size_t n) {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at));
        f.write(bytes, static_cast<std::streamsize>(n));
    };
    const index_case cases[] = {
        {"as written", [](const std::string&, std::uint64_t) {}, true},
        {"cut a third in",
         [](const std::string& path, std::uint64_t at) {
             std::filesystem::resize_file(path,
                                          at + 8 + (std::filesystem::file_size(path) - at - 8) / 3 / 16 * 16);
         },
         false},
        {"gone", [](const std::string& path, std::uint64_t at) { std::filesystem::resize_file(path, at); },
         false},
        {"an entry's offset changed",
         [&](const std::string& path, std::uint64_t at) {
             write_at(path, at + 8 + 16 * 2 + 8, "\x01\x02", 2);
         },
         false},
    };
    for (const index_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".avi");
        avi_backup::channel_file file;
        ASSERT_TRUE(file.open(path, 4, true, {13, 0}));
        for (int i = 0; i < 30; ++i) {
            std::vector<BYTE> sample = picture(1, base_gmt + static_cast<std::uint32_t>(i), 0, 100);
            file.write(avi_backup::kind_key, sample.data(), sample.size());
        }
        ASSERT_EQ(file.close(), aviBuilder::closed::complete);
        const std::string b = test_support::read_file(path);
        const std::size_t at = b.rfind("idx1");
        ASSERT_NE(at, std::string::npos);
        c.harm(path, at);
        EXPECT_EQ(avi_backup::index_whole(path.c_str()), c.whole);
        EXPECT_EQ(avi_backup::summarize(path.c_str()).pictures, 30u) << "every picture is still there";
    }
}

// Sound written while the writer's sync thread builds the header it forces to the disk: the header
// counts the sound's bytes, which the writer must change under the same lock the sync thread reads.
TEST(avi_writer_sync, sound_written_while_the_sync_thread_runs) {
    test_support::temp_folder dir("avi_sound_sync");
    const std::string path = dir / "sound.avi";
    aviBuilder avi;
    backup_audio_format audio{};
    audio.format_tag = 7;
    audio.channels = 1;
    audio.samples_per_sec = 8000;
    audio.bytes_per_sec = 8000;
    audio.bits_per_sample = 8;
    ASSERT_TRUE(avi.open(path.c_str(), ntsc(), audio, 13, 0));
    const BYTE sound[320] = {};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(avi.writeAudio(sound, sizeof sound));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(avi.syncs(), 0u);
    EXPECT_EQ(avi.close(), aviBuilder::closed::complete);
}
} // namespace
