/*
 * Keeps an off-screen bitmap selected into a memory device context and copies it to other
 * contexts. The two handles are made together and dropped together, so a half-made pair is not
 * kept.
 */
#include "skin/memory_dc.h"

int memory_dc::create(HWND window, const RECT* rect) {
    release();
    if (rect)
        rect_ = *rect;
    else
        GetClientRect(window, &rect_);
    HDC screen = GetDC(window);
    bitmap_ = CreateCompatibleBitmap(screen, rect_.right - rect_.left, rect_.bottom - rect_.top);
    memory_ = CreateCompatibleDC(screen);
    if (bitmap_ && memory_)
        old_bitmap_ = SelectObject(memory_, bitmap_);
    ReleaseDC(window, screen);
    if (!bitmap_ || !memory_)
        release();
    return 1;
}

int memory_dc::release() {
    // A bitmap can't be deleted while a context holds it, so the original one is selected back
    // first.
    if (memory_ && old_bitmap_)
        SelectObject(memory_, old_bitmap_);
    if (memory_)
        DeleteDC(memory_);
    if (bitmap_)
        DeleteObject(bitmap_);
    memory_ = nullptr;
    bitmap_ = nullptr;
    old_bitmap_ = nullptr;
    rect_ = RECT{};
    return 1;
}

int memory_dc::blit_to(HDC dc) const {
    if (!dc || !memory_)
        return 0;
    return BitBlt(dc, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, memory_, 0,
                  0, SRCCOPY);
}
