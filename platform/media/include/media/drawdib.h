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
