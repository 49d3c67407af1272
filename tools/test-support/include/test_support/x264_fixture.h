#pragma once
// Test fixtures made by a real encoder (libx264 through libavcodec) and reference decodes by
// plain libavcodec, plus the rewriting of x264 slices into what each recorder host type sends.

#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

using bytes = std::vector<std::uint8_t>;

struct coded_frame {
    bool key = false;
    bytes annexb; // x264's access unit: parameter sets and SEI in key frames, then the slice
};

// A moving test pattern; index selects the picture.
bytes test_picture(int width, int height, int index);

// Encodes the pictures as one baseline stream (first frame key, the rest P frames predicted
// from one reference). extra_params are appended to x264's parameters.
std::vector<coded_frame> encode(int width, int height, const std::vector<int>& pictures,
                                const std::string& extra_params = "");

// Decodes a list of access units with a fresh libavcodec H.264 decoder and returns every picture
// as tightly packed planar 4:2:0.
std::vector<bytes> reference_decode(const std::vector<bytes>& units);

// The slice NAL unit of an access unit, without start code, with emulation prevention.
bytes slice_nal(const bytes& annexb);

// Rewrites an x264 slice (NAL unit with emulation prevention) for the parameter sets that the
// SDK puts in front of host type 0, 2 and 4 streams; returns the NAL unit without emulation
// prevention. frame_index numbers the pictures of the stream for frame_num and POC.
bytes rewrite_for_host(const bytes& x264_key_unit, const bytes& x264_slice, int host_type, int size_index,
                       int frame_index);

// What a recorder of a host type sends for a frame, and the Annex B stream a plain decoder
// needs for the same frame.
bytes recorder_payload(int host_type, const bytes& rewritten_nal_or_unit);
bytes with_start_code(const bytes& rbsp_nal);

} // namespace fixture
