#pragma once
// Scaling and colour conversion of pictures between the surface formats, through libswscale.

#include "win/windef.h"

#include <cstdint>
#include <mutex>
#include <vector>

struct SwsContext;

namespace media::detail {

enum class pixel_kind { rgb32, rgb24, rgb565, rgb555, yv12, i420, yuy2, uyvy, yvyu, unknown };

// A picture in memory: up to three planes with their pitches.
struct picture_view {
    pixel_kind kind = pixel_kind::unknown;
    int width = 0;
    int height = 0;
    BYTE* plane[3] = {nullptr, nullptr, nullptr};
    int pitch[3] = {0, 0, 0};
};

bool is_planar_yuv(pixel_kind k);
int bits_per_pixel(pixel_kind k);

// A cached conversion context; one per source, guarded by its own lock.
class scaler {
public:
    scaler() = default;
    ~scaler();
    scaler(const scaler&) = delete;
    scaler& operator=(const scaler&) = delete;

    // Scales the source rectangle of src over the destination rectangle of dst (both inside their
    // pictures). False for formats it cannot convert.
    bool scale(const picture_view& src, const RECT& sr, const picture_view& dst, const RECT& dr);

private:
    // A surface is scaled onto tiles of slightly different sizes (the wall's rounding) in turn:
    // keep a context per shape so none is rebuilt per picture.
    struct shape {
        int sw = 0, sh = 0, sf = -1, dw = 0, dh = 0, df = -1;
        bool operator==(const shape&) const = default;
    };
    struct entry {
        shape key;
        SwsContext* ctx = nullptr;
        unsigned used = 0;
    };
    static constexpr int cached_shapes = 4;
    std::mutex mutex_; // guards the cache and the scratch picture
    entry cache_[cached_shapes];
    unsigned uses_ = 0;
    std::vector<uint8_t> scratch_; // what a scale writes before its rectangle is copied out
};

// Clips a destination rectangle to w x h, moving the source rectangle in proportion; false when
// nothing is left.
bool clip_pair(RECT& dest, RECT& source, int w, int h);

// The flags every scale of the wall uses (the benchmark's floor uses the same).
int scale_flags();

} // namespace media::detail
