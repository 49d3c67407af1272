#pragma once
// Copies of a device context's area in a memory bitmap, the information block that describes a
// bitmap, and saving a device-independent picture as an image file chosen by its extension.

#include "media/gdiplus.h"
#include "ui/gdi.h"

#include <cstddef>
#include <vector>

// The bitmap information block of a bitmap: header, then the colour table (2^depth entries below
// 24 bits, none at 24, room for one entry at 32).
std::vector<BYTE> bitmap_info_for(const BITMAP& bitmap);

class CMyBitmap {
public:
    CMyBitmap(HDC dc, int width, int height);
    virtual ~CMyBitmap();
    CMyBitmap(const CMyBitmap&) = delete;
    CMyBitmap& operator=(const CMyBitmap&) = delete;

    bool valid() const { return m_bitmap != nullptr; }
    // The bits, 32-bit bitmaps as 24-bit rows padded to 4 bytes. `capacity` bytes at `buffer`.
    bool get_bits(BYTE* buffer, std::size_t capacity) const;
    // Bytes get_bits writes.
    std::size_t bits_size() const;
    std::vector<BYTE> info() const;

protected:
    CMyBitmap() = default;
    void copy(HDC dc, int x, int y, int width, int height);
    void release();

    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

class zuBitmap : public CMyBitmap {
public:
    zuBitmap() = default;
    bool capture(HDC dc, int x, int y, int width, int height);
    // The header and the first colour entry (44 bytes).
    void get_info(BYTE* header44) const;
};

bool find_encoder_clsid(const WCHAR* mime, CLSID& out);
// The extension (any case) picks the encoder: bmp, jpg, jpeg, gif, png, tiff; any other saves
// nothing. True only when the file was written.
bool save_image_by_extension(const Gdiplus::Image& image, ULONG quality, const WCHAR* path);
bool save_dib_as_image(const BITMAPINFO* info, const void* bits, const WCHAR* path);
