// The RTSP client of a session: connect and handshake with Digest authentication, PLAY, PAUSE,
// channel-mask change, TEARDOWN, and the receive thread that owns the socket while streaming.

#include "dvrsession.h"

#include "tirvan_settings.h"
#include "trace.h"

#include "md5/md5.h"
#include "win/message.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t max_reply_head = 2047;
constexpr std::size_t max_description = 1024;
constexpr long long max_description_read = 64 * 1024;
constexpr int refused_attempts = 12;
constexpr int not_resolved = -10; // connect's own code, mapped by connectLive and connectPlayback
constexpr const char* user_agent = "User-Agent: Norvane Security \r\n";

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Lines split at CR and LF with empty lines skipped: line n is the n-th non-empty line (1-based).
std::vector<std::string> reply_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > pos) {
            lines.push_back(text.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return lines;
}

std::string line_at(const std::vector<std::string>& lines, std::size_t n) {
    return n >= 1 && n <= lines.size() ? lines[n - 1] : std::string();
}

// The second run of non-space characters of a line.
std::string second_token(const std::string& line) {
    std::size_t a = line.find_first_not_of(' ');
    if (a == std::string::npos) {
        return {};
    }
    std::size_t b = line.find(' ', a);
    if (b == std::string::npos) {
        return {};
    }
    std::size_t c = line.find_first_not_of(' ', b);
    if (c == std::string::npos) {
        return {};
    }
    std::size_t d = line.find(' ', c);
    return line.substr(c, d == std::string::npos ? std::string::npos : d - c);
}

bool parse_int(const std::string& text, long long& out) {
    if (text.empty()) {
        return false;
    }
    char* stop = nullptr;
    errno = 0;
    out = std::strtoll(text.c_str(), &stop, 10);
    return errno == 0 && stop != text.c_str();
}

bool status_ok(const std::vector<std::string>& lines) {
    std::string first = line_at(lines, 1);
    return first == "RTSP/1.0 200 OK" || first == "/1.0 200 OK";
}

std::string mask_text(const char* format, long value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, static_cast<unsigned int>(value));
    return text;
}

std::string digest_hex(std::initializer_list<std::string> parts) {
    std::string joined;
    for (const auto& p : parts) {
        if (!joined.empty() || &p != parts.begin()) {
            joined += ':';
        }
        joined += p;
    }
    return md5::hex_digest(joined);
}

} // namespace

dvrsession::~dvrsession() {
    running_ = false;
    handshake_active_ = false;
    stop_requested_ = true;
    if (sock_ != INVALID_SOCKET) {
        // Wakes a receive thread still reading; it ends without reporting a lost link.
        ::shutdown(sock_, SHUT_RDWR);
    }
    joinReceiver();
    closeSocket();
}

std::string dvrsession::path() const {
    std::lock_guard<std::mutex> guard(state_lock_);
    return path_;
}

int dvrsession::step() const {
    std::lock_guard<std::mutex> guard(state_lock_);
    return step_;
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

std::string dvrsession::digestResponse(const char* method) const {
    std::string ha1 = digest_hex({user_, realm_, password_});
    std::string ha2 = digest_hex({method, uri_});
    return digest_hex({ha1, nonce_, ha2});
}

int dvrsession::sendStep(int step) {
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        step_ = step;
    }
    return sendRtspRequest();
}

int dvrsession::sendRtspRequest() {
    std::string text;
    int old_step = 0;
    bool back_to_3 = false;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        const std::string base = "rtsp://" + address_ + path_;
        const std::string cseq = std::to_string(cseq_);
        auto authorization = [&](const char* method) {
            return "Authorization: Digest username=\"" + user_ + "\", realm=\"" + realm_ + "\", nonce=\"" +
                   nonce_ + "\", uri=\"" + uri_ + "\", response=\"" + digestResponse(method) + "\"\r\n";
        };
        switch (step_) {
            case 0:
                uri_ = base;
                text = "OPTIONS " + base + "  RTSP/1.0\r\nCSeq:" + cseq + "\r\n" + user_agent + "\r\n";
                break;
            case 2:
                text = "DESCRIBE " + base + " RTSP/1.0\r\nCSeq: " + cseq + "\r\nAccept: application/sdp\r\n" +
                       user_agent + "\r\n";
                break;
            case 4:
                text = "DESCRIBE " + base + " RTSP/1.0\r\nCSeq: " + cseq + "\r\nAccept: application/sdp\r\n" +
                       authorization("DESCRIBE") + user_agent + "\r\n";
                back_to_3 = true;
                break;
            case 5:
                text = "GET_PARAMETER " + base + " RTSP/1.0\r\nCSeq: " + cseq +
                       "\r\ntime_zone: \r\ndst_onoff: \r\n" + user_agent + "\r\n";
                break;
            case 7:
                text = "SETUP " + base + "/" + track_ + " RTSP/1.0\r\nCSeq: " + cseq +
                       "\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" +
                       (auth_needed_ ? authorization("SETUP") : std::string()) + user_agent + "\r\n";
                break;
            case 9:
                if (path_ == "/live") {
                    text = "PLAY " + base + "?Live_video_channel_mask=" + video_mask_ +
                           "&Live_audio_channel_mask=" + audio_mask_ + "/ RTSP/1.0\r\nCSeq: " + cseq +
                           "\r\nSession: " + session_id_ + "\r\nRange: npt=0.000-\r\n" + user_agent + "\r\n";
                } else {
                    text = "PLAY " + base + "?Pb_video_channel_mask=" + video_mask_ +
                           "&Pb_audio_channel_mask=" + audio_mask_ +
                           "&Pb_start_time=" + std::to_string(start_) +
                           "&Pb_end_time=" + std::to_string(end_) + "&Pb_direction=" + direction_text_ +
                           "&Pb_speed=" + std::to_string(speed_) +
                           "&Pb_is_start_end=0/ RTSP/1.0\r\nCSeq: " + cseq + "\r\nSession: " + session_id_ +
                           "\r\nRange: npt=0.000-\r\n" + user_agent + "\r\n";
                }
                break;
            case 11:
                pause_pending_ = true;
                pause_cseq_ = cseq_;
                text = "PAUSE " + base + " RTSP/1.0\r\nCSeq: " + cseq + "\r\nSession: " + session_id_ +
                       "\r\n" + user_agent + "\r\n";
                break;
            case 13:
                text = "TEARDOWN " + base + " RTSP/1.0\r\nCSeq: " + cseq + "\r\nSession: " + session_id_ +
                       "\r\n" + user_agent + "\r\n";
                break;
            default:
                return 1; // a reply is awaited, or the session streams, is paused or closed
        }
        // The step moves on before the bytes leave, so a reply the receive thread parses at once
        // already sees it; a failed send puts it back.
        old_step = step_;
        step_ = back_to_3 ? 3 : step_ + 1;
        if (handshake_ended_) {
            ++cseq_;
        }
    }
    int sent = sendText(text);
    if (sent < 0) {
        std::lock_guard<std::mutex> guard(state_lock_);
        step_ = old_step;
        if (handshake_ended_) {
            --cseq_;
        }
        return -1;
    }
    return back_to_3 ? 1 : sent;
}

int dvrsession::onRtspReply(const std::string& reply) {
    std::string text = reply.substr(0, max_reply_head + 1);
    std::vector<std::string> lines = reply_lines(text);
    std::unique_lock<std::mutex> guard(state_lock_);
    long long cseq = 0;
    bool cseq_ok = parse_int(second_token(line_at(lines, 2)), cseq) && cseq == cseq_;
    switch (step_) {
        case 1:
            if (!status_ok(lines) || !cseq_ok) {
                return -1;
            }
            step_ = 2;
            ++cseq_;
            return static_cast<int>(text.size());
        case 3: {
            std::string first = line_at(lines, 1);
            if (first == "RTSP/1.0 401 Unauthorized") {
                auth_needed_ = true;
                // A challenge to our credentials means they are wrong: asking again would loop.
                if (!cseq_ok || ++challenges_ > 1) {
                    return -1;
                }
                std::string line = line_at(lines, 3);
                std::size_t q1 = line.find('"');
                std::size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
                std::size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
                std::size_t q4 = q3 == std::string::npos ? q3 : line.find('"', q3 + 1);
                if (q4 == std::string::npos) {
                    return -1;
                }
                realm_ = line.substr(q1 + 1, std::min<std::size_t>(q2 - q1 - 1, 64));
                nonce_ = line.substr(q3 + 1, std::min<std::size_t>(q4 - q3 - 1, 64));
                step_ = 4;
                ++cseq_;
                return static_cast<int>(text.size());
            }
            if (status_ok(lines)) {
                long long length = 0;
                if (!cseq_ok || !parse_int(second_token(line_at(lines, 5)), length) || length <= 0 ||
                    length > max_description_read) {
                    return -1;
                }
                content_length_ = static_cast<int>(length);
                guard.unlock();
                // The description: its first 1024 bytes are kept, the rest read and dropped.
                std::string body;
                std::vector<char> chunk(4096);
                long long left = length;
                SOCKET s = sock_;
                while (left > 0) {
                    int n = recv(s, chunk.data(), static_cast<int>(std::min<long long>(left, 4096)), 0);
                    if (n <= 0) {
                        return -1;
                    }
                    if (body.size() < max_description) {
                        body.append(chunk.data(), std::min<std::size_t>(static_cast<std::size_t>(n),
                                                                        max_description - body.size()));
                    }
                    left -= n;
                }
                std::vector<std::string> sdp = reply_lines(body);
                if (sdp.size() < 10) {
                    return -1;
                }
                std::string line = sdp[9];
                std::size_t c1 = line.find(':');
                std::string track;
                if (c1 != std::string::npos) {
                    std::size_t c2 = line.find(':', c1 + 1);
                    track = line.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
                }
                guard.lock();
                track_ = track.substr(0, 63);
                step_ = 5;
                ++cseq_;
                return static_cast<int>(text.size());
            }
            if (first == "RTSP/1.0 505 Not Play") {
                return -2;
            }
            if (first == "RTSP/1.0 506 Maximum client") {
                return -3;
            }
            return -1;
        }
        case 6: {
            auto number_after_colon = [](const std::string& line) {
                std::size_t c = line.find(':');
                long long v = 0;
                if (c != std::string::npos) {
                    std::string rest = line.substr(c + 1);
                    rest.erase(0, rest.find_first_not_of(' '));
                    if (!parse_int(rest, v)) {
                        v = 0;
                    }
                }
                return static_cast<std::int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
            };
            dst_ = number_after_colon(line_at(lines, 3));
            timezone_ = number_after_colon(line_at(lines, 4));
            step_ = 7;
            ++cseq_;
            return static_cast<int>(text.size());
        }
        case 8:
            if (!status_ok(lines) || !cseq_ok) {
                return -1;
            }
            session_id_ = second_token(line_at(lines, 4)).substr(0, 63);
            ++cseq_;
            step_ = 9;
            guard.unlock();
            sleep_ms(10);
            return static_cast<int>(text.size());
        case 10:
        case 12:
            if (handshake_active_) {
                // The PLAY reply that ends the handshake.
                handshake_active_ = false;
                ++cseq_;
                return static_cast<int>(text.size());
            }
            // After the handshake every request has its own CSeq, so a late reply to an earlier
            // PLAY is never taken for the reply to the PAUSE being waited for.
            if (parse_int(second_token(line_at(lines, 2)), cseq) && cseq == pause_cseq_) {
                pause_pending_ = false;
            }
            return static_cast<int>(text.size());
        default:
            return 1;
    }
}

int dvrsession::readReply(std::string& head) {
    head.clear();
    char c;
    while (head.size() < max_reply_head) {
        if (recvMedia(1, &c) != 1) {
            return -1;
        }
        head += c;
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) {
            return static_cast<int>(head.size());
        }
    }
    return -1; // an overlong head
}

void dvrsession::linkLost() {
    link_up_ = false;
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
        int n = recv(s, buffer + got, count - got, 0);
        if (n > 0) {
            got += n;
            continue;
        }
        // A close or reset while a stop is under way is the stop, not a lost link.
        if (!stop_requested_ && handshake_ended_) {
            linkLost();
        }
        return -1;
    }
    return count;
}

int dvrsession::handshake() {
    sleep_ms(100);
    int result = -1;
    std::string head;
    for (;;) {
        if (readReply(head) < 0) {
            result = -1;
            break;
        }
        int r = onRtspReply(head);
        if (r < 0) {
            result = r;
            break;
        }
        if (!handshake_active_) {
            result = r;
            break;
        }
        if (sendRtspRequest() < 0) {
            result = -1;
            break;
        }
        sleep_ms(1);
    }
    handshake_ended_ = true;
    return result;
}

std::string dvrsession::address() const {
    std::lock_guard<std::mutex> guard(state_lock_);
    return address_;
}

int dvrsession::connect(const std::string& address, int rtspPort, const char* path, bool live) {
    if (receiver_.joinable()) {
        // A receive thread of an earlier stream (ended by a lost link, or still running).
        stop_requested_ = true;
        running_ = false;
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
            auth_needed_ = false;
            realm_.clear();
            nonce_.clear();
            uri_.clear();
            track_.clear();
        }
        address_ = address;
        path_ = path;
    }
    std::vector<std::uint32_t> addrs = win::resolve_ipv4(address);
    if (addrs.empty()) {
        return not_resolved;
    }
    const tirvan::settings cfg = tirvan::get_settings();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addrs.front();
    to.sin_port = htons(static_cast<std::uint16_t>(rtspPort));
    SOCKET s = INVALID_SOCKET;
    for (int attempt = 1;; ++attempt) {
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
                fd_set wr;
                FD_ZERO(&wr);
                FD_SET(s, &wr);
                const int ms = cfg.rtsp_connect_timeout_ms;
                const timeval wait{ms / 1000, (ms % 1000) * 1000};
                int pending = 0;
                socklen_t len = sizeof(pending);
                if (select(0, nullptr, &wr, nullptr, &wait) <= 0) {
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
            dvrTrace("[TIRVAN] rtsp connect failed, attempt %d, error %d\n", attempt, err);
            return -1;
        }
        dvrTrace("[TIRVAN] rtsp connect refused, attempt %d\n", attempt);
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
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        cseq_ = 10;
        step_ = 0;
        challenges_ = 0;
    }
    handshake_active_ = true;
    running_ = true;
    handshake_ended_ = false;
    receive_ended_ = false;
    stop_requested_ = false;
    teardown_done_ = false;
    link_up_ = true;

    int result = sendRtspRequest() < 0 ? -1 : handshake();
    if (result < 0) {
        running_ = false;
        receive_ended_ = true;
        closeSocket();
        return result;
    }
    startReceiver();
    sleep_ms(100);
    return 0;
}

void dvrsession::startReceiver() {
    receiver_ = std::thread([this] {
        try {
            receiveLoop();
        } catch (...) {
            linkLost();
        }
        receive_ended_ = true;
    });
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
            sleep_ms(1);
            continue;
        }
        std::size_t length = 0;
        switch (tirvan::read_stream_unit(read, packet.data(), length, head)) {
            case tirvan::stream_unit::end:
                return;
            case tirvan::stream_unit::overlong:
                if (!stop_requested_) {
                    linkLost();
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
        if (path_ == "/live") {
            return false;
        }
        direction = direction_;
    }
    const int limit = tirvan::get_settings().playback_queue_ms;
    const int span = delivery_.span();
    return direction == 1 ? span > limit : span < -limit;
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
    return true;
}

int dvrsession::getFrame(char* rawBuffer, _sZRV_FRAME_INFO* rawInfo, char* outBuffer,
                         _sZRV_FRAME_INFO* frameInfo) {
    bool live;
    bool forward;
    int speed;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        live = path_ == "/live";
        forward = direction_ != 0;
        speed = speed_;
    }
    return delivery_.getFrame(rawBuffer, rawInfo, outBuffer, frameInfo, live, forward, speed);
}

int dvrsession::connectLive(const std::string& address, int rtspPort, int, long videoMask, long audioMask) {
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        video_mask_ = mask_text("0x0000%04X", videoMask);
        audio_mask_ = mask_text("0x%08X", audioMask);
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
        video_mask_ = mask_text("0x0000%04X", videoMask);
        audio_mask_ = mask_text("0x%08X", audioMask);
        direction_ = direction;
        direction_text_ = direction == 1 ? "Forward" : "Backward";
        start_ = send_start;
        end_ = send_end;
        speed_ = std::clamp(speed, 1, 64);
    }
    backup_ = backup != 0;
    int r = connect(address, rtspPort, "/playback", false);
    return r == 0 ? 0 : r == not_resolved ? -2 : -1;
}

int dvrsession::startLive(long videoMask, long audioMask) {
    queueing_ = true;
    stop_requested_ = false;
    if (isRunning()) {
        int step_now;
        {
            std::lock_guard<std::mutex> guard(state_lock_);
            video_mask_ = mask_text("0x0000%04X", videoMask);
            audio_mask_ = mask_text("0x%08X", audioMask);
            step_now = step_;
        }
        if (step_now == 12) {
            return sendStep(9) < 0 ? 1 : 0;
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
        if (step() == 10) {
            if (sendStep(11) < 0) {
                return 1;
            }
            startLive(0, 0);
            if (sendStep(11) < 0) {
                return 1;
            }
        }
        return 0;
    }
    teardown();
    return 0;
}

int dvrsession::changeChannelMask(unsigned long videoMask, unsigned long audioMask) {
    if (sendStep(11) < 0) {
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(tirvan::get_settings().rtsp_reply_timeout_ms);
    while (pause_pending_) {
        if (receive_ended_ || std::chrono::steady_clock::now() >= deadline) {
            return 1;
        }
        sleep_ms(1);
    }
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        video_mask_ = mask_text("0x0000%04X", static_cast<long>(videoMask));
        audio_mask_ = mask_text("0x%08X", static_cast<long>(audioMask));
    }
    return sendStep(9) < 0 ? 1 : 0;
}

int dvrsession::teardown() {
    handshake_ended_ = true;
    stop_requested_ = true;
    delivery_.clear(true);
    SOCKET s = sock_;
    if (s == INVALID_SOCKET) {
        joinReceiver();
        teardown_done_ = true;
        return 0;
    }
    sendStep(13);
    handshake_active_ = false;
    running_ = false;
    sleep_ms(100);
    // The reply is not awaited: wake the receive thread and let it end.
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
