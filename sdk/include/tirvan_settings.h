#pragma once
// Time-outs and sizes of the network library, with their designed defaults. Tests shorten them;
// a change applies to every request started after it.

#include <cstddef>

// Exported by the library.
#pragma GCC visibility push(default)

namespace tirvan {

struct settings {
    int http_connect_timeout_ms = 3000; // wait for the recorder's web server to accept
    int http_reply_timeout_ms = 30000;  // receive and send time-out of an HTTP exchange
    int http_request_ms = 33000;        // a whole HTTP exchange, from the connect to the reply's end
    // A reply without a length on a connection the recorder keeps open ends when its head and whole
    // lines holding return_code came (any head for a status other than 2xx) and this long passed
    // without another byte.
    int http_quiet_ms = 1000;
    // A reply's buffer: at most this less one byte is kept, the rest of a longer reply is cut.
    std::size_t http_reply_size = 1024 * 1024;
    // A line of a reply's body longer than this is cut to it as it comes, the rest of the line dropped:
    // no value read from a reply is longer, and one overlong line does not push the others out.
    std::size_t http_line_size = 8 * 1024;
    int live_status_poll_ms = 2000;      // pause of the live-status poll thread between queries
    int event_log_poll_ms = 1000;        // pause of the event-log poll thread before each query
    int rtsp_reply_timeout_ms = 30000;   // RTSP replies, and data while streaming (link lost after)
    int rtsp_connect_timeout_ms = 30000; // one connect attempt to the RTSP port
    int live_buffer_ms = 3000;           // live frames are held back until the queue spans this
    int late_drop_ms = 4000;             // a live queue longer than this drops inter frames
    // A step of a channel's frame times longer than this (after the speed), forward or back, is a
    // jump of the recorder's clock or a gap in a recording: the channel's pacing starts again at that
    // frame instead of waiting the step out. No pacing wait lasts longer.
    int pace_gap_ms = 5000;
    std::size_t frame_queue_bytes = 32u << 20; // frames a session holds for delivery, in bytes
    int playback_queue_ms = 4000;              // a playback stream is not read while its queue spans more
};

settings get_settings();
void set_settings(const settings& s);

} // namespace tirvan

#pragma GCC visibility pop
