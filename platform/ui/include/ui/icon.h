#pragma once
// Icons and bitmaps kept by id, as from resources, and loaded by id.

#include "ui/dialog.h"
#include "ui/gdi.h"
#include "win/window.h"

namespace ui {

// Icon pictures are given in the XPM text form (header, colours, rows; "None" is transparent).
void register_icon(UINT id, const char* const* xpm);
struct icon_registration {
    icon_registration(UINT id, const char* const* xpm) { register_icon(id, xpm); }
};

// Bitmap pictures by id, in the same XPM form; every colour is opaque (a bitmap has no mask).
void register_bitmap(UINT id, const char* const* xpm);
struct bitmap_registration {
    bitmap_registration(UINT id, const char* const* xpm) { register_bitmap(id, xpm); }
};

} // namespace ui

// A shared icon of the registered ones; null (and nothing to free) for an unknown id.
HICON LoadIcon(HINSTANCE hInstance, LPCWSTR lpIconName);

// A new bitmap of a registered picture (the module's own first, then any module's); the caller
// deletes it with DeleteObject. Null for an unknown id.
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCWSTR lpBitmapName);

// Draws an icon with its transparency at a point, at its own size when cx and cy are 0.
constexpr UINT DI_NORMAL = 0x0003;
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
