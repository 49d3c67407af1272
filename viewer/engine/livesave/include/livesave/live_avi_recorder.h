#pragma once
// Saves the live video, audio and text of a recorder's selected channels into AVI backup files
// while the operator watches: one file per channel, opened at the channel's first key frame with
// the zone the recorder reported (its frames carry it), written with the suite's one AVI backup
// writer and watermarked when it is closed. The agent's live thread gives it every fetched frame;
// the agent's start and stop run on the UI thread, and a stop's closing and hashing of the files (a
// few seconds for a large saving) run on a thread of the recorder's own, so the window goes on.

#include "avi_backup/channel_file.h"
#include "fenrix.h"
#include "livesave/saving_watch.h"
#include "win/forced_end.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One channel of a live-save request: the same layout as bytes 40 to 559 of a search-backup entry.
#pragma pack(push, 1)
struct live_backup_item {
    std::uint8_t video_on; // nonzero: save this channel
    std::uint8_t second;   // always 0
    char folder[260];      // 8-bit text, NUL-terminated, ends with a separator
    char file_name[256];   // 8-bit text, NUL-terminated
    std::uint16_t last;    // 2000
};
#pragma pack(pop)
static_assert(sizeof(live_backup_item) == 520);
static_assert(offsetof(live_backup_item, folder) == 2 && offsetof(live_backup_item, file_name) == 262);
static_assert(offsetof(live_backup_item, last) == 518);
static_assert(sizeof(live_backup_item) == sizeof(dvr_backup_item));

class live_avi_recorder {
public:
    static constexpr int channel_count = 16;
    // Format codes the agent passes with each frame.
    static constexpr int format_h264 = 1024;
    static constexpr int format_mpeg4 = 8;

    // How a channel's file ended at the last stop.
    enum class outcome { none, signed_file, incomplete };

    live_avi_recorder();
    ~live_avi_recorder();
    live_avi_recorder(const live_avi_recorder&) = delete;
    live_avi_recorder& operator=(const live_avi_recorder&) = delete;

    // Takes a copy of the 16 items: a channel is selected when its item is on and its folder and
    // name make a usable path. Files of an earlier request still open are completed first. 0.
    int start(int handle, const live_backup_item (&items)[channel_count]);
    // Ends saving at once: every slot becomes idle, so later frames are ignored, and the open files
    // are closed and, when the close succeeded, watermarked on the recorder's closing thread.
    // `closed` is called on that thread once every file is (at once on this thread when none is
    // open); it may only post.
    void begin_stop(std::function<void()> closed = {});
    // Whether a stop's files are still being closed.
    bool closing() const;
    // Ends saving and waits until every file is closed and watermarked (a stop begun before is
    // waited for). 0 when every file closed whole, -1 when a file is left incomplete or a channel's
    // file could not be made. Stopping again is harmless.
    int request_stop();
    // One fetched frame: 1 when it is ignored, else 0. Any thread; the live thread is the caller.
    int write_frame(const dvr_frame_info& info, const BYTE* payload, int format, int model);

    outcome last_outcome(int channel) const;
    // Pictures of a channel that follow each other by more than this of the recorder's time have
    // pictures missing between them: no recorder's live stream sends fewer than one a second.
    static constexpr std::int64_t missing_after_ms = 2000;
    // Since when (this machine's clock, time() seconds) some saving channel's pictures come with
    // pictures missing between them, each one after a gap; 0 while every channel's come whole.
    std::int64_t missing_since() const;
    // A write found the disk full since the last start: every file was completed then and saving
    // ended.
    bool disk_full() const {
        std::lock_guard<std::mutex> guard(lock_);
        return disk_full_;
    }
    // Called (on the writing thread, with the recorder locked: it may only post) when a failed
    // write ended saving early; the argument says whether the disk was full.
    void set_on_ended(std::function<void(bool disk_full)> on_ended) {
        std::lock_guard<std::mutex> guard(lock_);
        on_ended_ = std::move(on_ended);
    }
    // Called (on the writing thread, with the recorder locked: it may only note or post) for each
    // channel whose file could not be made (not_created) or written (write_failed, disk_full), with the
    // system's error number.
    using failure_notice = std::function<void(int channel, live_save::trouble what, int error)>;
    void set_on_failed(failure_notice on_failed) {
        std::lock_guard<std::mutex> guard(lock_);
        on_failed_ = std::move(on_failed);
    }
    bool is_open(int channel) const;
    // The joined path of a channel's file as the request names it, "" when it names none.
    std::string file_path(int channel) const;

    static std::size_t sample_buffer_size();
    // Runs on the thread that closes a stop's files, before it closes them: where a test holds the
    // close to see what goes on meanwhile. Empty: none.
    static void set_closing_hook(std::function<void()> hook);

private:
    struct slot {
        avi_backup::channel_file file; // the closing thread's alone while `closing`
        bool selected = false;
        bool open = false;
        bool closing = false;
        std::string folder;
        std::string file_name;
        outcome result = outcome::none;
        bool untold = false;               // closed, and not yet told at a forced end
        std::int64_t last_picture_ms = -1; // the recorder's time of the last picture written; -1: none
        std::int64_t missing_since = 0;    // as missing_since(), of this channel
    };
    // A picture written: whether it came after a gap.
    static void note_picture(slot& s, std::int64_t ms);
    bool open_channel(slot& s, int channel, int resolution, int format, const _sDVR_TIMEZONE& zone);
    // Closes a slot's file and watermarks it when the close succeeded; `ended_early`: a fault ended
    // its saving, and the file says so. A file that holds no picture is removed: outcome none.
    static outcome close_file(slot& s, bool ended_early);
    // close_file with lock_ held, the slot's state kept.
    void close_channel(slot& s, bool ended_early = false);
    // A write of `channel` failed (lock_ held): its file ends, or all of them on a full disk; `error`
    // says why.
    void end_on_failure(int channel, bool disk_full, int error);
    // begin_stop with stop_lock_ held.
    void begin_stop_locked(std::function<void()> closed);
    // The closing thread of a stop begun, waited for (stop_lock_ held).
    void join_closing();
    // The program ends from under its owner (its end overran its bound, or exit() came): every file
    // still open or being closed is completed and signed here, and each left under its working name
    // (its owner names it after a stop) is told.
    std::vector<std::string> complete_at_forced_end();
    static std::string joined(const slot& s);

    mutable std::mutex lock_; // the slots and the sample buffer: the live thread against start/stop
    slot slots_[channel_count];
    int handle_ = -1;
    std::vector<BYTE> sample_;
    bool disk_full_ = false;
    bool lost_channel_ = false; // a selected channel's file could not be made
    std::function<void(bool)> on_ended_;
    failure_notice on_failed_;
    // Guards closer_: the owner's thread (start, stop, destruction) and a forced end's both start and
    // join it.
    std::mutex stop_lock_;
    std::thread closer_;
    // Last, so that it goes first: a forced end meanwhile still finds every other member.
    win::forced_end_work forced_end_;
};
