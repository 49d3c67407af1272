/*
 * Tests reading settings out of small ini files written to a temporary folder, and finding and
 * entering the folder of the running program. The fixture's write() replaces one config.ini each
 * time, so each reader is built straight after the content it is meant to see.
 */
#include "config/config_file.h"
#include "config/module_folder.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

int function_of_this_program() {
    return 1;
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }
    std::string write(const std::string& content) {
        auto const path = (dir_ / "config.ini").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed to a reader.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    test_support::temp_folder temp_{"config"};
    // Must stay declared after temp_, because members are initialised in declaration order and
    // this one reads temp_.
    const std::filesystem::path dir_ = temp_.fs_path();
};

TEST_F(ConfigFileTest, TextsAreCutToTheBuffer) {
    std::string const long_text(1500, 'x');
    config::config_file cfg(
        write("[VERSION]\nVERSION_DURV=" + long_text + "\n[COVERT]\nCOVERT_NAME= Hidden \n"));
    EXPECT_EQ(cfg.read_text("VERSION", "VERSION_DURV", u"NONE"), std::u16string(1022, u'x'));
    EXPECT_EQ(cfg.read_text("COVERT", "COVERT_NAME", u"COVERT"), u"Hidden");
    EXPECT_EQ(cfg.read_text("COVERT", "MISSING", u"COVERT"), u"COVERT");
}

TEST_F(ConfigFileTest, NumbersKeptAsTextTakeTheirLeadingDigits) {
    // A leading zero does not mean octal: "071" gives 71, not 57. Text without leading digits
    // gives 0.
    struct {
        const char* text;
        UINT expected;
    } const cases[] = {{"071", 71}, {"71abc", 71}, {"abc", 0}, {" 30 ", 30}, {"", 0}};
    for (auto const& c : cases) {
        config::config_file cfg(write(std::string("[OPTION]\nCOMPANY_CODE=") + c.text + "\n"));
        EXPECT_EQ(cfg.read_text_number("OPTION", "COMPANY_CODE", u"0"), c.expected) << c.text;
    }
    config::config_file missing((dir_ / "none.ini").string());
    EXPECT_EQ(missing.read_text_number("OPTION", "COMPANY_CODE", u"0"), 0u);
    EXPECT_EQ(missing.read_int("OPTION", "LANGUAGE_CODE", 0), 0u);
}

TEST(ModuleFolder, IsTheFolderOfTheRunningProgramAndBecomesCurrent) {
    std::string const folder =
        config::module_folder_of(reinterpret_cast<const void*>(&function_of_this_program));
    auto const exe = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(folder, exe.parent_path().string() + "/");

    // Leaves the program's folder first, so that the check below can pass only if enter_folder
    // really changes it.
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_TRUE(config::enter_folder(folder));
    EXPECT_EQ(std::filesystem::current_path().string() + "/", folder);
    EXPECT_FALSE(config::enter_folder("/no/such/folder/"));
    EXPECT_EQ(config::module_folder_of(nullptr), "");
}

} // namespace
