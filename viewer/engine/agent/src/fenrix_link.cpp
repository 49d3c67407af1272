// The link to an MPEG-4 recorder through fenrix.
#include "recorder_links.h"

#include "agent/zuDVRAgent.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Together the two constants span one day: 96 slots of 900 s make 86400 s. timelineMap and
// recordMap both lay their map out by them, so changing one without the other breaks the index
// channel * 96 + slot.
constexpr int slot_seconds = 900;
constexpr int day_slots = 96;

// Kinds of WM_DVR_NOTIFY from fenrix (and the agents' keep-alive).
constexpr WPARAM kind_waiting = 0;
constexpr WPARAM kind_backup_first = 2;
constexpr WPARAM kind_backup_last = 5;
constexpr WPARAM kind_check_alive = 7;
constexpr WPARAM kind_keep_alive = 8;

// Matches the page_free signature, so whoever holds a log page can release it through logPageFree
// without knowing that fenrix allocated it.
void free_page(void* page) {
    dvrFreeMemory(page);
}

// The fenrix calls for this family and for qx take one more argument, fixed at 0 here. The four
// wrappers give them the setup_call shape, so that they fit in setup_rows.
int get_vka16ex(int handle, void* record, const char* password) {
    return dvrGetSetupVKA16Ex(handle, 0, record, password);
}
int set_vka16ex(int handle, void* record, const char* password) {
    return dvrSetSetupVKA16Ex(handle, 0, record, password);
}
int get_qx(int handle, void* record, const char* password) {
    return dvrGetSetupQX(handle, 0, record, password);
}
int set_qx(int handle, void* record, const char* password) {
    return dvrSetSetupQX(handle, 0, record, password);
}

// One family's setup calls (set null: the family's record is only fetched). The record's size is
// the setup library's business.
using setup_call = int (*)(int handle, void* record, const char* password);
struct setup_row {
    setup_record family;
    setup_call get;
    setup_call set;
};
// One row per family, found by setup_row_of. orb4 has no setter, so getSetup works for it while
// setSetup answers ERR_NOT_SUPPORTED.
const setup_row setup_rows[] = {
    {setup_record::orb4, &dvrGetSetupORB4, nullptr},
    {setup_record::zel4, &dvrGetSetupZEL4, &dvrSetSetupZEL4},
    {setup_record::vkb8, &dvrGetSetupVKB8, &dvrSetSetupVKB8},
    {setup_record::vkb16, &dvrGetSetupVKB16, &dvrSetSetupVKB16},
    {setup_record::vkd, &dvrGetSetupVKD, &dvrSetSetupVKD},
    {setup_record::vka16ex, &get_vka16ex, &set_vka16ex},
    {setup_record::qx, &get_qx, &set_qx},
};

// Gives null for a family without a row; getSetup and setSetup must test for it before they use a
// function pointer.
const setup_row* setup_row_of(setup_record family) {
    const auto* row = std::find_if(std::begin(setup_rows), std::end(setup_rows),
                                   [family](const setup_row& r) { return r.family == family; });
    return row != std::end(setup_rows) ? row : nullptr;
}

} // namespace

bool fenrix_link::supports(recorder_feature feature) const {
    switch (feature) {
        case recorder_feature::setup_records:
        case recorder_feature::one_sound_stream:
            return true;
        case recorder_feature::single_alarm_output:
        case recorder_feature::whole_archive_stream:
        case recorder_feature::network_log_form:
            return false;
    }
    // Reached only by a value that the switch doesn't name: an unknown feature counts as not
    // supported.
    return false;
}

recorder_link::page_free fenrix_link::logPageFree() const {
    return &free_page;
}

bool fenrix_link::ownsNotifyId(int low) const {
    return low >= FENRIX_FIRST_HANDLE && low <= FENRIX_LAST_HANDLE;
}

// Translates a fenrix kind into the notice shared by both links. Kinds 2 to 5 all become backup; a
// kind without a meaning here, such as 1 or 6, becomes none.
recorder_notice fenrix_link::notice(WPARAM kind) const {
    if (kind == kind_waiting) {
        return recorder_notice::queued;
    }
    if (isBackupKind(kind)) {
        return recorder_notice::backup;
    }
    if (kind == kind_check_alive) {
        return recorder_notice::check_alive;
    }
    return kind == kind_keep_alive ? recorder_notice::keep_alive : recorder_notice::none;
}

bool fenrix_link::isBackupKind(WPARAM kind) const {
    return kind >= kind_backup_first && kind <= kind_backup_last;
}

// --- life cycle ---

int fenrix_link::open(const char* host, int port, const char* user, const char* password, HWND notify,
                      int timeoutMs, int& code) {
    // The port is cut to its low 16 bits, so 65537 would connect to port 1. The error is read
    // straight afterwards, also for a handle of -1.
    const int handle =
        dvrOpen(host, static_cast<unsigned short>(port & 0xFFFF), user, password, notify, timeoutMs);
    code = dvrGetLastError(handle);
    // A failed open must never come with a success code, or a caller that looks at code alone
    // would take the session as open.
    if (handle == -1 && code == FENRIX_OK) {
        code = FENRIX_ERR_FAILED;
    }
    return handle;
}

void fenrix_link::cancelOpen(DWORD thread) {
    dvrCancelOpen(thread);
}

bool fenrix_link::retries(int code) const {
    // Only a recorder that did not answer or was busy may let the next attempt in.
    return code == FENRIX_ERR_UNREACHABLE || code == FENRIX_ERR_BUSY;
}

bool fenrix_link::readSession(agent_session& session, int handle, _sDVR_TIMEZONE& zone) {
    // Works on the handle passed in, not on the agent's m_handle, so it doesn't depend on the
    // agent having stored the new handle yet. The returned value reflects the time zone call only.
    dvrGetDvrVersion(handle, &session.model, &session.version);
    return dvrGetTimezone(handle, &zone) == 0;
}

int fenrix_link::closeSession(int handle) {
    return dvrClose(handle);
}

// The flag makes no difference for fenrix: there is one way to stop a stream.
int fenrix_link::stopStream(bool) {
    return dvrStopStream(m_agent.m_handle);
}

// Notifications are keyed by the agent's index, not by its session handle.
int fenrix_link::notifyKey() const {
    return m_agent.m_index;
}

// --- streams ---

int fenrix_link::playLive(int videoMask, int audioChoice, int flag) {
    return dvrPlayLiveStream(m_agent.m_handle, videoMask, audioChoice, flag);
}

// Reads the recorder's clock first, then checks the start against it, and only then asks for the
// stream. startSeconds is what gets compared while start is what gets sent, so both must name the
// same moment.
int fenrix_link::playSearch(_sDVR_DTIME& start, _sDVR_DTIME& end, std::int32_t startSeconds, int mask,
                            int direction, int speed, int extra) {
    std::int32_t now = 0;
    // Without the recorder's clock nothing tells whether the start lies in its recordings.
    if (const int clock = dvrGetCurrentTime(m_agent.m_handle, &now); clock != 0) {
        // Clock failures are turned into the agent's own codes; the result of the stream call
        // below is handed on as fenrix gives it.
        return clock == FENRIX_ERR_UNREACHABLE ? zuDVRAgent::ERR_UNREACHABLE : zuDVRAgent::ERR_LINK;
    }
    // A start equal to the clock passes, one second later is refused. With direction 0 the check
    // is skipped.
    if (direction != 0 && startSeconds > now) {
        return zuDVRAgent::ERR_START_AFTER_CLOCK;
    }
    return dvrPlaySearchStream(m_agent.m_handle, &start, &end, mask, direction, speed, extra);
}

int fenrix_link::fetchLive(dvr_frame_info& video, dvr_frame_info& raw, int colour) {
    // Fills two buffers in one call: the picture goes to a, the undecoded record to raw. saveLive
    // reads raw again, so it has to run before the next fetch overwrites it.
    auto& live = m_agent.m_live;
    return dvrGetFrameEx(m_agent.m_handle, live.a.data(), &video, live.raw.data(), &raw, colour, 0, 100);
}

int fenrix_link::fetchPlayback(dvr_frame_info& info, int colour) {
    // Playback has a buffer of its own in m_search, so it doesn't overwrite the live picture.
    return dvrGetFrame(m_agent.m_handle, m_agent.m_search.a.data(), &info, colour, 1, 100);
}

void fenrix_link::selectQuality(int channel) {
    // Asked again only when another channel's picture comes, not for every frame.
    const int mask = 1 << channel;
    // exchange stores the new mask and returns the old one in a single step. Starting from another
    // mask, channels 2, 2, 5 give masks 4, 4, 32 and therefore two requests. The channel must stay
    // below 31 for the shift to fit an int.
    if (m_agent.session()->qualityMask.exchange(mask) != mask) {
        dvrSetVideoQuality(m_agent.m_handle, mask);
    }
}

void fenrix_link::saveLive(agent_live_sink& sink, dvr_frame_info& raw, const BYTE*, int) {
    // Writes only for recorders whose dvrToModel value is 8; for others the call does nothing. The
    // data comes from the buffer that fetchLive filled, so the decoded arguments are unused.
    if (const int model = m_agent.getModel(); dvrToModel(model) == 8) {
        sink.write_frame(raw, m_agent.m_live.raw.data(), 8, model);
    }
}

unsigned fenrix_link::idlePauseMs(int fetched) const {
    // A lost link answers at once: a short pause keeps the thread from spinning.
    return fetched == FENRIX_ERR_LINK ? 100 : 0;
}

std::int64_t fenrix_link::frameTime(const dvr_frame_info& info) const {
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return std::int64_t(info.time_ms_high) << 32 | info.time_ms_low;
}

// --- notifications ---

bool fenrix_link::alarmMarks(int& bits, int& channels, bool& whole) {
    // On failure channels and whole keep what the caller had in them, so they may be read only
    // after a true result.
    if (dvrGetAlarmStatus(m_agent.m_handle, &bits) != 0) {
        return false;
    }
    const int model = m_agent.getModel();
    // whole holds for a four-channel recorder that matches 6 or 4, and for one that matches 3
    // whatever its channel count.
    whole = (dvrToChannel(model) == 4 && (dvrCompareModel(model, 6) || dvrCompareModel(model, 4))) ||
            dvrCompareModel(model, 3);
    channels = std::min(dvrToChannel(model), 16);
    return true;
}

bool fenrix_link::cameraInfo(dvr_camera_info& block) {
    void* got = nullptr;
    if (dvrGetCameraInfo(m_agent.m_handle, &got) != 0 || got == nullptr) {
        return false;
    }
    // Copies the full size of the caller's struct, so fenrix's block must be at least that large.
    // The block is freed right after, and the caller owns nothing extra.
    std::memcpy(&block, got, sizeof block);
    dvrFreeMemory(got);
    // Forces the count into 0 to 16, so that loops over it stay bounded: -1 becomes 0 and 40
    // becomes 16.
    block.count = std::min(std::max(block.count, 0), 16);
    return true;
}

bool fenrix_link::ownsLiveRecorder() const {
    // Compares the raw model number, not the value dvrToModel makes of it.
    const int model = m_agent.getModel();
    return model == 132 || model == 133;
}

// --- operations ---

int fenrix_link::controlPtz(int channel, int command, int param, int extra) {
    return dvrControlPTZ(m_agent.m_handle, channel, command, param, extra);
}

int fenrix_link::getAlarmStatus(int* bits) {
    return dvrGetAlarmStatus(m_agent.m_handle, bits);
}

int fenrix_link::getAccountGroup() {
    int group = -1;
    // A failed call gives -1 even if fenrix had already written to group.
    return dvrGetAccountGroup(m_agent.m_handle, &group) == 0 ? group : -1;
}

int fenrix_link::upgradeFirmware() {
    return dvrUpgradeDVR(m_agent.m_handle);
}

int fenrix_link::reboot() {
    return dvrRebootDVR(m_agent.m_handle);
}

int fenrix_link::muteAudio(int on) {
    return dvrMuteAudio(m_agent.m_handle, on);
}

int fenrix_link::sendAudio(const unsigned char* data, int length, int wait) {
    return dvrSendAudio(m_agent.m_handle, data, length, wait);
}

int fenrix_link::getCurrentTime(std::int32_t* seconds) {
    return dvrGetCurrentTime(m_agent.m_handle, seconds);
}

int fenrix_link::stopSearchBackup() {
    return dvrStopSearchBackup(m_agent.m_handle);
}

int fenrix_link::startSearchBackup(_sZRV_SEARCHBACKUP* request) {
    return dvrStartSearchBackup(m_agent.m_handle, request);
}

int fenrix_link::getSetup(setup_record family, void* record, const char* password) {
    const setup_row* row = setup_row_of(family);
    return row != nullptr ? row->get(m_agent.m_handle, record, password) : zuDVRAgent::ERR_NOT_SUPPORTED;
}

int fenrix_link::setSetup(setup_record family, void* record, const char* password) {
    const setup_row* row = setup_row_of(family);
    // Two cases end in ERR_NOT_SUPPORTED without reaching fenrix: a family without a row, and a
    // row without a setter.
    return row != nullptr && row->set != nullptr ? row->set(m_agent.m_handle, record, password)
                                                 : zuDVRAgent::ERR_NOT_SUPPORTED;
}

int fenrix_link::releaseSetup() {
    return dvrReleaseSetup(m_agent.m_handle);
}

int fenrix_link::setAlarmOut(int bits) {
    return dvrSetAlarmStatus(m_agent.m_handle, bits);
}

int fenrix_link::getChannelCount() {
    // Derived from the model number; the recorder isn't asked for a count.
    return dvrToChannel(m_agent.getModel());
}

int fenrix_link::getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                             int maxCount, int flags, const void* filter, void** page) {
    return dvrGetLogVKA16(m_agent.m_handle, from, to, order, r1, r2, r3, maxCount, flags, filter, page);
}

int fenrix_link::getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                               int maxCount, int flags, const void* filter, int channelMask, void** page) {
    return dvrGetLogVKA16Ex(m_agent.m_handle, from, to, order, r1, r2, r3, maxCount, flags, filter,
                            channelMask, page);
}

int fenrix_link::getDateTimeFormat(dvr_datetime_format* format) {
    return dvrGetDateTimeFormat(m_agent.m_handle, format);
}

int fenrix_link::getNoVideoStatus(unsigned char* status16) {
    return dvrGetCameraNoVideoStatus(m_agent.m_handle, status16);
}

int fenrix_link::getHddSize(dvr_hdd_size* size) {
    return dvrGetHddSize(m_agent.m_handle, size);
}

bool fenrix_link::getFirmwareVersion(char* text256) {
    return dvrGetFWVersion(m_agent.m_handle, text256) == 0;
}

int fenrix_link::toModel(int model) {
    return dvrToModel(model);
}

int fenrix_link::toChannel(int model) {
    return dvrToChannel(model);
}

int fenrix_link::enableAudioSend(int on) {
    return dvrDoSendAudio(m_agent.m_handle, on);
}

int fenrix_link::getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page) {
    // Asks for pages of up to 100 records. The page is fenrix's memory and has to go back through
    // the function logPageFree returns.
    return dvrGetLog(m_agent.m_handle, from, to, flags, order, page, 100);
}

int fenrix_link::getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                          void** page) {
    // channelMask comes before order in this method but last in the fenrix call. All are ints, so
    // a swapped pair would compile without a warning.
    return dvrGetLogEx(m_agent.m_handle, from, to, flags, order, page, 100, channelMask);
}

int fenrix_link::checkPasswordExpired(int* expired) {
    return dvrExpiredPassword(m_agent.m_handle, m_agent.session()->userId.c_str(), expired);
}

bool fenrix_link::keepsPasswordAge() {
    const int model = m_agent.getModel();
    // A model matching 5 needs version 8 or later; a model matching 6 qualifies with any version.
    return (m_agent.compareModel(model, 5) != 0 && m_agent.getVersion() >= 8) ||
           m_agent.compareModel(model, 6) != 0;
}

// Takes the day's slots ready-made from the recorder, where recordMap works them out from the log.
// It only sets bytes to 1 and never clears any, so the map must arrive zeroed.
bool fenrix_link::timelineMap(std::int32_t daySeconds, unsigned char* map) {
    _sDVR_DTIME day{};
    m_agent.m_time.toTime(daySeconds, day, zuXTime::TIME_EXACT);
    const int n = dvrToChannel(m_agent.getModel());
    void* block = nullptr;
    if (dvrGetTimeline(m_agent.m_handle, &day, 0xFFFF, slot_seconds, day_slots, &block) != 0 ||
        block == nullptr) {
        return false;
    }
    const auto* line = static_cast<const dvr_timeline*>(block);
    // The entry index is used directly as the map index, which holds only if the count fits
    // exactly: 4 channels need 384 entries. The limit of 16 channels keeps writes within 1536
    // bytes. The block is freed on this way out too.
    if (n <= 0 || n > 16 || line->count != n * day_slots) {
        dvrFreeMemory(block);
        return false;
    }
    for (int i = 0; i < line->count; ++i) {
        // In the layout recordMap uses, index 100 is channel 1, slot 4, which is 01:00.
        if (line->entry[i].record_type != 0) {
            map[i] = 1;
        }
    }
    dvrFreeMemory(block);
    return true;
}

// Walks the day's log page by page and marks the quarter hour of each category 16 record. A day
// without records is a success with an untouched map. If a page fails the result is false, though
// marks from earlier pages stay in the map.
bool fenrix_link::recordMap(std::int32_t daySeconds, std::int32_t limit, unsigned char* map) {
    zuXTime& time = m_agent.m_time;
    _sDVR_DTIME from{}, to{};
    // daySeconds may be any moment of the day: it's widened to the day's first and last second,
    // and day_start becomes the zero point for the slots.
    time.toTime(daySeconds, from, zuXTime::TIME_DAY_START);
    time.toTime(daySeconds, to, zuXTime::TIME_DAY_END);
    const std::int32_t day_start = time.toTime(from, zuXTime::TIME_EXACT);
    // The day's kind (clock changes or not) is read at its last second, or at limit when that is
    // earlier; moving the end an hour on to a day where the clock goes forward would read the
    // next day's kind instead.
    const std::int32_t day_end = time.toTime(to, zuXTime::TIME_EXACT);
    const std::int32_t test_end = limit < day_end ? limit : day_end;
    const int dst_pos = time.getDstPos(test_end);

    std::int32_t from_seconds = day_start;
    // Each page starts at the last record of the one before, and an empty page ends the walk. A
    // record read twice does no harm, since marking a slot again changes nothing. The walk relies
    // on records coming in ascending time.
    while (true) {
        void* block = nullptr;
        if (dvrGetLog(m_agent.m_handle, &from, &to, 16, 1, &block, 100) != 0 || block == nullptr) {
            return false;
        }
        const auto* page = static_cast<const dvr_log_page*>(block);
        const int count = page->count;
        if (count <= 0) {
            dvrFreeMemory(block);
            break;
        }
        for (int i = 0; i < count; ++i) {
            const dvr_log_record& e = page->record[i];
            if (e.category != 16) {
                continue;
            }
            std::int32_t t = time.toTime(e.time, zuXTime::TIME_EXACT);
            // Slots count wall-clock quarter hours of the day, also on the days the clock changes.
            if (dst_pos == zuXTime::DST_POS_BEGIN && time.isDstArea(t) && e.time.hour != 0) {
                // Elapsed seconds run an hour behind the wall clock after the jump. With a change
                // at 02:00, a record at 03:30 lies 9000 s into the day; adding 3600 gives 12600
                // and slot 14, which is 03:30.
                t += 3600;
            } else if (dst_pos == zuXTime::DST_POS_END && !time.isDstArea(t)) {
                // After the clock goes back, elapsed time is an hour ahead: 12600 s becomes 9000,
                // slot 10. For hour 0 the step back wraps to the day's end, as 82800 is 86400 -
                // 3600: 600 s becomes 83400, slot 92, or 23:00.
                t = e.time.hour == 0 ? t + 82800 : t - 3600;
            }
            const std::int32_t slot = (t - day_start) / slot_seconds;
            // t needs its own lower check because integer division rounds towards zero: a record
            // 100 s before the day would otherwise land in slot 0. The channel limit keeps the
            // index below 1536.
            if (e.value >= 0 && e.value < 16 && t >= day_start && slot < day_slots) {
                map[e.value * day_slots + slot] = 1;
            }
        }
        // The time is copied out of the page here, before the block is freed below.
        from = page->record[count - 1].time;
        std::int32_t next = time.toTime(from, zuXTime::TIME_EXACT);
        // A full page of one second would be read again for ever: move on past that second.
        if (count < 100 || next <= from_seconds) {
            // A short page moves on as well, so that the next request can come back empty: 40
            // records ending at 12:00:00 continue from 12:00:01.
            ++next;
            time.toTime(next, from, zuXTime::TIME_EXACT);
        }
        from_seconds = next;
        dvrFreeMemory(block);
    }
    return true;
}
