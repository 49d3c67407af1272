/*
 * Opens an AVI file through the Windows AVIFile functions, indexes the seconds its video covers
 * and hands out samples around a current position. Opening picks the streams, checks the format,
 * builds the index and sets m_open last. Forward reads compare the group of the position with
 * m_last_key and m_decoded, which stand for what the decoder holds; feeding the decoder another
 * way means setting them again, through read_sample or place. Frame headers supply the time of the
 * position, and seek reads key frames into the scratch buffer to find one near a wanted time.
 */
#include "ostrel/avi_backup_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::uint32_t le32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put_le32(BYTE* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

bool is_backup_code(const BYTE* code) {
    return std::memcmp(code, "IMM4", 4) == 0 || std::memcmp(code, "IMM6", 4) == 0;
}

} // namespace

backup_file_reader::backup_file_reader() {
    AVIFileInit();
}

backup_file_reader::~backup_file_reader() {
    close();
    AVIFileExit();
}

// Copes with a half-opened file, since null pointers are skipped; setting each pointer to null
// keeps a second call from releasing anything twice.
void backup_file_reader::release_streams() {
    for (PAVISTREAM* s : {&m_video, &m_audio, &m_text}) {
        if (*s != nullptr)
            AVIStreamRelease(*s);
        *s = nullptr;
    }
    if (m_file != nullptr)
        AVIFileRelease(m_file);
    m_file = nullptr;
}

void backup_file_reader::close() {
    m_open = false;
    release_streams();
    m_index.clear();
}

// Once the old file is closed, a failure at a later check releases what was opened so far and
// leaves the reader closed with an empty index.
bool backup_file_reader::open_backup_avi(LPCWSTR path) {
    try {
        m_scratch.assign(scratch_size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    close();
    if (path == nullptr || AVIFileOpenW(&m_file, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK) {
        m_file = nullptr;
        return false;
    }
    m_file_info = AVIFILEINFOW{};
    if (AVIFileInfoW(m_file, &m_file_info, sizeof m_file_info) != AVIERR_OK) {
        release_streams();
        return false;
    }
    for (LONG n = 0; n < static_cast<LONG>(m_file_info.dwStreams); ++n) {
        PAVISTREAM s = nullptr;
        AVISTREAMINFOW info{};
        if (AVIFileGetStream(m_file, &s, 0, n) != AVIERR_OK ||
            AVIStreamInfoW(s, &info, sizeof info) != AVIERR_OK) {
            if (s != nullptr)
                AVIStreamRelease(s);
            release_streams();
            return false;
        }
        // A later stream of a kind replaces an earlier one.
        PAVISTREAM* slot = nullptr;
        if (info.fccType == streamtypeVIDEO) {
            slot = &m_video;
            m_video_info = info;
        } else if (info.fccType == streamtypeAUDIO) {
            slot = &m_audio;
            m_audio_info = info;
        } else if (info.fccType == streamtypeTEXT) {
            slot = &m_text;
        }
        if (slot == nullptr) {
            AVIStreamRelease(s);
            continue;
        }
        if (*slot != nullptr)
            AVIStreamRelease(*slot);
        *slot = s;
    }
    if (m_video == nullptr) {
        release_streams();
        return false;
    }

    // Bitmap header (40 bytes), then the recorder's time zone and DST mode.
    BYTE format[48] = {};
    LONG format_size = sizeof format;
    // Offset 16 of a bitmap header is its compression code. A format of 40 to 47 bytes is accepted
    // but has no room for the zone and DST mode, and both then stay -1.
    if (AVIStreamReadFormat(m_video, 0, format, &format_size) != AVIERR_OK || format_size < 40 ||
        !is_backup_code(format + 16)) {
        release_streams();
        return false;
    }
    _sDVR_TIMEZONE tz{-1, -1};
    if (format_size >= 48) {
        tz.timezone = static_cast<std::int32_t>(le32(format + 40));
        tz.dst = static_cast<std::int32_t>(le32(format + 44));
    }
    m_time.setTimezone(tz);

    m_video_pos = AVIStreamStart(m_video);
    m_audio_pos = m_audio != nullptr ? AVIStreamStart(m_audio) : 0;
    // Naming 0 as the group held lets a file that starts with key frame 0 give it at once as a
    // picture; with -1 it would come decode-only first.
    m_last_key = 0;
    m_decoded = -1;
    m_picture = -1;
    if (!build_key_index()) {
        release_streams();
        m_index.clear();
        return false;
    }
    m_open = true;
    return true;
}

backup_file_reader::header_fields backup_file_reader::header_of(const BYTE* sample) {
    return {le32(sample + header_seconds), sample[header_subsecond]};
}

// A sample of 1024 bytes whose header claims 5000 gets 1000, the 1024 less the 24 of the header,
// so the size handed on does not reach past the bytes read.
bool backup_file_reader::read_video(LONG sample, BYTE* buffer, LONG size, LONG* bytes, bool* has_header) {
    LONG got = 0;
    *bytes = 0;
    *has_header = false;
    if (AVIStreamRead(m_video, sample, 1, buffer, size, &got, nullptr) != AVIERR_OK || got < 0 || got > size)
        return false;
    *bytes = got;
    if (static_cast<std::size_t>(got) >= frame_header_size) {
        // The payload is what the header claims, but never more than the sample holds.
        std::uint32_t room = static_cast<std::uint32_t>(got) - frame_header_size;
        put_le32(buffer + header_payload_size, std::min(le32(buffer + header_payload_size), room));
        *has_header = true;
    }
    return true;
}

LONG backup_file_reader::video_end() const {
    return AVIStreamStart(m_video) + AVIStreamLength(m_video);
}

// Makes a single segment, from the first key frame with a payload to the end of the video. Key
// frames that are headers alone are passed over, because read_video cuts their payload size to 0.
bool backup_file_reader::build_key_index() {
    BYTE* buf = m_scratch.data();
    const LONG size = static_cast<LONG>(m_scratch.size());
    const LONG first = AVIStreamStart(m_video);
    const LONG length = AVIStreamLength(m_video);
    if (length <= 0)
        return false;

    // The first key frame that carries a picture.
    LONG key = -1, bytes = 0;
    bool has_header = false;
    for (LONG p = first;; p = key + 1) {
        key = AVIStreamFindSample(m_video, p, FIND_NEXT | FIND_KEY);
        if (key < 0 || !read_video(key, buf, size, &bytes, &has_header))
            return false;
        if (has_header && le32(buf + header_payload_size) != 0)
            break;
    }
    index_segment seg{};
    seg.first_second = header_of(buf).seconds;
    seg.first_sample = static_cast<std::uint32_t>(key);

    // The last sample with a header gives the last second.
    const LONG last = first + length - 1;
    LONG q = last;
    for (;;) {
        q = AVIStreamFindSample(m_video, q, FIND_PREV | FIND_ANY);
        if (q < 0 || !read_video(q, buf, size, &bytes, &has_header))
            return false;
        if (has_header)
            break;
        --q;
    }
    seg.last_second = header_of(buf).seconds;
    // The segment runs to the stream's last sample even when the last second came from an earlier
    // one: if sample 99 has no header and 98 has, the second is that of 98 and last_sample is 99.
    seg.last_sample = static_cast<std::uint32_t>(last);
    m_index.assign(1, seg);
    return true;
}

bool backup_file_reader::index_entry(int n, index_segment& out) const {
    if (n < 0 || n >= index_count())
        return false;
    out = m_index[static_cast<std::size_t>(n)];
    return true;
}

void backup_file_reader::set_position_time(std::uint32_t seconds, BYTE subsecond) {
    m_seconds = static_cast<std::int32_t>(seconds);
    m_time.toDTimeWithFraction(m_seconds, subsecond, m_dtime, zuXTime::TIME_EXACT);
}

bool backup_file_reader::read_next(BYTE* buffer, LONG size, LONG* bytes) {
    if (m_direction != 1) {
        if (bytes != nullptr)
            *bytes = 0;
        return false; // backward play goes a group at a time (backward_group)
    }
    return read_forward(buffer, size, bytes);
}

// Hands out one sample a call. A decode-only sample leaves the position, its time and the picture
// sample alone, so the caller calls on until an unmarked one comes. With key frames at 0 and 30
// and step 4, a picture at 28 moves the position to 32; the next calls give 30 and 31 marked, then
// 32 to be shown.
bool backup_file_reader::read_forward(BYTE* buffer, LONG size, LONG* bytes) {
    if (bytes != nullptr)
        *bytes = 0;
    if (buffer == nullptr || bytes == nullptr || m_video == nullptr)
        return false;
    const LONG last = video_end() - 1;
    // With last sample 100 and step 8, position 104 is pulled back to 100 because the step before
    // was at 96; position 108 is not, since 100 was shown already.
    LONG p = m_video_pos;
    // A step over the end still shows the last picture, unless the step before was that picture:
    // read again, a delta frame would be decoded twice onto itself.
    if (p > last && static_cast<std::int64_t>(p) - m_step < last)
        p = last;
    if (p > last || p < AVIStreamStart(m_video)) {
        m_video_pos = last;
        return false;
    }
    const LONG key = AVIStreamFindSample(m_video, p, FIND_PREV | FIND_KEY);
    if (key < 0)
        return false;
    // Every picture is decoded onto the one before it: a step of more than one sample hands out the
    // pictures it passes over decode-only, from the key frame of p's group on, or on from the last one
    // handed out when that lies in p's group before p.
    LONG n = p;
    bool decode_only = false;
    if (key != m_last_key) {
        n = key; // another group: its key frame first
        decode_only = true;
    } else if (p != key) {
        // A decoder still before the key frame, or already at p or past it, cannot go on to p; the
        // group starts over.
        if (m_decoded < key || m_decoded >= p) {
            n = key;
        } else {
            const LONG next = AVIStreamFindSample(m_video, m_decoded + 1, FIND_NEXT | FIND_ANY);
            if (next >= 0 && next < p)
                n = next;
        }
        decode_only = n != p;
    }
    bool has_header = false;
    if (!read_video(n, buffer, size, bytes, &has_header)) {
        m_video_pos = last;
        return false;
    }
    m_last_key = key;
    m_decoded = n;
    if (decode_only) {
        if (has_header)
            buffer[header_flags] |= flag_decode_only;
        else
            *bytes = 0;
        return true;
    }
    const std::int64_t next = static_cast<std::int64_t>(m_video_pos) + m_step;
    m_video_pos = static_cast<LONG>(std::min<std::int64_t>(next, 0x7FFFFFFF));
    if (has_header) {
        // The flag may come set in the file itself, and a picture to be shown must not carry it.
        buffer[header_flags] &= static_cast<BYTE>(~flag_decode_only);
        header_fields h = header_of(buffer);
        set_position_time(h.seconds, h.subsecond);
        m_picture = p;
    } else {
        *bytes = 0; // nothing to decode
    }
    return true;
}

bool backup_file_reader::position_group(LONG& first, LONG& last) const {
    if (!m_open || m_video == nullptr)
        return false;
    last = std::clamp(m_video_pos, AVIStreamStart(m_video), video_end() - 1);
    first = AVIStreamFindSample(m_video, last, FIND_PREV | FIND_KEY);
    return first >= 0;
}

bool backup_file_reader::group_of(LONG n, LONG& key) const {
    if (!m_open || m_video == nullptr || n < AVIStreamStart(m_video) || n >= video_end())
        return false;
    key = AVIStreamFindSample(m_video, n, FIND_PREV | FIND_KEY);
    return key >= 0;
}

// place(34, 30) records 33 as decoded, so the next forward read shows 34 directly. place(34, -1)
// records nothing, and the read begins with the key frame of 34's group instead. Neither changes
// the time or counts as a move.
void backup_file_reader::place(LONG n, LONG decoded_key) {
    m_video_pos = n;
    m_last_key = decoded_key;
    m_decoded = decoded_key >= 0 ? n - 1 : -1;
}

bool backup_file_reader::read_sample(LONG n, BYTE* buffer, LONG size, LONG* bytes) {
    if (bytes != nullptr)
        *bytes = 0;
    if (buffer == nullptr || bytes == nullptr || m_video == nullptr)
        return false;
    // The decoder takes this sample outside the forward reads: the next forward read starts again
    // from a key frame.
    m_last_key = -1;
    m_decoded = -1;
    bool has_header = false;
    if (!read_video(n, buffer, size, bytes, &has_header))
        return false;
    if (has_header)
        buffer[header_flags] &= static_cast<BYTE>(~flag_decode_only);
    else
        *bytes = 0;
    return true;
}

bool backup_file_reader::backward_group(LONG& key, LONG& newest, int& step) {
    if (!m_open || m_video == nullptr)
        return false;
    const LONG first = AVIStreamStart(m_video);
    LONG p = std::min(m_video_pos, video_end() - 1);
    // A step past the first sample still shows it, unless it was the last shown.
    const std::int64_t short_of_first = static_cast<std::int64_t>(first) - p;
    // With first sample 0 and step 8, position -3 is 3 short and still gives sample 0; position -8
    // means 0 was the last shown, so backward play ends.
    if (short_of_first > 0 && short_of_first < m_step)
        p = first;
    if (p < first) {
        m_video_pos = first;
        return false;
    }
    key = AVIStreamFindSample(m_video, p, FIND_PREV | FIND_KEY);
    if (key < 0)
        return false;
    newest = p;
    step = m_step;
    return true;
}

// The position may fall below the first sample, and backward_group needs that distance to tell
// whether the first picture is still due. A null header moves the position on but keeps the time
// and picture sample of the one before.
void backup_file_reader::shown_backward(LONG n, const BYTE* header) {
    m_video_pos =
        static_cast<LONG>(std::max<std::int64_t>(static_cast<std::int64_t>(n) - m_step, -0x7FFFFFFF));
    if (header != nullptr) {
        const header_fields h = header_of(header);
        set_position_time(h.seconds, h.subsecond);
        m_picture = n;
    }
}

void backup_file_reader::still_at(LONG n, const BYTE* header) {
    m_video_pos = n;
    const header_fields h = header_of(header);
    set_position_time(h.seconds, h.subsecond);
    m_picture = n;
    sync_audio_position();
}

bool backup_file_reader::read_audio(BYTE* buffer, LONG size, LONG* bytes) {
    if (bytes != nullptr)
        *bytes = 0;
    if (m_audio == nullptr || buffer == nullptr || bytes == nullptr || size <= 0)
        return false;
    if (m_direction == 0)
        return true; // no sound while playing backward
    const LONG end = AVIStreamStart(m_audio) + AVIStreamLength(m_audio);
    LONG p = m_audio_pos;
    if (p >= end && static_cast<std::int64_t>(p) - m_step < end)
        p = end - 1;
    LONG got = 0;
    // want serves both as sample count and as buffer size, which fits audio with one byte to a
    // sample.
    const LONG want = std::min(size, audio_read_size);
    if (AVIStreamRead(m_audio, p, want, buffer, want, &got, nullptr) != AVIERR_OK || got <= 0) {
        m_audio_pos = end - 1;
        return false;
    }
    *bytes = got;
    m_audio_pos =
        static_cast<LONG>(std::min<std::int64_t>(static_cast<std::int64_t>(m_audio_pos) + got, 0x7FFFFFFF));
    return true;
}

bool backup_file_reader::sync_audio_position() {
    if (m_audio == nullptr || m_video == nullptr)
        return false;
    // Goes by milliseconds since the streams count differently: at 25 frames and 8000 audio
    // samples a second, both starting at 0, video sample 50 is 2000 ms and so audio sample 16000.
    // A failed conversion leaves the audio position as it was.
    LONG ms = AVIStreamSampleToTime(m_video, m_video_pos);
    if (ms < 0)
        return false;
    LONG sample = AVIStreamTimeToSample(m_audio, ms);
    if (sample < 0)
        return false;
    m_audio_pos = sample;
    return true;
}

bool backup_file_reader::go_first() {
    if (!m_open)
        return false;
    ++m_moves;
    m_video_pos = AVIStreamStart(m_video);
    sync_audio_position();
    // An open reader has a segment, so front() exists. Its second is that of the first key frame
    // with a payload, which may come after the sample the position is set to.
    set_position_time(m_index.front().first_second, 0);
    return true;
}

bool backup_file_reader::go_last() {
    if (!m_open)
        return false;
    ++m_moves;
    m_video_pos = video_end() - 1;
    if (m_audio != nullptr)
        m_audio_pos = AVIStreamStart(m_audio) + AVIStreamLength(m_audio) - 1;
    set_position_time(m_index.back().last_second, 0);
    return true;
}

bool backup_file_reader::seek_to_time(std::int32_t seconds) {
    return seek(seconds, 0, false);
}

bool backup_file_reader::seek_to_datetime(const _sDVR_DTIME& dtime) {
    if (!m_open)
        return false;
    return seek(m_time.toTime(dtime, zuXTime::TIME_EXACT), dtime.subsecond, true);
}

// Guesses a sample from the wanted second, then walks key frames from there towards the target.
// Position, time, audio and move count change at the end alone, so a failed seek leaves them as
// they were.
bool backup_file_reader::seek(std::int32_t t, int subsecond, bool with_subsecond) {
    if (!m_open)
        return false;
    const std::int64_t target = t;
    auto it = std::find_if(m_index.begin(), m_index.end(), [&](const index_segment& s) {
        return s.first_second <= target && target <= s.last_second;
    });
    if (it == m_index.end())
        return false;
    const index_segment& seg = *it;
    std::int64_t est = seg.first_sample;
    // Straight-line estimate: for samples 0 to 3000 over seconds 100 to 200, target 150 gives 50 *
    // 3000 / 100 = 1500. A segment within one second keeps first_sample, as the division would be
    // by zero.
    if (seg.last_second != seg.first_second) {
        est += (target - seg.first_second) * (static_cast<std::int64_t>(seg.last_sample) - seg.first_sample) /
               (static_cast<std::int64_t>(seg.last_second) - seg.first_second);
    }
    BYTE* buf = m_scratch.data();
    const LONG size = static_cast<LONG>(m_scratch.size());
    LONG bytes = 0;
    bool has_header = false;
    LONG sample = static_cast<LONG>(est);
    // An empty sample has no time: start from the nearest sample that has one.
    LONG nonempty = AVIStreamFindSample(m_video, sample, FIND_PREV | FIND_ANY);
    if (nonempty < 0)
        nonempty = AVIStreamFindSample(m_video, sample, FIND_NEXT | FIND_ANY);
    if (nonempty < 0 || !read_video(nonempty, buf, size, &bytes, &has_header) || !has_header)
        return false;
    sample = nonempty;

    // With a target of second 150, sub-second 40, a key frame at 150/20 is before it, and one at
    // 150/40 is neither before nor after, so a walk from either side stops on it.
    auto before = [&](header_fields h) { // the key frame's time is earlier than the target
        if (with_subsecond)
            return h.seconds < target || (h.seconds == target && h.subsecond < subsecond);
        return static_cast<std::int64_t>(h.seconds) < target;
    };
    auto after = [&](header_fields h) {
        if (with_subsecond)
            return h.seconds > target || (h.seconds == target && h.subsecond > subsecond);
        return static_cast<std::int64_t>(h.seconds) > target;
    };

    // For whole seconds, with key frames at 148, 150 and 152 and target 150, an estimate at 148
    // walks forward past 150 and stops at 152, while one at 151 walks back past 150 and stops at
    // 148.
    const bool forward = static_cast<std::int64_t>(header_of(buf).seconds) < target;
    LONG found = -1;
    header_fields found_time{};
    LONG boundary = -1; // the last key frame with a time met on the walk
    header_fields boundary_time{};
    for (LONG k = AVIStreamFindSample(m_video, sample, (forward ? FIND_NEXT : FIND_PREV) | FIND_KEY); k >= 0;
         k = AVIStreamFindSample(m_video, forward ? k + 1 : k - 1,
                                 (forward ? FIND_NEXT : FIND_PREV) | FIND_KEY)) {
        if (!read_video(k, buf, size, &bytes, &has_header))
            return false;
        if (!has_header)
            continue;
        header_fields h = header_of(buf);
        boundary = k;
        boundary_time = h;
        // Forward: the first key frame not earlier than the target (with sub-seconds) or later than it
        // (whole seconds); backward the mirror.
        bool stop =
            forward ? (with_subsecond ? !before(h) : after(h)) : (with_subsecond ? !after(h) : before(h));
        if (stop) {
            found = k;
            found_time = h;
            break;
        }
        if (forward ? k == 0x7FFFFFFF : k == 0)
            break;
    }
    if (found < 0) {
        // The walk ran out: the boundary key frame in the walk's direction (the first or the last
        // of the file when the walk met none).
        if (boundary < 0) {
            // Going forward, no key frame with a time lay at or after the estimate, so the file's
            // last one is taken; going back, the file's first.
            LONG k = forward ? AVIStreamFindSample(m_video, video_end() - 1, FIND_PREV | FIND_KEY)
                             : AVIStreamFindSample(m_video, AVIStreamStart(m_video), FIND_NEXT | FIND_KEY);
            if (k < 0 || !read_video(k, buf, size, &bytes, &has_header) || !has_header)
                return false;
            boundary = k;
            boundary_time = header_of(buf);
        }
        found = boundary;
        found_time = boundary_time;
    }
    m_video_pos = found;
    ++m_moves;
    set_position_time(found_time.seconds, found_time.subsecond);
    sync_audio_position();
    return true;
}
