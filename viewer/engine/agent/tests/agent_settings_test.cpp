/*
 * Checks how agent settings are read from a config.ini. The fixture gives each of its tests a
 * fresh temporary folder, writes the test's ini text there, then runs the two readers in order:
 * module settings first, since the agent reader takes them as input. The last test runs the same
 * two readers on the build's own folder instead.
 */
#include "agent/agent_settings.h"
#include "viewer_settings/module_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "test_support/build_paths.h"

namespace {

class agent_settings_file : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "agent_settings_XXXXXX").string();
        // mkdtemp replaces the X's in tmpl itself, so the folder's real name is known only after
        // this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    agent_settings read(const std::string& ini) {
        // The unnamed stream closes at the semicolon, so the text is on disk before the readers
        // open it.
        std::ofstream(dir / "config.ini") << ini;
        viewer::module_settings module = viewer::read_module_settings(dir.string() + "/");
        return read_agent_settings(module, dir.string() + "/");
    }
    std::filesystem::path dir;
};

TEST_F(agent_settings_file, reads_the_lookup_section) {
    agent_settings s = read("[OPTION]\nCOMPANY_CODE=30\nFACTORY_USER_ID=root\nFACTORY_PASSWORD=9999\n"
                            "[DDNS]\nHOST=lookup.example\nPORT=9100\nKEY=k1\nDOMAIN_33=d33.example\n");
    EXPECT_EQ(s.company_code, 30);
    EXPECT_EQ(s.factory_user_id, "root");
    EXPECT_EQ(s.factory_password, "9999");
    EXPECT_EQ(s.ddns_host, "lookup.example");
    EXPECT_EQ(s.ddns_port, 9100);
    EXPECT_EQ(s.ddns_key, "k1");
    EXPECT_EQ(s.ddns_domains.at(33), ".d33.example") << "the leading dot is added";
    EXPECT_EQ(s.ddns_domains.count(133), 0u);
    // The ini text sets no keep-alive, so this pins the value used without one.
    EXPECT_EQ(s.keep_alive_ms, 40000u);
}

TEST_F(agent_settings_file, missing_section_means_no_lookup_on_port_9000) {
    agent_settings s = read("[OPTION]\nCOMPANY_CODE=30\n");
    EXPECT_TRUE(s.ddns_host.empty());
    EXPECT_EQ(s.ddns_port, 9000);
    EXPECT_TRUE(s.ddns_key.empty());
}

TEST(agent_settings_shipped, the_module_folder_config_names_the_lookup) {
    viewer::module_settings module = viewer::read_module_settings(std::string(DURVEL_BIN_DIR) + "/");
    agent_settings s = read_agent_settings(module, std::string(DURVEL_BIN_DIR) + "/");
    EXPECT_TRUE(s.ddns_host.empty()) << "no edition's server is built in";
    EXPECT_FALSE(s.ddns_key.empty());
    // An exact count: a domain added to that config must be counted here too.
    EXPECT_EQ(s.ddns_domains.size(), 3u);
}

} // namespace
