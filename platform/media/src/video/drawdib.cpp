/*
 * Draws uncompressed 24- and 32-bit DIBs, scaled, into a device context's pixels. An open handle
 * owns a scaler and is listed in a mutex-guarded set, which is checked before a draw uses the
 * handle. DrawDibDraw resolves the context to a pixel view and hands over to draw_dib_to_pixels,
 * which validates the DIB, describes both sides as picture views, clips and scales.
 */
#include "media/drawdib.h"

#include "pixel_convert.h"

#include <memory>
#include <mutex>
#include <set>

struct HDRAWDIB__ {
    media::detail::scaler scaler;
};

namespace {

std::mutex g_mutex;
std::set<HDRAWDIB> g_open;

bool is_open(HDRAWDIB h) {
    std::lock_guard lk(g_mutex);
    return g_open.count(h) != 0;
}

} // namespace

HDRAWDIB DrawDibOpen() {
    auto h = std::make_unique<HDRAWDIB__>();
    std::lock_guard lk(g_mutex);
    return *g_open.insert(h.release()).first; // freed by DrawDibClose
}

BOOL DrawDibClose(HDRAWDIB hdd) {
    {
        std::lock_guard lk(g_mutex);
        // The erase decides whether there is anything to free: a null or unlisted handle returns
        // FALSE and never reaches the delete.
        if (!g_open.erase(hdd))
            return FALSE;
    }
    delete hdd;
    return TRUE;
}

BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* bi,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT) {
    ui::gdi::dc_pixels_view target{};
    if (!ui::gdi::dc_pixels(hdc, target))
        return FALSE;
    return media::draw_dib_to_pixels(hdd, target, xDst, yDst, dxDst, dyDst, bi, bits, xSrc, ySrc, dxSrc,
                                     dySrc);
}

namespace media {

BOOL draw_dib_to_pixels(HDRAWDIB hdd, const ui::gdi::dc_pixels_view& target, int xDst, int yDst, int dxDst,
                        int dyDst, const BITMAPINFOHEADER* bi, const void* bits, int xSrc, int ySrc,
                        int dxSrc, int dySrc) {
    using namespace media::detail;
    if (!is_open(hdd) || !bi || !bits || !target.bits || bi->biCompression != BI_RGB ||
        (bi->biBitCount != 24 && bi->biBitCount != 32))
        return FALSE;
    const int w = bi->biWidth;
    const int h = bi->biHeight < 0 ? -bi->biHeight : bi->biHeight;
    if (w <= 0 || h <= 0 || dxSrc <= 0 || dySrc <= 0 || dxDst <= 0 || dyDst <= 0)
        return FALSE;
    // The source rectangle must lie wholly inside the DIB, while the destination may reach past
    // the target because it is clipped below.
    if (xSrc < 0 || ySrc < 0 || xSrc + dxSrc > w || ySrc + dySrc > h)
        return FALSE;
    // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, rounded up to 96, so 12
    // bytes.
    const int stride = ((w * bi->biBitCount + 31) / 32) * 4;
    picture_view src;
    src.kind = bi->biBitCount == 32 ? pixel_kind::rgb32 : pixel_kind::rgb24;
    src.width = w;
    src.height = h;
    // A bottom-up DIB is read from its last row upwards.
    auto* base = static_cast<BYTE*>(const_cast<void*>(bits));
    if (bi->biHeight > 0) {
        // With 4 rows of 12 bytes the top row starts at byte 36, and the negative pitch steps back
        // to byte 0.
        src.plane[0] = base + static_cast<ptrdiff_t>(h - 1) * stride;
        src.pitch[0] = -stride;
    } else {
        src.plane[0] = base;
        src.pitch[0] = stride;
    }
    picture_view dst;
    dst.kind = pixel_kind::rgb32;
    dst.width = target.width;
    dst.height = target.height;
    dst.plane[0] = target.bits;
    dst.pitch[0] = target.stride;
    RECT sr{xSrc, ySrc, xSrc + dxSrc, ySrc + dySrc};
    RECT dr{xDst, yDst, xDst + dxDst, yDst + dyDst};
    // Clipped to the context's bitmap; nothing left to draw is no failure.
    if (!clip_pair(dr, sr, target.width, target.height))
        return TRUE;
    return hdd->scaler.scale(src, sr, dst, dr) ? TRUE : FALSE;
}

} // namespace media
