#pragma once
// The RIFF reader beneath the media layer's AVI file functions and the window layer's animation
// control: headers, formats and the sample index of a file, every size and offset checked against the
// bytes there are. It needs only the kernel layer, so the window layer reads AVI files without the
// media layer; its names stay the media layer's.

#include "win/windef.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FOURCC = DWORD;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) |
           (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}

constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');
constexpr FOURCC streamtypeMIDI = mmioFOURCC('m', 'i', 'd', 's');
constexpr FOURCC streamtypeTEXT = mmioFOURCC('t', 'x', 't', 's');

constexpr DWORD AVIIF_KEYFRAME = 0x00000010;

namespace media {

// Random access to the bytes of a file (or of a buffer, for tests and the fuzz target).
class byte_source {
public:
    virtual ~byte_source() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly n bytes at offset; false when they are not all there.
    virtual bool read(std::uint64_t offset, void* buffer, std::size_t n) const = 0;
};

class memory_source : public byte_source {
public:
    memory_source(const void* data, std::size_t size)
        : m_data(static_cast<const BYTE*>(data)), m_size(size) {}
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void* buffer, std::size_t n) const override;

private:
    const BYTE* m_data;
    std::size_t m_size;
};

struct avi_chunk {
    std::uint64_t offset; // of the chunk's data, after its 8-byte header
    std::uint32_t size;
    bool key;
};

struct avi_stream_header {
    DWORD type = 0;
    DWORD handler = 0;
    DWORD flags = 0;
    WORD priority = 0;
    WORD language = 0;
    DWORD initial_frames = 0;
    DWORD scale = 0;
    DWORD rate = 0;
    DWORD start = 0;
    DWORD length = 0;
    DWORD suggested_buffer = 0;
    DWORD quality = 0;
    DWORD sample_size = 0;
    RECT frame{};
};

struct avi_stream_data {
    avi_stream_header header;
    std::vector<BYTE> format;
    std::string name;
    std::vector<avi_chunk> chunks;
    // For streams with a fixed sample size: the first sample of each chunk, and the total after.
    std::vector<std::int64_t> chunk_first;
    std::vector<std::uint32_t> keys;     // chunk numbers of key frames, ascending
    std::vector<std::uint32_t> nonempty; // chunk numbers of non-empty chunks, ascending
    std::int64_t length = 0;             // in samples
    char id[2] = {'0', '0'};             // stream number as it appears in chunk ids
};

struct avi_main_header {
    DWORD usec_per_frame = 0;
    DWORD max_bytes_per_sec = 0;
    DWORD flags = 0;
    DWORD total_frames = 0;
    DWORD streams = 0;
    DWORD suggested_buffer = 0;
    DWORD width = 0;
    DWORD height = 0;
};

struct avi_contents {
    avi_main_header main;
    std::vector<avi_stream_data> streams;
    std::uint64_t end = 0; // end of the usable data: the RIFF size or the file, whichever is smaller
};

constexpr std::size_t avi_max_streams = 100;
constexpr std::size_t avi_max_format = 65536;

// Reads the structure of an AVI file; false when it is not one or has no usable header. The samples
// are the whole chunks of its movi list: an index that is cut short, damaged or missing costs none.
bool parse_avi(const byte_source& source, avi_contents& out);

} // namespace media
