// The agent's live saving: the request of 16 per-channel items, the start through fenrix's own
// live backup or the agent's live AVI recorder, and the final names when saving stops.
#include "agent/zuDVRAgent.h"

#include "avi_backup/avi_writer.h"
#include "livesave/live_save_holes.h"
#include "livesave/live_save_names.h"
#include "win/strconv.h"
#include "win/trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sys/statvfs.h>
#include <system_error>

namespace {

constexpr std::uint16_t item_last = 2000;
constexpr WORD edition_own_names = 32;
constexpr WORD edition_novideo = 71;

std::uint64_t statvfs_free_bytes(const std::string& folder) {
    struct statvfs s {};
    if (::statvfs(folder.c_str(), &s) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

// A channel's file that holds nothing (no picture came, or the saving never began): the empty file that
// held its name is not kept.
void remove_if_empty(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec) {
        std::filesystem::remove(path, ec);
    }
}

std::string item_path(const live_backup_item& item) {
    return std::string(item.folder, strnlen(item.folder, sizeof item.folder)) +
           std::string(item.file_name, strnlen(item.file_name, sizeof item.file_name));
}

// Pictures of a channel further apart than this have others missing between them.
constexpr std::uint64_t hole_after_ms = live_avi_recorder::missing_after_ms;

} // namespace

std::optional<zuDVRAgent::live_file> zuDVRAgent::nameLiveFile(const live_backup_item& item, int channel,
                                                              bool incomplete, bool own_names) const {
    if (!live_save::name_is_safe(
            std::string(item.file_name, strnlen(item.file_name, sizeof item.file_name)))) {
        return std::nullopt;
    }
    // Where the file is now: its folder may have been renamed meanwhile; a file deleted is no more.
    const std::string path = heldPathNow(channel, item_path(item));
    if (path.empty()) {
        return std::nullopt;
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    live_file done{path, {}};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(done.path, ec) || std::filesystem::file_size(done.path, ec) == 0) {
        remove_if_empty(done.path); // no picture came: nothing to show for it
        return std::nullopt;
    }
    done.pictures = avi_backup::summarize(done.path.c_str(), hole_after_ms);
    if (!own_names || incomplete) {
        const std::string final_name =
            live_save::final_name_of_pictures(done.pictures, m_index, channel, incomplete);
        // Never over another saving's file: two savings of the same span get one name.
        if (!final_name.empty()) {
            done.path = live_save::rename_to_free_name(done.path, folder, final_name);
        }
    }
    return done;
}

void zuDVRAgent::live_recorder_sink::write_frame(const dvr_frame_info& info, const BYTE* data, int format,
                                                 int model) {
    recorder.write_frame(info, data, format, model);
}

bool zuDVRAgent::ownLiveRecorder() const {
    return link().ownsLiveRecorder();
}

void zuDVRAgent::setFreeSpaceProbe(free_space_probe probe) {
    m_freeSpace = probe ? std::move(probe) : free_space_probe(&statvfs_free_bytes);
}

void zuDVRAgent::setBackupChannelName(int channel, const char* name) {
    if (channel < 0 || channel >= 16 || name == nullptr) {
        return;
    }
    live_backup_item& item = m_liveItems[channel];
    std::memset(item.file_name, 0, sizeof item.file_name);
    std::strncpy(item.file_name, name, sizeof item.file_name - 1);
}

bool zuDVRAgent::liveDiskFull() const {
    if (m_liveOwn) {
        return m_liveRecorder.recorder.disk_full();
    }
    // fenrix's live backup does not say why its files ended early: a disk left with less room than a
    // saving needs to start is why.
    const std::string folder = win::file_name_to_bytes(m_saveFolder);
    return m_liveEndedEarly && !folder.empty() && m_freeSpace(folder) < m_settings.live_save_min_free_bytes;
}

void zuDVRAgent::beginStopLiveBackup(std::function<void()> closed) {
    if (!m_liveSaving || m_liveCloser.joinable()) {
        // Nothing saved, or its stop already begun (whose own notice follows).
        if (closed) {
            closed();
        }
        return;
    }
    m_liveSaving = false;
    m_liveEndLocal = static_cast<std::int64_t>(std::time(nullptr));
    const bool own = m_liveOwn;
    if (own) {
        // Later frames are ignored at once; the recorder's closing thread completes what it has.
        setLiveSink(nullptr);
        m_liveRecorder.recorder.begin_stop();
    }
    live_backup_item items[16];
    std::memcpy(items, m_liveItems, sizeof items);
    // The request is spent: a second stop renames nothing and keeps the names.
    for (live_backup_item& item : m_liveItems) {
        item.video_on = 0;
    }
    const int handle = m_handle;
    const bool own_names = m_settings.company_code == edition_own_names;
    live_files earlier;
    earlier.swap(m_liveSegments);
    m_liveClosing = true;
    const auto complete = [this, items, handle, own, own_names, earlier = std::move(earlier),
                           closed = std::move(closed)] {
        try {
            m_liveStopped = completeLiveFiles(items, handle, own, own_names, earlier);
        } catch (...) {
            win::trace("zuDVRAgent %d: the live-saved files could not all be named", m_index);
        }
        m_liveClosing = false;
        if (closed) {
            closed();
        }
    };
    try {
        m_liveCloser = std::thread(complete);
    } catch (const std::system_error&) {
        complete(); // no thread to be had: done here
    }
}

zuDVRAgent::live_stop_outcome zuDVRAgent::completeLiveFiles(const live_backup_item (&items)[16], int handle,
                                                            bool own, bool own_names,
                                                            const live_files& earlier) {
    live_stop_outcome out;
    // Neither writer waits on the recorder: fenrix's live backup ends its own connection's worker and
    // completes its files; one the lost connection's close stopped already has nothing left to do.
    out.result = own ? m_liveRecorder.recorder.request_stop() : dvrStopLiveBackup(handle);
    // A last look at the files as their writer left them.
    m_liveWatch.stop();
    for (int c = 0; c < 16; ++c) {
        std::vector<live_file> files = earlier[static_cast<std::size_t>(c)];
        const live_backup_item& item = items[c];
        // A channel whose file never started (no picture came) has nothing to show for it.
        const live_avi_recorder::outcome ended =
            own ? m_liveRecorder.recorder.last_outcome(c) : live_avi_recorder::outcome::signed_file;
        if (item.video_on != 0 && ended == live_avi_recorder::outcome::none) {
            remove_if_empty(heldPathNow(c, item_path(item)));
        } else if (item.video_on != 0) {
            const bool incomplete = ended == live_avi_recorder::outcome::incomplete;
            if (std::optional<live_file> last = nameLiveFile(item, c, incomplete, own_names)) {
                files.push_back(std::move(*last));
            }
        }
        if (files.empty()) {
            continue;
        }
        // Only the last file tells how the saving ended: the earlier ones ended with a connection and the
        // saving went on in the next.
        out.ended_early = out.ended_early || avi_backup::read_state(files.back().path.c_str()) ==
                                                 avi_backup::file_state::ended_early;
        std::vector<avi_backup::file_summary> pictures;
        for (live_file& f : files) {
            out.latest = std::max(out.latest, static_cast<std::int32_t>(f.pictures.latest_ms / 1000));
            out.files[c].push_back(std::move(f.path));
            pictures.push_back(std::move(f.pictures));
        }
        for (const live_save::picture_hole& h : live_save::holes_of(c, pictures, hole_after_ms)) {
            out.holes.push_back(h);
        }
    }
    m_liveWatch.release(false);
    return out;
}

void zuDVRAgent::resumeLiveBackup() {
    // The agent's own recorder goes on with the live thread; fenrix's live backup ended with the session
    // that ran it, whose close completed its files.
    const unsigned serial = session()->serial;
    if (!m_liveSaving || m_liveOwn || m_liveSession == serial || m_handle < 0) {
        return;
    }
    m_liveSession = serial; // asked once a session, whatever the answer
    const bool own_names = m_settings.company_code == edition_own_names;
    m_liveWatch.stop();
    std::array<live_save::held_file, 16> held;
    live_backup_item copy[16] = {};
    bool any = false;
    for (int c = 0; c < 16; ++c) {
        live_backup_item& item = m_liveItems[c];
        if (item.video_on == 0) {
            continue;
        }
        std::vector<live_file>& earlier = m_liveSegments[static_cast<std::size_t>(c)];
        // The file of the ended connection is named as at Stop and let go; the next one takes a working
        // name of its own, where the last one is now (its folder may have been renamed), held as at the
        // start. Edition 32's next file takes the first free name beside the operator's.
        std::string folder(item.folder, strnlen(item.folder, sizeof item.folder));
        std::string name = own_names
                               ? std::string(item.file_name, strnlen(item.file_name, sizeof item.file_name))
                               : live_save::working_name(m_index, c);
        if (std::optional<live_file> ended = nameLiveFile(item, c, false, own_names)) {
            folder = ended->path.substr(0, ended->path.rfind('/') + 1);
            if (own_names && earlier.empty()) {
                name = std::filesystem::path(ended->path).filename().string();
            }
            earlier.push_back(std::move(*ended));
        } else if (own_names && !earlier.empty()) {
            name = std::filesystem::path(earlier.front().path).filename().string();
        }
        m_liveWatch.file(c).release(true);
        if (folder.size() >= sizeof item.folder) {
            item.video_on = 0; // its files are the ones before
            continue;
        }
        int error = 0;
        live_save::held_file next = live_save::held_file::take(folder, name, error);
        if (!next.held() || next.name().size() >= sizeof item.file_name) {
            win::trace("zuDVRAgent %d: camera %d's saving cannot go on after the reconnect (%d)", m_index,
                       c + 1, error);
            next.release(true);
            item.video_on = 0;
            continue;
        }
        std::memset(item.folder, 0, sizeof item.folder);
        std::memcpy(item.folder, folder.data(), folder.size());
        std::memset(item.file_name, 0, sizeof item.file_name);
        std::memcpy(item.file_name, next.name().data(), next.name().size());
        copy[c] = item;
        held[static_cast<std::size_t>(c)] = std::move(next);
        any = true;
    }
    const int result = any ? dvrStartLiveBackup(m_handle, copy) : -1;
    win::trace("zuDVRAgent %d: the live backup goes on after the reconnect: %d", m_index, result);
    if (result != 0) {
        // Nothing of this recorder is saved any more: its files so far are kept, and the box says so.
        for (live_save::held_file& f : held) {
            f.release(true);
        }
        for (live_backup_item& item : m_liveItems) {
            item.video_on = 0;
        }
        m_liveResumeRefused = static_cast<std::int64_t>(std::time(nullptr));
    }
    m_liveWatch.go_on(std::move(held));
}

std::string zuDVRAgent::heldPathNow(int channel, const std::string& asked) const {
    const live_save::held_file& file = m_liveWatch.file(channel);
    return file.held() ? file.path_now() : asked;
}

std::int64_t zuDVRAgent::liveMissingSince() const {
    return m_liveOwn ? m_liveRecorder.recorder.missing_since() : 0;
}

const char* zuDVRAgent::savedFileName(int channel) const {
    if (channel < 0 || channel >= 16 || m_savedFiles[static_cast<std::size_t>(channel)].empty()) {
        return "";
    }
    return m_savedFiles[static_cast<std::size_t>(channel)].back().c_str();
}

std::vector<std::string> zuDVRAgent::savedFiles(int channel) const {
    return channel >= 0 && channel < 16 ? m_savedFiles[static_cast<std::size_t>(channel)]
                                        : std::vector<std::string>{};
}

bool zuDVRAgent::takeLiveNames(const std::string& folder, std::array<live_save::held_file, 16>& held) {
    for (int c = 0; c < 16; ++c) {
        live_backup_item& item = m_liveItems[c];
        if (item.video_on == 0) {
            continue;
        }
        // Never another saving's file: a name the folder holds gives way to the first free one beside
        // it, taken at once, so another program saving into the folder meanwhile cannot have it too.
        const std::string name(item.file_name, strnlen(item.file_name, sizeof item.file_name));
        int error = 0;
        live_save::held_file file = live_save::held_file::take(folder, name, error);
        if (file.held() && file.name().size() < sizeof item.file_name) {
            std::memset(item.file_name, 0, sizeof item.file_name);
            std::memcpy(item.file_name, file.name().data(), file.name().size());
            held[static_cast<std::size_t>(c)] = std::move(file);
            continue;
        }
        file.release(true);
        win::trace("zuDVRAgent %d: no file of camera %d can be made in the live-save folder (%d)", m_index,
                   c + 1, error);
        for (live_save::held_file& taken : held) {
            taken.release(true);
        }
        m_liveRefusalError = error;
        m_liveRefusalChannel = c;
        m_liveRefusal = error == EEXIST || error == 0        ? live_refusal::names_taken
                        : error == ENOSPC || error == EDQUOT ? live_refusal::free_space
                                                             : live_refusal::save_folder;
        return false;
    }
    return true;
}

void zuDVRAgent::watchLiveFiles(std::array<live_save::held_file, 16> held) {
    const free_space_probe room = m_freeSpace;
    const std::uint64_t least = m_settings.live_save_min_free_bytes;
    m_liveWatch.start(
        std::move(held),
        [this] {
            // What became of a file is told at once: the dialog's thread reads the reports.
            if (m_owner != nullptr && m_owner->get_window() != nullptr)
                PostMessage(m_owner->get_window(), WM_AGENT_LIVE_SAVE_ENDED, static_cast<WPARAM>(m_index), 0);
        },
        [room, least](const std::string& folder) { return room(folder) < least; });
}

void zuDVRAgent::noteLiveBackupEnded(WPARAM kind, LPARAM lparam) {
    if (!m_liveSaving || m_liveOwn) {
        return;
    }
    const auto bits = static_cast<std::uint64_t>(lparam);
    const int channel = static_cast<int>((bits >> 16) & 0xFFFF);
    // A file's failure carries its error number; a lost connection none.
    const int error =
        kind == FENRIX_NOTIFY_BACKUP_FAILED ? static_cast<int>((bits >> FENRIX_ERROR_SHIFT) & 0xFFFF) : 0;
    m_liveWatch.note_ended(channel, error);
}

int zuDVRAgent::startLiveBackup(const std::u16string& folder, int channelMask) {
    if (m_liveCloser.joinable()) {
        m_liveCloser.join(); // the last stop's files are complete before anything new is written
    }
    for (std::vector<std::string>& files : m_savedFiles) {
        files.clear();
    }
    for (std::vector<live_file>& files : m_liveSegments) {
        files.clear();
    }
    m_liveHoles.clear();
    m_saveFolder = folder;
    m_liveEndedEarly = false;
    m_liveRefusal = live_refusal::folder;
    m_liveRefusalError = 0;
    m_liveRefusalChannel = -1;
    m_liveResumeRefused = 0;
    m_liveStartLocal = static_cast<std::int64_t>(std::time(nullptr));
    m_liveStartTime = 0;
    m_lastLiveArrival = m_liveStartLocal;

    // The folder is bytes, as the file system's names are. It is looked at before the recorder is asked
    // anything: a folder that can take no file is told at once.
    std::string narrow = win::file_name_to_bytes(folder);
    if (!narrow.empty() && narrow.back() != '/') {
        narrow += '/';
    }
    if (narrow.size() < 2 || narrow.size() >= sizeof(live_backup_item::folder)) {
        win::trace("zuDVRAgent %d: live-save folder unusable", m_index);
        return -1;
    }
    // A folder that is missing or cannot take files is told as such, not as a disk without room.
    if (const int error = live_save::save_folder_error(narrow); error != 0) {
        win::trace("zuDVRAgent %d: the live-save folder cannot take files (%d)", m_index, error);
        m_liveRefusal = live_refusal::save_folder;
        m_liveRefusalError = error;
        return -1;
    }
    // Saving into a full folder would only leave broken files.
    if (m_freeSpace(narrow) < m_settings.live_save_min_free_bytes) {
        win::trace("zuDVRAgent %d: not enough free space in the live-save folder", m_index);
        m_liveRefusal = live_refusal::free_space;
        return -1;
    }
    m_liveRefusal = live_refusal::writer;
    if (getCurrentTime(&m_liveStartTime) != 0) {
        m_liveStartTime = 0;
    }

    // Which channels: the masked ones that are not covert to this login (edition 71: the masked
    // ones that have video, when the recorder can tell).
    bool chosen[16] = {};
    bool decided = false;
    if (m_settings.company_code == edition_novideo) {
        unsigned char novideo[16] = {};
        if (getNoVideoStatus(novideo) == 0) {
            for (int c = 0; c < 16; ++c) {
                chosen[c] = ((channelMask >> c) & 1) != 0 && novideo[c] == 0;
            }
            decided = true;
        }
    }
    if (!decided) {
        dvr_camera_info block{};
        const bool known = readCameraInfo(block); // a failed query means no camera is covert
        for (int c = 0; c < 16; ++c) {
            const bool covert = known && c < block.count && block.camera[c].covert != 0;
            chosen[c] = ((channelMask >> c) & 1) != 0 && !covert;
        }
    }
    for (int c = 0; c < 16; ++c) {
        live_backup_item& item = m_liveItems[c];
        const std::string own_name(item.file_name, strnlen(item.file_name, sizeof item.file_name));
        item = {};
        if (!chosen[c]) {
            continue;
        }
        std::memcpy(item.folder, narrow.data(), narrow.size());
        if (m_settings.company_code == edition_own_names) {
            if (!live_save::name_is_safe(own_name)) {
                item = {};
                continue;
            }
            std::memcpy(item.file_name, own_name.data(), own_name.size());
        } else {
            const std::string working = live_save::working_name(m_index, c);
            std::memcpy(item.file_name, working.data(), std::min(working.size(), sizeof item.file_name - 1));
        }
        item.video_on = 1;
        item.last = item_last;
    }
    std::array<live_save::held_file, 16> held;
    if (!takeLiveNames(narrow, held)) {
        for (live_backup_item& item : m_liveItems) {
            item.video_on = 0;
        }
        return -1;
    }
    m_liveRefusal = live_refusal::writer;

    int result;
    // Watched from before the first frame: what the writer finds wrong with a file is kept from then.
    watchLiveFiles(std::move(held));
    // The writer of this saving, to its stop: a recorder lost meanwhile no longer tells its model.
    m_liveOwn = ownLiveRecorder();
    if (m_liveOwn) {
        // The live thread posts the end of a failed saving; the dialog's thread stops it.
        m_liveRecorder.recorder.set_on_ended([this](bool disk_full) {
            if (m_owner != nullptr && m_owner->get_window() != nullptr)
                PostMessage(m_owner->get_window(), WM_AGENT_LIVE_SAVE_ENDED, static_cast<WPARAM>(m_index),
                            disk_full ? 1 : 0);
        });
        m_liveRecorder.recorder.set_on_failed([this](int channel, live_save::trouble what, int error) {
            m_liveWatch.note_failure(channel, what, error);
        });
        result = m_liveRecorder.recorder.start(m_handle, m_liveItems);
        if (result == 0) {
            setLiveSink(&m_liveRecorder);
        }
    } else {
        live_backup_item copy[16];
        std::memcpy(copy, m_liveItems, sizeof copy);
        result = dvrStartLiveBackup(m_handle, copy);
    }
    m_liveSaving = result == 0;
    m_liveChannels = 0;
    if (m_liveSaving) {
        m_liveSession = session()->serial;
        m_liveRefusal = live_refusal::none;
        for (int c = 0; c < 16; ++c) {
            m_liveChannels |= m_liveItems[c].video_on != 0 ? 1u << c : 0u;
        }
    } else {
        // The names taken for a saving that never began are given back.
        m_liveWatch.stop();
        m_liveWatch.release(true);
    }
    return result == 0 ? 0 : -1;
}

int zuDVRAgent::stopLiveBackup() {
    if (m_liveSaving) {
        beginStopLiveBackup({});
    }
    if (!m_liveCloser.joinable()) {
        // Nothing saved since the last stop, whose names stay.
        if (m_handle < 0) {
            return 1;
        }
        return m_liveOwn ? m_liveRecorder.recorder.request_stop() : dvrStopLiveBackup(m_handle);
    }
    m_liveCloser.join();
    live_stop_outcome done = std::move(m_liveStopped);
    m_liveStopped = {};
    m_liveEndTime = done.latest;
    m_liveEndedEarly = m_liveEndedEarly || done.ended_early;
    for (int c = 0; c < 16; ++c) {
        m_savedFiles[static_cast<std::size_t>(c)] = std::move(done.files[c]);
    }
    m_liveHoles = std::move(done.holes);
    return done.result;
}
