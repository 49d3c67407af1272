/*
 * Copies an area of a device context into a memory bitmap, describes and reads out its pixels, and
 * writes pictures to image files through GDI+. copy() builds the memory context and bitmap that
 * info(), bits_size() and get_bits() query later; while there is no bitmap they return an empty
 * block, zero or false. Saving does not depend on the bitmap classes: the path's extension gives a
 * MIME type, and that gives the encoder's CLSID.
 */
#include "bitmap_helpers.h"

#include "win/strconv.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Depth from planes x bits, rounded up to a depth a bitmap can have.
int rounded_depth(const BITMAP& b) {
    // One plane of 15 bits gives 16; anything above 24 gives 32.
    const int bits = b.bmPlanes * b.bmBitsPixel;
    for (int d : {1, 4, 8, 16, 24})
        if (bits <= d)
            return d;
    return 32;
}

// Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, rounded up to 128, so 16 bytes.
// The product is taken in 64 bits so that it cannot overflow a LONG.
std::size_t row_bytes(LONG width, int depth) {
    return static_cast<std::size_t>(((static_cast<std::int64_t>(depth) * width + 31) & ~std::int64_t{31}) /
                                    8);
}

} // namespace

std::vector<BYTE> bitmap_info_for(const BITMAP& b) {
    const int depth = rounded_depth(b);
    // At 8 bits there are 256 entries, so the block is 40 + 1024 = 1064 bytes. The entries stay
    // zero; only the header is filled in.
    const std::size_t colours = depth < 24 ? std::size_t{1} << depth : depth == 32 ? 1 : 0;
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = b.bmWidth;
    h.biHeight = b.bmHeight;
    h.biPlanes = b.bmPlanes;
    h.biBitCount = b.bmBitsPixel;
    h.biCompression = BI_RGB;
    h.biSizeImage =
        static_cast<DWORD>(row_bytes(b.bmWidth, depth) * static_cast<std::size_t>(std::max(b.bmHeight, 0)));
    h.biClrUsed = depth < 24 ? static_cast<DWORD>(colours) : 0;
    h.biClrImportant = 0;
    std::memcpy(block.data(), &h, sizeof h);
    return block;
}

CMyBitmap::CMyBitmap(HDC dc, int width, int height) {
    copy(dc, 0, 0, width, height);
}

CMyBitmap::~CMyBitmap() {
    release();
}

void CMyBitmap::release() {
    // GDI does not delete a bitmap that is still selected into a context, so the former one goes
    // back first.
    if (m_dc != nullptr && m_old != nullptr)
        SelectObject(m_dc, m_old);
    if (m_bitmap != nullptr)
        DeleteObject(m_bitmap);
    if (m_dc != nullptr)
        DeleteDC(m_dc);
    // Cleared so that a later call, from copy() or the destructor, frees nothing twice.
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_old = nullptr;
}

void CMyBitmap::copy(HDC dc, int x, int y, int width, int height) {
    // The former picture goes before the arguments are checked, so a refused size leaves the
    // object empty.
    release();
    if (dc == nullptr || width <= 0 || height <= 0)
        return;
    m_dc = CreateCompatibleDC(dc);
    // Made from the source context: a new memory context holds a monochrome bitmap, and one
    // compatible with it would be monochrome too.
    m_bitmap = m_dc != nullptr ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (m_bitmap == nullptr) {
        release();
        return;
    }
    m_old = SelectObject(m_dc, m_bitmap);
    BitBlt(m_dc, 0, 0, width, height, dc, x, y, SRCCOPY);
}

std::vector<BYTE> CMyBitmap::info() const {
    BITMAP b{};
    if (m_bitmap == nullptr || GetObject(m_bitmap, sizeof b, &b) == 0)
        return {};
    return bitmap_info_for(b);
}

std::size_t CMyBitmap::bits_size() const {
    BITMAP b{};
    if (m_bitmap == nullptr || GetObject(m_bitmap, sizeof b, &b) == 0)
        return 0;
    // A 10 x 10 bitmap at 32 bits is counted at 24: 30 bytes a row, padded to 32, 320 in all.
    const int depth = rounded_depth(b) == 32 ? 24 : rounded_depth(b);
    return row_bytes(b.bmWidth, depth) * static_cast<std::size_t>(b.bmHeight);
}

bool CMyBitmap::get_bits(BYTE* buffer, std::size_t capacity) const {
    BITMAP b{};
    if (m_bitmap == nullptr || buffer == nullptr || GetObject(m_bitmap, sizeof b, &b) == 0)
        return false;
    if (capacity < bits_size())
        return false;
    std::vector<BYTE> block = bitmap_info_for(b);
    // At 24 bits the block is only the 40-byte header, while BITMAPINFO also has one colour entry.
    block.resize(std::max(block.size(), sizeof(BITMAPINFO)));
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    if (rounded_depth(b) == 32)
        info->bmiHeader.biBitCount = 24; // handed out as 24-bit rows
    // GetDIBits returns the number of rows copied, so a partial copy counts as failure.
    return GetDIBits(m_dc, m_bitmap, 0, static_cast<UINT>(b.bmHeight), buffer, info, DIB_RGB_COLORS) ==
           b.bmHeight;
}

bool zuBitmap::capture(HDC dc, int x, int y, int width, int height) {
    copy(dc, x, y, width, height);
    return valid();
}

void zuBitmap::get_info(BYTE* header44) const {
    if (header44 == nullptr)
        return;
    std::vector<BYTE> block = info();
    // Without a bitmap info() is empty and this makes 44 zero bytes; a longer colour table is cut
    // to one entry.
    block.resize(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD), 0);
    std::memcpy(header44, block.data(), 44);
}

bool find_encoder_clsid(const WCHAR* mime, CLSID& out) {
    if (mime == nullptr)
        return false;
    UINT count = 0;
    UINT size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    std::vector<Gdiplus::ImageCodecInfo> list(count);
    if (Gdiplus::GetImageEncoders(count, size, list.data()) != Gdiplus::Ok)
        return false;
    const std::u16string want(mime, win::wcslen16(mime));
    for (const auto& e : list) {
        if (e.MimeType != nullptr && want == std::u16string(e.MimeType, win::wcslen16(e.MimeType))) {
            out = e.Clsid;
            return true;
        }
    }
    return false;
}

bool save_image_by_extension(const Gdiplus::Image& image, ULONG quality, const WCHAR* path) {
    if (path == nullptr)
        return false;
    const std::u16string p(path, win::wcslen16(path));
    // The last dot counts: "a.b.PNG" gives "png". A dot in a folder name leaves a separator in the
    // extension, which matches no format.
    const auto dot = p.rfind(u'.');
    if (dot == std::u16string::npos)
        return false;
    std::u16string ext = p.substr(dot + 1);
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    const char16_t* mime = ext == u"bmp"                     ? u"image/bmp"
                           : ext == u"jpg" || ext == u"jpeg" ? u"image/jpeg"
                           : ext == u"gif"                   ? u"image/gif"
                           : ext == u"png"                   ? u"image/png"
                           : ext == u"tiff"                  ? u"image/tiff"
                                                             : nullptr;
    CLSID clsid{};
    if (mime == nullptr || !find_encoder_clsid(mime, clsid))
        return false;
    Gdiplus::EncoderParameters parameters{};
    parameters.Count = 1;
    parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].NumberOfValues = 1;
    // GDI+ gets a pointer, so the value must live until Save returns; the parameter does.
    parameters.Parameter[0].Value = &quality;
    return image.Save(path, &clsid, &parameters) == Gdiplus::Ok;
}

bool save_dib_as_image(const BITMAPINFO* info, const void* bits, const WCHAR* path) {
    Gdiplus::Bitmap bitmap(info, bits);
    return bitmap.GetLastStatus() == Gdiplus::Ok && save_image_by_extension(bitmap, 100, path);
}
