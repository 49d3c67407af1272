#include "test_support/recorder_process.h"

#include "test_support/wait.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace test_support {

namespace {

child_options output_to(const std::string& out) {
    child_options o;
    o.out_file = out;
    o.piped_input = true; // its console, when it has one
    return o;
}

// The console's answers of the output so far: one line each.
std::size_t answers(const std::string& said, const std::string& answer) {
    std::size_t n = 0;
    for (std::size_t at = said.find("\n" + answer + "\n"); at != std::string::npos;
         at = said.find("\n" + answer + "\n", at + 1))
        ++n;
    return n;
}

std::vector<std::string> command_line(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    return arguments;
}

// The ports of the line the program prints ("http_port=8080 ..."): each one's name and the option that
// gives it.
struct port_option {
    const char* name;
    const char* option;
};
const port_option port_options[] = {{"http_port", "--http-port"},
                                    {"rtsp_port", "--rtsp-port"},
                                    {"mpeg4_port", "--mpeg4-port"},
                                    {"ddns_port", "--ddns-port"}};

// The port a printed line names, 0 when none.
int printed_port(const std::string& printed, const std::string& name) {
    const std::string key = name + "=";
    const std::size_t at = printed.find(key);
    return at == std::string::npos ? 0 : std::atoi(printed.c_str() + at + key.size());
}

} // namespace

std::vector<std::string> arguments_on_ports(std::vector<std::string> arguments, const std::string& printed) {
    for (const port_option& p : port_options) {
        const int port = printed_port(printed, p.name);
        if (port <= 0)
            continue;
        for (std::size_t i = 0; i + 1 < arguments.size();) {
            if (arguments[i] == p.option)
                arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                                arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            else
                ++i;
        }
        arguments.insert(arguments.end(), {p.option, std::to_string(port)});
    }
    return arguments;
}

recorder_process::recorder_process(const std::string& program, std::vector<std::string> arguments)
    : program_(program), arguments_(std::move(arguments)), ports_file_(folder_ / "ports") {
    start(arguments_);
}

recorder_process::~recorder_process() {
    resume();
    process_->stop();
}

void recorder_process::start(std::vector<std::string> arguments) {
    std::error_code e;
    std::filesystem::remove(ports_file_, e); // the ports a run prints are its own
    process_ =
        std::make_unique<child_process>(command_line(program_, std::move(arguments)), output_to(ports_file_));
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
            return port > 0 || !process_->running();
        },
        std::chrono::minutes(3)); // it encodes its clips before it listens
    return port;
}

bool recorder_process::pause() {
    paused_ = ::kill(process_->pid(), SIGSTOP) == 0;
    return paused_;
}

bool recorder_process::resume() {
    // Also a process that stopped itself (recorder-sim --stop-at).
    paused_ = ::kill(process_->pid(), SIGCONT) != 0;
    return !paused_;
}

bool recorder_process::kill() {
    if (!process_->running())
        return false;
    const bool sent = ::kill(process_->pid(), SIGKILL) == 0;
    paused_ = false;
    return sent && process_->wait_for_exit(std::chrono::seconds(30)).has_value();
}

bool recorder_process::start_again() {
    // The ports of the run that ends: read before it goes, so a run that had not told them yet tells them.
    if (port("mpeg4_port") <= 0)
        return false;
    const std::string printed = folder_.contents("ports");
    if (process_->running())
        kill();
    start(arguments_on_ports(arguments_, printed));
    for (const port_option& p : port_options)
        if (const int served = printed_port(printed, p.name); served > 0 && port(p.name) != served)
            return false;
    return true;
}

bool recorder_process::command(const std::string& line) {
    const std::size_t ok = answers(folder_.contents("ports"), "ok");
    const std::size_t refused = answers(folder_.contents("ports"), "?");
    if (!process_->write_input(line + "\n"))
        return false;
    bool done = false;
    wait_until(
        [&] {
            const std::string said = folder_.contents("ports");
            done = answers(said, "ok") > ok;
            return done || answers(said, "?") > refused || !process_->running();
        },
        std::chrono::minutes(1));
    return done;
}

} // namespace test_support
