/*
 * Converts and scales a rectangle of one picture into a rectangle of another through libswscale.
 * Each call maps both kinds to libswscale formats, finds the rectangles' first bytes in every
 * plane, then either copies rows directly or runs a cached context into a scratch picture and
 * copies the result out. Cache and scratch are shared by the calls on one scaler, under its lock.
 * Clipping is a separate step for the caller, because scaling does not check rectangles against
 * picture bounds.
 */
#include "pixel_convert.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>

namespace media::detail {
namespace {

// Both planar kinds give the same format, since corner() already hands over their planes in Y, U,
// V order. AV_PIX_FMT_NONE makes scale() refuse the picture.
AVPixelFormat av_format(pixel_kind k) {
    switch (k) {
        case pixel_kind::rgb32:
            return AV_PIX_FMT_BGR0; // 0x00RRGGBB little-endian: B, G, R, X
        case pixel_kind::rgb24:
            return AV_PIX_FMT_BGR24;
        case pixel_kind::rgb565:
            return AV_PIX_FMT_RGB565LE;
        case pixel_kind::rgb555:
            return AV_PIX_FMT_RGB555LE;
        case pixel_kind::yv12:
        case pixel_kind::i420:
            return AV_PIX_FMT_YUV420P;
        case pixel_kind::yuy2:
            return AV_PIX_FMT_YUYV422;
        case pixel_kind::uyvy:
            return AV_PIX_FMT_UYVY422;
        case pixel_kind::yvyu:
            return AV_PIX_FMT_YVYU422;
        default:
            return AV_PIX_FMT_NONE;
    }
}

// Plane pointers of a rectangle's top-left corner, in libswscale's plane order (Y, U, V).
void corner(const picture_view& p, const RECT& r, uint8_t* data[4], int lines[4]) {
    for (int i = 0; i < 4; ++i) {
        data[i] = nullptr;
        lines[i] = 0;
    }
    if (is_planar_yuv(p.kind)) {
        // YV12 keeps V before U in memory.
        const int u = p.kind == pixel_kind::yv12 ? 2 : 1;
        const int v = p.kind == pixel_kind::yv12 ? 1 : 2;
        data[0] = p.plane[0] + static_cast<ptrdiff_t>(r.top) * p.pitch[0] + r.left;
        // Chroma has half the resolution both ways: a corner at left 10, top 6 starts at column 5
        // of chroma row 3. Odd coordinates round down.
        data[1] = p.plane[u] + static_cast<ptrdiff_t>(r.top / 2) * p.pitch[u] + r.left / 2;
        data[2] = p.plane[v] + static_cast<ptrdiff_t>(r.top / 2) * p.pitch[v] + r.left / 2;
        lines[0] = p.pitch[0];
        lines[1] = p.pitch[u];
        lines[2] = p.pitch[v];
        return;
    }
    const int bytes = bits_per_pixel(p.kind) / 8;
    data[0] =
        p.plane[0] + static_cast<ptrdiff_t>(r.top) * p.pitch[0] + static_cast<ptrdiff_t>(r.left) * bytes;
    lines[0] = p.pitch[0];
}

} // namespace

bool is_planar_yuv(pixel_kind k) {
    return k == pixel_kind::yv12 || k == pixel_kind::i420;
}

int bits_per_pixel(pixel_kind k) {
    switch (k) {
        case pixel_kind::rgb32:
            return 32;
        case pixel_kind::rgb24:
            return 24;
        case pixel_kind::rgb565:
        case pixel_kind::rgb555:
        case pixel_kind::yuy2:
        case pixel_kind::uyvy:
        case pixel_kind::yvyu:
            return 16;
        case pixel_kind::yv12:
        case pixel_kind::i420:
            return 12;
        default:
            return 0;
    }
}

// The ratios are source pixels per destination pixel, taken before any edge moves, so the
// destination must not arrive empty. Destination -10..90 from source 0..200 with w = 80 has ratio
// 2 and ends as 0..80 from 20..180. Source shifts are cut to whole pixels. Both rectangles may
// have changed even when the result is false.
bool clip_pair(RECT& d, RECT& s, int w, int h) {
    const double fx = static_cast<double>(s.right - s.left) / (d.right - d.left);
    const double fy = static_cast<double>(s.bottom - s.top) / (d.bottom - d.top);
    if (d.left < 0) {
        s.left += static_cast<LONG>(-d.left * fx);
        d.left = 0;
    }
    if (d.top < 0) {
        s.top += static_cast<LONG>(-d.top * fy);
        d.top = 0;
    }
    if (d.right > w) {
        s.right -= static_cast<LONG>((d.right - w) * fx);
        d.right = w;
    }
    if (d.bottom > h) {
        s.bottom -= static_cast<LONG>((d.bottom - h) * fy);
        d.bottom = h;
    }
    return d.right > d.left && d.bottom > d.top && s.right > s.left && s.bottom > s.top;
}

// The flags are not part of the cache key, so a value that varied between calls would have to join
// it.
int scale_flags() {
    return SWS_FAST_BILINEAR;
}

scaler::~scaler() {
    for (auto& e : cache_)
        sws_freeContext(e.ctx);
}

bool scaler::scale(const picture_view& src, const RECT& sr, const picture_view& dst, const RECT& dr) {
    const int sw = sr.right - sr.left;
    const int sh = sr.bottom - sr.top;
    const int dw = dr.right - dr.left;
    const int dh = dr.bottom - dr.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return false;
    const AVPixelFormat sf = av_format(src.kind);
    const AVPixelFormat df = av_format(dst.kind);
    if (sf == AV_PIX_FMT_NONE || df == AV_PIX_FMT_NONE)
        return false;
    uint8_t* sd[4];
    int sl[4];
    uint8_t* dd[4];
    int dl[4];
    corner(src, sr, sd, sl);
    corner(dst, dr, dd, dl);
    // The same format at the same size needs no conversion.
    if (sf == df && sw == dw && sh == dh && !is_planar_yuv(src.kind)) {
        // Only the rectangle's own bytes are copied, not the pitch: 100 rgb24 pixels are 300
        // bytes. This path covers plane 0 alone and needs neither the lock nor a context.
        const size_t row = static_cast<size_t>(sw) * bits_per_pixel(src.kind) / 8;
        for (int y = 0; y < sh; ++y)
            std::memmove(dd[0] + static_cast<ptrdiff_t>(y) * dl[0], sd[0] + static_cast<ptrdiff_t>(y) * sl[0],
                         row);
        return true;
    }
    // Held until the return, as the context and the scratch picture are in use up to the last
    // copied row.
    std::lock_guard lk(mutex_);
    // Positions and pitches are left out, so a rectangle that merely moves reuses its context.
    const shape key{sw, sh, sf, dw, dh, df};
    entry* e = nullptr;
    for (auto& c : cache_)
        if (c.ctx && c.key == key)
            e = &c;
    if (!e) {
        e = &cache_[0]; // the least recently used (or an empty one) makes room
        for (auto& c : cache_)
            if (!c.ctx || c.used < e->used)
                e = &c;
        sws_freeContext(e->ctx);
        e->key = key;
        // On failure the slot stays without a context; the lookup skips such slots, so the next
        // call tries again.
        e->ctx = sws_getContext(sw, sh, sf, dw, dh, df, scale_flags(), nullptr, nullptr, nullptr);
    }
    if (!e->ctx)
        return false;
    e->used = ++uses_;
    // libswscale writes whole blocks of pixels, past the end of a row narrower than its block: into
    // a rectangle inside a larger picture (a wall tile) that would paint the pixels beside it. It
    // scales into a scratch picture of its own; exactly the rectangle is copied out.
    const bool planar = is_planar_yuv(dst.kind);
    const int planes = planar ? 3 : 1;
    // Bytes per row of each plane. Chroma rounds up, so 5 pixels need 3 samples.
    int widths[3] = {dw * bits_per_pixel(dst.kind) / 8, (dw + 1) / 2, (dw + 1) / 2};
    const int heights[3] = {dh, (dh + 1) / 2, (dh + 1) / 2};
    // The 12 bits per pixel average all three planes; luma alone takes one byte per pixel.
    if (planar)
        widths[0] = dw;
    uint8_t* scratch[4] = {nullptr, nullptr, nullptr, nullptr};
    int scratch_lines[4] = {0, 0, 0, 0};
    size_t total = 0;
    size_t offsets[3] = {0, 0, 0};
    // Each scratch row gets 64 to 127 spare bytes: a width of 100 gives (100 + 127) / 64 * 64 =
    // 192.
    for (int i = 0; i < planes; ++i) {
        // Room for the block past the row, and a whole spare row below.
        scratch_lines[i] = (widths[i] + 127) / 64 * 64;
        offsets[i] = total;
        total += static_cast<size_t>(scratch_lines[i]) * (heights[i] + 1);
    }
    if (scratch_.size() < total)
        scratch_.resize(total);
    // Taken after the resize, which may move the buffer.
    for (int i = 0; i < planes; ++i)
        scratch[i] = scratch_.data() + offsets[i];
    // A short result returns before the copy, leaving the destination untouched.
    if (sws_scale(e->ctx, sd, sl, 0, sh, scratch, scratch_lines) != dh)
        return false;
    for (int i = 0; i < planes; ++i)
        for (int y = 0; y < heights[i]; ++y)
            std::memcpy(dd[i] + static_cast<ptrdiff_t>(y) * dl[i],
                        scratch[i] + static_cast<ptrdiff_t>(y) * scratch_lines[i],
                        static_cast<size_t>(widths[i]));
    return true;
}

} // namespace media::detail
