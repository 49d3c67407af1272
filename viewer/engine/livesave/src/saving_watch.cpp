#include "livesave/saving_watch.h"

#include "win/trace.h"

#include <cerrno>
#include <ctime>
#include <optional>
#include <system_error>

namespace live_save {

namespace {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::int64_t wall_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

bool ends_saving(trouble t) {
    return t == trouble::write_failed || t == trouble::disk_full || t == trouble::not_created ||
           t == trouble::deleted;
}

saving_watch::~saving_watch() {
    end_thread();
}

std::int64_t saving_watch::now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void saving_watch::start(std::array<held_file, channel_count> files, std::function<void()> changed,
                         std::function<bool(const std::string&)> disk_full) {
    stop();
    files_ = std::move(files);
    changed_ = std::move(changed);
    disk_full_ = std::move(disk_full);
    const std::int64_t now = now_ms();
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (int c = 0; c < channel_count; ++c) {
            channel_state& s = state_[static_cast<std::size_t>(c)];
            s = channel_state{};
            s.report.path = files_[static_cast<std::size_t>(c)].taken_path();
            s.grew_ms = now;
            last_picture_[static_cast<std::size_t>(c)] = 0;
        }
    }
    watching_ = true;
    run();
}

void saving_watch::go_on(std::array<held_file, channel_count> files) {
    stop();
    files_ = std::move(files);
    const std::int64_t now = now_ms();
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (int c = 0; c < channel_count; ++c) {
            channel_state& s = state_[static_cast<std::size_t>(c)];
            if (ends_saving(s.report.what) && !files_[static_cast<std::size_t>(c)].held())
                continue;
            s = channel_state{};
            s.report.path = files_[static_cast<std::size_t>(c)].taken_path();
            s.grew_ms = now;
        }
    }
    watching_ = true;
    run();
}

void saving_watch::run() {
    std::lock_guard<std::mutex> guard(thread_lock_);
    stopping_ = false;
    try {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> waiting(thread_lock_);
            while (!wake_.wait_for(waiting, round, [this] { return stopping_; })) {
                waiting.unlock();
                try {
                    look();
                } catch (...) {
                    win::trace("live save: a look at the saved files failed\n");
                }
                waiting.lock();
            }
        });
    } catch (const std::system_error&) {
        // Without a thread of its own the files are still looked at when the saving stops.
        win::trace("live save: the saved files are not watched\n");
    }
}

void saving_watch::end_thread() {
    {
        std::lock_guard<std::mutex> guard(thread_lock_);
        if (!thread_.joinable())
            return;
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void saving_watch::stop() {
    end_thread();
    if (watching_)
        look();
    watching_ = false;
}

void saving_watch::release(bool remove_if_empty) {
    for (held_file& f : files_)
        f.release(remove_if_empty);
}

void saving_watch::note_picture(int channel) {
    if (channel >= 0 && channel < channel_count)
        last_picture_[static_cast<std::size_t>(channel)] = now_ms();
}

bool saving_watch::set(int channel, trouble what, int error, std::int64_t since, const std::string& path) {
    channel_report& r = state_[static_cast<std::size_t>(channel)].report;
    if (static_cast<int>(r.what) > static_cast<int>(what) || (r.what == what && r.path == path))
        return false;
    r.what = what;
    r.error = error;
    r.since = since;
    r.path = path;
    return true;
}

void saving_watch::note_failure(int channel, trouble what, int error) {
    if (channel < 0 || channel >= channel_count)
        return;
    bool told = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const std::string path = state_[static_cast<std::size_t>(channel)].report.path;
        told = set(channel, what, error, wall_seconds(), what == trouble::not_created ? std::string() : path);
    }
    if (told && changed_)
        changed_();
}

void saving_watch::note_ended(int channel, int error) {
    if (channel < 0 || channel >= channel_count)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    channel_state& st = state_[static_cast<std::size_t>(channel)];
    st.ended = true;
    if (error != 0)
        st.error = error;
}

channel_report saving_watch::report(int channel) const {
    if (channel < 0 || channel >= channel_count)
        return {};
    std::lock_guard<std::mutex> guard(lock_);
    return state_[static_cast<std::size_t>(channel)].report;
}

void saving_watch::look() {
    // What the files say, read without the lock: their reads may take a while on a busy disk.
    struct seen {
        bool held = false, gone = false;
        std::string path;
        std::uint64_t size = 0;
        avi_backup::file_state state = avi_backup::file_state::not_backup;
    };
    std::array<seen, channel_count> files{};
    bool any_writing = false;
    bool any_written = false;
    for (int c = 0; c < channel_count; ++c) {
        const held_file& f = files_[static_cast<std::size_t>(c)];
        seen& s = files[static_cast<std::size_t>(c)];
        s.held = f.held();
        if (!s.held)
            continue;
        s.gone = f.gone();
        s.path = s.gone ? std::string() : f.path_now();
        s.size = f.size();
        s.state = f.state();
        any_writing = any_writing || s.state == avi_backup::file_state::writing;
        any_written = any_written || s.size > 0;
    }
    std::string folder;
    for (const seen& s : files)
        if (!s.path.empty())
            folder = folder_of(s.path);
    // Whether the disk is full is asked at most once a look, and only of a file the library ended.
    std::optional<bool> full;
    const auto disk_full = [&] {
        if (!full)
            full = disk_full_ && !folder.empty() && disk_full_(folder);
        return *full;
    };
    const std::int64_t now = now_ms();
    const std::int64_t wall = wall_seconds();
    bool told = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (int c = 0; c < channel_count; ++c) {
            const seen& s = files[static_cast<std::size_t>(c)];
            channel_state& st = state_[static_cast<std::size_t>(c)];
            if (!s.held)
                continue;
            if (s.gone) {
                told = set(c, trouble::deleted, ENOENT, wall, std::string()) || told;
                continue;
            }
            if (s.path != st.report.path && !ends_saving(st.report.what)) {
                const bool moved = s.path != files_[static_cast<std::size_t>(c)].taken_path();
                st.report.path = s.path;
                if (st.report.what == trouble::none && moved) {
                    st.report.what = trouble::moved;
                    st.report.since = wall;
                }
                told = true;
            }
            if (s.size != st.size) {
                st.size = s.size;
                st.grew_ms = now;
                st.report.grew = wall;
                if (st.report.what == trouble::not_written) {
                    st.report.what = s.path != files_[static_cast<std::size_t>(c)].taken_path()
                                         ? trouble::moved
                                         : trouble::none;
                    told = true;
                }
            }
            // A file that says it ended early was ended by its writer while the saving went on (a stop
            // completes its files whole): judged once, as a file the library told ended.
            if (s.state == avi_backup::file_state::ended_early && !st.judged) {
                st.judged = true;
                st.ended = true;
            }
            // A lost connection ends every file one after the other: one found ended while others are
            // still written is judged at the next look, when they have ended too or not. A file the
            // library said failed with an error number is a write failure whatever the others do.
            if (st.ended && st.error == 0 && any_writing && !st.pending) {
                st.pending = true;
            } else if (st.ended) {
                st.pending = false;
                // The library's live backup ended this camera: a write of its own failed, a file failed
                // while the others go on, or every file ended on a full disk. Every file ended with room
                // left and no error is the end of the library's connection, which its reconnection tells.
                st.ended = false;
                const int error = st.error;
                st.error = 0;
                if (error != 0 || any_writing || !any_written || disk_full()) {
                    const bool full =
                        error != 0 ? error == ENOSPC || error == EDQUOT : !any_writing && disk_full();
                    const trouble what = s.size == 0 ? trouble::not_created
                                         : full      ? trouble::disk_full
                                                     : trouble::write_failed;
                    told = set(c, what,
                               error != 0 ? error
                               : full     ? ENOSPC
                                          : 0,
                               wall, what == trouble::not_created ? std::string() : s.path) ||
                           told;
                }
            }
            const std::int64_t picture = last_picture_[static_cast<std::size_t>(c)].load();
            if (!ends_saving(st.report.what) && picture - st.grew_ms >= not_written_after.count() &&
                st.report.what != trouble::not_written) {
                st.report.what = trouble::not_written;
                st.report.since = wall - (now - st.grew_ms) / 1000;
                told = true;
            }
        }
    }
    if (told && changed_)
        changed_();
}

} // namespace live_save
