#pragma once
// DrawDib: a device-independent bitmap stretched onto a device context.

#include "ui/gdi.h"

struct HDRAWDIB__;
using HDRAWDIB = HDRAWDIB__*;

constexpr UINT DDF_BUFFER = 0x0020;

HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB hdd);
// Draws the source rectangle of a 24- or 32-bit DIB (bottom-up for a positive height) over the
// destination rectangle of the context.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst,
                 const BITMAPINFOHEADER* lpbi, const void* lpBits, int xSrc, int ySrc, int dxSrc, int dySrc,
                 UINT flags);

namespace media {

// DrawDibDraw onto the pixels of a context's 32-bit top-down bitmap taken beforehand
// (ui::gdi::dc_pixels): threads that draw into one bitmap side by side take its pixels once,
// under their own lock, rather than each asking the context.
BOOL draw_dib_to_pixels(HDRAWDIB hdd, const ui::gdi::dc_pixels_view& target, int xDst, int yDst, int dxDst,
                        int dyDst, const BITMAPINFOHEADER* lpbi, const void* lpBits, int xSrc, int ySrc,
                        int dxSrc, int dySrc);

} // namespace media
