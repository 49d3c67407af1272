#pragma once
// AVI file read functions with the interface the suite was written against: open a file, list
// its streams, read formats and samples, find key frames and convert between samples and time.
// Only reading is supported.

#include "riff/avi_riff.h" // FOURCC, the stream types and the index flags
#include "win/windef.h"

#include <cstdint>
#include <memory>

using HRESULT = LONG;

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
constexpr UINT OF_CREATE = 0x1000;

constexpr LONG FIND_DIR = 0x0000000F;
constexpr LONG FIND_NEXT = 0x00000001;
constexpr LONG FIND_PREV = 0x00000004;
constexpr LONG FIND_FROM_START = 0x00000008;
constexpr LONG FIND_TYPE = 0x000000F0;
constexpr LONG FIND_KEY = 0x00000010;
constexpr LONG FIND_ANY = 0x00000020;
constexpr LONG FIND_FORMAT = 0x00000040;
constexpr LONG FIND_RET = 0x0000F000;
constexpr LONG FIND_POS = 0x00000000;
constexpr LONG FIND_LENGTH = 0x00001000;
constexpr LONG FIND_OFFSET = 0x00002000;
constexpr LONG FIND_SIZE = 0x00003000;
constexpr LONG FIND_INDEX = 0x00004000;

constexpr LONG AVISTREAMREAD_CONVENIENT = -1;

constexpr DWORD AVIFILECAPS_CANREAD = 0x00000001;
constexpr DWORD AVIFILEINFO_HASINDEX = 0x00000010;
constexpr DWORD AVIFILEINFO_ISINTERLEAVED = 0x00000100;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT make_avierr(int code) {
    return static_cast<HRESULT>(0x80040000u + 0x4000u + static_cast<DWORD>(code));
}
constexpr HRESULT AVIERR_UNSUPPORTED = make_avierr(101);
constexpr HRESULT AVIERR_BADFORMAT = make_avierr(102);
constexpr HRESULT AVIERR_MEMORY = make_avierr(103);
constexpr HRESULT AVIERR_INTERNAL = make_avierr(104);
constexpr HRESULT AVIERR_BADFLAGS = make_avierr(105);
constexpr HRESULT AVIERR_BADPARAM = make_avierr(106);
constexpr HRESULT AVIERR_BADSIZE = make_avierr(107);
constexpr HRESULT AVIERR_BADHANDLE = make_avierr(108);
constexpr HRESULT AVIERR_FILEREAD = make_avierr(109);
constexpr HRESULT AVIERR_FILEOPEN = make_avierr(111);
constexpr HRESULT AVIERR_READONLY = make_avierr(114);
constexpr HRESULT AVIERR_NODATA = make_avierr(115);
constexpr HRESULT AVIERR_BUFFERTOOSMALL = make_avierr(116);

struct AVIFILEINFOW {
    DWORD dwMaxBytesPerSec;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwStreams;
    DWORD dwSuggestedBufferSize;
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwLength;
    DWORD dwEditCount;
    WCHAR szFileType[64];
};

struct AVISTREAMINFOW {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    WCHAR szName[64];
};

namespace media {
class avi_file;
class avi_stream;
// AVIFileOpenW on bytes from any source (an HRESULT of the AVI file functions).
LONG open_avi_source(std::unique_ptr<byte_source> source, avi_file** file);
} // namespace media
using PAVIFILE = media::avi_file*;
using PAVISTREAM = media::avi_stream*;

void AVIFileInit();
void AVIFileExit();
// Opens a file for reading; a stream keeps its file alive until the stream is released.
HRESULT AVIFileOpenW(PAVIFILE* file, LPCWSTR path, UINT mode, const void* handler);
ULONG AVIFileAddRef(PAVIFILE file);
ULONG AVIFileRelease(PAVIFILE file);
HRESULT AVIFileInfoW(PAVIFILE file, AVIFILEINFOW* info, LONG size);
// Stream number `index` of type `type` (0: of any type).
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);

HRESULT AVIStreamInfoW(PAVISTREAM stream, AVISTREAMINFOW* info, LONG size);
// Copies at most *size bytes of the format; *size becomes the format's full size.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG pos, LPVOID format, LONG* size);
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
                      LONG* bytes, LONG* samplesRead);
LONG AVIStreamFindSample(PAVISTREAM stream, LONG pos, LONG flags);
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Milliseconds at which a sample starts (rounded up, so the time falls inside the sample).
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
// The sample that holds a time in milliseconds.
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG time);
ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
