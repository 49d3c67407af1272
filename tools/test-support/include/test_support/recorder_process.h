#pragma once
// The simulated recorder (tools/recorder-sim) as a process of its own, so that a test can make it a
// peer that never answers (SIGSTOP: its sockets stay open and the kernel still takes connections,
// but nothing reads or writes them) and bring it back (SIGCONT), or kill it as a crash or kill -9 does
// and start it again on the ports it served, where its clients find it. Its ports are read from the
// line it prints once it listens. The process is resumed and ended with the object.

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace test_support {

// The arguments that start the simulated recorder again where a run of it served: `arguments` with the
// ports of the line that run printed ("http_port=... rtsp_port=... mpeg4_port=... ddns_port=..."), any
// port options they held before replaced. `arguments` alone when the line names no port.
std::vector<std::string> arguments_on_ports(std::vector<std::string> arguments, const std::string& printed);

class recorder_process {
public:
    // `program` is the recorder-sim executable; `arguments` its options.
    explicit recorder_process(const std::string& program, std::vector<std::string> arguments = {});
    ~recorder_process();
    recorder_process(const recorder_process&) = delete;
    recorder_process& operator=(const recorder_process&) = delete;

    // The port printed as "name=port" ("http_port", "mpeg4_port", ...), 0 when none came in time.
    int port(const std::string& name);
    // Stops the process (it answers nothing from then on) / lets it go on, also when it stopped itself.
    bool pause();
    bool resume();
    bool running() { return process_->running(); }
    pid_t pid() const { return process_->pid(); }
    // Killed with SIGKILL and reaped: its connections drop as a crash drops them.
    bool kill();
    // Started again (killed first if it still runs) with its arguments on the ports its last run served;
    // true once it says it listens on them.
    bool start_again();
    // A console command (sim/console.h) of a process started with "--console", "1": true once it
    // answered that it carried it out.
    bool command(const std::string& line);

private:
    void start(std::vector<std::string> arguments);

    std::string program_;
    std::vector<std::string> arguments_;
    temp_folder folder_{"recorder_process"};
    std::string ports_file_;
    std::unique_ptr<child_process> process_;
    bool paused_ = false;
};

} // namespace test_support
