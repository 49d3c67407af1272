#pragma once
// Time-outs and sizes of the network library, with their designed defaults. Tests shorten them;
// a change applies to every request started after it.

#include <cstddef>

// Exported by the library.
#pragma GCC visibility push(default)

namespace tirvan {

struct settings {
    int http_connect_timeout_ms = 3000;  // wait for the recorder's web server to accept
    int http_reply_timeout_ms = 30000;   // receive and send time-out of an HTTP exchange
    std::size_t http_reply_size = 10024; // reply buffer; at most this less one byte is kept
    int live_status_poll_ms = 2000;      // pause of the live-status poll thread between queries
    int event_log_poll_ms = 1000;        // pause of the event-log poll thread before each query
    int rtsp_reply_timeout_ms = 30000;   // RTSP replies, and data while streaming (link lost after)
    int rtsp_connect_timeout_ms = 30000; // one connect attempt to the RTSP port
    int live_buffer_ms = 3000;           // live frames are held back until the queue spans this
    int late_drop_ms = 4000;             // a live queue longer than this drops inter frames
    int playback_queue_ms = 4000;        // a playback stream is not read while its queue spans more
};

settings get_settings();
void set_settings(const settings& s);

} // namespace tirvan

#pragma GCC visibility pop
