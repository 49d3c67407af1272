// The link to an H.264 recorder through the network SDK. Calls that only fenrix has never reach it:
// they answer a fixed value here.
#include "recorder_links.h"

#include "agent/frame_path.h"
#include "agent/log_record.h"
#include "agent/zuDVRAgent.h"
#include "audio/g723_decoder.h"
#include "win/trace.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A day is cut into quarter hours: 96 slots of 900 seconds make 86400. recordMap asks for the
// timeline in these units and gives each channel a row of 96 bytes, so the two constants must
// change together.
constexpr int slot_seconds = 900;
constexpr int day_slots = 96;
// The product code the SDK is told at connect.
constexpr auto h264_product = static_cast<ZRV_PRODUCT_CODE>(143);

// Kinds of WM_DVR_NOTIFY from the network SDK (and the agents' keep-alive), in wParam's low word.
constexpr WPARAM kind_backup = 2;
constexpr WPARAM kind_keep_alive = 8;
constexpr WPARAM kind_live_status = 19;

// The counterpart of the new unsigned char[] in getLog. The page travels as void*, and delete[]
// needs the type it was allocated with, so the cast must follow any change of that allocation.
void delete_page(void* page) {
    delete[] static_cast<unsigned char*>(page);
}

// Agent PTZ command -> network SDK command; -1 not supported.
int ptz_command(int command) {
    // The index is the agent's command and the entry is the SDK's: 7 gives 13, 20 gives 6. Zero is
    // a real SDK command (agent command 1), so a caller has to test for a negative result, not for
    // zero.
    static const int table[24] = {-1, 0,  1,  2,  3,  4,  5,  13, 12, 15, 17, -1,
                                  -1, -1, -1, -1, 10, 11, -1, -1, 6,  7,  8,  9};
    return command >= 0 && command < 24 ? table[command] : -1;
}

} // namespace

bool tirvan_link::supports(recorder_feature feature) const {
    switch (feature) {
        case recorder_feature::single_alarm_output:
        case recorder_feature::whole_archive_stream:
        case recorder_feature::network_log_form:
            return true;
        case recorder_feature::setup_records:
        case recorder_feature::one_sound_stream:
            return false;
    }
    return false;
}

// Nothing is remembered here: each right is asked of the agent at the time of the call, and a
// value outside the listed rights is refused.
bool tirvan_link::granted(agent_right right) {
    switch (right) {
        case agent_right::live:
            return m_agent.canLive();
        case agent_right::search:
            return m_agent.canSearch();
        case agent_right::backup:
            return m_agent.canBackup();
        case agent_right::setup:
            return m_agent.canSetup();
        case agent_right::ptz:
            return m_agent.canControlPtz();
    }
    return false;
}

// Whoever receives a page from getLog or getLogEx releases it with this function, not with the
// SDK's tirvan_free.
recorder_link::page_free tirvan_link::logPageFree() const {
    return &delete_page;
}

// Both ends of the fenrix range belong to fenrix; any id below or above it is taken as this SDK's.
bool tirvan_link::ownsNotifyId(int low) const {
    return low < FENRIX_FIRST_HANDLE || low > FENRIX_LAST_HANDLE;
}

// Only the low word tells the kind, so a wParam of 0x00030002 is still a backup notice. Kinds not
// listed become none.
recorder_notice tirvan_link::notice(WPARAM wparam) const {
    switch (wparam & 0xFFFF) {
        case kind_backup:
            return recorder_notice::backup;
        case WM_DVR_NOTIFY_BACKUP_FAILED:
            return recorder_notice::backup_failed;
        case kind_keep_alive:
            return recorder_notice::keep_alive;
        case kind_live_status:
            return recorder_notice::live_status;
        default:
            return recorder_notice::none;
    }
}

// Unlike notice(), this compares the whole value, so the caller passes the low word already cut
// out: 0x00030002 would not match.
bool tirvan_link::isBackupKind(WPARAM kind) const {
    return kind == kind_backup;
}

// --- life cycle ---

int tirvan_link::open(const char* host, int port, const char* user, const char* password, HWND notify,
                      int timeoutMs, int& code) {
    // Only -1 means failure. On success code is set to 0, so nothing left from an earlier attempt
    // stays in it.
    const int handle = tirvan_deviceConnect(notify, host, port, 1, user, password, h264_product, timeoutMs);
    // The library's code of this very connect; a failure it cannot explain is still a failure.
    code = handle == -1 ? tirvan_getLastError() : 0;
    if (handle == -1 && code == 0) {
        code = FENRIX_ERR_FAILED;
    }
    return handle;
}

bool tirvan_link::retries(int code) const {
    // Only a recorder that did not answer or had no room for another client may let the next attempt
    // in; a refused account stays refused, and trying it again may lock it on the recorder.
    return code == TIRVAN_ERR_UNREACHABLE || code == TIRVAN_ERR_MAX_CLIENT;
}

// The connect is named by the thread that waits in it, since no handle exists yet. The agent's
// stopThreads repeats this call until that thread has ended.
void tirvan_link::cancelOpen(DWORD thread) {
    tirvan_cancelConnect(thread);
}

// Runs after the agent has adopted the handle. On false the session is still open: connectThread
// drops the handle and closes it. The code is written only on refusal.
bool tirvan_link::admit(int handle, int& code) {
    if (!m_agent.canLive()) {
        win::trace("zuDVRAgent %d: device %d lacks the live right", m_agent.m_index, handle);
        code = FENRIX_ERR_NO_RIGHT;
        return false;
    }
    // The session's live-status memory begins empty: its first status is news.
    tirvan_StartLiveStatusNotify(handle, static_cast<int>(FENRIX_WM_DVR_NOTIFY));
    return true;
}

// The result speaks for the time zone alone, and connectThread sets the agent's zone only on true.
// The model is copied out of the system info, so that read has to come first.
bool tirvan_link::readSession(agent_session& session, int handle, _sDVR_TIMEZONE& zone) {
    tirvan_getSystemInfo(handle, &session.systemInfo);
    tirvan_getLiveStatus(handle, &session.liveStatus);
    session.model = session.systemInfo.product_code;
    return tirvan_getTimezone(handle, zone) == 0;
}

int tirvan_link::closeSession(int handle) {
    return tirvan_deviceDisconnect(handle) != 0 ? 1 : 0;
}

// The agent asks for the tear-down when it stops live or all streams, and for the plain stop when
// it ends a search.
int tirvan_link::stopStream(bool tearDown) {
    return tearDown ? tirvan_playStop(m_agent.m_handle, 1) : tirvan_playStop(m_agent.m_handle);
}

// The SDK's handle is itself the key; it is -1 while the agent holds no session.
int tirvan_link::notifyKey() const {
    return m_agent.m_handle.load();
}

// --- streams ---

int tirvan_link::playLive(int videoMask, int, int) {
    // The recorder's number is held to 0..16 before it becomes a shift width: 4 gives the mask
    // 0xF, 16 gives 0xFFFF, and 0 gives an empty mask.
    const int n = std::clamp<int>(m_agent.session()->systemInfo.always_4, 0, 16);
    const long audioMask = static_cast<long>((1u << n) - 1u);
    // A session opened again (a reconnect while saving) starts without it.
    fetchEveryLiveFrame(m_agent.m_liveSink.load() != nullptr);
    return tirvan_playLiveStream(m_agent.m_handle, videoMask, audioMask);
}

void tirvan_link::fetchEveryLiveFrame(bool on) {
    tirvan_handOutUnseenFrames(m_agent.m_handle, on ? 1 : 0);
}

int tirvan_link::playSearch(_sDVR_DTIME&, _sDVR_DTIME& end, std::int32_t startSeconds, int mask,
                            int direction, int speed, int) {
    long now = 0;
    // Without the recorder's clock nothing tells whether the start lies in its recordings.
    if (tirvan_getCurrentGmtTime(m_agent.m_handle, &now) != 0) {
        return zuDVRAgent::ERR_LINK;
    }
    // Direction 0 is exempt from this check; with any other direction a start later than the
    // recorder's clock is refused before the SDK is asked.
    if (direction != 0 && startSeconds > now) {
        return zuDVRAgent::ERR_START_AFTER_CLOCK;
    }
    const std::int32_t endSeconds = m_agent.m_time.toTime(end, zuXTime::TIME_EXACT);
    // The start arrives in seconds already, so only the end is converted above. The SDK is told 1
    // for direction 1 and 0 for any other value.
    const int r = tirvan_playSearchStream(m_agent.m_handle, mask, mask, startSeconds, endSeconds,
                                          direction == 1 ? 1 : 0, speed);
    // The caller sees just 0 or 1, so the reason for this one result is kept in the agent's last
    // error.
    if (r == -3) {
        m_agent.m_lastError = TIRVAN_ERR_MAX_CLIENT;
    }
    return r != 0 ? 1 : 0;
}

// One SDK call fills both the raw frame and the picture, for live and playback alike. It is given
// no buffer sizes, so both buffers must be large enough beforehand. On failure neither info is
// written.
int tirvan_link::fetch(std::vector<BYTE>& raw, BYTE* picture, dvr_frame_info& video,
                       dvr_frame_info* rawInfo) {
    _sZRV_FRAME_INFO sdkRaw{};
    _sZRV_FRAME_INFO sdkVideo{};
    if (tirvan_getFrame(m_agent.m_handle, &sdkRaw, reinterpret_cast<char*>(raw.data()), &sdkVideo,
                        reinterpret_cast<char*>(picture), 0) != 0) {
        return 1;
    }
    video = agent_frames::frame_info_from(sdkVideo, true);
    // Playback passes null here, as it has no use for the raw frame's info.
    if (rawInfo != nullptr) {
        *rawInfo = agent_frames::frame_info_from(sdkRaw, false);
    }
    return 0;
}

int tirvan_link::fetchLive(dvr_frame_info& video, dvr_frame_info& raw, int) {
    return fetch(m_agent.m_live.raw, m_agent.m_live.a.data(), video, &raw);
}

int tirvan_link::fetchPlayback(dvr_frame_info& info, int) {
    return fetch(m_agent.m_search.raw, m_agent.m_search.a.data(), info, nullptr);
}

bool tirvan_link::decodesSound() const {
    return g723_decoder::decodesModel(m_agent.getModel());
}

void tirvan_link::saveLive(agent_live_sink& sink, dvr_frame_info& raw, const BYTE* decoded,
                           int decodedLength) {
    const int model = m_agent.getModel();
    // This is the buffer fetchLive filled, so a frame has to be saved before the next live fetch
    // overwrites it.
    const BYTE* frame = m_agent.m_live.raw.data();
    if (raw.kind == FENRIX_KIND_AUDIO) {
        if (decoded != nullptr) {
            // The size is changed in a copy: the caller's info goes on describing the raw frame,
            // while the sink gets the length of the decoded sound.
            dvr_frame_info decodedInfo = raw;
            decodedInfo.size = static_cast<std::uint32_t>(decodedLength);
            sink.write_frame(decodedInfo, decoded, 1024, model);
        } else {
            sink.write_frame(raw, frame, 1024, model);
        }
        return;
    }
    // Frames of other widths are left out of the saving without an error.
    if (raw.width == 704 || raw.width == 352) {
        sink.write_frame(raw, frame, 1024, model);
    }
}

std::int64_t tirvan_link::frameTime(const dvr_frame_info& info) const {
    // Widened before the multiplication, as present-day seconds times 1000 do not fit 32 bits.
    // With gmt 1000 and subsecond 250 the result is 1000250, in milliseconds.
    return std::int64_t(info.gmt) * 1000 + info.subsecond;
}

// --- notifications ---

bool tirvan_link::alarmMarks(int& bits, int& channels, bool&) {
    _sLIVESTATUS status{};
    if (tirvan_getLiveStatus(m_agent.m_handle, &status) != 0) {
        return false;
    }
    // Marks are added to what the caller's bits already hold, never cleared. Only the lowest bit
    // of each status counts: statuses 1, 0, 1 add binary 101, which is 5.
    for (int c = 0; c < 16 && c < status.channel_count; ++c) {
        bits |= (status.status[c] & 1) << c;
    }
    channels = std::min(status.channel_count, 16);
    return true;
}

bool tirvan_link::cameraInfo(dvr_camera_info& block) {
    auto info = std::make_unique<_sZRV_CAMERA_INFO>();
    if (tirvan_getCameraInfo(m_agent.m_handle, info.get()) != 0) {
        return false;
    }
    block.magic = FENRIX_CAMERA_INFO_MAGIC;
    block.size = sizeof(dvr_camera_info);
    block.count = std::min<int>(m_agent.session()->systemInfo.channel_count, 16);
    // All 16 entries are copied whatever the count says; the count tells the reader how many of
    // them belong to real channels.
    for (int c = 0; c < 16; ++c) {
        std::memcpy(block.camera[c].title, info->camera[c].title, sizeof block.camera[c].title);
        block.camera[c].covert =
            std::strncmp(info->camera[c].covert, "1", sizeof info->camera[c].covert) == 0 ? 1 : 0;
    }
    return true;
}

// --- operations ---

int tirvan_link::controlPtz(int channel, int command, int param, int) {
    int mapped = 0;
    int value = param;
    // Command 7 with param 5 becomes SDK command 13 with value 5, while command 24 with param 30
    // becomes SDK command 30 with value 0. A negative command takes the other branch and is
    // refused there by the table lookup.
    if (command > 23) {
        // Beyond the table the parameter is the command itself.
        if (param == -1) {
            return zuDVRAgent::ERR_NOT_SUPPORTED;
        }
        mapped = param;
        value = 0;
    } else {
        mapped = ptz_command(command);
        if (mapped < 0) {
            return zuDVRAgent::ERR_NOT_SUPPORTED;
        }
    }
    return tirvan_ptzControl(m_agent.m_handle, static_cast<std::int16_t>(channel), mapped,
                             static_cast<std::uint8_t>(value), 0) != 0
               ? 1
               : 0;
}

// Asks through the agent's fetchLiveStatus, where alarmMarks calls the SDK itself. The caller's
// bits are replaced, not added to, and stay untouched on failure.
int tirvan_link::getAlarmStatus(int* bits) {
    _sLIVESTATUS status{};
    if (!m_agent.fetchLiveStatus(status)) {
        return 1;
    }
    int out = 0;
    for (int c = 0; c < 16 && c < status.channel_count; ++c) {
        out |= (status.status[c] & 1) << c;
    }
    *bits = out;
    return 0;
}

int tirvan_link::getAccountGroup() {
    return m_agent.session()->liveStatus.login_group;
}

int tirvan_link::upgradeFirmware() {
    return zuDVRAgent::ERR_NOT_SUPPORTED;
}

int tirvan_link::reboot() {
    return zuDVRAgent::ERR_NOT_SUPPORTED;
}

int tirvan_link::sendAudio(const unsigned char* data, int length, int) {
    const int sent =
        tirvan_sendAudio(m_agent.m_handle, reinterpret_cast<char*>(const_cast<unsigned char*>(data)), length);
    // A partial send counts as a failure too.
    return sent == length ? 0 : 1;
}

int tirvan_link::getCurrentTime(std::int32_t* seconds) {
    long gmt = 0;
    const int r = tirvan_getCurrentGmtTime(m_agent.m_handle, &gmt);
    // A null pointer is allowed: the call then only tells whether the recorder answers. The SDK's
    // code is returned as it is, and the agent's alive check takes 0 as a living session.
    if (r == 0 && seconds != nullptr) {
        *seconds = static_cast<std::int32_t>(gmt);
    }
    return r;
}

int tirvan_link::stopSearchBackup() {
    return tirvan_stopBackup(m_agent.m_handle);
}

int tirvan_link::startSearchBackup(_sZRV_SEARCHBACKUP* request) {
    return tirvan_startSearchBackup(m_agent.m_handle, request);
}

int tirvan_link::getSetup(setup_record, void*, const char*) {
    return zuDVRAgent::ERR_NOT_SUPPORTED;
}

int tirvan_link::setSetup(setup_record, void*, const char*) {
    return zuDVRAgent::ERR_NOT_SUPPORTED;
}

int tirvan_link::setAlarmOut(int bits) {
    int channel = 0;
    // The SDK call takes one channel number, not a mask, so the lowest set bit decides: binary
    // 1100 picks channel 2.
    for (int c = 0; c < 16; ++c) {
        if (bits & (1 << c)) {
            channel = c;
            break;
        }
    }
    _sLIVESTATUS status{};
    // The output is switched to the opposite of its present state. A status that cannot be fetched
    // reads as off, so the request is then to switch on.
    const int current = m_agent.fetchLiveStatus(status) ? (status.status[channel] & 1) : 0;
    return tirvan_setAlarmOut(m_agent.m_handle, channel, current == 0 ? 1 : 0);
}

int tirvan_link::getChannelCount() {
    // A recorder's channels do not change within a session: the count read at the connect is
    // answered, so that the dialog's thread does not ask a recorder that may be slow to answer.
    if (const int count = m_agent.session()->systemInfo.channel_count; count > 0) {
        return count;
    }
    // Reached when the session holds no usable count, for instance because the read at the connect
    // failed. The recorder is then asked directly, and 0 means that it gave no answer.
    _sZRV_SYSTEM_INFO info{};
    return tirvan_getSystemInfo(m_agent.m_handle, &info) == 0 ? info.channel_count : 0;
}

int tirvan_link::getLogVKA16(_sDVR_DTIME*, _sDVR_DTIME*, int, int, int, int, int, int, const void*, void**) {
    return zuDVRAgent::ERR_NOT_SUPPORTED;
}

int tirvan_link::getLogVKA16Ex(_sDVR_DTIME*, _sDVR_DTIME*, int, int, int, int, int, int, const void*, int,
                               void**) {
    return zuDVRAgent::ERR_NOT_SUPPORTED;
}

// Asks the recorder instead of using the session's model; 0 comes back if the call leaves the
// product unfilled.
int tirvan_link::toModel(int) {
    long product = 0;
    unsigned short version = 0;
    tirvan_getDvrVersion(m_agent.m_handle, &product, &version);
    return static_cast<int>(product);
}

int tirvan_link::toChannel(int) {
    return m_agent.session()->systemInfo.channel_count;
}

int tirvan_link::enableAudioSend(int) {
    return zuDVRAgent::ERR_NOT_SUPPORTED;
}

int tirvan_link::getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page) {
    if (from == nullptr || to == nullptr || page == nullptr) {
        return 1;
    }
    _sZRV_LOG* sdk = nullptr;
    // The SDK takes order before flags, the reverse of this method's own parameters.
    const int r = tirvan_getLog(m_agent.m_handle, *from, *to, order, flags, &sdk, 100);
    if (r != 0) {
        return r;
    }
    // The count becomes an allocation size below, so a negative one has to be turned away before
    // the cast to an unsigned type.
    if (sdk == nullptr || sdk->count < 0) {
        tirvan_free(sdk);
        return 1;
    }
    const std::size_t count = static_cast<std::size_t>(sdk->count);
    // The page is the 12 header bytes as the SDK gave them, then the converted records back to
    // back: record 2 starts at 12 + 2 * sizeof(dvr_log_record). The records are copied in bytewise
    // because that offset need not suit their alignment.
    auto* block = new unsigned char[12 + sizeof(dvr_log_record) * count];
    std::memcpy(block, sdk, 12);
    for (std::size_t i = 0; i < count; ++i) {
        const dvr_log_record rec = make_log_record(sdk->unit[i]);
        std::memcpy(block + 12 + i * sizeof(rec), &rec, sizeof(rec));
    }
    // The SDK's own block goes back to the SDK; the new one passes to the caller.
    tirvan_free(sdk);
    *page = block;
    return 0;
}

int tirvan_link::getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int, int order, void** page) {
    return getLog(from, to, flags, order, page);
}

bool tirvan_link::recordMap(std::int32_t daySeconds, std::int32_t, unsigned char* map) {
    _sDVR_DTIME start{};
    m_agent.m_time.toTime(daySeconds, start, zuXTime::TIME_DAY_START);
    start.hour = start.minute = start.second = 0;
    start.subsecond = 0;
    const int n = m_agent.session()->systemInfo.channel_count;
    // One bit per channel: 4 channels give 0xF. From 16 on the mask is fixed at 0xFFFF, which also
    // keeps the shift small.
    const long mask = n >= 16 ? 0xFFFF : (1L << n) - 1;
    _sZRV_TIMELINE* line = nullptr;
    if (tirvan_getTimeLine(m_agent.m_handle, start, mask, slot_seconds, day_slots, &line) != 0 ||
        line == nullptr) {
        return false;
    }
    // Entries are taken in runs of 96, so the slot is the remainder: entry 100 is slot 4, and for
    // channel 1 it marks byte 1 * 96 + 4 = 100. Bytes are only ever set to 1, so the caller clears
    // the map first, and it must hold 16 * 96 = 1536 bytes.
    for (int j = 0; j < line->count; ++j) {
        const auto& e = line->entry[j];
        if (e.record_type != 0 && e.channel < 16) {
            map[e.channel * day_slots + j % day_slots] = 1;
        }
    }
    tirvan_free(line);
    return true;
}
