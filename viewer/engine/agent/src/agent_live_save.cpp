// The agent's live saving: the request of 16 per-channel items, the start through fenrix's own
// live backup or the agent's live AVI recorder, and the final names when saving stops.
#include "agent/zuDVRAgent.h"

#include "avi_backup/avi_writer.h"
#include "livesave/live_save_names.h"
#include "win/strconv.h"
#include "win/trace.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/statvfs.h>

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

} // namespace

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
    if (ownLiveRecorder()) {
        return m_liveRecorder.recorder.disk_full();
    }
    // fenrix's live backup does not say why its files ended early: a disk left with less room than a
    // saving needs to start is why.
    std::string folder = win::u16_to_utf8(m_saveFolder);
    return m_liveEndedEarly && !folder.empty() && m_freeSpace(folder) < m_settings.live_save_min_free_bytes;
}

void zuDVRAgent::beginStopLiveBackup(std::function<void()> closed) {
    if (!m_liveSaving || !ownLiveRecorder()) {
        if (closed) {
            closed();
        }
        return;
    }
    setLiveSink(nullptr);
    m_liveRecorder.recorder.begin_stop(std::move(closed));
}

std::int64_t zuDVRAgent::liveMissingSince() const {
    return ownLiveRecorder() ? m_liveRecorder.recorder.missing_since() : 0;
}

bool zuDVRAgent::liveClosing() const {
    return ownLiveRecorder() && m_liveRecorder.recorder.closing();
}

const char* zuDVRAgent::savedFileName(int channel) const {
    return channel >= 0 && channel < 16 ? m_savedNames[channel] : "";
}

int zuDVRAgent::startLiveBackup(const std::u16string& folder, int channelMask) {
    std::memset(m_savedNames, 0, sizeof m_savedNames);
    m_saveFolder = folder;
    m_liveEndedEarly = false;
    m_liveRefusal = live_refusal::folder;
    m_liveStartLocal = static_cast<std::int64_t>(std::time(nullptr));
    m_liveStartTime = 0;
    m_liveSeen.clear();
    m_lastLiveArrival = m_liveStartLocal;
    if (getCurrentTime(&m_liveStartTime) != 0) {
        m_liveStartTime = 0;
    }

    std::string narrow = win::u16_to_utf8(folder);
    if (!narrow.empty() && narrow.back() != '/') {
        narrow += '/';
    }
    if (narrow.size() < 2 || narrow.size() >= sizeof(live_backup_item::folder)) {
        win::trace("zuDVRAgent %d: live-save folder unusable", m_index);
        return -1;
    }
    // Saving into a full folder would only leave broken files.
    if (m_freeSpace(narrow) < m_settings.live_save_min_free_bytes) {
        win::trace("zuDVRAgent %d: not enough free space in the live-save folder", m_index);
        m_liveRefusal = live_refusal::free_space;
        return -1;
    }
    m_liveRefusal = live_refusal::writer;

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
        item.video_on = 1;
        std::memcpy(item.folder, narrow.data(), narrow.size());
        if (m_settings.company_code == edition_own_names) {
            std::memcpy(item.file_name, own_name.data(), own_name.size());
        } else {
            std::snprintf(item.file_name, sizeof item.file_name, "LIVEBACKUP_D%02d_C%02d.avi", m_index, c);
        }
        item.last = item_last;
    }

    int result;
    if (ownLiveRecorder()) {
        // The live thread posts the end of a failed saving; the dialog's thread stops it.
        m_liveRecorder.recorder.set_on_ended([this](bool disk_full) {
            if (m_owner != nullptr && m_owner->get_window() != nullptr)
                PostMessage(m_owner->get_window(), WM_AGENT_LIVE_SAVE_ENDED, static_cast<WPARAM>(m_index),
                            disk_full ? 1 : 0);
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
    if (m_liveSaving) {
        m_liveRefusal = live_refusal::none;
    }
    return result == 0 ? 0 : -1;
}

int zuDVRAgent::stopLiveBackup() {
    // A saving that outlived its connection (the recorder was lost) is still completed and named.
    if (m_handle < 0 && !m_liveSaving) {
        return 1;
    }
    int result;
    const bool own = ownLiveRecorder();
    if (own) {
        // The recorder closes every file before anything is renamed.
        setLiveSink(nullptr);
        result = m_liveRecorder.recorder.request_stop();
    } else {
        result = dvrStopLiveBackup(m_handle);
    }
    m_liveSaving = false;
    m_liveEndLocal = static_cast<std::int64_t>(std::time(nullptr));
    // The saving ends with its latest picture, whose time the recorder gave: asked instead, a recorder
    // that stopped answering would hold the window for its whole time-out. Only a saving that got
    // no frame asks the recorder. It starts no later than its earliest picture, in case the
    // recorder's clock was set back meanwhile.
    std::int32_t end = m_liveSeen.latest();
    const bool end_known = end != 0 || getCurrentTime(&end) == 0;
    const live_save::name_span span =
        live_save::span_to_name(m_liveStartTime, m_liveSeen.earliest(), end_known ? end : 0);
    m_liveEndTime = span.end;

    const WCHAR* zone = m_time.getTimezoneString();
    const std::string zone_text = zone != nullptr ? win::u16_to_utf8(zone) : std::string();

    for (int c = 0; c < 16; ++c) {
        const live_backup_item& item = m_liveItems[c];
        if (item.video_on == 0) {
            continue;
        }
        const std::string folder(item.folder, strnlen(item.folder, sizeof item.folder));
        const std::string name(item.file_name, strnlen(item.file_name, sizeof item.file_name));
        if (!live_save::name_is_safe(name)) {
            continue;
        }
        std::string path = folder + name;
        // A channel whose file never started (no picture came) has nothing to show for it.
        std::error_code ec;
        if (own ? m_liveRecorder.recorder.last_outcome(c) == live_avi_recorder::outcome::none
                : !std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0) {
            continue;
        }
        const bool incomplete =
            own && m_liveRecorder.recorder.last_outcome(c) == live_avi_recorder::outcome::incomplete;
        m_liveEndedEarly =
            m_liveEndedEarly || avi_backup::read_state(path.c_str()) == avi_backup::file_state::ended_early;
        if (m_settings.company_code != edition_own_names || incomplete) {
            // The agent's own files are named from their own first picture to their last; fenrix's
            // from the saving's start to its latest picture.
            live_save::name_span file_span = span;
            if (own) {
                const live_avi_recorder::picture_span pictures = m_liveRecorder.recorder.pictures_of(c);
                file_span = live_save::span_to_name(static_cast<std::int32_t>(pictures.first), 0,
                                                    static_cast<std::int32_t>(pictures.last));
            }
            _sDVR_DTIME start_date{};
            _sDVR_DTIME end_date{};
            if (file_span.start != 0) {
                m_time.toTime(file_span.start, start_date, 0);
            }
            if (file_span.end != 0) {
                m_time.toTime(file_span.end, end_date, 0);
            }
            const std::string final_name =
                live_save::final_name(m_index, c, start_date, end_date, zone_text, incomplete);
            // Never over another saving's file: two savings whose times could not be read get one name.
            if (!final_name.empty() && std::filesystem::exists(path, ec)) {
                path = live_save::rename_to_free_name(path, folder, final_name);
            }
        }
        std::snprintf(m_savedNames[c], sizeof m_savedNames[c], "%s", path.c_str());
    }
    // The request is spent: a second stop renames nothing and keeps the names.
    for (live_backup_item& item : m_liveItems) {
        item.video_on = 0;
    }
    return result;
}
