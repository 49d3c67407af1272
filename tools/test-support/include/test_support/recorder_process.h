#pragma once
// The simulated recorder (tools/recorder-sim) as a process of its own, so that a test can make it a
// peer that never answers (SIGSTOP: its sockets stay open and the kernel still takes connections,
// but nothing reads or writes them) and bring it back (SIGCONT). Its ports are read from the line it
// prints once it listens. The process is resumed and ended with the object.

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

#include <string>
#include <vector>

namespace test_support {

class recorder_process {
public:
    // `program` is the recorder-sim executable; `arguments` its options.
    explicit recorder_process(const std::string& program, std::vector<std::string> arguments = {});
    ~recorder_process();
    recorder_process(const recorder_process&) = delete;
    recorder_process& operator=(const recorder_process&) = delete;

    // The port printed as "name=port" ("http_port", "mpeg4_port", ...), 0 when none came in time.
    int port(const std::string& name);
    // Stops the process, answering once every thread of it stopped (it answers nothing from then on) / lets
    // it go on, also when it stopped itself.
    bool pause();
    bool resume();
    bool running() { return process_.running(); }

private:
    temp_folder folder_{"recorder_process"};
    std::string ports_file_;
    child_process process_;
    bool paused_ = false;
};

} // namespace test_support
