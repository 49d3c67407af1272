#pragma once
// One open recorder: the TCP connection, its receive thread, the replies awaited by callers, and
// the queues of frames, notifications and events the recorder pushes.

#include "decoder.h"
#include "fenrix.h"
#include "fenrix/wire.h"

#include <array>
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

namespace fenrix {

struct pushed_frame {
    std::uint8_t channel = 0;
    std::uint8_t kind = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t gmt = 0;
    std::uint16_t msec = 0;
    std::uint8_t rate = 0;
    std::uint8_t stream_type = 0;
    std::uint8_t resolution = 0;
    std::string payload;
};

// Parses a push_frame payload; false when it is short.
bool parse_frame(std::string_view payload, pushed_frame& out);

class session {
public:
    session(int handle, HWND notify_window, int timeout_ms);
    ~session();
    session(const session&) = delete;
    session& operator=(const session&) = delete;

    // Connects and logs in; 0 or the error code. On success the receive thread runs.
    int open(const char* host, unsigned short port, const char* user, const char* password);
    // Stops the receive thread and closes the socket; no loss notice.
    void close();
    // Cuts an open that runs on another thread short: its connect and login end at once, failed.
    void cut_open();

    // Sends a request and waits for its reply payload (which starts with the result word).
    // Returns the result, or the transport's code with no payload.
    int request(std::uint16_t command, const std::string& payload, std::string* reply = nullptr);

    // Frame path: waits up to wait_ms for the next pushed frame (skipping the delta pictures of a
    // channel that lost a picture to a full queue, until its next key picture).
    std::optional<pushed_frame> next_frame(int wait_ms);
    void clear_stream(); // drops queued frames and decoders, at every stream start and stop
    void set_streaming(bool on);
    // Runs work with the channel's decoder, under the lock that a stream start or stop takes
    // before it drops the decoders (a fetch on another thread may be decoding meanwhile).
    template <class Work> void with_decoder(int channel, Work work) {
        std::lock_guard<std::mutex> hold(decode_lock_);
        auto& d = decoders_[channel];
        if (!d) {
            d = std::make_unique<mpeg4_decoder>();
        }
        work(*d);
    }

    bool take_notify(dvr_notify& out);
    int notify_count();
    bool take_event(dvr_log_record& out);
    int event_count();

    // What a second connection for a backup logs in with (the password is wiped at close).
    struct login {
        std::string host;
        unsigned short port = 0;
        std::string user;
        std::string password;
    };
    login credentials() const;

    int handle() const { return handle_; }
    HWND notify_window() const { return notify_window_; }
    int model() const { return model_; }
    int version() const { return version_; }
    _sDVR_TIMEZONE zone() const;
    void set_zone(int zone, int dst);
    bool lost() const { return lost_.load(); }

private:
    void receive_loop();
    void deliver(fenrix_wire::message&& m);
    void declare_lost();
    bool send_all(const std::string& bytes);

    const int handle_;
    const HWND notify_window_;
    const int timeout_ms_;
    int fd_ = -1;
    int wake_[2] = {-1, -1}; // written by close() to end the receive thread's wait
    std::thread receiver_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> closing_{false};
    std::atomic<bool> open_cut_{false};
    std::atomic<bool> streaming_{false};
    int model_ = 0;
    int version_ = 0;

    std::mutex send_lock_; // serialises writes to the socket

    mutable std::mutex lock_; // guards everything below
    std::condition_variable changed_;
    std::uint32_t next_sequence_ = 1;
    std::map<std::uint32_t, std::optional<std::string>> waiting_; // sequence -> reply once there
    std::deque<pushed_frame> frames_;
    // Channels whose queued picture was dropped for room: their delta pictures are skipped until
    // the next key picture, which the decoder can start from.
    std::array<bool, 256> awaiting_key_{};
    std::deque<dvr_notify> notes_;
    std::deque<dvr_log_record> events_;
    _sDVR_TIMEZONE zone_{-1, -1};
    login login_;

    std::mutex decode_lock_; // guards decoders_ (used by the fetching thread)
    std::map<int, std::unique_ptr<mpeg4_decoder>> decoders_;
};

// The table of open recorders. Handles start far above the H.264 SDK's device ids and stay within
// 16 bits, since notifications carry them in the low word of lParam.
std::shared_ptr<session> find_session(int handle);
std::shared_ptr<session> add_session(HWND notify_window, int timeout_ms);
std::shared_ptr<session> remove_session(int handle);

constexpr int first_handle = FENRIX_FIRST_HANDLE;
constexpr int last_handle = FENRIX_LAST_HANDLE;

} // namespace fenrix
