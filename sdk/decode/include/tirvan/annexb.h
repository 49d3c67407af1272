#pragma once
// Completion of the recorders' H.264 frames into an Annex B stream that libavcodec accepts.

#include <cstdint>
#include <span>
#include <vector>

namespace tirvan {

// The picture sizes the recorders send, by sub-decoder index.
constexpr int picture_size_count = 6;
struct picture_size {
    int width;
    int height;
};
constexpr picture_size picture_sizes[picture_size_count] = {{704, 480}, {704, 240}, {352, 240},
                                                            {704, 576}, {704, 288}, {352, 288}};

// Sub-decoder index of a picture size, -1 for any other size.
int size_index(int width, int height);

// The parameter sets put in front of the first key frame of a sub-decoder; empty for host
// types that carry their own (1 and 3).
std::span<const std::uint8_t> sequence_parameter_set(int host_type, int size_index);
std::span<const std::uint8_t> picture_parameter_set(int host_type);

// Appends the stream libavcodec gets for one frame: parameter sets when asked for (first key
// frame of a sub-decoder), then the payload; host type 4 sends bare NAL units, which get a start
// code and emulation prevention.
void complete_frame(int host_type, int size_index, bool with_parameter_sets,
                    std::span<const std::uint8_t> payload, std::vector<std::uint8_t>& out);

} // namespace tirvan
