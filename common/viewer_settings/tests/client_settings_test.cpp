#include "viewer_settings/client_settings.h"

#include "test_folder.h"

#include "win/strconv.h"

#include <cstddef>
#include <cstring>
#include <filesystem>

namespace {

using ClientSettingsTest = TempFolderTest;

TEST_F(ClientSettingsTest, DefaultsAndSaveFolderPerEdition) {
    setenv("HOME", dir_.c_str(), 1);
    client_settings s;
    std::memset(&s, 0x5A, sizeof s);
    viewer::set_client_defaults(s, 0);
    EXPECT_EQ(s.osd_title + s.osd_name + s.osd_date + s.osd_time + s.osd_resolution, 5);
    EXPECT_EQ(s.video_output, 1);
    EXPECT_EQ(s.sequence_interval, 2);
    EXPECT_EQ(s.alarm_popup, 0);
    EXPECT_EQ(s.quality_improve, 0);
    EXPECT_EQ(viewer::field_text(s.save_folder, 2048), win::utf8_to_u16(folder_ + "SaveFolder/"));
    EXPECT_EQ(s.client_password[0], 0);
    EXPECT_EQ(s.client_password[63], 0);

    viewer::create_save_folder(s);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "SaveFolder"));

    // Edition 30's folder lies deeper; only its last level is created, so nothing is made here.
    viewer::set_client_defaults(s, 30);
    EXPECT_EQ(viewer::field_text(s.save_folder, 2048), win::utf8_to_u16(folder_ + "Durvel/VKA1648/video/"));
    viewer::create_save_folder(s);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Durvel"));
}

// setup.bin is shared by the users of the program folder: a stored save folder counts only when this
// user can write into it, and otherwise gives way to the user's own default.
TEST_F(ClientSettingsTest, ASaveFolderThisUserCannotUseGivesWayToTheUsersOwn) {
    const std::string home = folder_ + "home/";
    std::filesystem::create_directory(home);
    setenv("HOME", home.c_str(), 1);
    std::filesystem::create_directory(dir_ / "mine");
    put("a_file", "not a folder");
    const struct {
        const char* name;
        std::string stored;
        WORD company;
        viewer::save_folder_check found;
        std::string kept; // empty: the user's default
    } cases[] = {
        {"empty", "", 0, viewer::save_folder_check::was_empty, ""},
        {"gone", folder_ + "gone/", 0, viewer::save_folder_check::not_writable, ""},
        {"another machine's", "C:\\SaveFolder\\", 0, viewer::save_folder_check::not_writable, ""},
        {"a file", folder_ + "a_file", 0, viewer::save_folder_check::not_writable, ""},
        {"under /proc", "/proc/no/such/folder/", 0, viewer::save_folder_check::not_writable, ""},
        {"writable", folder_ + "mine/", 0, viewer::save_folder_check::usable, folder_ + "mine/"},
        {"edition 30, empty", "", 30, viewer::save_folder_check::was_empty, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home + "SaveFolder");
        client_settings s{};
        viewer::set_client_defaults(s, c.company);
        viewer::store_text(s.save_folder, viewer::save_folder_units, win::utf8_to_u16(c.stored));
        const client_settings before = s;
        EXPECT_EQ(viewer::settle_save_folder(s, c.company), c.found);
        const std::u16string own = viewer::default_save_folder(c.company);
        EXPECT_EQ(viewer::field_text(s.save_folder, 2048), c.kept.empty() ? own : win::utf8_to_u16(c.kept));
        EXPECT_EQ(std::memcmp(&s, &before, offsetof(client_settings, save_folder)), 0)
            << "nothing else changes";
        EXPECT_EQ(std::memcmp(s.client_password, before.client_password, sizeof s.client_password), 0);
        // The default's last level is made, as at the viewer's start (edition 30's lies deeper).
        EXPECT_EQ(std::filesystem::is_directory(home + "SaveFolder"), c.kept.empty() && c.company == 0);
    }
    // The edition's own default is kept even when it cannot be made: there is nothing better to offer.
    setenv("HOME", "/proc/no/such", 1);
    client_settings s{};
    viewer::set_client_defaults(s, 0);
    EXPECT_EQ(viewer::settle_save_folder(s, 0), viewer::save_folder_check::usable);
    EXPECT_EQ(viewer::field_text(s.save_folder, 2048), u"/proc/no/such/SaveFolder/");
}

// A home folder whose name is not valid UTF-8 (a Linux name is bytes): the save folder keeps its bytes
// through the settings' wide text, and is made and kept there; a folder stored so (setup.bin) is the
// same folder again.
TEST_F(ClientSettingsTest, AHomeWhoseNameIsNotUtf8KeepsItsSaveFolder) {
    const std::string home = folder_ + "home_\xC3\x28_\xFF/";
    ASSERT_TRUE(std::filesystem::create_directory(home));
    setenv("HOME", home.c_str(), 1);
    client_settings s{};
    viewer::set_client_defaults(s, 0);
    EXPECT_EQ(viewer::save_folder_bytes(s), home + "SaveFolder/");
    viewer::create_save_folder(s);
    EXPECT_TRUE(std::filesystem::is_directory(home + "SaveFolder"));
    EXPECT_EQ(viewer::settle_save_folder(s, 0), viewer::save_folder_check::usable);
    std::filesystem::create_directory(home + "mine");
    viewer::store_text(s.save_folder, viewer::save_folder_units, win::file_name_to_u16(home + "mine/"));
    EXPECT_EQ(viewer::settle_save_folder(s, 0), viewer::save_folder_check::usable)
        << "a folder this user has";
    EXPECT_EQ(viewer::save_folder_bytes(s), home + "mine/");
}

TEST(ClientSettings, StoredTextsAreCutAndTerminated) {
    client_settings s{};
    viewer::store_text(s.client_password, viewer::client_password_units, std::u16string(80, u'p'));
    EXPECT_EQ(viewer::field_text(s.client_password, 64), std::u16string(63, u'p'));
    viewer::store_text(s.client_password, viewer::client_password_units, u"ab");
    EXPECT_EQ(viewer::field_text(s.client_password, 64), u"ab");
    EXPECT_EQ(s.client_password[2], 0);
    EXPECT_EQ(s.client_password[3], 0);
}

TEST(ClientSettings, ChoiceTables) {
    int const sequence[] = {2, 3, 5, 10, 30, 60, 300, 5, 5, 5};
    int const sequence_71[] = {5, 7, 10, 15, 20, 30, 40, 60, 10, 10};
    int const popup[] = {0, 2, 3, 5, 10, 15, 20, 30, 60, 2};
    int const popup_71[] = {0, 5, 7, 10, 15, 20, 30, 40, 60, 7};
    for (WORD i = 0; i < 10; ++i) {
        EXPECT_EQ(viewer::sequence_interval_seconds(i, 0), sequence[i]) << i;
        EXPECT_EQ(viewer::sequence_interval_seconds(i, 71), sequence_71[i]) << i;
        EXPECT_EQ(viewer::alarm_popup_seconds(i, 28), popup[i]) << i;
        EXPECT_EQ(viewer::alarm_popup_seconds(i, 71), popup_71[i]) << i;
    }
    EXPECT_EQ(viewer::sequence_interval_seconds(0xFFFF, 0), 5);
    EXPECT_EQ(viewer::alarm_popup_seconds(0xFFFF, 71), 7);
}

} // namespace
