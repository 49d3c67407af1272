#pragma once
// Reader of AVI backup files: checks the video kind, indexes the key frames and reads video
// samples forward, or backward a group at a time, audio a second at a time, and positions by time.

#include "media/avi_file.h"
#include "win/windef.h"
#include "xtime/dtime.h"
#include "xtime/zuXTime.h"

#include <cstdint>
#include <vector>

// One span of recorded time of a backup file.
struct index_segment {
    std::uint32_t first_second;
    std::uint32_t last_second;
    std::uint32_t first_sample;
    std::uint32_t last_sample;
};

class backup_file_reader {
public:
    // The largest video sample the player handles: a frame header and a picture as large as an
    // output ring item. Indexing and seeking read into a scratch buffer of the same size, so every
    // sample that plays can also be found.
    static constexpr std::size_t largest_sample = 1216532;
    static constexpr std::size_t scratch_size = largest_sample;
    static constexpr LONG audio_read_size = 8000; // one second of 8 kHz mu-law
    // Fields of the 24-byte frame header that starts every video sample.
    static constexpr std::size_t frame_header_size = 24;
    static constexpr std::size_t header_flags = 2;
    static constexpr std::size_t header_payload_size = 4;
    static constexpr std::size_t header_subsecond = 9;
    static constexpr std::size_t header_seconds = 12;
    static constexpr BYTE flag_decode_only = 0x01;

    backup_file_reader();
    ~backup_file_reader();
    backup_file_reader(const backup_file_reader&) = delete;
    backup_file_reader& operator=(const backup_file_reader&) = delete;

    bool open_backup_avi(LPCWSTR path);
    void close();
    bool is_open() const { return m_open; }
    bool has_audio() const { return m_audio != nullptr; }

    // The next sample forward: the picture at the position, or, marked decode-only, one the decoder
    // needs before it (the key frame of a group the position enters, the pictures a step passes
    // over). read_next is false while the direction is backward, which goes by backward_group.
    bool read_next(BYTE* buffer, LONG size, LONG* bytes);
    bool read_forward(BYTE* buffer, LONG size, LONG* bytes);
    bool read_audio(BYTE* buffer, LONG size, LONG* bytes);
    bool sync_audio_position();
    bool go_first();
    bool go_last();
    bool seek_to_time(std::int32_t seconds);
    bool seek_to_datetime(const _sDVR_DTIME& dtime);
    // The samples that make the picture at the position: the key frame of its group (first) up to
    // the position's own sample (last; the file's last sample for a position past it). False when
    // no file is open or the position has no key frame before it.
    bool position_group(LONG& first, LONG& last) const;
    // Reads video sample n as read_next would hand it out, without moving any position; the decoder
    // takes it outside the forward reads, so the next one starts from a key frame.
    bool read_sample(LONG n, BYTE* buffer, LONG size, LONG* bytes);
    // The key frame of the group that sample n belongs to; false when n lies outside the video.
    bool group_of(LONG n, LONG& key) const;
    // The next read hands out sample n; `decoded_key` is the key frame whose group the decoder holds
    // up to the sample before n, -1 when it holds none of n's group.
    void place(LONG n, LONG decoded_key);
    // The sample of the last picture handed out to be shown (not decode-only); -1 before any.
    LONG picture_sample() const { return m_picture; }
    // Backward play, a group at a time: the picture backward play shows next (`newest`, the first
    // sample for a step that passes it), the key frame of its group (`key`) and the step; the
    // group's pictures at the step from `newest` down to `key` follow. False at the start of the
    // file, or before its first key frame.
    bool backward_group(LONG& key, LONG& newest, int& step);
    // Backward play showed sample n (`header`: its frame header; null when it had none): the
    // position goes a step before it and takes its time, and n is the picture sample.
    void shown_backward(LONG n, const BYTE* header);
    // A picture of sample n (`header`: its frame header) is shown still: the position goes there and
    // takes its time.
    void still_at(LONG n, const BYTE* header);
    // Counts the position's moves by a seek, a jump to either end and a change of direction or
    // step: what was read ahead for the position before no longer follows it.
    std::uint32_t moves() const { return m_moves; }

    std::int32_t current_seconds() const { return m_seconds; }
    void current_dtime(_sDVR_DTIME& out) const { out = m_dtime; }
    int index_count() const { return static_cast<int>(m_index.size()); }
    bool index_entry(int n, index_segment& out) const;
    void timezone(_sDVR_TIMEZONE& out) const { m_time.getTimezone(out); }
    void set_step(int step) {
        const int next = step > 0 ? step : 1;
        m_moves += next != m_step ? 1 : 0;
        m_step = next;
    }
    void set_direction(int direction) {
        m_direction = direction != 0 ? 1 : 0;
        ++m_moves;
    }
    int direction() const { return m_direction; }
    LONG current_video_sample() const { return m_video_pos; }
    LONG current_audio_sample() const { return m_audio_pos; }
    LONG last_key_frame() const { return m_last_key; }

private:
    struct header_fields {
        std::uint32_t seconds;
        BYTE subsecond;
    };
    void release_streams();
    bool build_key_index();
    // Reads a video sample and trims its header's payload size to the bytes there are; false on a
    // read error. A sample shorter than its header gives *has_header false.
    bool read_video(LONG sample, BYTE* buffer, LONG size, LONG* bytes, bool* has_header);
    static header_fields header_of(const BYTE* sample);
    void set_position_time(std::uint32_t seconds, BYTE subsecond);
    bool seek(std::int32_t t, int subsecond, bool with_subsecond);
    LONG video_end() const;

    PAVIFILE m_file = nullptr;
    PAVISTREAM m_video = nullptr;
    PAVISTREAM m_audio = nullptr;
    PAVISTREAM m_text = nullptr;
    AVIFILEINFOW m_file_info{};
    AVISTREAMINFOW m_video_info{};
    AVISTREAMINFOW m_audio_info{};
    LONG m_video_pos = 0;
    LONG m_audio_pos = 0;
    std::vector<index_segment> m_index;
    bool m_open = false;
    std::vector<BYTE> m_scratch;
    int m_step = 1;
    int m_direction = 1;
    // The key frame of the group the forward reads hand out (-1: none), and the last sample of it
    // they handed out (-1: none), which the decoder holds.
    LONG m_last_key = 0;
    LONG m_decoded = -1;
    LONG m_picture = -1;
    std::uint32_t m_moves = 0;
    _sDVR_DTIME m_dtime{};
    std::int32_t m_seconds = 0;
    zuXTime m_time{0, -1, -1};
};
