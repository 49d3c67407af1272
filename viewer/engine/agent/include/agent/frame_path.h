#pragma once
// The pure steps of the agents' frame path: which pictures are drawn and how, the frame record
// built from the network SDK's, and the table-driven YUV to RGB conversion.

#include "TIRVANLIB.h"
#include "fenrix.h"

#include <cstddef>
#include <cstdint>

namespace agent_frames {

// The back end's colour form by video_output: 0 overlay and 1 DirectDraw take planar 4:2:0 (4);
// GDI takes 24-bit RGB, asked for as 2 in live and 0 in playback. -1 for an unknown output.
int colour_for_output(int videoOutput, bool live);

// How one video picture reaches the wall. A D1 picture (704 x 480 or 576) of these recorders holds
// its two fields stacked: the top field in the upper half of each plane, the bottom one below.
struct frame_plan {
    bool draw = false;
    bool weave = false; // the two stacked fields are woven into one picture first
    bool field = false; // only the top field (the upper half) is drawn, at half height (RGB output)
};

struct frame_facts {
    bool h264 = false;
    bool live = true;
    int video_output = 1;
    int model = 0;
    int resolution = 0; // the record's resolution code
    int width = 0;
    int height = 0;
};

frame_plan plan_frame(const frame_facts& f);

// The viewer's frame record from the network SDK's (the raw record keeps its byte 40; the video
// record says 24 bits for every picture).
dvr_frame_info frame_info_from(const _sZRV_FRAME_INFO& sdk, bool videoRecord);

// Planar 4:2:0 (Y, then U, then V of width/2 x height/2) to rows of blue, green, red, top first,
// width x 3 bytes each. With fieldOnly, only the top field of a stacked picture is converted: the
// upper height/2 rows, with the upper half of each chroma plane. Nothing is done for a height below 2
// or an odd width.
void yuv420_to_rgb24(const std::uint8_t* source, std::uint8_t* target, int width, int height,
                     bool fieldOnly = false);

// Largest pictures and raw frames either SDK hands out, so one buffer serves both.
constexpr std::size_t picture_bytes = std::size_t(FENRIX_MAX_WIDTH) * FENRIX_MAX_HEIGHT * 3;
constexpr std::size_t raw_bytes =
    FENRIX_MAX_RAW > TIRVAN_RAW_BUFFER_SIZE ? FENRIX_MAX_RAW : TIRVAN_RAW_BUFFER_SIZE;
static_assert(picture_bytes >= TIRVAN_PICTURE_BUFFER_SIZE);

} // namespace agent_frames
