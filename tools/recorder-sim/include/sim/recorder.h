#pragma once
// A simulated H.264 recorder for tests, benchmarks and the demo. One object serves the recorder's
// HTTP API (Basic authentication, key=value replies) on 127.0.0.1 with a port the OS picks, keeps a
// record of every request and plays scripted faults. Further services (the RTSP side) are added as
// further listeners of the same object. Every thread it starts is stopped and joined by stop().

#include "sim/recorder_state.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// What the recorder does with the next HTTP request.
enum class fault {
    none,
    stall,          // read the request, never answer (until stop)
    close_early,    // read the request, close without a byte
    split,          // answer in several segments with pauses between them
    unauthorized,   // answer 401 whatever the credentials
    no_return_code, // answer 200 with the values but without return_code
};

struct http_request {
    std::string raw;    // head and body exactly as received
    std::string method; // "POST", "GET"
    std::string target;
    std::map<std::string, std::string> headers; // names as sent
    std::string body;
    std::string api;         // value of the api= form field
    bool authorized = false; // Basic credentials matched
};

struct recorder_options {
    std::string user = "admin";
    std::string password = "1234";
    std::string bind_address = "127.0.0.1";
};

class recorder {
public:
    explicit recorder(recorder_options options = {});
    ~recorder();
    recorder(const recorder&) = delete;
    recorder& operator=(const recorder&) = delete;

    // Binds and starts listening; false when the socket cannot be set up.
    bool start();
    // Stops every listener and connection thread and joins them. Safe to call twice.
    void stop();

    std::uint16_t http_port() const { return http_port_; }

    // Reply values of an API operation; every reply carries return_code=0 unless overridden.
    void set_value(const std::string& api, const std::string& key, const std::string& value);
    // The recorder state the queries answer from (clock, zone, system, cameras, time line, log).
    void set_state(const recorder_state& state);
    recorder_state state() const;
    // Faults: a queue that the next requests take in order, then the standing fault.
    void push_fault(fault f, int count = 1);
    void set_standing_fault(fault f);
    // Refusing: the port stays bound but nothing listens, so connects are refused.
    void set_refusing(bool refusing);

    std::vector<http_request> requests() const;
    int connections() const;

    // Splits "a=1&b=2" form text; exposed for the tests of the simulator itself.
    static std::map<std::string, std::string> parse_form(const std::string& body);

private:
    struct connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done; // set by the thread when it ends
    };

    void accept_loop();
    void serve(int fd, std::shared_ptr<std::atomic<bool>> done);
    std::string answer(const http_request& req, fault f);
    fault next_fault();
    bool wait_readable(int fd, int timeout_ms) const;
    void reap_connections(bool all);
    int open_listener(bool listening);
    void apply_refusing();

    recorder_options options_;
    std::uint16_t http_port_ = 0;
    int http_fd_ = -1;
    int wake_pipe_[2] = {-1, -1};    // readable once stop() starts: wakes every waiting thread
    int control_pipe_[2] = {-1, -1}; // tells the accept thread to apply a change of refusing
    std::thread http_thread_;
    bool running_ = false;
    std::condition_variable applied_; // signalled when the accept thread applied a change

    mutable std::mutex lock_; // guards everything below
    std::map<std::string, std::map<std::string, std::string>> values_;
    recorder_state state_;
    std::deque<fault> faults_;
    fault standing_ = fault::none;
    bool refusing_ = false;
    int change_asked_ = 0;
    int change_applied_ = 0;
    std::vector<http_request> requests_;
    int connections_ = 0;
    std::vector<connection> workers_;
};

} // namespace sim
