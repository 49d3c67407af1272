#pragma once
// A simulated H.264 recorder for tests, benchmarks and the demo. One object serves the recorder's
// HTTP API (Basic authentication, key=value replies) on 127.0.0.1 with a port the OS picks, keeps a
// record of every request and plays scripted faults. Further services (the RTSP side) are added as
// further listeners of the same object. Every thread it starts is stopped and joined by stop().

#include "sim/hostile.h"
#include "sim/media.h"
#include "sim/recorder_state.h"
#include "sim/recordings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    std::string user;        // the account they matched
};

// What the recorder does with the next RTSP request of a method.
enum class rtsp_fault {
    none,
    not_play,    // answer "RTSP/1.0 505 Not Play"
    max_client,  // answer "RTSP/1.0 506 Maximum client"
    wrong_cseq,  // answer 200 with a CSeq one above the request's
    stall,       // never answer
    close_early, // close the connection instead of answering
    long_head,   // answer 200 with a head of more than 3000 bytes
};

struct rtsp_request {
    std::string raw; // the head exactly as received
    std::string method;
    std::string uri;
    std::map<std::string, std::string> headers; // names as sent
    std::map<std::string, std::string> query;   // parameters of a PLAY URI
    bool digest_ok = false;                     // an Authorization: Digest the recorder accepted
};

// A clip the recorder loops after each PLAY, at real rate: `rate` times a second every channel
// 0..channels-1 that the PLAY asks for (all when it names none) is sent the clip's next frame, stamped with
// the stream's own clock (GMT seconds and 5 ms count, `rate` steps a second from the PLAY on) and a sequence
// number per channel.
struct media_loop {
    std::vector<media_frame> clip; // kind, stream type, resolution and payload as sent
    int channels = 1;
    int rate = 30;
    std::vector<std::vector<media_frame>> channel_clips; // a channel's own clip in place of `clip`
};

// The loop of the H.264 test clips (sim/test_clip.h), each channel its own, at 30 pictures a second;
// empty without an H.264 encoder.
media_loop h264_channel_loop(int channels);

struct recorder_options {
    std::string user = "admin"; // the administrator's account
    std::string password = "1234";
    // The recorder's other accounts: by default one of the user group, whose group may only watch
    // live (recorder_state's user_rights).
    std::vector<account> accounts = {{"user", "1111", "USER"}};
    std::string bind_address = "127.0.0.1";
    // Ports to listen on; 0 lets the system pick one.
    std::uint16_t http_port = 0;
    std::uint16_t rtsp_port = 0;
    bool digest = true; // DESCRIBE without credentials is challenged, SETUP checked
    std::string realm = "Recorder";
    std::string nonce = "5f2e8c1a9b7d4e6f";
    std::string track = "trackID=1"; // the control value on the description's tenth line
    int timezone = 13;               // first zone of the state (GET_PARAMETER, date-time query)
    int dst = 0;
    bool stream_media = true; // after PLAY, send interleaved packets until PAUSE
    int media_interval_ms = 5;
    std::size_t description_padding = 0; // bytes added after the description's own lines
    // Not empty: the stop_at_count-th RTSP request of this method on a URI whose path ends in
    // stop_at_path stops the whole process (SIGSTOP) before it is answered, as a recorder that stops
    // dead just then; it answers once the process is continued. For the recorder-sim program only: a
    // test's own process would stop.
    std::string stop_at_method;
    std::string stop_at_path;
    int stop_at_count = 1;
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
    std::uint16_t rtsp_port() const { return rtsp_port_; }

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

    // RTSP: faults for the next requests of a method ("DESCRIBE", "PLAY", ...), in order.
    void push_rtsp_fault(const std::string& method, rtsp_fault f);
    // Bytes sent after each PLAY in place of the synthetic packets (made with sim/media.h).
    void set_media_script(std::string bytes);
    // A looping clip sent after each PLAY (when no script is set); an empty clip switches it off.
    void set_media_loop(media_loop loop);
    // Frames of the looping clip sent so far, over every connection.
    long long loop_frames_sent() const;
    // Media stops flowing (the connection stays open and silent) / the recorder closes every
    // RTSP connection now.
    void set_streaming(bool on);
    void close_rtsp_connections();
    // The hostile personality (sim/hostile.h): what it breaks from now on.
    void set_hostile(const hostile_modes& modes);
    hostile_modes hostile() const;
    std::vector<rtsp_request> rtsp_requests() const;
    std::string talk_bytes() const; // bytes received on RTSP connections outside requests
    int rtsp_connections() const;
    int media_packets_sent() const;

    // Splits "a=1&b=2" form text; exposed for the tests of the simulator itself.
    static std::map<std::string, std::string> parse_form(const std::string& body);

private:
    struct connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done; // set by the thread when it ends
    };

    void accept_loop();
    void serve(int fd, std::shared_ptr<std::atomic<bool>> done);
    void serve_rtsp(int fd, std::shared_ptr<std::atomic<bool>> done);
    std::string rtsp_answer(rtsp_request& req, bool& streaming, bool& close_after, bool& challenged);
    // The account of a user name, the administrator's first; nothing for an unknown name.
    std::optional<account> account_of(const std::string& user) const;
    rtsp_fault next_rtsp_fault(const std::string& method);
    std::unique_ptr<playback> playback_of(const rtsp_request& req) const;
    int open_rtsp_listener();
    std::string answer(const http_request& req, fault f);
    fault next_fault();
    bool wait_readable(int fd, int timeout_ms) const;
    void reap_connections(bool all);
    int open_listener(bool listening);
    void apply_refusing();

    recorder_options options_;
    std::uint16_t http_port_ = 0;
    std::uint16_t rtsp_port_ = 0;
    int http_fd_ = -1;
    int rtsp_fd_ = -1;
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
    std::map<std::string, std::deque<rtsp_fault>> rtsp_faults_;
    std::vector<rtsp_request> rtsp_requests_;
    std::string talk_;
    int rtsp_connections_ = 0;
    int media_packets_ = 0;
    bool streaming_on_ = true;
    int rtsp_generation_ = 0; // raised by close_rtsp_connections
    std::string script_;
    std::shared_ptr<const media_loop> loop_;
    long long loop_frames_ = 0;
    hostile_modes hostile_;
    int stop_requests_seen_ = 0; // requests that matched the stop's method and path
};

} // namespace sim
