// The RTSP client of a session: connect and handshake with Digest authentication, PLAY, PAUSE,
// channel-mask change, TEARDOWN, and the receive thread that owns the socket while streaming.

#include "dvrsession.h"
#include "name_lookup.h"

#include "tirvan_settings.h"
#include "win/trace.h"
#include "win/wait_check.h"

#include "win/message.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <utility>

namespace {

constexpr int refused_attempts = 12;
constexpr int not_resolved = -10; // connect's own code, mapped by connectLive and connectPlayback
// How long a teardown lets the recorder answer TEARDOWN before the socket is shut.
constexpr std::chrono::milliseconds teardown_grace{100};
// A throttled playback looks at its queue again at least this often.
constexpr std::chrono::milliseconds throttle_bound{100};

using tirvan::rtsp_step;
using tirvan::rtsp_verdict;

// The code of a refusal: -2 "505 Not Play", -3 "506 Maximum client", -1 any other.
int refusal_code(rtsp_verdict v) {
    return v == rtsp_verdict::not_play ? -2 : v == rtsp_verdict::max_client ? -3 : -1;
}

} // namespace

dvrsession::~dvrsession() {
    running_ = false;
    stop_requested_ = true;
    signalEvent();
    if (sock_ != INVALID_SOCKET) {
        // Wakes a receive thread still reading; it ends without reporting a lost link.
        ::shutdown(sock_, SHUT_RDWR);
    }
    joinReceiver();
    closeSocket();
}

std::string dvrsession::path() const {
    std::lock_guard<std::mutex> guard(state_lock_);
    return rtsp_.target().path;
}

rtsp_step dvrsession::step() const {
    std::lock_guard<std::mutex> guard(state_lock_);
    return rtsp_.step();
}

void dvrsession::signalEvent() {
    // Taking the lock orders the flag change before a waiter's check, so no wake-up is lost.
    { std::lock_guard<std::mutex> guard(event_lock_); }
    event_cv_.notify_all();
}

template <class Pred> bool dvrsession::waitEvent(Pred done, std::chrono::milliseconds bound) {
    win::expect_may_wait("a wait for a recorder's RTSP answer");
    std::unique_lock<std::mutex> guard(event_lock_);
    return event_cv_.wait_for(guard, bound, done);
}

void dvrsession::closeSocket() {
    SOCKET s = sock_.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET) {
        closesocket(s);
    }
}

void dvrsession::joinReceiver() {
    if (receiver_.joinable()) {
        receiver_.join();
    }
}

int dvrsession::sendText(const std::string& text) {
    std::lock_guard<std::mutex> guard(send_lock_);
    SOCKET s = sock_;
    if (s == INVALID_SOCKET) {
        return -1;
    }
    std::size_t sent = 0;
    while (sent < text.size()) {
        int n = send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0);
        if (n <= 0) {
            return -1;
        }
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<int>(sent);
}

int dvrsession::sendStep(rtsp_step step) {
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        rtsp_.set_step(step);
    }
    return sendRtspRequest();
}

int dvrsession::sendRtspRequest() {
    std::optional<tirvan::rtsp_client::request> request;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        request = rtsp_.take_request();
        if (!request) {
            return 1; // a reply is awaited, or the session streams, is paused or closed
        }
        if (request->step == rtsp_step::pause) {
            pause_pending_ = true;
        }
    }
    int sent = sendText(request->text);
    if (sent < 0) {
        std::lock_guard<std::mutex> guard(state_lock_);
        rtsp_.send_failed();
        return -1;
    }
    return request->step == rtsp_step::describe_digest ? 1 : sent;
}

int dvrsession::onRtspReply(const std::string& text) {
    const tirvan::stream_reader read = [this](int count, char* buffer) { return recvMedia(count, buffer); };
    const rtsp_verdict v = tirvan::answer_reply(rtsp_, state_lock_, text, read);
    const int length = static_cast<int>(std::min(text.size(), tirvan::max_reply_head + 1));
    if (tirvan::is_failure(v)) {
        return refusal_code(v);
    }
    if (v == rtsp_verdict::paused) {
        pause_pending_ = false;
        signalEvent();
    }
    return v == rtsp_verdict::ignored ? 1 : length;
}

void dvrsession::linkLost(int error) {
    link_up_ = false;
    // A search backup running on this link keeps what came, its files completed as ended early, and
    // its channels are told as not saved whole before the loss itself.
    backup_writer_.endOnFault(error);
    if (window_ != nullptr) {
        PostMessage(window_, WM_DVR_LINKLOST, 0, static_cast<LPARAM>(id_ & 0xFFFF));
    }
}

int dvrsession::recvMedia(int count, char* buffer) {
    if (count <= 0) {
        return 0;
    }
    SOCKET s = sock_;
    if (s == INVALID_SOCKET) {
        return -1;
    }
    int got = 0;
    while (got < count) {
        if (received_at_ < received_end_) {
            const std::size_t n =
                std::min(static_cast<std::size_t>(count - got), received_end_ - received_at_);
            std::memcpy(buffer + got, received_.data() + received_at_, n);
            received_at_ += n;
            got += static_cast<int>(n);
            continue;
        }
        // What has come is taken in one call, up to the buffer; a long read goes straight to the
        // caller. A packet's three fields read one call each cost the stream's thread more than the
        // bytes do.
        const bool direct = count - got >= static_cast<int>(receive_buffer_size);
        if (!direct && received_.size() != receive_buffer_size) {
            received_.resize(receive_buffer_size);
        }
        int n = direct ? recv(s, buffer + got, count - got, 0)
                       : recv(s, received_.data(), static_cast<int>(receive_buffer_size), 0);
        // ETIMEDOUT: nothing came for the reply time-out (a recorder stopped, its link still open).
        const int error = n == 0 ? ECONNRESET : errno;
        if (n > 0) {
            if (direct) {
                got += n;
            } else {
                received_at_ = 0;
                received_end_ = static_cast<std::size_t>(n);
            }
            continue;
        }
        // A close or reset while a stop is under way is the stop, not a lost link; during the
        // handshake the connect itself reports the failure.
        if (!stop_requested_) {
            bool streamed;
            {
                std::lock_guard<std::mutex> guard(state_lock_);
                streamed = rtsp_.handshake_over();
            }
            if (streamed) {
                linkLost(error);
            }
        }
        return -1;
    }
    return count;
}

int dvrsession::handshake() {
    const tirvan::stream_reader read = [this](int count, char* buffer) { return recvMedia(count, buffer); };
    const tirvan::request_sender send = [this](const std::string& text) { return sendText(text); };
    const rtsp_verdict v = tirvan::run_handshake(rtsp_, state_lock_, read, send);
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        rtsp_.end_handshake();
        if (auto learned = rtsp_.learned_zone()) {
            dst_ = learned->dst;
            timezone_ = learned->zone;
        }
    }
    return v == rtsp_verdict::playing ? 0 : refusal_code(v);
}

std::string dvrsession::address() const {
    std::lock_guard<std::mutex> guard(state_lock_);
    return address_;
}

int dvrsession::connect(const std::string& address, int rtspPort, const char* path, bool live) {
    win::expect_may_wait("an RTSP connection to a recorder");
    if (receiver_.joinable()) {
        // A receive thread of an earlier stream (ended by a lost link, or still running).
        stop_requested_ = true;
        running_ = false;
        signalEvent();
        SOCKET s = sock_;
        if (s != INVALID_SOCKET) {
            ::shutdown(s, SHUT_RDWR);
        }
        joinReceiver();
    }
    closeSocket();
    delivery_.reset();
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        pause_pending_ = false;
        if (live) {
            rtsp_.clear_challenge();
        }
        address_ = address;
        tirvan::rtsp_target& target = rtsp_.target();
        target.path = path;
        target.address = address;
        target.user = user_;
        target.password = password_;
    }
    const tirvan::settings cfg = tirvan::get_settings();
    // A name is looked up within the connect's time-out: a resolver that hangs holds no connect longer.
    const std::vector<std::uint32_t> addrs = tirvan::resolve_within(address, cfg.rtsp_connect_timeout_ms);
    if (addrs.empty()) {
        return not_resolved;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addrs.front();
    to.sin_port = htons(static_cast<std::uint16_t>(rtspPort));
    SOCKET s = INVALID_SOCKET;
    for (int attempt = 1;; ++attempt) {
        if (abort_start_) {
            return -1;
        }
        s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET) {
            return -1;
        }
        u_long on = 1;
        int err = 0;
        if (ioctlsocket(s, FIONBIO, &on) != 0) {
            err = WSAEINVAL;
        } else if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
            err = WSAGetLastError();
            if (err == WSAEWOULDBLOCK) {
                int pending = 0;
                socklen_t len = sizeof(pending);
                if (!connect_completes(s, cfg.rtsp_connect_timeout_ms)) {
                    err = WSAETIMEDOUT;
                } else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &pending, &len) != 0) {
                    err = WSAEINVAL;
                } else {
                    err = win::wsa_error_from_errno(pending);
                }
            }
        }
        if (err == 0) {
            break;
        }
        closesocket(s);
        if (err != WSAECONNREFUSED || attempt >= refused_attempts) {
            win::trace("[TIRVAN] rtsp connect failed, attempt %d, error %d\n", attempt, err);
            return -1;
        }
        win::trace("[TIRVAN] rtsp connect refused, attempt %d\n", attempt);
    }
    u_long off = 0;
    DWORD timeout = static_cast<DWORD>(cfg.rtsp_reply_timeout_ms);
    int rcvbuf = 0;
    socklen_t len = sizeof(rcvbuf);
    if (ioctlsocket(s, FIONBIO, &off) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) !=
            0 ||
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout)) !=
            0) {
        closesocket(s);
        return -1;
    }
    // The stream arrives in bursts: twice the default receive buffer, set once.
    if (::getsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcvbuf, &len) == 0 && rcvbuf > 0) {
        int twice = rcvbuf * 2;
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&twice), sizeof(twice));
    }
    sock_ = s;
    received_at_ = received_end_ = 0;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        rtsp_.start();
    }
    running_ = true;
    receive_ended_ = false;
    stop_requested_ = false;
    teardown_done_ = false;
    link_up_ = true;

    // A stop that came before the handshake began could not shut its socket: it is seen here.
    int result = -1;
    if (abort_start_) {
        std::lock_guard<std::mutex> guard(state_lock_);
        rtsp_.end_handshake();
    } else {
        result = handshake();
    }
    if (result < 0) {
        running_ = false;
        receive_ended_ = true;
        signalEvent();
        closeSocket();
        return result;
    }
    startReceiver();
    return 0;
}

bool dvrsession::connect_completes(SOCKET s, int timeout_ms) {
    // In short waits, so a stop from another thread ends the wait for a recorder that never answers.
    constexpr int slice_ms = 50;
    for (int waited = 0; waited < timeout_ms && !abort_start_; waited += slice_ms) {
        pollfd p{s, POLLOUT, 0};
        const int r = ::poll(&p, 1, std::min(slice_ms, timeout_ms - waited));
        if (r > 0) {
            return true;
        }
        if (r < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

std::unique_lock<std::mutex> dvrsession::lockForStop() {
    abort_start_ = true;
    signalEvent(); // a channel-mask change waiting for its PAUSE reply
    bool handshaking;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        handshaking = !rtsp_.handshake_over();
    }
    // Only a handshake's socket: a stream that plays goes on until the stop pauses or ends it.
    const SOCKET s = sock_;
    if (handshaking && s != INVALID_SOCKET) {
        ::shutdown(s, SHUT_RDWR);
    }
    std::unique_lock<std::mutex> lock(stream_lock_);
    abort_start_ = false;
    return lock;
}

void dvrsession::startReceiver() {
    std::promise<void> started;
    std::future<void> running = started.get_future();
    // The thread owns the promise, so nothing it still touches goes away when the wait returns.
    receiver_ = std::thread([this, started = std::move(started)]() mutable {
        started.set_value();
        try {
            receiveLoop();
        } catch (const std::exception& e) {
            win::trace("[TIRVAN] receive thread of device %d ended by an exception: %s\n", id_.load(),
                       e.what());
            linkLost(EIO);
        } catch (...) {
            win::trace("[TIRVAN] receive thread of device %d ended by an unknown exception\n", id_.load());
            linkLost(EIO);
        }
        receive_ended_ = true;
        signalEvent();
    });
    // The stream is the receive thread's from here on: return once it reads.
    running.wait();
}

// Owns reading the socket after the handshake: RTSP replies go to onRtspReply, RTP packets of
// channel 0 are assembled into frames for the queue or the backup writer.
void dvrsession::receiveLoop() {
    std::vector<BYTE> packet(tirvan::max_interleaved_length);
    std::string head;
    tirvan::frame_assembler assembler;
    std::array<bool, 16> keys{}; // a channel's video is queued from its first key frame on
    const bool backup = backup_;
    const tirvan::stream_reader read = [this](int count, char* buffer) { return recvMedia(count, buffer); };
    while (running_) {
        if (!backup && playbackQueueFull()) {
            // Woken when the caller takes a frame or the stream stops.
            waitEvent([this] { return !running_ || !playbackQueueFull(); }, throttle_bound);
            continue;
        }
        std::size_t length = 0;
        switch (tirvan::read_stream_unit(read, packet.data(), length, head)) {
            case tirvan::stream_unit::end:
                return;
            case tirvan::stream_unit::overlong:
                if (!stop_requested_) {
                    linkLost(EPROTO);
                }
                return;
            case tirvan::stream_unit::reply:
                onRtspReply(head);
                continue;
            case tirvan::stream_unit::other:
            case tirvan::stream_unit::skipped:
                continue;
            case tirvan::stream_unit::media:
                break;
        }
        if (backup) {
            backup_writer_.setTimezone(timezone(), dst());
        }
        if (assembler.feed(packet.data(), length) != tirvan::frame_assembler::result::frame) {
            continue;
        }
        if (backup) {
            if (!onBackupFrame(assembler)) {
                running_ = false;
                return;
            }
        } else {
            onLiveFrame(assembler, keys);
        }
    }
}

bool dvrsession::playbackQueueFull() {
    int direction;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        if (rtsp_.target().path == "/live") {
            return false;
        }
        direction = direction_;
    }
    const tirvan::settings cfg = tirvan::get_settings();
    const int limit = cfg.playback_queue_ms;
    const int span = delivery_.span();
    // Half the queue's bytes is reading enough too: a recording whose times jump back never makes
    // the span, and frames the full queue refused would be lost.
    return (direction == 1 ? span > limit : span < -limit) ||
           delivery_.queuedBytes() > cfg.frame_queue_bytes / 2;
}

int dvrsession::onFrame(const BYTE*, int) {
    return 0;
}

void dvrsession::onLiveFrame(const tirvan::frame_assembler& frame, std::array<bool, 16>& keys) {
    const _sZRV_FRAME_HEADER& h = frame.header();
    if (record_hook_) {
        const _sZRV_FRAME_INFO info = tirvan::buildFrameInfo(h, timezone(), dst());
        hook_block_.resize(tirvan::frame_info_size + frame.size());
        std::memcpy(hook_block_.data(), &info, tirvan::frame_info_size);
        if (frame.size() > 0) {
            std::memcpy(hook_block_.data() + tirvan::frame_info_size, frame.payload(), frame.size());
        }
        onFrame(hook_block_.data(), static_cast<int>(hook_block_.size()));
    }
    const int kind = h.frame_kind;
    bool queue = false;
    if (frame.singlePacket()) {
        if (tirvan::is_control_kind(kind)) {
            queue = true;
        } else if (h.stream_type <= 2 || h.stream_type == 4 || h.stream_type == 6) {
            if (kind == tirvan::kind_key || kind == tirvan::kind_audio) {
                keys[h.channel] = true;
            }
            queue = keys[h.channel] && !pause_pending_;
        }
    } else if (h.stream_type <= 2 || h.stream_type == 4) {
        if (queueing_) {
            if (kind == tirvan::kind_key || kind == tirvan::kind_reference) {
                keys[h.channel] = true;
            }
            queue = keys[h.channel] && !pause_pending_;
        }
    }
    if (queue) {
        delivery_.queueFrame(h, frame.payload(), timezone(), dst());
    }
}

bool dvrsession::onBackupFrame(const tirvan::frame_assembler& frame) {
    const _sZRV_FRAME_HEADER& h = frame.header();
    if (frame.singlePacket()) {
        if (h.frame_kind == tirvan::kind_backup_end) {
            backup_writer_.backupEnded(window_, id_);
            return false;
        }
        _sZRV_FRAME_INFO info = tirvan::makeFrameInfo(h, timezone(), dst());
        if (h.frame_kind == tirvan::kind_key && tirvan::plausible_key_frame(info) && window_ != nullptr) {
            _sZRV_FRAME_INFO& slot = keyframe_ring_[keyframe_next_];
            keyframe_next_ = (keyframe_next_ + 1) % keyframe_ring_size;
            slot = info;
            PostMessage(window_, WM_DVR_NOTIFY, WM_DVR_NOTIFY_BACKUP_KEYFRAME,
                        reinterpret_cast<LPARAM>(&slot));
        }
    }
    if (frame.size() > 0) {
        const int product = productCode() != 0 ? productCode() : connect_product_.load();
        backup_writer_.writeFrame(frame.payload(), frame.size(), product, h);
    }
    // Every chosen channel has failed: the rest of the range would reach no file.
    return !backup_writer_.nothingLeft();
}

int dvrsession::getFrame(char* rawBuffer, _sZRV_FRAME_INFO* rawInfo, char* outBuffer,
                         _sZRV_FRAME_INFO* frameInfo, const std::atomic<int>* stopped) {
    bool live;
    bool forward;
    int speed;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        live = rtsp_.target().path == "/live";
        forward = direction_ != 0;
        speed = rtsp_.target().speed;
    }
    const int result =
        delivery_.getFrame(rawBuffer, rawInfo, outBuffer, frameInfo, live, forward, speed, stopped);
    if (!live) {
        signalEvent(); // the queue may have room again for a throttled playback
    }
    return result;
}

int dvrsession::connectLive(const std::string& address, int rtspPort, int, long videoMask, long audioMask) {
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        rtsp_.target().set_masks(videoMask, audioMask);
    }
    backup_ = false;
    int r = connect(address, rtspPort, "/live", true);
    return r == not_resolved ? -2 : r;
}

int dvrsession::connectPlayback(const std::string& address, int rtspPort, int, long videoMask, long audioMask,
                                int speed, int direction, std::uint32_t start, std::uint32_t end,
                                int backup) {
    std::uint32_t send_start = start;
    std::uint32_t send_end = end;
    if (direction != 1) {
        // Backward: when the end of the recorder's today lies before the start, ask from 0 to start.
        backwardRange(start, end, send_start, send_end);
    }
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        tirvan::rtsp_target& target = rtsp_.target();
        target.set_masks(videoMask, audioMask);
        direction_ = direction;
        target.direction = direction == 1 ? "Forward" : "Backward";
        target.start = send_start;
        target.end = send_end;
        target.speed = std::clamp(speed, 1, 64);
    }
    backup_ = backup != 0;
    int r = connect(address, rtspPort, "/playback", false);
    return r == 0 ? 0 : r == not_resolved ? -2 : -1;
}

int dvrsession::startLive(long videoMask, long audioMask) {
    queueing_ = true;
    stop_requested_ = false;
    if (isRunning()) {
        rtsp_step step_now;
        {
            std::lock_guard<std::mutex> guard(state_lock_);
            rtsp_.target().set_masks(videoMask, audioMask);
            step_now = rtsp_.step();
        }
        if (step_now == rtsp_step::paused) {
            return sendStep(rtsp_step::play) < 0 ? 1 : 0;
        }
        return 0;
    }
    int r = connectLive(address(), network_.rtspport, mode_, videoMask, audioMask);
    if (r == -3) {
        return TIRVAN_ERR_MAX_CLIENT;
    }
    if (r == -2) {
        return TIRVAN_ERR_NOT_RESOLVED;
    }
    return r != 0 ? 1 : 0;
}

int dvrsession::startPlayback(long videoMask, long audioMask, int speed, int direction, std::uint32_t start,
                              std::uint32_t end, int backup) {
    queueing_ = true;
    stop_requested_ = false;
    return connectPlayback(address(), network_.rtspport, mode_, videoMask, audioMask, speed, direction, start,
                           end, backup);
}

int dvrsession::stopStream() {
    queueing_ = false;
    delivery_.clear();
    std::string p = path();
    if (p == "/live") {
        if (step() == rtsp_step::streaming) {
            if (sendStep(rtsp_step::pause) < 0) {
                return 1;
            }
            startLive(0, 0);
            if (sendStep(rtsp_step::pause) < 0) {
                return 1;
            }
        }
        return 0;
    }
    teardown();
    return 0;
}

int dvrsession::changeChannelMask(unsigned long videoMask, unsigned long audioMask) {
    if (sendStep(rtsp_step::pause) < 0) {
        return 1;
    }
    // The receive thread parses the PAUSE reply; a lost link or the reply time-out gives up.
    const std::chrono::milliseconds bound(tirvan::get_settings().rtsp_reply_timeout_ms);
    waitEvent([this] { return !pause_pending_ || receive_ended_ || abort_start_; }, bound);
    if (pause_pending_) {
        return 1;
    }
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        rtsp_.target().set_masks(static_cast<long>(videoMask), static_cast<long>(audioMask));
    }
    return sendStep(rtsp_step::play) < 0 ? 1 : 0;
}

int dvrsession::teardown() {
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        rtsp_.end_handshake();
    }
    stop_requested_ = true;
    delivery_.clear();
    SOCKET s = sock_;
    if (s == INVALID_SOCKET) {
        joinReceiver();
        teardown_done_ = true;
        return 0;
    }
    sendStep(rtsp_step::teardown);
    running_ = false;
    signalEvent();
    // The reply is not awaited, but the recorder gets a moment to answer and close: the receive
    // thread ends on either. Then the socket is shut, which wakes it in any case. The moment is all a
    // close ever gives a recorder, whatever it does, so a window's thread may close.
    {
        std::unique_lock<std::mutex> guard(event_lock_);
        event_cv_.wait_for(guard, teardown_grace, [this] { return receive_ended_.load(); });
    }
    ::shutdown(s, SHUT_RDWR);
    joinReceiver();
    closeSocket();
    teardown_done_ = true;
    return 0;
}

int dvrsession::sendAudio(const char* data, int length) {
    if (data == nullptr || length < 0) {
        return -1;
    }
    std::lock_guard<std::mutex> guard(send_lock_);
    SOCKET s = sock_;
    if (s == INVALID_SOCKET) {
        return -1;
    }
    int sent = 0;
    while (sent < length) {
        int n = send(s, data + sent, length - sent, 0);
        if (n <= 0) {
            return -1;
        }
        sent += n;
    }
    return sent;
}
