#pragma once
// An off-screen surface compatible with a window: a memory context with its own bitmap, covering a
// rectangle of the owner's client area.

#include "ui/gdi.h"

class memory_dc {
public:
    memory_dc() = default;
    virtual ~memory_dc() { release(); }
    memory_dc(const memory_dc&) = delete;
    memory_dc& operator=(const memory_dc&) = delete;

    // Makes a surface of the rectangle's size (the window's client area without one); the previous
    // surface goes first. A surface that cannot be made leaves nothing behind. Returns 1.
    int create(HWND window, const RECT* rect = nullptr);
    int release();
    // Copies the whole surface to the context at the rectangle's top-left corner; 0 without a context.
    int blit_to(HDC dc) const;

    HDC dc() const { return memory_; }
    const RECT& rect() const { return rect_; }

private:
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    RECT rect_{};
};
