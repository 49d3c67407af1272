/*
 * Builds the bytes of a media stream. packetize() puts a 24-byte header before a frame's payload,
 * cuts the result into RTP packets and wraps each in the "$" framing RTSP uses on a shared
 * connection.
 */
#include "sim/media.h"

#include <algorithm>

namespace sim {

namespace {

// Lowest byte first: 0x01020304 goes out as 04 03 02 01.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>(v >> (8 * i) & 0xFF);
    }
}

} // namespace

int pictures_a_second(std::uint8_t rate_code) {
    struct code_rate {
        std::uint8_t code;
        int pictures;
    };
    static constexpr code_rate dividers[] = {{2, 15}, {3, 10}, {4, 7}, {10, 3}, {15, 2}, {30, 1}};
    for (const code_rate& d : dividers) {
        if (d.code == rate_code)
            return d.pictures;
    }
    // Codes outside the table, 0 and 1 among them, mean the full rate.
    return 30;
}

media_frame h264_key_picture(std::string payload) {
    media_frame f;
    f.stream_type = 4;
    f.kind = 1;
    f.resolution = 1;
    f.payload = std::move(payload);
    return f;
}

std::string frame_header(const media_frame& f) {
    std::string h;
    h += static_cast<char>(f.channel);
    h += static_cast<char>(f.stream_type);
    h += static_cast<char>(f.flags);
    h += '\0';
    // A declared size replaces the real one, so a header can disagree with its payload.
    put32(h, f.declared_size.value_or(static_cast<std::uint32_t>(f.payload.size())));
    h += static_cast<char>(f.kind);
    h += static_cast<char>(f.count_5ms);
    h += static_cast<char>(f.resolution);
    h += static_cast<char>(f.rate);
    put32(h, f.gmt_time);
    put32(h, 0);
    put32(h, f.sequence);
    return h;
}

std::string interleaved(std::uint8_t channel, const std::string& body) {
    std::string out = "$";
    out += static_cast<char>(channel);
    out += static_cast<char>(body.size() >> 8 & 0xFF);
    out += static_cast<char>(body.size() & 0xFF);
    return out + body;
}

std::string rtp_packet(bool marker, std::uint16_t sequence, const std::string& body) {
    std::string rtp(12, '\0');
    rtp[0] = static_cast<char>(0x80);
    // The top bit is the marker, the rest payload type 96.
    rtp[1] = static_cast<char>((marker ? 0x80 : 0) | 96);
    rtp[2] = static_cast<char>(sequence >> 8);
    rtp[3] = static_cast<char>(sequence & 0xFF);
    return rtp + body;
}

std::string packetize(const media_frame& frame, std::size_t max_body, std::uint16_t& rtp_sequence) {
    const std::string whole = frame_header(frame) + frame.payload;
    // At least 24 keeps the header whole in the first packet; the upper limit leaves room for 12
    // RTP bytes in the 16-bit length.
    max_body = std::clamp<std::size_t>(max_body, 24, 65535 - 12);
    std::string out;
    std::size_t pos = 0;
    // 100 bytes with max_body 40 go out as 40, 40 and 20, the marker on the last.
    do {
        const std::size_t n = std::min(max_body, whole.size() - pos);
        const bool last = pos + n == whole.size();
        out += interleaved(0, rtp_packet(last, rtp_sequence++, whole.substr(pos, n)));
        pos += n;
    } while (pos < whole.size());
    return out;
}

} // namespace sim
