/*
 * Picks the colour code for a video output, decides from a frame's facts whether and how it's
 * drawn, brings SDK frame records into the fenrix layout and converts planar 4:2:0 pictures to
 * 24-bit pixels. The only shared state is the set of conversion tables, built on first use and
 * merely read afterwards.
 */
#include "agent/frame_path.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace agent_frames {

namespace {

// Three lookups per pixel: blue by (Y, U), red by (Y, V), green by (Y, U, V). Built once for the
// process; every value is the same for every agent.
struct yuv_tables {
    std::unique_ptr<std::uint8_t[]> blue{new std::uint8_t[256 * 256]};
    std::unique_ptr<std::uint8_t[]> red{new std::uint8_t[256 * 256]};
    // 16 MiB, against 64 KiB for each of the other two, hence heap memory.
    std::unique_ptr<std::uint8_t[]> green{new std::uint8_t[256 * 256 * 256]};

    yuv_tables() {
        double y[256], rv[256], gu[256], gv[256], bu[256];
        for (int v = 0; v < 256; ++v) {
            // Video-range BT.601 factors: luma starts at 16 and chroma is centred on 128. Y 16
            // with neutral chroma gives 0, Y 235 gives 254.9, stored as 254.
            y[v] = 1.164 * (v - 16);
            rv[v] = 1.596 * (v - 128);
            gu[v] = 0.391 * (v - 128);
            gv[v] = 0.813 * (v - 128);
            bu[v] = 2.018 * (v - 128);
        }
        // Clamping comes before the cast, because converting an out-of-range double to a byte is
        // undefined.
        auto clamp = [](double x) { return static_cast<std::uint8_t>(std::clamp(x, 0.0, 255.0)); };
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                blue[a * 256 + b] = clamp(y[a] + bu[b]);
                red[a * 256 + b] = clamp(y[a] + rv[b]);
                std::uint8_t* g = &green[(static_cast<std::size_t>(a) * 256 + b) * 256];
                for (int c = 0; c < 256; ++c) {
                    g[c] = clamp(y[a] - gu[b] - gv[c]);
                }
            }
        }
    }
};

const yuv_tables& tables() {
    // A function-local static is initialised once even if several threads arrive together.
    static const yuv_tables t;
    return t;
}

bool no_weave_model(int model) {
    switch (model) {
        case 162:
        case 163:
        case 171:
        case 172:
        case 173:
        case 182:
        case 183:
        case 191:
            return true;
        default:
            return false;
    }
}

} // namespace

int colour_for_output(int videoOutput, bool live) {
    switch (videoOutput) {
        case 0:
        case 1:
            return 4;
        case 2:
            return live ? 2 : 0;
        default:
            return -1;
    }
}

frame_plan plan_frame(const frame_facts& f) {
    frame_plan p;
    const bool stacked = f.width == 704 && (f.height == 480 || f.height == 576);
    if (stacked) {
        // These recorders and resolutions send whole pictures; the resolution codes only count live.
        const bool whole =
            f.h264 && (no_weave_model(f.model) || (f.live && (f.resolution == 148 || f.resolution == 132)));
        p.draw = true;
        if (!whole) {
            // field and weave exclude each other: output 2 shows one field, other outputs
            // interleave both. A whole picture gets neither.
            p.field = f.video_output == 2;
            p.weave = !p.field;
        }
        return p;
    }
    // Only live H.264 is restricted by width: 352 is drawn, 1280 isn't.
    p.draw = !f.live || !f.h264 || f.width == 704 || f.width == 352;
    return p;
}

dvr_frame_info frame_info_from(const _sZRV_FRAME_INFO& sdk, bool videoRecord) {
    // The copy goes by byte offsets, so a changed size in either struct must stop the build.
    static_assert(sizeof(_sZRV_FRAME_INFO) == 59 && sizeof(dvr_frame_info) == 51);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&sdk);
    dvr_frame_info out{};
    auto* o = reinterpret_cast<std::uint8_t*>(&out);
    // Bytes 0 to 47 line up one to one; the sub-second count and the two trailing bytes follow.
    std::memcpy(o, b, 49);
    // The last two of the SDK's 59 bytes close the 51-byte record; bytes 49 to 56 are dropped.
    o[49] = b[57];
    o[50] = b[58];
    if (videoRecord && (out.kind == FENRIX_KIND_INTER || out.kind == FENRIX_KIND_KEY)) {
        out.bits_per_pixel = 24;
    }
    return out;
}

void yuv420_to_rgb24(const std::uint8_t* source, std::uint8_t* target, int width, int height,
                     bool fieldOnly) {
    // Refused sizes leave the target untouched. An odd width would not split into chroma pairs.
    if (height < 2 || width <= 0 || (width & 1) != 0) {
        return;
    }
    const yuv_tables& t = tables();
    const std::size_t w = static_cast<std::size_t>(width);
    const std::uint8_t* ys = source;
    // The planes follow each other without gaps: at 704x480 U starts at 337920 and V at 422400.
    const std::uint8_t* us = source + w * height;
    const std::uint8_t* vs = us + (w / 2) * (height / 2);
    // A stacked picture's top field is its upper half, chroma planes included.
    const int rows = fieldOnly ? height / 2 : height;
    std::uint8_t* out = target;
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* yr = ys + w * row;
        const std::uint8_t* ur = us + (w / 2) * (row / 2);
        const std::uint8_t* vr = vs + (w / 2) * (row / 2);
        for (std::size_t x = 0; x < w; ++x) {
            const unsigned y = yr[x];
            const unsigned u = ur[x / 2];
            const unsigned v = vr[x / 2];
            // Pixels are written blue, green, red, and rows are packed without padding: 352 pixels
            // take 1056 bytes.
            out[0] = t.blue[y * 256 + u];
            out[1] = t.green[(y * 256 + u) * 256 + v];
            out[2] = t.red[y * 256 + v];
            out += 3;
        }
    }
}

} // namespace agent_frames
