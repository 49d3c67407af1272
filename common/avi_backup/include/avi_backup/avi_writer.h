#pragma once
// The AVI backup file of the suite, written by the network library's search backup and by the
// viewer's live recorder alike: the 2048-byte header area (filled at close), the movi chunks of
// the video, audio and text streams, the index (kept in a side file until close), the closing
// padding to a multiple of 512 bytes. The signed trailer comes from md5/file_signature.h.

#include "win/windef.h"
#include "xtime/dtime.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct backup_video_format {
    DWORD fourcc = 0;
    WORD rate = 0; // 1/100 frames per second
    WORD width = 0;
    WORD height = 0;
    WORD bit_count = 12;
    DWORD image_size = 0;
};

struct backup_audio_format {
    WORD format_tag = 7; // G.711 mu-law
    WORD channels = 1;
    WORD samples_per_sec = 8000;
    WORD bits_per_sample = 8;
    DWORD bytes_per_sec = 8000;
};

class aviBuilder {
public:
    static constexpr std::size_t header_size = 2048;
    static constexpr std::size_t text_sample_size = 512;
    static constexpr std::size_t close_align = 512;
    static constexpr std::size_t riff_align = 2048;
    static constexpr std::size_t max_path = 1023;

    aviBuilder() = default;
    ~aviBuilder();
    aviBuilder(const aviBuilder&) = delete;
    aviBuilder& operator=(const aviBuilder&) = delete;

    // Each returns true on success. A failed write leaves the builder failed: later writes and
    // the close refuse, so a broken file is never completed.
    bool open(const char* path, const backup_video_format& video, const backup_audio_format& audio,
              std::int32_t zone, std::int32_t dst);
    // The same with a wide path (UTF-16), as the viewer keeps its folders.
    bool open(std::u16string_view path, const backup_video_format& video, const backup_audio_format& audio,
              std::int32_t zone, std::int32_t dst);
    // `length` bytes (frame header and payload); the chunk is padded with zeros to a multiple of
    // 8. Length 0 writes an empty "00dc".
    bool writeVideo(const BYTE* data, std::size_t length, bool key);
    // Mu-law samples; nothing is written for length 0.
    bool writeAudio(const BYTE* data, std::size_t length);
    // A 512-byte text sample; length 0 writes an empty one, more than 511 characters is refused.
    bool writeText(const char* text, std::size_t length);
    bool close();

    bool isOpen() const { return avi_ != nullptr; }
    const std::string& path() const { return path_; }
    DWORD chunks() const { return video_chunks_ + audio_chunks_ + text_chunks_; }

private:
    bool writeChunk(const char* id, DWORD flags, const BYTE* data, std::size_t length, std::size_t size);
    void buildHeader(BYTE* header) const;
    void release();

    DWORD video_chunks_ = 0;
    DWORD audio_chunks_ = 0;
    DWORD text_chunks_ = 0;
    std::uint64_t data_total_ = 0; // sum of the chunks' size fields
    std::uint64_t audio_total_ = 0;
    std::uint64_t movi_offset_ = 4; // of the next chunk, counted from the "movi" FourCC
    backup_video_format video_{};
    backup_audio_format audio_{};
    std::int32_t zone_ = -1;
    std::int32_t dst_ = -1;
    std::FILE* avi_ = nullptr;
    std::FILE* index_ = nullptr; // side index, already unlinked: it goes when closed
    bool failed_ = false;
    bool full_ = false; // a further chunk would overflow the 32-bit sizes of the file
    std::string path_;
};

// The viewer's name for the same writer.
using avi_writer = aviBuilder;

namespace avi_backup {

inline constexpr std::size_t frame_header_size = 24;
// The flags byte of the frame header in video samples: 2 in the sample that opened the file.
inline constexpr std::size_t flags_offset = 2;
inline constexpr BYTE first_sample = 2;

// Frame kinds the writers act on.
inline constexpr BYTE kind_inter = 0;
inline constexpr BYTE kind_key = 1;
inline constexpr BYTE kind_empty = 2;
inline constexpr BYTE kind_audio = 10;

constexpr DWORD fourcc(const char (&id)[5]) {
    return static_cast<DWORD>(static_cast<BYTE>(id[0])) | static_cast<DWORD>(static_cast<BYTE>(id[1])) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(id[2])) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(id[3])) << 24;
}

// Picture size, shown size (for the text sample) and rate (1/100 fps) of a file, by the frame
// header's resolution code of the key frame that opens it. An unknown code has no size and rate
// and keeps the shown size it is given.
struct picture {
    int width, height, shown_width, shown_height, rate;
};
picture picture_of(int resolution, int shown_width, int shown_height);

// The video format of a file of that picture: bit count 12, image size W x H x 2.
backup_video_format video_format(DWORD fourcc, const picture& p);

// The text sample of a key frame: "CH%d, %dx%d, %04d-%02d-%02d %02d:%02d:%02d" of the 1-based
// channel, the shown size and the local date and time of the frame's GMT seconds in the recorder's
// zone, by the time class. Returns the text's length.
std::size_t overlay_text(char (&text)[aviBuilder::text_sample_size], int channel, int shown_width,
                         int shown_height, std::int32_t gmt, const _sDVR_TIMEZONE& zone);

// Writes one frame's samples by its kind: audio as "01wb" and an empty "02dc"; a key frame as
// "00db", the text sample and `padding` empty pairs; another video frame as "00dc", an empty
// "02dc" and `padding` empty pairs; an empty frame as one empty pair. `sample` is the frame
// header and payload (the payload alone for audio); which frames reach it is the caller's rule.
void write_samples(aviBuilder& avi, BYTE kind, const BYTE* sample, std::size_t length, const char* text,
                   std::size_t text_length, int padding);

} // namespace avi_backup
