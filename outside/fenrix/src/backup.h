#pragma once
// Backups the SDK writes itself: a time range of recorded video (search backup) or the live video
// (live backup) of chosen channels, one AVI file per channel. Each backup runs on a second
// connection to the recorder with a worker thread of its own, so the viewer's own streams go on.

#include "session.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fenrix {

// One channel's AVI file: an MPEG-4 part 2 video stream ("FMP4") and an 8 kHz mu-law stream.
class avi_writer {
public:
    avi_writer() = default;
    ~avi_writer();
    avi_writer(const avi_writer&) = delete;
    avi_writer& operator=(const avi_writer&) = delete;

    bool open(const std::string& path, int width, int height);
    bool is_open() const { return file_ != nullptr; }
    // Video frames carry their time in milliseconds (for the rate written at the end).
    bool write_video(const std::string& payload, bool key, std::int64_t ms);
    bool write_audio(const std::string& payload);
    // Writes the index and the final header and closes; true when every write succeeded.
    bool finish();

private:
    bool chunk(const char id[4], const std::string& payload, std::uint32_t flags);
    std::string header() const;

    std::FILE* file_ = nullptr;
    bool ok_ = true;
    int width_ = 0;
    int height_ = 0;
    std::uint32_t video_frames_ = 0;
    std::uint32_t audio_bytes_ = 0;
    std::uint32_t largest_ = 0;
    std::int64_t first_ms_ = -1;
    std::int64_t last_ms_ = -1;
    std::uint32_t movi_bytes_ = 4; // "movi" and the chunks after it
    std::string index_;            // idx1 entries, 16 bytes each
};

// A running backup of one open recorder.
class backup_job {
public:
    // entries: 16 records of the caller's request (search: 560 bytes each, live: 520 each).
    backup_job(std::shared_ptr<session> parent, HWND window, bool live, const unsigned char* entries);
    ~backup_job();
    backup_job(const backup_job&) = delete;
    backup_job& operator=(const backup_job&) = delete;

    // Opens the second connection and asks for the stream; 0 or the recorder's code.
    int start();
    // Ends the worker (if still running) and closes the files; no notification.
    void stop();
    // The worker has ended by itself (end of the range or a lost link).
    bool finished() const { return finished_.load(); }

private:
    struct channel {
        bool selected = false;
        bool audio = false;
        std::string path;
        avi_writer file;
        bool failed = false;
    };
    void run();
    void notify(int kind, int channel);
    void close_files();

    std::shared_ptr<session> parent_;
    const HWND window_;
    const bool live_;
    _sDVR_DTIME start_{};
    _sDVR_DTIME end_{};
    int video_mask_ = 0;
    int audio_mask_ = 0;
    std::vector<channel> channels_ = std::vector<channel>(16);
    std::shared_ptr<session> link_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
};

} // namespace fenrix
