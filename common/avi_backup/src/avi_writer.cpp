/*
 * Writes, closes, checks and repairs AVI backup files that hold a video, an audio and a text
 * stream. Opening locks the file, writes a fixed-size header marked as being written and starts a
 * thread that keeps that header current on disk. Samples are appended at a position worked out
 * from counters shared with that thread under a mutex, and their index entries go to a side file.
 * Closing joins the thread, then adds index, padding and an optional signed trailer and sets the
 * final state. After a crash, recovery rebuilds the index from the chunks and runs the same
 * finishing step.
 */
#include "avi_backup/avi_writer.h"

#include "md5/file_signature.h"
#include "win/regular_file.h"
#include "win/strconv.h"
#include "win/trace.h"
#include "xtime/zuXTime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr DWORD index_keyframe = 0x10;
// Main header flags: has index, interleaved, trust chunk types.
constexpr DWORD avi_flags = 0x910;
constexpr DWORD max_bytes_per_sec = 262144;
constexpr DWORD video_buffer_size = 163224;
constexpr DWORD quality = 10000;
constexpr char builder_name[] = "DVR system AVI builder on DSP.";

// Offsets of the fixed header area.
constexpr std::size_t hdrl_at = 12;
// Each offset is the one before plus the bytes between: avih takes 8 + 56 bytes, so 24 + 64 = 88
// for the video list; its 12-byte list head and the 72-byte strh put strf at 172. Changing one
// block's size moves every later offset and the list sizes in buildHeader.
constexpr std::size_t avih_at = 24;
constexpr std::size_t video_strl_at = 88;
constexpr std::size_t video_strf_at = 172;
constexpr std::size_t audio_strl_at = 228;
constexpr std::size_t audio_strf_at = 312;
constexpr std::size_t text_strl_at = 338;
constexpr std::size_t text_strf_at = 422;
constexpr std::size_t junk_at = 434;
constexpr std::size_t movi_at = 2036;

// Stored byte by byte, low byte first, so neither the host's byte order nor alignment matters;
// several blocks start at offsets such as 338 that are not multiples of four.
void put32(BYTE* p, std::size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) {
        p[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    }
}
void put16(BYTE* p, std::size_t at, WORD v) {
    p[at] = static_cast<BYTE>(v);
    p[at + 1] = static_cast<BYTE>(v >> 8);
}
void put_id(BYTE* p, std::size_t at, const char* id) {
    std::memcpy(p + at, id, 4);
}

// "LIST" with its size and list type.
void put_list(BYTE* p, std::size_t at, DWORD size, const char* type) {
    put_id(p, at, "LIST");
    put32(p, at + 4, size);
    put_id(p, at + 8, type);
}

// The strh values that differ between the three streams. A stream runs at rate / scale units a
// second, so 2500 over 100 is 25 pictures a second; sample_size is 0 where chunks vary in size and
// 1 where length counts bytes.
struct stream_header {
    const char* type;
    const char* handler; // or null
    DWORD scale, rate, length, buffer, sample_size;
    std::int32_t right, bottom;
};

// "strh" with its 64-byte header; the frame rectangle is four 32-bit values.
void put_strh(BYTE* p, std::size_t at, const stream_header& h) {
    // Only the fields with a value are stored. The others, left and top of the rectangle among
    // them, stay zero because buildHeader clears the whole header first.
    put_id(p, at, "strh");
    put32(p, at + 4, 64);
    std::size_t b = at + 8;
    put_id(p, b, h.type);
    if (h.handler != nullptr) {
        put_id(p, b + 4, h.handler);
    }
    put32(p, b + 20, h.scale);
    put32(p, b + 24, h.rate);
    put32(p, b + 32, h.length);
    put32(p, b + 36, h.buffer);
    put32(p, b + 40, quality);
    put32(p, b + 44, h.sample_size);
    put32(p, b + 56, static_cast<DWORD>(h.right));
    put32(p, b + 60, static_cast<DWORD>(h.bottom));
}

// The state mark: a word in the JUNK area after the builder's name, below offset 512 (whose bytes
// decide the signature's word order). A complete file keeps these bytes zero.
constexpr std::size_t state_at = 480;
// The longest mark has 11 characters, so zero bytes always follow it within these 16, and 480 + 16
// = 496 stays below 512.
constexpr std::size_t state_size = 16;
constexpr char state_writing[] = "WRITING";
constexpr char state_ended_early[] = "ENDED EARLY";
constexpr char state_recovered[] = "RECOVERED";

DWORD get32(const BYTE* p, std::size_t at) {
    return static_cast<DWORD>(p[at]) | static_cast<DWORD>(p[at + 1]) << 8 |
           static_cast<DWORD>(p[at + 2]) << 16 | static_cast<DWORD>(p[at + 3]) << 24;
}
WORD get16(const BYTE* p, std::size_t at) {
    return static_cast<WORD>(p[at] | p[at + 1] << 8);
}

bool id_is(const BYTE* p, std::size_t at, const char* id) {
    return std::memcmp(p + at, id, 4) == 0;
}

// Writes every byte of the buffers at `offset`, however the system splits the write.
bool write_at(int fd, std::uint64_t offset,
              std::initializer_list<std::pair<const void*, std::size_t>> parts) {
    // The parts land one behind the other, as offset moves on with each write. A part of length 0
    // is skipped without touching its pointer, which is how an empty sample may pass null data.
    for (auto [data, n] : parts) {
        const auto* p = static_cast<const BYTE*>(data);
        while (n > 0) {
            const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write of zero bytes sets no errno, and callers report and judge the failure by
                // errno, so it gets a value here.
                if (w == 0)
                    errno = EIO;
                return false;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
            offset += static_cast<std::uint64_t>(w);
        }
    }
    return true;
}

bool sync_file(int fd) {
    return ::fdatasync(fd) == 0 || errno == EINVAL; // a file system that cannot sync has nothing to lose
}

// A used-up quota and the file size limit count as a full disk too: finish answers each of them by
// giving up samples to make the file smaller.
bool disk_is_full(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// The first two characters are the stream number: 00 video, 01 audio, 02 text. Since idx1 and JUNK
// are not in this set, a walk over the chunks stops by itself at the index.
bool known_chunk(const BYTE* id) {
    return std::memcmp(id, "00db", 4) == 0 || std::memcmp(id, "00dc", 4) == 0 ||
           std::memcmp(id, "01wb", 4) == 0 || std::memcmp(id, "02dc", 4) == 0;
}

// The index flags the writer gives a chunk: key frames, audio and non-empty texts are key samples.
DWORD flags_of(const BYTE* id, DWORD size) {
    if (std::memcmp(id, "00db", 4) == 0 || std::memcmp(id, "01wb", 4) == 0)
        return index_keyframe;
    if (std::memcmp(id, "02dc", 4) == 0 && size > 0)
        return index_keyframe;
    return 0;
}

// Calls fn(offset, id, size) for each whole chunk of the writer's kinds from the end of the header on,
// up to the first that is cut short or of another kind (the index, or bytes a crash left).
template <class F> void walk_chunks(int fd, std::uint64_t end, F fn) {
    std::uint64_t pos = aviBuilder::header_size;
    BYTE head[8];
    while (pos + 8 <= end && win::read_at(fd, pos, head, sizeof head) && known_chunk(head)) {
        const DWORD size = get32(head, 4);
        // The loop condition guarantees pos + 8 <= end, so the subtraction cannot wrap. The second
        // test keeps chunk offsets within the 32 bits of an index entry, which the callers rely on
        // when they narrow them to DWORD.
        if (size > end - pos - 8 || pos - movi_at + size > 0xFFFFFFF0ull || !fn(pos, head, size))
            break;
        // The next head follows the payload directly, which is the same layout that append uses to
        // place a chunk.
        pos += 8 + size;
    }
}

} // namespace

namespace avi_backup {

// Checks the fixed positions of the lists as well as RIFF and AVI, so an AVI file with another
// header layout is not taken for a backup. The size test comes first, because the later reads go
// as far as movi_at + 12.
file_state state_of_header(const BYTE* h, std::size_t size) {
    if (h == nullptr || size < aviBuilder::header_size || !id_is(h, 0, "RIFF") || !id_is(h, 8, "AVI ") ||
        !id_is(h, hdrl_at, "LIST") || !id_is(h, hdrl_at + 8, "hdrl") || !id_is(h, movi_at, "LIST") ||
        !id_is(h, movi_at + 8, "movi") || !id_is(h, junk_at, "JUNK"))
        return file_state::not_backup;
    const char* mark = reinterpret_cast<const char*>(h + state_at);
    // The length is bounded because the bytes come from a file and need not contain a zero within
    // the field.
    const std::string_view word(mark, ::strnlen(mark, state_size));
    if (word.empty())
        return file_state::complete;
    if (word == state_writing)
        return file_state::writing;
    if (word == state_ended_early)
        return file_state::ended_early;
    if (word == state_recovered)
        return file_state::recovered;
    // A word that matches no known mark exactly makes the whole file foreign, rather than
    // complete; so a new state must be added here as well as in buildHeader.
    return file_state::not_backup;
}

// A file shorter than the fixed header, or one that cannot be read, gives not_backup, so a caller
// cannot tell those cases apart.
file_state read_state(const char* path) {
    BYTE head[aviBuilder::header_size];
    return win::read_file_head(path, head, sizeof head) == static_cast<long>(sizeof head)
               ? state_of_header(head, sizeof head)
               : file_state::not_backup;
}

// Asks the lock and not the header's mark, because a file left behind by a crash still says it is
// being written. The probe opens the file anew, and flock belongs to the open file, so a writer in
// this same process is found too. A file that cannot be opened gives false.
bool being_written(const char* path) {
    win::unique_fd file;
    if (win::open_regular_file(path, O_RDONLY, file) != win::file_open::ok)
        return false;
    // A writer holds its file locked from its start to its close: a lock taken and let go at once
    // finds it.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(file.get(), LOCK_UN);
    return false;
}

// Reads the times from the frame headers inside the video samples, so it needs no index and works
// on an unfinished file as well. A file that cannot be opened or is not a backup returns with its
// summary fields as they were created, apart from the state.
file_summary summarize(const char* path, std::uint64_t gap_ms) {
    file_summary out;
    win::unique_fd file;
    struct stat st {};
    if (win::open_regular_file(path, O_RDONLY, file, &st) != win::file_open::ok)
        return out;
    const int fd = file.get();
    BYTE h[aviBuilder::header_size];
    if (win::read_at(fd, 0, h, sizeof h)) {
        out.state = state_of_header(h, sizeof h);
        if (out.state != file_state::not_backup) {
            // The zone values sit behind the 40 bytes of the usual bitmap header; buildHeader
            // makes that block 48 bytes long to hold them.
            out.zone = static_cast<std::int32_t>(get32(h, video_strf_at + 8 + 40));
            out.dst = static_cast<std::int32_t>(get32(h, video_strf_at + 8 + 44));
            walk_chunks(fd, static_cast<std::uint64_t>(st.st_size),
                        [&](std::uint64_t at, const BYTE* id, DWORD size) {
                            BYTE frame[frame_header_size];
                            // Audio, text and the empty video samples used as padding carry no
                            // frame header. They are passed over and the walk goes on, so pictures
                            // counts only samples with a time.
                            if (id[0] != '0' || id[1] != '0' || size < frame_header_size)
                                return true;
                            if (!win::read_at(fd, at + 8, frame, sizeof frame))
                                return false;
                            // Bytes 12 to 15 are gmt_time and byte 9 is count_5ms, the same sum as
                            // frame_time_ms: 1000 seconds and a count of 3 give 1000015 ms.
                            const std::uint64_t ms = get32(frame, 12) * 1000ull + frame[9] * 5ull;
                            // Each picture is compared with the one before it in the file. With
                            // gap_ms 10000 and a last time of 50000, a picture at 60000 is no gap
                            // and one at 60005 is. A time that goes back is not a gap, and gap_ms
                            // 0 turns the search off.
                            if (gap_ms > 0 && out.pictures > 0 && ms > out.last_ms + gap_ms)
                                out.gaps.emplace_back(out.last_ms, ms);
                            if (out.pictures++ == 0) {
                                out.first_ms = out.earliest_ms = out.latest_ms = ms;
                                out.channel = frame[0];
                            }
                            // last_ms follows file order, while earliest_ms and latest_ms follow
                            // the clock; they differ when the recorder's time was set back within
                            // the file.
                            out.last_ms = ms;
                            out.earliest_ms = std::min(out.earliest_ms, ms);
                            out.latest_ms = std::max(out.latest_ms, ms);
                            return true;
                        });
        }
    }
    return out;
}

// Walks the chunks to learn what the index should say, then compares it entry by entry.
// Identifier, offset and size must agree; the flags are not compared. A file without an index
// fails, since idx1 must start exactly where the last whole chunk ends.
bool index_whole(const char* path) {
    win::unique_fd file;
    struct stat st {};
    if (win::open_regular_file(path, O_RDONLY, file, &st) != win::file_open::ok)
        return false;
    const int fd = file.get();
    const std::uint64_t end = static_cast<std::uint64_t>(st.st_size);
    struct sample {
        BYTE id[4];
        DWORD offset;
        DWORD size;
    };
    std::vector<sample> samples;
    std::uint64_t after = aviBuilder::header_size;
    walk_chunks(fd, end, [&](std::uint64_t at, const BYTE* id, DWORD size) {
        sample s{};
        std::memcpy(s.id, id, 4);
        s.offset = static_cast<DWORD>(at - (movi_at + 8));
        s.size = size;
        samples.push_back(s);
        after = at + 8 + size;
        return true;
    });
    BYTE head[8];
    if (!win::read_at(fd, after, head, sizeof head) || !id_is(head, 0, "idx1"))
        return false;
    const std::uint64_t bytes = get32(head, 4);
    // The size comes from the file, so it is checked against the number of chunks found and the
    // bytes left before a buffer of that size is allocated.
    if (bytes % 16 != 0 || bytes / 16 != samples.size() || bytes > end - after - 8)
        return false;
    std::vector<BYTE> index(static_cast<std::size_t>(bytes));
    if (!index.empty() && !win::read_at(fd, after + 8, index.data(), index.size()))
        return false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const BYTE* e = index.data() + 16 * i;
        if (std::memcmp(e, samples[i].id, 4) != 0 || get32(e, 8) != samples[i].offset ||
            get32(e, 12) != samples[i].size)
            return false;
    }
    return true;
}

} // namespace avi_backup

using avi_backup::file_state;

aviBuilder::~aviBuilder() {
    release();
}

// The thread must be gone before the descriptor is closed, because it writes the header through
// fd_. Repeated calls do nothing more, so open, closeFile and the destructor can each call it.
void aviBuilder::release() {
    stopSyncing();
    if (fd_ >= 0) {
        ::close(fd_); // the lock goes with it
        fd_ = -1;
    }
    if (index_ != nullptr) {
        std::fclose(index_);
        index_ = nullptr;
    }
}

// The lock is needed here and in the other getters because the sync thread can set failed_ and
// error_ while the owner is writing. It is not recursive, so code that already holds it must read
// the fields directly.
bool aviBuilder::diskFull() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failed_ && disk_is_full(error_);
}

bool aviBuilder::failed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failed_;
}

// Compares device and inode of the open file with what the path names now. A file that was
// deleted, renamed or replaced keeps accepting writes through fd_, and only this comparison shows
// it.
bool aviBuilder::stillAtPath() const {
    std::lock_guard<std::mutex> guard(lock_);
    struct stat open_file {};
    struct stat named {};
    return fd_ >= 0 && ::fstat(fd_, &open_file) == 0 && ::stat(path_.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

int aviBuilder::error() const {
    std::lock_guard<std::mutex> guard(lock_);
    return error_;
}

DWORD aviBuilder::chunks() const {
    std::lock_guard<std::mutex> guard(lock_);
    return chunkCount();
}

DWORD aviBuilder::pictures() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pictures_;
}

std::uint64_t aviBuilder::syncs() const {
    std::lock_guard<std::mutex> guard(lock_);
    return syncs_;
}

// Takes errno before trace can change it, and does not lock: writeChunk and syncLoop call it with
// the mutex held, the other callers while no sync thread runs. Returning false lets callers write
// return fail(...).
bool aviBuilder::fail(const char* what) {
    error_ = errno;
    win::trace("backup: %s %s failed (%d)\n", what, path_.c_str(), error_);
    failed_ = true;
    return false;
}

bool aviBuilder::open(const char* path, const backup_video_format& video, const backup_audio_format& audio,
                      std::int32_t zone, std::int32_t dst) {
    release();
    // Set until the file is ready, so each early return leaves a builder that refuses samples.
    failed_ = true;
    error_ = 0;
    if (path == nullptr || std::strlen(path) > max_path) {
        error_ = EINVAL;
        return false;
    }
    path_ = path;
    video_ = video;
    audio_ = audio;
    zone_ = zone;
    dst_ = dst;
    video_chunks_ = audio_chunks_ = text_chunks_ = pictures_ = 0;
    data_total_ = audio_total_ = 0;
    // Index offsets count from the movi type word, so the first chunk, right behind those four
    // bytes, has offset 4.
    movi_offset_ = 4;
    full_ = false;
    index_failed_ = false;
    unsynced_ = false;
    syncs_ = 0;

    // The file is emptied only once this writer holds it: another writer's file is left alone.
    fd_ = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = errno;
        win::trace("backup: cannot create %s (%d)\n", path, error_);
        return false;
    }
    // The lock comes before ftruncate, and a refused lock only closes the descriptor. The path is
    // not unlinked here, since the file belongs to the other writer.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        win::trace("backup: %s is being written by another writer\n", path);
        release();
        return false;
    }
    if (::ftruncate(fd_, 0) != 0) {
        fail("emptying");
        release();
        return false;
    }
    // A file that cannot be begun is not left behind empty: it holds no picture.
    const auto give_up = [&] {
        ::unlink(path);
        release();
        return false;
    };
    // The side index is unlinked at once, so it disappears when closed, whatever happens.
    std::string index_path = path_ + ".idx";
    int fd = ::open(index_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::unlink(index_path.c_str());
        // On success the stream owns the descriptor and fclose closes it; on failure the
        // descriptor is still ours to close.
        index_ = ::fdopen(fd, "w+b");
        if (index_ == nullptr) {
            ::close(fd);
        }
    }
    if (index_ == nullptr) {
        fail("creating the index of");
        return give_up();
    }
    failed_ = false;
    // The header reaches the disk, marked as being written, before any sample does. recover looks
    // for that mark and takes the formats from this header.
    if (!syncHeader()) {
        return give_up();
    }
    // Its name reaches the disk too: a file whose data did but whose folder entry did not is lost.
    if (!win::sync_folder_of(path_)) {
        win::trace("backup: the folder of %s could not be synced (%d)\n", path, errno);
    }
    // An earlier stopSyncing leaves this true, so it is cleared before the new thread can look at
    // it; otherwise the thread would end at once.
    stop_syncing_ = false;
    try {
        syncer_ = std::thread([this] { syncLoop(); });
    } catch (const std::system_error&) {
        fail("starting the sync of");
        return give_up();
    }
    return true;
}

bool aviBuilder::open(std::u16string_view path, const backup_video_format& video,
                      const backup_audio_format& audio, std::int32_t zone, std::int32_t dst) {
    const std::string narrow = win::u16_to_utf8(path);
    return open(narrow.c_str(), video, audio, zone, dst);
}

// Takes no lock, because open calls it before the sync thread exists.
bool aviBuilder::syncHeader() {
    BYTE header[header_size];
    buildHeader(header, file_state::writing);
    if (!write_at(fd_, 0, {{header, sizeof header}}) || !sync_file(fd_))
        return fail("writing the header of");
    return true;
}

// Sleeps until a chunk is waiting, gives further chunks one sync period to gather, then writes a
// fresh header and syncs once for them all. The mutex is free during the disk work, so a slow disk
// does not hold up writeChunk. After a stop request it leaves without a last sync, because the
// close does its own.
void aviBuilder::syncLoop() {
    try {
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            sync_wake_.wait(guard, [this] { return stop_syncing_ || unsynced_; });
            if (stop_syncing_)
                return;
            // A sync period after the first chunk it has not forced to the disk yet, whether more
            // chunks came since or not.
            if (sync_wake_.wait_until(guard, unsynced_since_ + sync_period, [this] { return stop_syncing_; }))
                return;
            BYTE header[header_size];
            buildHeader(header, file_state::writing);
            // Cleared before the lock is let go: a chunk that arrives during the sync sets it
            // again and gets a sync of its own. Clearing it afterwards would lose that request.
            unsynced_ = false;
            guard.unlock();
            // The writer goes on meanwhile: its chunks lie after the header, which counts only
            // those written before it was built.
            const bool ok = write_at(fd_, 0, {{header, sizeof header}}) && sync_file(fd_);
            const int error = errno;
            guard.lock();
            ++syncs_;
            // If the writer failed in the meantime its own error stays recorded; the saved errno
            // is put back because fail reads it from there.
            if (!ok && !failed_) {
                errno = error;
                fail("syncing");
            }
        }
    } catch (...) {
        win::trace("backup: the sync of %s ended\n", path_.c_str());
    }
}

// Must be called without the mutex, as the thread needs it to wake and end, and join would wait
// forever. The flag is set under the mutex so that the thread cannot miss it between testing its
// condition and going to sleep.
void aviBuilder::stopSyncing() {
    if (!syncer_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_syncing_ = true;
    }
    sync_wake_.notify_all();
    syncer_.join();
}

// Puts one chunk on disk, then its index entry in the side file, and moves the counters last.
// append places the next chunk by those counters, so a chunk that failed must not be counted.
// length is the caller's data and size what the chunk claims; the difference is filled with zeros
// and may be at most 8.
bool aviBuilder::writeChunk(const char* id, DWORD flags, const BYTE* data, std::size_t length,
                            std::size_t size, DWORD& counter) {
    std::lock_guard<std::mutex> guard(lock_);
    BYTE head[8];
    std::memcpy(head, id, 4);
    put32(head, 4, static_cast<DWORD>(size));
    static const BYTE zeros[8] = {};
    if (!fits(1, size) || !append({{head, sizeof head}, {data, length}, {zeros, size - length}})) {
        return false;
    }
    BYTE entry[16];
    std::memcpy(entry, id, 4);
    put32(entry, 4, flags);
    // Taken before movi_offset_ moves on. A first chunk of 24 bytes is entered at 4, and the next
    // one at 4 + 8 + 24 = 36.
    put32(entry, 8, static_cast<DWORD>(movi_offset_));
    put32(entry, 12, static_cast<DWORD>(size));
    if (!index_failed_ && std::fwrite(entry, 1, sizeof entry, index_) != sizeof entry) {
        index_failed_ = true; // the chunks on disk still tell the index
    }
    data_total_ += size;
    movi_offset_ += 8 + size;
    ++counter;
    // Empty video samples carry time but no picture, so only those with data count.
    if (id[1] == '0' && size > 0) {
        ++pictures_;
    }
    markUnsynced();
    return true;
}

// Works out how large the closed file would be with count more chunks and bytes more payload. Each
// chunk costs 24 bytes beyond its data, 8 for its head and 16 for its index entry; the rest allows
// for the index head and the alignment. The caller must hold the mutex.
bool aviBuilder::fits(std::uint64_t count, std::uint64_t bytes) {
    if (fd_ < 0 || failed_) {
        return false;
    }
    // Every size field of the file is 32 bits: the file ends before its RIFF size would overflow.
    const std::uint64_t n = chunkCount() + count;
    const std::uint64_t closed_size =
        header_size + data_total_ + bytes + 24 * n + 8 + close_align + riff_align;
    if (full_ || closed_size > 0xFFFFFFFFull) {
        if (!full_) {
            win::trace("backup: %s is full, later samples are left out\n", path_.c_str());
        }
        // Full is final: a later sample that is small enough to fit is refused too, so the file
        // stops at one point instead of going on with holes.
        full_ = true;
        return false;
    }
    return true;
}

bool aviBuilder::append(std::initializer_list<std::pair<const void*, std::size_t>> parts) {
    // The position comes from the counters and not from the file's end, so bytes of a failed write
    // are never built upon. Three chunks with 300 bytes of payload put the next one at header_size
    // + 324.
    const std::uint64_t at = header_size + data_total_ + 8ull * chunkCount();
    if (!write_at(fd_, at, parts)) {
        const int error = errno;
        // A chunk cut short is no chunk: the file ends with the one before it.
        if (::ftruncate(fd_, static_cast<off_t>(at)) != 0) {
            win::trace("backup: cannot cut %s back to its last whole sample\n", path_.c_str());
        }
        errno = error;
        return fail("writing to");
    }
    return true;
}

void aviBuilder::markUnsynced() {
    // Only the first waiting chunk sets the time. If every chunk moved it, a steady stream would
    // put the sync off without end.
    if (!unsynced_) {
        unsynced_ = true;
        unsynced_since_ = std::chrono::steady_clock::now();
        sync_wake_.notify_one();
    }
}

// Writes the whole run as one block and one side index write, so long padding does not cost two
// writes a pair. For 3 pairs that is 48 bytes of heads and 96 bytes of entries. The vectors start
// zeroed, which supplies the size 0 and flags 0 that are not set below.
bool aviBuilder::writeEmptyPairs(std::size_t pairs) {
    if (pairs == 0) {
        // failed() locks the mutex itself, so this answer has to come before the guard is taken.
        return isOpen() && !failed();
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (!fits(2 * pairs, 0)) {
        return false;
    }
    std::vector<BYTE> heads(16 * pairs);
    std::vector<BYTE> entries(32 * pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        std::memcpy(&heads[16 * i], "00dc", 4);
        std::memcpy(&heads[16 * i + 8], "02dc", 4);
        BYTE* e = &entries[32 * i];
        std::memcpy(e, "00dc", 4);
        put32(e, 8, static_cast<DWORD>(movi_offset_ + 16 * i));
        std::memcpy(e + 16, "02dc", 4);
        put32(e, 24, static_cast<DWORD>(movi_offset_ + 16 * i + 8));
    }
    if (!append({{heads.data(), heads.size()}})) {
        return false;
    }
    if (!index_failed_ && std::fwrite(entries.data(), 1, entries.size(), index_) != entries.size()) {
        index_failed_ = true;
    }
    // Only heads were added, 16 bytes a pair; data_total_ and pictures_ stay as they are.
    movi_offset_ += 16 * pairs;
    video_chunks_ += static_cast<DWORD>(pairs);
    text_chunks_ += static_cast<DWORD>(pairs);
    markUnsynced();
    return true;
}

bool aviBuilder::writeVideo(const BYTE* data, std::size_t length, bool key) {
    if (length == 0 || data == nullptr) {
        return writeChunk("00dc", 0, nullptr, 0, 0, video_chunks_);
    }
    // Rounds up to a multiple of 8: 13 bytes become 16, and 16 stay 16. The chunk head and the
    // index both state the rounded size, and writeChunk supplies the zeros.
    std::size_t size = (length + 7) / 8 * 8;
    return writeChunk(key ? "00db" : "00dc", key ? index_keyframe : 0, data, length, size, video_chunks_);
}

bool aviBuilder::writeAudio(const BYTE* data, std::size_t length) {
    // Unlike video and text, an empty audio sample leaves no chunk; the result only tells whether
    // the writer is still usable.
    if (length == 0 || data == nullptr) {
        return isOpen() && !failed();
    }
    if (!writeChunk("01wb", index_keyframe, data, length, length, audio_chunks_)) {
        return false;
    }
    // writeChunk has let go of the mutex by now, so it can be taken again here.
    std::lock_guard<std::mutex> guard(lock_); // the sync thread's header counts it
    audio_total_ += length;
    return true;
}

bool aviBuilder::writeText(const char* text, std::size_t length) {
    // One byte must be left for the terminating zero, so the longest text is text_sample_size - 1
    // characters. A longer one is refused, not cut.
    if (length >= text_sample_size) {
        return false;
    }
    if (length == 0 || text == nullptr) {
        return writeChunk("02dc", 0, nullptr, 0, 0, text_chunks_);
    }
    BYTE sample[text_sample_size] = {};
    std::memcpy(sample, text, length);
    return writeChunk("02dc", index_keyframe, sample, sizeof sample, sizeof sample, text_chunks_);
}

// Builds the complete header from the formats and the counters of this moment. It takes no lock:
// the caller holds the mutex or has no sync thread running. The same counters and state give the
// same bytes, which the signed close depends on.
void aviBuilder::buildHeader(BYTE* h, file_state state) const {
    const DWORD n = chunkCount();
    // The end of the file up to and including the index: header, payloads, 8 bytes of head a
    // chunk, the index head and 16 bytes an entry. An unfinished file gets the sizes it would have
    // if it were closed now.
    const std::uint64_t s = header_size + data_total_ + 8ull * n + 8 + 16ull * n;
    // Rounds the file size up to riff_align and takes off the 8 bytes of the RIFF head, which its
    // own size field does not count.
    const DWORD riff = static_cast<DWORD>((s + 8 + riff_align - 1) / riff_align * riff_align - 8);
    const DWORD rate = video_.rate;
    const std::int32_t w = video_.width, ht = video_.height;

    std::memset(h, 0, header_size);
    put_id(h, 0, "RIFF");
    put32(h, 4, riff);
    put_id(h, 8, "AVI ");
    put_list(h, hdrl_at, 414, "hdrl");

    put_id(h, avih_at, "avih");
    put32(h, avih_at + 4, 56);
    std::size_t m = avih_at + 8;
    // A picture size the writer does not know has no rate: its frame period stays 0.
    put32(h, m, rate != 0 ? (rate + 99999999u) / rate : 0);
    put32(h, m + 4, max_bytes_per_sec);
    put32(h, m + 12, avi_flags);
    put32(h, m + 16, n);
    put32(h, m + 24, 3);
    put32(h, m + 32, static_cast<DWORD>(w));
    put32(h, m + 36, static_cast<DWORD>(ht));

    put_list(h, video_strl_at, 132, "strl");
    // The length counts empty samples as well, which is how padding stretches the playing time:
    // 250 video chunks at 2500 over 100 last 10 seconds.
    put_strh(h, video_strl_at + 12, {"vids", nullptr, 100, rate, video_chunks_, video_buffer_size, 0, w, ht});
    put_id(h, video_strf_at, "strf");
    put32(h, video_strf_at + 4, 48);
    std::size_t v = video_strf_at + 8;
    put32(h, v, 48);
    put32(h, v + 4, static_cast<DWORD>(w));
    put32(h, v + 8, static_cast<DWORD>(ht));
    put16(h, v + 12, 1);
    put16(h, v + 14, video_.bit_count);
    put32(h, v + 16, video_.fourcc);
    put32(h, v + 20, video_.image_size);
    put32(h, v + 40, static_cast<DWORD>(zone_));
    put32(h, v + 44, static_cast<DWORD>(dst_));

    put_list(h, audio_strl_at, 102, "strl");
    put_strh(h, audio_strl_at + 12,
             {"auds", nullptr, 1, audio_.samples_per_sec, static_cast<DWORD>(audio_total_), 8000, 1, 0, 0});
    put_id(h, audio_strf_at, "strf");
    put32(h, audio_strf_at + 4, 18);
    std::size_t a = audio_strf_at + 8;
    put16(h, a, audio_.format_tag);
    put16(h, a + 2, audio_.channels);
    put32(h, a + 4, audio_.samples_per_sec);
    put32(h, a + 8, audio_.bytes_per_sec);
    put16(h, a + 12, 1);
    put16(h, a + 14, audio_.bits_per_sample);

    put_list(h, text_strl_at, 88, "strl");
    put_strh(h, text_strl_at + 12, {"txts", "DRAW", 100, rate, text_chunks_, 512, 0, 0, 0});
    put_id(h, text_strf_at, "strf");
    put32(h, text_strf_at + 4, 4);
    put32(h, text_strf_at + 8, 4);

    put_id(h, junk_at, "JUNK");
    // Fills the space up to the movi list: 2036 - 434 - 8 = 1594 bytes.
    put32(h, junk_at + 4, static_cast<DWORD>(movi_at - junk_at - 8));
    // The name with its zero takes 31 bytes from offset 442 and ends at 473, before the state mark
    // at 480. A longer name must not reach that far.
    std::memcpy(h + junk_at + 8, builder_name, sizeof builder_name);
    const char* mark = state == file_state::writing       ? state_writing
                       : state == file_state::ended_early ? state_ended_early
                       : state == file_state::recovered   ? state_recovered
                                                          : "";
    std::memcpy(h + state_at, mark, std::strlen(mark));

    put_list(h, movi_at, static_cast<DWORD>(4 + 8ull * n + data_total_), "movi");
}

// Rebuilds the index from the file alone, flags included, for when the side index failed or was
// never there. A chunk cut short at the end is left out.
bool aviBuilder::scanChunks(std::vector<index_entry>& entries) {
    entries.clear();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return false;
    }
    walk_chunks(fd_, static_cast<std::uint64_t>(st.st_size),
                [&](std::uint64_t at, const BYTE* id, DWORD size) {
                    index_entry e{};
                    std::memcpy(e.id, id, 4);
                    e.flags = flags_of(id, size);
                    e.offset = static_cast<DWORD>(at - (movi_at + 8));
                    e.size = size;
                    entries.push_back(e);
                    return true;
                });
    return true;
}

// Flushes first, since the last entries may still be in the stream's buffer, and accepts the side
// index only if it has an entry for every counted chunk. Otherwise the partial result is thrown
// away and the chunks are read instead.
bool aviBuilder::readIndex(std::vector<index_entry>& entries) {
    if (!index_failed_ && index_ != nullptr && std::fflush(index_) == 0 &&
        std::fseek(index_, 0, SEEK_SET) == 0) {
        entries.resize(chunkCount());
        std::size_t got = 0;
        for (index_entry& e : entries) {
            BYTE raw[16];
            if (std::fread(raw, 1, sizeof raw, index_) != sizeof raw) {
                break;
            }
            std::memcpy(e.id, raw, 4);
            e.flags = get32(raw, 4);
            e.offset = get32(raw, 8);
            e.size = get32(raw, 12);
            ++got;
        }
        if (got == entries.size()) {
            return true;
        }
    }
    win::trace("backup: the side index of %s is incomplete, the index is read from the samples\n",
               path_.c_str());
    return scanChunks(entries);
}

// Sets every counter from the entries, so that header and index cannot disagree. Entries of 104
// bytes of video, 160 of audio and an empty text give data_total_ 264 and movi_offset_ 4 + 24 +
// 264 = 292.
void aviBuilder::recount(const std::vector<index_entry>& entries) {
    video_chunks_ = audio_chunks_ = text_chunks_ = pictures_ = 0;
    data_total_ = audio_total_ = 0;
    for (const index_entry& e : entries) {
        if (e.id[1] == '0') {
            ++video_chunks_;
            pictures_ += e.size > 0 ? 1 : 0;
        } else if (e.id[1] == '1') {
            ++audio_chunks_;
            audio_total_ += e.size;
        } else {
            ++text_chunks_;
        }
        data_total_ += e.size;
    }
    movi_offset_ = 4 + 8ull * entries.size() + data_total_;
}

// Writes index, padding and header, and tries again with fewer samples when the disk is full. Both
// entries and state may come back changed, so the caller must use the returned state. Each retry
// drops at least one entry, and an empty list ends in failure, so the loop ends.
bool aviBuilder::finish(std::vector<index_entry>& entries, file_state& state, bool sign) {
    for (;;) {
        recount(entries);
        const DWORD n = chunkCount();
        const std::uint64_t end = header_size + data_total_ + 8ull * n;
        std::vector<BYTE> tail(8 + 16ull * n + 8 + close_align);
        BYTE* t = tail.data();
        std::memcpy(t, "idx1", 4);
        put32(t, 4, 16 * n);
        for (DWORD i = 0; i < n; ++i) {
            BYTE* e = t + 8 + 16ull * i;
            std::memcpy(e, entries[i].id, 4);
            put32(e, 4, entries[i].flags);
            put32(e, 8, entries[i].offset);
            put32(e, 12, entries[i].size);
        }
        const std::uint64_t s = end + 8 + 16ull * n;
        // Makes s + 8 + pad a multiple of close_align, where the 8 is the JUNK head. The outer
        // remainder turns a full close_align into 0 when the position already fits.
        const std::size_t pad = static_cast<std::size_t>((close_align - (s + 8) % close_align) % close_align);
        BYTE* junk = t + 8 + 16ull * n;
        std::memcpy(junk, "JUNK", 4);
        put32(junk, 4, static_cast<DWORD>(pad));
        const std::size_t tail_size = 8 + 16ull * n + 8 + pad;
        BYTE header[header_size];
        // A file to be signed keeps its writing mark for now; markSigned replaces it once the
        // trailer is on disk. Without a signature this header already carries the final state.
        buildHeader(header, sign ? file_state::writing : state);
        // The signed trailer needs room after the padding: it is taken now, while it can be given.
        bool ok =
            ::ftruncate(fd_, static_cast<off_t>(end)) == 0 && write_at(fd_, end, {{tail.data(), tail_size}});
        if (ok) {
            // Reserves the 64 bytes without making the file longer. A file system that does not
            // know this call is no reason to fail.
            const int r = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(end + tail_size), 64);
            ok = r == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
        }
        // One sync takes index, padding and trailer to the disk, under a header that still says writing.
        ok = ok && (!sign || appendTrailer(end + tail_size, state)) &&
             write_at(fd_, 0, {{header, sizeof header}}) && sync_file(fd_);
        if (ok) {
            return true;
        }
        const int error = errno;
        // Dropping samples helps only against a lack of room; every other error, or a file with
        // nothing left to drop, ends the close.
        if (!disk_is_full(error) || entries.empty()) {
            errno = error;
            return fail("completing");
        }
        // No room for the index: the last samples give theirs, at least as much as the tail needs.
        if (!failed_) {
            failed_ = true;
            error_ = error;
        }
        // A complete file is no longer whole; an unfinished one completed afterwards stays what it is,
        // a file no signature vouches for.
        if (state == file_state::complete) {
            state = file_state::ended_early;
        }
        std::uint64_t freed = 0;
        const std::uint64_t want = tail_size + 64 + 4096;
        // Samples go from the end, each returning its payload, its 8-byte head and its 16-byte
        // entry. With a tail of 20000 bytes the goal is 24160, so chunks of 1000 bytes, worth 1024
        // each, lose 24. The next pass cuts the file at the new end.
        while (!entries.empty() && freed < want) {
            freed += 8 + 16 + entries.back().size;
            entries.pop_back();
        }
        win::trace("backup: %s is full; its last samples make room for its index\n", path_.c_str());
    }
}

aviBuilder::closed aviBuilder::close(bool ended_early) {
    return closeFile(ended_early, false);
}

aviBuilder::closed aviBuilder::closeSigned(bool ended_early) {
    return closeFile(ended_early, true);
}

// The digest is given the header in its final state while the one on disk still says writing.
// markSigned must later write exactly these bytes, so counters and state may not change between
// the two calls.
bool aviBuilder::appendTrailer(std::uint64_t at, file_state state) {
    BYTE header[header_size];
    buildHeader(header, state);
    md5::digest_bytes digest{};
    if (!md5::file_digest_with_head(fd_, header, sizeof header, digest)) {
        return false;
    }
    const md5::trailer trailer = md5::make_trailer(digest);
    return write_at(fd_, at, {{trailer.data(), trailer.size()}});
}

// The last step of a signed close. A crash before it leaves the writing mark, so recover still
// picks the file up, cuts the tail off and completes it without a signature.
bool aviBuilder::markSigned(file_state state) {
    BYTE header[header_size];
    buildHeader(header, state);
    if (!write_at(fd_, 0, {{header, sizeof header}}) || !sync_file(fd_)) {
        return fail("completing the header of");
    }
    return true;
}

aviBuilder::closed aviBuilder::closeFile(bool ended_early, bool signed_trailer) {
    if (fd_ < 0) {
        return closed::failed;
    }
    // The last sync is the close's own: nothing writes the header after it.
    stopSyncing();
    std::vector<index_entry> entries;
    bool ok = readIndex(entries);
    // The side index's room on the same file system goes back before the index is written.
    if (index_ != nullptr) {
        std::fclose(index_);
        index_ = nullptr;
    }
    // A writer that failed earlier can still be closed: the samples already on disk get their
    // index, and the file is marked as ended early.
    file_state state = ended_early || failed_ ? file_state::ended_early : file_state::complete;
    // The order matters: finish may lower state to ended_early when the disk is full, and
    // markSigned has to write that changed state.
    ok = ok && finish(entries, state, signed_trailer) && (!signed_trailer || markSigned(state));
    release();
    if (!ok) {
        win::trace("backup: closing %s failed, the file is incomplete\n", path_.c_str());
        failed_ = true;
        return closed::failed;
    }
    return state == file_state::ended_early ? closed::ended_early : closed::complete;
}

// Completes a file whose writer is gone, by way of a temporary builder without sync thread or side
// index. Files that are missing, not regular, not backups or already finished give not_needed; a
// lock held by somebody else gives in_use and leaves the file untouched.
avi_backup::recovery aviBuilder::recover(const char* path, const std::function<void()>& before_lock) {
    using avi_backup::recovery;
    if (path == nullptr) {
        return recovery::not_needed;
    }
    win::unique_fd file;
    switch (win::open_regular_file(path, O_RDWR, file)) {
        case win::file_open::cannot_open:
            return errno == ENOENT ? recovery::not_needed : recovery::failed;
        case win::file_open::not_regular:
            return recovery::not_needed;
        case win::file_open::ok:
            break;
    }
    const int fd = file.get();
    BYTE h[header_size];
    const auto unfinished = [&] {
        return win::read_at(fd, 0, h, sizeof h) &&
               avi_backup::state_of_header(h, sizeof h) == file_state::writing;
    };
    // A first look spares the lock for files that need nothing.
    if (!unfinished()) {
        return recovery::not_needed;
    }
    if (before_lock) {
        before_lock();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return recovery::in_use;
    }
    // Its writer may have completed it since the first look and let go of it: only what the header
    // says now, under the lock no writer holds, decides.
    if (!unfinished()) {
        return recovery::not_needed;
    }
    aviBuilder b;
    // The builder takes over the descriptor and with it the lock, which stays held until the
    // release below.
    b.fd_ = file.release();
    b.path_ = path;
    // The formats and the zone as the writer put them in the header at its start.
    const std::size_t v = video_strf_at + 8;
    b.video_.width = static_cast<WORD>(get32(h, v + 4));
    b.video_.height = static_cast<WORD>(get32(h, v + 8));
    b.video_.bit_count = get16(h, v + 14);
    b.video_.fourcc = get32(h, v + 16);
    b.video_.image_size = get32(h, v + 20);
    // 12 bytes of list head, 8 of strh head and 24 into its body: offset 132, where put_strh
    // stored the rate.
    b.video_.rate = static_cast<WORD>(get32(h, video_strl_at + 12 + 8 + 24));
    b.zone_ = static_cast<std::int32_t>(get32(h, v + 40));
    b.dst_ = static_cast<std::int32_t>(get32(h, v + 44));
    const std::size_t a = audio_strf_at + 8;
    b.audio_.format_tag = get16(h, a);
    b.audio_.channels = get16(h, a + 2);
    b.audio_.samples_per_sec = static_cast<WORD>(get32(h, a + 4));
    b.audio_.bytes_per_sec = get32(h, a + 8);
    b.audio_.bits_per_sample = get16(h, a + 14);
    std::vector<index_entry> entries;
    file_state state = file_state::recovered;
    // Finished without a signature. finish cuts off whatever follows the last whole chunk before
    // it writes the index, and the state stays recovered even if samples had to go for lack of
    // room.
    const bool ok = b.scanChunks(entries) && b.finish(entries, state, false);
    b.release();
    if (!ok) {
        win::trace("backup: the unfinished file %s could not be completed\n", path);
        return recovery::failed;
    }
    // The counters outlive release, so the number of samples can still be told here.
    win::trace("backup: completed the unfinished file %s (%u samples)\n", path,
               static_cast<unsigned>(b.chunks()));
    return recovery::completed;
}

namespace avi_backup {

// Maps a recorder's resolution code to fixed sizes and a rate in hundredths of a picture a second.
// The shown sizes passed in are used only for a code that is not listed.
picture picture_of(int resolution, int shown_width, int shown_height) {
    switch (resolution) {
        case 1:
            return {704, 480, 352, 240, 2997};
        case 2:
            return {704, 480, 704, 240, 2997};
        case 4:
        case 132:
            return {704, 480, 704, 480, 2997};
        case 17:
            return {704, 576, 352, 288, 2500};
        case 18:
            return {704, 576, 704, 288, 2500};
        case 20:
        case 148:
            return {704, 576, 704, 576, 2500};
        case 133:
            return {640, 480, 640, 240, 2977};
        case 134:
            return {720, 480, 720, 240, 2977};
        case 135:
            return {720, 576, 720, 288, 2977};
        case 136:
            return {800, 600, 800, 300, 2977};
        case 137:
            return {1024, 768, 1024, 768, 2977};
        case 138:
            return {1280, 1024, 1280, 1024, 2977};
        case 139:
            return {1600, 1200, 1600, 1200, 2977};
        case 145:
            return {320, 240, 320, 240, 2977};
        case 146:
            return {1280, 720, 1280, 720, 2977};
        case 147:
            return {1920, 1080, 1920, 1080, 2977};
        default:
            // An unknown code keeps the caller's shown size but has rate 0, which buildHeader
            // turns into a frame period of 0 instead of dividing by it.
            return {0, 0, shown_width, shown_height, 0};
    }
}

backup_video_format video_format(DWORD fourcc, const picture& p) {
    backup_video_format v;
    v.fourcc = fourcc;
    v.rate = static_cast<WORD>(p.rate);
    v.width = static_cast<WORD>(p.width);
    v.height = static_cast<WORD>(p.height);
    v.bit_count = 12;
    v.image_size = static_cast<DWORD>(p.width * p.height * 2);
    return v;
}

// Formats the picture's caption in the recorder's local time. Channel 1 at 704x480 gives 33
// characters. The array is taken by reference so that its size is known here and matches what
// writeText accepts.
std::size_t overlay_text(char (&text)[aviBuilder::text_sample_size], int channel, int shown_width,
                         int shown_height, std::int32_t gmt, const _sDVR_TIMEZONE& zone) {
    zuXTime clock(gmt, zone.timezone, zone.dst);
    _sDVR_DTIME local{};
    clock.toTime(gmt, local, zuXTime::TIME_EXACT);
    const int n = std::snprintf(text, sizeof text, "CH%d, %dx%d, %04d-%02d-%02d %02d:%02d:%02d", channel,
                                shown_width, shown_height, local.year, local.month, local.day, local.hour,
                                local.minute, local.second);
    // snprintf returns the length the text would have had, which can exceed the array; the limit
    // gives what was really stored and stays below writeText's bound. A formatting error gives 0,
    // an empty text.
    return n > 0 ? std::min(static_cast<std::size_t>(n), sizeof text - 1) : 0;
}

// Turns one recorder sample into its chunks. A text chunk follows each audio or video sample, and
// only key pictures carry the caption. The results of the writes are not passed on; a write error
// remains to be asked for with failed() or diskFull().
void write_samples(aviBuilder& avi, BYTE kind, const BYTE* sample, std::size_t length, const char* text,
                   std::size_t text_length, std::uint32_t padding) {
    switch (kind) {
        case kind_audio:
            avi.writeAudio(sample, length);
            avi.writeText(nullptr, 0);
            break;
        case kind_key:
            // Padding goes before the picture, because the empty samples fill the time up to it.
            avi.writeEmptyPairs(padding);
            avi.writeVideo(sample, length, true);
            avi.writeText(text, text_length);
            break;
        case kind_inter:
            avi.writeEmptyPairs(padding);
            avi.writeVideo(sample, length, false);
            avi.writeText(nullptr, 0);
            break;
        case kind_empty:
            // An empty frame takes one sample of the file's time; padding, sample and text are not
            // used for it.
            avi.writeEmptyPairs(1);
            break;
        default:
            break;
    }
}

} // namespace avi_backup
