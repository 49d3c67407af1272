#pragma once
// Backups the SDK writes itself: a time range of recorded video (search backup) or the live video
// (live backup) of chosen channels, one AVI backup file per channel in the layout the backup player
// reads (every picture behind its frame header, the text of each key frame, the recorder's zone),
// signed when it is complete. Each backup runs on a second connection to the recorder with a
// worker thread of its own, so the viewer's own streams go on. A search backup writes its channels
// one after another and reports each file when it is done: the caller follows the backup job by job.

#include "session.h"

#include "avi_backup/channel_file.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fenrix {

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
    // Ends the worker (if still running) and closes the files, a search backup's as ended early;
    // no notification.
    void stop();
    // The worker has ended by itself (end of the range or a lost link).
    bool finished() const { return finished_.load(); }

private:
    struct channel {
        bool selected = false;
        bool audio = false;
        std::string path;
        avi_backup::channel_file file;
        bool failed = false;
        std::chrono::steady_clock::time_point checked{}; // when its open file was last found at its path
    };
    void run();
    // A search backup: asks the recorder for the range of channel ch alone; 0 or its code.
    int play_channel(int ch);
    // The chosen channel after ch (-1: none).
    int next_channel(int ch) const;
    // One frame of a chosen channel into its file; false when the file failed.
    bool write(channel& c, const pushed_frame& f);
    // Whether a search backup's open file is still at its path, looked at once a second: writes to a
    // file whose folder was removed or moved reach nothing the caller finds there.
    bool still_at_path(channel& c);
    void notify(int kind, int channel, int error = 0);
    // Completes and signs every open file; a file that cannot be completed, or that ended early,
    // counts as failed.
    void close_files(bool ended_early);
    void close_file(channel& c, bool ended_early);
    // A write of channel `ch` failed: its file ends early (every file, when the disk is full) and
    // the viewer is told.
    void end_on_failure(int ch);

    std::shared_ptr<session> parent_;
    const HWND window_;
    const bool live_;
    _sDVR_DTIME start_{}; // the range of a search backup
    _sDVR_DTIME end_{};
    int video_mask_ = 0;
    int current_ = -1; // the channel a search backup writes now (worker, after start)
    std::vector<channel> channels_ = std::vector<channel>(16);
    std::vector<BYTE> sample_; // frame header and payload of the frame being written (worker only)
    std::shared_ptr<session> link_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
};

} // namespace fenrix
