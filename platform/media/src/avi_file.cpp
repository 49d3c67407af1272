/*
 * Reads AVI files through the AVIFile calls; opening for writing is refused. AVIFileOpenW wraps a
 * descriptor in a byte source, and open_avi_source parses it into the tables that the info, search
 * and time calls answer from, while AVIStreamRead goes back to the source for sample data. A
 * stream handle is an index into its file's tables and holds a reference on that file, so a file
 * outlives the streams taken from it. Callers count samples from the stream's start value, the
 * tables count from zero, and the calls convert between the two.
 */
#include "media/avi_file.h"

#include "riff/avi_riff.h"
#include "win/regular_file.h"
#include "win/strconv.h"
#include "win/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace media {
namespace {

// Owns the descriptor and closes it on destruction, which is why it cannot be copied.
class file_source : public byte_source {
public:
    // The size is taken once. If fstat fails it is 0, and then a read of one byte or more is
    // refused.
    explicit file_source(int fd) : m_fd(fd) {
        struct stat st {};
        m_size = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    ~file_source() override { ::close(m_fd); }
    file_source(const file_source&) = delete;
    file_source& operator=(const file_source&) = delete;

    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void* buffer, std::size_t n) const override {
        // Written as a subtraction because offset + n could wrap: with size 100, offset 90 and n
        // 20, the 10 bytes left are fewer than 20 and the read is refused.
        if (offset > m_size || m_size - offset < n)
            return false;
        return win::read_at(m_fd, offset, buffer, n);
    }

private:
    int m_fd;
    std::uint64_t m_size = 0;
};

// Copies up to 63 characters and then the terminator. It works byte by byte, so a character of two
// UTF-8 bytes becomes two question marks.
void copy_name(const std::string& in, WCHAR (&out)[64]) {
    std::size_t n = 0;
    for (; n < in.size() && n < 63; ++n)
        out[n] = static_cast<WCHAR>(static_cast<unsigned char>(in[n]) < 0x80 ? in[n] : '?');
    out[n] = 0;
}

} // namespace

// Keeps the source beside the parsed contents because the contents hold chunk positions, and
// sample data is fetched from the source later. The count starts at one for whoever opened the
// file.
class avi_file {
public:
    std::atomic<ULONG> refs{1};
    std::unique_ptr<byte_source> source;
    avi_contents contents;
};

// Has no destructor to give the file reference back; AVIStreamRelease does that, so a stream must
// end there.
class avi_stream {
public:
    std::atomic<ULONG> refs{1};
    avi_file* file = nullptr;
    std::size_t index = 0;
    const avi_stream_data& data() const { return file->contents.streams[index]; }
};

} // namespace media

using media::avi_file;
using media::avi_stream;

// Takes over the source whether or not it succeeds: on failure the source is destroyed here, and
// *file stays null.
LONG media::open_avi_source(std::unique_ptr<byte_source> source, avi_file** file) {
    if (file == nullptr || source == nullptr)
        return AVIERR_BADPARAM;
    *file = nullptr;
    try {
        auto f = std::make_unique<avi_file>();
        f->source = std::move(source);
        if (!parse_avi(*f->source, f->contents))
            return AVIERR_BADFORMAT;
        *file = f.release(); // owned by the caller until AVIFileRelease
        return AVIERR_OK;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    } catch (...) {
        return AVIERR_INTERNAL;
    }
}

// There is no global state to set up or tear down, so the other calls do not depend on this pair.
void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpenW(PAVIFILE* file, LPCWSTR path, UINT mode, const void*) {
    if (file == nullptr)
        return AVIERR_BADPARAM;
    *file = nullptr;
    if (path == nullptr)
        return AVIERR_BADPARAM;
    // Refused before the path is touched, so a write or create request cannot alter a file.
    if ((mode & (OF_WRITE | OF_READWRITE | OF_CREATE)) != 0)
        return AVIERR_READONLY;
    try {
        // A Linux file name is bytes: those of a name that is not UTF-8 come as they were given.
        const std::string name = win::file_name_to_bytes(std::u16string_view(path, win::wcslen16(path)));
        // Only a regular file: the open never waits on a FIFO or a device.
        win::unique_fd fd;
        if (win::open_regular_file(name.c_str(), O_RDONLY, fd) != win::file_open::ok)
            return AVIERR_FILEOPEN;
        // The descriptor passes from fd to file_source, which closes it when the file object goes,
        // or at once if parsing fails.
        HRESULT hr = media::open_avi_source(std::make_unique<media::file_source>(fd.release()), file);
        if (hr != AVIERR_OK)
            win::trace("avi: %s is not a usable AVI file\n", name.c_str());
        return hr;
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    } catch (...) {
        return AVIERR_INTERNAL;
    }
}

ULONG AVIFileAddRef(PAVIFILE file) {
    return file != nullptr ? ++file->refs : 0;
}

// At zero the file object goes, and its source closes the descriptor. Streams hold references of
// their own, so the caller may release the file first and keep reading from them.
ULONG AVIFileRelease(PAVIFILE file) {
    if (file == nullptr)
        return 0;
    ULONG left = --file->refs;
    if (left == 0)
        delete file;
    return left;
}

HRESULT AVIFileInfoW(PAVIFILE file, AVIFILEINFOW* info, LONG size) {
    if (file == nullptr || info == nullptr || size < 0)
        return AVIERR_BADPARAM;
    // Filled in a local first, so the caller's structure can be shorter than the full one.
    AVIFILEINFOW fi{};
    const media::avi_contents& c = file->contents;
    fi.dwMaxBytesPerSec = c.main.max_bytes_per_sec;
    fi.dwFlags = c.main.flags;
    fi.dwCaps = AVIFILECAPS_CANREAD;
    fi.dwStreams = static_cast<DWORD>(c.streams.size());
    fi.dwSuggestedBufferSize = c.main.suggested_buffer;
    fi.dwWidth = c.main.width;
    fi.dwHeight = c.main.height;
    // The file's time base and length are those of its first video stream (else its first stream).
    const media::avi_stream_data* lead = &c.streams.front();
    for (const media::avi_stream_data& s : c.streams) {
        if (s.header.type == streamtypeVIDEO) {
            lead = &s;
            break;
        }
    }
    fi.dwScale = lead->header.scale;
    fi.dwRate = lead->header.rate;
    fi.dwLength = static_cast<DWORD>(lead->length);
    media::copy_name("AVI", fi.szFileType);
    // Writes no more than size bytes: a caller passing 16 gets the first 16 bytes, and 0 writes
    // nothing.
    std::memcpy(info, &fi, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof fi));
    return AVIERR_OK;
}

// Index counts among the streams of the wanted type, or among all of them when type is 0. With
// video, audio, audio, asking for audio at index 1 passes over the first audio stream and returns
// the third stream.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index) {
    if (stream == nullptr)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (file == nullptr || index < 0)
        return AVIERR_BADPARAM;
    LONG seen = 0;
    const auto& streams = file->contents.streams;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (type != 0 && streams[i].header.type != type)
            continue;
        if (seen++ != index)
            continue;
        auto* s = new (std::nothrow) avi_stream; // owned by the caller until AVIStreamRelease
        if (s == nullptr)
            return AVIERR_MEMORY;
        s->file = file;
        s->index = i;
        // The stream's own hold on the file, given back in AVIStreamRelease.
        AVIFileAddRef(file);
        *stream = s;
        return AVIERR_OK;
    }
    return AVIERR_NODATA;
}

HRESULT AVIStreamInfoW(PAVISTREAM stream, AVISTREAMINFOW* info, LONG size) {
    if (stream == nullptr || info == nullptr || size < 0)
        return AVIERR_BADPARAM;
    const media::avi_stream_data& s = stream->data();
    AVISTREAMINFOW si{};
    si.fccType = s.header.type;
    si.fccHandler = s.header.handler;
    si.dwFlags = s.header.flags;
    si.wPriority = s.header.priority;
    si.wLanguage = s.header.language;
    si.dwScale = s.header.scale;
    si.dwRate = s.header.rate;
    si.dwStart = s.header.start;
    si.dwLength = static_cast<DWORD>(s.length);
    si.dwInitialFrames = s.header.initial_frames;
    si.dwSuggestedBufferSize = s.header.suggested_buffer;
    si.dwQuality = s.header.quality;
    si.dwSampleSize = s.header.sample_size;
    si.rcFrame = s.header.frame;
    media::copy_name(s.name, si.szName);
    std::memcpy(info, &si, std::min<std::size_t>(static_cast<std::size_t>(size), sizeof si));
    return AVIERR_OK;
}

// A stream has one format, so the position is ignored. On entry *size is the room in the buffer,
// on return the format's full size; a null format pointer asks for the size alone, and a short
// buffer gets the leading bytes.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG, LPVOID format, LONG* size) {
    if (stream == nullptr || size == nullptr)
        return AVIERR_BADPARAM;
    const std::vector<BYTE>& f = stream->data().format;
    std::size_t n = *size > 0 ? std::min<std::size_t>(static_cast<std::size_t>(*size), f.size()) : 0;
    if (format != nullptr && n > 0)
        std::memcpy(format, f.data(), n);
    *size = static_cast<LONG>(f.size());
    return AVIERR_OK;
}

namespace {

// Reads a chunk's data after checking that its header still names the stream and the size.
bool read_chunk_data(const avi_stream& stream, const media::avi_chunk& c, std::uint64_t skip, void* buffer,
                     std::size_t n) {
    const media::byte_source& src = *stream.file->source;
    BYTE h[8];
    // The chunk's offset is that of its data, and the 8 header bytes lie just before it. A smaller
    // offset would wrap below zero in the subtraction.
    if (c.offset < 8 || !src.read(c.offset - 8, h, 8))
        return false;
    const media::avi_stream_data& s = stream.data();
    // The size is stored low byte first. The top byte is widened before the shift, since shifting
    // it as an int could reach the sign bit.
    DWORD size = static_cast<DWORD>(h[4] | (h[5] << 8) | (h[6] << 16)) | (static_cast<DWORD>(h[7]) << 24);
    // The first two characters of the id carry the stream number; the last two, which tell the
    // kind of data, are not compared.
    if (static_cast<char>(h[0]) != s.id[0] || static_cast<char>(h[1]) != s.id[1] || size != c.size)
        return false;
    return n == 0 || src.read(c.offset + skip, buffer, n);
}

} // namespace

// Reads in one of two ways. With sample_size 0 a chunk is one sample, and one is returned per call
// however many were asked for; otherwise samples have a fixed size, and a read may run over
// several chunks. A null buffer asks for the sizes and reads nothing.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
                      LONG* bytes, LONG* samplesRead) {
    if (bytes != nullptr)
        *bytes = 0;
    if (samplesRead != nullptr)
        *samplesRead = 0;
    if (stream == nullptr || bufferSize < 0)
        return AVIERR_BADPARAM;
    const media::avi_stream_data& s = stream->data();
    // Done in 64 bits, so that taking the start value away cannot wrap.
    std::int64_t pos = static_cast<std::int64_t>(start) - s.header.start;
    if (pos < 0 || pos >= s.length)
        return AVIERR_NODATA;

    if (s.header.sample_size == 0) {
        const media::avi_chunk& c = s.chunks[static_cast<std::size_t>(pos)];
        // Set before the buffer is looked at, so a caller with no buffer, or one that is too
        // small, still learns how much room the sample needs.
        if (bytes != nullptr)
            *bytes = static_cast<LONG>(std::min<DWORD>(c.size, 0x7FFFFFFF));
        if (samplesRead != nullptr)
            *samplesRead = 1;
        if (buffer == nullptr)
            return AVIERR_OK;
        if (c.size > static_cast<DWORD>(bufferSize))
            return AVIERR_BUFFERTOOSMALL;
        return read_chunk_data(*stream, c, 0, buffer, c.size) ? AVIERR_OK : AVIERR_FILEREAD;
    }

    // Fixed-size samples: as many as asked for, fit the buffer and remain, across chunks.
    const std::int64_t ss = s.header.sample_size;
    // With 4-byte samples, length 1000, pos 990, 50 asked for and a 30-byte buffer, want goes from
    // 10 through min(10, 50) = 10 to 30 / 4 = 7. A negative samples value sets no limit of its
    // own.
    std::int64_t want = s.length - pos;
    if (samples >= 0)
        want = std::min<std::int64_t>(want, samples);
    if (buffer != nullptr)
        want = std::min<std::int64_t>(want, bufferSize / ss);
    // Nothing to read is an error when the buffer cannot hold one sample; asking for zero samples
    // otherwise succeeds with zero counts.
    if (want <= 0)
        return buffer != nullptr && bufferSize < ss ? AVIERR_BUFFERTOOSMALL : AVIERR_OK;
    if (buffer == nullptr) {
        if (bytes != nullptr)
            *bytes = static_cast<LONG>(want * ss);
        if (samplesRead != nullptr)
            *samplesRead = static_cast<LONG>(want);
        return AVIERR_OK;
    }
    // chunk_first holds the first sample of each chunk and then an end entry, left out of the
    // search. The chunk wanted is the one before the first that starts after pos. With {0, 100,
    // 100, 250} and pos 100 the search stops at index 3, giving chunk 2 and passing over the empty
    // chunk 1.
    auto it = std::upper_bound(s.chunk_first.begin(), s.chunk_first.end() - 1, pos);
    std::size_t chunk = static_cast<std::size_t>(it - s.chunk_first.begin()) - 1;
    auto* out = static_cast<BYTE*>(buffer);
    std::int64_t done = 0;
    while (done < want && chunk < s.chunks.size()) {
        // Nonzero in the first chunk alone; later chunks are read from their beginning. With the
        // table above and pos 120, in_chunk is 20 and avail is 130.
        std::int64_t in_chunk = pos + done - s.chunk_first[chunk];
        std::int64_t avail = s.chunk_first[chunk + 1] - s.chunk_first[chunk] - in_chunk;
        std::int64_t n = std::min(avail, want - done);
        // An empty chunk is stepped over without a read. On a failure both counts stay 0, even if
        // earlier chunks have already been copied into the buffer.
        if (n > 0 && !read_chunk_data(*stream, s.chunks[chunk], static_cast<std::uint64_t>(in_chunk * ss),
                                      out + done * ss, static_cast<std::size_t>(n * ss)))
            return AVIERR_FILEREAD;
        done += std::max<std::int64_t>(n, 0);
        ++chunk;
    }
    if (bytes != nullptr)
        *bytes = static_cast<LONG>(done * ss);
    if (samplesRead != nullptr)
        *samplesRead = static_cast<LONG>(done);
    return AVIERR_OK;
}

// Finds the nearest key sample, nonempty sample or format change at or beyond pos in the given
// direction. The result is in the caller's numbering, and -1 means there is none.
LONG AVIStreamFindSample(PAVISTREAM stream, LONG pos, LONG flags) {
    if (stream == nullptr)
        return -1;
    const media::avi_stream_data& s = stream->data();
    const std::int64_t first = s.header.start;
    if (s.length == 0)
        return -1;
    std::int64_t p = pos - first;
    LONG dir = flags & FIND_DIR;
    // Starting from the beginning implies a forward search, whatever direction was given with it.
    if (dir & FIND_FROM_START) {
        p = 0;
        dir = FIND_NEXT;
    }
    const bool next = dir == FIND_NEXT;
    // A search that begins past the end it is heading for finds nothing. One that begins outside
    // the opposite end is pulled in by the clamp: with length 100, backward from 150 starts at 99
    // and forward from -5 starts at 0.
    if (next && p >= s.length)
        return -1;
    if (!next && p < 0)
        return -1;
    p = std::clamp<std::int64_t>(p, 0, s.length - 1);

    // The single format begins at the first sample, so a forward search finds it from there alone,
    // and a backward one from anywhere in the stream.
    if (s.header.sample_size > 0 || (flags & FIND_FORMAT) != 0) {
        // Every fixed-size sample is a key sample; the format never changes.
        if (flags & FIND_FORMAT)
            return next ? (p == 0 ? static_cast<LONG>(first) : -1) : static_cast<LONG>(first);
        return static_cast<LONG>(first + p);
    }
    // Both lists must be in ascending order for the binary searches below. Without FIND_ANY the
    // key samples are searched.
    const std::vector<std::uint32_t>& list = (flags & FIND_ANY) ? s.nonempty : s.keys;
    auto target = static_cast<std::uint32_t>(p);
    if (next) {
        // The first entry not below the target, so a match may be the target itself: with keys {0,
        // 15, 30}, 15 gives 15 and 16 gives 30.
        auto it = std::lower_bound(list.begin(), list.end(), target);
        return it == list.end() ? -1 : static_cast<LONG>(first + *it);
    }
    // The entry before the first one above the target: with the same keys, 16 and 15 both give 15,
    // and 40 gives 30.
    auto it = std::upper_bound(list.begin(), list.end(), target);
    return it == list.begin() ? -1 : static_cast<LONG>(first + *(it - 1));
}

LONG AVIStreamStart(PAVISTREAM stream) {
    return stream != nullptr ? static_cast<LONG>(stream->data().header.start) : -1;
}

LONG AVIStreamLength(PAVISTREAM stream) {
    return stream != nullptr ? static_cast<LONG>(stream->data().length) : -1;
}

LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample) {
    if (stream == nullptr)
        return -1;
    const media::avi_stream_data& s = stream->data();
    if (s.header.rate == 0 || s.header.scale == 0)
        return -1;
    // The position just past the last sample is allowed, so the stream's end time can be asked
    // for.
    std::int64_t n = std::clamp<std::int64_t>(sample, 0, s.header.start + s.length);
    // 128-bit: sample count, scale and the factor 1000 together can pass 64 bits.
    unsigned __int128 num = static_cast<unsigned __int128>(n) * s.header.scale * 1000u;
    // Rounds up so that AVIStreamTimeToSample, which rounds down, returns the same sample. At rate
    // 30 and scale 1, sample 1 gives 1029 / 30 = 34 ms, and 34 ms gives 1020 / 1000 = 1; 33 ms
    // would give 0.
    unsigned __int128 ms = (num + s.header.rate - 1) / s.header.rate;
    return static_cast<LONG>(ms < 0x7FFFFFFF ? static_cast<std::uint64_t>(ms) : 0x7FFFFFFFu);
}

LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG time) {
    if (stream == nullptr || time < 0)
        return -1;
    const media::avi_stream_data& s = stream->data();
    if (s.header.rate == 0 || s.header.scale == 0)
        return -1;
    std::uint64_t n = static_cast<std::uint64_t>(time) * s.header.rate /
                      (static_cast<std::uint64_t>(s.header.scale) * 1000u);
    // Times beyond the end give the position just past the last sample.
    return static_cast<LONG>(
        std::min<std::uint64_t>(n, static_cast<std::uint64_t>(s.header.start + s.length)));
}

ULONG AVIStreamAddRef(PAVISTREAM stream) {
    return stream != nullptr ? ++stream->refs : 0;
}

ULONG AVIStreamRelease(PAVISTREAM stream) {
    if (stream == nullptr)
        return 0;
    ULONG left = --stream->refs;
    if (left == 0) {
        // Must come before the delete, as the file pointer is read from the stream. This may be
        // the last reference and free the file too.
        AVIFileRelease(stream->file);
        delete stream;
    }
    return left;
}
