#pragma once
// The simulated MPEG-4 recorder that the DVR SDK stand-in (outside/fenrix) talks to over its framed
// protocol: login, model and version, zone and clock, live and playback streams of MPEG-4 part 2
// pictures with mu-law sound and playback markers, notifications and events, logs, time line,
// camera information, account group, no-video status, disk size, alarms, PTZ, the setup records
// of every family (read and written), firmware-upgrade and reboot requests. Every thread it starts
// is stopped and joined by stop().

#include "sim/recordings.h"
#include "sim/test_clip.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// Where the setup record of one family keeps the cameras' titles: one text field a camera.
struct camera_title_source {
    int family = -1; // none
    std::size_t offset = 0;
    std::size_t size = 0;
    std::size_t stride = 0;
    std::size_t count = 0;
};

struct mpeg4_options {
    std::string user = "admin";
    std::string password = "1234";
    std::string bind_address = "127.0.0.1";
    std::uint16_t port = 0; // 0: one the system picks
    int model = 5;          // a 16-channel recorder
    int version = 0x0102;
    int channels = 16; // channels with pictures and a time line
    int frame_interval_ms = 100;
    // A recorder whose state holds recordings plays them (sim/recordings.h). One without any plays a
    // scripted stream instead, for the tests of the stream itself: this many pictures on every asked
    // channel from the asked start, forward, whatever the direction.
    int playback_frames = 20;
    // The setup records it holds at start, by family (with the SDK's head where the family has
    // one); a family left out holds a test pattern, every byte a function of its offset.
    std::map<int, std::string> setup_records;
    // Given with its own setup records (sim/default_setups.h), the record its cameras' titles live
    // in: the camera query answers them from there, so a title the setup changed is the camera's
    // title. Without it the titles are the state's.
    camera_title_source titles;
    // When set, every live channel sends this clip in place of its own (a test's own pictures).
    std::shared_ptr<const test_clip> live_clip;
    // A scripted playback carries the recorder's sound too: a block on channel 0 each second.
    bool playback_sound = false;
    // Not 0: the stop_at_count-th request of this command stops the whole process (SIGSTOP) before it
    // is answered, as a recorder that stops dead just then; it answers once the process is continued.
    // For the recorder-sim program only: a test's own process would stop.
    std::uint16_t stop_at_command = 0;
    int stop_at_count = 1;
    // When set, called on the serving thread before each request is answered (a test that holds an
    // answer back, as a slow recorder would).
    std::function<void(std::uint16_t command)> before_answer;
};

using mpeg4_recording = recorded_span;

// One log entry; its date and time are filled from gmt in the recorder's zone when it is sent.
struct mpeg4_log {
    std::int64_t gmt = 0;
    std::uint16_t category = 1;
    std::uint16_t sub_category = 0;
    std::uint16_t detail = 0;
    std::int32_t value = 0;
    std::string text;
};

struct mpeg4_state {
    int timezone = 13;
    int dst = 0;
    std::int64_t clock = 0;        // a clock that stands; 0: the real clock
    std::int64_t clock_offset = 0; // seconds the real clock runs ahead (behind when negative)
    int account_group = 1;
    int alarm_bits = 0;
    int expired = 0;     // the password-expiry answer
    int setup_error = 0; // when not 0, what reading a setup record answers
    int store_error = 0; // when not 0, what storing a setup record answers (the record stays)
    std::uint16_t time_format = 0;
    std::uint16_t date_format = 0;
    std::string firmware = "VKB16.1.2.0.1.1.0";
    std::uint8_t novideo[16] = {};
    std::uint32_t hdd_total_mb = 1000000;
    std::uint32_t hdd_used_mb = 250000;
    // Read from and written to the setup record when the options name the record they live in.
    std::vector<std::string> camera_titles = std::vector<std::string>(16);
    std::vector<std::uint8_t> covert = std::vector<std::uint8_t>(16);
    std::vector<mpeg4_recording> recordings;
    std::vector<mpeg4_log> logs;
};

// The recorder's clock now (GMT seconds).
std::int64_t clock_now(const mpeg4_state& state);

// The record events a recorder logs for its recordings: one for every quarter hour a span touches
// (category 16, the channel in the value), from which the viewer reads the day's record map.
std::vector<mpeg4_log> record_log(const std::vector<recorded_span>& spans);

struct mpeg4_call {
    int command = 0;                // the protocol's command number
    std::vector<std::int32_t> args; // its i32 arguments, in order
};

enum class stream_fault { none, stall, close };

class mpeg4_recorder {
public:
    explicit mpeg4_recorder(mpeg4_options options = {});
    ~mpeg4_recorder();
    mpeg4_recorder(const mpeg4_recorder&) = delete;
    mpeg4_recorder& operator=(const mpeg4_recorder&) = delete;

    bool start();
    void stop();
    std::uint16_t port() const { return port_; }

    // The next logins answer these codes in order (0 accepts); then logins are checked normally.
    void push_login_result(int code, int count = 1);
    int logins() const;

    void set_state(const mpeg4_state& state);
    mpeg4_state state() const;
    // Sends a notification to every client; push_event sends the event and then notification 102.
    void push_notify(int code, int value1, int value2);
    void push_event(const mpeg4_log& event);
    // Streams go silent (the connection stays open) or the recorder closes every connection, once a
    // stream has sent `after_frames` frames. stream_fault::none lets the silent streams go on.
    void set_stream_fault(stream_fault fault, int after_frames = 0);

    // The setup record of a family as the recorder keeps it.
    std::string setup_record(int family) const;
    std::vector<mpeg4_call> calls() const; // every request but login, in order
    std::string talk_bytes() const;
    int frames_sent() const { return frames_sent_.load(); }
    int connections() const;

private:
    struct client;
    void accept_loop();
    void serve(std::shared_ptr<client> c);
    std::string answer(client& c, std::uint16_t command, const std::string& payload);
    void stream_tick(client& c);
    // The 104-byte log record of an entry, its time in the recorder's zone (lock_ held).
    std::string log_record_bytes(const mpeg4_log& e) const;
    // Camera ch's title, from where it lives (lock_ held).
    std::string camera_title(std::size_t ch) const;
    void set_camera_title(std::size_t ch, const std::string& title);

    mpeg4_options options_;
    std::uint16_t port_ = 0;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread acceptor_;
    std::atomic<int> frames_sent_{0};
    std::atomic<int> stop_command_seen_{0};

    mutable std::mutex lock_; // guards everything below
    mpeg4_state state_;
    std::deque<int> login_results_;
    int logins_ = 0;
    std::map<int, std::string> setups_;
    std::vector<mpeg4_call> calls_;
    std::string talk_;
    stream_fault fault_ = stream_fault::none;
    int fault_after_ = 0;
    std::vector<std::shared_ptr<client>> clients_;
    std::vector<std::thread> workers_;
};

} // namespace sim
