#pragma once
// The backup writer of a session: takes the frames of a search-backup playback and writes one
// signed AVI file per selected channel, opened at the channel's first key frame.

#include "TIRVANLIB.h"
#include "avi_backup/avi_writer.h"
#include "avi_backup/time_padding.h"

#include "g726/g726.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Computes the file's digest and appends the 64-byte trailer; true when all of it was written.
bool signBackupFile(const char* path);

class dvrBackupWriter {
public:
    static constexpr int channel_count = 16;
    static constexpr std::size_t sample_buffer_size = 512000;
    static constexpr std::size_t frame_header_size = sizeof(_sZRV_FRAME_HEADER);
    static_assert(frame_header_size == avi_backup::frame_header_size);
    static constexpr std::size_t max_joined_path = 259;

    // Frame kinds the writer acts on.
    static constexpr BYTE kind_inter = avi_backup::kind_inter;
    static constexpr BYTE kind_key = avi_backup::kind_key;
    static constexpr BYTE kind_empty = avi_backup::kind_empty;
    static constexpr BYTE kind_audio = avi_backup::kind_audio;

    struct channelSlot {
        std::unique_ptr<aviBuilder> builder;
        backup_video_format video;
        backup_audio_format audio;
        bool selected = false;
        bool open = false;
        char folder[256] = {};
        char file_name[256] = {};
        int shown_width = 0;
        int shown_height = 0;
        avi_backup::time_padding padding;                // keeps the open file at its pictures' times
        std::chrono::steady_clock::time_point checked{}; // when the open file was last found at its path
    };

    dvrBackupWriter();
    // Completes the files still open, so a session that goes mid-backup leaves whole files; they
    // say they ended early.
    ~dvrBackupWriter();
    dvrBackupWriter(const dvrBackupWriter&) = delete;
    dvrBackupWriter& operator=(const dvrBackupWriter&) = delete;

    void applyRequest(const _sZRV_SEARCHBACKUP& request);
    // One received frame: `length` payload bytes as received after the header. 1 when the frame
    // is ignored, 0 when it was taken.
    int writeFrame(const BYTE* payload, std::size_t length, int productCode,
                   const _sZRV_FRAME_HEADER& header);
    // Closes, indexes and signs every file opened during this backup; every slot becomes idle.
    // `ended_early`: the backup ended before the recorder's end (a stop, a lost link); the files
    // say so. After the recorder's end no file is open any more.
    void finish(bool ended_early = false);
    // The end frame of the recorder: finishes the files, then reports the end to the window.
    void backupEnded(HWND window, int id);
    // Where a channel that cannot be saved whole is told (WM_DVR_NOTIFY_BACKUP_FAILED); set before
    // the request is applied.
    void tellFailuresTo(HWND window, int id);
    // A fault ended the stream before the recorder's end (the link lost, or silent for the reply
    // time-out): every chosen channel not yet told ends early and is told, with `error`.
    void endOnFault(int error);
    // Every channel the running backup chose has failed: nothing more of it can be saved.
    bool nothingLeft() const;
    // How often an open file is looked for at its path: a folder removed or moved is told this soon.
    static constexpr std::chrono::milliseconds path_check_period{1000};

    // The session's zone index and DST flag, refreshed by the receive thread.
    void setTimezone(std::int32_t zone, std::int32_t dst) {
        zone_ = zone;
        dst_ = dst;
    }

    // The joined path of a slot's file, or "" when the entry cannot name a file.
    std::string filePath(int channel) const;

    // Picture size, shown size and rate by the frame header's resolution code.
    using picture = avi_backup::picture;
    static picture pictureOf(int resolution, int shown_width, int shown_height) {
        return avi_backup::picture_of(resolution, shown_width, shown_height);
    }
    // Products whose audio arrives as 24 kbit/s G.726.
    static bool sendsG726(int productCode);

private:
    std::string joinedPath(const channelSlot& slot) const;
    bool openChannel(int channel, const _sZRV_FRAME_HEADER& header);
    // Completes and signs a slot's file (lock_ held); the slot becomes idle. 0, or the system's error
    // number when it could not be completed.
    int closeChannel(int channel, bool ended_early);
    // A chosen channel cannot be saved whole (lock_ held): its file ends early, the channel takes no
    // more frames and the window is told, once.
    void failChannel(int channel, int error);
    void finishLocked(bool ended_early);

    // Serialises applyRequest, writeFrame and finish: the slots, the buffer, the decoder, the chosen and
    // failed channels and where failures are told.
    mutable std::mutex lock_;
    channelSlot slots_[channel_count];
    bool opened_[channel_count] = {};
    std::uint32_t chosen_ = 0; // bit per channel the running backup chose
    std::uint32_t failed_ = 0; // bit per chosen channel told as not saved whole
    HWND window_ = nullptr;
    int id_ = 0;
    std::atomic<std::int32_t> zone_{-1};
    std::atomic<std::int32_t> dst_{-1};
    g726::decoder decoder_;
    std::vector<BYTE> sample_;
};
