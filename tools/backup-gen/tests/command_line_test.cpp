// backup-gen's command line: a wrong one is refused with a line that says what is wrong, then the usage,
// on standard error; nothing is written.
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the real program once per row and checks its exit status, both output streams and the
// absence of the output file.
TEST(BackupGenCommandLine, AWrongCommandLineSaysWhatIsWrong) {
    const test_support::temp_folder dir("backup_gen_cli");
    const std::string out = dir / "out.avi";
    // Each row pairs the arguments with the exact complaint expected, without the program's name
    // in front.
    const struct {
        std::vector<std::string> args;
        std::string said;
    } rows[] = {
        {{"--out", out, "--seconds", "0"}, "--seconds 0: a backup holds at least one second"},
        {{"--out", out, "--seconds", "-3"}, "--seconds -3: a backup holds at least one second"},
        {{"--out", out, "--channel", "16"}, "--channel 16: the channels are 0 to 15"},
        {{"--seconds", "2"}, "--out FILE names no file to write"},
        {{"--out", out, "--payload", "vp9"}, "--payload vp9 is not a value it takes"},
        {{"--out", out, "--seconds", "ten"}, "--seconds ten is not a value it takes"},
        {{"--out", out, "--gap", "3:x"}, "--gap 3:x is not AFTER:SECONDS"},
        {{"--out", out, "--seconds"}, "--seconds needs a value"},
        {{"--out", out, "--frames", "5"}, "what is --frames?"},
    };
    // All rows share one output path, and the trace names the row that failed.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.said);
        std::vector<std::string> argv{BACKUP_GEN};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        test_support::child_options o;
        // Standard error goes to a file, so the returned text holds standard output alone.
        o.err_file = dir / "err.txt";
        // Starts at a value that cannot pass for the expected 2 if no status is stored.
        int status = -1;
        const std::string printed = test_support::run_program(argv, o, &status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(printed, "") << "nothing on standard output";
        const std::string err = dir.contents("err.txt");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the complaint must come first and the usage on the next line, while the rest of
        // the usage text stays free to change.
        EXPECT_EQ(err.rfind("backup-gen: " + r.said + "\nusage: backup-gen --out FILE", 0), 0u) << err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
