/*
 * Runs real child processes and shell scripts to check how programs are started, waited for and
 * asked for their exit code, and how a target is handed to the desktop's opener. Process tests
 * hold a handle, wait on it, then read the code. Opener tests cannot wait that way, so each script
 * leaves a file that the test polls for. PATH, the current folder and the configured opener belong
 * to the whole process, so tests that change them put them back.
 */
#include "win/process.h"
#include "win/sync.h"
#include "win/thread.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::temp_folder;

struct run_case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    DWORD exit_code;
};

// Starts a program, waits for it to end and returns its exit code. If the start fails it returns
// 0xDEAD, which no case here expects, so the caller's comparison fails too instead of waiting on a
// null handle.
DWORD run(const std::string& program, const std::vector<std::string>& args,
          const std::string& directory = {}) {
    HANDLE p = win::create_process(program, args, directory);
    EXPECT_NE(p, nullptr) << program;
    if (!p)
        return 0xDEAD;
    // The wait must come before the code is read: a child still running would report STILL_ACTIVE
    // instead of its own code.
    EXPECT_EQ(WaitForSingleObject(p, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(p, &code));
    CloseHandle(p);
    return code;
}

// The desktop's opener is the xdg-open its PATH finds first, as a desktop's launchers find it; a
// folder of PATH that is not absolute (here the current folder) never supplies it.
TEST(ShellOpen, FindsTheDesktopsOpenerThroughItsPath) {
    temp_folder dir;
    const std::string here = dir / "here", desktop = dir / "desktop", empty = dir / "empty";
    for (const std::string& folder : {here, desktop, empty})
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Each script writes its mark and first argument to a .tmp file and renames it with mv, so the
    // polling reader sees either no file or the whole text, never half of it.
    auto opener = [&](const std::string& folder, const std::string& mark) {
        const std::string script = folder + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s %s' '" << mark << "' \"$1\" > \"" << (dir / "opened")
                              << ".tmp\" && mv \"" << (dir / "opened.tmp") << "\" \"" << (dir / "opened")
                              << "\"\n";
        chmod(script.c_str(), 0700);
    };
    opener(here, "current-folder");
    opener(desktop, "desktop");
    const char* old_path = std::getenv("PATH");
    // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
    const std::string kept = old_path != nullptr ? old_path : "";
    char old_cwd[PATH_MAX] = {};
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(here.c_str()), 0);
    // The search meets the current folder twice, as "." and as the empty entry between the two
    // colons, then a folder without an opener, and must reach desktop. /usr/bin and /bin stay at
    // the end so the script can find mv.
    setenv("PATH", (".::" + empty + ":" + desktop + ":/usr/bin:/bin").c_str(), 1);
    win::set_shell_opener("");
    const bool started = win::shell_open("http://127.0.0.1:8080/html/setup_cam_cam.htm?no_frame");
    std::string seen;
    const bool ran = test_support::wait_until([&] {
        std::ifstream in(dir / "opened");
        std::getline(in, seen);
        return !seen.empty();
    });
    // A desktop whose PATH holds no opener opens nothing, even with one in the current folder.
    std::remove((dir / "opened").c_str());
    setenv("PATH", (".:" + empty).c_str(), 1);
    const bool without = win::shell_open("http://127.0.0.1:8080/");
    // PATH and the current folder are restored before the results are checked, so a failed check
    // does not leave them changed for later tests.
    setenv("PATH", kept.c_str(), 1);
    ASSERT_EQ(chdir(old_cwd), 0);
    EXPECT_TRUE(started);
    EXPECT_TRUE(ran) << "the opener ran";
    EXPECT_EQ(seen, "desktop http://127.0.0.1:8080/html/setup_cam_cam.htm?no_frame");
    EXPECT_FALSE(without);
    // Proving that nothing ran means waiting for a file that should not appear, so this costs the
    // full 300 ms on success.
    EXPECT_FALSE(test_support::wait_until([&] { return std::ifstream(dir / "opened").good(); },
                                          std::chrono::milliseconds(300)))
        << "the current folder's opener ran";
}

} // namespace

class ProcessExit : public testing::TestWithParam<run_case> {};

// A child ended by a signal reports 128 plus the signal number, as a shell does: kill -9 gives
// 137.
TEST_P(ProcessExit, HandleGivesTheExitCode) {
    EXPECT_EQ(run(GetParam().program, GetParam().args), GetParam().exit_code);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProcessExit,
    testing::Values(run_case{"True", "/bin/true", {}, 0}, run_case{"False", "/bin/false", {}, 1},
                    run_case{"Exit3", "/bin/sh", {"-c", "exit 3"}, 3},
                    // Arguments reach the program as they are, never through a shell.
                    run_case{
                        "ArgvIsLiteral", "/bin/sh", {"-c", "test \"$1\" = 'a b;$(x)'", "sh", "a b;$(x)"}, 0},
                    run_case{"Signal", "/bin/sh", {"-c", "kill -9 $$"}, 128 + 9}),
    [](const auto& info) { return info.param.name; });

TEST(Process, RunsInTheGivenFolderAndReportsWhileRunning) {
    temp_folder dir;
    // pwd -P prints the path with symbolic links resolved, so the expected folder has to be
    // resolved the same way.
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(dir.path().c_str(), resolved), nullptr);
    EXPECT_EQ(run("/bin/sh", {"-c", "test \"$(pwd -P)\" = \"$1\"", "sh", resolved}, dir.path()), 0u);

    std::string fifo = dir / "gate";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The child blocks until the fifo is opened for writing.
    HANDLE p = win::create_process("/bin/sh", {"-c", "read x < \"$1\"", "sh", fifo});
    ASSERT_NE(p, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(p, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // A zero timeout only polls: the child is blocked on the fifo, so the handle cannot be
    // signalled yet.
    EXPECT_EQ(WaitForSingleObject(p, 0), WAIT_TIMEOUT);
    // Opening the fifo for writing waits until the child has it open for reading; the line then
    // ends its read and lets it exit with 0.
    std::ofstream(fifo) << "go\n";
    EXPECT_EQ(WaitForSingleObject(p, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(p, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(p);
}

TEST(Process, MissingProgramFails) {
    temp_folder dir;
    EXPECT_EQ(win::create_process(dir / "none"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(win::create_process(""), nullptr);
}

TEST(ShellOpen, PassesTheTargetAsOneArgumentAndRefusesOptionLikeText) {
    temp_folder dir;
    std::string script = dir / "opener", out = dir / "opened";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << out << ".tmp\" && mv \"" << out
                          << ".tmp\" \"" << out << "\"\n";
    chmod(script.c_str(), 0700);
    win::set_shell_opener(script);
    // The space, &, $( ) and backticks would split or run something if a shell parsed the target.
    // The script prints its argument count first, so "1|" followed by the unchanged URL proves one
    // literal argument.
    const std::string url = "http://192.168.0.9:8080/setup?a=1&b=$(id) `x`";
    EXPECT_TRUE(win::shell_open(url));
    // The opener is not waited for; its output appears when it has run.
    std::string seen;
    EXPECT_TRUE(test_support::wait_until([&] {
        std::ifstream in(out);
        std::getline(in, seen);
        return !seen.empty();
    })) << "the opener ran";
    EXPECT_EQ(seen, "1|" + url);
    // A leading dash could be taken by the opener as an option, and a line break has no place in a
    // target; both are refused before anything starts.
    for (const char* bad : {"", "-x", "--help", "http://a\nb"})
        EXPECT_FALSE(win::shell_open(bad)) << bad;
    win::set_shell_opener(dir / "missing-opener");
    EXPECT_FALSE(win::shell_open("http://127.0.0.1/"));
    win::set_shell_opener("");
}
