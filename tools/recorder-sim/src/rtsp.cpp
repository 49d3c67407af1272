// The simulated recorder's RTSP side: the handshake with Digest authentication, PLAY with its
// query parameters, PAUSE and TEARDOWN, scripted refusals, and interleaved media while playing.

#include "sim/recorder.h"
#include "sim/test_clip.h"

#include <openssl/evp.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

namespace sim {

namespace {

// Tells requests from talk audio on the same connection. The trailing space makes the whole word
// match. A method that is not listed here is not seen as a request, so its bytes end up in talk_
// and rtsp_answer() is not reached.
constexpr const char* methods[] = {"OPTIONS ", "DESCRIBE ", "GET_PARAMETER ", "SETUP ",
                                   "PLAY ",    "PAUSE ",    "TEARDOWN "};
constexpr std::size_t max_head = 64 * 1024;
constexpr int h264_clip_rate = 30; // pictures a second of the H.264 clip

// OpenSSL's MD5, independent of the library under test.
std::string md5_hex(const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), out, &n, EVP_md5(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(two, sizeof(two), "%02x", out[i]);
        hex += two;
    }
    return hex;
}

// key="value" pairs of a Digest header.
std::map<std::string, std::string> digest_fields(const std::string& value) {
    std::map<std::string, std::string> out;
    std::size_t pos = value.find(' ');
    // Stops at the first pair that is not closed and keeps the ones before it.
    while (pos != std::string::npos && pos < value.size()) {
        std::size_t eq = value.find("=\"", pos);
        if (eq == std::string::npos) {
            break;
        }
        std::size_t end = value.find('"', eq + 2);
        if (end == std::string::npos) {
            break;
        }
        // The key starts after the last space or comma before the '=', so an unquoted field is
        // passed over: in qop=auth, uri="/x" only uri is taken.
        std::size_t key_start = value.find_last_of(" ,", eq);
        key_start = key_start == std::string::npos ? 0 : key_start + 1;
        out[value.substr(key_start, eq - key_start)] = value.substr(eq + 2, end - eq - 2);
        pos = end + 1;
    }
    return out;
}

// The socket blocks, so a client that stops reading holds up its connection's thread here.
bool send_all(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// One interleaved RTP packet carrying a small synthetic frame (frame header and payload).
std::string media_packet(std::uint16_t seq) {
    // The twelve bytes of an RTP header; the timestamp and source fields stay zero.
    std::string rtp(12, '\0');
    rtp[0] = static_cast<char>(0x80);
    rtp[1] = static_cast<char>(0x80 | 96); // marker: the frame ends in this packet
    rtp[2] = static_cast<char>(seq >> 8);
    rtp[3] = static_cast<char>(seq & 0xFF);
    std::string header(24, '\0');
    header[1] = 1;  // stream type
    header[4] = 16; // payload size
    header[8] = 1;  // key frame
    header[10] = 4; // 704 x 480
    std::string payload(16, static_cast<char>(0xAB));
    std::string body = rtp + header + payload;
    std::string out = "$";
    // Channel 0 of the interleaving. It is appended as a character because a string literal would
    // end at the zero byte.
    out += '\0';
    // The length goes high byte first and leaves out the four bytes before it: 12 + 24 + 16 = 52,
    // sent as 0 and 52.
    out += static_cast<char>(body.size() >> 8);
    out += static_cast<char>(body.size() & 0xFF);
    return out + body;
}

// A step of a playback as interleaved packets: each channel's pictures of its own clip, with a
// sequence number per channel and the recording's rate code; markers as single-packet frames.
std::string playback_packets(const std::vector<playback_frame>& frames, std::uint8_t rate_code,
                             std::uint16_t& rtp_sequence, std::uint32_t (&sequence)[16]) {
    std::string out;
    for (const playback_frame& p : frames) {
        media_frame f;
        f.channel = static_cast<std::uint8_t>(p.channel);
        f.kind = static_cast<std::uint8_t>(p.kind);
        f.gmt_time = static_cast<std::uint32_t>(p.ms / 1000);
        // The part below a second, in units of 5 ms: 1234 ms becomes second 1 and count 46. The
        // largest count is 199, which fits the byte.
        f.count_5ms = static_cast<std::uint8_t>(p.ms % 1000 / 5);
        if (p.kind == playback_frame::key || p.kind == playback_frame::inter) {
            const test_clip& clip = h264_test_clip(p.channel);
            f.stream_type = 4; // Annex B, its parameter sets in the key pictures
            f.resolution = 4;  // 704 x 480
            f.rate = rate_code;
            // Raised before use, so a channel's first picture carries 1. Markers do not take a
            // number.
            f.sequence = ++sequence[p.channel % 16];
            // The picture index was worked out from the default clip's key list, so it is wrapped
            // to the length of this channel's own clip, which must have frames.
            f.payload = clip.frames[p.picture % clip.frames.size()];
        }
        out += packetize(f, 1400, rtp_sequence);
    }
    return out;
}

} // namespace

// A PLAY of the playback path plays the recordings when the recorder has any (lock_ held).
std::unique_ptr<playback> recorder::playback_of(const rtsp_request& req) const {
    if (state_.recordings.empty()) {
        return nullptr;
    }
    // A missing parameter reads as an empty string and so parses as 0: no mask selects no channel,
    // and no speed becomes 1 in the playback.
    const auto value = [&](const char* key) {
        auto it = req.query.find(key);
        return it == req.query.end() ? std::string() : it->second;
    };
    playback_request asked;
    // The limit of 16 keeps the shift below valid and matches the size of the sequence array in
    // serve_rtsp(). With 4 channels the mask is cut to 0xF.
    const int channels = std::clamp(state_.channels, 0, 16);
    asked.mask =
        static_cast<std::uint32_t>(std::strtoul(value("Pb_video_channel_mask").c_str(), nullptr, 16)) &
        ((1u << channels) - 1);
    asked.from = std::strtoll(value("Pb_start_time").c_str(), nullptr, 10);
    asked.to = std::strtoll(value("Pb_end_time").c_str(), nullptr, 10);
    asked.forward = value("Pb_direction") != "Backward";
    asked.speed = static_cast<int>(std::strtol(value("Pb_speed").c_str(), nullptr, 10));
    // The playback takes its own copy of the spans, so a later set_state() does not disturb one
    // that is running.
    return std::make_unique<playback>(state_.recordings, asked, pictures_a_second(state_.record_rate_code),
                                      h264_test_clip().key, h264_clip_rate);
}

void recorder::push_rtsp_fault(const std::string& method, rtsp_fault f) {
    std::lock_guard<std::mutex> guard(lock_);
    rtsp_faults_[method].push_back(f);
}

// Each method has its own queue, and each request takes one entry from it. A fault queued for PLAY
// therefore waits through the handshake before it.
rtsp_fault recorder::next_rtsp_fault(const std::string& method) {
    std::lock_guard<std::mutex> guard(lock_);
    auto& q = rtsp_faults_[method];
    if (q.empty()) {
        return rtsp_fault::none;
    }
    rtsp_fault f = q.front();
    q.pop_front();
    return f;
}

// The bytes are queued on a connection at its next PLAY. While a script is set, the looping clip
// and the synthetic packets also pause on connections already streaming.
void recorder::set_media_script(std::string bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    script_ = std::move(bytes);
}

media_loop h264_channel_loop(int channels) {
    media_loop loop;
    loop.channels = channels;
    loop.rate = h264_clip_rate;
    encode_h264_clips(channels);
    // Stops at the first channel without a clip, so channel_clips may be shorter than channels.
    // serve_rtsp() plays loop.clip on the others, and with no clip at all set_media_loop() turns
    // the loop off.
    for (int ch = 0; ch < channels && !h264_test_clip(ch).frames.empty(); ++ch) {
        const test_clip& clip = h264_test_clip(ch);
        std::vector<media_frame> frames;
        for (std::size_t i = 0; i < clip.frames.size(); ++i) {
            media_frame f;
            f.kind = clip.key[i] ? 1 : 0;
            f.stream_type = 4; // Annex B with its parameter sets in the key frames, sent in several packets
            f.resolution = 4;  // 704 x 480
            f.rate = 1;
            f.payload = clip.frames[i];
            frames.push_back(std::move(f));
        }
        loop.channel_clips.push_back(std::move(frames));
    }
    if (!loop.channel_clips.empty())
        loop.clip = loop.channel_clips.front();
    return loop;
}

void recorder::set_media_loop(media_loop loop) {
    std::lock_guard<std::mutex> guard(lock_);
    // The streaming code divides by the rate and takes the remainder by the clip's size, so
    // neither may be zero.
    if (loop.clip.empty() || loop.channels < 1 || loop.rate < 1) {
        loop_.reset();
    } else {
        // Shared and constant: a connection keeps the loop it took at its PLAY, and the new one is
        // picked up by the next PLAY.
        loop_ = std::make_shared<const media_loop>(std::move(loop));
    }
}

long long recorder::loop_frames_sent() const {
    std::lock_guard<std::mutex> guard(lock_);
    return loop_frames_;
}

void recorder::set_streaming(bool on) {
    std::lock_guard<std::mutex> guard(lock_);
    streaming_on_ = on;
}

void recorder::close_rtsp_connections() {
    std::lock_guard<std::mutex> guard(lock_);
    // Each connection remembers the number it started with and closes when it finds another. This
    // does not wait for that, and connections served afterwards take the new number.
    ++rtsp_generation_;
}

std::vector<rtsp_request> recorder::rtsp_requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return rtsp_requests_;
}

std::string recorder::talk_bytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return talk_;
}

int recorder::rtsp_connections() const {
    std::lock_guard<std::mutex> guard(lock_);
    return rtsp_connections_;
}

int recorder::media_packets_sent() const {
    std::lock_guard<std::mutex> guard(lock_);
    return media_packets_;
}

// Builds the reply and hands its effects back through the references: streaming turns the media on
// or off, close_after ends the connection once the reply is sent, and challenged remembers that a
// 401 went out on a DESCRIBE. It takes lock_ through state(), so the caller must not hold it.
std::string recorder::rtsp_answer(rtsp_request& req, bool& streaming, bool& close_after, bool& challenged) {
    std::string cseq = req.headers.count("CSeq") != 0 ? req.headers["CSeq"] : "0";
    std::string ok = "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n";
    const std::string session = "Session: 31415926\r\n";
    if (req.method == "OPTIONS") {
        return ok + "Public: OPTIONS, DESCRIBE, SETUP, PLAY, PAUSE, TEARDOWN, GET_PARAMETER\r\n\r\n";
    }
    if (req.method == "DESCRIBE") {
        if (options_.digest && !req.digest_ok) {
            challenged = true;
            return "RTSP/1.0 401 Unauthorized\r\nCSeq: " + cseq + "\r\nWWW-Authenticate: Digest realm=\"" +
                   options_.realm + "\", nonce=\"" + options_.nonce + "\"\r\n\r\n";
        }
        std::string sdp = "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=Recorder\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                          "a=range:npt=0-\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                          "a=fmtp:96 packetization-mode=1\r\na=control:" +
                          options_.track + "\r\nm=audio 0 RTP/AVP 0\r\na=control:trackID=2\r\n";
        // Grows the description in lines of 70 bytes until it is at least 200 bytes longer than
        // description_padding.
        while (sdp.size() < options_.description_padding + 200) {
            sdp += "a=x-pad:" + std::string(60, 'p') + "\r\n";
        }
        return ok + "Content-Type: application/sdp\r\nContent-Base: " + req.uri +
               "/\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
    }
    if (req.method == "GET_PARAMETER") {
        // Read at the time of the request, so it reflects the latest set_state().
        recorder_state now = state();
        return ok + "dst_onoff: " + std::to_string(now.dst) +
               "\r\ntime_zone: " + std::to_string(now.timezone) + "\r\n\r\n";
    }
    if (req.method == "SETUP") {
        // Credentials are demanded only after a challenge on this connection or when the client
        // sent some. A client that skips DESCRIBE and sends no Authorization gets its SETUP.
        if (options_.digest && (challenged || !req.headers["Authorization"].empty()) && !req.digest_ok) {
            return "RTSP/1.0 401 Unauthorized\r\nCSeq: " + cseq + "\r\n\r\n";
        }
        return ok + "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" + session + "\r\n";
    }
    if (req.method == "PLAY") {
        streaming = true;
        return ok + session + "Range: npt=0.000-\r\n\r\n";
    }
    if (req.method == "PAUSE") {
        streaming = false;
        return ok + session + "\r\n";
    }
    if (req.method == "TEARDOWN") {
        streaming = false;
        close_after = true;
        return ok + session + "\r\n";
    }
    return "RTSP/1.0 501 Not Implemented\r\nCSeq: " + cseq + "\r\n\r\n";
}

// One thread does all the work of a connection. Each pass copies the shared switches, waits for
// the socket, the wake pipe or the next media time, sends what is due, and then reads and answers
// requests. A failed send or read, a stop or a newer generation ends the loop, and setting done at
// the very end lets the thread be joined.
void recorder::serve_rtsp(int fd, std::shared_ptr<std::atomic<bool>> done) {
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    int generation;
    {
        std::lock_guard<std::mutex> guard(lock_);
        generation = rtsp_generation_;
    }
    std::string in;
    bool streaming = false;
    bool challenged = false;
    bool open = true;
    std::uint16_t seq = 0;
    char buf[4096];
    std::string pending; // scripted media and the replies queued behind it, sent without blocking
    // The looping clip of this connection, taken at its PLAY: rounds sent and their clock.
    using clock = std::chrono::steady_clock;
    std::shared_ptr<const media_loop> loop;
    clock::time_point loop_start;
    long long loop_round = 0;
    std::uint32_t loop_gmt = 0;
    std::vector<std::uint32_t> loop_sequence;
    std::uint32_t loop_mask = 0; // the channels the PLAY asked for
    hostile_clock loop_clock;    // the time the hostile personality stamps on the loop's frames
    // A playback of the recordings, taken at a PLAY of the playback path, and when its next step is due.
    std::unique_ptr<playback> plan;
    clock::time_point plan_due;
    std::uint32_t plan_sequence[16] = {};
    std::uint8_t plan_rate_code = 1;  // of the recording it plays
    std::int64_t plan_picture_us = 0; // how long a picture of it lasts at speed 1, after the pace
    while (open) {
        bool media_on;
        bool scripted;
        hostile_modes hostile_now;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (rtsp_generation_ != generation) {
                break;
            }
            media_on = streaming_on_ && options_.stream_media;
            scripted = !script_.empty();
            hostile_now = hostile_;
        }
        // At most one media source is active: a PLAY that makes a plan leaves loop empty, and the
        // synthetic packets need both to be empty. A plan that has ended stays set, so nothing
        // takes its place.
        const bool playing = streaming && media_on && plan != nullptr && !plan->ended();
        const bool looping = streaming && media_on && !scripted && loop != nullptr;
        bool send_media = streaming && media_on && !scripted && loop == nullptr && plan == nullptr;
        // An idle connection still wakes every 20 ms to notice changed switches or a new
        // generation.
        int wait_ms = send_media ? options_.media_interval_ms : 20;
        clock::time_point due{};
        if (looping || playing) {
            // A round's time is counted from the start of the loop, not from the last send, so
            // delays do not add up. At a rate of 30, round 1 is due after 33333 us and round 30
            // after 1000000.
            due = playing ? plan_due
                          : loop_start + std::chrono::microseconds(loop_round * 1000000 / loop->rate);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(due - clock::now()).count();
            // A due time already past gives 0, so late rounds are sent back to back until the
            // stream has caught up.
            wait_ms = static_cast<int>(std::clamp<long long>(left, 0, 20));
        }
        // Writability is asked for only while bytes are queued; otherwise an idle socket would
        // make every poll return at once.
        pollfd p[2] = {{fd, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0},
                       {wake_pipe_[0], POLLIN, 0}};
        int r = ::poll(p, 2, wait_ms);
        if (r < 0 || (p[1].revents & POLLIN) != 0) {
            break;
        }
        // Read once: a round found not yet due by the thinning must not be found due by the sending.
        const bool round_due = looping && clock::now() >= due;
        // With thin at 3, rounds 0, 3 and 6 are sent and the others dropped.
        if (round_due && hostile_now.thin > 1 && loop_round % hostile_now.thin != 0) {
            ++loop_round; // a round dropped: its time passes unsent
        } else if (round_due) {
            // Every channel's next frame, stamped with the stream clock of this round.
            const long long ms = loop_round * 1000 / loop->rate;
            const std::int64_t stamp =
                loop_clock.stamp(static_cast<std::int64_t>(loop_gmt) * 1000 + ms, hostile_now);
            std::string round;
            int sent = 0;
            for (int ch = 0; ch < loop->channels; ++ch) {
                if ((loop_mask >> ch & 1u) == 0) {
                    continue;
                }
                ++sent;
                const auto c = static_cast<std::size_t>(ch);
                const std::vector<media_frame>& clip =
                    c < loop->channel_clips.size() && !loop->channel_clips[c].empty() ? loop->channel_clips[c]
                                                                                      : loop->clip;
                // The round picks the picture, so the channels move in step: round 65 of a
                // 60-picture clip shows picture 5.
                media_frame f = clip[static_cast<std::size_t>(loop_round) % clip.size()];
                f.channel = static_cast<std::uint8_t>(ch);
                f.gmt_time = static_cast<std::uint32_t>(stamp / 1000);
                f.count_5ms = static_cast<std::uint8_t>(stamp % 1000 / 5);
                // Raised only for frames that are sent, so a thinned stream jumps in time but not
                // in its numbers.
                f.sequence = ++loop_sequence[static_cast<std::size_t>(ch)];
                round += packetize(f, 1400, seq);
            }
            ++loop_round;
            if (hostile_now.foreign_channels) {
                round += foreign_messages();
            }
            int flood = 0;
            {
                // Counted before the bytes go, so a client that has them sees them counted.
                std::lock_guard<std::mutex> guard(lock_);
                loop_frames_ += sent;
                // Taken and cleared in one step under the lock, so a flood is sent once, by the
                // first connection to get here.
                flood = std::exchange(hostile_.key_flood, 0);
            }
            if (!send_all(fd, round)) {
                break;
            }
            if (flood > 0) {
                const std::string key = damaged_key_frame(hostile_now.flood_size, stamp, seq);
                bool sent_all = true;
                for (int i = 0; i < flood && sent_all; ++i) {
                    sent_all = send_all(fd, key);
                }
                if (!sent_all) {
                    break;
                }
            }
        }
        if (playing && clock::now() >= due) {
            // Advanced from the previous due time, so a late pass does not slow the playback down.
            // The length is the same for every step of a plan.
            plan_due += std::chrono::microseconds(plan->step_us(plan_picture_us));
            if (!send_all(fd, playback_packets(plan->step(), plan_rate_code, seq, plan_sequence))) {
                break;
            }
        }
        if ((p[0].revents & POLLOUT) != 0 && !pending.empty()) {
            // Sent without blocking, so requests are still read while a client is slow to take the
            // media. A full buffer is no failure; the rest stays queued.
            ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                break;
            }
            if (n > 0) {
                pending.erase(0, static_cast<std::size_t>(n));
            }
        }
        // Only the writable side was ready, and recv() would block.
        if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        if (r == 0) {
            // The poll ran its full interval without an event, so the next synthetic packet is
            // due.
            if (send_media) {
                if (!send_all(fd, media_packet(seq++))) {
                    break;
                }
                std::lock_guard<std::mutex> guard(lock_);
                ++media_packets_;
            }
            continue;
        }
        ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            break;
        }
        in.append(buf, static_cast<std::size_t>(n));

        // One read may hold several requests, parts of one, or audio between them; whatever is
        // incomplete stays in the buffer for the next read.
        while (open && !in.empty()) {
            // Bytes that do not start a request are talk audio.
            bool request = false;
            bool partial = false;
            for (const char* m : methods) {
                std::size_t len = std::strlen(m);
                // With fewer bytes than the method has, they are checked as its beginning. "PL"
                // may become "PLAY ", so it waits for more; "PLX" fits no method and is audio.
                if (in.size() >= len ? in.compare(0, len, m) == 0
                                     : std::string(m).compare(0, in.size(), in) == 0) {
                    request = in.size() >= len;
                    partial = in.size() < len;
                    break;
                }
            }
            if (partial) {
                break;
            }
            if (!request) {
                std::lock_guard<std::mutex> guard(lock_);
                talk_ += in[0];
                // Only one byte is taken, since a request may start at the very next one.
                in.erase(0, 1);
                continue;
            }
            std::size_t end = in.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (in.size() > max_head) {
                    open = false;
                }
                break;
            }
            rtsp_request req;
            req.raw = in.substr(0, end + 4);
            in.erase(0, end + 4);
            std::size_t line_end = req.raw.find("\r\n");
            std::string first = req.raw.substr(0, line_end);
            // Found in every case, because the match above included the space after the method.
            std::size_t sp1 = first.find(' ');
            std::size_t sp2 = first.rfind(' ');
            req.method = first.substr(0, sp1);
            req.uri = first.substr(sp1 + 1, sp2 > sp1 ? sp2 - sp1 - 1 : std::string::npos);
            while (!req.uri.empty() && req.uri.back() == ' ') {
                req.uri.pop_back(); // OPTIONS carries two spaces before the version
            }
            std::size_t pos = line_end + 2;
            // The offset of the blank line is the same in req.raw, which was cut from the front of
            // the buffer. Each header line up to it ends in a line break, so the search below
            // succeeds.
            while (pos < end) {
                std::size_t e = req.raw.find("\r\n", pos);
                std::string line = req.raw.substr(pos, e - pos);
                std::size_t colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string value = line.substr(colon + 1);
                    value.erase(0, value.find_first_not_of(' '));
                    req.headers[line.substr(0, colon)] = value;
                }
                pos = e + 2;
            }
            std::size_t q = req.uri.find('?');
            if (q != std::string::npos) {
                std::string query = req.uri.substr(q + 1);
                // A slash behind the query would otherwise become part of the last value:
                // "a=1&b=2/" gives b as "2".
                if (!query.empty() && query.back() == '/') {
                    query.pop_back();
                }
                req.query = parse_form(query);
            }
            auto auth = req.headers.find("Authorization");
            if (auth != req.headers.end() && auth->second.rfind("Digest ", 0) == 0) {
                auto f = digest_fields(auth->second);
                if (const auto login = account_of(f["username"])) {
                    // The Digest response without qop: MD5 over the hash of user, realm and
                    // password, the nonce, and the hash of method and URI. An unknown user leaves
                    // digest_ok unset.
                    std::string ha1 = md5_hex(login->user + ":" + options_.realm + ":" + login->password);
                    std::string ha2 = md5_hex(req.method + ":" + f["uri"]);
                    req.digest_ok = f["realm"] == options_.realm && f["nonce"] == options_.nonce &&
                                    f["response"] == md5_hex(ha1 + ":" + options_.nonce + ":" + ha2);
                }
            }
            rtsp_fault fault = next_rtsp_fault(req.method);
            bool stop_here = false;
            {
                std::lock_guard<std::mutex> guard(lock_);
                rtsp_requests_.push_back(req);
                const std::string path = req.uri.substr(0, req.uri.find('?'));
                // The counter comes last in the condition, so only requests that match method and
                // path raise it. It is shared by the connections, and the equality lets it trigger
                // once.
                stop_here = !options_.stop_at_method.empty() && req.method == options_.stop_at_method &&
                            path.ends_with(options_.stop_at_path) &&
                            ++stop_requests_seen_ == options_.stop_at_count;
            }
            // SIGSTOP halts the whole process, so this waits until the lock is released and the
            // request is logged. The reply goes out after the process is continued.
            if (stop_here)
                ::raise(SIGSTOP);
            // The request is logged but gets no reply, and the connection goes on with the next
            // one.
            if (fault == rtsp_fault::stall) {
                continue;
            }
            if (fault == rtsp_fault::close_early) {
                open = false;
                break;
            }
            bool close_after = false;
            std::string reply;
            std::string cseq = req.headers.count("CSeq") != 0 ? req.headers["CSeq"] : "0";
            // This reply and the next two bypass rtsp_answer(), so they leave the streaming state
            // as it was.
            if (fault == rtsp_fault::not_play) {
                reply = "RTSP/1.0 505 Not Play\r\nCSeq: " + cseq + "\r\n\r\n";
            } else if (fault == rtsp_fault::long_head) {
                reply =
                    "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\nX-Pad: " + std::string(3000, 'a') + "\r\n\r\n";
            } else if (fault == rtsp_fault::max_client) {
                reply = "RTSP/1.0 506 Maximum client\r\nCSeq: " + cseq + "\r\n\r\n";
            } else {
                reply = rtsp_answer(req, streaming, close_after, challenged);
                if (fault == rtsp_fault::wrong_cseq) {
                    std::size_t at = reply.find("CSeq: ");
                    std::size_t stop = reply.find("\r\n", at);
                    long wrong = std::strtol(cseq.c_str(), nullptr, 10) + 1;
                    // A request numbered 5 is answered as 6. The 6 added to the offset skips the
                    // text "CSeq: ".
                    reply.replace(at + 6, stop - at - 6, std::to_string(wrong));
                }
            }
            // Sent directly, the reply could land in the middle of an interleaved packet that is
            // only partly out.
            if (!pending.empty()) {
                pending += reply; // behind the media already queued
            } else if (!send_all(fd, reply) || close_after) {
                open = false;
            }
            if (req.method == "PLAY" && fault == rtsp_fault::none) {
                // The pictures of a playback of the recordings are encoded before the lock is taken,
                // and only for one: a scripted stream goes out without waiting for them.
                bool plays_recordings;
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    plays_recordings = script_.empty() && !state_.recordings.empty();
                }
                const std::string path = req.uri.substr(0, req.uri.find('?'));
                // The cheap tests come first, so the clip is asked for only when this PLAY can use
                // it.
                const bool playback_path = plays_recordings && path.size() >= 9 &&
                                           path.compare(path.size() - 9, 9, "/playback") == 0 &&
                                           !h264_test_clip().frames.empty();
                std::lock_guard<std::mutex> guard(lock_);
                pending += script_;
                // The script is tested again because it may have been set while the lock was free.
                plan = script_.empty() && playback_path ? playback_of(req) : nullptr;
                plan_due = clock::now();
                plan_rate_code = state_.record_rate_code;
                // At 15 pictures a second and a pace of 2 a picture lasts 1000000 / 30 = 33333 us.
                // The max keeps a pace of 0 from dividing by zero.
                plan_picture_us = 1000000 / (std::int64_t{pictures_a_second(plan_rate_code)} *
                                             std::max(1, state_.playback_pace));
                loop = plan == nullptr ? loop_ : nullptr;
                loop_start = clock::now();
                loop_round = 0;
                loop_gmt = static_cast<std::uint32_t>(std::time(nullptr) + state_.clock_offset);
                // Every PLAY restarts the numbering, with one counter for each channel of the
                // loop.
                loop_sequence.assign(loop ? static_cast<std::size_t>(loop->channels) : 0u, 0u);
                // A live PLAY names its channels; one that does not gets them all.
                const auto asked = req.query.find("Live_video_channel_mask");
                // The mask is hexadecimal with channel 0 in the lowest bit: "5" selects channels 0
                // and 2.
                loop_mask =
                    asked == req.query.end()
                        ? 0xFFFFFFFFu
                        : static_cast<std::uint32_t>(std::strtoul(asked->second.c_str(), nullptr, 16));
            }
        }
    }
    ::close(fd);
    *done = true;
}

} // namespace sim
