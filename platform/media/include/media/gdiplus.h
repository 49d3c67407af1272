#pragma once
// What the suite uses of GDI+: the installed image encoders by MIME type, a bitmap made from a DIB,
// and saving it through an encoder with a quality parameter, over the media layer's image files.

#include "com/types.h"
#include "ui/gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Gdiplus {

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    Win32Error = 7,
    FileNotFound = 10,
    UnknownImageFormat = 13,
};

struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

constexpr ULONG EncoderParameterValueTypeLong = 4;
extern const GUID EncoderQuality;

struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void* Value;
};

struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];
};

// Number of encoders and the bytes GetImageEncoders needs for them.
Status GetImageEncodersSize(UINT* count, UINT* size);
Status GetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);

class Image {
public:
    virtual ~Image() = default;
    Status Save(const WCHAR* path, const CLSID* encoder, const EncoderParameters* parameters) const;
    Status GetLastStatus() const { return m_status; }
    UINT GetWidth() const;
    UINT GetHeight() const;

protected:
    Image() = default;
    BITMAPINFOHEADER m_header{};
    std::vector<BYTE> m_bits;
    Status m_status = Ok;
};

class Bitmap : public Image {
public:
    // A copy of a 24- or 32-bit DIB; other depths leave the bitmap failed (InvalidParameter).
    Bitmap(const BITMAPINFO* info, const void* bits);
};

} // namespace Gdiplus
