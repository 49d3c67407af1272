#pragma once
// The AVI backup file of the suite, written by the network library's search backup and by the
// viewer's live recorder alike: the 2048-byte header area, the movi chunks of the video, audio and
// text streams, the index (kept in a side file until close), the closing padding to a multiple of
// 512 bytes. The signed trailer comes from md5/file_signature.h.
//
// What was written survives the writer: the header is valid from the start, every chunk goes to the
// file as it is written, and a thread of the writer's own forces what was written to the disk within
// a second, whether more chunks come or not; the folder's entry of a new file reaches the disk when it
// is created. So a kill loses nothing handed to the writer and a power loss at most the last second.
// A file its writer never closed is completed later by recover(); a file a fault ended early is still
// completed by close(). The header says which (file_state), in bytes of its JUNK area a complete file
// leaves zero.

#include "win/windef.h"
#include "xtime/dtime.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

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

namespace avi_backup {

// What the header of a backup file says of it.
enum class file_state {
    complete,    // closed with everything its writer was given
    writing,     // its writer has it open, or never closed it (killed, crashed, power lost)
    ended_early, // closed whole by its writer, but a fault (a full disk, a lost recorder) ended it early
    recovered,  // left unfinished and completed afterwards from the data on disk: no signature vouches for it
    not_backup, // no AVI backup file of this suite (or unreadable)
};

// The state of a file by its first 2048 bytes (fewer: not_backup).
file_state state_of_header(const BYTE* head, std::size_t size);
file_state read_state(const char* path);
// Whether a writer has the file open now (another program still writing it, when it is not ours).
bool being_written(const char* path);
// Whether a file of this state holds less than its writer was asked for.
inline bool is_incomplete(file_state s) {
    return s == file_state::writing || s == file_state::ended_early || s == file_state::recovered;
}

// What a backup file holds, read from its samples: its state and the span of its pictures.
struct file_summary {
    file_state state = file_state::not_backup;
    std::uint32_t pictures = 0; // video samples that carry a frame header
    std::uint64_t first_ms = 0; // GMT time of the first and the last picture, in milliseconds
    std::uint64_t last_ms = 0;
    // The earliest and the latest picture: a recorder's clock set back while it saved puts the last
    // picture before the first.
    std::uint64_t earliest_ms = 0;
    std::uint64_t latest_ms = 0;
    int channel = -1;       // of the first picture
    std::int32_t zone = -1; // the recorder's zone and DST mode the file records
    std::int32_t dst = -1;
    // Pictures that follow each other in the file further apart than the gap summarize was given: the
    // time of the one before and of the one after (GMT milliseconds), in the file's order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
    // The span of recorded time the pictures cover.
    double seconds() const {
        return pictures > 0 && latest_ms >= earliest_ms
                   ? static_cast<double>(latest_ms - earliest_ms) / 1000.0
                   : 0.0;
    }
};
// `gap_ms`: pictures further apart than this are told in `gaps` (0: none are).
file_summary summarize(const char* path, std::uint64_t gap_ms = 0);

// Whether a backup file's index lists every whole sample its data holds, as its writer leaves it: false
// when the index is missing, cut short, or lists other samples than the data holds (a copy that stopped
// short, a damaged disk). Its reader then finds the samples from the data.
bool index_whole(const char* path);

// What completing an unfinished file did.
enum class recovery {
    not_needed, // not an unfinished backup file (complete, ended early, already recovered, or none)
    in_use,     // its writer still has it open
    completed,  // index and header rebuilt from the data on disk, marked recovered
    failed,     // it could not be read or written (the reason is traced)
};

} // namespace avi_backup

class aviBuilder {
public:
    static constexpr std::size_t header_size = 2048;
    static constexpr std::size_t text_sample_size = 512;
    static constexpr std::size_t close_align = 512;
    static constexpr std::size_t riff_align = 2048;
    static constexpr std::size_t max_path = 1023;
    // How soon what was written is forced to the disk, with a header that counts it.
    static constexpr std::chrono::milliseconds sync_period{1000};

    // How close() left the file.
    enum class closed {
        complete,    // whole, with every sample given
        ended_early, // whole and playable with what was written before the fault or the early end
        failed,      // not completed (no file, or not even its header could be written)
    };

    aviBuilder() = default;
    ~aviBuilder();
    aviBuilder(const aviBuilder&) = delete;
    aviBuilder& operator=(const aviBuilder&) = delete;

    // Each returns true on success. A failed write (a full disk) ends the file: later writes refuse,
    // what was written before stays and the close completes it as ended early. A file another
    // writer has open is refused.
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
    // Index, closing padding and header. `ended_early`: the source ended before the file held what
    // was asked for (a lost recorder); the header says so, as after a failed write. On a full disk
    // the last samples give their room to the index. Room for the signed trailer is kept.
    closed close(bool ended_early = false);
    // close() that also signs the file (the trailer of md5/file_signature.h). The header goes on
    // saying the file is being written until the signed trailer is on the disk; only then does it say
    // complete (or ended early). So an end at any moment of the close leaves the file either whole and
    // signed, or unfinished for recover(), never whole but unsigned. A file whose trailer could not be
    // written is left unfinished: failed.
    closed closeSigned(bool ended_early = false);

    // `pairs` times an empty "00dc" followed by an empty "02dc", in one write.
    bool writeEmptyPairs(std::size_t pairs);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    DWORD chunks() const;
    // Video samples that hold a picture (not the empty ones).
    DWORD pictures() const;
    // A write failed (the file ends with what came before it); with the system's error number.
    bool failed() const;
    int error() const;
    // The failed write found the file system full (or the user's quota spent).
    bool diskFull() const;
    // How often what was written has been forced to the disk since the file was opened.
    std::uint64_t syncs() const;
    // Whether the open file is still the one its path names: false once it, or its folder, was
    // removed or moved away (its writes then reach no file anyone finds there).
    bool stillAtPath() const;

    // Completes a file whose writer never closed it: the chunks on disk up to the first one cut
    // short are indexed, the header counts them and says recovered (also when a full disk takes
    // its last samples for the index). Whether it is unfinished is decided under the writer's lock:
    // a file its writer completes meanwhile is left alone. `before_lock` runs between the first look
    // at the header and the lock (a test's moment for a writer to complete the file).
    static avi_backup::recovery recover(const char* path, const std::function<void()>& before_lock = {});

private:
    struct index_entry {
        BYTE id[4];
        DWORD flags, offset, size;
    };
    // One chunk and its index entry; `counter` counts it in its stream.
    bool writeChunk(const char* id, DWORD flags, const BYTE* data, std::size_t length, std::size_t size,
                    DWORD& counter);
    DWORD chunkCount() const { return video_chunks_ + audio_chunks_ + text_chunks_; }
    void buildHeader(BYTE* header, avi_backup::file_state state) const;
    // Writes the header (counting what is written) and forces the file to the disk.
    bool syncHeader();
    // The sync thread: forces what was written to the disk one sync period after it was written.
    void syncLoop();
    void stopSyncing();
    // Chunks were written (lock_ held): the sync thread forces them to the disk a sync period on.
    void markUnsynced();
    // Whether `count` more chunks of `bytes` in all may still be written (lock_ held): the file is
    // open, has not failed, and its 32-bit sizes take them; the first that do not end the file.
    bool fits(std::uint64_t count, std::uint64_t bytes);
    // Writes the parts after the last chunk (lock_ held); a write cut short is cut back off the file,
    // which ends there.
    bool append(std::initializer_list<std::pair<const void*, std::size_t>> parts);
    bool fail(const char* what);
    // The index of the chunks written: the side index, or the chunks on disk when it failed.
    bool readIndex(std::vector<index_entry>& entries);
    bool scanChunks(std::vector<index_entry>& entries);
    // Counters and sizes from a list of chunks (the index after dropping some).
    void recount(const std::vector<index_entry>& entries);
    // Index, padding, trailer room and header at the end of the chunks, dropping the last chunks
    // while the disk has no room for them (a complete file then becomes ended early: `state` says
    // what the file is once done), and the header saying so. `sign`: the signed trailer of the file
    // as it will be is appended too, and the header still says writing (markSigned ends it).
    bool finish(std::vector<index_entry>& entries, avi_backup::file_state& state, bool sign);
    // The trailer signing the file as it is up to `at`, with the header saying `state` in its place.
    bool appendTrailer(std::uint64_t at, avi_backup::file_state state);
    // The header saying `state`, once the signed trailer is on the disk.
    bool markSigned(avi_backup::file_state state);
    closed closeFile(bool ended_early, bool signed_trailer);
    void release();

    // The counters, sizes and failure below are the writer's; the sync thread reads them to build the
    // header it writes, so both change and read them under this lock.
    mutable std::mutex lock_;
    DWORD video_chunks_ = 0;
    DWORD audio_chunks_ = 0;
    DWORD text_chunks_ = 0;
    DWORD pictures_ = 0;
    std::uint64_t data_total_ = 0; // sum of the chunks' size fields
    std::uint64_t audio_total_ = 0;
    std::uint64_t movi_offset_ = 4; // of the next chunk, counted from the "movi" FourCC
    backup_video_format video_{};
    backup_audio_format audio_{};
    std::int32_t zone_ = -1;
    std::int32_t dst_ = -1;
    int fd_ = -1;                // the file, locked against a second writer while open
    std::FILE* index_ = nullptr; // side index, already unlinked: it goes when closed
    bool index_failed_ = false;  // the side index missed an entry: the close reads the chunks instead
    bool failed_ = false;
    int error_ = 0;
    bool full_ = false;     // a further chunk would overflow the 32-bit sizes of the file
    bool unsynced_ = false; // chunks written since the last sync, the first of them at unsynced_since_
    std::chrono::steady_clock::time_point unsynced_since_{};
    std::uint64_t syncs_ = 0;
    bool stop_syncing_ = false;
    std::condition_variable sync_wake_;
    std::thread syncer_;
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
// `padding` empty pairs (the time before it, avi_backup/time_padding.h), "00db" and the text sample;
// another video frame as `padding` empty pairs, "00dc" and an empty "02dc"; an empty frame as one
// empty pair. `sample` is the frame header and payload (the payload alone for audio); which frames
// reach it is the caller's rule.
void write_samples(aviBuilder& avi, BYTE kind, const BYTE* sample, std::size_t length, const char* text,
                   std::size_t text_length, std::uint32_t padding);

} // namespace avi_backup
