// Each user's own settings, as a person who did not install the programs meets them in the viewer: the
// address book an administrator made beside the programs is read and never written; what the person
// changes is kept in their own setup.bin, and a save that cannot be made is told; a recorder password
// this user cannot read is asked once and kept. The programs' folder is laid out as an installation
// has it, its address book made by the administrator's durvel-address-entry; when the tests run as
// root, the person is the account nobody, who owns nothing of it.
#include "maindlg/zumain_dlg.h"

#include "local_setup_steps.h"

#include "com/registry.h"
#include "com/server.h"
#include "ui/commctrl.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "lang/text_format.h"
#include "sim/mpeg4_recorder.h"
#include "test_support/child_process.h"
#include "test_support/grid_keys.h"
#include "test_support/host_window.h"
#include "test_support/other_user.h"
#include "test_support/pump.h"
#include "test_support/recorder_entry.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"
#include "ui/testing/driver.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/setup_file.h"
#include "win/strconv.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using ui::testing::driver;
namespace fs = std::filesystem;

// The connection page's controls, and the recorder-password dialog's field.
constexpr int IDC_TREE = 215, IDC_DVR_GRID = 237, IDC_NAME = 219, IDC_HOST = 233, IDC_PORT = 282,
              IDC_USER = 235, IDC_PASSWORD = 290, IDC_ADD = 203;
constexpr int IDC_DVR_PASSWORD = 226;
constexpr UINT text_settings_not_saved = 30175, text_password_unreadable = 30176;
// Where the rerun as the other user finds the programs' folder of the test.
constexpr const char* programs_variable = "DURVEL_TEST_PROGRAMS";

const std::string bin = DURVEL_BIN_DIR;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The address book of a setup.bin as this user reads it (their key opens the passwords they saved).
std::vector<_GROUP_INFO> book_of(const std::string& path) {
    client_settings settings{};
    std::vector<_GROUP_INFO> groups;
    viewer::load_setup_file(path, settings, &groups);
    return groups;
}

// The programs' folder as an installation lays it out: every user reads it, its administrator alone
// writes it. The administrator makes its address book with durvel-address-entry, under a
// configuration folder (and so a password key) of the administrator's own.
class programs_folder {
public:
    programs_folder() {
        ::chmod(folder_.path().c_str(), 0755);
        for (const char* file : {"config.ini", "LANG_ENG.ini"}) {
            fs::copy_file(bin + "/" + file, folder_ / file);
            fs::permissions(folder_ / file, fs::perms(0644));
        }
    }
    ~programs_folder() { ::chmod(folder_.path().c_str(), 0755); }

    std::string path() const { return folder_.path() + "/"; }
    std::string setup_bin() const { return folder_ / "setup.bin"; }

    // The administrator gives the book a recorder of the group; false, with what the tool said, when
    // it could not.
    bool add_recorder(const std::string& name, const std::string& group, int port, std::string& said) const {
        test_support::child_options o;
        o.set_env = {"XDG_CONFIG_HOME=" + admin_.path()};
        o.unset_env = {"DURVEL_REGISTRY"};
        o.input = "1234\n";
        o.err_file = admin_ / "address-entry.err";
        int status = -1;
        said = test_support::run_program({ADDRESS_ENTRY, "--folder", path(), "--name", name, "--group", group,
                                          "--host", "127.0.0.1", "--port", std::to_string(port), "--user",
                                          "admin", "--cameras", "4", "--kind", "mpeg4"},
                                         o, &status);
        said += read_file(admin_ / "address-entry.err");
        return status == 0;
    }
    // No user but the administrator may write into it (the user being the test's own account).
    void close_to_users() const { ::chmod(folder_.path().c_str(), 0555); }

private:
    test_support::temp_folder folder_{"durvel_programs"};
    test_support::temp_folder admin_{"durvel_admin"};
};

HTREEITEM tree_item(HWND tree, WPARAM how, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
}

class own_settings : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME"))
            home_before_ = home;
        // The grid control of the Local Setup page, registered in this user's registry file.
        ::setenv("DURVEL_REGISTRY", (home_ / "registry").c_str(), 1);
        com::set_registry_path(home_ / "registry");
        grid_ = ::dlopen(GRID_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(grid_, nullptr);
        using register_fn = HRESULT (*)();
        ASSERT_EQ(reinterpret_cast<register_fn>(::dlsym(grid_, "DllRegisterServer"))(), S_OK);
        test_support::host_options o;
        o.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        control_ = test_support::host_window(0, 0, 640, 480, o);
        ASSERT_NE(control_, nullptr);
    }
    void TearDown() override {
        dialog_.reset();
        DestroyWindow(control_);
        if (grid_)
            ::dlclose(grid_);
        com::set_registry_path({});
        if (!home_before_.empty())
            ::setenv("HOME", home_before_.c_str(), 1);
    }

    // The person whose configuration folder (and home, where their videos go) this is.
    static void be_user(const std::string& home) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    }
    // The viewer started from the programs' folder, as the control starts it.
    void start(const std::string& programs) {
        dialog_.reset();
        module_ = viewer::read_module_settings(programs);
        const float placement[4] = {0, 0, 640, 480};
        dialog_ = std::make_unique<maindlg::zumain_dlg>(placement, control_, module_);
    }
    // The names of the groups in the list, as the control answers them.
    std::vector<std::u16string> group_names() {
        SHORT count = 0;
        dialog_->get_group_count(count);
        std::vector<std::u16string> names(static_cast<std::size_t>(count));
        for (SHORT g = 0; g < count; ++g)
            dialog_->get_group_name(g, names[static_cast<std::size_t>(g)]);
        return names;
    }
    // The person connects the first group; when asked for a recorder's password, types `typed` and
    // presses OK (Cancel when it is empty). The number of questions in `asked`.
    LONG connect(const std::u16string& typed, int& asked) {
        typed_ = typed;
        asked_ = 0;
        // One answer more in the queue: an earlier connect's that was not asked for answers the same.
        d_.on_dialog(IDD_INPUT_DVR_PASSWORD, [this](HWND h) {
            ++asked_;
            if (typed_.empty()) {
                driver::click(driver::control(h, IDCANCEL));
                return;
            }
            driver::type(driver::control(h, IDC_DVR_PASSWORD), typed_);
            driver::click(driver::control(h, IDOK));
        });
        d_.on_dialog(IDD_CONNECTION_STATUS, [](HWND) {}); // closes itself once connected
        const LONG result = dialog_->connect_group(0).value_or(0);
        asked = asked_;
        return result;
    }
    // In Local Setup the person adds a recorder at the port (the account of the simulated recorders) to
    // the first group, its first camera on the wall's position 5, and closes with OK (with Cancel when
    // a step could not be taken, or OK was refused).
    void add_recorder_in_local_setup(const std::u16string& name, int port) {
        bool added = false;
        d_.on_dialog(IDD_LOCAL_SETUP, [&](HWND h) {
            add_on_connection_page(h, name, port, added);
            driver::click(driver::control(h, added ? IDOK : IDCANCEL));
            if (IsWindow(h) && IsWindowVisible(h))
                driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4096);
        EXPECT_TRUE(added);
    }
    static void add_on_connection_page(HWND setup, const std::u16string& name, int port, bool& added) {
        HWND page = local_setup_page(setup, IDD_CONNECTION_PAGE);
        ASSERT_NE(page, nullptr);
        HWND tree = driver::control(page, IDC_TREE);
        HTREEITEM group = tree_item(tree, TVGN_CHILD, tree_item(tree, TVGN_ROOT, nullptr));
        RECT at{};
        std::memcpy(&at, &group, sizeof group);
        ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&at)))
            << "a group shows";
        driver::click_at(tree, POINT{(at.left + at.right) / 2, (at.top + at.bottom) / 2});
        test_support::pump_messages();
        driver::replace_text(driver::control(page, IDC_NAME), name);
        driver::replace_text(driver::control(page, IDC_HOST), u"127.0.0.1");
        driver::replace_text(driver::control(page, IDC_PORT), win::utf8_to_u16(std::to_string(port)));
        driver::replace_text(driver::control(page, IDC_USER), u"admin");
        driver::replace_text(driver::control(page, IDC_PASSWORD), u"1234");
        QWidget* grid = ui::view_of(driver::control(page, IDC_DVR_GRID));
        ASSERT_NE(grid, nullptr);
        auto* table = qobject_cast<QTableWidget*>(grid);
        if (table == nullptr)
            table = grid->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        test_support::type_into_cell(*table, 0, 4, "1");
        driver::click(driver::control(page, IDC_ADD));
        added = true;
    }
    std::vector<std::u16string> box_texts() const { return message_box_texts(d_); }

    test_support::temp_folder home_{"own_settings"};
    std::string home_before_;
    std::u16string typed_;
    int asked_ = 0;
    viewer::module_settings module_;
    HWND control_ = nullptr;
    void* grid_ = nullptr;
    driver d_;
    std::unique_ptr<maindlg::zumain_dlg> dialog_;
};

// The administrator's book for every user: the ordinary user sees its group, is told that its
// recorder's password cannot be read by them and is asked for it once; a recorder they add in Local
// Setup is there after a restart; the administrator's file stays as it was, and another user sees
// none of the first user's changes.
TEST_F(own_settings, an_ordinary_user_uses_the_administrators_book_and_keeps_their_own_changes) {
    std::unique_ptr<sim::mpeg4_recorder> recorder;
    std::unique_ptr<programs_folder> programs;
    std::unique_ptr<test_support::temp_folder> user_home;
    std::string programs_path;
    if (test_support::inside_other_user_run()) {
        programs_path = std::getenv(programs_variable);
    } else {
        // The administrator's side: the programs installed, the book made for every user.
        std::string why;
        const auto user = test_support::find_other_user(why);
        if (!user)
            GTEST_SKIP() << "no user who did not install the programs: " << why;
        recorder = std::make_unique<sim::mpeg4_recorder>();
        ASSERT_TRUE(recorder->start());
        programs = std::make_unique<programs_folder>();
        std::string said;
        ASSERT_TRUE(programs->add_recorder("Gate", "Site", recorder->port(), said)) << said;
        struct stat st {};
        ASSERT_EQ(::stat(programs->setup_bin().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << "every user of the programs reads the administrator's book";
        const std::string before = read_file(programs->setup_bin());
        user_home = std::make_unique<test_support::temp_folder>("own_settings_user");
        if (user->switched) {
            // The person's side runs in a process of the other account: this test again, below.
            ::chmod(user_home->path().c_str(), 0755);
            ASSERT_EQ(::mkdir((*user_home / "runtime").c_str(), 0700), 0);
            ASSERT_TRUE(test_support::give_folder(*user, user_home->path()));
            ASSERT_TRUE(test_support::give_folder(*user, *user_home / "runtime"));
            std::string run;
            const int status = test_support::rerun_current_test_as(
                *user,
                {std::string(programs_variable) + "=" + programs->path(), "HOME=" + user_home->path(),
                 "XDG_CONFIG_HOME=" + (*user_home / "config"), "XDG_RUNTIME_DIR=" + (*user_home / "runtime")},
                run);
            EXPECT_EQ(status, 0) << run;
            EXPECT_TRUE(read_file(programs->setup_bin()) == before) << "the programs only read their book";
            return;
        }
        programs->close_to_users();
        be_user(user_home->path());
        programs_path = programs->path();
    }

    // The person's side.
    const std::string own_file = viewer::user_setup_file_path();
    const std::string before = read_file(viewer::setup_file_path(programs_path));
    start(programs_path);
    EXPECT_EQ(group_names(), (std::vector<std::u16string>{u"Site"})) << "the administrator's group";

    int asked = 0;
    EXPECT_EQ(connect(u"1234", asked), 4096);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(box_texts(), (std::vector<std::u16string>{lang::format_text(
                               viewer::language_text(text_password_unreadable), {u"Gate", u"127.0.0.1"})}))
        << "told why the password is asked";
    dialog_->disconnect();
    d_.clear_message_boxes();

    sim::mpeg4_recorder yard_recorder;
    ASSERT_TRUE(yard_recorder.start());
    const auto yard_port = static_cast<USHORT>(yard_recorder.port());
    add_recorder_in_local_setup(u"Yard", yard_port);
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{}) << "saved without a word";
    struct stat st {};
    ASSERT_EQ(::stat(own_file.c_str(), &st), 0) << "the user's own file";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<_GROUP_INFO> kept = book_of(own_file);
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept[0].dvrs.size(), 2u);
    EXPECT_EQ(kept[0].dvrs[0].password, u"1234") << "the password given, kept for this user";
    EXPECT_EQ(kept[0].dvrs[1].name, u"Yard");
    EXPECT_TRUE(read_file(viewer::setup_file_path(programs_path)) == before);

    // Started again: the recorder is there, and the password given is not asked again.
    start(programs_path);
    bool yard = false;
    dialog_->exist_local_setups(u"127.0.0.1", yard_port, u"admin", u"1234", 4, yard);
    EXPECT_TRUE(yard);
    EXPECT_EQ(connect(u"1234", asked), 4096);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(d_.message_boxes().empty());
    dialog_->disconnect();

    // Another user of the programs starts from the administrator's book, not from the first user's.
    const std::string home = std::getenv("HOME");
    const test_support::temp_folder other_home("own_settings_other");
    be_user(other_home.path());
    start(programs_path);
    dialog_->exist_local_setups(u"127.0.0.1", yard_port, u"admin", u"1234", 4, yard);
    EXPECT_FALSE(yard);
    EXPECT_EQ(connect(u"", asked), static_cast<LONG>(pelsar::dvrERROR_NOT_DISCONNECTED))
        << "the question cancelled";
    EXPECT_EQ(asked, 1);
}

// A change that cannot be saved is told, with the file and the system's reason, whichever way it came
// (Local Setup, or the hosting page's address book entry); it stays in force until the viewer ends.
TEST_F(own_settings, a_save_into_a_place_that_cannot_be_written_is_told) {
    const programs_folder programs;
    std::string said;
    ASSERT_TRUE(programs.add_recorder("Gate", "Site", 9, said)) << said;
    struct place {
        const char* what;
        std::function<void(const std::string& home)> make;
        int error;
    };
    const place places[] = {
        {"a file where the configuration folder would be",
         [](const std::string& home) { std::ofstream(home + "/config") << "not a folder"; }, ENOTDIR},
        // A folder's mode binds every account but root, which writes anywhere.
        {"a configuration folder the user may not write",
         [](const std::string& home) {
             fs::create_directories(home + "/config/durvel");
             ::chmod((home + "/config/durvel").c_str(), 0500);
         },
         EACCES},
    };
    for (const place& p : places) {
        SCOPED_TRACE(p.what);
        if (p.error == EACCES && ::geteuid() == 0)
            continue;
        const test_support::temp_folder home("own_settings_unwritable");
        p.make(home.path());
        be_user(home.path());
        start(programs.path());
        ASSERT_EQ(dialog_->get_osd_flags() & osd_title, osd_title);
        d_.clear_message_boxes();
        d_.on_dialog(IDD_LOCAL_SETUP, [](HWND h) {
            click_local_setup_tab(h, 1);
            driver::click(driver::control(local_setup_page(h, IDD_DISPLAY_PAGE), IDC_OSD_TITLE));
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4096);
        const std::vector<std::u16string> told{lang::format_text(
            viewer::language_text(text_settings_not_saved),
            {win::utf8_to_u16(viewer::user_setup_file_path()), win::utf8_to_u16(std::strerror(p.error))})};
        EXPECT_EQ(box_texts(), told);
        EXPECT_EQ(dialog_->get_osd_flags() & osd_title, 0u) << "in force until the viewer ends";

        d_.clear_message_boxes();
        dialog_->add_local_setup(u"Dock", u"127.0.0.1", 10, u"admin", u"pw", 4);
        EXPECT_EQ(box_texts(), told) << "the hosting page's entry";
        bool dock = false;
        dialog_->exist_local_setup(u"Dock", dock);
        EXPECT_TRUE(dock);
        dialog_.reset();
        ::chmod((home / "config/durvel").c_str(), 0700);
    }
}

// The file beside the programs is only read: a save folder it does not name (as the administrator's
// tool leaves it) gives way to this user's own, which is kept in this user's setup.bin alone, and
// another user gets their own in turn.
TEST_F(own_settings, the_save_folder_taken_for_a_user_stays_in_their_own_file) {
    const test_support::temp_folder programs("own_settings_programs");
    std::vector<_GROUP_INFO> groups{
        test_support::group_of(u"Site", {test_support::recorder_entry(u"Gate", 9, 0)})};
    client_settings shared{};
    viewer::set_client_defaults(shared, 0);
    viewer::store_text(shared.save_folder, viewer::save_folder_units, u"");
    fs::create_directories(home_ / "admin");
    be_user(home_ / "admin");
    ASSERT_TRUE(viewer::save_user_setup_file(shared, &groups));
    fs::copy_file(viewer::user_setup_file_path(), viewer::setup_file_path(programs.path()));
    const std::string before = read_file(viewer::setup_file_path(programs.path()));

    for (const char* user : {"first", "second"}) {
        SCOPED_TRACE(user);
        const std::string home = home_ / user;
        fs::create_directories(home);
        be_user(home);
        start(programs.path() + "/");
        d_.on_dialog(IDD_LOCAL_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
        EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4096);
        dialog_.reset();
        EXPECT_TRUE(read_file(viewer::setup_file_path(programs.path())) == before)
            << "the shared file as it was";
        client_settings own{};
        std::vector<_GROUP_INFO> book;
        ASSERT_EQ(viewer::load_setup_file(viewer::user_setup_file_path(), own, &book),
                  viewer::setup_read::whole);
        EXPECT_EQ(viewer::field_text(own.save_folder, viewer::save_folder_units + 1),
                  win::utf8_to_u16(home + "/SaveFolder/"));
        EXPECT_EQ(book.size(), 1u);
    }
}

} // namespace
