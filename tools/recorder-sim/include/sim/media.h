#pragma once
// Frames as the recorder sends them: the 24-byte frame header and the payload, split into RTP
// packets on interleaved channel 0 of the RTSP connection.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct media_frame {
    std::uint8_t channel = 0;
    std::uint8_t stream_type = 0;
    std::uint8_t flags = 0;
    std::uint8_t kind = 1; // 0 inter, 1 key, 2 empty, 5 reference, 10 audio, 3/4/8/9 control
    std::uint8_t count_5ms = 0;
    std::uint8_t resolution = 1;
    std::uint8_t rate = 1;
    std::uint32_t gmt_time = 0;
    std::uint32_t sequence = 0;
    std::string payload;
    std::optional<std::uint32_t> declared_size; // a header that lies about the payload size
};

// The pictures a second of a stream whose frame headers carry this rate code: the code divides the
// recorder's full rate of 30 (2: 15, 3: 10, 4: 7, 10: 3, 15: 2, 30: 1); any other code is the full rate.
int pictures_a_second(std::uint8_t rate_code);

// A key picture of an H.264 stream (stream type 4, resolution code 1) carrying the coded unit.
media_frame h264_key_picture(std::string payload);

// The 24-byte frame header of a frame.
std::string frame_header(const media_frame& frame);
// One interleaved message: "$", channel, 16-bit length, body.
std::string interleaved(std::uint8_t channel, const std::string& body);
// One RTP packet: the 12-byte header (marker as given) and the body.
std::string rtp_packet(bool marker, std::uint16_t sequence, const std::string& body);
// The frame as interleaved RTP packets carrying at most max_body bytes of header and payload
// each; the last one has the marker bit.
std::string packetize(const media_frame& frame, std::size_t max_body, std::uint16_t& rtp_sequence);

} // namespace sim
