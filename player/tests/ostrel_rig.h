#pragma once
// A program folder for the player's window in a temporary folder: config.ini as the test writes
// it, the build's language file, skin, icon and logo, and generated backup files.
#include "backup_writer.h"
#include "ostrel_settings.h"

#include "avi_backup/channel_file.h"
#include "backup_gen/backup_gen.h"
#include "md5/file_signature.h"
#include "test_support/file_contents.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Writes a recording's samples into an open file with the suite's writer, as the live recorder gets
// them; `told` runs after each one.
inline void write_recording(avi_backup::channel_file& file, const std::vector<backup_gen::sample>& samples,
                            const std::function<void()>& told = {}) {
    std::vector<BYTE> sample;
    for (const backup_gen::sample& s : samples) {
        _sZRV_FRAME_HEADER h = s.header;
        h.payload_size = static_cast<DWORD>(s.payload.size());
        sample.resize(sizeof h + s.payload.size());
        std::memcpy(sample.data(), &h, sizeof h);
        std::memcpy(sample.data() + sizeof h, s.payload.data(), s.payload.size());
        file.write(s.key ? avi_backup::kind_key : avi_backup::kind_inter, sample.data(), sample.size());
        if (told)
            told();
    }
}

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
    // A minute of MPEG-4 pictures, ten a second (610 in all).
    static backup_gen::options minute_of_mpeg4() {
        backup_gen::options o;
        o.payload = backup_gen::payload_kind::mpeg4;
        o.seconds = 61;
        o.fps = 10;
        return o;
    }
    // That minute, signed, then cut a third into its index, as a copy that stopped short leaves it:
    // every picture is whole, the index and the signature are not.
    std::string backup_with_cut_index(const std::string& name) const {
        const std::string path = backup(name, minute_of_mpeg4());
        cut_index(path);
        return path;
    }
    // Cuts a file a third into its index.
    static void cut_index(const std::string& path) {
        const std::string bytes = test_support::read_file(path);
        const std::vector<BYTE> b(bytes.begin(), bytes.end());
        const std::size_t idx = backup_test::backup_writer::index_at(b);
        const std::size_t entries = backup_test::backup_writer::get32(b, idx + 4) / 16;
        std::filesystem::resize_file(path, idx + 8 + entries / 3 * 16);
    }
    // A signed file of `seconds` of the in-house codec whose saving ended early (its source went away):
    // its header says it holds less than was asked for.
    std::string ended_early(const std::string& name, int seconds) const {
        backup_gen::options o;
        o.seconds = seconds;
        o.audio = false;
        const std::vector<backup_gen::sample> samples = backup_gen::plan(o);
        const std::string path = dir / name;
        avi_backup::channel_file f;
        EXPECT_TRUE(f.open(path, samples.front().header.resolution, false, {29, 0}));
        write_recording(f, samples);
        EXPECT_EQ(f.close(true), aviBuilder::closed::ended_early);
        EXPECT_TRUE(md5::sign_file(path.c_str()));
        return path;
    }
    test_support::temp_folder dir{"ostrel"};
};

inline std::string company_config(int company, int watermark = 0) {
    return "[OPTION]\nCOMPANY_CODE=" + std::to_string(company) +
           "\nLANGUAGE_CODE=0\n[WATERMARK]\nWATERMARK_ENABLE=" + std::to_string(watermark) + "\n";
}
