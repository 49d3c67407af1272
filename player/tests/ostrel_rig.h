#pragma once
// A program folder for the player's window in a temporary folder: config.ini as the test writes
// it, the build's language file, skin, icon and logo, and generated backup files.
#include "ostrel_settings.h"

#include "backup_gen/backup_gen.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

struct ostrel_folder {
    explicit ostrel_folder(const std::string& config_ini, bool with_skin = true) {
        namespace fs = std::filesystem;
        const fs::path bin = DURVEL_BIN_DIR;
        for (const char* f : {"LANG_ENG.ini", "ostrel.ico", "ostrel_logo.jpg"})
            fs::copy_file(bin / f, dir.fs_path() / f);
        if (with_skin)
            fs::copy_file(bin / "ostrel.skn", dir.fs_path() / "ostrel.skn");
        if (!config_ini.empty())
            dir.put("config.ini", config_ini);
        ostrel_program().load(folder());
    }
    std::string folder() const { return dir.path() + "/"; }
    // A backup file of the in-house codec in the folder.
    std::string backup(const std::string& name, int seconds = 3) const {
        backup_gen::options o;
        o.seconds = seconds;
        return backup(name, o);
    }
    std::string backup(const std::string& name, const backup_gen::options& o) const {
        std::string error;
        const std::string path = dir / name;
        EXPECT_TRUE(backup_gen::write(path, o, backup_gen::plan(o), error)) << error;
        return path;
    }
    test_support::temp_folder dir{"ostrel"};
};

inline std::string company_config(int company, int watermark = 0) {
    return "[OPTION]\nCOMPANY_CODE=" + std::to_string(company) +
           "\nLANGUAGE_CODE=0\n[WATERMARK]\nWATERMARK_ENABLE=" + std::to_string(watermark) + "\n";
}
