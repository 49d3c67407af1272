#include "viewer_settings/password_protect.h"
#include "viewer_settings/setup_file.h"

#include "test_folder.h"
#include "win/strconv.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds setup.bin bytes by hand, independently of the writer.
class bin_builder {
public:
    bin_builder& u16(unsigned v) {
        out_.push_back(static_cast<char>(v & 0xFF));
        out_.push_back(static_cast<char>((v >> 8) & 0xFF));
        return *this;
    }
    bin_builder& i32(int v) {
        auto const u = static_cast<unsigned>(v);
        return u16(u & 0xFFFF).u16(u >> 16);
    }
    bin_builder& text(std::u16string_view t) {
        u16(static_cast<unsigned>(t.size() * 2));
        for (char16_t c : t)
            u16(c);
        return *this;
    }
    bin_builder& raw(const void* p, std::size_t n) {
        out_.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::size_t size() const { return out_.size(); }
    const std::string& str() const { return out_; }

private:
    std::string out_;
};

client_settings sample_settings() {
    client_settings s{};
    viewer::set_client_defaults(s, 0);
    s.osd_date = 0;
    s.video_output = 2;
    s.sequence_interval = 5;
    s.alarm_popup = 3;
    s.quality_improve = 1;
    viewer::store_text(s.save_folder, viewer::save_folder_units, u"/srv/video/");
    return s;
}

void add_recorder(bin_builder& b, std::u16string_view host, int port, std::u16string_view name,
                  std::u16string_view password, int first_value) {
    b.text(host).i32(port).text(name).text(u"admin").text(password);
    unsigned char cams[64] = {};
    for (int i = 0; i < 4; ++i)
        cams[i] = static_cast<unsigned char>(i + 1);
    b.raw(cams, sizeof cams);
    for (int i = 0; i < 10; ++i)
        b.i32(first_value + i);
}

void add_group_head(bin_builder& b, std::u16string_view name, unsigned recorders) {
    b.text(name);
    for (int p = 0; p < 64; ++p)
        b.u16(p < 4 ? 0 : 0xFFFF).u16(p < 4 ? static_cast<unsigned>(p + 1) : 0xFFFF);
    b.u16(recorders);
}

// Where each record of the fixture ends, for the damaged-file table.
struct fixture {
    std::string bytes;
    std::vector<std::size_t> boundaries;
    std::size_t inside_text = 0;
};

fixture hand_built(std::u16string_view password = u"") {
    fixture f;
    bin_builder b;
    b.text(u"2.7");
    f.boundaries.push_back(b.size());
    client_settings const s = sample_settings();
    b.raw(&s, sizeof s);
    f.boundaries.push_back(b.size());
    b.u16(2);
    f.boundaries.push_back(b.size());
    add_group_head(b, u"Front door", 2);
    f.boundaries.push_back(b.size());
    add_recorder(b, u"192.168.0.10", 9000, u"Gate", password, 1);
    f.boundaries.push_back(b.size());
    f.inside_text = b.size() + 5; // inside the host text of the next recorder
    add_recorder(b, u"recorder.local", 554, u"Yard", u"", 100);
    f.boundaries.push_back(b.size());
    add_group_head(b, u"Empty", 0);
    f.bytes = b.str();
    return f;
}

using SetupFileTest = TempFolderTest;

// One group "G" with a recorder of each password.
std::vector<_GROUP_INFO> group_of_passwords(std::initializer_list<std::u16string> passwords) {
    std::vector<_GROUP_INFO> groups(1);
    groups[0].name = u"G";
    for (auto const& pw : passwords) {
        _DVR_INFO d;
        d.host = u"h";
        d.password = pw;
        groups[0].dvrs.push_back(d);
    }
    return groups;
}

TEST_F(SetupFileTest, RoundTripIsByteExact) {
    fixture const f = hand_built();
    put("setup.bin", f.bytes);
    client_settings settings{};
    viewer::set_client_defaults(settings, 0);
    std::vector<_GROUP_INFO> groups;
    ASSERT_EQ(viewer::load_setup_file(folder_ + "setup.bin", settings, &groups), viewer::setup_read::whole);

    client_settings const expected = sample_settings();
    EXPECT_EQ(std::memcmp(&settings, &expected, sizeof settings), 0);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, u"Front door");
    EXPECT_EQ(groups[0].camera_map[3].camera, 4);
    EXPECT_EQ(groups[0].camera_map[4].dvr, -1);
    ASSERT_EQ(groups[0].dvrs.size(), 2u);
    EXPECT_EQ(groups[0].dvrs[1].host, u"recorder.local");
    EXPECT_EQ(groups[0].dvrs[1].port, 554);
    EXPECT_EQ(groups[0].dvrs[1].spare, 100);
    EXPECT_EQ(groups[0].dvrs[1].stream_kind, 109);
    EXPECT_TRUE(groups[1].dvrs.empty());

    ASSERT_TRUE(viewer::save_setup_file(folder_ + "out.bin", settings, &groups));
    EXPECT_EQ(contents("out.bin"), f.bytes);
    struct stat st {};
    ASSERT_EQ(stat((dir_ / "out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SetupFileTest, OtherVersionIsIgnoredWhole) {
    std::string bytes = hand_built().bytes;
    bytes[4] = '6'; // "2.6"
    put("setup.bin", bytes);
    client_settings settings{};
    viewer::set_client_defaults(settings, 0);
    client_settings const defaults = settings;
    std::vector<_GROUP_INFO> groups(1);
    groups[0].name = u"kept";
    EXPECT_EQ(viewer::load_setup_file(folder_ + "setup.bin", settings, &groups),
              viewer::setup_read::other_version);
    EXPECT_EQ(std::memcmp(&settings, &defaults, sizeof settings), 0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, u"kept");
    EXPECT_EQ(viewer::load_setup_file(folder_ + "none.bin", settings, &groups), viewer::setup_read::missing);
}

// The backup player's read: the save folder of what the viewer wrote, of another version's file
// too, and nothing from a file too short to hold the field.
TEST_F(SetupFileTest, SaveFolderReadsTheSettingsBlockOfAnyVersion) {
    client_settings settings = sample_settings();
    viewer::store_text(settings.client_password, viewer::client_password_units, u"secret");
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "saved.bin", settings, nullptr));
    EXPECT_EQ(viewer::read_save_folder(folder_ + "saved.bin"), u"/srv/video/");

    std::string other = hand_built().bytes;
    other[4] = '6'; // "2.6": parse_setup would ignore it, the player still takes the folder
    put("other.bin", other);
    EXPECT_EQ(viewer::read_save_folder(folder_ + "other.bin"), u"/srv/video/");

    std::string const whole = hand_built().bytes;
    std::size_t const folder_end =
        2 + 6 + offsetof(client_settings, save_folder) + sizeof settings.save_folder;
    put("short.bin", whole.substr(0, folder_end - 1));
    EXPECT_EQ(viewer::read_save_folder(folder_ + "short.bin"), u"");
    put("exact.bin", whole.substr(0, folder_end));
    EXPECT_EQ(viewer::read_save_folder(folder_ + "exact.bin"), u"/srv/video/");
    EXPECT_EQ(viewer::read_save_folder(folder_ + "none.bin"), u"");
}

TEST_F(SetupFileTest, ZeroGroupsEmptiesTheBookAndAppliesSettings) {
    bin_builder b;
    client_settings const s = sample_settings();
    b.text(u"2.7").raw(&s, sizeof s).u16(0);
    client_settings settings{};
    std::vector<_GROUP_INFO> groups(3);
    EXPECT_EQ(viewer::parse_setup(b.str(), settings, &groups), viewer::setup_read::whole);
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(settings.video_output, 2);
}

TEST_F(SetupFileTest, DamagedFilesKeepWhatWasWhole) {
    fixture const f = hand_built();
    struct expectation {
        std::size_t cut;
        bool settings_applied;
        std::size_t groups;
        std::size_t first_group_dvrs;
    };
    std::vector<expectation> const cases = {
        {1, false, 0, 0},
        {f.boundaries[0], false, 0, 0},
        {f.boundaries[0] + 100, false, 0, 0},
        {f.boundaries[1], true, 0, 0},
        {f.boundaries[1] + 1, true, 0, 0},
        {f.boundaries[2], true, 0, 0},
        {f.boundaries[2] + 7, true, 0, 0},
        {f.boundaries[3], true, 1, 0},
        {f.boundaries[4], true, 1, 1},
        {f.inside_text, true, 1, 1},
        {f.boundaries[5], true, 1, 2},
        {f.bytes.size() - 1, true, 1, 2},
        {f.bytes.size(), true, 2, 2},
    };
    for (auto const& c : cases) {
        client_settings settings{};
        viewer::set_client_defaults(settings, 0);
        std::vector<_GROUP_INFO> groups;
        // An exact-size heap copy lets the sanitizer catch any read past the end.
        auto const cut = std::make_unique<char[]>(c.cut);
        std::memcpy(cut.get(), f.bytes.data(), c.cut);
        auto const r = viewer::parse_setup(std::string_view(cut.get(), c.cut), settings, &groups);
        EXPECT_EQ(r == viewer::setup_read::whole, c.cut == f.bytes.size() || c.cut == f.boundaries[1])
            << c.cut;
        EXPECT_EQ(settings.video_output == 2, c.settings_applied) << c.cut;
        ASSERT_EQ(groups.size(), c.groups) << c.cut;
        if (c.groups > 0) {
            EXPECT_EQ(groups[0].dvrs.size(), c.first_group_dvrs) << c.cut;
            EXPECT_EQ(groups[0].name, u"Front door");
        }
    }
}

TEST_F(SetupFileTest, OverLongTextsKeepWhatFitsAndCountsCannotOverrun) {
    client_settings const s = sample_settings();
    bin_builder b;
    b.text(u"2.7").raw(&s, sizeof s).u16(1);
    add_group_head(b, std::u16string(150, u'n'), 1);
    add_recorder(b, std::u16string(u"host\0hidden", 11), 1, u"r", u"", 0);
    client_settings settings{};
    std::vector<_GROUP_INFO> groups;
    ASSERT_EQ(viewer::parse_setup(b.str(), settings, &groups), viewer::setup_read::whole);
    EXPECT_EQ(groups.at(0).name, std::u16string(99, u'n'));
    EXPECT_EQ(groups.at(0).dvrs.at(0).host, u"host");

    // Counts far beyond the data end the reading at the data.
    bin_builder huge;
    huge.text(u"2.7").raw(&s, sizeof s).u16(0xFFFF);
    add_group_head(huge, u"g", 0xFFFF);
    huge.u16(0xFFFF);
    EXPECT_EQ(viewer::parse_setup(huge.str(), settings, &groups), viewer::setup_read::cut_short);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].dvrs.empty());
}

TEST_F(SetupFileTest, PasswordsAreStoredProtectedAndLoadBack) {
    client_settings settings = sample_settings();
    viewer::store_text(settings.client_password, viewer::client_password_units, u"LocalSecret");
    std::vector<_GROUP_INFO> groups = group_of_passwords({u"RecorderSecret", u"\u00e9\u00e8Secret", u""});
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "setup.bin", settings, &groups));
    std::string const file = contents("setup.bin");
    for (std::u16string_view clear : {u"LocalSecret", u"RecorderSecret", u"Secret"}) {
        std::string const bytes(reinterpret_cast<const char*>(clear.data()), clear.size() * 2);
        EXPECT_EQ(file.find(bytes), std::string::npos);
    }
    EXPECT_TRUE(viewer::is_hashed_client_password(settings.client_password));

    client_settings loaded{};
    std::vector<_GROUP_INFO> back;
    ASSERT_EQ(viewer::load_setup_file(folder_ + "setup.bin", loaded, &back), viewer::setup_read::whole);
    EXPECT_EQ(back, groups);
    EXPECT_TRUE(viewer::verify_client_password(loaded.client_password, u"LocalSecret"));
    EXPECT_FALSE(viewer::verify_client_password(loaded.client_password, u"localsecret"));

    // Without the key the passwords cannot be opened and are asked for again.
    std::filesystem::remove(viewer::secret_key_path());
    ASSERT_EQ(viewer::load_setup_file(folder_ + "setup.bin", loaded, &back), viewer::setup_read::whole);
    EXPECT_EQ(back.at(0).dvrs.at(0).password, u"");
}

// Each password field holds the protected form's raw bytes: its length, then "$ag2$", nonce, tag
// and ciphertext; the longest password the recorders take has room to spare.
TEST_F(SetupFileTest, PasswordFieldsHoldTheRawProtectedForm) {
    client_settings settings = sample_settings();
    std::vector<_GROUP_INFO> groups =
        group_of_passwords({u"RecorderSecret", std::u16string(15, u'\u00e9') + u"x"});
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "setup.bin", settings, &groups));
    std::string const file = contents("setup.bin");
    std::string const old_marker(reinterpret_cast<const char*>(u"$ag1$"), 10);
    EXPECT_EQ(file.find(old_marker), std::string::npos) << "no base64 text";
    std::size_t at = 0;
    int fields = 0;
    while ((at = file.find("$ag2$", at)) != std::string::npos) {
        ASSERT_GE(at, 2u);
        EXPECT_EQ(static_cast<unsigned char>(file[at - 2]) | static_cast<unsigned char>(file[at - 1]) << 8,
                  65);
        ++fields;
        at += 65;
    }
    EXPECT_EQ(fields, 2);
    std::vector<_GROUP_INFO> back;
    ASSERT_EQ(viewer::load_setup_file(folder_ + "setup.bin", settings, &back), viewer::setup_read::whole);
    EXPECT_EQ(back, groups);

    // Web mode keeps the protected fields byte for byte.
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "setup.bin", settings, nullptr));
    EXPECT_EQ(contents("setup.bin"), file);
}

// Without a key no password can be protected: the save fails and leaves the old file, instead of
// writing the recorders with empty passwords.
TEST_F(SetupFileTest, ASaveThatCannotProtectAPasswordFailsAndKeepsTheOldFile) {
    fixture const f = hand_built(u"plainpw");
    put("setup.bin", f.bytes);
    put("not-a-folder", "x");
    setenv("XDG_CONFIG_HOME", (dir_ / "not-a-folder" / "xdg").c_str(), 1);
    client_settings settings = sample_settings();
    std::vector<_GROUP_INFO> groups(1);
    groups[0].dvrs.resize(1);
    groups[0].dvrs[0].password = u"RecorderSecret";
    EXPECT_EQ(viewer::save_setup_file(folder_ + "setup.bin", settings, &groups).result,
              viewer::setup_saved::outcome::no_key);
    EXPECT_EQ(contents("setup.bin"), f.bytes);
    // Web mode would have to protect the old plain entry too.
    EXPECT_FALSE(viewer::save_setup_file(folder_ + "setup.bin", settings, nullptr));
    EXPECT_EQ(contents("setup.bin"), f.bytes);
    // Recorders without a password need no key.
    groups[0].dvrs[0].password.clear();
    EXPECT_TRUE(viewer::save_setup_file(folder_ + "setup.bin", settings, &groups));
}

TEST_F(SetupFileTest, LegacyPlainEntriesAreReadAndWrittenBackProtected) {
    fixture const f = hand_built(u"plainpw");
    put("setup.bin", f.bytes);
    client_settings settings{};
    std::vector<_GROUP_INFO> groups;
    ASSERT_EQ(viewer::load_setup_file(folder_ + "setup.bin", settings, &groups), viewer::setup_read::whole);
    EXPECT_EQ(groups.at(0).dvrs.at(0).password, u"plainpw");
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "setup.bin", settings, &groups));
    std::string const plain(reinterpret_cast<const char*>(u"plainpw"), 14);
    EXPECT_EQ(contents("setup.bin").find(plain), std::string::npos);
    std::vector<_GROUP_INFO> back;
    viewer::load_setup_file(folder_ + "setup.bin", settings, &back);
    EXPECT_EQ(back, groups);
}

TEST_F(SetupFileTest, WebModeReadsSettingsOnlyAndKeepsTheBookOnSave) {
    fixture const f = hand_built(u"plainpw");
    put("setup.bin", f.bytes);

    std::vector<_GROUP_INFO> groups;
    viewer::web_connect_info info{u"web.host", 8080, u"viewer", u"webpw", 16};
    viewer::build_web_group(groups, info);
    client_settings settings{};
    ASSERT_EQ(viewer::load_setup_file(folder_ + "setup.bin", settings, nullptr), viewer::setup_read::whole);
    EXPECT_EQ(settings.video_output, 2);

    settings.osd_title = 0;
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "setup.bin", settings, nullptr));
    std::string const web_password(reinterpret_cast<const char*>(u"webpw"), 10);
    std::string const old_password(reinterpret_cast<const char*>(u"plainpw"), 14);
    EXPECT_EQ(contents("setup.bin").find(web_password), std::string::npos);
    EXPECT_EQ(contents("setup.bin").find(old_password), std::string::npos);

    // A normal start afterwards finds the saved settings and the old address book.
    client_settings normal{};
    std::vector<_GROUP_INFO> book;
    ASSERT_EQ(viewer::load_setup_file(folder_ + "setup.bin", normal, &book), viewer::setup_read::whole);
    EXPECT_EQ(normal.osd_title, 0);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].dvrs.at(0).password, u"plainpw");
    EXPECT_EQ(book[0].dvrs.at(1).host, u"recorder.local");

    // A file without groups stays without them.
    bin_builder bare;
    bare.text(u"2.7").raw(&settings, sizeof settings);
    put("bare.bin", bare.str());
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "bare.bin", settings, nullptr));
    EXPECT_EQ(contents("bare.bin").size(), bare.size());
}

// Runs `read` to its end, or fails the test when a pipe at `path` holds it: then the pipe is opened
// for writing and closed again until the reads end, so the test ends either way.
template <class Read> void read_with_deadline(const std::string& path, Read read) {
    auto running = std::async(std::launch::async, read);
    if (running.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return;
    ADD_FAILURE() << "the read of " << path << " waits on it";
    while (running.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
}

// Files that are no address book a program could read: a pipe, a folder, a file far larger than any
// book. Each is refused before a byte of it is read (a pipe never holds the reader, a huge file is not
// taken into memory), nothing is applied, the player finds no save folder in
// it, the person is told which file and why, and a web-mode save that keeps the book writes nothing
// over it.
TEST_F(SetupFileTest, WhatIsNoAddressBookIsRefusedUnreadAndLeftAsItIs) {
    const struct {
        const char* name;
        std::function<bool(const std::string&)> make;
        viewer::setup_read read;
        const char* says;
    } rows[] = {
        {"a pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         viewer::setup_read::not_a_file, "no regular file"},
        {"a folder", [](const std::string& p) { return std::filesystem::create_directory(p); },
         viewer::setup_read::not_a_file, "no regular file"},
        {"a huge sparse file",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << "";
             return ::truncate(p.c_str(), off_t{512} << 20) == 0;
         },
         viewer::setup_read::too_large, "larger than an address book can be (16 MiB)"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder_ + "book" + std::to_string(n++);
        ASSERT_TRUE(row.make(path));
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        client_settings settings = sample_settings();
        const client_settings kept = settings;
        std::vector<_GROUP_INFO> groups(1);
        viewer::setup_read read = viewer::setup_read::whole;
        std::u16string folder = u"?";
        viewer::setup_saved saved;
        read_with_deadline(path, [&] {
            read = viewer::load_setup_file(path, settings, &groups);
            folder = viewer::read_save_folder(path);
            client_settings web = sample_settings();
            saved = viewer::save_setup_file(path, web, nullptr);
        });
        EXPECT_EQ(read, row.read);
        EXPECT_EQ(std::memcmp(&settings, &kept, sizeof settings), 0) << "nothing applied";
        EXPECT_EQ(groups.size(), 1u);
        EXPECT_EQ(folder, u"");
        EXPECT_EQ(saved.result, viewer::setup_saved::outcome::book_unread);
        EXPECT_EQ(saved.book, row.read);

        const std::string told = win::u16_to_utf8(viewer::unread_setup_text(path, row.read, 0));
        EXPECT_NE(told.find("The address book " + path + " cannot be read"), std::string::npos) << told;
        EXPECT_NE(told.find(row.says), std::string::npos) << told;
        EXPECT_NE(told.find("The file is left as it is."), std::string::npos) << told;

        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    }
}

// A web-mode save keeps the address book of the file; of a damaged one it would keep only what could
// be read, so it writes nothing and says why, and the file stays byte for byte as it was.
TEST_F(SetupFileTest, AWebModeSaveLeavesADamagedBookAsItWas) {
    fixture const f = hand_built();
    const struct {
        const char* name;
        std::string bytes;
        viewer::setup_read read;
    } rows[] = {
        {"cut inside a recorder", f.bytes.substr(0, f.inside_text), viewer::setup_read::cut_short},
        {"cut in half", f.bytes.substr(0, f.bytes.size() / 2), viewer::setup_read::cut_short},
        {"whose group count lost a group",
         [&] {
             std::string fewer = f.bytes;
             fewer[f.boundaries[1]] = 1;
             return fewer;
         }(),
         viewer::setup_read::cut_short},
        {"of another version",
         [&] {
             std::string other = f.bytes;
             other[4] = '6';
             return other;
         }(),
         viewer::setup_read::other_version},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put("setup.bin", row.bytes);
        client_settings settings = sample_settings();
        settings.osd_title = 0;
        const viewer::setup_saved saved = viewer::save_setup_file(folder_ + "setup.bin", settings, nullptr);
        EXPECT_FALSE(saved);
        EXPECT_EQ(saved.result, viewer::setup_saved::outcome::book_unread);
        EXPECT_EQ(saved.book, row.read);
        EXPECT_EQ(contents("setup.bin"), row.bytes);
    }
}

// A group count that says fewer groups than the book holds (a damaged byte) leaves bytes after the last
// recorder read: the book is damaged, not whole, so the person is told and nothing written back from
// what was read loses the groups after it.
TEST_F(SetupFileTest, BytesAfterTheLastRecorderMakeADamagedBook) {
    fixture const f = hand_built();
    std::string fewer = f.bytes;
    fewer[f.boundaries[1]] = 1;
    put("setup.bin", fewer);
    client_settings settings{};
    std::vector<_GROUP_INFO> groups;
    EXPECT_EQ(viewer::load_setup_file(folder_ + "setup.bin", settings, &groups),
              viewer::setup_read::cut_short);
    ASSERT_EQ(groups.size(), 1u) << "what came before the damage is read";
    EXPECT_EQ(groups[0].dvrs.size(), 2u);
    put("stray.bin", f.bytes + std::string(1, '\0'));
    EXPECT_EQ(viewer::load_setup_file(folder_ + "stray.bin", settings, &groups),
              viewer::setup_read::cut_short);
    EXPECT_EQ(groups.size(), 2u);
}

TEST_F(SetupFileTest, WebGroupLayout) {
    std::vector<_GROUP_INFO> groups(2);
    groups[0].dvrs.resize(3);
    groups[0].dvrs[0].spare = 7;
    groups[0].dvrs[0].stream_kind = 1;
    groups[0].dvrs[0].cameras.fill(9);
    viewer::build_web_group(groups, {u"h", 80, u"u", u"p", 16});
    ASSERT_EQ(groups.size(), 1u);
    auto const& g = groups[0];
    EXPECT_EQ(g.name, u"Web");
    ASSERT_EQ(g.dvrs.size(), 1u);
    auto const& d = g.dvrs[0];
    EXPECT_EQ(d.name, u"WebDVR");
    EXPECT_EQ(d.port, 80);
    EXPECT_EQ(d.spare, 7);
    EXPECT_EQ(d.stream_kind, 1);
    EXPECT_EQ(d.retry_count, 3);
    EXPECT_EQ(d.event_system + d.event_alarm + d.event_video + d.event_record + d.alarm_out + d.audio_out, 6);
    EXPECT_EQ(d.monitor_audio, 0);
    for (int p = 0; p < wall_positions; ++p) {
        EXPECT_EQ(d.cameras[p], p < 16 ? p + 1 : 0);
        EXPECT_EQ(g.camera_map[p].dvr, p < 16 ? 0 : -1);
        EXPECT_EQ(g.camera_map[p].camera, p < 16 ? p + 1 : -1);
    }
    std::vector<_GROUP_INFO> fresh;
    viewer::build_web_group(fresh, {u"h", 80, u"u", u"p", 100});
    EXPECT_EQ(fresh[0].dvrs[0].stream_kind, 0);
    EXPECT_EQ(fresh[0].camera_map[63].camera, 64);
}

TEST_F(SetupFileTest, FailedWriteLeavesTheOldFileWhole) {
    fixture const f = hand_built();
    put("setup.bin", f.bytes);
    client_settings settings = sample_settings();
    std::vector<_GROUP_INFO> groups;

    // A file-size limit below the new file makes the write fail half way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    viewer::setup_saved const saved = viewer::save_setup_file(folder_ + "setup.bin", settings, &groups);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.result, viewer::setup_saved::outcome::not_written);
    EXPECT_EQ(saved.error, EFBIG) << "the system's reason, for the message";
    EXPECT_EQ(contents("setup.bin"), f.bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
              2)
        << "no temporary file is left";
}

// Each user has their own setup.bin in their configuration folder; until they have one, the programs
// read the one beside them.
TEST_F(SetupFileTest, TheFileReadIsTheUsersOwnOnceItExists) {
    EXPECT_EQ(viewer::user_setup_file_path(), (dir_ / "xdg" / "durvel" / "setup.bin").string());
    put("setup.bin", "beside the programs");
    EXPECT_EQ(viewer::setup_file_to_read(folder_), folder_ + "setup.bin");
    std::filesystem::create_directories(dir_ / "xdg" / "durvel");
    // Even a file of the user's that cannot be read is theirs: nobody else's is taken in its place.
    std::ofstream(viewer::user_setup_file_path()) << "damaged";
    EXPECT_EQ(viewer::setup_file_to_read(folder_), viewer::user_setup_file_path());
    // A configuration folder named by a relative path does not count, as the base directory rules say.
    const char* home = getenv("HOME");
    const std::string home_before = home != nullptr ? home : "";
    setenv("XDG_CONFIG_HOME", "relative/xdg", 1);
    setenv("HOME", temp_.path().c_str(), 1);
    EXPECT_EQ(viewer::user_setup_file_path(), folder_ + ".config/durvel/setup.bin");
    if (home != nullptr)
        setenv("HOME", home_before.c_str(), 1);
    else
        unsetenv("HOME");
}

// The user's own file is made with the folder it lies in, for this user alone; a file for every user of
// the programs is written with the mode asked. A save that the file system refuses says why.
TEST_F(SetupFileTest, SavesGoWhereAskedWithTheirModeAndSayWhyTheyFailed) {
    client_settings settings = sample_settings();
    std::vector<_GROUP_INFO> groups = group_of_passwords({u"RecorderSecret"});
    ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
    struct stat st {};
    ASSERT_EQ(stat((dir_ / "xdg" / "durvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(viewer::user_setup_file_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "shared.bin", settings, &groups, 0644));
    ASSERT_EQ(stat((folder_ + "shared.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    viewer::setup_saved saved = viewer::save_setup_file(folder_ + "gone/setup.bin", settings, &groups);
    EXPECT_EQ(saved.result, viewer::setup_saved::outcome::not_written);
    EXPECT_EQ(saved.error, ENOENT);
    put("not-a-folder", "x");
    setenv("XDG_CONFIG_HOME", (dir_ / "not-a-folder").c_str(), 1);
    saved = viewer::save_user_setup_file(settings, nullptr);
    EXPECT_EQ(saved.result, viewer::setup_saved::outcome::not_written);
    EXPECT_EQ(saved.error, ENOTDIR);
}

// A recorder password protected with another account's key (or a key that is gone) is not opened: it is
// never taken for the password, and it is written back as it was, so the entry keeps asking for it
// until the person gives it; once given, it is kept protected with this user's key.
TEST_F(SetupFileTest, APasswordThisUserCannotOpenIsKeptAsStoredUntilGiven) {
    client_settings settings = sample_settings();
    std::vector<_GROUP_INFO> groups = group_of_passwords({u"RecorderSecret"});
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "admin.bin", settings, &groups));

    std::filesystem::create_directory(dir_ / "other");
    setenv("XDG_CONFIG_HOME", (dir_ / "other").c_str(), 1);
    std::vector<_GROUP_INFO> read;
    ASSERT_EQ(viewer::load_setup_file(folder_ + "admin.bin", settings, &read), viewer::setup_read::whole);
    ASSERT_EQ(read.at(0).dvrs.size(), 1u);
    EXPECT_EQ(read[0].dvrs[0].password, u"");
    EXPECT_FALSE(read[0].dvrs[0].unopened_password.empty());
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "mine.bin", settings, &read));
    std::vector<_GROUP_INFO> again;
    ASSERT_EQ(viewer::load_setup_file(folder_ + "mine.bin", settings, &again), viewer::setup_read::whole);
    EXPECT_EQ(again, read) << "still not opened here";

    setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    ASSERT_EQ(viewer::load_setup_file(folder_ + "mine.bin", settings, &again), viewer::setup_read::whole);
    EXPECT_EQ(again.at(0).dvrs.at(0).password, u"RecorderSecret") << "written back as it was";

    setenv("XDG_CONFIG_HOME", (dir_ / "other").c_str(), 1);
    read[0].dvrs[0].password = u"Given";
    ASSERT_TRUE(viewer::save_setup_file(folder_ + "mine.bin", settings, &read));
    ASSERT_EQ(viewer::load_setup_file(folder_ + "mine.bin", settings, &again), viewer::setup_read::whole);
    EXPECT_EQ(again.at(0).dvrs.at(0).password, u"Given");
    EXPECT_TRUE(again[0].dvrs[0].unopened_password.empty());
}

} // namespace
