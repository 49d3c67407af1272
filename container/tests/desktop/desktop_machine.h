#pragma once
// A person's machine before they start a program: the build's programs installed into a folder of the
// test's own, an X display of its own (with or without a window manager), simulated recorders, and the
// recorders' group in the address book as an installer makes it. Programs start from the installed
// folder as a person starts them, and each ends with the machine.

#include "desktop_support/desk.h"
#include "desktop_support/x_desktop.h"

#include "test_support/child_process.h"
#include "test_support/other_user.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop_test {

namespace fs = std::filesystem;

// The kinds of recorder the machine can have, each as the simulated recorder serves it and the address
// book knows it: an MPEG-4 recorder of the QX family, one whose setup offers the firmware upgrade (the
// four-channel model of another family), and an H.264 recorder.
enum class recorder_kind { mpeg4, mpeg4_upgradable, h264 };

struct recorder_spec {
    std::string name;
    recorder_kind kind;
    int cameras;
    // False for a recorder the person enters into the group themselves.
    bool in_book = true;
    // The MPEG-4 recorder's model: 132 is saved by the viewer's own live recorder, most others (5) by
    // the recorder library's own live backup.
    int mpeg4_model = 132;
    // More options of the simulated recorder (sim/recorder-sim's usage), after its kind's own.
    std::vector<std::string> sim_arguments = {};
};

// A program of the installed folder, started as a person starts it.
class program {
public:
    program(std::string name, std::unique_ptr<test_support::child_process> process, fs::path err)
        : name_(std::move(name)), process_(std::move(process)), err_(std::move(err)) {}
    const std::string& name() const { return name_; }
    bool running() { return process_->running(); }
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
        return process_->wait_for_exit(limit);
    }
    // Empty while it runs; otherwise how it ended, with the end of its error output.
    std::string ended();
    std::string err_tail() const;

private:
    std::string name_;
    std::unique_ptr<test_support::child_process> process_;
    fs::path err_;
};

class desktop_machine {
public:
    // `window_manager`: openbox on the display, or none. `mode` names the pictures (desktop_<mode>_...);
    // by default after the window manager.
    explicit desktop_machine(bool window_manager, std::string mode = {});
    desktop_machine(const desktop_machine&) = delete;
    desktop_machine& operator=(const desktop_machine&) = delete;
    ~desktop_machine();

    // Installs the programs, starts the display and the recorders, and writes the group of `recorders`
    // named `group` into the address book.
    testing::AssertionResult start(const std::string& group, const std::vector<recorder_spec>& recorders);

    // Before start: the programs installed by cmake --install into a prefix of the machine's (owned by
    // the test's account), instead of a copy of the build's folder; the address book written beside
    // them with the administrator's own configuration folder.
    void install_with_cmake() { cmake_install_ = true; }
    // From now on the programs run as `user` (another account when the test runs as root), with a home
    // and runtime folder of their own named `name`.
    testing::AssertionResult run_as(const test_support::other_user& user, const std::string& name);

    const std::string& mode() const { return mode_; }
    const fs::path& programs() const { return programs_; }
    fs::path home() const { return root_.fs_path() / home_name_; }
    // Before start: the address book beside the programs names `folder` as every user's save folder, as
    // an administrator shares one among the users of the machine.
    void share_save_folder(const fs::path& folder) { shared_save_folder_ = folder; }
    // Where the programs save what the user saves: the shared folder, else the user's own.
    fs::path save_folder() const {
        return shared_save_folder_.empty() ? home() / "SaveFolder" : shared_save_folder_;
    }
    // When the recorders started, by their own clock (GMT seconds, ahead of or behind this machine's):
    // they recorded the hours before.
    std::time_t recorders_started() const { return recorders_started_; }
    // How far the recorders' clocks run ahead of this machine's (behind when negative).
    std::time_t recorder_clock_offset() const { return recorder_clock_offset_; }
    // The port the address book takes for a recorder, by its name; 0 for none.
    int port_of(const std::string& recorder) const;
    // A folder the desktop searches for programs before the system's (a desktop's own tools).
    void put_first_on_path(const fs::path& folder) { path_first_ = folder; }

    desktop::desk& person() { return *person_; }
    // The display itself, for what the person does not do by hand (the window manager's doing, the
    // screen watched from another thread).
    const desktop::x_desktop& screen() const { return *x_; }
    // The display goes away under the programs, as at a logout.
    void end_display() { x_->end_display(); }
    // The process of a recorder, by its place in the list start was given.
    test_support::child_process& recorder(std::size_t number) { return *recorders_.at(number); }
    // A recorder killed as kill -9 kills it (its connections drop at once).
    testing::AssertionResult kill_recorder(std::size_t number);
    // A recorder started again with its options on the ports it served (the address book's among them),
    // killed first if it still runs; once it says it listens there.
    testing::AssertionResult start_recorder_again(std::size_t number);

    // Starts an installed program (its file name in the programs' folder) from the user's home, without
    // arguments; its output in <log>.out and <log>.err.
    std::unique_ptr<program> start_program(const std::string& file, const std::string& log);
    std::string log_tail(const std::string& log, std::size_t bytes = 3000) const;

private:
    std::vector<std::string> user_environment() const;
    fs::path runtime() const { return root_.fs_path() / ("runtime-" + home_name_); }
    testing::AssertionResult install_by_cmake();
    testing::AssertionResult start_recorder(const recorder_spec& r, const std::string& group, int number);

    bool window_manager_;
    std::string mode_;
    test_support::temp_folder root_{"durvel_desktop"};
    fs::path programs_;
    std::unique_ptr<desktop::x_desktop> x_;
    std::unique_ptr<desktop::desk> person_;
    std::vector<std::unique_ptr<test_support::child_process>> recorders_;
    // How each recorder was started: its command line and where its output goes.
    struct recorder_start {
        std::vector<std::string> argv;
        test_support::child_options options;
    };
    std::vector<recorder_start> recorder_starts_;
    std::vector<std::pair<std::string, int>> ports_;
    std::time_t recorders_started_ = 0;
    std::time_t recorder_clock_offset_ = 0;
    fs::path path_first_;
    fs::path shared_save_folder_;
    bool cmake_install_ = false;
    std::optional<test_support::other_user> user_;
    std::string home_name_ = "home";
};

std::string read_file(const fs::path& path);
// The port a recorder tells after `key` ("mpeg4_port=") in its output (empty when none), and the same
// waited for in the file its output goes to.
std::string port_in(const std::string& said, const std::string& key);
std::string told_port(const fs::path& out, const std::string& key);
std::string tail_of(const fs::path& path, std::size_t bytes = 3000);

} // namespace desktop_test
