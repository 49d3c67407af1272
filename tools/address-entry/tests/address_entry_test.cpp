// The address book entry that scripts/run gives the simulated recorder: added once, kept while it
// is there, moved to the port of a later run, and never written over a file it cannot read; the tool
// itself against books it cannot read (a pipe, a huge sparse file, a book cut in half).
#include "address_entry.h"

#include "test_support/child_process.h"
#include "test_support/file_contents.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "viewer_settings/client_settings.h"
#include "viewer_settings/setup_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class address_entry_test : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1); // the password key's folder
        entry_.module_folder = home_.path() + "/";
        entry_.name = u"Simulated recorder";
        entry_.host = u"127.0.0.1";
        entry_.port = 40001;
        entry_.user = u"admin";
        entry_.password = u"1234";
        entry_.cameras = 16;
    }
    std::vector<_GROUP_INFO> groups() const {
        client_settings settings{};
        std::vector<_GROUP_INFO> read;
        EXPECT_EQ(viewer::load_setup_file(viewer::setup_file_path(entry_.module_folder), settings, &read),
                  viewer::setup_read::whole);
        return read;
    }
    container::entry_outcome ensure() {
        error_.clear();
        return container::ensure_recorder_entry(entry_, error_);
    }

    test_support::temp_folder home_{"address_entry"};
    container::recorder_entry entry_;
    std::string error_;
};

TEST_F(address_entry_test, AddsOnceKeepsItAndFollowsANewPort) {
    ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    auto book = groups();
    ASSERT_EQ(book.size(), 1u);
    ASSERT_EQ(book[0].dvrs.size(), 1u);
    EXPECT_EQ(book[0].name, u"Simulated recorder");
    EXPECT_EQ(book[0].dvrs[0].port, 40001);
    EXPECT_EQ(book[0].dvrs[0].password, u"1234") << "stored protected, read back whole";
    EXPECT_EQ(book[0].camera_map[15].camera, 16);

    EXPECT_EQ(ensure(), container::entry_outcome::present);
    EXPECT_EQ(groups().size(), 1u);

    entry_.port = 40002; // the next run's port
    EXPECT_EQ(ensure(), container::entry_outcome::updated) << error_;
    book = groups();
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].dvrs[0].port, 40002);
}

// Two recorders in one group, as the end-to-end tests connect them: the second joins the first's group,
// its cameras on the wall positions after the first's; a later run moves each to its new port.
TEST_F(address_entry_test, RecordersJoinAGroupOnTheNextFreePositions) {
    entry_.group = u"Pair";
    entry_.cameras = 4;
    const struct {
        const char16_t* name;
        LONG port;
    } recorders[] = {{u"North", 40001}, {u"South", 40003}};
    for (const auto& r : recorders) {
        entry_.name = r.name;
        entry_.port = r.port;
        ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    }
    auto book = groups();
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].name, u"Pair");
    ASSERT_EQ(book[0].dvrs.size(), 2u);
    for (SHORT d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(book[0].dvrs[d].name, recorders[d].name);
        EXPECT_EQ(book[0].dvrs[d].port, recorders[d].port);
        EXPECT_EQ(book[0].dvrs[d].password, u"1234");
        EXPECT_EQ(book[0].dvrs[d].retry_count, 3) << "made as the address book makes a recorder";
        for (SHORT c = 1; c <= 4; ++c) {
            const std::size_t p = static_cast<std::size_t>(4 * d + c - 1);
            EXPECT_EQ(book[0].camera_map[p].dvr, d) << p;
            EXPECT_EQ(book[0].camera_map[p].camera, c) << p;
            EXPECT_EQ(book[0].dvrs[d].cameras[p], c) << p;
        }
    }
    EXPECT_LE(book[0].camera_map[8].camera, 0) << "nothing after the second recorder's cameras";

    entry_.port = 40005; // South's port of the next run
    EXPECT_EQ(ensure(), container::entry_outcome::updated) << error_;
    book = groups();
    ASSERT_EQ(book.size(), 1u);
    ASSERT_EQ(book[0].dvrs.size(), 2u);
    EXPECT_EQ(book[0].dvrs[0].port, 40001);
    EXPECT_EQ(book[0].dvrs[1].port, 40005);
}

// The file lies beside the programs for every user: a new one names no save folder, so nothing in it
// points into the home of whoever made it.
TEST_F(address_entry_test, ANewFileHoldsNoUsersFolder) {
    const std::string home = home_ / "maker";
    ::setenv("HOME", home.c_str(), 1);
    ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    client_settings settings{};
    std::vector<_GROUP_INFO> read;
    ASSERT_EQ(viewer::load_setup_file(viewer::setup_file_path(entry_.module_folder), settings, &read),
              viewer::setup_read::whole);
    EXPECT_EQ(settings.save_folder[0], 0);
    const std::string bytes = home_.contents("setup.bin");
    std::string home_units; // the home folder as the file would hold it, UTF-16 little-endian
    for (const char c : home)
        home_units += std::string{c, '\0'};
    EXPECT_EQ(bytes.find(home_units), std::string::npos);
    EXPECT_EQ(bytes.find(home), std::string::npos);
    EXPECT_EQ(settings.video_output, 1) << "the other settings keep the viewer's defaults";
    EXPECT_EQ(settings.osd_title, 1);
}

// An administrator gives every user one shared save folder (its name bytes, not always UTF-8): the file
// names it, also when the recorder was there already, and its recorder and password stay as they were.
TEST_F(address_entry_test, AnAdministratorsSaveFolderIsNamedForEveryUser) {
    ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    entry_.save_folder = home_ / "shared_\xFF/";
    EXPECT_EQ(ensure(), container::entry_outcome::present) << error_;
    client_settings settings{};
    std::vector<_GROUP_INFO> read;
    ASSERT_EQ(viewer::load_setup_file(viewer::setup_file_path(entry_.module_folder), settings, &read),
              viewer::setup_read::whole);
    EXPECT_EQ(viewer::save_folder_bytes(settings), entry_.save_folder);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].dvrs.size(), 1u);
    EXPECT_EQ(read[0].dvrs[0].password, u"1234");
}

TEST_F(address_entry_test, LeavesAFileItCannotReadAndRefusesAnEntryWithoutPassword) {
    home_.put("setup.bin", "not a setup file");
    EXPECT_EQ(ensure(), container::entry_outcome::failed);
    EXPECT_NE(error_.find("left as it is"), std::string::npos) << error_;
    std::ifstream in(home_ / "setup.bin");
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "not a setup file");

    std::remove((home_ / "setup.bin").c_str());
    entry_.password.clear();
    EXPECT_EQ(ensure(), container::entry_outcome::failed);
}

// The file of the folder told is every user's: readable by all the programs' users. Without a folder
// the entry goes into this user's own setup.bin, for them alone, which starts from the programs' book
// when the user has none yet; the programs' book stays as it was.
TEST_F(address_entry_test, TheFolderToldIsEveryUsersAndTheUsersOwnIsTheirs) {
    ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    struct stat st {};
    ASSERT_EQ(::stat(viewer::setup_file_path(entry_.module_folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    const std::string shared = home_.contents("setup.bin");

    entry_.programs_folder = entry_.module_folder;
    entry_.module_folder.clear();
    entry_.name = u"Own recorder";
    entry_.port = 40003;
    ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    EXPECT_EQ(home_.contents("setup.bin"), shared);
    ASSERT_EQ(::stat(viewer::user_setup_file_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    client_settings settings{};
    std::vector<_GROUP_INFO> own;
    ASSERT_EQ(viewer::load_setup_file(viewer::user_setup_file_path(), settings, &own),
              viewer::setup_read::whole);
    ASSERT_EQ(own.size(), 2u) << "the programs' group, then the user's";
    EXPECT_EQ(own[0].name, u"Simulated recorder");
    EXPECT_EQ(own[1].name, u"Own recorder");
    // The positions after a new group's cameras are free for a recorder a person adds in Local Setup.
    EXPECT_EQ(own[1].camera_map[15].camera, 16);
    EXPECT_EQ(own[1].camera_map[16].dvr, -1);
    EXPECT_EQ(own[1].camera_map[16].camera, -1);
}

// A recorder the entry makes is made as Local Setup's ADD makes one: every event kind told, the audio out
// and the alarm output on; in a group of its own and added to a group alike.
TEST_F(address_entry_test, ARecorderIsMadeAsLocalSetupsAddMakesIt) {
    ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    entry_.group = u"Simulated recorder";
    entry_.name = u"Second";
    entry_.port = 40003;
    entry_.cameras = 4;
    ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    const auto book = groups();
    ASSERT_EQ(book.size(), 1u);
    ASSERT_EQ(book[0].dvrs.size(), 2u);
    for (const _DVR_INFO& d : book[0].dvrs) {
        SCOPED_TRACE(std::string(d.name.begin(), d.name.end()));
        EXPECT_EQ(d.event_system, 1);
        EXPECT_EQ(d.event_alarm, 1);
        EXPECT_EQ(d.event_video, 1);
        EXPECT_EQ(d.event_record, 1);
        EXPECT_EQ(d.audio_out, 1);
        EXPECT_EQ(d.alarm_out, 1);
        EXPECT_EQ(d.monitor_audio, 0);
        EXPECT_EQ(d.retry_count, 3);
    }
}

// A recorder the book holds takes the password given: the administrator's entry in the programs' book,
// whose password this user cannot read, gets this user's password in their own book, and the programs'
// book stays as it was. The same password again changes nothing.
TEST_F(address_entry_test, ARecorderTheBookHoldsTakesThePasswordGiven) {
    ::setenv("XDG_CONFIG_HOME", (home_ / "admin").c_str(), 1);
    ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
    const std::string shared = home_.contents("setup.bin");

    ::setenv("XDG_CONFIG_HOME", (home_ / "user").c_str(), 1); // another user: another key
    entry_.programs_folder = entry_.module_folder;
    entry_.module_folder.clear();
    entry_.password = u"5678";
    const auto own = [] {
        client_settings settings{};
        std::vector<_GROUP_INFO> read;
        EXPECT_EQ(viewer::load_setup_file(viewer::user_setup_file_path(), settings, &read),
                  viewer::setup_read::whole);
        return read;
    };
    ASSERT_EQ(ensure(), container::entry_outcome::password_set) << error_;
    auto book = own();
    ASSERT_EQ(book.size(), 1u);
    ASSERT_EQ(book[0].dvrs.size(), 1u);
    EXPECT_EQ(book[0].dvrs[0].password, u"5678");
    EXPECT_TRUE(book[0].dvrs[0].unopened_password.empty());
    EXPECT_EQ(book[0].dvrs[0].port, 40001);
    EXPECT_EQ(home_.contents("setup.bin"), shared) << "the programs' book is the administrator's";

    const std::string before = read_file(viewer::user_setup_file_path());
    EXPECT_EQ(ensure(), container::entry_outcome::present);
    EXPECT_EQ(read_file(viewer::user_setup_file_path()), before);
    entry_.password = u"2468";
    EXPECT_EQ(ensure(), container::entry_outcome::password_set) << error_;
    EXPECT_EQ(own()[0].dvrs[0].password, u"2468");
    EXPECT_EQ(own().size(), 1u) << "no second entry";
}

// What stands at a path, as far as a program could change it: its kind, size, blocks, time and bytes.
struct file_look {
    mode_t kind = 0;
    off_t size = 0;
    blkcnt_t blocks = 0;
    timespec changed{};
    std::string head; // the first bytes of a regular file
    bool operator==(const file_look& o) const {
        return kind == o.kind && size == o.size && blocks == o.blocks && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec && head == o.head;
    }
};

file_look look_at(const std::string& path) {
    file_look l;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return l;
    l.kind = st.st_mode & S_IFMT;
    l.size = st.st_size;
    l.blocks = st.st_blocks;
    l.changed = st.st_mtim;
    l.head = test_support::read_file_start(path);
    return l;
}

// The tool as an administrator runs it for the programs' folder, against an address book it cannot
// read: it ends, names the file and says why on its standard error, fails, and leaves the file as it
// was. A pipe would hold a reader for good, a huge sparse file would be read into memory whole, and a
// book cut in half would be written back with what could be read.
TEST_F(address_entry_test, TheToolRefusesABookItCannotReadAndLeavesItAsItWas) {
    const std::string book = home_ / "setup.bin";
    const struct {
        const char* name;
        std::function<void()> make;
        const char* says;
    } rows[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(book.c_str(), 0644), 0); }, "no regular file"},
        {"a huge sparse file",
         [&] {
             std::ofstream(book, std::ios::binary) << "";
             ASSERT_EQ(::truncate(book.c_str(), off_t{512} << 20), 0);
         },
         "larger than an address book can be"},
        {"a book cut in half",
         [&] {
             entry_.group = u"Site";
             for (const char16_t* name : {u"North", u"South", u"East"}) {
                 entry_.name = name;
                 ++entry_.port;
                 ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
             }
             const std::string whole = home_.contents("setup.bin");
             home_.put("setup.bin", whole.substr(0, whole.size() / 2));
         },
         "is damaged: the groups after the damage could not be read"},
        {"a book whose group count lost a group",
         [&] {
             for (const char16_t* group : {u"Site", u"Yard"}) {
                 entry_.group = group;
                 entry_.name = u"Gate";
                 ++entry_.port;
                 ASSERT_EQ(ensure(), container::entry_outcome::added) << error_;
             }
             std::string damaged = home_.contents("setup.bin");
             const std::size_t count_at = 2 + 6 + sizeof(client_settings); // after the version and settings
             ASSERT_EQ(damaged.at(count_at), 2);
             damaged[count_at] = 1;
             home_.put("setup.bin", damaged);
         },
         "is damaged: the groups after the damage could not be read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(book.c_str());
        ASSERT_NO_FATAL_FAILURE(row.make());
        const file_look before = look_at(book);
        test_support::child_options o = test_support::environment_options(
            {"XDG_CONFIG_HOME=" + home_ / "config"}, {}, home_ / "tool.err");
        o.input = "1234\n";
        int status = -2;
        test_support::run_program({ADDRESS_ENTRY, "--folder", home_.path(), "--name", "Added", "--host",
                                   "127.0.0.1", "--port", "40100"},
                                  o, &status, std::chrono::seconds(60));
        const std::string said = home_.contents("tool.err");
        EXPECT_EQ(status, 1) << "ended with a failure, not killed (-1) or done (0): " << said;
        EXPECT_NE(said.find("durvel-address-entry: The address book " + book), std::string::npos) << said;
        EXPECT_NE(said.find(row.says), std::string::npos) << said;
        EXPECT_NE(said.find("left as it is"), std::string::npos) << said;
        EXPECT_TRUE(look_at(book) == before) << "the file is left as it was";
    }
}

} // namespace
