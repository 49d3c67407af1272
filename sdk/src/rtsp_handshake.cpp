/*
 * Takes an RTSP session from OPTIONS to the PLAY reply, and builds and matches the later PAUSE and
 * TEARDOWN. take_request() turns the current step into text and moves to the step that waits; the
 * reply head is cut into lines, read by position and given to on_reply(), which checks it and
 * picks the next sending step. An accepted DESCRIBE takes a detour: its body is read and parsed
 * before on_description() moves on. run_handshake() drives this loop, holding the caller's mutex
 * only while it touches the client, not while it sends or reads.
 */
#include "rtsp_handshake.h"

#include "md5/md5.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace tirvan {

namespace {

// Ends with its own CRLF, so the "\r\n" that each request adds after it is the empty line that
// closes the head.
constexpr const char* user_agent = "User-Agent: Norvane Security \r\n";
constexpr std::size_t description_chunk = 4096;

// Lines split at CR and LF with empty lines skipped: line n is the n-th non-empty line (1-based).
std::vector<std::string_view> text_lines(std::string_view text) {
    // The lines are views into the text and are valid only as long as the caller's buffer.
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // For CR LF the search stops at the CR, then finds the LF with nothing before it and skips
        // it. "A\r\n\r\nB" gives two lines, so blank lines do not shift the positions the parsers
        // count on.
        if (end > pos) {
            lines.push_back(text.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return lines;
}

// A line number past the end gives an empty view, which the helpers below turn into no value or 0,
// so short replies need no checks of their own.
std::string_view line_at(const std::vector<std::string_view>& lines, std::size_t n) {
    return n >= 1 && n <= lines.size() ? lines[n - 1] : std::string_view();
}

// The second run of non-space characters of a line.
std::string_view second_token(std::string_view line) {
    // Only spaces separate tokens: "CSeq: 10" gives "10", while "CSeq:10" is a single token and
    // gives nothing.
    std::size_t a = line.find_first_not_of(' ');
    if (a == std::string_view::npos) {
        return {};
    }
    std::size_t b = line.find(' ', a);
    if (b == std::string_view::npos) {
        return {};
    }
    std::size_t c = line.find_first_not_of(' ', b);
    if (c == std::string_view::npos) {
        return {};
    }
    std::size_t d = line.find(' ', c);
    return line.substr(c, d == std::string_view::npos ? std::string_view::npos : d - c);
}

// A decimal number at the start of the text, as strtoll reads it.
std::optional<long long> leading_number(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // strtoll needs a terminating zero, which a view into a larger buffer does not have.
    const std::string copy(text);
    char* stop = nullptr;
    errno = 0;
    long long value = std::strtoll(copy.c_str(), &stop, 10);
    // Text without digits and numbers out of range give no value; trailing text is allowed, so
    // "12abc" reads as 12.
    if (errno != 0 || stop == copy.c_str()) {
        return std::nullopt;
    }
    return value;
}

std::int16_t number_after_colon(std::string_view line) {
    std::size_t c = line.find(':');
    if (c == std::string_view::npos) {
        return 0;
    }
    std::string_view rest = line.substr(c + 1);
    std::size_t first = rest.find_first_not_of(' ');
    rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
    long long v = leading_number(rest).value_or(0);
    // The clamp keeps the cast from changing the sign: 40000 becomes 32767. A missing number has
    // already become 0.
    return static_cast<std::int16_t>(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

rtsp_status status_of(std::string_view first) {
    // The whole line must match, so a different wording or a trailing space ends up as other.
    if (first == "RTSP/1.0 200 OK" || first == "/1.0 200 OK") {
        return rtsp_status::ok;
    }
    if (first == "RTSP/1.0 401 Unauthorized") {
        return rtsp_status::unauthorized;
    }
    if (first == "RTSP/1.0 505 Not Play") {
        return rtsp_status::not_play;
    }
    if (first == "RTSP/1.0 506 Maximum client") {
        return rtsp_status::max_client;
    }
    return rtsp_status::other;
}

// MD5 of the parts joined with ":", as 32 lower-case hex digits.
std::string digest_hex(std::initializer_list<std::string_view> parts) {
    std::string joined;
    bool first = true;
    // An empty part still gets its separator: "a", "" and "b" are hashed as "a::b".
    for (std::string_view p : parts) {
        if (!first) {
            joined += ':';
        }
        first = false;
        joined += p;
    }
    return md5::hex_digest(joined);
}

} // namespace

rtsp_reply parse_rtsp_reply(std::string_view head) {
    rtsp_reply reply;
    // The views point into the caller's head, so the values kept in the reply are copied into
    // strings. All fields are filled for every reply, and each step of on_reply() uses just the
    // ones it needs.
    const std::string_view text = head.substr(0, max_reply_head + 1);
    reply.length = text.size();
    const std::vector<std::string_view> lines = text_lines(text);
    reply.status = status_of(line_at(lines, 1));
    reply.cseq = leading_number(second_token(line_at(lines, 2)));

    const std::string_view third = line_at(lines, 3);
    // A missing quote passes npos down the chain, so realm and nonce are set together or not at
    // all. The names are not looked at: realm="cam", nonce="ab12" gives cam and ab12 because of
    // their order.
    std::size_t q1 = third.find('"');
    std::size_t q2 = q1 == std::string_view::npos ? q1 : third.find('"', q1 + 1);
    std::size_t q3 = q2 == std::string_view::npos ? q2 : third.find('"', q2 + 1);
    std::size_t q4 = q3 == std::string_view::npos ? q3 : third.find('"', q3 + 1);
    if (q4 != std::string_view::npos) {
        reply.realm = std::string(third.substr(q1 + 1, std::min(q2 - q1 - 1, max_digest_text)));
        reply.nonce = std::string(third.substr(q3 + 1, std::min(q4 - q3 - 1, max_digest_text)));
    }
    reply.content_length = leading_number(second_token(line_at(lines, 5)));
    reply.session = std::string(second_token(line_at(lines, 4)).substr(0, max_rtsp_text));
    reply.dst = number_after_colon(third);
    reply.zone = number_after_colon(line_at(lines, 4));
    return reply;
}

rtsp_description parse_description(std::string_view body) {
    rtsp_description d;
    const std::vector<std::string_view> lines = text_lines(body.substr(0, max_description));
    if (lines.size() < 10) {
        return d;
    }
    // The tenth line, counted from 1. "a=control:track1" gives "track1"; without a colon the track
    // stays empty and the description still counts as usable.
    const std::string_view line = lines[9];
    std::size_t c1 = line.find(':');
    if (c1 != std::string_view::npos) {
        std::size_t c2 = line.find(':', c1 + 1);
        std::string_view track =
            line.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
        d.track = std::string(track.substr(0, max_rtsp_text));
    }
    d.usable = true;
    return d;
}

void rtsp_target::set_masks(long video, long audio) {
    char text[32];
    // The widths are minimums with zero padding: a video mask of 15 becomes "0x0000000F" and an
    // audio mask of 1 becomes "0x00000001".
    std::snprintf(text, sizeof(text), "0x0000%04X", static_cast<unsigned int>(video));
    video_mask = text;
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned int>(audio));
    audio_mask = text;
}

// Leaves auth_needed_, realm, nonce and track as they are; clear_challenge() is what drops them.
void rtsp_client::start() {
    step_ = rtsp_step::options;
    cseq_ = rtsp_first_cseq;
    challenges_ = 0;
    awaiting_play_ = true;
    handshake_over_ = false;
    zone_.reset();
}

void rtsp_client::clear_challenge() {
    auth_needed_ = false;
    realm_.clear();
    nonce_.clear();
    uri_.clear();
    track_.clear();
}

// Neither on_reply() nor run_handshake() calls this, so the owner has to once the handshake is
// over. Until then take_request() does not advance the CSeq itself.
void rtsp_client::end_handshake() {
    handshake_over_ = true;
    awaiting_play_ = false;
}

// Hashes user, realm and password, then method and uri_, then both results around the nonce. uri_
// is set when OPTIONS is built and the nonce by a 401 reply, so both must come first.
std::string rtsp_client::authorization(const char* method) const {
    const std::string ha1 = digest_hex({target_.user, realm_, target_.password});
    const std::string ha2 = digest_hex({method, uri_});
    const std::string response = digest_hex({ha1, nonce_, ha2});
    return "Authorization: Digest username=\"" + target_.user + "\", realm=\"" + realm_ + "\", nonce=\"" +
           nonce_ + "\", uri=\"" + uri_ + "\", response=\"" + response + "\"\r\n";
}

std::optional<rtsp_client::request> rtsp_client::take_request() {
    const std::string base = "rtsp://" + target_.address + target_.path;
    const std::string cseq = std::to_string(cseq_);
    std::string text;
    // Relies on the order of rtsp_step: the step after each sending step is the one that waits for
    // its reply. Inserting or moving a step breaks this.
    rtsp_step next = static_cast<rtsp_step>(static_cast<int>(step_) + 1);
    switch (step_) {
        case rtsp_step::options:
            uri_ = base;
            text = "OPTIONS " + base + "  RTSP/1.0\r\nCSeq:" + cseq + "\r\n" + user_agent + "\r\n";
            break;
        case rtsp_step::describe:
            text = "DESCRIBE " + base + " RTSP/1.0\r\nCSeq: " + cseq + "\r\nAccept: application/sdp\r\n" +
                   user_agent + "\r\n";
            break;
        case rtsp_step::describe_digest:
            text = "DESCRIBE " + base + " RTSP/1.0\r\nCSeq: " + cseq + "\r\nAccept: application/sdp\r\n" +
                   authorization("DESCRIBE") + user_agent + "\r\n";
            // The numeric successor would be get_parameter, but the answer to this DESCRIBE is
            // awaited in the same step as the first one.
            next = rtsp_step::await_describe;
            break;
        case rtsp_step::get_parameter:
            text = "GET_PARAMETER " + base + " RTSP/1.0\r\nCSeq: " + cseq +
                   "\r\ntime_zone: \r\ndst_onoff: \r\n" + user_agent + "\r\n";
            break;
        case rtsp_step::setup:
            // The track from the description is appended to the base address. The credentials go
            // along only if this recorder sent a challenge.
            text = "SETUP " + base + "/" + track_ + " RTSP/1.0\r\nCSeq: " + cseq +
                   "\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n" +
                   (auth_needed_ ? authorization("SETUP") : std::string()) + user_agent + "\r\n";
            break;
        case rtsp_step::play:
            // Any path other than "/live" takes the playback form, which adds the time range,
            // direction and speed.
            if (target_.path == "/live") {
                text = "PLAY " + base + "?Live_video_channel_mask=" + target_.video_mask +
                       "&Live_audio_channel_mask=" + target_.audio_mask + "/ RTSP/1.0\r\nCSeq: " + cseq +
                       "\r\nSession: " + session_id_ + "\r\nRange: npt=0.000-\r\n" + user_agent + "\r\n";
            } else {
                text = "PLAY " + base + "?Pb_video_channel_mask=" + target_.video_mask +
                       "&Pb_audio_channel_mask=" + target_.audio_mask +
                       "&Pb_start_time=" + std::to_string(target_.start) +
                       "&Pb_end_time=" + std::to_string(target_.end) + "&Pb_direction=" + target_.direction +
                       "&Pb_speed=" + std::to_string(target_.speed) +
                       "&Pb_is_start_end=0/ RTSP/1.0\r\nCSeq: " + cseq + "\r\nSession: " + session_id_ +
                       "\r\nRange: npt=0.000-\r\n" + user_agent + "\r\n";
            }
            break;
        case rtsp_step::pause:
            // Noted before the text is sent, so that a reply handled on another thread can already
            // be matched.
            pause_cseq_ = cseq_;
            text = "PAUSE " + base + " RTSP/1.0\r\nCSeq: " + cseq + "\r\nSession: " + session_id_ + "\r\n" +
                   user_agent + "\r\n";
            break;
        case rtsp_step::teardown:
            text = "TEARDOWN " + base + " RTSP/1.0\r\nCSeq: " + cseq + "\r\nSession: " + session_id_ +
                   "\r\n" + user_agent + "\r\n";
            break;
        default:
            return std::nullopt; // a reply is awaited, or the session streams, is paused or closed
    }
    request r{step_, std::move(text)};
    // Saved before the step moves, for send_failed(). Just one request can be undone, so a failed
    // send must be reported before the next take_request().
    undo_step_ = step_;
    undo_cseq_ = cseq_;
    step_ = next;
    // During the handshake the accepted reply advances the CSeq instead, so that cseq_ still
    // equals the number sent when the reply is checked.
    if (handshake_over_) {
        ++cseq_;
    }
    return r;
}

void rtsp_client::send_failed() {
    step_ = undo_step_;
    cseq_ = undo_cseq_;
}

rtsp_verdict rtsp_client::on_reply(const rtsp_reply& reply) {
    // With one challenge the requests carry OPTIONS 10, DESCRIBE 11 and 12, GET_PARAMETER 13,
    // SETUP 14 and PLAY 15; without one, PLAY carries 14. A reply with no readable CSeq does not
    // match.
    const bool cseq_ok = reply.cseq && *reply.cseq == cseq_;
    switch (step_) {
        case rtsp_step::await_options:
            if (reply.status != rtsp_status::ok || !cseq_ok) {
                return rtsp_verdict::refused;
            }
            step_ = rtsp_step::describe;
            ++cseq_;
            return rtsp_verdict::next;
        case rtsp_step::await_describe:
            switch (reply.status) {
                case rtsp_status::unauthorized:
                    auth_needed_ = true;
                    // A challenge to the answer we gave means the credentials are wrong: asking
                    // again would only loop.
                    if (!cseq_ok || ++challenges_ > 1 || !reply.realm || !reply.nonce) {
                        return rtsp_verdict::refused;
                    }
                    realm_ = *reply.realm;
                    nonce_ = *reply.nonce;
                    step_ = rtsp_step::describe_digest;
                    ++cseq_;
                    return rtsp_verdict::next;
                case rtsp_status::ok:
                    if (!cseq_ok || !reply.content_length || *reply.content_length <= 0 ||
                        *reply.content_length > max_description_read) {
                        return rtsp_verdict::refused;
                    }
                    // Step and CSeq stay as they are until on_description() accepts the body,
                    // which the caller must read from the stream first.
                    content_length_ = *reply.content_length;
                    return rtsp_verdict::description;
                case rtsp_status::not_play:
                    return rtsp_verdict::not_play;
                case rtsp_status::max_client:
                    return rtsp_verdict::max_client;
                case rtsp_status::other:
                    break;
            }
            return rtsp_verdict::refused;
        case rtsp_step::await_get_parameter:
            // Status and CSeq are not checked: the recorder's zone is all this reply is for.
            zone_ = zone_reply{reply.zone, reply.dst};
            step_ = rtsp_step::setup;
            ++cseq_;
            return rtsp_verdict::next;
        case rtsp_step::await_setup:
            if (reply.status != rtsp_status::ok || !cseq_ok) {
                return rtsp_verdict::refused;
            }
            // PLAY, PAUSE and TEARDOWN send this id back.
            session_id_ = reply.session;
            ++cseq_;
            step_ = rtsp_step::play;
            return rtsp_verdict::next;
        case rtsp_step::streaming:
        case rtsp_step::paused:
            // The first reply in these steps ends the wait for PLAY; later ones are compared with
            // the CSeq of the last PAUSE.
            if (awaiting_play_) {
                awaiting_play_ = false;
                ++cseq_;
                return rtsp_verdict::playing;
            }
            // After the handshake every request has its own CSeq, so a late reply to an earlier
            // PLAY is never taken for the reply to the PAUSE being waited for.
            if (reply.cseq && *reply.cseq == pause_cseq_) {
                return rtsp_verdict::paused;
            }
            return rtsp_verdict::accepted;
        default:
            return rtsp_verdict::ignored;
    }
}

rtsp_verdict rtsp_client::on_description(const rtsp_description& description) {
    // The step is checked again because answer_reply() releases the lock while it reads the body,
    // and another thread may have moved the client meanwhile.
    if (step_ != rtsp_step::await_describe || !description.usable) {
        return rtsp_verdict::refused;
    }
    track_ = description.track;
    step_ = rtsp_step::get_parameter;
    ++cseq_;
    return rtsp_verdict::next;
}

bool read_description(const stream_reader& read, long long length, std::string& body) {
    body.clear();
    std::vector<char> chunk(description_chunk);
    long long left = length;
    // The full length is consumed even when the text is cut, or the rest would be read as the next
    // reply. For 5000 bytes it reads 4096 and keeps 1024, then reads 904 and keeps none.
    while (left > 0) {
        const int n = static_cast<int>(std::min<long long>(left, description_chunk));
        // The reader must deliver exactly n bytes; a shorter count is treated as a failed stream.
        if (read(n, chunk.data()) != n) {
            return false;
        }
        if (body.size() < max_description) {
            body.append(chunk.data(),
                        std::min<std::size_t>(static_cast<std::size_t>(n), max_description - body.size()));
        }
        left -= n;
    }
    return true;
}

rtsp_verdict answer_reply(rtsp_client& client, std::mutex& lock, std::string_view head,
                          const stream_reader& read) {
    const rtsp_reply reply = parse_rtsp_reply(head);
    long long length = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        const rtsp_verdict v = client.on_reply(reply);
        if (v != rtsp_verdict::description) {
            return v;
        }
        // Copied while the lock is held, as the read below runs without it.
        length = client.description_length();
    }
    std::string body;
    if (!read_description(read, length, body)) {
        return rtsp_verdict::refused;
    }
    const rtsp_description description = parse_description(body);
    std::lock_guard<std::mutex> guard(lock);
    return client.on_description(description);
}

rtsp_verdict run_handshake(rtsp_client& client, std::mutex& lock, const stream_reader& read,
                           const request_sender& send) {
    std::string head;
    for (;;) {
        std::optional<rtsp_client::request> request;
        {
            std::lock_guard<std::mutex> guard(lock);
            request = client.take_request();
        }
        // Sent without the lock, so a slow send does not block other users of the client. When the
        // step already waits for a reply there is no request, and the loop goes straight to
        // reading.
        if (request && send(request->text) < 0) {
            std::lock_guard<std::mutex> guard(lock);
            client.send_failed();
            return rtsp_verdict::refused;
        }
        // The read blocks until the recorder answers or the reply time-out passes.
        head.clear();
        // Anything but a reply at this point, a failed read included, ends the handshake.
        if (read_reply_head(read, head) != stream_unit::reply) {
            return rtsp_verdict::refused;
        }
        const rtsp_verdict v = answer_reply(client, lock, head, read);
        // Other verdicts go round again, and the step that on_reply() has set decides the next
        // request.
        if (v == rtsp_verdict::playing || is_failure(v)) {
            return v;
        }
    }
}

} // namespace tirvan
