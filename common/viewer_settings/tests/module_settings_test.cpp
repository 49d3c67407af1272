/*
 * Checks how a module's config.ini becomes a settings value: which defaults stand in for absent
 * keys, and how numbers, letter case and surrounding blanks are treated. The folder tests read
 * through read_module_settings, while the start test goes from a function's address to its
 * module's folder and changes the working directory of the whole process. The last test uses the
 * language table, which is handed out by reference, so what it inserts is what language_text then
 * finds.
 */
#include "viewer_settings/module_settings.h"

#include "test_folder.h"

#include <unistd.h>

namespace {

using ModuleSettingsTest = TempFolderTest;

int function_of_this_module() {
    return 0;
}

TEST_F(ModuleSettingsTest, MissingFileGivesTheMakersEditionDefaults) {
    auto const s = viewer::read_module_settings(folder_);
    EXPECT_EQ(s.module_folder, folder_);
    EXPECT_EQ(s.company_code, 0);
    EXPECT_EQ(s.language_code, 0);
    EXPECT_EQ(s.covert_authority, 0);
    EXPECT_EQ(s.covert_display, 0);
    EXPECT_EQ(s.covert_name, u"COVERT");
    EXPECT_EQ(s.novideo_enable, 0);
    EXPECT_EQ(s.dvr_version_text, u"NONE");
    EXPECT_EQ(s.factory_user_id, u"ADMIN");
    EXPECT_EQ(s.factory_password, u"8061");
    EXPECT_EQ(s.upgrade_allowance_s, 600u);
}

TEST_F(ModuleSettingsTest, ValuesFollowTheReaderRules) {
    // Leading digits count and the rest is dropped, so "71abc" gives 71 and "abc" gives 0. Results
    // keep their low 16 bits: 65539 - 65536 = 3, 65566 - 65536 = 30, and -1 becomes 0xFFFF.
    struct {
        const char* company;
        const char* language;
        WORD company_code;
        WORD language_code;
    } const cases[] = {
        {"071", "3", 71, 3}, {"71abc", "65539", 71, 3}, {"abc", "x", 0, 0}, {"65566", "-1", 30, 0xFFFF},
        {"", "", 0, 0},
    };
    for (auto const& c : cases) {
        put("config.ini",
            std::string("[option]\ncompany_code=") + c.company + "\nLANGUAGE_CODE=" + c.language + "\n");
        auto const s = viewer::read_module_settings(folder_);
        EXPECT_EQ(s.company_code, c.company_code) << c.company;
        EXPECT_EQ(s.language_code, c.language_code) << c.language;
    }
}

TEST_F(ModuleSettingsTest, EveryKeyIsRead) {
    put("config.ini", "[OPTION]\nCOMPANY_CODE=30\nFACTORY_USER_ID=root\nFACTORY_PASSWORD=1234\n"
                      "[COVERT]\nCOVERT_AUTHORITY=2\nCOVERT_DISPLAY=1\nCOVERT_NAME=  Hidden cam \n"
                      "[NOVIDEO]\nNOVIDEO_ENABLE=65537\n[VERSION]\nVERSION_DURV=V 2.1\n"
                      "[FIRMWARE]\nUPGRADE_ALLOWANCE_S=3\n");
    auto const s = viewer::read_module_settings(folder_);
    EXPECT_EQ(s.company_code, 30);
    EXPECT_EQ(s.covert_authority, 2);
    EXPECT_EQ(s.covert_display, 1);
    EXPECT_EQ(s.covert_name, u"Hidden cam");
    EXPECT_EQ(s.novideo_enable, 1);
    EXPECT_EQ(s.dvr_version_text, u"V 2.1");
    EXPECT_EQ(s.factory_user_id, u"root");
    EXPECT_EQ(s.factory_password, u"1234");
    EXPECT_EQ(s.upgrade_allowance_s, 3u);
}

TEST_F(ModuleSettingsTest, StartMakesTheModuleFolderCurrent) {
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    // The function is linked into the test program itself, so its module folder must be that of
    // /proc/self/exe.
    auto const s = viewer::start_module_settings(reinterpret_cast<const void*>(&function_of_this_module));
    auto const exe_folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    EXPECT_EQ(s.module_folder, exe_folder.string() + "/");
    EXPECT_EQ(std::filesystem::current_path(), exe_folder);
}

TEST(ModuleLanguage, LookupOfAMissingIdIsEmptyAndAddsNothing) {
    auto& table = viewer::module_language_table();
    table.insert(10058, u"Warning");
    EXPECT_EQ(viewer::language_text(10058), u"Warning");
    EXPECT_EQ(viewer::language_text(1), u"");
    // A lookup that inserted an empty entry for an unknown id would fail here.
    EXPECT_FALSE(table.contains(1));
}

} // namespace
