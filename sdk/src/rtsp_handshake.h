#pragma once
// The RTSP client of a session as a state machine over bytes: it builds the request of each step,
// parses the recorder's reply heads and session description into typed results and moves from
// step to step. It owns no socket: the caller sends the requests and reads the replies, through
// the same reader callback the frame assembler uses. Not locked: its owner guards it.

#include "frame_assembly.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tirvan {

// The client's steps: a request to send, or what the session waits for.
enum class rtsp_step : int {
    options = 0,             // OPTIONS to send
    await_options = 1,       // its reply awaited
    describe = 2,            // DESCRIBE to send
    await_describe = 3,      // its reply awaited: a challenge, or the description
    describe_digest = 4,     // DESCRIBE with the Digest answer to send
    get_parameter = 5,       // GET_PARAMETER (zone and DST) to send
    await_get_parameter = 6, // its reply awaited
    setup = 7,               // SETUP to send
    await_setup = 8,         // its reply awaited
    play = 9,                // PLAY to send
    streaming = 10,          // PLAY sent; its reply and the media arrive
    pause = 11,              // PAUSE to send
    paused = 12,             // PAUSE sent
    teardown = 13,           // TEARDOWN to send
    closed = 14,             // TEARDOWN sent
};

constexpr int rtsp_first_cseq = 10;
// Bytes of a session description that are kept; longer ones are read and the rest dropped, and
// ones above max_description_read are refused.
constexpr std::size_t max_description = 1024;
constexpr long long max_description_read = 64 * 1024;
// Track and session id are kept to this many characters; realm and nonce to max_digest_text.
constexpr std::size_t max_rtsp_text = 63;
constexpr std::size_t max_digest_text = 64;

enum class rtsp_status {
    ok,           // "RTSP/1.0 200 OK", or "/1.0 200 OK" as some recorders write it
    unauthorized, // "RTSP/1.0 401 Unauthorized"
    not_play,     // "RTSP/1.0 505 Not Play"
    max_client,   // "RTSP/1.0 506 Maximum client"
    other,
};

// A reply head read the way the recorder lays it out: by position among its non-empty lines (cut
// at CR and LF), each value as the step that needs it reads it.
struct rtsp_reply {
    std::size_t length = 0; // bytes of the head taken (at most max_reply_head + 1)
    rtsp_status status = rtsp_status::other;
    std::optional<long long> cseq;           // the second token of line 2
    std::optional<std::string> realm;        // line 3: the first quoted text (a challenge)
    std::optional<std::string> nonce;        // line 3: the second quoted text
    std::optional<long long> content_length; // the second token of line 5
    std::string session;                     // the second token of line 4, cut
    std::int16_t dst = 0;                    // the number after the first ":" of line 3
    std::int16_t zone = 0;                   // the number after the first ":" of line 4
};

rtsp_reply parse_rtsp_reply(std::string_view head);

// A session description: usable when it has ten lines; the track is the text between the first
// and second ":" of its tenth line.
struct rtsp_description {
    bool usable = false;
    std::string track;
};

rtsp_description parse_description(std::string_view body);

// What a request carries besides the client's own state.
struct rtsp_target {
    std::string address;
    std::string path; // "/live" or "/playback"
    std::string user;
    std::string password;
    std::string video_mask;
    std::string audio_mask;
    std::string direction = "Forward";
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    int speed = 1;

    // The mask texts the PLAY query carries: "0x0000%04X" and "0x%08X".
    void set_masks(long video, long audio);
};

enum class rtsp_verdict {
    next,        // accepted: the handshake goes on with the request of the new step
    description, // an accepted DESCRIBE: description_length() bytes of description follow
    playing,     // the PLAY reply that ends the handshake
    paused,      // after the handshake: the reply to the last PAUSE sent
    accepted,    // after the handshake: another reply, taken with nothing to do
    ignored,     // no step waits for a reply
    refused,     // a failed check, a second challenge or an unusable description
    not_play,    // "505 Not Play"
    max_client,  // "506 Maximum client"
};

constexpr bool is_failure(rtsp_verdict v) {
    return v == rtsp_verdict::refused || v == rtsp_verdict::not_play || v == rtsp_verdict::max_client;
}

class rtsp_client {
public:
    struct request {
        rtsp_step step; // the step it was built for
        std::string text;
    };

    rtsp_target& target() { return target_; }
    const rtsp_target& target() const { return target_; }

    // A new connection: OPTIONS first, CSeq 10, the handshake under way.
    void start();
    // Forgets the challenge, credentials answer and track of an earlier session.
    void clear_challenge();
    // The handshake is over (or a teardown began): from now on each request takes a CSeq of its
    // own when it is sent, as replies arrive on another thread.
    void end_handshake();

    rtsp_step step() const { return step_; }
    void set_step(rtsp_step s) { step_ = s; }
    int cseq() const { return cseq_; }
    bool handshake_over() const { return handshake_over_; }

    // The request of the current step with the step already moved on, so that a reply parsed on
    // another thread before the send returns finds it; none for the steps that send nothing.
    std::optional<request> take_request();
    // The send of the last request failed: step and CSeq go back.
    void send_failed();

    rtsp_verdict on_reply(const rtsp_reply& reply);
    // The description announced by the DESCRIBE reply.
    rtsp_verdict on_description(const rtsp_description& description);
    long long description_length() const { return content_length_; }

    const std::string& uri() const { return uri_; }
    const std::string& realm() const { return realm_; }
    const std::string& nonce() const { return nonce_; }
    const std::string& track() const { return track_; }
    const std::string& session_id() const { return session_id_; }
    bool auth_needed() const { return auth_needed_; }
    // Zone index and DST flag of the GET_PARAMETER reply of this handshake.
    struct zone_reply {
        std::int16_t zone;
        std::int16_t dst;
    };
    std::optional<zone_reply> learned_zone() const { return zone_; }

private:
    std::string authorization(const char* method) const;

    rtsp_target target_;
    rtsp_step step_ = rtsp_step::options;
    int cseq_ = rtsp_first_cseq;
    rtsp_step undo_step_ = rtsp_step::options;
    int undo_cseq_ = rtsp_first_cseq;
    long long pause_cseq_ = -1; // CSeq of the last PAUSE sent
    bool awaiting_play_ = false;
    bool handshake_over_ = true;
    bool auth_needed_ = false;
    int challenges_ = 0; // 401 replies in this handshake
    long long content_length_ = 0;
    std::string uri_;
    std::string realm_;
    std::string nonce_;
    std::string track_;
    std::string session_id_;
    std::optional<zone_reply> zone_;
};

// Sends request bytes: the number sent, or -1.
using request_sender = std::function<int(const std::string& text)>;

// Reads a session description of `length` bytes, keeping the first max_description; false when
// the stream failed.
bool read_description(const stream_reader& read, long long length, std::string& body);

// Parses one reply head and hands it to the client, reading the description that an accepted
// DESCRIBE announces. The client is used only with `lock` held; reads happen without it.
rtsp_verdict answer_reply(rtsp_client& client, std::mutex& lock, std::string_view head,
                          const stream_reader& read);

// The handshake from the current step to the PLAY reply: each request is sent, its reply read and
// answered, in turn. playing, or the verdict that failed it (refused also for a failed read or send).
rtsp_verdict run_handshake(rtsp_client& client, std::mutex& lock, const stream_reader& read,
                           const request_sender& send);

} // namespace tirvan
