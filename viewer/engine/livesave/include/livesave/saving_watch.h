#pragma once
// What becomes of a live saving's files while they are written, judged by the files themselves rather
// than by what was asked of their writer: a thread of its own looks at each held file a few times a
// second and finds a file deleted (alone or with its folder), its folder renamed, a file the recorder
// library's live backup gave up, and a camera whose pictures come while its file does not grow. The
// writer's own word on a failed create or write is noted beside. What it finds is told to its owner at
// once, who reads a report per camera.

#include "livesave/held_file.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace live_save {

// What became of a camera's file, the worse kinds last.
enum class trouble {
    none,
    moved,        // renamed, or its folder was: saving goes on where it is now
    not_written,  // the camera's pictures come, its file does not grow
    write_failed, // a write failed: the file ended there, what came before is kept
    disk_full,    // the same, the disk being full
    not_created,  // its file could not be made: nothing of the camera is saved
    deleted,      // deleted while it was saved: nothing of it is kept
};
// Whether the camera's saving is over for good.
bool ends_saving(trouble t);

struct channel_report {
    trouble what = trouble::none;
    int error = 0;          // the system's error number where one tells why, 0 when none is known
    std::int64_t since = 0; // time() seconds: when it happened (not_written: the file's last growth)
    std::string path;       // where the file is now ("" when gone or never made)
    std::int64_t grew = 0;  // time() seconds when the file last grew (0: not since the start)
};

class saving_watch {
public:
    static constexpr int channel_count = 16;
    // How often the files are looked at.
    static constexpr std::chrono::milliseconds round{250};
    // A camera whose pictures came for this long after its file last grew is not being written: longer
    // than a live stream goes without a key picture, which a file waits for before it begins.
    static constexpr std::chrono::milliseconds not_written_after{5000};

    saving_watch() = default;
    ~saving_watch();
    saving_watch(const saving_watch&) = delete;
    saving_watch& operator=(const saving_watch&) = delete;

    // Watches the files of a saving (a channel without a held file is not watched), the reports of the
    // last saving cleared. `changed` runs on the watch's thread when a report changes; it may only post.
    // `disk_full` says whether a folder's disk has too little room left to save.
    void start(std::array<held_file, channel_count> files, std::function<void()> changed,
               std::function<bool(const std::string& folder)> disk_full = {});
    // Watches the next files of the same saving (a connection's end ended the ones before): what was
    // told of a camera whose saving is over stays; the others begin again with their new files.
    void go_on(std::array<held_file, channel_count> files);
    // Ends the watching after a last look; the reports stay until the next start.
    void stop();
    // The files, for their final names once the watching stopped; and let go.
    held_file& file(int channel) { return files_[static_cast<std::size_t>(channel)]; }
    const held_file& file(int channel) const { return files_[static_cast<std::size_t>(channel)]; }
    void release(bool remove_if_empty);

    // A picture of the camera came from the recorder (any thread).
    void note_picture(int channel);
    // The writer's word: the camera's file could not be made or written.
    void note_failure(int channel, trouble what, int error);
    // The recorder library's live backup ended the camera's saving. With the error number of a failed
    // write it is judged at the next look, whatever the other files do; without one, why is read from
    // the files (a file found ended early is judged so without the word).
    void note_ended(int channel, int error = 0);
    channel_report report(int channel) const;
    // One look at every file now (the thread's round; a test's own).
    void look();

private:
    static std::int64_t now_ms();
    void run();        // starts the thread
    void end_thread(); // stops and joins it
    // Sets a report unless a worse one is there (lock_ held); whether it changed.
    bool set(int channel, trouble what, int error, std::int64_t since, const std::string& path);

    std::array<held_file, channel_count> files_; // the watch's thread's while it runs
    std::array<std::atomic<std::int64_t>, channel_count> last_picture_{}; // steady ms, 0: none yet
    std::function<void()> changed_;
    std::function<bool(const std::string&)> disk_full_;

    // The reports and what a look compares against: the owner's thread reads, the watch's thread looks,
    // the writer's and the notices' threads note.
    mutable std::mutex lock_;
    struct channel_state {
        channel_report report;
        std::uint64_t size = 0;
        std::int64_t grew_ms = 0; // steady ms of its last growth (the start before any)
        bool ended = false;       // noted ended, not yet judged
        bool judged = false;      // its file was seen ended early and judged
        bool pending = false;     // ended while others were written: judged at the next look
        int error = 0;            // the library's error number of the ended file, if it gave one
    };
    std::array<channel_state, channel_count> state_{};

    std::mutex thread_lock_; // the thread and its stop flag
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
    bool watching_ = false; // started and not yet stopped: the owner's thread's
};

} // namespace live_save
