#include "test_support/recorder_process.h"

#include "test_support/wait.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace test_support {

namespace {

child_options output_to(const std::string& out) {
    child_options o;
    o.out_file = out;
    return o;
}

std::vector<std::string> command(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    return arguments;
}

} // namespace

recorder_process::recorder_process(const std::string& program, std::vector<std::string> arguments)
    : ports_file_(folder_ / "ports"),
      process_(command(program, std::move(arguments)), output_to(ports_file_)) {}

recorder_process::~recorder_process() {
    resume();
    process_.stop();
}

int recorder_process::port(const std::string& name) {
    int port = 0;
    const std::string key = name + "=";
    wait_until(
        [&] {
            const std::string said = folder_.contents("ports");
            const std::size_t at = said.find(key);
            if (at != std::string::npos)
                port = std::atoi(said.c_str() + at + key.size());
            return port > 0 || !process_.running();
        },
        std::chrono::minutes(3)); // it encodes its clips before it listens
    return port;
}

bool recorder_process::pause() {
    // Sent whatever comes of the wait: resume() lets it go on.
    paused_ = true;
    return stop_dead(process_.pid());
}

bool recorder_process::resume() {
    // Also a process that stopped itself (recorder-sim --stop-at).
    paused_ = ::kill(process_.pid(), SIGCONT) != 0;
    return !paused_;
}

} // namespace test_support
