// A live saving's files held and watched, on real files: names taken by two savings of one camera into
// one folder, a folder on a read-only disk, a folder renamed or deleted under the files, a camera whose
// pictures come while its file does not grow, the recorder library's live backup ending a file, and the
// next start's completion of unfinished files, which leaves another running saving's files alone.
#include "livesave/held_file.h"
#include "livesave/live_avi_recorder.h"
#include "livesave/saving_watch.h"
#include "livesave/unfinished_saves.h"

#include "avi_backup/channel_file.h"
#include "test_support/backup_file.h"
#include "test_support/live_frames.h"
#include "test_support/small_file_system.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace live_frames;
using live_save::held_file;
using live_save::saving_watch;
using live_save::trouble;
using namespace std::chrono_literals;

const char working[] = "LIVEBACKUP_D00_C00.avi";

held_file take(const std::string& folder, const std::string& name = working) {
    int error = 0;
    held_file f = held_file::take(folder, name, error);
    EXPECT_TRUE(f.held()) << "error " << error;
    return f;
}

// A second of channel 0's pictures from `gmt` on.
void write_second(live_avi_recorder& r, std::uint32_t gmt) {
    write_recording(r, 0, gmt, 1, live_avi_recorder::format_h264, 143);
}

TEST(held_file, two_savings_of_one_name_take_names_of_their_own) {
    test_support::temp_folder dir("held_two");
    const std::string folder = dir.path() + "/";
    held_file first = take(folder);
    held_file second = take(folder);
    EXPECT_EQ(first.name(), working);
    EXPECT_EQ(second.name(), "LIVEBACKUP_D00_C00_2.avi");
    for (const held_file* f : {&first, &second})
        EXPECT_TRUE(held_file::held_elsewhere(f->taken_path())) << f->name();
    first.release(false);
    EXPECT_FALSE(held_file::held_elsewhere(folder + working)) << "let go";
    EXPECT_TRUE(fs::exists(folder + working));
    second.release(true);
    EXPECT_FALSE(fs::exists(folder + "LIVEBACKUP_D00_C00_2.avi")) << "an empty name given back is removed";
}

TEST(held_file, knows_where_its_file_is_after_a_rename_and_when_it_is_gone) {
    test_support::temp_folder dir("held_moved");
    fs::create_directory(dir / "saves");
    held_file f = take(dir / "saves/");
    EXPECT_EQ(f.path_now(), dir / "saves/" + working);
    fs::rename(dir / "saves", dir / "moved");
    EXPECT_EQ(f.path_now(), dir / "moved/" + working);
    EXPECT_FALSE(f.gone());
    fs::remove_all(dir / "moved");
    EXPECT_TRUE(f.gone());
    EXPECT_EQ(f.path_now(), "");
}

constexpr char own_mounts_variable[] = "DURVEL_LIVE_SAVE_MOUNTS";

TEST(held_file, a_folder_on_a_read_only_disk_takes_no_name) {
    const auto why = test_support::test_in_own_mounts(own_mounts_variable, [] {
        test_support::temp_folder dir("held_read_only");
        std::string refused;
        ASSERT_TRUE(test_support::mount_read_only(dir.path(), &refused)) << refused;
        EXPECT_EQ(live_save::save_folder_error(dir.path() + "/"), EROFS);
        int error = 0;
        EXPECT_FALSE(held_file::take(dir.path() + "/", working, error).held());
        EXPECT_EQ(error, EROFS);
    });
    if (why)
        GTEST_SKIP() << *why;
    EXPECT_EQ(live_save::save_folder_error("/proc/no/such/folder/"), ENOENT);
}

// Two programs save the same camera into one folder, each under the name it took: each writes its own
// file whole. Meanwhile a third program starts and completes the unfinished files of the folder: it
// leaves both alone, the one still written and the one closed but not yet named, and names the latter
// only once its saving let it go.
TEST(held_file, two_writers_keep_their_own_files_and_the_next_start_leaves_them_to_their_savings) {
    test_support::temp_folder dir("held_writers");
    const std::string folder = dir.path() + "/";
    items_t req[2] = {request(dir.path(), {0}), request(dir.path(), {0})};
    held_file names[2];
    live_avi_recorder recorders[2];
    for (int i = 0; i < 2; ++i) {
        names[i] = take(folder, req[i].item[0].file_name);
        std::snprintf(req[i].item[0].file_name, sizeof req[i].item[0].file_name, "%s",
                      names[i].name().c_str());
        ASSERT_EQ(recorders[i].start(1, req[i].item), 0);
    }
    for (int s = 0; s < 3; ++s)
        for (live_avi_recorder& r : recorders)
            write_second(r, base_gmt + static_cast<std::uint32_t>(s));
    EXPECT_EQ(recorders[0].request_stop(), 0); // closed, not yet named
    EXPECT_TRUE(live_save::complete_unfinished_files(dir.path()).empty());
    for (const held_file& n : names)
        EXPECT_TRUE(fs::exists(n.taken_path())) << n.name() << " left under its name";
    EXPECT_EQ(recorders[1].request_stop(), 0);
    for (const held_file& n : names) {
        const backup_test::bytes f = backup_test::read_file(n.taken_path());
        EXPECT_TRUE(backup_test::player_check(f)) << n.name();
        EXPECT_EQ(backup_test::picture_times(f).size(), 30u) << n.name() << " holds its own pictures";
    }
    names[0].release(false);
    live_save::complete_unfinished_files(dir.path());
    EXPECT_FALSE(fs::exists(names[0].taken_path())) << "named once let go";
    EXPECT_TRUE(fs::exists(names[1].taken_path()));
}

// A saving of channel 0 into a folder of the test's own, watched; the recorder writes what the test
// hands it.
class watched_saving : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir_ / "saves");
        start(dir_ / "saves");
    }
    void start(const std::string& folder) {
        req_ = request(folder, {0});
        std::array<held_file, saving_watch::channel_count> held;
        held[0] = take(folder + "/", req_.item[0].file_name);
        ASSERT_EQ(recorder_.start(1, req_.item), 0);
        watch_.start(std::move(held), [this] { ++changes_; });
        write_second(recorder_, base_gmt);
    }
    void TearDown() override {
        recorder_.request_stop();
        watch_.stop();
        watch_.release(false);
    }
    // Waits for the channel's report, a bound a loaded machine meets.
    bool reported(trouble what) {
        return test_support::wait_until([&] { return watch_.report(0).what == what; }, 20s);
    }

    test_support::temp_folder dir_{"watched"};
    items_t req_;
    live_avi_recorder recorder_;
    saving_watch watch_;
    std::atomic<int> changes_{0};
};

TEST_F(watched_saving, a_deleted_folder_is_found_and_told) {
    fs::remove_all(dir_ / "saves");
    ASSERT_TRUE(reported(trouble::deleted));
    EXPECT_GT(changes_.load(), 0);
    EXPECT_TRUE(live_save::ends_saving(watch_.report(0).what));
    EXPECT_EQ(watch_.report(0).path, "");
}

TEST_F(watched_saving, a_renamed_folder_is_told_and_the_saving_goes_on_there) {
    fs::rename(dir_ / "saves", dir_ / "moved");
    ASSERT_TRUE(reported(trouble::moved));
    EXPECT_GT(changes_.load(), 0);
    EXPECT_EQ(watch_.report(0).path, dir_ / "moved/" + working);
    for (std::uint32_t s = 1; s < 4; ++s) {
        watch_.note_picture(0);
        write_second(recorder_, base_gmt + s);
    }
    watch_.look();
    EXPECT_EQ(watch_.report(0).what, trouble::moved) << "its file grows where it is";
    EXPECT_FALSE(live_save::ends_saving(trouble::moved));
}

// A save folder reached through a symbolic link (a home's folder that is a link to a shared one): while
// nothing moves, the saving is not told as moved and its file keeps the person's own path; a rename of the
// link's target is told, with where the file is now.
struct link_case {
    const char* name;
    bool target_renamed;
    trouble told;
    const char* folder_after; // the file's folder then, under the test's own
};

void PrintTo(const link_case& c, std::ostream* out) {
    *out << c.name;
}

class saving_through_a_link : public watched_saving, public ::testing::WithParamInterface<link_case> {
protected:
    void SetUp() override {
        fs::create_directory(dir_ / "shared");
        fs::create_directory_symlink(dir_ / "shared", dir_ / "link");
        start(dir_ / "link");
    }
};

TEST_P(saving_through_a_link, is_told_as_moved_only_when_it_moved) {
    const link_case& c = GetParam();
    if (c.target_renamed) {
        fs::rename(dir_ / "shared", dir_ / "moved");
        ASSERT_TRUE(reported(trouble::moved));
    }
    for (std::uint32_t s = 1; s < 4; ++s) {
        watch_.note_picture(0);
        write_second(recorder_, base_gmt + s);
        watch_.look();
    }
    EXPECT_EQ(watch_.report(0).what, c.told);
    EXPECT_EQ(watch_.report(0).path, dir_ / c.folder_after + working);
}

const link_case link_cases[] = {
    {"nothing_moved", false, trouble::none, "link/"},
    {"target_renamed", true, trouble::moved, "moved/"},
};

INSTANTIATE_TEST_SUITE_P(table, saving_through_a_link, ::testing::ValuesIn(link_cases),
                         [](const ::testing::TestParamInfo<link_case>& i) {
                             return std::string(i.param.name);
                         });

// The camera's pictures come, its file does not grow: after the bound, it is told as not written, since
// the file's last growth; once the file grows again, it is not.
TEST_F(watched_saving, pictures_that_come_and_are_not_written_are_told) {
    const auto started = std::chrono::steady_clock::now();
    const bool found = test_support::wait_until(
        [&] {
            watch_.note_picture(0);
            return watch_.report(0).what == trouble::not_written;
        },
        30s);
    ASSERT_TRUE(found);
    EXPECT_GE(std::chrono::steady_clock::now() - started, saving_watch::not_written_after);
    EXPECT_GT(changes_.load(), 0);
    EXPECT_FALSE(live_save::ends_saving(trouble::not_written));
    write_second(recorder_, base_gmt + 1);
    EXPECT_TRUE(reported(trouble::none)) << "written again";
}

// The recorder library's live backup ends a channel's saving (its notice names only the channel, and may
// come late or not at all): why is read from the files. Two channels' files as the library leaves them.
struct ended_case {
    const char* name;
    enum class file { empty, writing, ended_early } ended, other;
    bool noted; // the library's notice of the first channel came
    bool disk_full;
    trouble told, other_told;
};
using file = ended_case::file;

class library_ends : public ::testing::TestWithParam<ended_case> {};

TEST_P(library_ends, a_channel_and_the_files_tell_why) {
    const ended_case& c = GetParam();
    test_support::temp_folder dir("library_ends");
    const std::string folder = dir.path() + "/";
    std::array<held_file, saving_watch::channel_count> held;
    avi_backup::channel_file files[2];
    const ended_case::file how[2] = {c.ended, c.other};
    for (int ch = 0; ch < 2; ++ch) {
        held[static_cast<std::size_t>(ch)] = take(folder, "LIVEBACKUP_D00_C0" + std::to_string(ch) + ".avi");
        if (how[ch] == file::empty)
            continue;
        ASSERT_TRUE(files[ch].open(held[static_cast<std::size_t>(ch)].taken_path(), 4, false, {13, 0}));
        frame f = video(ch, 1, 704, 480, base_gmt, 0, 4000);
        std::vector<BYTE> sample(24 + f.payload.size());
        files[ch].write(1, sample.data(), sample.size());
        if (how[ch] == file::ended_early)
            files[ch].closeSigned(true);
    }
    saving_watch watch;
    watch.start(std::move(held), {}, [&](const std::string&) { return c.disk_full; });
    if (c.noted)
        watch.note_ended(0);
    // A file found ended while another is still written is judged at the look after (a lost connection
    // ends them one after the other): two looks, as the watch's thread takes them.
    watch.look();
    watch.look();
    EXPECT_EQ(watch.report(0).what, c.told);
    EXPECT_EQ(watch.report(1).what, c.other_told);
    watch.stop();
    for (avi_backup::channel_file& f : files)
        if (f.is_open())
            f.closeSigned();
    watch.release(false);
}

const ended_case ended_cases[] = {
    {"its_own_file_failed", file::ended_early, file::writing, true, false, trouble::write_failed,
     trouble::none},
    {"its_own_file_failed_untold", file::ended_early, file::writing, false, false, trouble::write_failed,
     trouble::none},
    {"its_file_never_made", file::empty, file::writing, true, false, trouble::not_created, trouble::none},
    {"no_file_made_at_all", file::empty, file::empty, true, false, trouble::not_created, trouble::none},
    {"every_file_ended_on_a_full_disk", file::ended_early, file::ended_early, true, true, trouble::disk_full,
     trouble::disk_full},
    // The library's own connection ended them all, with room left: its reconnection tells that.
    {"every_file_ended_with_room", file::ended_early, file::ended_early, true, false, trouble::none,
     trouble::none},
};

INSTANTIATE_TEST_SUITE_P(table, library_ends, ::testing::ValuesIn(ended_cases),
                         [](const ::testing::TestParamInfo<ended_case>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
