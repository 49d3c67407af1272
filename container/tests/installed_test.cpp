// The suite as cmake --install lays it out, met by a person who did not install it: the desktop finds
// the programs (launchers in <prefix>/bin, menu entries in <prefix>/share/applications, icons in the
// hicolor theme, all as the freedesktop.org conventions place them), tells the suite's backup files
// from other AVI files by their MIME type (<prefix>/share/mime), and the installed programs run for that
// person from the entries' own commands. When the tests run as root, root installs and the person is
// the account nobody.
#include "test_support/file_contents.h"
#include "test_support/child_process.h"
#include "test_support/other_user.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"
#include "test_support/build_paths.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using test_support::read_file;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The value of a key of a desktop entry's main group; empty when it has none.
std::string entry_value(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// An entry's command line as the desktop runs it: split at spaces, %f given the file (dropped when
// there is none), the other field codes dropped.
std::vector<std::string> entry_command(const std::string& entry, const std::string& file) {
    std::vector<std::string> argv;
    std::istringstream words(entry_value(entry, "Exec"));
    std::string word;
    while (words >> word) {
        if (word == "%f") {
            if (!file.empty())
                argv.push_back(file);
        } else if (word.size() != 2 || word[0] != '%') {
            argv.push_back(word);
        }
    }
    return argv;
}

// One installation for the tests of this program, into a prefix of its own.
class installation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new test_support::temp_folder("durvel_prefix");
        ::chmod(prefix_->path().c_str(), 0755);
        test_support::child_options o;
        o.err_file = *prefix_ / "install.err";
        install_said_ = test_support::run_program(
            {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix_->path() + "/usr"}, o,
            &install_status_, std::chrono::minutes(5));
        install_said_ += read_file(*prefix_ / "install.err");
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(install_status_, 0) << install_said_; }

    static std::string prefix() { return prefix_->path() + "/usr"; }
    static std::string programs() { return prefix() + "/lib/durvel"; }

    static test_support::temp_folder* prefix_;
    static std::string install_said_;
    static int install_status_;
};

test_support::temp_folder* installation::prefix_ = nullptr;
std::string installation::install_said_;
int installation::install_status_ = -1;

TEST_F(installation, puts_launchers_menu_entries_and_icons_where_the_desktop_finds_them) {
    for (const char* launcher : {"durvel", "ostrel"}) {
        SCOPED_TRACE(launcher);
        EXPECT_EQ(mode_of(prefix() + "/bin/" + launcher), 0755u);
    }
    for (const char* folder :
         {"/bin", "/lib/durvel", "/share/applications", "/share/icons/hicolor/48x48/apps"})
        EXPECT_EQ(mode_of(prefix() + folder), 0755u) << folder << ": every user enters it";
    EXPECT_FALSE(fs::exists(programs() + "/setup.bin")) << "no address book is installed";

    ASSERT_TRUE(std::string(DESKTOP_FILE_VALIDATE) != "")
        << "desktop-file-validate is missing: scripts/setup installs desktop-file-utils";
    struct row {
        const char* name;
        const char* exec;
        const char* mime;
    };
    for (const row& r :
         {row{"durvel", "/bin/durvel", ""}, row{"ostrel", "/bin/ostrel %f", "video/x-durvel-backup;"}}) {
        SCOPED_TRACE(r.name);
        const std::string path = prefix() + "/share/applications/" + r.name + ".desktop";
        EXPECT_EQ(mode_of(path), 0644u);
        int status = -1;
        test_support::child_options o;
        o.err_file = *prefix_ / "validate.err";
        const std::string said = test_support::run_program({DESKTOP_FILE_VALIDATE, path}, o, &status);
        EXPECT_EQ(status, 0) << said << read_file(*prefix_ / "validate.err");
        EXPECT_EQ(said + read_file(*prefix_ / "validate.err"), "") << "no hint or warning";
        const std::string entry = read_file(path);
        EXPECT_EQ(entry_value(entry, "Exec"), prefix() + r.exec);
        EXPECT_EQ(entry_value(entry, "Icon"), r.name);
        EXPECT_EQ(entry_value(entry, "MimeType"), r.mime);
        for (int size : {48, 256}) {
            SCOPED_TRACE(size);
            const std::string icon = prefix() + "/share/icons/hicolor/" + std::to_string(size) + "x" +
                                     std::to_string(size) + "/apps/" + r.name + ".png";
            EXPECT_EQ(mode_of(icon), 0644u);
            const QImage picture(QString::fromStdString(icon), "PNG");
            EXPECT_EQ(picture.size(), QSize(size, size));
            EXPECT_NE(picture.pixel(size / 2, size / 2), QImage(1, 1, QImage::Format_ARGB32).pixel(0, 0))
                << "the mark is drawn";
        }
    }
}

// What the desktop takes a file for, as the freedesktop.org MIME database of the installation and of the
// system tells it (GIO's reading of it, as file managers do); empty when it cannot be told.
std::string content_type(const std::string& data_dirs, const std::string& home, const std::string& file) {
    test_support::child_options o;
    o.set_env = {"XDG_DATA_DIRS=" + data_dirs, "XDG_DATA_HOME=" + home};
    const std::string said =
        test_support::run_program({"gio", "info", "-a", "standard::content-type", file}, o);
    const std::string key = "standard::content-type: ";
    const std::size_t at = said.find(key);
    return at == std::string::npos ? std::string()
                                   : said.substr(at + key.size(), said.find('\n', at) - at - key.size());
}

// The player's entry offers it for the suite's backups only: they have a MIME type of their own, told by
// their header, which the entry names; other AVI files (and the suite's H.264 backups, which the player
// refuses) stay AVI video.
TEST_F(installation, backups_have_a_mime_type_of_their_own_which_the_players_entry_names) {
    const std::string package = prefix() + "/share/mime/packages/durvel-backup.xml";
    EXPECT_EQ(mode_of(package), 0644u);
    EXPECT_NE(read_file(package).find("type=\"video/x-durvel-backup\""), std::string::npos);
    EXPECT_TRUE(fs::exists(prefix() + "/share/mime/mime.cache"))
        << "the installation's MIME database is made";
    EXPECT_EQ(entry_value(read_file(prefix() + "/share/applications/ostrel.desktop"), "MimeType"),
              "video/x-durvel-backup;");

    const test_support::temp_folder files("durvel_mime");
    ASSERT_EQ(::mkdir((files / "home").c_str(), 0700), 0);
    struct row {
        const char* name;
        std::vector<std::string> backup_gen; // empty: the AVI file the suite installs for its viewer
        const char* type;
    };
    const row rows[] = {
        {"backup.avi", {"--seconds", "1"}, "video/x-durvel-backup"},
        {"backup6.avi", {"--seconds", "1", "--fourcc", "IMM6"}, "video/x-durvel-backup"},
        {"backup named otherwise.bin", {"--seconds", "1"}, "video/x-durvel-backup"},
        {"h264 backup.avi", {"--seconds", "1", "--fourcc", "IMM5"}, "video/x-msvideo"},
        {"ordinary.avi", {}, "video/x-msvideo"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = files / r.name;
        if (r.backup_gen.empty()) {
            fs::copy_file(programs() + "/download.avi", file);
        } else {
            std::vector<std::string> argv = {programs() + "/backup-gen", "--out", file};
            argv.insert(argv.end(), r.backup_gen.begin(), r.backup_gen.end());
            int status = -1;
            test_support::run_program(argv, {}, &status);
            ASSERT_EQ(status, 0);
        }
        const std::string type = content_type(prefix() + "/share:/usr/share", files / "home", file);
        ASSERT_NE(type, "")
            << "gio tells no type: scripts/setup installs libglib2.0-bin and shared-mime-info";
        EXPECT_EQ(type, r.type);
    }
}

// The administrator's book beside the programs is for every user; a person starts the programs from the
// menu entries' own commands: the operator's window shows, the player opens the backup it is given.
TEST_F(installation, the_installed_programs_run_for_a_person_who_did_not_install_them) {
    std::string why;
    const auto user = test_support::find_other_user(why);
    if (!user)
        GTEST_SKIP() << "no user who did not install the programs: " << why;
    const test_support::temp_folder admin("durvel_admin");
    test_support::child_options as_admin;
    as_admin.set_env = {"XDG_CONFIG_HOME=" + admin.path()};
    as_admin.input = "1234\n";
    as_admin.err_file = admin / "entry.err";
    int status = -1;
    const std::string said = test_support::run_program(
        {programs() + "/durvel-address-entry", "--folder", programs(), "--name", "Gate", "--group", "Site",
         "--host", "127.0.0.1", "--port", "9", "--user", "admin"},
        as_admin, &status);
    ASSERT_EQ(status, 0) << said << read_file(admin / "entry.err");
    EXPECT_EQ(mode_of(programs() + "/setup.bin"), 0644u) << "every user of the programs reads it";
    const std::string book = read_file(programs() + "/setup.bin");
    // The programs' folder is not the person's to write (root's when the person is another account).
    struct closed_folder {
        std::string path;
        ~closed_folder() { ::chmod(path.c_str(), 0755); }
    } closed{programs()};
    ::chmod(programs().c_str(), 0555);

    const test_support::temp_folder home_folder("durvel_person");
    const std::string home = home_folder.path();
    ::chmod(home.c_str(), 0755);
    ASSERT_EQ(::mkdir((home + "/runtime").c_str(), 0700), 0);
    ASSERT_TRUE(test_support::give_folder(*user, home));
    ASSERT_TRUE(test_support::give_folder(*user, home + "/runtime"));
    test_support::child_options person;
    person.set_env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                      "XDG_RUNTIME_DIR=" + home + "/runtime", "QT_QPA_PLATFORM=offscreen"};
    person.unset_env = {"DURVEL_REGISTRY", "DURVEL_TRACE"};
    person.folder = home;

    // A backup of the person's to play.
    person.err_file = home + "/backup-gen.err";
    test_support::run_program(test_support::as_user(*user, {programs() + "/backup-gen", "--out",
                                                            home + "/saved.avi", "--seconds", "3"}),
                              person, &status);
    ASSERT_EQ(status, 0) << read_file(home + "/backup-gen.err");
    // The player's entry, given the file; its own switch takes the picture and ends it.
    std::vector<std::string> player =
        entry_command(read_file(prefix() + "/share/applications/ostrel.desktop"), home + "/saved.avi");
    ASSERT_EQ(player.size(), 2u);
    player.insert(player.begin() + 1, "--screenshot=" + home + "/ostrel.png");
    person.err_file = home + "/ostrel.err";
    test_support::run_program(test_support::as_user(*user, player), person, &status, std::chrono::minutes(2));
    EXPECT_EQ(status, 0) << "the file opened: " << read_file(home + "/ostrel.err");
    EXPECT_FALSE(QImage(QString::fromStdString(home + "/ostrel.png")).isNull());

    // The operator's window from its entry, as the menu starts it.
    const std::vector<std::string> durvel =
        entry_command(read_file(prefix() + "/share/applications/durvel.desktop"), "");
    ASSERT_EQ(durvel.size(), 1u);
    person.err_file = home + "/durvel.err";
    person.set_env.push_back("DURVEL_SCREENSHOT=" + home + "/durvel.png");
    test_support::child_process window(test_support::as_user(*user, durvel), person);
    // The picture is whole once it reads as one.
    EXPECT_TRUE(test_support::wait_until(
        [&] { return !QImage(QString::fromStdString(home + "/durvel.png")).isNull() || !window.running(); },
        std::chrono::minutes(3)))
        << read_file(home + "/durvel.err");
    EXPECT_EQ(QImage(QString::fromStdString(home + "/durvel.png")).size(), QSize(800, 600))
        << read_file(home + "/durvel.err");
    EXPECT_EQ(window.stop(), 0) << read_file(home + "/durvel.err");
    EXPECT_NE(read_file(home + "/config/durvel/registry").find(programs() + "/libpelsar.so"),
              std::string::npos)
        << "the controls beside the programs, registered for the person";
    EXPECT_TRUE(read_file(programs() + "/setup.bin") == book) << "the programs only read their book";
}

} // namespace
