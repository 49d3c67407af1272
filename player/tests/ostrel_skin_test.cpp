// The player beside a damaged skin, made for real: a copy of the program's folder whose ostrel.skn is
// cut short, zeroed, empty or no skin at all. The player names the file and ends with a failure,
// instead of an empty window that silently opens nothing.
#include "program_folder.h"

#include "backup_gen/backup_gen.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(OstrelSkin, ADamagedSkinIsNamedAndThePlayerEnds) {
    test_support::temp_folder dir("ostrel_skin");
    const fs::path program = dir.fs_path() / "program";
    copy_program_folder(fs::path(OSTREL_PROGRAM).parent_path(), program);
    const fs::path skin = program / "ostrel.skn";
    const std::string good = dir.contents("program/ostrel.skn");
    ASSERT_GT(good.size(), 1000u);
    backup_gen::options o;
    o.seconds = 2;
    std::string error;
    const std::string file = dir / "cam_1_2_saved.avi";
    ASSERT_TRUE(backup_gen::write(file, o, backup_gen::plan(o), error)) << error;

    // Whole, with a sound directory, but the head of its picture (the first entry's payload) wiped.
    std::string picture_wiped = good;
    std::uint32_t picture_at = 0;
    std::memcpy(&picture_at, good.data() + 16, sizeof picture_at);
    ASSERT_LT(picture_at + 16, good.size());
    picture_wiped.replace(picture_at, 16, 16, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"cut short", good.substr(0, good.size() / 3)},     {"cut in its header", good.substr(0, 12)},
        {"zeros", std::string(good.size(), '\0')},          {"empty", ""},
        {"no skin at all", "these bytes are no skin file"}, {"its picture damaged", picture_wiped},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove(skin);
        std::ofstream(skin, std::ios::binary) << r.bytes;
        int status = -1;
        test_support::run_program(
            {(program / "Ostrel").string(), "--screenshot=" + dir / "shot.png", "--after=200", file},
            test_support::environment_options({"QT_QPA_PLATFORM=offscreen"}, {"XDG_RUNTIME_DIR"},
                                              dir / "err.txt"),
            &status, std::chrono::seconds(60));
        const std::string said = dir.contents("err.txt");
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find("Ostrel: \"The skin file " + skin.string() + " is damaged"), std::string::npos)
            << said;
        EXPECT_NE(said.find("[error] -> OK"), std::string::npos) << said;
    }
}

} // namespace
