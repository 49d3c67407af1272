#pragma once
// Splitting the RTSP connection's byte stream into interleaved messages and replies, and
// rebuilding frames from the RTP packets of channel 0. Every length comes from the peer and is
// checked before use; a malformed frame is dropped and assembly resumes at the next frame.

#include "frame_info.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tirvan {

// The largest payload a frame may carry: a queued block (record and payload) fits 409,600 bytes.
constexpr std::size_t max_frame_payload = TIRVAN_RAW_BUFFER_SIZE;
constexpr std::size_t max_interleaved_length = 65535;
constexpr std::size_t max_reply_head = 2047;

// Reads exactly `count` bytes into the buffer: count, or -1 when the stream failed.
using stream_reader = std::function<int(int count, char* buffer)>;

enum class stream_unit {
    media,    // an RTP packet of channel 0 in the packet buffer
    other,    // a message of any channel but 0, read and dropped
    reply,    // an RTSP reply head
    skipped,  // bytes that start nothing known: skipped up to the next message
    overlong, // a reply head that never ended: the stream cannot be trusted any more
    end,      // the read failed
};

// Reads the rest of a reply head whose first bytes are already in `head`, one byte at a time (no
// byte of what follows is taken), up to its empty line: reply, overlong or end.
stream_unit read_reply_head(const stream_reader& read, std::string& head);

// Reads the next unit. `packet` must hold max_interleaved_length bytes; `length` receives the
// packet's length for media.
stream_unit read_stream_unit(const stream_reader& read, BYTE* packet, std::size_t& length,
                             std::string& reply);

class frame_assembler {
public:
    enum class result { pending, frame, dropped };

    frame_assembler();

    // One RTP packet of channel 0, RTP header included.
    result feed(const BYTE* packet, std::size_t length);
    void reset();

    // The completed frame, valid after feed answered `frame` until the next feed.
    const _sZRV_FRAME_HEADER& header() const { return header_; }
    const BYTE* payload() const { return buffer_.data(); }
    std::size_t size() const { return have_; }
    bool singlePacket() const { return single_; }

private:
    result drop(bool marker);

    std::vector<BYTE> buffer_;
    std::size_t have_ = 0;
    bool open_ = false;
    bool discarding_ = false; // the rest of a dropped frame is skipped up to its last packet
    bool single_ = false;
    _sZRV_FRAME_HEADER header_{};
};

} // namespace tirvan
