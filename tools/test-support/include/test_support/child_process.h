#pragma once
// A program a test starts as a separate process: its arguments, its environment (the test's own with
// some names set or removed), its standard output and error in files. The process dies with the test
// (also when the test itself is killed), and the object ends it if it still runs: SIGTERM, then
// SIGKILL when it does not end within the grace time.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct child_options {
    std::vector<std::string> set_env;   // "NAME=value"
    std::vector<std::string> unset_env; // names
    std::string out_file = "/dev/null"; // standard output
    std::string err_file = "/dev/null"; // standard error
    std::string folder;                 // the working folder; empty: the test's
    std::string input;                  // standard input (run_program only; otherwise empty)
    bool piped_input = false;           // standard input fed by write_input (child_process only)
};

// Options that change the environment (set, then removed) and send standard error to `err_file`.
inline child_options environment_options(std::vector<std::string> set, std::vector<std::string> unset = {},
                                         std::string err_file = "/dev/null") {
    child_options o;
    o.set_env = std::move(set);
    o.unset_env = std::move(unset);
    o.err_file = std::move(err_file);
    return o;
}

class child_process {
public:
    child_process(std::vector<std::string> argv, child_options options = {});
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    pid_t pid() const { return pid_; }
    // Whether it was started and has not ended.
    bool running();
    // Its exit status (128 + signal for a signal) once it ended within `limit`.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    // Ends it: SIGTERM, SIGKILL after `grace`; answers its exit status.
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
    // Writes to its standard input (a child started with piped_input); false when not all was taken.
    bool write_input(const std::string& text);

private:
    void reap(int status);

    pid_t pid_ = -1;
    int input_ = -1; // the write end of its standard input's pipe
    std::optional<int> status_;
};

// Runs a program to its end (SIGKILL after `limit`) and answers its standard output; `status` (when
// given) receives its exit status, -1 when it could not run or had to be killed.
std::string run_program(const std::vector<std::string>& argv, const child_options& options = {},
                        int* status = nullptr, std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace test_support
