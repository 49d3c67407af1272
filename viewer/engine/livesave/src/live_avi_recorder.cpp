/*
 * Writes the frames of a live stream into one AVI file per channel and closes those files when the
 * saving ends. start() fills the slots, write_frame() opens a channel's file at its first key
 * picture and appends to it, and a stop hands the open files to the closer_ thread. The slots are
 * shared under lock_; stop_lock_ puts starts and stops in a row and is taken before lock_. A write
 * or create that fails ends one channel, or the whole saving when the disk is full.
 */
#include "livesave/live_avi_recorder.h"

#include "TIRVANLIB.h"
#include "avi_backup/avi_writer.h"
#include "livesave/live_save_names.h"
#include "win/trace.h"
#include "xtime/zuXTime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

using avi_backup::frame_header_size;

// The sample buffer takes the largest raw frame either SDK hands out, behind its frame header.
constexpr std::size_t largest_raw =
    FENRIX_MAX_RAW > TIRVAN_RAW_BUFFER_SIZE ? FENRIX_MAX_RAW : TIRVAN_RAW_BUFFER_SIZE;
constexpr std::size_t buffer_size = std::max<std::size_t>(512000, largest_raw + frame_header_size);

// The text's length in a fixed field that may be filled to its last byte without a terminating
// zero: "ab" and a zero in a field of 8 gives 2, eight characters without a zero give 8.
std::size_t bounded(const char* text, std::size_t field) {
    const void* end = std::memchr(text, 0, field);
    return end == nullptr ? field : static_cast<std::size_t>(static_cast<const char*>(end) - text);
}

std::mutex hook_lock;
std::function<void()> closing_hook; // guarded by hook_lock

// The hook is copied under the lock and called outside it, so a slow hook holds up nobody and one
// that calls set_closing_hook() does not deadlock.
void run_closing_hook() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(hook_lock);
        hook = closing_hook;
    }
    if (hook) {
        hook();
    }
}

} // namespace

live_avi_recorder::live_avi_recorder()
    : sample_(buffer_size), forced_end_([this] { return complete_at_forced_end(); }) {}

void live_avi_recorder::set_closing_hook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(hook_lock);
    closing_hook = std::move(hook);
}

// The closer thread works on this object's slots, so the destructor waits for it; destroying a
// std::thread that is still joinable would end the program.
live_avi_recorder::~live_avi_recorder() {
    request_stop();
}

std::size_t live_avi_recorder::sample_buffer_size() {
    return buffer_size;
}

// The folder has to end with its separator, since none is put in here. An empty answer means no
// usable path, and start() then leaves the channel out.
std::string live_avi_recorder::joined(const slot& s) {
    if (s.folder.empty() || !live_save::name_is_safe(s.file_name)) {
        return {};
    }
    return s.folder + s.file_name;
}

std::string live_avi_recorder::file_path(int channel) const {
    if (channel < 0 || channel >= channel_count) {
        return {};
    }
    std::lock_guard<std::mutex> guard(lock_);
    return joined(slots_[channel]);
}

live_avi_recorder::outcome live_avi_recorder::last_outcome(int channel) const {
    if (channel < 0 || channel >= channel_count) {
        return outcome::none;
    }
    std::lock_guard<std::mutex> guard(lock_);
    return slots_[channel].result;
}

// The earliest start of a gap among the selected channels, 0 when none has one: with 0, 1700 and
// 1650 the answer is 1650.
std::int64_t live_avi_recorder::missing_since() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::int64_t since = 0;
    for (const slot& s : slots_) {
        if (s.selected && s.missing_since != 0 && (since == 0 || s.missing_since < since)) {
            since = s.missing_since;
        }
    }
    return since;
}

// `ms` is the recorder's time, while missing_since is taken from this machine's clock when the
// picture after the gap arrives. It keeps its first value while further pictures come as far
// apart, and the first one close to its predecessor clears it. After start() last_picture_ms is
// -1, so a first picture is never a gap.
void live_avi_recorder::note_picture(slot& s, std::int64_t ms) {
    // A clock set back is no gap: only pictures missing forward count.
    if (s.last_picture_ms >= 0 && ms - s.last_picture_ms > missing_after_ms) {
        if (s.missing_since == 0) {
            s.missing_since = static_cast<std::int64_t>(std::time(nullptr));
        }
    } else {
        s.missing_since = 0;
    }
    s.last_picture_ms = ms;
}

bool live_avi_recorder::is_open(int channel) const {
    if (channel < 0 || channel >= channel_count) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    return slots_[channel].open;
}

// Closes the file and judges it without touching the slot's flags, because its two callers differ:
// close_channel() runs under lock_, the closer thread calls it without.
live_avi_recorder::outcome live_avi_recorder::close_file(slot& s, bool ended_early) {
    const std::string path = joined(s);
    // A file a fault ended early is whole too: its watermark vouches for what it holds, its header
    // and its name say it ended early. A file whose close failed is left unfinished, never whole
    // without its watermark: the next start completes it.
    const aviBuilder::closed closed = s.file.closeSigned(ended_early);
    if (closed != aviBuilder::closed::failed && s.file.pictures() == 0) {
        // Nothing of it can be shown (the disk was full at its first picture): no file to list.
        win::trace("live save: %s holds no picture and is removed\n", path.c_str());
        std::remove(path.c_str());
        return outcome::none;
    }
    if (closed == aviBuilder::closed::failed) {
        win::trace("live save: %s was not completed and is left unsigned\n", path.c_str());
    }
    // Any close but a complete one counts as incomplete, a file ended early among them, and that
    // makes request_stop() answer -1.
    return closed == aviBuilder::closed::complete ? outcome::signed_file : outcome::incomplete;
}

// The caller holds lock_. `untold` marks the file for complete_at_forced_end(), should the program
// be ended before the file has its final name.
void live_avi_recorder::close_channel(slot& s, bool ended_early) {
    s.result = close_file(s, ended_early);
    s.untold = true;
    s.open = false;
}

// Called with stop_lock_ held but never with lock_: the closer thread takes lock_ to store each
// result, so waiting for it under lock_ would never end.
void live_avi_recorder::join_closing() {
    if (closer_.joinable()) {
        closer_.join();
    }
}

bool live_avi_recorder::closing() const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const slot& s : slots_) {
        if (s.closing) {
            return true;
        }
    }
    return false;
}

int live_avi_recorder::start(int handle, const live_backup_item (&items)[channel_count]) {
    std::lock_guard<std::mutex> stopping(stop_lock_);
    join_closing();
    std::lock_guard<std::mutex> guard(lock_);
    handle_ = handle;
    disk_full_ = false;
    lost_channel_ = false;
    for (int c = 0; c < channel_count; ++c) {
        slot& s = slots_[c];
        // A file still open from the saving before is closed while the slot holds its old folder
        // and name, which close_file() needs for its path.
        if (s.open) {
            close_channel(s);
        }
        const live_backup_item& item = items[c];
        s.folder.assign(item.folder, bounded(item.folder, sizeof item.folder));
        s.file_name.assign(item.file_name, bounded(item.file_name, sizeof item.file_name));
        s.selected = item.video_on != 0;
        s.open = false;
        s.result = outcome::none;
        s.untold = false;
        s.last_picture_ms = -1;
        s.missing_since = 0;
        if (s.selected && joined(s).empty()) {
            win::trace("live save: channel %d names no usable file, skipped\n", c + 1);
            s.selected = false;
        }
    }
    return 0;
}

// Returns while the files are still being closed, though it waits for an earlier closing first.
// `closed` runs on the closer thread, or on the caller's with stop_lock_ held when no file is open
// or no thread can be had. It must therefore not start or stop this recorder.
void live_avi_recorder::begin_stop(std::function<void()> closed) {
    std::lock_guard<std::mutex> stopping(stop_lock_);
    begin_stop_locked(std::move(closed));
}

void live_avi_recorder::begin_stop_locked(std::function<void()> closed) {
    join_closing();
    std::vector<slot*> to_close;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (slot& s : slots_) {
            s.selected = false; // the live thread's next frame is ignored
            if (s.open) {
                s.closing = true;
                to_close.push_back(&s);
            }
        }
    }
    if (to_close.empty()) {
        if (closed) {
            closed();
        }
        return;
    }
    // The files are closed without lock_, so the other threads' questions are answered meanwhile.
    // This is sound because the slots are no longer selected, which keeps write_frame() off their
    // files, and because start() joins this thread before it changes a path.
    const auto close_all = [this, to_close, closed = std::move(closed)] {
        run_closing_hook();
        for (slot* s : to_close) {
            // Stands when close_file() throws, so the slot still leaves its closing state.
            outcome result = outcome::incomplete;
            try {
                result = close_file(*s, false);
            } catch (...) {
                win::trace("live save: closing %s failed\n", joined(*s).c_str());
            }
            std::lock_guard<std::mutex> guard(lock_);
            s->result = result;
            s->untold = true;
            s->open = false;
            s->closing = false;
        }
        if (closed) {
            closed();
        }
    };
    try {
        closer_ = std::thread([close_all] {
            try {
                close_all();
            } catch (...) {
                win::trace("live save: the closing thread ended early\n");
            }
        });
    } catch (const std::system_error&) {
        close_all(); // no thread to be had: closed here
    }
}

int live_avi_recorder::request_stop() {
    std::lock_guard<std::mutex> stopping(stop_lock_);
    begin_stop_locked({});
    join_closing();
    std::lock_guard<std::mutex> guard(lock_);
    // A channel whose file could not be created keeps the result `none`, so only this flag tells
    // of it.
    int result = lost_channel_ ? -1 : 0;
    for (const slot& s : slots_) {
        // Also a file a failed write ended before this stop.
        if (s.result == outcome::incomplete) {
            result = -1;
        }
    }
    return result;
}

// Stops as request_stop() does, then puts into words what became of each file, for the callback
// given to forced_end_.
std::vector<std::string> live_avi_recorder::complete_at_forced_end() {
    std::lock_guard<std::mutex> stopping(stop_lock_);
    begin_stop_locked({});
    join_closing();
    // Every file still under its working name: those open, those a stop was closing, and those a stop
    // closed whose final names the owner had no time to give.
    std::vector<std::string> told;
    std::lock_guard<std::mutex> guard(lock_);
    for (slot& s : slots_) {
        const std::string path = joined(s);
        std::error_code ec;
        // A file the owner has renamed is no longer at its working path and is passed over;
        // clearing `untold` keeps a second call from telling the same file again.
        if (!s.untold || !std::filesystem::exists(path, ec)) {
            continue;
        }
        s.untold = false;
        const std::string file = "the live-saved file " + path;
        if (s.result == outcome::signed_file) {
            told.push_back(file + " is complete and signed");
        } else if (s.result == outcome::incomplete) {
            // `incomplete` covers both a file closed early and one whose close failed; the state
            // read from the file itself tells them apart.
            told.push_back(avi_backup::read_state(path.c_str()) == avi_backup::file_state::ended_early
                               ? file + " ended early (a write failed); it is whole and signed"
                               : file + " could not be completed; the next start completes it");
        }
    }
    return told;
}

bool live_avi_recorder::open_channel(slot& s, int channel, int resolution, int format,
                                     const _sDVR_TIMEZONE& zone) {
    const std::string path = joined(s);
    if (!s.file.open(path, resolution, format == format_h264, zone)) {
        // No file is left of it (the writer leaves none it could not begin): nothing to list, but
        // the saving is incomplete.
        win::trace("live save: channel %d cannot create %s\n", channel + 1, path.c_str());
        // Without this each later key picture would try to create the file again.
        s.selected = false; // the other channels go on
        lost_channel_ = true;
        if (s.file.diskFull()) {
            end_on_failure(channel, true, s.file.error());
        } else if (on_failed_) {
            on_failed_(channel, live_save::trouble::not_created, s.file.error());
        }
        return false;
    }
    s.open = true;
    return true;
}

// Answers 0 when the frame was handed to the file's writer, even if that write failed, and 1 when
// it was passed over.
int live_avi_recorder::write_frame(const dvr_frame_info& info, const BYTE* payload, int format, int model) {
    const int c = info.channel;
    if (c >= channel_count) {
        return 1;
    }
    std::lock_guard<std::mutex> guard(lock_);
    slot& s = slots_[c];
    if (!s.selected) {
        return 1;
    }
    const BYTE kind = info.kind;
    const std::size_t length = info.size;
    // Room for the header is asked of audio too, although its sample carries none.
    if (length + frame_header_size > sample_.size() || (length > 0 && payload == nullptr)) {
        win::trace("live save: frame of channel %d skipped, %zu bytes\n", c + 1, length);
        return 1;
    }
    // Inter pictures cannot be decoded without the key picture they build on, so what comes before
    // the first one, audio included, is dropped.
    if (!s.open && kind != avi_backup::kind_key) {
        return 1;
    }

    // The frame header as the network SDK's frames carry it.
    _sZRV_FRAME_HEADER h{};
    h.channel = info.channel;
    h.stream_type = info.stream_type_again;
    h.payload_size = info.size;
    h.frame_kind = kind;
    h.resolution = static_cast<BYTE>(avi_backup::resolution_code(info.width, info.height, model, c));
    h.rate = info.rate;
    // H.264 frames bring their GMT seconds along; for the others the recorder's local time is
    // converted with its own zone and DST mode.
    if (format == format_h264) {
        h.count_5ms = info.subsecond;
        h.gmt_time = info.gmt;
    } else {
        h.count_5ms = static_cast<BYTE>(info.time.subsecond);
        zuXTime t;
        t.setTimezone(info.time.timezone, info.time.dst);
        h.gmt_time = static_cast<DWORD>(t.toTime(info.time, 0));
    }
    h.reserved1 = info.time_ms_low;

    BYTE* sample = sample_.data();
    std::memset(sample, 0, length + frame_header_size);
    std::size_t sample_length = length;
    if (kind == avi_backup::kind_audio) {
        if (length > 0) {
            std::memcpy(sample, payload, length);
        }
    } else {
        std::memcpy(sample, &h, frame_header_size);
        if (length > 0) {
            std::memcpy(sample + frame_header_size, payload, length);
        }
        sample_length += frame_header_size;
    }

    // The file records the zone the recorder reported, which the frame record carries.
    if (!s.open && !open_channel(s, c, h.resolution, format, {info.time.timezone, info.time.dst})) {
        return 1;
    }
    s.file.write(kind, sample, sample_length);
    if (s.file.failed()) {
        end_on_failure(c, s.file.diskFull(), s.file.error());
    } else if ((kind == avi_backup::kind_key || kind == avi_backup::kind_inter) && length > 0) {
        // Seconds become steps of 5 ms and then milliseconds: second 1000 with a count of 30 is
        // (200000 + 30) * 5 = 1000150. The cast comes first because the product would overflow 32
        // bits. Audio is not noted, so sound that goes on does not hide missing pictures.
        note_picture(s, (static_cast<std::int64_t>(h.gmt_time) * 200 + h.count_5ms) * 5);
    }
    return 0;
}

// Runs under lock_, and so do on_failed_ and on_ended_: a callback that calls a method of this
// recorder taking lock_, such as is_open(), would deadlock.
void live_avi_recorder::end_on_failure(int channel, bool disk_full, int error) {
    if (!disk_full) {
        // This file alone: the other channels go on.
        win::trace("live save: channel %d's file failed and ends here\n", channel + 1);
        close_channel(slots_[channel], true);
        slots_[channel].selected = false;
        if (on_failed_) {
            on_failed_(channel, live_save::trouble::write_failed, error);
        }
    } else {
        // Every file of the folder's file system would fail next: they are all completed now, while
        // the room the failed write left still takes their indexes, and the saving ends.
        win::trace("live save: the disk is full, saving stops\n");
        disk_full_ = true;
        for (int c = 0; c < channel_count; ++c) {
            slot& other = slots_[c];
            if (other.open && !other.closing) {
                close_channel(other, true);
            }
            // The failing channel is named apart because open_channel() has already deselected it.
            // The test has to come before `selected` is cleared below.
            if ((other.selected || c == channel) && on_failed_) {
                on_failed_(c, live_save::trouble::disk_full, error);
            }
            other.selected = false;
        }
    }
    if (on_ended_) {
        on_ended_(disk_full);
    }
}
