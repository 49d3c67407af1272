/*
 * SetUp makes a unique folder and points XDG_CONFIG_HOME at xdg inside it; TearDown unsets the
 * variable and deletes the tree. Tests write and read files by names relative to dir_, while
 * folder_ is the same path with a closing slash.
 */
#pragma once
// A temporary folder per test, also serving as the per-user configuration folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "viewer_settings_XXXXXX").string();
        // mkdtemp replaces the X's in place, so tmpl holds the real path only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        folder_ = dir_.string() + "/";
        std::filesystem::create_directory(dir_ / "xdg");
        setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir_);
    }
    void put(const std::string& name, const std::string& content) {
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << content;
    }
    std::string contents(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path dir_;
    std::string folder_;
};
