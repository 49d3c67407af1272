// The main dialog's remote setup, firmware upgrade, live saving, Local Setup and password-expiry
// warning, made directly in a window as the control makes it, against the simulated recorders and
// the real setup library, its dialogs driven as a person would.
#include "maindlg/zumain_dlg.h"

#include "command_support.h"
#include "local_setup_steps.h"

#include "agent/agent_notify_owner.h"
#include "dialogs_archive/archive_dialogs.h"
#include "dialogs_archive/avi_dialogs.h"
#include "dialogs_connection/connection_dialogs.h"
#include "dialogs_firmware/firmware_dialogs.h"
#include "dialogs_input/input_dialogs.h"
#include "dialogs_logs/resizable_list_dialog.h"
#include "fenrix/wire.h"
#include "com/registry.h"
#include "com/server.h"
#include "avi_backup/avi_writer.h"
#include "lang/text_format.h"
#include "livesave/live_avi_recorder.h"
#include "md5/file_signature.h"
#include "viewer_settings/module_settings.h"
#include "viewer_settings/password_protect.h"
#include "viewer_settings/setup_file.h"
#include "sim/firmware_listener.h"
#include "sim/live_status_state.h"
#include "sim/media.h"
#include "sim/mpeg4_recorder.h"
#include "sim/hostile.h"
#include "sim/recorder.h"
#include "test_support/answer_watch.h"
#include "test_support/grid_keys.h"
#include "test_support/host_window.h"
#include "test_support/live_file_names.h"
#include "test_support/backup_file.h"
#include "test_support/file_contents.h"
#include "test_support/notify_window.h"
#include "test_support/small_file_system.h"
#include "test_support/wait.h"
#include "test_support/ports.h"
#include "test_support/pump.h"
#include "test_support/recorder_zones.h"
#include "test_support/recorder_entry.h"
#include "test_support/recorder_process.h"
#include "test_support/remote_setup_steps.h"
#include "test_support/temp_folder.h"
#include "ui/testing/driver.h"
#include "win/process.h"
#include "win/strconv.h"
#include "win/trace.h"
#include "xtime/zuXTime.h"
#include "test_support/x264_fixture.h"
#include "test_support/build_paths.h"
#include "tirvan_settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

namespace {

using ui::testing::driver;
namespace w = fenrix_wire;

constexpr UINT IDD_SETUP_SELECT = 309;
constexpr UINT IDD_VKA_SYSTEM = 102;
constexpr UINT IDD_QX_SYSTEM = 692;
constexpr UINT IDD_VKD = 338;
constexpr UINT IDD_ZEL = 268;
constexpr UINT IDD_VKB = 271;
constexpr int IDC_SYSTEM = 298;
constexpr int IDC_PASSWORD = 290;
constexpr int IDC_RECORD_HEX = 1005;
// What a remote-setup dialog's system page asks its main dialog.
constexpr UINT WM_SETUP_FW_UPGRADE = 11049;
constexpr int IDC_REMOTE_SETUP = 251;

// The window the control would give the dialog.
HWND make_control_window() {
    test_support::host_options o;
    o.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    return test_support::host_window(0, 0, 640, 480, o);
}

std::u16string hex_of(const std::string& bytes) {
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", static_cast<unsigned char>(bytes[i]));
        out += pair;
    }
    return win::utf8_to_u16(out);
}

int count_calls(const sim::mpeg4_recorder& r, int command) {
    int n = 0;
    for (const auto& c : r.calls())
        n += c.command == command;
    return n;
}

const std::u16string edit_hex = u"DE AD BE EF 00 01 02 03 04 05 06 07 08 09 0A 0B";
const std::string edit_bytes("\xDE\xAD\xBE\xEF\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 16);

// The QX system dialog has pages, no hex field: a person empties the test address on its SMTP page
// (a child dialog of template 698), which Apply then writes zero-filled at 2288.
constexpr std::size_t qx_test_address = 2288;
void empty_qx_test_address(HWND frame) {
    driver::click(driver::control(frame, 6270));
    HWND page = nullptr;
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM found) {
            if (ui::dialog_template_id(child) != 698)
                return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&page));
    ASSERT_NE(page, nullptr);
    driver::replace_text(driver::control(page, 6296), u"");
}

class setup_commands : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        module_ = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
        module_.module_folder = folder_.path() + "/";
        // The setup library reads its texts from the module folder.
        std::filesystem::copy_file(std::string(DURVEL_BIN_DIR) + "/LANG_ENG.ini",
                                   folder_.path() + "/LANG_ENG.ini");
        control_ = make_control_window();
        ASSERT_NE(control_, nullptr);
    }
    void TearDown() override {
        dialog_.reset();
        DestroyWindow(control_);
    }

    static _DVR_INFO entry(const std::u16string& name, int port, int kind) {
        return test_support::recorder_entry(name, port, kind);
    }

    // A simulated MPEG-4 recorder of the model, started, its state adjusted.
    static std::unique_ptr<sim::mpeg4_recorder>
    mpeg4(int model = 5, const std::function<void(sim::mpeg4_state&)>& adjust = {}) {
        sim::mpeg4_options options;
        options.model = model;
        auto r = std::make_unique<sim::mpeg4_recorder>(options);
        if (adjust) {
            sim::mpeg4_state state = r->state();
            adjust(state);
            r->set_state(state);
        }
        EXPECT_TRUE(r->start());
        return r;
    }
    // An MPEG-4 recorder of `model`, and `listener` started as its firmware listener, on the port the
    // recorder's own puts it; none when no such pair of ports could be had.
    std::unique_ptr<sim::mpeg4_recorder> mpeg4_with_listener(int model, sim::firmware_listener& listener) {
        std::unique_ptr<sim::mpeg4_recorder> r;
        EXPECT_TRUE(test_support::start_with_neighbour(
            [&] {
                r = mpeg4(model);
                return static_cast<int>(r->port());
            },
            [&](int port) {
                const std::optional<std::uint16_t> upgrade = fw_upgrade_port(port);
                return upgrade && listener.start(*upgrade);
            },
            [&] { r.reset(); }))
            << "no recorder with its firmware listener";
        return r;
    }
    // The dialog goes, then the recorders it was connected to.
    void finish(sim::mpeg4_recorder& r) {
        dialog_.reset();
        r.stop();
    }

    // One group of the recorders, cameras 1 to 4 of recorder r on positions 4 r .. 4 r + 3; the
    // dialog made with the edition and connected to the group.
    void open(std::vector<_DVR_INFO> dvrs, WORD company = 0,
              const std::function<void(client_settings&)>& adjust = {}) {
        std::vector<_GROUP_INFO> groups{test_support::group_of(u"Site", std::move(dvrs))};
        client_settings settings{};
        viewer::set_client_defaults(settings, company);
        viewer::store_text(settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(saves_.path()));
        if (adjust)
            adjust(settings);
        ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
        module_.company_code = company;
        const float placement[4] = {0, 0, 640, 480};
        dialog_ = std::make_unique<maindlg::zumain_dlg>(placement, control_, module_);
    }
    void connect() {
        d_.on_dialog(IDD_CONNECTION_STATUS, [](HWND) {}); // closes itself once connected
        ASSERT_EQ(dialog_->connect_group(0).value_or(0), 4096);
    }
    // The authority dialog answered with a password.
    void answer_authority(const std::u16string& password) {
        d_.on_dialog(IDD_CHECK_AUTHORITY, [password](HWND h) {
            driver::replace_text(driver::control(h, IDC_PASSWORD), password);
            driver::click(driver::control(h, IDOK));
        });
    }
    std::vector<std::u16string> box_texts() const { return message_box_texts(d_); }
    // The saved files' box, once it shows: what it lists (a file a line, without the returns), then OK.
    void read_saved_files(std::u16string& listed) {
        d_.on_dialog(IDD_AVI_RESULT, [&listed](HWND h) {
            listed = driver::text(driver::control(h, 219));
            std::erase(listed, u'\r');
            driver::click(driver::control(h, IDOK));
        });
    }
    // Live saving into a save folder on a small disk: one with too little room, one that fills.
    void save_without_room(const std::string& disk);
    void archive_refused(const std::string& folder, const std::u16string& told);
    void save_until_full(const std::string& disk);

    test_support::temp_folder folder_{"setup_commands"};
    test_support::temp_folder saves_{"setup_commands_saves"};
    viewer::module_settings module_;
    HWND control_ = nullptr;
    driver d_;
    std::unique_ptr<maindlg::zumain_dlg> dialog_;
};

// --- MPEG-4 families ------------------------------------------------------------------------------

struct family_case {
    const char* name;
    int model;
    int family;                 // the record the recorder keeps
    std::vector<UINT> path;     // the dialogs a person goes through, the family's main dialog last
    std::size_t offset;         // where the part the library shows starts in the record
    int tabs = 0;               // a remote-setup dialog's tab control (0: a stand-in with its hex field)
    std::size_t live_audio = 0; // where that dialog's record keeps live audio
};

class setup_family : public setup_commands, public ::testing::WithParamInterface<family_case> {};

// OK writes the edited record back whole; Cancel stores nothing; both release the record.
TEST_P(setup_family, shows_the_record_and_stores_it_only_on_ok) {
    const family_case& c = GetParam();
    const auto owned = mpeg4(c.model);
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    const std::string before = recorder.setup_record(c.family);
    ASSERT_GT(before.size(), c.offset + 16);

    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::u16string shown;
        int picked = -1;
        answer_authority(u"1234");
        for (std::size_t step = 0; step + 1 < c.path.size(); ++step)
            d_.on_dialog(c.path[step], [](HWND h) { driver::click(driver::control(h, IDC_SYSTEM)); });
        // The VKA family's own frame: its audio page takes channel "2" for live audio (byte 2696).
        const bool vka = c.family == w::family_vka16;
        const bool qx = c.path.back() == IDD_QX_SYSTEM;
        d_.on_dialog(c.path.back(), [&, ok, vka, qx](HWND h) {
            if (vka) {
                driver::click(driver::control(h, 272));
                HWND audio = nullptr;
                for (HWND child = GetWindow(h, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                    if (ui::dialog_template_id(child) == 167)
                        audio = child;
                if (ok)
                    driver::pick(driver::control(audio, 1024), 2);
                driver::click(driver::control(h, ok ? IDOK : IDCANCEL));
                return;
            }
            if (c.tabs == 0 && !qx)
                shown = driver::text(driver::control(h, IDC_RECORD_HEX));
            if (ok) {
                driver::grab(h, std::string("remote_setup_") + c.name);
                if (qx)
                    empty_qx_test_address(h);
                else if (c.tabs != 0)
                    picked = test_support::switch_live_audio(h, c.tabs);
                else
                    driver::replace_text(driver::control(h, IDC_RECORD_HEX), edit_hex);
            }
            driver::click(driver::control(h, ok ? IDOK : IDCANCEL));
        });
        const int releases = count_calls(recorder, w::cmd_setup_release);
        EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
        if (!vka && !qx && c.tabs == 0) {
            EXPECT_EQ(shown, hex_of(before.substr(c.offset, 16)))
                << "the library sees the record from its offset";
        }
        EXPECT_EQ(count_calls(recorder, w::cmd_setup_release), releases + 1);
        const std::string after = recorder.setup_record(c.family);
        ASSERT_EQ(after.size(), before.size());
        if (ok && vka) {
            std::string expected = before;
            expected[2696] = 1;
            EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 1);
            EXPECT_TRUE(after == expected) << "the recorder holds the one edit";
        } else if (ok && qx) {
            EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 1);
            std::string expected = before;
            std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(qx_test_address), 64, '\0');
            EXPECT_NE(expected, before);
            EXPECT_TRUE(after == expected) << "the recorder holds just the edit";
        } else if (ok && c.tabs != 0) {
            EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 1);
            std::string expected = before;
            expected[c.offset + c.live_audio] = static_cast<char>(picked);
            EXPECT_TRUE(after == expected) << "the one choice changed, seen from the record's offset";
        } else if (ok) {
            EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 1);
            EXPECT_EQ(after.substr(c.offset, 16), edit_bytes);
            EXPECT_EQ(after.substr(0, c.offset), before.substr(0, c.offset));
            EXPECT_EQ(after.substr(c.offset + 16), before.substr(c.offset + 16));
        } else {
            EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 0);
            EXPECT_EQ(after, before);
        }
    }
    EXPECT_TRUE(d_.message_boxes().empty());
    finish(recorder);
}

INSTANTIATE_TEST_SUITE_P(
    families, setup_family,
    ::testing::Values(
        family_case{"VKB0412", 3, w::family_zel4, {IDD_ZEL}, 12, test_support::remote_setup_tabs_zel, 9204},
        family_case{"VKB0812", 7, w::family_vkb8, {IDD_VKB}, 12, test_support::remote_setup_tabs, 19348},
        family_case{"VKB1612", 5, w::family_vkb16, {IDD_VKB}, 12, test_support::remote_setup_tabs, 38676},
        family_case{"VKA1648", 10, w::family_vka16, {IDD_SETUP_SELECT, IDD_VKA_SYSTEM}, 0},
        family_case{"VKD", 23, w::family_vkd, {IDD_VKD}, 12, test_support::remote_setup_tabs, 26976},
        family_case{"QX", 122, w::family_qx, {IDD_SETUP_SELECT, IDD_QX_SYSTEM}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A camera renamed in DVR Setup shows its new title on its tile once OK stored it, for the families whose
// record keeps the titles beside everything else (the QX family here), not only at the next connect.
TEST_F(setup_commands, a_camera_renamed_in_dvr_setup_shows_its_new_title_at_once) {
    const auto owned = mpeg4(122);
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    nZuLib::nZuDraw::zuIDraw* draw = dialog_->draw();
    ASSERT_NE(draw, nullptr);
    const auto title_shown = [draw](const std::u16string& title) {
        const nZuLib::nZuDraw::tile_table* t = draw->getTileTable();
        return std::u16string(t->tiles[t->positions[0].tile].text[0]).find(title) != std::u16string::npos;
    };
    ASSERT_TRUE(test_support::wait_pumping([&] { return title_shown(u"["); })) << "the tile names its camera";
    answer_authority(u"1234");
    d_.on_dialog(IDD_SETUP_SELECT, [](HWND h) { driver::click(driver::control(h, IDC_SYSTEM)); });
    d_.on_dialog(IDD_QX_SYSTEM, [&](HWND h) {
        // What the recorder makes of the stored record: camera 1 is called GATE from now on.
        sim::mpeg4_state renamed = recorder.state();
        renamed.camera_titles[0] = "GATE";
        recorder.set_state(renamed);
        empty_qx_test_address(h);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 1);
    EXPECT_TRUE(test_support::wait_pumping([&] { return title_shown(u"GATE"); }))
        << "the tile still shows "
        << win::u16_to_utf8(std::u16string(draw->getTileTable()->tiles[0].text[0]));
    finish(recorder);
}

// Setup Select closed without a choice: the library answers 0 and the record goes back as it was.
TEST_F(setup_commands, setup_select_closed_stores_the_record_unchanged) {
    struct select_case {
        const char* name;
        int model;
        int family;
    };
    for (const select_case& c :
         {select_case{"QX", 122, w::family_qx}, select_case{"VKA1648", 10, w::family_vka16}}) {
        SCOPED_TRACE(c.name);
        const auto owned = mpeg4(c.model);
        sim::mpeg4_recorder& recorder = *owned;
        open({entry(u"South", recorder.port(), 0)});
        connect();
        const std::string before = recorder.setup_record(c.family);
        answer_authority(u"1234");
        d_.on_dialog(IDD_SETUP_SELECT, [](HWND h) { SendMessage(h, WM_CLOSE, 0, 0); });
        EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
        EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 1);
        EXPECT_EQ(recorder.setup_record(c.family), before);
        EXPECT_TRUE(d_.message_boxes().empty());
        finish(recorder);
    }
}

// A recorder that refuses to store the confirmed settings: the operator is told, and the recorder
// keeps what it had.
TEST_F(setup_commands, a_refused_store_of_the_settings_is_told) {
    const auto owned = mpeg4(5, [](sim::mpeg4_state& s) { s.store_error = 1035; });
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    const std::string before = recorder.setup_record(w::family_vkb16);
    answer_authority(u"1234");
    d_.on_dialog(IDD_VKB, [](HWND h) {
        test_support::switch_live_audio(h, test_support::remote_setup_tabs);
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 1);
    EXPECT_EQ(recorder.setup_record(w::family_vkb16), before);
    ASSERT_EQ(d_.message_boxes().size(), 1u);
    EXPECT_EQ(d_.message_boxes()[0].text,
              lang::format_text(viewer::language_text(30190), {std::u16string(u"South"), 1035}));
    EXPECT_EQ(d_.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
    finish(recorder);
}

// A recorder that goes while its confirmed settings are sent: whether it stored them is not known,
// and the operator is told so, not that the settings stayed as they were.
TEST_F(setup_commands, a_store_the_recorder_never_answered_is_told_as_unknown) {
    const auto owned = mpeg4(5);
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    answer_authority(u"1234");
    d_.on_dialog(IDD_VKB, [&](HWND h) {
        test_support::switch_live_audio(h, test_support::remote_setup_tabs);
        recorder.stop();
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    ASSERT_FALSE(d_.message_boxes().empty());
    const std::u16string told = d_.message_boxes()[0].text;
    EXPECT_TRUE(told == lang::format_text(viewer::language_text(30192), {std::u16string(u"South"), 1001}) ||
                told == lang::format_text(viewer::language_text(30192), {std::u16string(u"South"), 1002}))
        << win::u16_to_utf8(told);
    finish(recorder);
}

// The 4-channel ORB recorders: the record is fetched with the password and nothing more.
TEST_F(setup_commands, an_orb_recorder_is_only_read) {
    const auto owned = mpeg4(4);
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    int shown = 0;
    const int watcher = ui::add_dialog_watcher([&](HWND, UINT id) { shown += id != IDD_CHECK_AUTHORITY; });
    answer_authority(u"1234");
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    ui::remove_dialog_watcher(watcher);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_get), 1);
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 0);
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_release), 0);
    finish(recorder);
}

struct fetch_error_case {
    const char* name;
    int model;
    int error; // what the recorder answers; 0: the operator types a wrong password
    WORD company;
    lang::text_id text; // 0: no message
    bool own_name;      // the edition's product name in place of ours
};

class setup_fetch_error : public setup_commands, public ::testing::WithParamInterface<fetch_error_case> {};

TEST_P(setup_fetch_error, is_explained_by_the_family_and_nothing_is_shown_or_stored) {
    const fetch_error_case& c = GetParam();
    const auto owned = mpeg4(c.model);
    sim::mpeg4_recorder& recorder = *owned;
    sim::mpeg4_state state = recorder.state();
    state.setup_error = c.error;
    recorder.set_state(state);
    open({entry(u"South", recorder.port(), 0)}, c.company);
    connect();
    answer_authority(c.error == 0 ? u"wrong" : u"1234");
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    if (c.text == 0) {
        EXPECT_TRUE(d_.message_boxes().empty());
    } else {
        ASSERT_EQ(d_.message_boxes().size(), 1u);
        std::u16string expected = viewer::language_text(c.text);
        if (c.own_name)
            expected.replace(expected.find(u"Durvel"), 6, u"Pravix");
        EXPECT_EQ(d_.message_boxes()[0].text, expected);
        EXPECT_EQ(d_.message_boxes()[0].caption, viewer::language_text(10058));
        EXPECT_EQ(d_.message_boxes()[0].icon(), static_cast<UINT>(MB_ICONWARNING));
    }
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 0);
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_release), 0) << "a failed fetch is not released";
    finish(recorder);
}

INSTANTIATE_TEST_SUITE_P(codes, setup_fetch_error,
                         ::testing::Values(fetch_error_case{"vkd_1036_edition_71", 23, 1036, 71, 30129, true},
                                           fetch_error_case{"vkd_1036", 23, 1036, 0, 30129, false},
                                           fetch_error_case{"vkd_1", 23, 1, 0, 0, false},
                                           fetch_error_case{"vka_1", 10, 1, 0, 30112, false},
                                           fetch_error_case{"vka_1099", 10, 1099, 0, 30113, false},
                                           fetch_error_case{"qx_1034_edition_71", 122, 1034, 71, 30120, true},
                                           fetch_error_case{"qx_1038", 122, 1038, 71, 30113, false},
                                           fetch_error_case{"vkb_1035", 5, 1035, 0, 0, false},
                                           fetch_error_case{"vkb_1018", 5, 1018, 0, 30035, false},
                                           fetch_error_case{"wrong_password", 5, 0, 0, 20248, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With two recorders connected the operator chooses one; cancelling the choice opens nothing.
TEST_F(setup_commands, two_recorders_are_offered_and_the_chosen_one_is_set_up) {
    sim::mpeg4_options vkd;
    vkd.model = 23;
    sim::mpeg4_recorder first, second(vkd);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());
    open({entry(u"North", first.port(), 0), entry(u"South", second.port(), 0)});
    connect();

    std::vector<std::u16string> offered;
    d_.on_dialog(IDD_SELECT_DVR, [&](HWND h) {
        HWND list = driver::control(h, 235);
        const auto n = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            offered.push_back(list_view::text(list, i, 0));
        driver::grab(h, "zuSelectDvrDlg_remote_setup");
        SendMessage(h, WM_CLOSE, 0, 0); // the window's close box
    });
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"North", u"South"}));
    EXPECT_EQ(count_calls(first, w::cmd_setup_get) + count_calls(second, w::cmd_setup_get), 0);

    d_.on_dialog(IDD_SELECT_DVR, [](HWND h) {
        HWND list = driver::control(h, 235);
        RECT rc{};
        SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rc));
        driver::click_at(list, POINT{rc.left + 10, (rc.top + rc.bottom) / 2});
        driver::click(driver::control(h, IDOK));
    });
    answer_authority(u"1234");
    d_.on_dialog(IDD_VKD, [](HWND h) { driver::click(driver::control(h, IDCANCEL)); });
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    EXPECT_EQ(count_calls(first, w::cmd_setup_get), 0);
    EXPECT_EQ(count_calls(second, w::cmd_setup_get), 1);
    dialog_.reset();
    first.stop();
    second.stop();
}

// A setup dialog's firmware-upgrade button opens the upgrade for the recorder being set up, whichever
// of the two messages the family sends, once the setup's record is released: a recorder slow to answer
// the release leaves the upgrade whole (OK reads the image and refuses a folder in words).
TEST_F(setup_commands, the_setup_dialogs_firmware_button_opens_the_upgrade_of_that_recorder) {
    const std::string folder = folder_ / "folder.img";
    std::filesystem::create_directory(folder);
    for (int model : {23, 5}) {
        SCOPED_TRACE(model);
        sim::mpeg4_options options;
        options.model = model;
        options.before_answer = [](std::uint16_t command) {
            if (command == w::cmd_setup_release)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
        };
        sim::mpeg4_recorder recorder(options);
        ASSERT_TRUE(recorder.start());
        open({entry(u"South", recorder.port(), 0)});
        connect();
        answer_authority(u"1234");
        d_.clear_message_boxes();
        d_.answer_message_boxes({IDOK});
        // As the family's system page asks its main dialog.
        d_.on_dialog(model == 23 ? IDD_VKD : IDD_VKB,
                     [](HWND h) { PostMessage(h, WM_SETUP_FW_UPGRADE, 1, 0); });
        bool upgrade_opened = false;
        bool released_before = false;
        d_.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
            upgrade_opened = true;
            released_before = count_calls(recorder, w::cmd_setup_release) == 1;
            driver::replace_text(driver::control(h, 1000), win::utf8_to_u16(folder));
            driver::click(driver::control(h, 1001));
            driver::click(driver::control(h, IDCANCEL));
        });
        EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
        test_support::wait_pumping([&] { return upgrade_opened; });
        EXPECT_TRUE(upgrade_opened);
        EXPECT_TRUE(released_before) << "the upgrade opened inside the release's wait";
        ASSERT_EQ(box_texts().size(), 1u) << "the folder was not refused";
        EXPECT_EQ(box_texts()[0],
                  lang::format_text(viewer::language_text(30285), {win::utf8_to_u16(folder)}));
        EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 0) << "the setup ended as cancelled";
        finish(recorder);
    }
}

// The full-screen host's Remote Setup button runs the same command.
TEST_F(setup_commands, the_full_screen_buttons_remote_setup_asks_for_the_password) {
    const auto owned = mpeg4();
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)}, 29);
    connect();
    dialog_->set_full_screen(true, control_);
    bool asked = false;
    d_.on_dialog(IDD_CHECK_AUTHORITY, [&](HWND h) {
        asked = true;
        driver::click(driver::control(h, IDCANCEL));
    });
    driver::click(driver::control(dialog_->full_screen_host(), IDC_REMOTE_SETUP));
    test_support::wait_pumping([&] { return asked; });
    EXPECT_TRUE(asked);
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_get), 0);
    dialog_->set_full_screen(false, control_);
    finish(recorder);
}

// --- H.264 recorders -------------------------------------------------------------------------------

TEST(recorder_setup_url, is_built_from_a_plain_host_and_a_port_in_range) {
    struct row {
        std::u16string host;
        int port;
        std::string url;
    };
    const row rows[] = {
        {u"127.0.0.1", 8080, "http://127.0.0.1:8080/html/setup_cam_cam.htm?no_frame"},
        {u"dvr-2.example", 80, "http://dvr-2.example:80/html/setup_cam_cam.htm?no_frame"},
        {u"::1", 81, "http://[::1]:81/html/setup_cam_cam.htm?no_frame"},
        {u"127.0.0.1", 0, ""},
        {u"127.0.0.1", 65536, ""},
        {u"", 80, ""},
        {u"a;touch x", 80, ""},
        {u"$(reboot)", 80, ""},
        {u"host name", 80, ""},
        {u"-option", 80, ""},
        {u"a/b", 80, ""},
        {u"a@b", 80, ""},
        {u"h\u00e9te", 80, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(win::u16_to_utf8(r.host));
        EXPECT_EQ(maindlg::recorder_setup_url(r.host, r.port), r.url);
    }
}

// The opener receives the address as its one argument; without the setup right the operator is told,
// and without an opener on the desktop the operator is given the address.
TEST_F(setup_commands, an_h264_recorders_page_opens_only_with_the_setup_right) {
    const std::string out = folder_.path() + "/opened.txt";
    const std::string script = folder_.path() + "/opener.sh";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out << "'\n";
    }
    ::chmod(script.c_str(), 0755);
    win::set_shell_opener(script);

    sim::recorder h264;
    ASSERT_TRUE(h264.start());
    sim::live_status status;
    status.login_group = "USER";
    sim::set_live_status(h264, status);
    open({entry(u"North", h264.http_port(), 1)});
    connect();
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    ASSERT_EQ(box_texts(), std::vector<std::u16string>{viewer::language_text(20131)});
    EXPECT_FALSE(std::filesystem::exists(out));

    status.values["setupusr"] = "1";
    sim::set_live_status(h264, status);
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    test_support::wait_pumping(
        [&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; });
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    const std::string page =
        "http://127.0.0.1:" + std::to_string(h264.http_port()) + "/html/setup_cam_cam.htm?no_frame";
    EXPECT_EQ(got.str(), "1\n" + page + "\n");
    EXPECT_EQ(d_.message_boxes().size(), 1u);

    // A desktop without the opener: the operator is given the page's address to open by hand.
    win::set_shell_opener("durvel-test-no-such-opener");
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
    EXPECT_EQ(box_texts(),
              (std::vector<std::u16string>{
                  viewer::language_text(20131),
                  lang::format_text(viewer::language_text(30208), {u"North", win::utf8_to_u16(page)})}));
    win::set_shell_opener({});
    dialog_.reset();
    h264.stop();
}

// What each of an H.264 recorder's own accounts may do from the main dialog, nothing scripted over
// the recorder's answers: its administrator opens the recorder's page, searches and steers; a
// manager what its group may (here search and steer); a user of the recorder's default user group
// (live only) is told it has no right for each.
// The desktop here has no browser: its opener, found through PATH as the desktop finds it, records
// what it is asked to open.
TEST_F(setup_commands, an_h264_recorders_accounts_search_and_open_its_page_as_their_rights_say) {
    const std::string out = folder_.path() + "/opened.txt";
    const std::string desktop = folder_.path() + "/desktop-bin";
    std::filesystem::create_directory(desktop);
    {
        std::ofstream s(desktop + "/xdg-open");
        s << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out << "'\n";
    }
    ::chmod((desktop + "/xdg-open").c_str(), 0755);
    struct path_in_front {
        std::string kept = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        explicit path_in_front(const std::string& folder) {
            ::setenv("PATH", (folder + ":" + kept).c_str(), 1);
        }
        ~path_in_front() { ::setenv("PATH", kept.c_str(), 1); }
    } path(desktop);

    sim::recorder_options options;
    options.accounts = {{"user", "1111", "USER"}, {"boss", "5678", "MANAGER"}};
    sim::recorder h264(options);
    sim::recorder_state state = h264.state();
    state.manager_rights = *sim::parse_rights("live,search,ptz");
    h264.set_state(state);
    ASSERT_TRUE(h264.start());
    const std::string page =
        "http://127.0.0.1:" + std::to_string(h264.http_port()) + "/html/setup_cam_cam.htm?no_frame";
    const struct {
        const char16_t* user;
        const char16_t* password;
        bool setup, ptz, search;
    } rows[] = {
        {u"admin", u"1234", true, true, true},
        {u"boss", u"5678", false, true, true},
        {u"user", u"1111", false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(win::u16_to_utf8(r.user));
        std::filesystem::remove(out);
        _DVR_INFO north = entry(u"North", h264.http_port(), 1);
        north.user_id = r.user;
        north.password = r.password;
        open({north});
        connect();
        const std::size_t boxes = d_.message_boxes().size();
        std::size_t refusals = 0;

        EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
        if (r.setup) {
            ASSERT_TRUE(test_support::wait_pumping(
                [&] { return std::filesystem::exists(out) && std::filesystem::file_size(out) > 0; }));
            std::ifstream in(out);
            std::string opened;
            std::getline(in, opened);
            EXPECT_EQ(opened, page);
        } else {
            EXPECT_FALSE(std::filesystem::exists(out)) << "the page opened without the right";
            ++refusals;
        }

        dialog_->set_camera(0);
        const LONG steered = dialog_->ptz_control(1, 2, 0).value_or(0);
        if (r.ptz)
            EXPECT_EQ(steered, 4096);
        else
            ++refusals;

        dialog_->set_play_mode(1);
        EXPECT_EQ(dialog_->get_play_mode(), r.search ? 1 : 0);
        refusals += r.search ? 0 : 1;

        const auto texts = box_texts();
        ASSERT_EQ(texts.size(), boxes + refusals);
        for (std::size_t i = boxes; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], viewer::language_text(20131));
        dialog_.reset();
    }
    h264.stop();
}

// --- Firmware upgrade -----------------------------------------------------------------------------

TEST_F(setup_commands, the_firmware_command_needs_a_recorder_and_its_password) {
    const auto owned = mpeg4(23);
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    for (int p = 0; p < 64; ++p)
        dialog_->draw()->selectTile(p, 0, 1, 0);
    ASSERT_LT(dialog_->draw()->firstSelected(), 0);
    EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4109) << "no tile selected, no setup recorder";

    driver::click_at(dialog_->wall().m_hWnd, POINT{20, 20});
    test_support::pump_messages();
    answer_authority(u"wrong");
    EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4097);
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{viewer::language_text(20248)});

    answer_authority(u"1234");
    bool opened = false;
    d_.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        opened = true;
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4096);
    EXPECT_TRUE(opened);
    EXPECT_EQ(count_calls(recorder, w::cmd_reboot), 0) << "nothing was upgraded";
    finish(recorder);
}

// The firmware upgrade as the operator meets it: the image (a large one here) is read and hashed behind
// the wait box; and a recorder silent after its first acknowledgement is told as not confirming once the
// allowance of the settings runs out, then restarted.
TEST_F(setup_commands, the_firmware_upgrade_waits_behind_the_box_and_ends_when_the_allowance_runs_out) {
    test_support::temp_folder images("setup_commands_fw");
    ASSERT_EQ(
        std::system((std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + images.path() + "'").c_str()), 0);
    // A good image that goes on with a hole of half a gigabyte.
    const std::string large = images / "large.img";
    std::filesystem::copy_file(images / "upgrade.img", large);
    ASSERT_EQ(::truncate(large.c_str(), 512ll << 20), 0);
    module_.upgrade_allowance_s = 2;
    module_.wait_box_delay_ms = 0;
    sim::firmware_listener listener;
    const auto owned = mpeg4_with_listener(23, listener);
    ASSERT_TRUE(owned);
    sim::mpeg4_recorder& recorder = *owned;
    listener.push_fault(sim::fw_fault::none);
    listener.push_fault(sim::fw_fault::silent_after_first);
    open({entry(u"South", recorder.port(), 0)});
    connect();
    driver::click_at(dialog_->wall().m_hWnd, POINT{20, 20});
    test_support::pump_messages();

    // The large image: read behind the box, then its confirmation answered No.
    answer_authority(u"1234");
    // Every wait shows its box at once here: the password's check, then the image.
    std::vector<std::u16string> waited_for;
    for (int box = 0; box < 4; ++box)
        d_.on_dialog(IDD_MESSAGE,
                     [&](HWND h) { waited_for.push_back(driver::text(driver::control(h, 262))); });
    d_.answer_message_boxes({IDNO});
    d_.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        driver::replace_text(driver::control(h, 1000), win::utf8_to_u16(large));
        driver::click(driver::control(h, 1001));
    });
    EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4096);
    EXPECT_NE(std::find(waited_for.begin(), waited_for.end(), viewer::language_text(30230)), waited_for.end())
        << "no wait box while the image was read";
    ASSERT_EQ(box_texts().size(), 1u);
    EXPECT_NE(box_texts()[0].find(u"536870912 bytes"), std::u16string::npos);
    EXPECT_EQ(listener.connections(), 0);

    // A good image, and a recorder that confirms its first word only.
    d_.clear_message_boxes();
    answer_authority(u"1234");
    d_.answer_message_boxes({IDYES, IDOK, IDOK});
    d_.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        driver::replace_text(driver::control(h, 1000), win::utf8_to_u16(images / "upgrade.img"));
        driver::click(driver::control(h, 1001));
    });
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4096);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(15));
    const std::vector<std::u16string> told = box_texts();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[1], viewer::language_text(30090));
    EXPECT_EQ(told[2], viewer::language_text(30111));
    EXPECT_EQ(listener.jobs().size(), 2u);
    EXPECT_TRUE(test_support::wait_pumping([&] { return count_calls(recorder, w::cmd_reboot) == 1; }));
    finish(recorder);
}

// The largest image a transfer could carry (4 GiB less a byte, a good image going on with a hole) is
// read behind the wait box; the operator gives the wait up at once: the reading stops there, the window
// is back within a moment rather than once the whole file was hashed, and nothing is asked further.
TEST_F(setup_commands, a_firmware_image_read_given_up_stops_at_once) {
    test_support::temp_folder images("setup_commands_fw");
    ASSERT_EQ(
        std::system((std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + images.path() + "'").c_str()), 0);
    const std::string huge = images / "huge.img";
    std::filesystem::copy_file(images / "upgrade.img", huge);
    ASSERT_EQ(::truncate(huge.c_str(), (4ll << 30) - 1), 0);
    module_.wait_box_delay_ms = 0;
    sim::firmware_listener listener;
    const auto owned = mpeg4_with_listener(23, listener);
    ASSERT_TRUE(owned);
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    driver::click_at(dialog_->wall().m_hWnd, POINT{20, 20});
    test_support::pump_messages();
    answer_authority(u"1234");
    d_.clear_message_boxes();
    // The password's check shows its box too: only the image's is given up.
    std::optional<std::chrono::steady_clock::time_point> given_up;
    for (int box = 0; box < 3; ++box)
        d_.on_dialog(IDD_MESSAGE, [&](HWND h) {
            if (given_up || driver::text(driver::control(h, 262)) != viewer::language_text(30230))
                return;
            given_up = std::chrono::steady_clock::now();
            driver::click(driver::control(h, IDOK));
        });
    bool closed = false;
    d_.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        driver::replace_text(driver::control(h, 1000), win::utf8_to_u16(huge));
        driver::click(driver::control(h, 1001));
        // Back in the dialog: the operator closes it.
        closed = IsWindow(h) && driver::find_dialog(IDD_ETH_DOWNLOADER) == h;
        if (closed)
            driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4096);
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(given_up.has_value()) << "no wait box while the image was read";
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(back - *given_up);
    EXPECT_LT(held, std::chrono::milliseconds(1000)) << "the reading went on " << held.count() << " ms";
    EXPECT_TRUE(closed) << "the upgrade dialog ended with the wait";
    EXPECT_TRUE(box_texts().empty()) << "the image was confirmed although its reading was given up";
    EXPECT_EQ(listener.connections(), 0);
    finish(recorder);
}

// A recorder whose connection drops while the operator edits its setup (the recorder goes away): the
// setup dialog closes by itself, nothing is stored, and once the dialog is gone the operator is told
// that the recorder was lost and the changes were not stored. The recorder cannot be brought back, and
// the operator gives it up.
TEST_F(setup_commands, a_recorder_lost_under_its_setup_closes_it_and_tells_nothing_was_stored) {
    const auto owned = mpeg4(23);
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    const std::string before = recorder.setup_record(w::family_vkd);
    answer_authority(u"1234");
    d_.on_dialog(IDD_VKD, [&](HWND h) {
        test_support::switch_live_audio(h, test_support::remote_setup_tabs);
        recorder.stop(); // the person presses nothing
    });
    d_.on_dialog(IDD_RECONNECTION, [](HWND h) { driver::click(driver::control(h, IDCANCEL)); });
    // Whether the setup dialog still showed when each box told its text.
    std::vector<std::pair<std::u16string, bool>> told;
    ui::set_message_box_hook([&](HWND, const std::u16string& text, const std::u16string&, UINT) {
        const HWND setup = driver::find_dialog(IDD_VKD);
        told.emplace_back(text, setup != nullptr && IsWindowVisible(setup));
        return IDOK;
    });
    EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096) << "the setup ended without OK";
    EXPECT_EQ(driver::find_dialog(IDD_VKD), nullptr);
    const std::u16string lost = lang::format_text(viewer::language_text(30207), {u"South", u"127.0.0.1"});
    EXPECT_EQ(told, (std::vector<std::pair<std::u16string, bool>>{{lost, false}}));
    EXPECT_EQ(count_calls(recorder, w::cmd_setup_set), 0) << "nothing was stored";
    EXPECT_EQ(recorder.setup_record(w::family_vkd), before);
    finish(recorder);
}

// --- Archive download -----------------------------------------------------------------------------

// Without room on the save folder's disk, or while the sequence runs, no dialog opens.
TEST_F(setup_commands, the_archive_needs_a_usable_save_folder_and_no_sequence) {
    for (const bool sequence : {false, true}) {
        SCOPED_TRACE(sequence ? "sequence" : "folder");
        const auto owned = mpeg4();
        sim::mpeg4_recorder& recorder = *owned;
        // The folder is there when the viewer starts (one that is not gives way to the user's own) and
        // goes before the archive is asked for, as an unplugged disk does.
        const std::string gone = saves_.path() + "/gone/";
        std::filesystem::create_directory(gone);
        open({entry(u"South", recorder.port(), 0)}, 0, [&](client_settings& s) {
            if (!sequence)
                viewer::store_text(s.save_folder, viewer::save_folder_units, win::utf8_to_u16(gone));
        });
        std::filesystem::remove_all(gone);
        connect();
        dialog_->set_play_mode(1);
        dialog_->set_auto_sequence(sequence);
        d_.clear_message_boxes();
        int shown = 0;
        const int watcher = ui::add_dialog_watcher([&](HWND, UINT id) { shown += id == IDD_ARCHIVING; });
        EXPECT_EQ(dialog_->show_archive(), std::nullopt);
        ui::remove_dialog_watcher(watcher);
        dialog_->set_auto_sequence(false);
        // A folder that went is named as gone.
        EXPECT_EQ(box_texts(), std::vector<std::u16string>{
                                   sequence ? viewer::language_text(30062)
                                            : u"The save folder " + win::utf8_to_u16(gone) +
                                                  u" is gone, so nothing can be archived. Choose another "
                                                  u"one in Local Setup."});
        EXPECT_EQ(shown, 0);
        finish(recorder);
    }
}

// Whether a file ends in the trailer of its own digest.
bool signed_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 600)
        return false;
    md5::digest_bytes digest{};
    const bool swapped =
        md5::swapped_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!md5::file_digest(path.c_str(), md5::backup_words, swapped, md5::trailer_size, digest))
        return false;
    const md5::trailer expected = md5::make_trailer(digest);
    return bytes.compare(bytes.size() - md5::trailer_size, md5::trailer_size,
                         reinterpret_cast<const char*>(expected.data()), expected.size()) == 0;
}

// The archive of an H.264 recorder: span and channel chosen, the pictures saved until the operator
// stops, and the file signed, named as incomplete.
TEST_F(setup_commands, the_archive_of_an_h264_recorder_writes_a_signed_file) {
    sim::recorder h264;
    ASSERT_TRUE(h264.start());
    const auto units = fixture::encode(352, 240, {0, 1, 1, 1});
    std::uint16_t seq = 0;
    std::string script;
    for (std::size_t i = 0; i < units.size(); ++i) {
        sim::media_frame f;
        f.stream_type = 4;
        f.kind = i == 0 ? 1 : 0;
        f.resolution = 1;
        f.rate = 3;
        f.gmt_time = 1767225600 + static_cast<std::uint32_t>(i);
        f.payload.assign(units[i].annexb.begin(), units[i].annexb.end());
        script += sim::packetize(f, 1400, seq);
    }
    h264.set_media_script(script);
    sim::set_live_status(h264, sim::live_status{}); // an administrator's login
    open({entry(u"North", h264.http_port(), 1)});
    connect();
    dialog_->set_play_mode(1);

    d_.on_dialog(IDD_ARCHIVING, [](HWND h) {
        driver::click(driver::control(h, 1024)); // channel 1
        SYSTEMTIME start{}, end{};
        SendMessage(driver::control(h, 1048), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&start));
        start.wHour = 10;
        end = start;
        end.wHour = 11;
        SendMessage(driver::control(h, 1048), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
        SendMessage(driver::control(h, 1049), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
        driver::click(driver::control(h, IDOK));
    });
    std::vector<std::filesystem::path> files;
    d_.on_dialog(IDD_ARCHIVING_PROGRESS, [&](HWND h) {
        driver::grab(h, "zuArchivingProgressDlg_h264");
        // The person waits until the file holds pictures, then presses the button, which stops.
        test_support::wait_pumping([&] {
            files.clear();
            for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
                if (std::filesystem::file_size(f.path()) > 4096)
                    files.push_back(f.path());
            return !files.empty();
        });
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_archive().value_or(0), 4096);
    // Stopped before the recorder's end: the file is renamed to say it is incomplete, and signed.
    files.clear();
    for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
        files.push_back(f.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0].filename().string().find("_incomplete.avi"), std::string::npos) << files[0];
    EXPECT_TRUE(signed_file(files[0])) << files[0];
    dialog_.reset();
    h264.stop();
}

// A minute's archive from a recorder that stalls mid-way (recorder-sim stopped with SIGSTOP: its
// connection stays open, nothing more comes), then stopped by the operator, for both recorder kinds:
// the file keeps what came, whole and signed, its header says it ended early, it is renamed so its
// name says so, and the operator is told at once the span it holds and the span asked for.
TEST_F(setup_commands, an_archive_stopped_while_the_recorder_stalls_tells_the_span_each_file_holds) {
    struct kind_case {
        const char* name;
        int kind;         // of the address-book entry
        const char* port; // the port recorder-sim names for that kind
    };
    // One recorder-sim serves both kinds.
    test_support::recorder_process sim(RECORDER_SIM, {"--recorded-hours", "2"});
    for (const kind_case& k : {kind_case{"MPEG-4", 0, "mpeg4_port"}, kind_case{"H.264", 1, "http_port"}}) {
        SCOPED_TRACE(k.name);
        for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
            std::filesystem::remove(f.path());
        const int port = sim.port(k.port);
        ASSERT_GT(port, 0);
        open({entry(u"North", port, k.kind)});
        connect();
        dialog_->set_play_mode(1);
        d_.clear_message_boxes();

        // A minute of the last hour, in the recorder's own time (zone 13 in the simulator).
        zuXTime recorder_clock(0, 13, 0);
        SYSTEMTIME start{};
        recorder_clock.toTime(static_cast<std::int32_t>(std::time(nullptr) - 3600), start,
                              zuXTime::TIME_EXACT);
        start.wSecond = 0;
        start.wMilliseconds = 0;
        SYSTEMTIME end = start;
        recorder_clock.toTime(recorder_clock.toTime(start, zuXTime::TIME_EXACT) + 60, end,
                              zuXTime::TIME_EXACT);
        d_.on_dialog(IDD_ARCHIVING, [&](HWND h) {
            driver::click(driver::control(h, 1024)); // channel 1
            for (int id : {1037, 1048})
                SendMessage(driver::control(h, id), DTM_SETSYSTEMTIME, GDT_VALID,
                            reinterpret_cast<LPARAM>(&start));
            for (int id : {1035, 1049})
                SendMessage(driver::control(h, id), DTM_SETSYSTEMTIME, GDT_VALID,
                            reinterpret_cast<LPARAM>(&end));
            driver::click(driver::control(h, IDOK));
        });
        const auto written = [&] {
            for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
                return f.path();
            return std::filesystem::path();
        };
        d_.on_dialog(IDD_ARCHIVING_PROGRESS, [&](HWND h) {
            // A few seconds come, then the recorder stalls; the person sees nothing more come and stops.
            EXPECT_TRUE(test_support::wait_pumping([&] {
                const std::filesystem::path f = written();
                return !f.empty() && avi_backup::summarize(f.c_str()).seconds() >= 2.0;
            })) << "the archive wrote nothing";
            EXPECT_TRUE(sim.pause());
            driver::grab(h, std::string("zuArchivingProgressDlg_stalled_") + (k.kind ? "h264" : "mpeg4"));
            driver::click(driver::control(h, IDOK));
        });
        EXPECT_EQ(dialog_->show_archive().value_or(0), 4096);
        EXPECT_TRUE(sim.resume());
        dialog_.reset();

        const std::filesystem::path file = written();
        ASSERT_FALSE(file.empty());
        EXPECT_NE(file.filename().string().find("_incomplete.avi"), std::string::npos) << file;
        EXPECT_EQ(avi_backup::read_state(file.c_str()), avi_backup::file_state::ended_early);
        EXPECT_TRUE(signed_file(file)) << file;
        const avi_backup::file_summary held = avi_backup::summarize(file.c_str());
        ASSERT_GT(held.pictures, 0u);
        const auto asked_from = static_cast<std::uint64_t>(recorder_clock.toTime(start, zuXTime::TIME_EXACT));
        EXPECT_GE(held.earliest_ms / 1000, asked_from);
        EXPECT_LT(held.latest_ms / 1000, asked_from + 60) << "the file holds less than the minute asked for";
        const auto local = [](const SYSTEMTIME& t) {
            char text[40];
            std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
                          t.wHour, t.wMinute, t.wSecond);
            return win::utf8_to_u16(text);
        };
        const auto local_ms = [&](std::uint64_t ms) {
            SYSTEMTIME t{};
            recorder_clock.toTime(static_cast<std::int32_t>(ms / 1000), t, zuXTime::TIME_EXACT);
            return local(t);
        };
        const std::u16string told = viewer::language_text(30212) + u"\r\n" + win::utf8_to_u16(file.string()) +
                                    u" holds the video from " + local_ms(held.earliest_ms) + u" to " +
                                    local_ms(held.latest_ms) + u" only; " + local(start) + u" to " +
                                    local(end) + u" was asked for.";
        EXPECT_EQ(box_texts(), std::vector<std::u16string>{told});
        std::printf("%s: %s\n", k.name, win::u16_to_utf8(told).c_str());
    }
}

// The archive of an MPEG-4 recorder east of GMT, the PC in another zone: the span dialog starts at
// the recorder's own clock in the recorder's zone; the progress dialog shows the job and ends by
// itself at the recorder SDK's end notice, when the file is complete: signed, in the layout the
// backup player reads, with the recorder's zone.
TEST_F(setup_commands, the_archive_of_an_mpeg4_recorder_ends_at_its_end_notice_with_a_whole_file) {
    const test_support::recorder_zone_case& z = test_support::recorder_zone_cases().at(1); // 00:00:07 local
    const std::int64_t now = test_support::first_frame_gmt(z);
    scoped_tz pc("EST5EDT,M3.2.0,M11.1.0");
    const auto owned = mpeg4(5, [&](sim::mpeg4_state& s) {
        s.timezone = z.zone;
        s.dst = z.dst;
        s.clock = now;
        // Two recorded seconds inside the archived minute: the playback ends with them.
        s.recordings = {{0, now, now + 2, 1}};
    });
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    dialog_->set_play_mode(1);

    std::string start_shown, end_shown;
    d_.on_dialog(IDD_ARCHIVING, [&](HWND h) {
        driver::grab(h, "zuarchving_dlg_recorder_clock");
        auto shown = [&](int date_id, int time_id) {
            SYSTEMTIME date{}, time{};
            SendMessage(driver::control(h, date_id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
            SendMessage(driver::control(h, time_id), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
            char text[80];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.wYear, date.wMonth, date.wDay,
                          time.wHour, time.wMinute);
            return std::string(text);
        };
        start_shown = shown(1037, 1048);
        end_shown = shown(1035, 1049);
        driver::click(driver::control(h, 1024)); // channel 1
        // From the minute the dialog shows to the next one.
        SYSTEMTIME end{};
        SendMessage(driver::control(h, 1049), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&end));
        end.wMinute = static_cast<WORD>(end.wMinute + 1);
        SendMessage(driver::control(h, 1049), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
        driver::click(driver::control(h, IDOK));
    });
    std::u16string status;
    bool cancelled = false;
    d_.on_dialog(IDD_ARCHIVING_PROGRESS, [&](HWND h) {
        status = driver::text(driver::control(h, 219));
        driver::grab(h, "zuArchivingProgressDlg_mpeg4");
        // The person only waits; should the end never be told, the test gives up after a while.
        QTimer::singleShot(test_support::default_wait_limit, [h, &cancelled] {
            if (IsWindow(h) && IsWindowVisible(h)) {
                cancelled = true;
                driver::click(driver::control(h, IDOK));
            }
        });
    });
    EXPECT_EQ(dialog_->show_archive().value_or(0), 4096);
    const std::string local = test_support::local_text(z, now);
    EXPECT_EQ(start_shown, local.substr(0, 16)) << "the recorder's clock in the recorder's zone";
    EXPECT_EQ(end_shown, local.substr(0, 16));
    EXPECT_FALSE(cancelled) << "the progress dialog did not end at the recorder's end notice";
    EXPECT_NE(status.find(u"NB_D01_C01_"), std::u16string::npos) << "the job's file name is shown";
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
        files.push_back(f.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("NB_D01_C01_2612150000_2612150001_(", 0), 0u) << files[0];
    EXPECT_TRUE(signed_file(files[0])) << files[0];
    const backup_test::bytes f = backup_test::read_file(files[0].string());
    ASSERT_GT(f.size(), 2048u);
    EXPECT_EQ(backup_test::id(f, 172 + 8 + 16), "IMM4");
    EXPECT_EQ(test_support::zone_mismatch(f, z, "CH1, 352x240, "), "");
    finish(recorder);
}

// The archive of two channels of an MPEG-4 recorder: the progress box tells the job being written.
// While it says job 1 (channel 1's file) only that file is written; when it says job 2 channel 1's
// file is already complete and channel 2's is the one written; it ends when both are.
TEST_F(setup_commands, the_archive_box_follows_the_channels_as_they_are_written) {
    const std::int64_t now = 1767268800; // 2026-01-01 12:00 GMT, the recorder's zone GMT
    const auto owned = mpeg4(5, [&](sim::mpeg4_state& s) {
        s.timezone = 0;
        s.dst = 0;
        s.clock = now;
        s.recordings = {{0, now, now + 3, 1}, {1, now, now + 3, 1}};
    });
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    dialog_->set_play_mode(1);

    d_.on_dialog(IDD_ARCHIVING, [&](HWND h) {
        driver::click(driver::control(h, 1024)); // channel 1
        driver::click(driver::control(h, 1025)); // channel 2
        SYSTEMTIME end{};
        SendMessage(driver::control(h, 1049), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&end));
        end.wMinute = static_cast<WORD>(end.wMinute + 1);
        SendMessage(driver::control(h, 1049), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&end));
        driver::click(driver::control(h, IDOK));
    });
    const auto file_of = [&](const char* channel) {
        for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
            if (f.path().filename().string().rfind(std::string("NB_D01_") + channel + "_", 0) == 0)
                return f.path();
        return std::filesystem::path();
    };
    struct moment {
        std::u16string status;
        bool first_written, second_written, first_complete;
    };
    std::vector<moment> story;
    bool ended = false;
    d_.on_dialog(IDD_ARCHIVING_PROGRESS, [&](HWND h) {
        // The person watches the box until it goes; each new status is a moment of the story.
        ended = test_support::wait_pumping([&] {
            if (!IsWindowVisible(h))
                return true;
            const std::u16string status = driver::text(driver::control(h, 219));
            const std::filesystem::path first = file_of("C01"), second = file_of("C02");
            const moment now_seen{status, !first.empty(), !second.empty(),
                                  !first.empty() && signed_file(first)};
            if (story.empty() || story.back().status != status)
                story.push_back(now_seen);
            else
                story.back().second_written = story.back().second_written || now_seen.second_written;
            if (story.size() == 1)
                driver::grab(h, "zuArchivingProgressDlg_job1");
            else if (story.size() == 2)
                driver::grab(h, "zuArchivingProgressDlg_job2");
            return false;
        });
        if (IsWindowVisible(h))
            driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_archive().value_or(0), 4096);
    EXPECT_TRUE(ended) << "the box ends by itself when both files are written";
    ASSERT_EQ(story.size(), 2u) << "one status for each job";
    EXPECT_NE(story[0].status.find(u"NB_D01_C01_"), std::u16string::npos);
    EXPECT_FALSE(story[0].second_written) << "channel 2 is written while the box says job 1";
    EXPECT_NE(story[1].status.find(u"NB_D01_C02_"), std::u16string::npos);
    EXPECT_TRUE(story[1].first_complete) << "job 2 shows once channel 1's file is complete";
    for (const char* channel : {"C01", "C02"}) {
        SCOPED_TRACE(channel);
        ASSERT_FALSE(file_of(channel).empty());
        EXPECT_TRUE(signed_file(file_of(channel)));
    }
    finish(recorder);
}

TEST(archive_file_name, is_refused_rather_than_cut) {
    struct row {
        std::u16string name;
        bool usable;
    };
    const row rows[] = {
        {u"Gate1.avi", true},
        {std::u16string(251, u'a') + u".avi", true},
        {std::u16string(252, u'a') + u".avi", false},     // 256 bytes: no room for the terminator
        {std::u16string(120, u'\u00e9') + u".avi", true}, // two bytes each: 244
        {std::u16string(126, u'\u00e9') + u".avi", false},
        {u"", false},
        {u"a/b.avi", false},
        {u"../up.avi", false},
        {u"a\nb.avi", false},
        {u"a\x7f.avi", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(win::u16_to_utf8(r.name));
        EXPECT_EQ(maindlg::archive_file_name_usable(r.name), r.usable);
    }
}

// --- Live saving ----------------------------------------------------------------------------------

// A language text up to the clock it names at `clock_at` (its index among the arguments): the part a
// test can know before the moment was told.
std::u16string text_up_to_clock(UINT id, std::vector<lang::format_arg> args, std::size_t clock_at) {
    args.insert(args.begin() + static_cast<std::ptrdiff_t>(clock_at), lang::format_arg(u"\x01"));
    const std::u16string whole = lang::format_text(viewer::language_text(id), args);
    return whole.substr(0, whole.find(u'\x01'));
}

// Whether a line of the text starts with `start`; never for an empty start (a text the table lacks).
bool has_line_starting(const std::u16string& text, const std::u16string& start) {
    if (start.empty())
        return false;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(u"\r\n", at), text.size());
        if (text.compare(at, start.size(), start) == 0)
            return true;
        at = end + 2;
    }
    return false;
}

TEST_F(setup_commands, live_saving_writes_the_visible_channels_until_stop) {
    const auto owned = mpeg4();
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);

    std::u16string result;
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        driver::grab(h, "zuSaveAviDlg_live");
        // A person watches the recorder send pictures for a while, then stops.
        const int sent = recorder.frames_sent();
        test_support::wait_pumping([&] { return recorder.frames_sent() > sent + 20; });
        driver::click(driver::control(h, IDOK));
    });
    d_.on_dialog(IDD_AVI_RESULT, [&](HWND h) {
        result = driver::text(driver::control(h, 219));
        driver::grab(h, "zuAVIResultDlg_live");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    std::erase(result, u'\r');
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
        files.push_back(f.path());
    EXPECT_EQ(files.size(), 4u) << "the four tiles of the recorder";
    for (const auto& f : files) {
        // The box shows one file a line.
        EXPECT_NE(result.find(win::utf8_to_u16(f.string()) + u"\n"), std::u16string::npos)
            << f << " in " << win::u16_to_utf8(result);
        EXPECT_GT(std::filesystem::file_size(f), 0u);
    }
    finish(recorder);
}

// An H.264 recorder whose clock is set back an hour while the operator saves it live: every file is
// named from the times its pictures carried, so its name never ends before it starts, and the span
// named holds the hour the clock went back.
TEST_F(setup_commands, live_files_of_a_recorder_whose_clock_went_back_never_end_before_they_start) {
    sim::recorder h264;
    const auto units = fixture::encode(352, 240, {0});
    sim::media_loop loop;
    loop.clip = {sim::h264_key_picture(std::string(units[0].annexb.begin(), units[0].annexb.end()))};
    loop.channels = 2;
    loop.rate = 10;
    h264.set_media_loop(loop);
    ASSERT_TRUE(h264.start());
    open({entry(u"North", h264.http_port(), 1)});
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    ASSERT_TRUE(dialog_->dvr_agent(0).ownLiveRecorder());

    // The date and time line of a camera's tile, as the operator reads it ("2026:03:02-12:00:00"). A tile
    // shows a picture once it was saved.
    const auto tile_time = [&](int position) {
        const nZuLib::nZuDraw::tile_table* t = dialog_->draw()->getTileTable();
        return t ? std::u16string(t->tiles[t->positions[position].tile].text[1]) : std::u16string();
    };
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        ASSERT_TRUE(
            test_support::wait_pumping([&] { return !tile_time(0).empty() && !tile_time(1).empty(); }));
        const std::u16string before[] = {tile_time(0), tile_time(1)};
        sim::hostile_modes back;
        back.clock_shift_s = -3600; // someone sets the recorder's clock back an hour
        h264.set_hostile(back);
        EXPECT_TRUE(test_support::wait_pumping(
            [&] { return tile_time(0) < before[0] && tile_time(1) < before[1]; }, std::chrono::seconds(60)))
            << "both cameras' tiles show the clock set back";
        driver::click(driver::control(h, IDOK));
    });
    std::u16string result;
    read_saved_files(result);
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(saves_.path())) {
        const std::string name = f.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        EXPECT_NE(result.find(win::utf8_to_u16(f.path().string())), std::u16string::npos);
        const auto times = test_support::named_times(name);
        ASSERT_TRUE(times.has_value());
        EXPECT_GE(times->second, times->first) << "the end named is not before the start";
        EXPECT_GT(times->second - times->first, 3600 - 30) << "the span holds the hour the clock went back";
        EXPECT_LT(times->second - times->first, 3600 + 120);
    }
    EXPECT_EQ(files, 2) << "one file for each camera that sent pictures";
    dialog_.reset();
    h264.stop();
}

TEST_F(setup_commands, live_saving_without_a_tile_tells_the_operator) {
    const auto owned = mpeg4();
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    dialog_->wall().resetTiles(0, true);
    for (int p = 0; p < 64; ++p)
        dialog_->draw()->setTileInfo(p, nullptr);
    EXPECT_EQ(dialog_->show_live_backup(), std::nullopt);
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{viewer::language_text(30062)});
    finish(recorder);
}

// A Stop of live saving: the recorders close and watermark the files on threads of their own, and the
// window goes on answering meanwhile (a message posted to it while the close is held is handled); the
// result lists the files once they are whole, signed and named.
TEST_F(setup_commands, stopping_live_saving_keeps_the_window_answering) {
    const auto owned = mpeg4(132); // a model the viewer's own recorder saves
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);

    constexpr UINT answer_me = WM_USER + 7;
    test_support::notify_window window;
    std::atomic<bool> answered{false};
    bool closing_when_answered = false;
    window.on_received = [&](const MSG& m) {
        if (m.message != answer_me)
            return;
        closing_when_answered = dialog_->dvr_agent(0).liveClosing();
        answered = true;
    };
    std::atomic<bool> held{false};
    const HWND w = window.hwnd();
    live_avi_recorder::set_closing_hook([&] {
        PostMessage(w, answer_me, 0, 0);
        held = test_support::wait_until([&] { return answered.load(); }, std::chrono::seconds(20));
    });
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        const int sent = recorder.frames_sent();
        test_support::wait_pumping([&] { return recorder.frames_sent() > sent + 20; });
        driver::click(driver::control(h, IDOK));
    });
    std::u16string result;
    bool whole_when_listed = true;
    d_.on_dialog(IDD_AVI_RESULT, [&](HWND h) {
        result = driver::text(driver::control(h, 219));
        for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
            whole_when_listed =
                whole_when_listed && backup_test::player_check(backup_test::read_file(f.path()));
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    live_avi_recorder::set_closing_hook(nullptr);
    EXPECT_TRUE(held) << "the window answered while the files were being closed";
    EXPECT_TRUE(closing_when_answered);
    EXPECT_TRUE(whole_when_listed) << "the files are whole and signed when the result lists them";
    EXPECT_NE(result.find(u"LV_D00_C00_"), std::u16string::npos) << win::u16_to_utf8(result);
    finish(recorder);
}

// Live saving while the recorders stop sending (one recorder-sim process serving an MPEG-4 and an H.264
// recorder of the group, stopped with SIGSTOP during the saving): within seconds the live-save box names
// each recorder that sends no pictures and since when, in full, whether or not their loss was met
// meanwhile (the retry lets them go on only once the box said so).
TEST_F(setup_commands, the_live_save_box_names_the_recorders_that_stopped_sending_and_since_when) {
    constexpr int IDC_SAVING_STALLED = 113;
    // Names as long as the address book takes them (32 characters), and a shorter one.
    const std::u16string names[] = {u"North gate warehouse camera 0001", u"South loading dock camera 02"};
    test_support::recorder_process sim(RECORDER_SIM, {"--model", "132", "--h264-loop", "2"});
    const int mpeg4_port = sim.port("mpeg4_port"), h264_port = sim.port("http_port");
    ASSERT_GT(mpeg4_port, 0);
    ASSERT_GT(h264_port, 0);
    open({entry(names[0], mpeg4_port, 0), entry(names[1], h264_port, 1)});
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);

    std::time_t stopped = 0;
    std::chrono::steady_clock::time_point stopped_at;
    std::u16string said, last_seen;
    bool whole = false, box_open = false;
    int needed = 0; // the text's height in pixels
    int retries = 0;
    std::chrono::steady_clock::duration said_after{};
    // The box as the person reads it until it names both recorders, from its own loop or from a box
    // shown over it; read once, as the text goes when the recorders send again.
    const auto read_box = [&] {
        test_support::wait_pumping(
            [&] {
                if (!said.empty())
                    return true;
                const HWND box = driver::find_dialog(IDD_SAVE_AVI);
                const HWND line = box ? driver::control(box, IDC_SAVING_STALLED) : nullptr;
                box_open = box != nullptr;
                last_seen = line ? driver::text(line) : u"";
                if (last_seen.find(u"\r\n") == std::u16string::npos)
                    return false;
                said = last_seen;
                said_after = std::chrono::steady_clock::now() - stopped_at;
                RECT room{};
                GetClientRect(line, &room);
                needed = driver::text_height(line);
                whole = needed <= room.bottom - room.top;
                driver::grab(box, "zuSaveAviDlg_not_sending");
                return true;
            },
            std::chrono::seconds(20));
    };
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        // The pictures are being saved, then the recorders stop.
        const std::int64_t began = dialog_->dvr_agent(1).lastLiveArrival();
        ASSERT_TRUE(
            test_support::wait_pumping([&] { return dialog_->dvr_agent(1).lastLiveArrival() > began + 1; }));
        EXPECT_EQ(driver::text(driver::control(h, IDC_SAVING_STALLED)), u"") << "all send";
        stopped = std::time(nullptr);
        stopped_at = std::chrono::steady_clock::now();
        ASSERT_TRUE(sim.pause());
        read_box();
        if (IsWindow(h))
            driver::click(driver::control(h, IDOK));
    });
    for (int i = 0; i < 2; ++i)
        d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) {
            ++retries;
            read_box();
            EXPECT_TRUE(sim.resume());
        });
    d_.on_dialog(IDD_AVI_RESULT, [](HWND h) { driver::click(driver::control(h, IDOK)); });
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    EXPECT_TRUE(sim.resume());

    // Each recorder's last picture came a moment before the stop, or was handed on from the live buffer
    // after it.
    const std::time_t buffered = (tirvan::get_settings().live_buffer_ms + 999) / 1000;
    const auto named = [&](const std::u16string& name, const std::u16string& line) {
        for (std::time_t at = stopped - 2; at <= stopped + buffered + 1; ++at) {
            std::tm local{};
            localtime_r(&at, &local);
            char clock[16];
            std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
            if (line == lang::format_text(viewer::language_text(30209), {name, win::utf8_to_u16(clock)}))
                return true;
        }
        return false;
    };
    const std::size_t split = said.find(u"\r\n");
    ASSERT_NE(split, std::u16string::npos) << "the box said \"" << win::u16_to_utf8(last_seen) << "\" ("
                                           << (box_open ? "open" : "gone") << ", " << retries << " retries)";
    EXPECT_TRUE(named(names[0], said.substr(0, split))) << win::u16_to_utf8(said);
    EXPECT_TRUE(named(names[1], said.substr(split + 2))) << win::u16_to_utf8(said);
    EXPECT_TRUE(whole) << "the box's text needs " << needed << " pixels: cut";
    EXPECT_LT(said_after, std::chrono::seconds(10 + buffered))
        << "named after " << std::chrono::duration_cast<std::chrono::milliseconds>(said_after).count()
        << " ms";
    dialog_.reset();
}

// Live saving from an H.264 recorder that drops pictures (it sends a round of its clip each three
// seconds, their times that far apart): pictures keep coming, so it is not named as sending none, but
// within seconds the box names it as one whose saved pictures have others missing between them, and
// since when: the second picture that came after a gap.
TEST_F(setup_commands, the_live_save_box_names_a_recorder_whose_pictures_are_missing) {
    constexpr int IDC_SAVING_STALLED = 113;
    test_support::recorder_process sim(RECORDER_SIM, {"--h264-loop", "2", "--hostile", "thin=90"});
    const int port = sim.port("http_port");
    ASSERT_GT(port, 0);
    open({entry(u"Gate", port, 1)});
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    const std::time_t started = std::time(nullptr);
    std::u16string said;
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        const HWND line = driver::control(h, IDC_SAVING_STALLED);
        test_support::wait_pumping(
            [&] {
                said = driver::text(line);
                return !said.empty();
            },
            std::chrono::seconds(40));
        driver::grab(h, "zuSaveAviDlg_pictures_missing");
        driver::click(driver::control(h, IDOK));
    });
    d_.on_dialog(IDD_AVI_RESULT, [](HWND h) { driver::click(driver::control(h, IDOK)); });
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    bool named = false;
    for (std::time_t at = started; at <= std::time(nullptr) && !named; ++at) {
        std::tm local{};
        localtime_r(&at, &local);
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
        named = said == lang::format_text(viewer::language_text(30225), {u"Gate", win::utf8_to_u16(clock)});
    }
    EXPECT_TRUE(named) << "the box said \"" << win::u16_to_utf8(said) << "\"";
    dialog_.reset();
}

// Live saving through a recorder that is killed (kill -9) and started again on its ports while its
// retries run, brought back by OK in the recovery countdown: whoever writes the files (the recorder
// library's own live backup for model 4, the viewer's own recorder for model 132 and the H.264 recorder),
// the saving goes on by itself, and at Stop the list names every file, each one where it is, and the
// warning names the recorder and camera whose files hold no pictures between the kill and the return,
// with those times as the files themselves tell them, and no file of a connection after which the saving
// went on as ended early. The Live Save box stays through it all, saying it saves once the files grow
// again: the recorder library's notice that the lost connection ended its one camera's file is no end of
// the saving.
struct comeback_case {
    const char* name;
    int kind;
    std::vector<std::string> sim_arguments;
    int division = 0; // the wall's tiles, when not the recorder's own
};

void PrintTo(const comeback_case& c, std::ostream* out) {
    *out << c.name;
}

class live_saving_comeback : public setup_commands, public ::testing::WithParamInterface<comeback_case> {};

// The GMT times of a camera's pictures in every file of the folder (working or final names), in order: once
// the files are complete.
std::vector<std::uint32_t> saved_picture_times(const std::string& folder, int camera) {
    char working[32], named[32];
    std::snprintf(working, sizeof working, "LIVEBACKUP_D00_C%02d", camera);
    std::snprintf(named, sizeof named, "LV_D00_C%02d_", camera);
    std::vector<std::uint32_t> times;
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
        const std::string name = f.path().filename().string();
        if (!name.starts_with(working) && !name.starts_with(named))
            continue;
        const std::vector<std::uint32_t> pictures =
            backup_test::picture_times(backup_test::read_file(f.path()));
        times.insert(times.end(), pictures.begin(), pictures.end());
    }
    std::sort(times.begin(), times.end());
    return times;
}

TEST_P(live_saving_comeback, the_saving_goes_on_and_stop_names_the_pictures_missing) {
    const comeback_case& c = GetParam();
    std::vector<std::string> arguments = c.sim_arguments;
    arguments.insert(arguments.end(), {"--ddns-port", "0"});
    test_support::recorder_process sim(RECORDER_SIM, arguments);
    const int port = sim.port(c.kind == 0 ? "mpeg4_port" : "http_port");
    ASSERT_GT(port, 0);
    open({entry(u"Gate", port, c.kind)});
    connect();
    if (c.division != 0)
        dialog_->set_screen_division(c.division);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    // While saving: what of the files reached the disk, a file being written read up to its last whole
    // sample.
    const auto saved_after = [&](std::uint32_t since) {
        std::error_code e;
        for (const auto& f : std::filesystem::directory_iterator(saves_.path(), e))
            if (avi_backup::summarize(f.path().c_str()).latest_ms / 1000 >= since)
                return true;
        return false;
    };
    constexpr std::uint32_t gone_seconds = 6;
    constexpr int IDC_SAVING = 111;
    std::uint32_t killed = 0, restarted = 0;
    int recoveries = 0;
    bool going_on = false, box_stayed = false;
    std::u16string first_line;
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        const auto now = [] { return static_cast<std::uint32_t>(std::time(nullptr)); };
        const std::uint32_t began = now();
        ASSERT_TRUE(
            test_support::wait_pumping([&] { return saved_after(began + 2); }, std::chrono::seconds(90)));
        ASSERT_TRUE(sim.kill());
        killed = now();
        // Its loss is met: the retries fail while it is gone, and the recovery countdown follows.
        ASSERT_TRUE(test_support::wait_pumping([&] { return recoveries > 0; }, std::chrono::seconds(60)));
        going_on =
            test_support::wait_pumping([&] { return saved_after(restarted + 5); }, std::chrono::seconds(90));
        box_stayed = ::IsWindow(h) && ::IsWindowVisible(h);
        // Saving again, as the box says within its watch's seconds.
        if (box_stayed)
            test_support::wait_pumping(
                [&] {
                    first_line = driver::text(driver::control(h, IDC_SAVING));
                    return first_line == viewer::language_text(30103);
                },
                std::chrono::seconds(15));
        if (::IsWindow(h))
            driver::click(driver::control(h, IDOK));
    });
    d_.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
        ++recoveries;
        // Gone long enough for the pictures of whole seconds to be missing.
        test_support::wait_pumping(
            [&] { return std::time(nullptr) >= static_cast<std::time_t>(killed + gone_seconds); },
            std::chrono::seconds(gone_seconds + 5));
        ASSERT_TRUE(sim.start_again());
        restarted = static_cast<std::uint32_t>(std::time(nullptr));
        driver::click(GetDlgItem(dlg, IDOK));
    });
    std::u16string listed;
    read_saved_files(listed);
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    ASSERT_GT(restarted, 0u) << "no recovery countdown";
    EXPECT_TRUE(going_on) << "nothing is saved after the recorder came back";
    EXPECT_TRUE(box_stayed) << "the Live Save box ended with the connection";
    EXPECT_EQ(first_line, viewer::language_text(30103)) << "the box does not say it saves again";

    // Every file of the folder listed where it is.
    std::size_t files = 0;
    for (const auto& f : std::filesystem::directory_iterator(saves_.path())) {
        ++files;
        EXPECT_NE(listed.find(win::utf8_to_u16(f.path().string()) + u"\n"), std::u16string::npos)
            << f.path() << " is not listed:\n"
            << win::u16_to_utf8(listed);
    }
    EXPECT_GT(files, 0u);
    // The camera's hole as its files tell it: its last picture before the kill and its first one after the
    // return.
    const std::vector<std::uint32_t> times = saved_picture_times(saves_.path(), 0);
    const auto after = std::find_if(times.begin(), times.end(), [&](std::uint32_t t) { return t > killed; });
    ASSERT_TRUE(after != times.begin() && after != times.end());
    const std::uint32_t from = *(after - 1), to = *after;
    std::u16string said;
    for (const std::u16string& text : box_texts())
        said += text;
    const std::size_t at = said.find(u"DVR Gate, camera 1: ");
    ASSERT_NE(at, std::u16string::npos) << "the warning says \"" << win::u16_to_utf8(said)
                                        << "\" of the pictures of " << from << " and " << to << " in\n"
                                        << win::u16_to_utf8(listed);
    // "YYYY-MM-DD hh:mm:ss to [YYYY-MM-DD ]hh:mm:ss"
    const std::string line = win::u16_to_utf8(said.substr(at, said.find(u"\r\n", at) - at));
    int y[2], mo[2], d[2], hh[2], mi[2], ss[2];
    const char* span = line.c_str() + std::strlen("DVR Gate, camera 1: ");
    ASSERT_EQ(std::sscanf(span, "%d-%d-%d %d:%d:%d to ", &y[0], &mo[0], &d[0], &hh[0], &mi[0], &ss[0]), 6)
        << line;
    const char* second = std::strstr(span, " to ");
    ASSERT_NE(second, nullptr) << line;
    if (std::sscanf(second + 4, "%d-%d-%d %d:%d:%d", &y[1], &mo[1], &d[1], &hh[1], &mi[1], &ss[1]) != 6) {
        // The same day.
        y[1] = y[0], mo[1] = mo[0], d[1] = d[0];
        ASSERT_EQ(std::sscanf(second + 4, "%d:%d:%d", &hh[1], &mi[1], &ss[1]), 3) << line;
    }
    std::int64_t told[2];
    for (int i = 0; i < 2; ++i) {
        std::tm tm{};
        tm.tm_year = y[i] - 1900;
        tm.tm_mon = mo[i] - 1;
        tm.tm_mday = d[i];
        tm.tm_hour = hh[i];
        tm.tm_min = mi[i];
        tm.tm_sec = ss[i];
        told[i] = static_cast<std::int64_t>(timegm(&tm));
    }
    // The recorder's local times of those pictures: as far apart, a zone's offset (whole quarter hours)
    // from their GMT seconds.
    EXPECT_EQ(told[1] - told[0], static_cast<std::int64_t>(to) - from) << line;
    EXPECT_EQ((told[0] - from) % 900, 0) << line;
    EXPECT_EQ(said.find(u"ended early"), std::u16string::npos)
        << "the saving went on: " << win::u16_to_utf8(said);
    dialog_.reset();
}

INSTANTIATE_TEST_SUITE_P(recorders, live_saving_comeback,
                         ::testing::Values(comeback_case{"mpeg4_model_4", 0, {"--model", "4"}},
                                           comeback_case{"mpeg4_model_4_one_camera", 0, {"--model", "4"}, 1},
                                           comeback_case{"mpeg4_model_132", 0, {"--model", "132"}},
                                           comeback_case{"h264", 1, {"--h264-loop", "2"}}),
                         [](const ::testing::TestParamInfo<comeback_case>& i) {
                             return std::string(i.param.name);
                         });

// A recorder saved through the recorder library's live backup (model 4) is lost, and while it is gone its
// save folder is deleted: when it comes back its saving cannot start again (no file can be made). The Live
// Save box says so in words, naming the recorder, as soon as the pictures are back, and no longer says it
// saves; Stop says it again and lists no file.
TEST_F(setup_commands, a_live_saving_that_cannot_start_again_after_a_reconnect_is_told) {
    constexpr int IDC_SAVING = 111;
    constexpr int IDC_SAVING_STALLED = 113;
    test_support::recorder_process sim(RECORDER_SIM, {"--model", "4", "--ddns-port", "0"});
    const int port = sim.port("mpeg4_port");
    ASSERT_GT(port, 0);
    const std::string folder = folder_.path() + "/saves/";
    std::filesystem::create_directory(folder);
    open({entry(u"Gate", port, 0)}, 0, [&](client_settings& s) {
        viewer::store_text(s.save_folder, viewer::save_folder_units, win::utf8_to_u16(folder));
    });
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    const std::u16string refused = text_up_to_clock(30317, {u"Gate"}, 1);
    int recoveries = 0;
    bool told = false, box_stayed = false;
    std::u16string said, first_line;
    std::chrono::milliseconds told_after{-1};
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        ASSERT_TRUE(test_support::wait_pumping(
            [&] { return test_support::files_larger_than(folder, 16 * 1024) > 0; }, std::chrono::seconds(60)))
            << "the camera's file holds pictures";
        ASSERT_TRUE(sim.kill());
        ASSERT_TRUE(test_support::wait_pumping([&] { return recoveries > 0; }, std::chrono::seconds(60)));
        const auto back = std::chrono::steady_clock::now();
        told = test_support::wait_pumping(
            [&] {
                if (!::IsWindow(h) || !::IsWindowVisible(h))
                    return true;
                said = driver::text(driver::control(h, IDC_SAVING_STALLED));
                first_line = driver::text(driver::control(h, IDC_SAVING));
                return has_line_starting(said, refused);
            },
            std::chrono::seconds(60));
        told_after =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
        box_stayed = ::IsWindow(h) && ::IsWindowVisible(h);
        if (box_stayed) {
            driver::grab(h, "zuSaveAviDlg_resume_refused");
            driver::click(driver::control(h, IDOK));
        }
    });
    d_.on_dialog(IDD_RECONNECTION, [&](HWND dlg) {
        ++recoveries;
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(sim.start_again());
        driver::click(GetDlgItem(dlg, IDOK));
    });
    std::u16string listed;
    read_saved_files(listed);
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    std::printf("[ told ] %lld ms after the recovery's OK\n", static_cast<long long>(told_after.count()));
    std::fflush(stdout);
    ASSERT_GT(recoveries, 0) << "no recovery countdown";
    EXPECT_TRUE(box_stayed) << "the Live Save box ended with the connection";
    EXPECT_TRUE(told && has_line_starting(said, refused)) << "the box says: " << win::u16_to_utf8(said);
    EXPECT_EQ(first_line, viewer::language_text(30316)) << "the box says it saves while nothing is saved";
    std::erase(listed, u'\n');
    EXPECT_TRUE(listed.empty()) << "files listed that are not there: " << win::u16_to_utf8(listed);
    const std::vector<std::u16string> messages = box_texts();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(has_line_starting(messages[0], refused)) << win::u16_to_utf8(messages[0]);
    dialog_.reset();
}

// The save folder's disk, for real: a small file system of the test's own. With less free space than
// live saving needs, the message names the free space, not the folder; a disk that fills while an
// MPEG-4 recorder's own live backup saves is named as the cause of the early end.
constexpr char small_disk_variable[] = "DURVEL_MAINDLG_SMALL_DISK";

TEST_F(setup_commands, live_saving_on_a_disk_without_room_names_the_free_space) {
    if (const auto why = test_support::test_on_small_disk(small_disk_variable, 16 << 20,
                                                          [&](const auto& f) { save_without_room(f.disk); }))
        GTEST_SKIP() << *why;
}

void setup_commands::save_without_room(const std::string& disk) {
    const auto owned = mpeg4();
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)}, 0, [&](client_settings& settings) {
        viewer::store_text(settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(disk + "/"));
    });
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    EXPECT_EQ(dialog_->show_live_backup(), std::nullopt);
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{viewer::language_text(30177)});
    EXPECT_NE(viewer::language_text(30177).find(u"free space"), std::u16string::npos);
    finish(recorder);
}

// A save folder on a disk of its own that has less free space than an archive needs: the archive is
// refused in words that name the folder and the free space, as the live saving's refusal names it.
TEST_F(setup_commands, an_archive_on_a_disk_without_room_names_the_free_space) {
    if (const auto why = test_support::test_on_small_disk(small_disk_variable, 3 << 20, [&](const auto& f) {
            archive_refused(f.disk + "/",
                            u"The disk of the save folder " + win::utf8_to_u16(f.disk + "/") +
                                u" has too little free space to archive: an archive needs 11 MB "
                                u"free there. Free some space on it, or choose another save "
                                u"folder in Local Setup.");
        }))
        GTEST_SKIP() << *why;
}

void setup_commands::archive_refused(const std::string& folder, const std::u16string& told) {
    const auto owned = mpeg4();
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)}, 0, [&](client_settings& s) {
        viewer::store_text(s.save_folder, viewer::save_folder_units, win::utf8_to_u16(folder));
    });
    connect();
    dialog_->set_play_mode(1);
    d_.clear_message_boxes();
    int shown = 0;
    const int watcher = ui::add_dialog_watcher([&](HWND, UINT id) { shown += id == IDD_ARCHIVING; });
    EXPECT_EQ(dialog_->show_archive(), std::nullopt);
    ui::remove_dialog_watcher(watcher);
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{told});
    EXPECT_EQ(shown, 0);
    finish(recorder);
}

TEST_F(setup_commands, a_disk_that_fills_while_an_mpeg4_recorder_saves_is_named) {
    if (const auto why = test_support::test_on_small_disk(
            small_disk_variable, 40 << 20, [&](const auto& f) { save_until_full(f.disk + "/"); }))
        GTEST_SKIP() << *why;
}

void setup_commands::save_until_full(const std::string& disk) {
    const auto owned = mpeg4(); // fenrix's own live backup saves this model
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)}, 0, [&](client_settings& settings) {
        viewer::store_text(settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(disk));
    });
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    ASSERT_FALSE(dialog_->dvr_agent(0).ownLiveRecorder());
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        const auto saved = [&] {
            std::error_code e;
            return std::filesystem::file_size(disk + "LIVEBACKUP_D00_C00.avi", e) > 64 * 1024 && !e;
        };
        ASSERT_TRUE(test_support::wait_pumping(saved, std::chrono::seconds(60)));
        // Another writer takes the rest of the disk; the saving's next writes find it full.
        ASSERT_TRUE(test_support::take_the_rest(disk + "filler"));
        const auto ended = [&] {
            return avi_backup::read_state((disk + "LIVEBACKUP_D00_C00.avi").c_str()) ==
                   avi_backup::file_state::ended_early;
        };
        EXPECT_TRUE(test_support::wait_pumping(ended, std::chrono::seconds(60)));
        if (IsWindowVisible(h))
            driver::click(driver::control(h, IDOK));
    });
    // The warning as a desktop shows it: once it is answered, no window of the program is the active
    // one until the window manager hands the focus back. The saved files' box that follows opens over
    // the program's window all the same.
    std::vector<std::u16string> said;
    ui::set_message_box_hook([&](HWND, const std::u16string& text, const std::u16string&, UINT) {
        said.push_back(text);
        QApplication::setActiveWindow(nullptr);
        return IDOK;
    });
    RECT box{}, window{};
    d_.on_dialog(IDD_AVI_RESULT, [&](HWND h) {
        GetWindowRect(h, &box);
        GetWindowRect(control_, &window);
        driver::grab(h, "zuAVIResultDlg_disk_full");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    ui::set_message_box_hook(nullptr);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0].rfind(u"The disk of the save folder is full", 0), 0u) << win::u16_to_utf8(said[0]);
    // The recorder library's own live backup ended every camera's file: each is named.
    for (int camera = 1; camera <= 4; ++camera)
        EXPECT_TRUE(has_line_starting(said[0], text_up_to_clock(30302, {u"South", camera}, 2)))
            << "camera " << camera << ": " << win::u16_to_utf8(said[0]);
    ASSERT_GT(box.right, box.left) << "the box showed";
    EXPECT_NEAR((box.left + box.right) / 2, (window.left + window.right) / 2, 2);
    EXPECT_NEAR((box.top + box.bottom) / 2, (window.top + window.bottom) / 2, 2);
    EXPECT_TRUE(box.left >= window.left && box.right <= window.right && box.top >= window.top &&
                box.bottom <= window.bottom)
        << "box " << box.left << "," << box.top << "-" << box.right << "," << box.bottom << " over window "
        << window.left << "," << window.top << "-" << window.right << "," << window.bottom;
    finish(recorder);
}

// --- Live saving whose files cannot be made or kept ------------------------------------------------

constexpr char own_mounts_variable[] = "DURVEL_MAINDLG_OWN_MOUNTS";

// A save folder on a read-only disk: Save AVI says so once, for both recorder kinds, before anything
// starts, and no Live Save box says "Saving".
TEST_F(setup_commands, a_read_only_save_folder_is_refused_in_words_before_saving_starts) {
    const auto why = test_support::test_in_own_mounts(own_mounts_variable, [&] {
        const auto owned = mpeg4(); // fenrix's own live backup saves this model
        sim::recorder h264;
        sim::media_loop loop;
        const auto units = fixture::encode(352, 240, {0});
        loop.clip = {sim::h264_key_picture(std::string(units[0].annexb.begin(), units[0].annexb.end()))};
        loop.rate = 10;
        h264.set_media_loop(loop);
        ASSERT_TRUE(h264.start());
        const std::u16string folder = win::utf8_to_u16(saves_.path() + "/");
        open({entry(u"South", owned->port(), 0), entry(u"North", h264.http_port(), 1)}, 0,
             [&](client_settings& s) {
                 viewer::store_text(s.save_folder, viewer::save_folder_units, folder);
             });
        // The disk goes read-only while the program runs (as a disk the system finds failing does), or the
        // person chose a folder on one.
        std::string refused;
        ASSERT_TRUE(test_support::mount_read_only(saves_.path(), &refused)) << refused;
        connect();
        ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
        bool box_shown = false;
        d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
            box_shown = true;
            driver::click(driver::control(h, IDOK));
        });
        d_.on_dialog(IDD_AVI_RESULT, [](HWND h) { driver::click(driver::control(h, IDOK)); });
        EXPECT_EQ(dialog_->show_live_backup(), std::nullopt);
        EXPECT_FALSE(box_shown) << "nothing is saved: no box says it saves";
        EXPECT_EQ(box_texts(),
                  std::vector<std::u16string>{lang::format_text(viewer::language_text(30307), {folder})});
        dialog_.reset();
        h264.stop();
    });
    if (why)
        GTEST_SKIP() << *why;
}

// The save folder deleted, or renamed, while the recorder's four cameras are saved, for each writer: the
// recorder library's live backup (model 5), the viewer's own recorder (model 132, H.264). The Live Save
// box tells it in words at once, naming the recorder and each camera, and no longer says it saves once
// nothing is; the list of the saved files names only files that are there, with their final names where
// they are now.
struct folder_fault_case {
    const char* name;
    int kind; // 0 MPEG-4, 1 H.264
    int model;
    bool deleted; // else renamed
};

void PrintTo(const folder_fault_case& c, std::ostream* out) {
    *out << c.name;
}

class live_folder_fault : public setup_commands, public ::testing::WithParamInterface<folder_fault_case> {};

TEST_P(live_folder_fault, is_told_at_once_and_the_list_names_only_files_that_are_there) {
    constexpr int IDC_SAVING = 111;
    constexpr int IDC_SAVING_STALLED = 113;
    const folder_fault_case& c = GetParam();
    std::unique_ptr<sim::mpeg4_recorder> mpeg4_recorder;
    sim::recorder h264;
    _DVR_INFO e;
    if (c.kind == 1) {
        sim::media_loop loop;
        const auto units = fixture::encode(352, 240, {0});
        loop.clip = {sim::h264_key_picture(std::string(units[0].annexb.begin(), units[0].annexb.end()))};
        loop.channels = 4;
        loop.rate = 10;
        h264.set_media_loop(loop);
        ASSERT_TRUE(h264.start());
        e = entry(u"Gate", h264.http_port(), 1);
    } else {
        mpeg4_recorder = mpeg4(c.model);
        e = entry(u"Gate", mpeg4_recorder->port(), 0);
    }
    const std::string folder = folder_.path() + "/saves/";
    const std::string moved = folder_.path() + "/moved/";
    std::filesystem::create_directory(folder);
    open({e}, 0, [&](client_settings& s) {
        viewer::store_text(s.save_folder, viewer::save_folder_units, win::utf8_to_u16(folder));
    });
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    std::u16string said, first_line;
    bool ended_by_itself = false;
    bool told = false;
    std::chrono::milliseconds told_after{-1};
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        ASSERT_TRUE(test_support::wait_pumping(
            [&] { return test_support::files_larger_than(folder, 16 * 1024) == 4; },
            std::chrono::seconds(60)))
            << "the four cameras' files hold pictures";
        const auto at = std::chrono::steady_clock::now();
        if (c.deleted)
            std::filesystem::remove_all(folder);
        else
            std::filesystem::rename(folder, moved);
        told = test_support::wait_pumping(
            [&] {
                if (!IsWindow(h) || !IsWindowVisible(h))
                    return ended_by_itself = true;
                said = driver::text(driver::control(h, IDC_SAVING_STALLED));
                first_line = driver::text(driver::control(h, IDC_SAVING));
                return !said.empty();
            },
            std::chrono::seconds(20));
        told_after =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at);
        if (!ended_by_itself) {
            driver::grab(h, std::string("zuSaveAviDlg_folder_") + (c.deleted ? "deleted" : "renamed"));
            // The saving goes on a moment where the files are now.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            test_support::wait_pumping([&] { return std::chrono::steady_clock::now() > until; });
            driver::click(driver::control(h, IDOK));
        }
    });
    std::u16string listed;
    read_saved_files(listed);
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    std::printf("[ told ] %s: %lld ms after the folder was %s\n", c.name,
                static_cast<long long>(told_after.count()), c.deleted ? "deleted" : "renamed");
    std::fflush(stdout);
    EXPECT_TRUE(told) << "the box said nothing and went on";
    // Only files that are there are listed, each once.
    std::vector<std::string> files;
    for (std::size_t at = 0; at < listed.size();) {
        const std::size_t end = std::min(listed.find(u'\n', at), listed.size());
        if (end > at)
            files.push_back(win::u16_to_utf8(listed.substr(at, end - at)));
        at = end + 1;
    }
    for (const std::string& f : files)
        EXPECT_TRUE(std::filesystem::exists(f)) << f << " is listed and is not there";
    const std::vector<std::u16string> messages = box_texts();
    EXPECT_FALSE(ended_by_itself) << "the box went before the person read it";
    if (c.deleted) {
        // The box names each camera whose file went, and no longer says it saves; Stop's message says it
        // again, and nothing is listed.
        for (int camera = 1; camera <= 4; ++camera)
            EXPECT_TRUE(has_line_starting(said, text_up_to_clock(30303, {u"Gate", camera}, 2)))
                << "camera " << camera << ": " << win::u16_to_utf8(said);
        EXPECT_EQ(first_line, viewer::language_text(30316));
        EXPECT_TRUE(files.empty()) << win::u16_to_utf8(listed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(has_line_starting(messages[0], viewer::language_text(30313)))
            << win::u16_to_utf8(messages[0]);
        for (int camera = 1; camera <= 4; ++camera)
            EXPECT_TRUE(has_line_starting(messages[0], text_up_to_clock(30303, {u"Gate", camera}, 2)))
                << "camera " << camera << ": " << win::u16_to_utf8(messages[0]);
        EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder the person deleted stays deleted";
    } else {
        EXPECT_EQ(first_line, viewer::language_text(30103)) << "the saving goes on in the renamed folder";
        EXPECT_NE(said.find(text_up_to_clock(30304, {win::utf8_to_u16(folder), win::utf8_to_u16(moved)}, 1)),
                  std::u16string::npos)
            << win::u16_to_utf8(said);
        EXPECT_NE(said.find(win::utf8_to_u16(moved)), std::u16string::npos)
            << "names where the files are now";
        EXPECT_TRUE(messages.empty()) << win::u16_to_utf8(messages.empty() ? u"" : messages[0]);
        ASSERT_EQ(files.size(), 4u) << win::u16_to_utf8(listed);
        for (const std::string& f : files) {
            EXPECT_EQ(f.rfind(moved + "LV_D00_C0", 0), 0u) << f;
            EXPECT_TRUE(backup_test::player_check(backup_test::read_file(f))) << f;
        }
    }
    dialog_.reset();
    h264.stop();
}

const folder_fault_case folder_fault_cases[] = {
    {"deleted_mpeg4_model_5", 0, 5, true},
    {"deleted_mpeg4_model_132", 0, 132, true},
    {"deleted_h264", 1, 0, true},
    {"renamed_mpeg4_model_5", 0, 5, false},
    {"renamed_mpeg4_model_132", 0, 132, false},
    {"renamed_h264", 1, 0, false},
};

INSTANTIATE_TEST_SUITE_P(writers, live_folder_fault, ::testing::ValuesIn(folder_fault_cases),
                         [](const ::testing::TestParamInfo<folder_fault_case>& i) {
                             return std::string(i.param.name);
                         });

// A file size limit of this process (SIGXFSZ ignored): writes past it fail with EFBIG while the disk has
// room, as a failing disk's do. Lifted again when it goes.
class file_size_limit {
public:
    explicit file_size_limit(std::uintmax_t bytes) {
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~file_size_limit() { lift(); }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;
    bool set() const { return set_; }
    void lift() {
        if (set_)
            setrlimit(RLIMIT_FSIZE, &before_);
        if (old_signal_ != SIG_ERR)
            std::signal(SIGXFSZ, old_signal_);
        set_ = false;
        old_signal_ = SIG_ERR;
    }

private:
    rlimit before_{};
    bool set_ = false;
    void (*old_signal_)(int) = SIG_ERR;
};

// The recorder library's own live backup (model 5) whose files' writes fail with room left on the disk:
// one camera alone, or every camera at once. Each is a write failure, told within 2 s in the Live Save
// box with its reason, naming the recorder and camera; the box no longer says it saves, and Stop lists
// only files that are there. (A lost connection also ends every file at once: it is a gap, not this.)
struct write_failure_case {
    const char* name;
    int cameras; // cameras of the recorder that send pictures
};

void PrintTo(const write_failure_case& c, std::ostream* out) {
    *out << c.name;
}

class live_write_failure : public setup_commands, public ::testing::WithParamInterface<write_failure_case> {};

TEST_P(live_write_failure, is_told_within_two_seconds_with_its_reason) {
    constexpr int IDC_SAVING = 111;
    constexpr int IDC_SAVING_STALLED = 113;
    const write_failure_case& c = GetParam();
    sim::mpeg4_options options;
    options.model = 5;
    options.channels = c.cameras;
    sim::mpeg4_recorder recorder(options);
    ASSERT_TRUE(recorder.start());
    const std::string folder = folder_.path() + "/saves/";
    std::filesystem::create_directory(folder);
    open({entry(u"Gate", recorder.port(), 0)}, 0, [&](client_settings& s) {
        viewer::store_text(s.save_folder, viewer::save_folder_units, win::utf8_to_u16(folder));
    });
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    ASSERT_FALSE(dialog_->dvr_agent(0).ownLiveRecorder()) << "the library's own live backup saves";
    std::u16string said, first_line;
    bool told = false;
    std::chrono::milliseconds told_after{-1};
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        ASSERT_TRUE(test_support::wait_pumping(
            [&] {
                return test_support::files_larger_than(folder, 16 * 1024) ==
                       static_cast<std::size_t>(c.cameras);
            },
            std::chrono::seconds(60)))
            << "the cameras' files hold pictures";
        std::uintmax_t largest = 0;
        for (const std::filesystem::path& f : test_support::files_ending(folder, ".avi"))
            largest = std::max(largest, std::filesystem::file_size(f));
        const auto at = std::chrono::steady_clock::now();
        file_size_limit limit(largest + 8 * 1024);
        ASSERT_TRUE(limit.set());
        told = test_support::wait_pumping(
            [&] {
                said = driver::text(driver::control(h, IDC_SAVING_STALLED));
                first_line = driver::text(driver::control(h, IDC_SAVING));
                return !said.empty();
            },
            std::chrono::seconds(20));
        told_after =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - at);
        // The box stops saying it saves once no camera's file grows.
        test_support::wait_pumping(
            [&] {
                first_line = driver::text(driver::control(h, IDC_SAVING));
                return first_line == viewer::language_text(30316);
            },
            std::chrono::seconds(20));
        limit.lift();
        said = driver::text(driver::control(h, IDC_SAVING_STALLED));
        driver::grab(h, std::string("zuSaveAviDlg_write_failed_") + c.name);
        driver::click(driver::control(h, IDOK));
    });
    std::u16string listed;
    read_saved_files(listed);
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    std::printf("[ told ] %s: %lld ms after the writes began to fail\n", c.name,
                static_cast<long long>(told_after.count()));
    std::fflush(stdout);
    ASSERT_TRUE(told) << "the box said nothing and went on";
    EXPECT_LT(told_after, std::chrono::seconds(2)) << win::u16_to_utf8(said);
    const std::u16string why = win::utf8_to_u16(std::strerror(EFBIG));
    for (int camera = 1; camera <= c.cameras; ++camera) {
        const std::u16string line = text_up_to_clock(30301, {u"Gate", camera}, 2);
        EXPECT_TRUE(has_line_starting(said, line)) << "camera " << camera << ": " << win::u16_to_utf8(said);
        const std::size_t at = said.find(line);
        EXPECT_NE(said.find(u"(" + why + u")", at), std::u16string::npos) << win::u16_to_utf8(said);
    }
    EXPECT_EQ(first_line, viewer::language_text(30316)) << "the box says it saves while nothing is written";
    for (std::size_t at = 0; at < listed.size();) {
        const std::size_t end = std::min(listed.find(u'\n', at), listed.size());
        const std::string file = win::u16_to_utf8(listed.substr(at, end - at));
        EXPECT_TRUE(file.empty() || std::filesystem::exists(file)) << file << " is listed and is not there";
        at = end + 1;
    }
    dialog_.reset();
}

const write_failure_case write_failure_cases[] = {
    {"one_camera", 1},
    {"every_camera", 4},
};

INSTANTIATE_TEST_SUITE_P(mpeg4_model_5, live_write_failure, ::testing::ValuesIn(write_failure_cases),
                         [](const ::testing::TestParamInfo<write_failure_case>& i) {
                             return std::string(i.param.name);
                         });

// An H.264 recorder whose camera sends pictures of a size its library cannot place (resolution code 134,
// 720 x 480): they come and show, and are not saved. The Live Save box names the camera within seconds
// as one whose pictures come but are not written, and Stop says so again; no file is listed.
TEST_F(setup_commands, the_live_save_box_names_a_camera_whose_pictures_come_and_are_not_written) {
    constexpr int IDC_SAVING = 111;
    constexpr int IDC_SAVING_STALLED = 113;
    sim::recorder h264;
    sim::media_loop loop;
    const auto units = fixture::encode(352, 240, {0});
    sim::media_frame picture =
        sim::h264_key_picture(std::string(units[0].annexb.begin(), units[0].annexb.end()));
    picture.resolution = 134;
    loop.clip = {picture};
    loop.rate = 10;
    h264.set_media_loop(loop);
    ASSERT_TRUE(h264.start());
    open({entry(u"Gate", h264.http_port(), 1)});
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    std::u16string said, first_line;
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        test_support::wait_pumping(
            [&] {
                said = driver::text(driver::control(h, IDC_SAVING_STALLED));
                first_line = driver::text(driver::control(h, IDC_SAVING));
                return !said.empty();
            },
            std::chrono::seconds(60));
        driver::grab(h, "zuSaveAviDlg_not_written");
        driver::click(driver::control(h, IDOK));
    });
    std::u16string listed;
    read_saved_files(listed);
    EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
    const std::u16string named = text_up_to_clock(30305, {u"Gate", 1}, 2);
    EXPECT_TRUE(has_line_starting(said, named)) << win::u16_to_utf8(said);
    EXPECT_EQ(first_line, viewer::language_text(30316)) << "the box says it saves what it does not write";
    const std::vector<std::u16string> messages = box_texts();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(has_line_starting(messages[0], named)) << win::u16_to_utf8(messages[0]);
    EXPECT_EQ(listed, u"") << "a file of no picture is listed";
    dialog_.reset();
    h264.stop();
}

// A user whose home folder's name is not valid UTF-8 (a file name is bytes): the program makes the
// user's own save folder there, and Save AVI saves into it.
TEST_F(setup_commands, a_home_whose_name_is_not_utf8_saves_live_video_in_its_own_folder) {
    const char* const kept_home = std::getenv("HOME");
    const std::string home_before = kept_home ? kept_home : "";
    const std::string home = folder_.path() + "/home_\xC3\x28_\xFF";
    ASSERT_TRUE(std::filesystem::create_directory(home));
    ::setenv("HOME", home.c_str(), 1);
    const std::string own = home + "/SaveFolder/";
    const auto owned = mpeg4(132);
    // setup.bin names no save folder: the user's own is the program's to make.
    open({entry(u"South", owned->port(), 0)}, 0,
         [](client_settings& s) { viewer::store_text(s.save_folder, viewer::save_folder_units, u""); });
    EXPECT_TRUE(std::filesystem::is_directory(own)) << "the user's own save folder is made";
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    bool saved = false;
    d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
        saved = test_support::wait_pumping(
            [&] { return test_support::files_larger_than(own, 16 * 1024) == 4; }, std::chrono::seconds(60));
        driver::click(driver::control(h, IDOK));
    });
    std::u16string listed;
    read_saved_files(listed);
    const auto result = dialog_->show_live_backup();
    if (kept_home)
        ::setenv("HOME", home_before.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(result.value_or(0), 4096) << (box_texts().empty() ? "" : win::u16_to_utf8(box_texts()[0]));
    EXPECT_TRUE(saved) << "the four cameras' files hold pictures in " << own;
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(own)) {
        ++files;
        EXPECT_NE(listed.find(win::displayable(win::file_name_to_u16(f.path().string()))),
                  std::u16string::npos)
            << f.path();
    }
    EXPECT_EQ(files, 4);
    finish(*owned);
}

// Sixteen cameras saved live (four recorders of four tiles each) on a disk that fills: the live box names a
// few cameras and counts the rest, its Stop on an 800 x 600 screen; the warning that
// names the files ended early fits an 800 x 600 screen with its OK on it, as the toolkit lays the box
// out; it names a few and counts the rest, and the saved files' box that follows lists all sixteen. So does
// the warning of a saving whose disk has room again at Stop (the other writer's file went): the box told
// the disk full, and the warning names what was not saved all the same.
struct ended_early_case {
    const char* name;
    bool room_again; // the other writer's file is gone before Stop
    const char16_t* said;
};

void PrintTo(const ended_early_case& c, std::ostream* out) {
    *out << c.name;
}

class sixteen_cameras_ended_early : public setup_commands,
                                    public ::testing::WithParamInterface<ended_early_case> {};

TEST_P(sixteen_cameras_ended_early, the_warning_fits_a_small_screen) {
    const ended_early_case& c = GetParam();
    if (const auto why = test_support::test_on_small_disk(small_disk_variable, 40 << 20, [&](const auto& f) {
            const std::string disk = f.disk + "/";
            std::vector<std::unique_ptr<sim::mpeg4_recorder>> recorders;
            std::vector<_DVR_INFO> entries;
            for (int r = 0; r < 4; ++r) {
                recorders.push_back(mpeg4()); // fenrix's own live backup saves this model
                entries.push_back(
                    entry(u"Gate " + win::utf8_to_u16(std::to_string(r + 1)), recorders.back()->port(), 0));
            }
            open(entries, 0, [&](client_settings& settings) {
                viewer::store_text(settings.save_folder, viewer::save_folder_units, win::utf8_to_u16(disk));
            });
            connect();
            dialog_->set_screen_division(16);
            ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
            const auto saved = [&] {
                std::vector<std::filesystem::path> files;
                for (const auto& e : std::filesystem::directory_iterator(disk))
                    if (e.path().extension() == ".avi")
                        files.push_back(e.path());
                return files;
            };
            const auto live_box_fits = [&](HWND h) {
                constexpr int IDC_SAVING_STALLED = 113;
                constexpr int title_bar = 32;
                std::u16string told;
                const auto full_lines = [&] {
                    std::size_t n = 0;
                    for (std::size_t at = told.find(u"is full"); at != std::u16string::npos;
                         at = told.find(u"is full", at + 1))
                        ++n;
                    return n;
                };
                EXPECT_TRUE(test_support::wait_pumping(
                    [&] {
                        told = driver::text(driver::control(h, IDC_SAVING_STALLED));
                        return full_lines() == 16 || told.find(u"... and 12 more") != std::u16string::npos;
                    },
                    std::chrono::seconds(20)))
                    << win::u16_to_utf8(told);
                driver::grab(h, std::string("zuSaveAviDlg_") + c.name + "_16_cameras");
                EXPECT_LE(full_lines(), 4u) << win::u16_to_utf8(told);
                RECT frame{}, stop{};
                GetWindowRect(h, &frame);
                GetWindowRect(driver::control(h, IDOK), &stop);
                EXPECT_LE(frame.bottom - frame.top + title_bar, 600)
                    << "the box is " << frame.bottom - frame.top << " pixels tall";
                EXPECT_TRUE(frame.top >= title_bar && frame.bottom <= 600) << "the box is off the screen";
                EXPECT_TRUE(stop.top >= title_bar && stop.bottom <= 600 && stop.left >= 0 &&
                            stop.right <= 800)
                    << "its Stop is at " << stop.left << "," << stop.top;
            };
            d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
                const auto written = [&] {
                    const auto files = saved();
                    std::error_code e;
                    return files.size() == 16 && std::all_of(files.begin(), files.end(), [&](const auto& p) {
                               return std::filesystem::file_size(p, e) > 64 * 1024 && !e;
                           });
                };
                ASSERT_TRUE(test_support::wait_pumping(written, std::chrono::seconds(90)));
                // Another writer takes the rest of the disk; every saving's next writes find it full.
                ASSERT_TRUE(test_support::take_the_rest(disk + "filler"));
                const auto ended = [&] {
                    const auto files = saved();
                    return std::all_of(files.begin(), files.end(), [](const auto& p) {
                        return avi_backup::read_state(p.c_str()) == avi_backup::file_state::ended_early;
                    });
                };
                EXPECT_TRUE(test_support::wait_pumping(ended, std::chrono::seconds(90)));
                // The live box tells it of every camera in a few lines, a few named and the rest counted,
                // and keeps its Stop on the screen below a window manager's title bar.
                live_box_fits(h);
                if (c.room_again)
                    std::filesystem::remove(disk + "filler");
                if (IsWindowVisible(h))
                    driver::click(driver::control(h, IDOK));
            });
            // The toolkit's own box, as a person reads it: its frame and its OK, then OK pressed.
            ui::set_message_box_hook(nullptr);
            std::u16string said;
            QRect box, ok;
            QTimer reader;
            QObject::connect(&reader, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                        said = b->text().toStdU16String();
                        box = b->frameGeometry();
                        QAbstractButton* button = b->button(QMessageBox::Ok);
                        ok = button ? QRect(button->mapTo(b, QPoint(0, 0)), button->size()) : QRect();
                        b->grab().save(
                            QString::fromStdString(std::string(test_support::build_paths::screenshot_dir) +
                                                   "/MessageBox_" + c.name + "_16_cameras.png"));
                        if (button)
                            button->click();
                    }
            });
            reader.start(50);
            std::u16string listed;
            read_saved_files(listed);
            EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
            reader.stop();
            ASSERT_EQ(said.rfind(c.said, 0), 0u) << win::u16_to_utf8(said);
            // A window manager's title bar comes on top of the frame the toolkit lays out.
            constexpr int title_bar = 32;
            EXPECT_LE(box.width(), 800);
            EXPECT_LE(box.height() + title_bar, 600) << "the box is " << box.height() << " pixels tall";
            EXPECT_TRUE(!ok.isEmpty() && QRect(QPoint(0, 0), box.size()).contains(ok))
                << "its OK is off the box";
            // A few files named, the rest counted; all of them listed next.
            EXPECT_NE(said.find(u"... and 12 more, all listed in the next box."), std::u16string::npos)
                << win::u16_to_utf8(said);
            for (const auto& file : saved())
                EXPECT_NE(listed.find(win::utf8_to_u16(file.string())), std::u16string::npos) << file;
            dialog_.reset();
            for (auto& r : recorders)
                r->stop();
        }))
        GTEST_SKIP() << *why;
}

INSTANTIATE_TEST_SUITE_P(
    savings, sixteen_cameras_ended_early,
    ::testing::Values(ended_early_case{"disk_full", false, u"The disk of the save folder is full"},
                      ended_early_case{"room_again", true, u"Live saving did not save everything"}),
    [](const ::testing::TestParamInfo<ended_early_case>& i) { return std::string(i.param.name); });

// setup.bin lies beside the programs for every user: a save folder it names that is empty or that
// this user cannot write into gives way to the user's own, and one line on standard error says where
// the videos go.
TEST_F(setup_commands, a_save_folder_this_user_cannot_use_gives_way_to_the_users_own) {
    const char* const kept_home = std::getenv("HOME");
    const std::string home_before = kept_home ? kept_home : "";
    test_support::temp_folder home("setup_commands_home");
    ::setenv("HOME", home.path().c_str(), 1);
    const std::string own = home.path() + "/SaveFolder/";
    const struct {
        const char* name;
        std::u16string stored;
        std::string said;
    } cases[] = {
        {"none", u"", "pelsar: setup.bin names no save folder; videos are saved in " + own + "\n"},
        {"another user's", u"/proc/no/such/folder/",
         "pelsar: this user cannot write into the save folder /proc/no/such/folder/ of setup.bin; videos are "
         "saved in " +
             own + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(own);
        ::testing::internal::CaptureStderr();
        open({}, 0, [&](client_settings& s) {
            viewer::store_text(s.save_folder, viewer::save_folder_units, c.stored);
        });
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(viewer::field_text(dialog_->settings().save_folder, viewer::save_folder_units + 1),
                  win::utf8_to_u16(own));
        EXPECT_TRUE(std::filesystem::is_directory(own));
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        dialog_.reset();
    }
    // A folder the user can write into stays, and nothing is said.
    ::testing::internal::CaptureStderr();
    open({});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(viewer::field_text(dialog_->settings().save_folder, viewer::save_folder_units + 1),
              win::utf8_to_u16(saves_.path()));
    EXPECT_EQ(said.find("save folder"), std::string::npos) << said;
    dialog_.reset();
    if (kept_home)
        ::setenv("HOME", home_before.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// --- Local Setup ----------------------------------------------------------------------------------

class local_setup_command : public setup_commands {
protected:
    void SetUp() override {
        setup_commands::SetUp();
        ::setenv("DURVEL_REGISTRY", (folder_.path() + "/registry").c_str(), 1);
        com::set_registry_path(folder_.path() + "/registry");
        grid_ = ::dlopen(GRID_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(grid_, nullptr);
        using register_fn = HRESULT (*)();
        ASSERT_EQ(reinterpret_cast<register_fn>(::dlsym(grid_, "DllRegisterServer"))(), S_OK);
    }
    void TearDown() override {
        setup_commands::TearDown();
        if (grid_)
            ::dlclose(grid_);
        com::set_registry_path({});
    }
    void* grid_ = nullptr;
};

// Edition 32, whose operator names each camera's live-saved file: a second saving under the same names
// writes over nothing of the first; each of its files takes the first free name beside the one asked for,
// and the saved files' box shows those names. For both writers: the viewer's own recorder (model 132) and
// the recorder library's own live backup (model 5).
TEST_F(local_setup_command, a_second_live_saving_under_the_same_names_keeps_the_first) {
    for (const int model : {5, 132}) {
        SCOPED_TRACE(model);
        std::filesystem::remove_all(saves_.path());
        std::filesystem::create_directories(saves_.path());
        const auto owned = mpeg4(model);
        sim::mpeg4_recorder& recorder = *owned;
        open({entry(u"South", recorder.port(), 0)}, 32);
        connect();
        ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
        std::map<std::string, backup_test::bytes> first;
        for (int saving = 0; saving < 2; ++saving) {
            SCOPED_TRACE(saving);
            d_.on_dialog(IDD_AVI_FILE_NAME, [&](HWND h) {
                QTableWidget* table = ui::view_of(driver::control(h, 1002))->findChild<QTableWidget*>();
                ASSERT_NE(table, nullptr);
                ASSERT_EQ(table->rowCount(), 4);
                for (int row = 0; row < 4; ++row)
                    test_support::type_into_cell(*table, row, 2, QString("Gate%1").arg(row + 1));
                driver::click(driver::control(h, IDOK));
            });
            d_.on_dialog(IDD_SAVE_AVI, [&](HWND h) {
                const int sent = recorder.frames_sent();
                test_support::wait_pumping([&] { return recorder.frames_sent() > sent + 40; });
                driver::click(driver::control(h, IDOK));
            });
            std::u16string result;
            read_saved_files(result);
            EXPECT_EQ(dialog_->show_live_backup().value_or(0), 4096);
            std::map<std::string, backup_test::bytes> now;
            for (const auto& f : std::filesystem::directory_iterator(saves_.path()))
                now[f.path().filename().string()] = backup_test::read_file(f.path());
            for (int camera = 1; camera <= 4; ++camera) {
                const std::string asked = "Gate" + std::to_string(camera);
                const std::string name = saving == 0 ? asked + ".avi" : asked + "_2.avi";
                SCOPED_TRACE(name);
                ASSERT_EQ(now.count(name), 1u);
                EXPECT_TRUE(backup_test::player_check(now[name]));
                EXPECT_NE(
                    result.find(win::utf8_to_u16((std::filesystem::path(saves_.path()) / name).string()) +
                                u"\n"),
                    std::u16string::npos)
                    << "the box shows " << win::u16_to_utf8(result);
                if (saving == 0)
                    first[name] = now[name];
                else
                    EXPECT_TRUE(now[asked + ".avi"] == first[asked + ".avi"])
                        << "the first saving's file changed";
            }
            EXPECT_EQ(now.size(), 4u * (saving + 1)) << "nothing but the saved files";
        }
        finish(recorder);
    }
}

// The editions with a viewer password ask until the right one or Cancel; OK saves setup.bin.
TEST_F(local_setup_command, asks_the_viewer_password_then_edits_and_saves_the_address_book) {
    open({entry(u"South", 9, 0)}, 32, [](client_settings& s) {
        viewer::store_text(s.client_password, viewer::client_password_units,
                           viewer::hash_client_password(u"open"));
    });
    int prompts = 0;
    for (const char16_t* typed : {u"no", u"nope", u""}) {
        d_.on_dialog(IDD_INPUT_PASSWORD, [&prompts, typed](HWND h) {
            ++prompts;
            driver::replace_text(driver::control(h, IDC_PASSWORD), typed);
            driver::click(driver::control(h, *typed ? IDOK : IDCANCEL));
        });
    }
    EXPECT_EQ(dialog_->show_local_setup(), std::nullopt) << "cancelled at the prompt";
    EXPECT_EQ(prompts, 3);
    d_.on_dialog(IDD_INPUT_PASSWORD, [](HWND h) { driver::click(driver::control(h, IDCANCEL)); });
    EXPECT_FALSE(dialog_->login());

    d_.on_dialog(IDD_INPUT_PASSWORD, [](HWND h) {
        driver::replace_text(driver::control(h, IDC_PASSWORD), u"open");
        driver::click(driver::control(h, IDOK));
    });
    d_.on_dialog(IDD_LOCAL_SETUP, [](HWND h) { driver::click(driver::control(h, IDCANCEL)); });
    EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4097);

    const std::string path = viewer::user_setup_file_path();
    std::filesystem::remove(path);
    d_.on_dialog(IDD_INPUT_PASSWORD, [](HWND h) {
        driver::replace_text(driver::control(h, IDC_PASSWORD), u"open");
        driver::click(driver::control(h, IDOK));
    });
    d_.on_dialog(IDD_LOCAL_SETUP, [](HWND h) {
        driver::grab(h, "zusetup_main_dlg_from_viewer");
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4096);
    client_settings saved{};
    std::vector<_GROUP_INFO> groups;
    viewer::load_setup_file(path, saved, &groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].dvrs.at(0).name, u"South");
}

TEST_F(local_setup_command, editions_without_a_viewer_password_open_at_once) {
    open({entry(u"South", 9, 0)}, 0, [](client_settings& s) {
        viewer::store_text(s.client_password, viewer::client_password_units,
                           viewer::hash_client_password(u"open"));
    });
    d_.on_dialog(IDD_LOCAL_SETUP, [](HWND h) { driver::click(driver::control(h, IDCANCEL)); });
    EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4097);
    EXPECT_TRUE(dialog_->login());
}

// The on-screen text switches take effect when Local Setup is closed with OK: the agents draw by the
// new switches, and a wall line whose switches all went off loses its old text; Cancel changes nothing.
TEST_F(local_setup_command, ok_applies_the_on_screen_text_switches_at_once) {
    constexpr unsigned all = osd_name | osd_title | osd_date | osd_time | osd_resolution;
    open({entry(u"South", 9, 0)});
    ASSERT_EQ(dialog_->get_osd_flags(), all);
    nZuLib::nZuDraw::zuIDraw* draw = dialog_->draw();
    ASSERT_NE(draw, nullptr);
    for (int p : {0, 5, 63})
        for (int line : {0, 1, 3})
            draw->setText(p, line, u"old", 0xFFFFFF);
    const auto line_text = [draw](int p, int line) {
        const nZuLib::nZuDraw::tile_table* t = draw->getTileTable();
        return std::u16string(t->tiles[t->positions[p].tile].text[line]);
    };

    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        bool clicked = false;
        d_.on_dialog(IDD_LOCAL_SETUP, [&clicked, ok](HWND h) {
            click_local_setup_tab(h, 1);
            HWND page = local_setup_page(h, IDD_DISPLAY_PAGE);
            if (page != nullptr && IsWindowVisible(page)) {
                for (int id : {IDC_OSD_TITLE, IDC_OSD_NAME, IDC_OSD_RESOLUTION})
                    driver::click(driver::control(page, id));
                clicked = true;
            }
            driver::click(driver::control(h, ok ? IDOK : IDCANCEL));
        });
        EXPECT_EQ(dialog_->show_local_setup().value_or(0), ok ? 4096 : 4097);
        EXPECT_TRUE(clicked) << "the display page was not shown";
        EXPECT_EQ(dialog_->get_osd_flags(), ok ? (osd_date | osd_time) : all);
        for (int p : {0, 5, 63}) {
            SCOPED_TRACE(p);
            EXPECT_EQ(line_text(p, 0), ok ? u"" : u"old") << "name and title";
            EXPECT_EQ(line_text(p, 1), u"old") << "date and time stay on";
            EXPECT_EQ(line_text(p, 3), ok ? u"" : u"old") << "resolution";
        }
    }
    client_settings saved{};
    std::vector<_GROUP_INFO> groups;
    viewer::load_setup_file(viewer::user_setup_file_path(), saved, &groups);
    EXPECT_EQ(saved.osd_title, 0);
    EXPECT_EQ(saved.osd_name, 0);
    EXPECT_EQ(saved.osd_date, 1);
    EXPECT_EQ(saved.osd_resolution, 0);
}

// Waits for the wait box to end by itself; when it does not, a person ends it with its Ok so the
// test goes on, and the box is reported as held open.
void expect_the_wait_box_to_end_by_itself(driver& d, bool& shown, bool& ended_by_itself) {
    d.on_dialog(IDD_MESSAGE, [&](HWND box) {
        shown = true;
        ended_by_itself =
            test_support::wait_pumping([&] { return !IsWindowVisible(box); }, std::chrono::seconds(20));
        if (!ended_by_itself)
            driver::click(driver::control(box, IDOK));
    });
}

// Live video goes on after Local Setup's OK and after a jump in time while live: each restart's wait
// box (shown at once here, where the recorder answers quicker than the box would show) ends by itself
// once the streams are started.
TEST_F(local_setup_command, the_wait_box_of_a_restart_while_live_ends_by_itself) {
    module_.wait_box_delay_ms = 0;
    const auto owned = mpeg4();
    sim::mpeg4_recorder& recorder = *owned;
    open({entry(u"South", recorder.port(), 0)});
    connect();
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
    const struct {
        const char* name;
        std::function<void()> restart;
    } rows[] = {
        {"Local Setup's OK",
         [&] {
             d_.on_dialog(IDD_LOCAL_SETUP, [](HWND h) { driver::click(driver::control(h, IDOK)); });
             EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4096);
         }},
        {"a jump in time", [&] { EXPECT_EQ(dialog_->seek(2024, 5, 6, 7, 8, 9).value_or(0), 4096); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        bool shown = false, ended_by_itself = false;
        expect_the_wait_box_to_end_by_itself(d_, shown, ended_by_itself);
        r.restart();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(ended_by_itself) << "the box waited for the operator";
        EXPECT_FALSE(dialog_->awaits_answers());
        const int frames = recorder.frames_sent();
        EXPECT_TRUE(test_support::wait_pumping([&] { return recorder.frames_sent() > frames + 5; }))
            << "live video goes on";
    }
    finish(recorder);
}

// Local Setup deleting a group before the connected one while live: the connected group keeps its
// recorders and its streams, found at its new place.
TEST_F(local_setup_command, deleting_an_earlier_group_while_connected_keeps_the_connected_one) {
    const auto owned = mpeg4();
    sim::mpeg4_recorder& recorder = *owned;
    {
        std::vector<_GROUP_INFO> groups{
            test_support::group_of(u"Earlier", {entry(u"Gate", 9, 1)}),
            test_support::group_of(u"Site", {entry(u"South", recorder.port(), 0)})};
        client_settings settings{};
        viewer::set_client_defaults(settings, 0);
        ASSERT_TRUE(viewer::save_user_setup_file(settings, &groups));
        const float placement[4] = {0, 0, 640, 480};
        dialog_ = std::make_unique<maindlg::zumain_dlg>(placement, control_, module_);
    }
    d_.on_dialog(IDD_CONNECTION_STATUS, [](HWND) {});
    ASSERT_EQ(dialog_->connect_group(1).value_or(0), 4096);
    ASSERT_EQ(dialog_->live_start().value_or(0), 4096);

    // The first group deleted through the tree's menu, then OK.
    constexpr UINT delete_group = 32769;
    constexpr int IDC_TREE = 215;
    d_.on_dialog(IDD_LOCAL_SETUP, [&](HWND h) {
        HWND tree = driver::control(local_setup_page(h, IDD_CONNECTION_PAGE), IDC_TREE);
        const auto root = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        HTREEITEM first = reinterpret_cast<HTREEITEM>(
            SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
        RECT rc{};
        std::memcpy(&rc, &first, sizeof first);
        SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
        d_.answer_message_boxes({IDYES});
        d_.choose_menu_commands({delete_group});
        driver::click_at(tree, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}, true);
        test_support::pump_messages();
        driver::click(driver::control(h, IDOK));
    });
    EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4096);
    SHORT groups = 0;
    dialog_->get_group_count(groups);
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(dialog_->current_group(), 0);
    bool connected = false;
    dialog_->is_connect(connected);
    EXPECT_TRUE(connected);
    EXPECT_EQ(dialog_->dvr_agent(0).dvrInfo().name, u"South");
    EXPECT_EQ(dialog_->dvr_agent(0).dvrInfo().stream_kind, 0);
    const int frames = recorder.frames_sent();
    EXPECT_TRUE(test_support::wait_pumping([&] { return recorder.frames_sent() > frames + 5; }))
        << "live video goes on";
    finish(recorder);
}

// Edition 30 shows the recorder software version of its configuration on the display page.
TEST_F(local_setup_command, edition_30_shows_the_software_version_on_the_display_page) {
    module_.dvr_version_text = u"DVR 3.1.4";
    open({entry(u"South", 9, 0)}, 30);
    std::u16string label, version;
    bool label_shown = false;
    d_.on_dialog(IDD_LOCAL_SETUP, [&](HWND h) {
        click_local_setup_tab(h, 1);
        HWND page = local_setup_page(h, IDD_DISPLAY_PAGE);
        if (page != nullptr) {
            label_shown = IsWindowVisible(driver::control(page, IDC_VERSION_LABEL)) != FALSE;
            label = driver::text(driver::control(page, IDC_VERSION_LABEL));
            version = driver::text(driver::control(page, IDC_VERSION));
            driver::grab(h, "zusetup_config_version");
        }
        driver::click(driver::control(h, IDCANCEL));
    });
    EXPECT_EQ(dialog_->show_local_setup().value_or(0), 4097);
    EXPECT_TRUE(label_shown);
    EXPECT_FALSE(label.empty());
    EXPECT_EQ(version, u"DVR 3.1.4");
}

// --- Password expiry --------------------------------------------------------------------------------

TEST_F(setup_commands, edition_32_warns_of_a_password_about_to_expire_after_connecting) {
    struct row {
        int model;
        int days;
        std::vector<std::u16string> boxes;
    };
    const row rows[] = {
        {23, 3, {lang::format_text(viewer::language_text(30121), {u"admin", 3})}},
        {23, 0, {viewer::language_text(30122)}},
        {23, 0xFFFF, {}},
        {5, 3, {}}, // a recorder that keeps no password age
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.model * 100000 + r.days);
        const auto owned = mpeg4(r.model);
        sim::mpeg4_recorder& recorder = *owned;
        sim::mpeg4_state state = recorder.state();
        state.expired = r.days;
        recorder.set_state(state);
        d_.clear_message_boxes();
        open({entry(u"South", recorder.port(), 0)}, 32);
        connect();
        test_support::wait_pumping([&] { return d_.message_boxes().size() >= r.boxes.size(); });
        test_support::pump_messages();
        EXPECT_EQ(box_texts(), r.boxes);
        finish(recorder);
    }
}

} // namespace

// --- Recorders that stop answering (a recorder-sim process stopped with SIGSTOP) ---------------------

namespace {

// The longest a message posted to the window's thread waited while `action` ran on it.
std::chrono::milliseconds window_stood_during(const std::function<void()>& action) {
    const test_support::answer_watch window;
    if (!window.watching()) {
        ADD_FAILURE() << "no watch window";
        return std::chrono::hours(1);
    }
    action();
    return window.longest();
}

} // namespace

// Firmware Upgrade of an H.264 recorder that stopped answering: its right is asked on the worker, the
// window goes on all the while, and the person is told it did not answer; no firmware dialog opens.
TEST_F(setup_commands, the_firmware_right_of_a_stopped_h264_recorder_is_asked_while_the_window_goes_on) {
    tirvan::settings quick = tirvan::get_settings();
    quick.http_reply_timeout_ms = 4000;
    quick.http_request_ms = 4500;
    tirvan::set_settings(quick);
    test_support::recorder_process sim(RECORDER_SIM, {"--h264-loop", "1"});
    const int port = sim.port("http_port");
    ASSERT_GT(port, 0);
    open({entry(u"North", port, 1)});
    connect();
    driver::click_at(dialog_->wall().m_hWnd, POINT{20, 20});
    test_support::pump_messages();
    bool opened = false;
    d_.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        opened = true;
        driver::click(driver::control(h, IDCANCEL));
    });
    ASSERT_TRUE(sim.pause());
    const auto stood = window_stood_during(
        [&] { EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), pelsar::dvrERROR_CANCEL); });
    EXPECT_LT(stood, std::chrono::milliseconds(1500)) << "the window stood still " << stood.count() << " ms";
    EXPECT_FALSE(opened);
    EXPECT_EQ(box_texts(), std::vector<std::u16string>{
                               lang::format_text(viewer::language_text(30205), {u"North", u"127.0.0.1"})});
    sim.resume();
    dialog_.reset();
}

// DVR Setup of an MPEG-4 recorder that stopped answering names the recorder and says it did not answer,
// as every other action does, for the families that explained a refused fetch and those that did not.
TEST_F(setup_commands, dvr_setup_of_a_stopped_mpeg4_recorder_names_it_and_says_it_did_not_answer) {
    for (const char* model : {"10", "5"}) {
        SCOPED_TRACE(std::string("model ") + model);
        test_support::recorder_process sim(RECORDER_SIM, {"--model", model});
        const int port = sim.port("mpeg4_port");
        ASSERT_GT(port, 0);
        open({entry(u"South", port, 0)});
        connect();
        d_.clear_message_boxes();
        d_.on_dialog(IDD_CHECK_AUTHORITY, [&](HWND h) {
            EXPECT_TRUE(sim.pause());
            driver::replace_text(driver::control(h, IDC_PASSWORD), u"1234");
            driver::click(driver::control(h, IDOK));
        });
        d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) { EXPECT_TRUE(sim.resume()); });
        EXPECT_EQ(dialog_->show_remote_setup().value_or(0), 4096);
        EXPECT_EQ(box_texts(), std::vector<std::u16string>{lang::format_text(viewer::language_text(30205),
                                                                             {u"South", u"127.0.0.1"})});
        sim.resume();
        dialog_.reset();
    }
}

// The password-age check of edition 32 after a connect, on a recorder that stops dead as it is asked
// (it stops its own process at the question): asked on the worker, the window goes on meanwhile.
TEST_F(setup_commands, the_password_age_of_a_recorder_that_stops_is_asked_while_the_window_goes_on) {
    test_support::recorder_process sim(RECORDER_SIM, {"--model", "23", "--stop-at", "27"});
    const int port = sim.port("mpeg4_port");
    ASSERT_GT(port, 0);
    open({entry(u"South", port, 0)}, 32);
    bool waited = false;
    d_.on_dialog(IDD_MESSAGE, [&](HWND) { waited = true; });
    const auto stood = window_stood_during([&] {
        connect();
        // The check is asked once the connect is done: its wait ends with the library's time-out.
        EXPECT_TRUE(test_support::wait_pumping([&] { return waited && !dialog_->awaits_answers(); },
                                               std::chrono::seconds(20)));
    });
    EXPECT_TRUE(waited) << "the check was not asked on the worker";
    EXPECT_LT(stood, std::chrono::milliseconds(1500)) << "the window stood still " << stood.count() << " ms";
    sim.resume();
    dialog_.reset();
}

// An MPEG-4 recorder stopped while it writes its flash (a recorder-sim process stopped with SIGSTOP,
// its upgrade listener holding the second acknowledgement, silent too): the upgrade is told as lost, never
// as complete, long before the allowance runs out; then the main connection's loss is handled, and the
// operator gives the recorder up.
TEST_F(setup_commands, a_recorder_stopped_while_it_writes_its_flash_is_never_called_upgraded) {
    test_support::temp_folder images("setup_commands_fw");
    ASSERT_EQ(
        std::system((std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + images.path() + "'").c_str()), 0);
    // The recorder's upgrade port is its port + 2: this listener holds it before the process starts on
    // the port it puts the recorder at.
    sim::firmware_options held;
    held.hold_second_ack = true;
    sim::firmware_listener listener(held);
    std::optional<test_support::recorder_process> started;
    int port = 0;
    ASSERT_TRUE(test_support::start_with_neighbour(
        [&] { return listener.start() && listener.port() > 1024 ? static_cast<int>(listener.port()) : 0; },
        [&](int upgrade) {
            port = upgrade - 2;
            started.emplace(RECORDER_SIM,
                            std::vector<std::string>{"--model", "23", "--mpeg4-port", std::to_string(port)});
            return started->port("mpeg4_port") == port && fw_upgrade_port(port) == listener.port();
        },
        [&] {
            started.reset();
            listener.stop();
        }));
    test_support::recorder_process& sim = *started;
    module_.upgrade_allowance_s = 300;
    open({entry(u"South", port, 0)});
    connect();
    driver::click_at(dialog_->wall().m_hWnd, POINT{20, 20});
    test_support::pump_messages();
    answer_authority(u"1234");
    d_.clear_message_boxes();
    d_.answer_message_boxes({IDYES, IDOK, IDOK, IDOK});
    d_.on_dialog(IDD_ETH_DOWNLOADER, [&](HWND h) {
        driver::replace_text(driver::control(h, 1000), win::utf8_to_u16(images / "upgrade.img"));
        driver::click(driver::control(h, 1001));
    });
    // Once the recorder writes, the whole process stops.
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!stopped && listener.holding())
            stopped = sim.pause();
    });
    watch.start(20);
    int recoveries = 0;
    d_.on_dialog(IDD_RECONNECTION, [&](HWND h) {
        ++recoveries;
        driver::click(driver::control(h, IDCANCEL));
    });
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4096);
    watch.stop();
    EXPECT_TRUE(stopped) << "the recorder never wrote";
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(150)) << "held to the allowance";
    const std::vector<std::u16string> told = box_texts();
    EXPECT_EQ(std::find(told.begin(), told.end(), viewer::language_text(30094)), told.end())
        << "called complete without the recorder's confirmation";
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[1],
              u"The connection to the DVR South (127.0.0.1) was lost while it wrote the image: the upgrade "
              u"was not confirmed.");
    EXPECT_EQ(told[2], lang::format_text(viewer::language_text(30283), {u"South", u"127.0.0.1"}));
    // The loss is handled once the upgrade is over.
    EXPECT_TRUE(test_support::wait_pumping([&] { return recoveries == 1; }, std::chrono::minutes(2)));
    sim.resume();
    dialog_.reset();
}

// --- Firmware upgrade of a recorder-sim process: its own listener writes its flash -------------------

namespace {

// How a recorder meets its upgrade (each step null where it does nothing), and what the person is told.
struct flash_case {
    const char* name;
    std::vector<std::string> options;                                    // of recorder-sim
    std::function<bool(test_support::recorder_process&)> while_writing;  // once the box says it writes
    std::function<bool(test_support::recorder_process&)> once_confirmed; // as the bar runs to its end
    std::function<bool(test_support::recorder_process&)> when_retried;   // null: never lost
    lang::text_id progress_told; // the progress box's own box, 0 for none
    lang::text_id end_told;      // the upgrade's last word, naming the recorder where it does
};

void PrintTo(const flash_case& c, std::ostream* out) {
    *out << c.name;
}

// A recorder-sim process watched live, its upgrade asked for: the upgrade dialog takes the image, and Yes
// answers its question, once show_firmware_upgrade runs.
class sim_upgrade : public setup_commands {
protected:
    void watch_and_choose(test_support::recorder_process& sim, const std::string& image) {
        const int port = sim.port("mpeg4_port");
        ASSERT_GT(port, 0);
        ASSERT_EQ(sim.port("firmware_port"), port + 2) << "the recorder takes no upgrade";
        open({entry(u"South", port, 0)});
        connect();
        ASSERT_EQ(dialog_->live_start().value_or(0), 4096);
        driver::click_at(dialog_->wall().m_hWnd, POINT{20, 20});
        test_support::pump_messages();
        answer_authority(u"1234");
        d_.clear_message_boxes();
        // Yes to the upgrade; the other boxes have OK only.
        d_.answer_message_boxes({IDYES});
        d_.on_dialog(IDD_ETH_DOWNLOADER, [image](HWND h) {
            driver::replace_text(driver::control(h, 1000), win::utf8_to_u16(image));
            driver::click(driver::control(h, 1001));
        });
    }
};

class firmware_flash : public sim_upgrade, public ::testing::WithParamInterface<flash_case> {};

} // namespace

// An upgrade whose recorder takes a set time writing its flash (recorder-sim's own listener, on its MPEG-4
// port + 2), while the operator watches it live: stopped dead meanwhile (SIGSTOP), its live connection
// lost meanwhile (it drops its clients, then writes on and confirms), let write to the end, or lost just
// after it confirmed. While it writes, the progress box keeps saying what happens; a recorder lost
// meanwhile ends the upgrade in its own words before any box of the loss comes, never "complete" whatever
// the recorder sends later, and is not restarted; one that confirmed is called upgraded, and restarted
// only while it is there.
TEST_P(firmware_flash, the_upgrade_ends_in_its_own_words) {
    const flash_case& c = GetParam();
    test_support::temp_folder images("setup_commands_fw");
    ASSERT_EQ(
        std::system((std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + images.path() + "'").c_str()), 0);
    const std::u16string writing = u"Now, writing image.";
    std::vector<std::string> options = {"--model", "23"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    test_support::recorder_process sim(RECORDER_SIM, options);
    ASSERT_NO_FATAL_FAILURE(watch_and_choose(sim, images / "upgrade.img"));
    // The version's box ends by itself; the image's says the recorder writes, and then what became of it.
    bool wrote = false;
    std::u16string state_line, advice_line;
    for (int job = 0; job < 2; ++job)
        d_.on_dialog(IDD_DW_PROGRESS, [&](HWND h) {
            const auto line = [h] { return driver::text(driver::control(h, 1003)); };
            const auto shown = [h] { return driver::find_dialog(IDD_DW_PROGRESS) == h; };
            ASSERT_TRUE(test_support::wait_pumping([&] { return !shown() || line() == writing; },
                                                   std::chrono::seconds(60)));
            if (!shown())
                return;
            wrote = true;
            if (c.while_writing) {
                ASSERT_TRUE(c.while_writing(sim));
            }
            if (c.once_confirmed) {
                // The bar runs from where the countdown stood (a second a step) to its end in six seconds.
                const HWND bar = driver::control(h, 1002);
                const int at = static_cast<int>(SendMessage(bar, PBM_GETPOS, 0, 0));
                ASSERT_TRUE(test_support::wait_pumping(
                    [&] { return !shown() || SendMessage(bar, PBM_GETPOS, 0, 0) > at + 60; },
                    std::chrono::seconds(60)));
                ASSERT_TRUE(shown()) << "the bar ran to its end unseen";
                ASSERT_TRUE(c.once_confirmed(sim));
            }
            // A stopped recorder's silence is found within a minute.
            EXPECT_TRUE(test_support::wait_pumping([&] { return !shown() || line() != writing; },
                                                   std::chrono::minutes(3)));
            state_line = line();
            advice_line = driver::text(driver::control(h, 1005));
            if (c.progress_told)
                driver::grab(h, "CDwProgressDlg_recorder_lost");
        });
    // The loss is handled once the upgrade has told its end.
    std::vector<std::u16string> told_before_retry;
    bool upgrade_open_at_retry = false;
    bool retried = false;
    d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) {
        retried = true;
        told_before_retry = box_texts();
        upgrade_open_at_retry =
            driver::find_dialog(IDD_DW_PROGRESS) || driver::find_dialog(IDD_ETH_DOWNLOADER);
        if (c.when_retried) {
            EXPECT_TRUE(c.when_retried(sim));
        }
    });
    EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4096);
    EXPECT_TRUE(wrote) << "the recorder never wrote its flash";
    const std::vector<std::u16string> told = box_texts();
    const auto named = [](lang::text_id id) {
        return lang::format_text(viewer::language_text(id), {u"South", u"127.0.0.1"});
    };
    const bool confirmed = c.end_told == 30094 || c.end_told == 30284;
    const bool complete = std::find(told.begin(), told.end(), named(30094)) != told.end() ||
                          std::find(told.begin(), told.end(), named(30284)) != told.end();
    EXPECT_EQ(complete, confirmed) << (confirmed
                                           ? "not called complete"
                                           : "called complete although its recorder was lost while it wrote");
    std::vector<std::u16string> expected = {told.empty() ? std::u16string() : told[0]};
    if (c.progress_told)
        expected.push_back(named(c.progress_told));
    expected.push_back(named(c.end_told));
    EXPECT_EQ(told, expected);
    if (c.progress_told) {
        EXPECT_EQ(state_line, viewer::language_text(30282));
        EXPECT_EQ(advice_line, named(c.progress_told));
    } else {
        EXPECT_EQ(state_line, writing) << "the box changed its words before the confirmation";
    }
    if (c.when_retried) {
        EXPECT_TRUE(test_support::wait_pumping([&] { return retried; }, std::chrono::minutes(2)))
            << "the loss was never handled";
        EXPECT_EQ(told_before_retry, told) << "a box of the loss came before the upgrade's end";
        EXPECT_FALSE(upgrade_open_at_retry) << "a box of the loss came over the upgrade";
        EXPECT_TRUE(test_support::wait_pumping([&] { return !driver::find_dialog(IDD_RETRY_TO_CONNECT); },
                                               std::chrono::minutes(2)));
    } else {
        EXPECT_FALSE(retried);
    }
    dialog_.reset();
}

namespace {

bool stop(test_support::recorder_process& r) {
    return r.pause();
}
bool go_on(test_support::recorder_process& r) {
    return r.resume();
}
bool drop_clients(test_support::recorder_process& r) {
    return r.command("drop");
}
bool serve_again(test_support::recorder_process& r) {
    return r.command("resume");
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    recorders, firmware_flash,
    ::testing::Values(
        flash_case{"stopped_while_it_writes", {"--flash-ms", "600000"}, stop, {}, go_on, 30280, 30283},
        flash_case{"its_live_connection_lost_while_it_writes",
                   {"--flash-ms", "20000", "--console", "1"},
                   drop_clients,
                   {},
                   serve_again,
                   30280,
                   30283},
        flash_case{"confirming_once_its_flash_is_written", {"--flash-ms", "3000"}, {}, {}, {}, 0, 30094},
        flash_case{"lost_once_it_confirmed",
                   {"--flash-ms", "3000", "--console", "1"},
                   {},
                   drop_clients,
                   serve_again,
                   0,
                   30284}),
    [](const ::testing::TestParamInfo<flash_case>& info) { return std::string(info.param.name); });

// The recorder's live connection lost as its version is confirmed (the version's box runs its bar to the
// end), before its image is sent; then it goes on serving, or stops dead too. The loss was told to no box
// (the version's had ended): the image's box ends at once in the upgrade's own words, sends nothing, and
// the upgrade is never called complete.
TEST_F(sim_upgrade, a_loss_found_before_the_image_is_sent_ends_the_upgrade_at_once) {
    test_support::temp_folder images("setup_commands_fw");
    ASSERT_EQ(
        std::system((std::string("python3 '") + FW_FIXTURE_SCRIPT + "' '" + images.path() + "'").c_str()), 0);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "then stopped dead" : "serving on");
        test_support::recorder_process sim(RECORDER_SIM, {"--model", "23", "--console", "1"});
        ASSERT_NO_FATAL_FAILURE(watch_and_choose(sim, images / "upgrade.img"));
        bool dropped = false;
        std::atomic<bool> held{false};
        const win::trace_hook previous = win::set_trace_hook([&](std::string_view text) {
            if (text.find("recorder 0 lost, held") != std::string_view::npos)
                held = true;
        });
        d_.on_dialog(IDD_DW_PROGRESS, [&](HWND h) {
            const HWND bar = driver::control(h, 1002);
            const auto shown = [h] { return driver::find_dialog(IDD_DW_PROGRESS) == h; };
            // The version confirmed: its bar runs to the end in small steps.
            ASSERT_TRUE(test_support::wait_pumping(
                [&] { return !shown() || SendMessage(bar, PBM_GETPOS, 0, 0) > 60; },
                std::chrono::seconds(60)));
            ASSERT_TRUE(shown()) << "the version's bar ran to its end unseen";
            dropped = drop_clients(sim);
            // The loss is held (its connection closed) while the version's box ends: the box does
            // not end before the test goes on.
            ASSERT_TRUE(test_support::wait_pumping([&] { return held.load(); }, std::chrono::seconds(30)));
            if (stopped) {
                ASSERT_TRUE(sim.pause());
            }
        });
        // The image's box may end before it is seen at all.
        bool image_box_stood = false;
        d_.on_dialog(IDD_DW_PROGRESS, [&](HWND h) {
            const auto shown = [h] { return driver::find_dialog(IDD_DW_PROGRESS) == h; };
            // Well below the transfer's silence (600 s) after which a box that waits on its recorder ends.
            image_box_stood = !test_support::wait_pumping([&] { return !shown(); }, std::chrono::seconds(60));
            if (image_box_stood && stopped) {
                EXPECT_TRUE(sim.resume());
            }
        });
        d_.on_dialog(IDD_RETRY_TO_CONNECT, [&](HWND) {
            if (stopped) {
                EXPECT_TRUE(sim.resume());
            }
            EXPECT_TRUE(serve_again(sim));
        });
        EXPECT_EQ(dialog_->show_firmware_upgrade().value_or(0), 4096);
        win::set_trace_hook(previous);
        EXPECT_TRUE(dropped);
        EXPECT_TRUE(held) << "the loss was not held while the version's box was open";
        EXPECT_FALSE(image_box_stood) << "the image's box waited on a recorder already lost";
        const auto named = [](lang::text_id id) {
            return lang::format_text(viewer::language_text(id), {u"South", u"127.0.0.1"});
        };
        const std::vector<std::u16string> told = box_texts();
        EXPECT_EQ(told, (std::vector<std::u16string>{told.empty() ? std::u16string() : told[0], named(30281),
                                                     named(30283)}));
        EXPECT_TRUE(test_support::wait_pumping([&] { return !driver::find_dialog(IDD_RETRY_TO_CONNECT); },
                                               std::chrono::minutes(2)));
        if (stopped)
            sim.resume();
        dialog_.reset();
    }
}
