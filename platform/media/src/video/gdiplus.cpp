/*
 * Offers a small part of GDI+: listing image encoders and saving a 24- or 32-bit DIB through one
 * of them. Callers ask GetImageEncodersSize for a count and a byte size, allocate, pass both to
 * GetImageEncoders and pick a Clsid. A Bitmap copies its header and pixels when constructed and
 * records bad input in m_status, which Save returns before doing anything else. Save turns the
 * class id into a format name and passes the stored pixels to the media layer.
 */
#include "media/gdiplus.h"

#include "media/image_encoder.h"
#include "win/strconv.h"

#include <array>
#include <cstring>

namespace Gdiplus {

const GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

namespace {

struct encoder {
    CLSID clsid;
    const char16_t* mime;
    const char16_t* extensions;
    const char* format; // of the media layer's image files
};

// The encoders' class ids are those the system's encoders carry (557cf40x-...).
constexpr GUID encoder_id(DWORD last) {
    return {0x557cf400 + last, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

// The same table serves the listing and Save, so an id handed out here is found again when saving.
// Each format string must be one that save_dib_image_as accepts.
const std::array<encoder, 5>& encoders() {
    static const std::array<encoder, 5> list{{
        {encoder_id(0), u"image/bmp", u"*.BMP;*.DIB;*.RLE", "bmp"},
        {encoder_id(1), u"image/jpeg", u"*.JPG;*.JPEG;*.JPE;*.JFIF", "jpeg"},
        {encoder_id(2), u"image/gif", u"*.GIF", "gif"},
        {encoder_id(5), u"image/tiff", u"*.TIF;*.TIFF", "tiff"},
        {encoder_id(6), u"image/png", u"*.PNG", "png"},
    }};
    return list;
}

} // namespace

Status GetImageEncodersSize(UINT* count, UINT* size) {
    if (count == nullptr || size == nullptr)
        return InvalidParameter;
    *count = static_cast<UINT>(encoders().size());
    *size = static_cast<UINT>(encoders().size() * sizeof(ImageCodecInfo));
    return Ok;
}

Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* out) {
    // The count must match the table exactly, while a larger size is accepted.
    if (out == nullptr || count != encoders().size() || size < count * sizeof(ImageCodecInfo))
        return InvalidParameter;
    for (UINT i = 0; i < count; ++i) {
        const encoder& e = encoders()[i];
        out[i] = ImageCodecInfo{};
        out[i].Clsid = e.clsid;
        // The strings stay in static literals outside the caller's buffer, which is why the
        // reported size covers the structures alone.
        out[i].FilenameExtension = e.extensions;
        out[i].MimeType = e.mime;
    }
    return Ok;
}

Bitmap::Bitmap(const BITMAPINFO* info, const void* bits) {
    if (info == nullptr || bits == nullptr) {
        m_status = InvalidParameter;
        return;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        height <= 0 || h.biWidth > 32768 || height > 32768) {
        m_status = InvalidParameter;
        return;
    }
    m_header = h;
    const std::size_t stride = static_cast<std::size_t>(((h.biWidth * h.biBitCount + 31) / 32) * 4);
    const auto* b = static_cast<const BYTE*>(bits);
    // The caller's buffer must hold stride times height bytes: 5 by 2 pixels at 24 bits have
    // 16-byte rows, so 32 bytes are copied. Row order is kept as given, and the sign of the stored
    // biHeight tells the writer which way up it is.
    m_bits.assign(b, b + stride * static_cast<std::size_t>(height));
}

UINT Image::GetWidth() const {
    return static_cast<UINT>(m_header.biWidth);
}

UINT Image::GetHeight() const {
    return static_cast<UINT>(m_header.biHeight < 0 ? -m_header.biHeight : m_header.biHeight);
}

Status Image::Save(const WCHAR* path, const CLSID* clsid, const EncoderParameters* parameters) const {
    if (m_status != Ok)
        return m_status;
    if (path == nullptr || clsid == nullptr)
        return InvalidParameter;
    const encoder* found = nullptr;
    for (const encoder& e : encoders())
        if (e.clsid == *clsid)
            found = &e;
    if (found == nullptr)
        return UnknownImageFormat;
    int quality = 75;
    if (parameters != nullptr) {
        // Looks no further than the first parameter; 75 stands unless that is a single long
        // quality value.
        for (UINT i = 0; i < parameters->Count && i < 1; ++i) {
            const EncoderParameter& p = parameters->Parameter[i];
            if (p.Guid == EncoderQuality && p.Type == EncoderParameterValueTypeLong &&
                p.NumberOfValues == 1 && p.Value != nullptr)
                quality = static_cast<int>(*static_cast<const ULONG*>(p.Value));
        }
    }
    const std::u16string name(path, win::wcslen16(path));
    return media::save_dib_image_as(name, found->format, quality, m_header, m_bits.data(), m_bits.size())
               ? Ok
               : Win32Error;
}

} // namespace Gdiplus
