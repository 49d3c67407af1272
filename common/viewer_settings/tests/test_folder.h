/*
 * A fixture that gives each test its own temporary folder, points XDG_CONFIG_HOME at an "xdg"
 * folder inside it and unsets the variable afterwards.
 */
#pragma once
// A temporary folder per test, also serving as the per-user configuration folder.

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        std::filesystem::create_directory(dir_ / "xdg");
        setenv("XDG_CONFIG_HOME", (dir_ / "xdg").c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    void put(const std::string& name, const std::string& content) { temp_.put(name, content); }
    std::string contents(const std::string& name) const { return temp_.contents(name); }

    test_support::temp_folder temp_{"viewer_settings"};
    // Built from temp_, as is folder_ below, so temp_ must stay declared before both.
    const std::filesystem::path dir_ = temp_.fs_path();
    const std::string folder_ = temp_.path() + "/";
};
