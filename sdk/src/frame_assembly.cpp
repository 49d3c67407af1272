#include "frame_assembly.h"

#include "http_reply.h"

#include <cstring>

namespace tirvan {

stream_unit read_stream_unit(const stream_reader& read, BYTE* packet, std::size_t& length,
                             std::string& reply) {
    char first = 0;
    if (read(1, &first) != 1) {
        return stream_unit::end;
    }
    if (first == '$') {
        unsigned char prefix[3];
        if (read(3, reinterpret_cast<char*>(prefix)) != 3) {
            return stream_unit::end;
        }
        // Every interleaved message is framed by its length, whatever its channel: the payload of
        // one we did not set up is read and dropped, never taken for the start of a reply.
        const int size = prefix[1] << 8 | prefix[2];
        if (size > 0 && read(size, reinterpret_cast<char*>(packet)) != size) {
            return stream_unit::end;
        }
        if (prefix[0] != 0) {
            return stream_unit::other;
        }
        length = static_cast<std::size_t>(size);
        return stream_unit::media;
    }
    if (first != 'R' && first != '/') {
        return stream_unit::skipped;
    }
    // An RTSP reply: its head up to the empty line, then its body, which is framed by its length
    // and dropped (what follows it is the stream again).
    reply.assign(1, first);
    const stream_unit head = read_reply_head(read, reply);
    if (head != stream_unit::reply) {
        return head;
    }
    const long long body = content_length(reply);
    if (body > static_cast<long long>(max_interleaved_length)) {
        return stream_unit::overlong;
    }
    if (body > 0 && read(static_cast<int>(body), reinterpret_cast<char*>(packet)) != body) {
        return stream_unit::end;
    }
    return stream_unit::reply;
}

stream_unit read_reply_head(const stream_reader& read, std::string& head) {
    char c = 0;
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        if (head.size() >= max_reply_head) {
            return stream_unit::overlong;
        }
        if (read(1, &c) != 1) {
            return stream_unit::end;
        }
        head += c;
    }
    return stream_unit::reply;
}

frame_assembler::frame_assembler() : buffer_(max_frame_payload) {}

void frame_assembler::reset() {
    have_ = 0;
    open_ = false;
    discarding_ = false;
    single_ = false;
}

frame_assembler::result frame_assembler::drop(bool marker) {
    open_ = false;
    have_ = 0;
    discarding_ = !marker;
    return result::dropped;
}

frame_assembler::result frame_assembler::feed(const BYTE* packet, std::size_t length) {
    if (length < rtp_header_size) {
        // Without its RTP header the packet cannot say whether it ends a frame.
        if (open_ || discarding_) {
            open_ = false;
            have_ = 0;
            discarding_ = true;
        }
        return result::dropped;
    }
    const bool marker = (packet[1] & 0x80) != 0;
    if (discarding_) {
        discarding_ = !marker;
        return result::dropped;
    }
    const BYTE* body = packet + rtp_header_size;
    std::size_t bytes = length - rtp_header_size;
    if (!open_) {
        if (bytes < frame_header_size) {
            return drop(marker);
        }
        header_ = read_frame_header(body);
        body += frame_header_size;
        bytes -= frame_header_size;
        if (header_.channel > 15 || header_.payload_size > max_frame_payload) {
            return drop(marker);
        }
        have_ = 0;
        open_ = true;
        single_ = marker;
    } else {
        single_ = false;
    }
    if (bytes > header_.payload_size - have_) {
        return drop(marker);
    }
    if (bytes > 0) {
        std::memcpy(buffer_.data() + have_, body, bytes);
        have_ += bytes;
    }
    if (!marker) {
        return result::pending;
    }
    open_ = false;
    if (have_ != header_.payload_size) {
        have_ = 0;
        return result::dropped;
    }
    return result::frame;
}

} // namespace tirvan
