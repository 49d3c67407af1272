// The agent's operations over the two SDKs. Calls that only fenrix has never reach it with an
// H.264 device id: such operations answer a fixed value for H.264 recorders.
#include "agent/log_record.h"
#include "agent/zuDVRAgent.h"

#include <cstring>
#include <memory>

namespace {

// Agent PTZ command -> network SDK command; -1 not supported.
int h264_ptz_command(int command) {
    static const int table[24] = {-1, 0,  1,  2,  3,  4,  5,  13, 12, 15, 17, -1,
                                  -1, -1, -1, -1, 10, 11, -1, -1, 6,  7,  8,  9};
    return command >= 0 && command < 24 ? table[command] : -1;
}

constexpr int slot_seconds = 900;
constexpr int day_slots = 96;

} // namespace

bool zuDVRAgent::fetchLiveStatus(_sLIVESTATUS& status) {
    return tirvan_getLiveStatus(m_handle, &status) == 0;
}

bool zuDVRAgent::hasRight(int _sLIVESTATUS::*manager, int _sLIVESTATUS::*user) {
    _sLIVESTATUS status{};
    if (!fetchLiveStatus(status)) {
        return false;
    }
    switch (status.login_group) {
        case 1:
            return true;
        case 2:
            return status.*manager != 0;
        case 3:
            return status.*user != 0;
        default:
            return false;
    }
}

bool zuDVRAgent::canBackup() {
    return hasRight(&_sLIVESTATUS::archman, &_sLIVESTATUS::archusr);
}
bool zuDVRAgent::canControlPtz() {
    return hasRight(&_sLIVESTATUS::ptzman, &_sLIVESTATUS::ptzusr);
}
bool zuDVRAgent::canSetup() {
    return hasRight(&_sLIVESTATUS::setupman, &_sLIVESTATUS::setupusr);
}
bool zuDVRAgent::canSearch() {
    return hasRight(&_sLIVESTATUS::searchman, &_sLIVESTATUS::searchusr);
}
bool zuDVRAgent::canLive() {
    _sZRV_SYSTEM_INFO info{};
    if (tirvan_getSystemInfo(m_handle, &info) != 0) {
        return false;
    }
    if (info.product_code == 171 || info.product_code == 172 || info.product_code == 173) {
        return true;
    }
    return hasRight(&_sLIVESTATUS::remoteman, &_sLIVESTATUS::remoteusr);
}

int zuDVRAgent::controlPtz(int channel, int command, int param, int extra) {
    if (m_model == 13) {
        return ERR_NOT_SUPPORTED;
    }
    if (!isH264()) {
        return dvrControlPTZ(m_handle, channel, command, param, extra);
    }
    int mapped = 0;
    int value = param;
    if (command > 23) {
        // Beyond the table the parameter is the command itself.
        if (param == -1) {
            return ERR_NOT_SUPPORTED;
        }
        mapped = param;
        value = 0;
    } else {
        mapped = h264_ptz_command(command);
        if (mapped < 0) {
            return ERR_NOT_SUPPORTED;
        }
    }
    return tirvan_ptzControl(m_handle, static_cast<std::int16_t>(channel), mapped,
                             static_cast<std::uint8_t>(value), 0) != 0
               ? 1
               : 0;
}

int zuDVRAgent::getAlarmStatus(int* bits) {
    if (bits == nullptr) {
        return 1;
    }
    if (!isH264()) {
        return dvrGetAlarmStatus(m_handle, bits);
    }
    _sLIVESTATUS status{};
    if (!fetchLiveStatus(status)) {
        return 1;
    }
    int out = 0;
    for (int c = 0; c < 16 && c < status.channel_count; ++c) {
        out |= (status.status[c] & 1) << c;
    }
    *bits = out;
    return 0;
}

int zuDVRAgent::getAccountGroup() {
    if (isH264()) {
        return m_liveStatus.login_group;
    }
    int group = -1;
    return dvrGetAccountGroup(m_handle, &group) == 0 ? group : -1;
}

int zuDVRAgent::upgradeFirmware() {
    return isH264() ? ERR_NOT_SUPPORTED : dvrUpgradeDVR(m_handle);
}

int zuDVRAgent::reboot() {
    return isH264() ? ERR_NOT_SUPPORTED : dvrRebootDVR(m_handle);
}

int zuDVRAgent::muteAudio(int on) {
    return isH264() ? 1 : dvrMuteAudio(m_handle, on);
}

int zuDVRAgent::sendAudio(const unsigned char* data, int length, int wait) {
    if (!isH264()) {
        return dvrSendAudio(m_handle, data, length, wait);
    }
    const int sent =
        tirvan_sendAudio(m_handle, reinterpret_cast<char*>(const_cast<unsigned char*>(data)), length);
    return sent == length ? 0 : 1;
}

int zuDVRAgent::getCurrentTime(std::int32_t* seconds) {
    if (!isH264()) {
        return dvrGetCurrentTime(m_handle, seconds);
    }
    long gmt = 0;
    const int r = tirvan_getCurrentGmtTime(m_handle, &gmt);
    if (r == 0 && seconds != nullptr) {
        *seconds = static_cast<std::int32_t>(gmt);
    }
    return r;
}

int zuDVRAgent::stopSearchBackup() {
    return isH264() ? tirvan_stopBackup(m_handle) : dvrStopSearchBackup(m_handle);
}

int zuDVRAgent::startSearchBackup(_sZRV_SEARCHBACKUP* request) {
    return isH264() ? tirvan_startSearchBackup(m_handle, request) : dvrStartSearchBackup(m_handle, request);
}

int zuDVRAgent::getSetupORB4(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrGetSetupORB4(m_handle, record, password);
}
int zuDVRAgent::getSetupZEL4(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrGetSetupZEL4(m_handle, record, password);
}
int zuDVRAgent::getSetupVKB16(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrGetSetupVKB16(m_handle, record, password);
}
int zuDVRAgent::getSetupVKB8(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrGetSetupVKB8(m_handle, record, password);
}
int zuDVRAgent::getSetupVKD(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrGetSetupVKD(m_handle, record, password);
}
int zuDVRAgent::getSetupVKA16Ex(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrGetSetupVKA16Ex(m_handle, 0, record, password);
}
int zuDVRAgent::getSetupQX(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrGetSetupQX(m_handle, 0, record, password);
}
int zuDVRAgent::setSetupZEL4(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrSetSetupZEL4(m_handle, record, password);
}
int zuDVRAgent::setSetupVKB8(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrSetSetupVKB8(m_handle, record, password);
}
int zuDVRAgent::setSetupVKB16(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrSetSetupVKB16(m_handle, record, password);
}
int zuDVRAgent::setSetupVKD(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrSetSetupVKD(m_handle, record, password);
}
int zuDVRAgent::setSetupVKA16Ex(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrSetSetupVKA16Ex(m_handle, 0, record, password);
}
int zuDVRAgent::setSetupQX(void* record, const char* password) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrSetSetupQX(m_handle, 0, record, password);
}
int zuDVRAgent::releaseSetup() {
    return isH264() ? 0 : dvrReleaseSetup(m_handle);
}

int zuDVRAgent::setAlarmOut(int bits) {
    m_alarmOutputs = bits;
    if (!isH264()) {
        return dvrSetAlarmStatus(m_handle, bits);
    }
    int channel = 0;
    for (int c = 0; c < 16; ++c) {
        if (bits & (1 << c)) {
            channel = c;
            break;
        }
    }
    _sLIVESTATUS status{};
    const int current = fetchLiveStatus(status) ? (status.status[channel] & 1) : 0;
    return tirvan_setAlarmOut(m_handle, channel, current == 0 ? 1 : 0);
}

const WCHAR* zuDVRAgent::getTimezoneString() {
    return m_time.getTimezoneString();
}

int zuDVRAgent::getChannelCount() {
    if (!isH264()) {
        return dvrToChannel(m_model);
    }
    _sZRV_SYSTEM_INFO info{};
    return tirvan_getSystemInfo(m_handle, &info) == 0 ? info.channel_count : 0;
}

int zuDVRAgent::getChannelMask() {
    const int n = getChannelCount();
    return n >= 32 ? -1 : (1 << n) - 1;
}

int zuDVRAgent::getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                            int maxCount, int flags, const void* filter, void** page) {
    return isH264() ? ERR_NOT_SUPPORTED
                    : dvrGetLogVKA16(m_handle, from, to, order, r1, r2, r3, maxCount, flags, filter, page);
}

int zuDVRAgent::getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                              int maxCount, int flags, const void* filter, int channelMask, void** page) {
    return isH264() ? ERR_NOT_SUPPORTED
                    : dvrGetLogVKA16Ex(m_handle, from, to, order, r1, r2, r3, maxCount, flags, filter,
                                       channelMask, page);
}

int zuDVRAgent::getDateTimeFormat(dvr_datetime_format* format) {
    return isH264() ? 1 : dvrGetDateTimeFormat(m_handle, format);
}

int zuDVRAgent::getNoVideoStatus(unsigned char* status16) {
    if (isH264() || m_settings.novideo_enable == 0) {
        return 1;
    }
    return dvrGetCameraNoVideoStatus(m_handle, status16);
}

int zuDVRAgent::getHddSize(dvr_hdd_size* size) {
    return isH264() ? 1 : dvrGetHddSize(m_handle, size);
}

bool zuDVRAgent::getFirmwareVersion(char* text256) {
    return !isH264() && dvrGetFWVersion(m_handle, text256) == 0;
}

int zuDVRAgent::toModel(int model) {
    if (!isH264()) {
        return dvrToModel(model);
    }
    long product = 0;
    unsigned short version = 0;
    tirvan_getDvrVersion(m_handle, &product, &version);
    return static_cast<int>(product);
}

int zuDVRAgent::toChannel(int model) {
    return isH264() ? m_systemInfo.channel_count : dvrToChannel(model);
}

unsigned char zuDVRAgent::compareModel(int model, int family) {
    return static_cast<unsigned char>(dvrCompareModel(model, family));
}

int zuDVRAgent::enableAudioSend(int on) {
    return isH264() ? ERR_NOT_SUPPORTED : dvrDoSendAudio(m_handle, on);
}

int zuDVRAgent::getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page) {
    if (!isH264()) {
        return dvrGetLog(m_handle, from, to, flags, order, page, 100);
    }
    if (from == nullptr || to == nullptr || page == nullptr) {
        return 1;
    }
    _sZRV_LOG* sdk = nullptr;
    const int r = tirvan_getLog(m_handle, *from, *to, order, flags, &sdk, 100);
    if (r != 0) {
        return r;
    }
    if (sdk == nullptr || sdk->count < 0) {
        tirvan_free(sdk);
        return 1;
    }
    const std::size_t count = static_cast<std::size_t>(sdk->count);
    auto* block = new unsigned char[12 + sizeof(dvr_log_record) * count];
    std::memcpy(block, sdk, 12);
    for (std::size_t i = 0; i < count; ++i) {
        const dvr_log_record rec = make_log_record(sdk->unit[i]);
        std::memcpy(block + 12 + i * sizeof(rec), &rec, sizeof(rec));
    }
    tirvan_free(sdk);
    *page = block;
    return 0;
}

int zuDVRAgent::getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                         void** page) {
    if (!isH264()) {
        return dvrGetLogEx(m_handle, from, to, flags, order, page, 100, channelMask);
    }
    return getLog(from, to, flags, order, page);
}

int zuDVRAgent::checkPasswordExpired(const char*, int* expired) {
    return isH264() ? 1 : dvrExpiredPassword(m_handle, m_userId.c_str(), expired);
}

const unsigned char* zuDVRAgent::getTimeline(std::int32_t daySeconds) {
    std::memset(m_recordMap, 0, sizeof(m_recordMap));
    if (isH264()) {
        return nullptr; // the time line of an H.264 recorder comes through getRecordInfo
    }
    _sDVR_DTIME day{};
    m_time.toTime(daySeconds, day, zuXTime::TIME_EXACT);
    const int n = dvrToChannel(m_model);
    void* block = nullptr;
    if (dvrGetTimeline(m_handle, &day, 0xFFFF, slot_seconds, day_slots, &block) != 0 || block == nullptr) {
        return nullptr;
    }
    const auto* line = static_cast<const dvr_timeline*>(block);
    if (n <= 0 || n > 16 || line->count != n * day_slots) {
        dvrFreeMemory(block);
        return nullptr;
    }
    for (int i = 0; i < line->count; ++i) {
        if (line->entry[i].record_type != 0) {
            m_recordMap[i] = 1;
        }
    }
    dvrFreeMemory(block);
    return m_recordMap;
}

const unsigned char* zuDVRAgent::getRecordInfo(std::int32_t daySeconds, std::int32_t limit) {
    std::memset(m_recordMap, 0, sizeof(m_recordMap));
    if (isH264()) {
        _sDVR_DTIME start{};
        m_time.toTime(daySeconds, start, zuXTime::TIME_DAY_START);
        start.hour = start.minute = start.second = 0;
        start.subsecond = 0;
        const int n = m_systemInfo.channel_count;
        const long mask = n >= 16 ? 0xFFFF : (1L << n) - 1;
        _sZRV_TIMELINE* line = nullptr;
        if (tirvan_getTimeLine(m_handle, start, mask, slot_seconds, day_slots, &line) != 0 ||
            line == nullptr) {
            return nullptr;
        }
        for (int j = 0; j < line->count; ++j) {
            const auto& e = line->entry[j];
            if (e.record_type != 0 && e.channel < 16) {
                m_recordMap[e.channel * day_slots + j % day_slots] = 1;
            }
        }
        tirvan_free(line);
        return m_recordMap;
    }

    _sDVR_DTIME from{}, to{};
    m_time.toTime(daySeconds, from, zuXTime::TIME_DAY_START);
    m_time.toTime(daySeconds, to, zuXTime::TIME_DAY_END);
    const std::int32_t day_start = m_time.toTime(from, zuXTime::TIME_EXACT);
    // The day's kind (clock changes or not) is read at its last second, or at limit when that is
    // earlier; moving the end an hour on to a day where the clock goes forward would read the
    // next day's kind instead.
    const std::int32_t day_end = m_time.toTime(to, zuXTime::TIME_EXACT);
    const std::int32_t test_end = limit < day_end ? limit : day_end;
    const int dst_pos = m_time.getDstPos(test_end);

    std::int32_t from_seconds = day_start;
    while (true) {
        void* block = nullptr;
        if (dvrGetLog(m_handle, &from, &to, 16, 1, &block, 100) != 0 || block == nullptr) {
            return nullptr;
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
            std::int32_t t = m_time.toTime(e.time, zuXTime::TIME_EXACT);
            // Slots count wall-clock quarter hours of the day, also on the days the clock changes.
            if (dst_pos == zuXTime::DST_POS_BEGIN && m_time.isDstArea(t) && e.time.hour != 0) {
                t += 3600;
            } else if (dst_pos == zuXTime::DST_POS_END && !m_time.isDstArea(t)) {
                t = e.time.hour == 0 ? t + 82800 : t - 3600;
            }
            const std::int32_t slot = (t - day_start) / slot_seconds;
            if (e.value >= 0 && e.value < 16 && t >= day_start && slot < day_slots) {
                m_recordMap[e.value * day_slots + slot] = 1;
            }
        }
        from = page->record[count - 1].time;
        std::int32_t next = m_time.toTime(from, zuXTime::TIME_EXACT);
        // A full page of one second would be read again for ever: move on past that second.
        if (count < 100 || next <= from_seconds) {
            ++next;
            m_time.toTime(next, from, zuXTime::TIME_EXACT);
        }
        from_seconds = next;
        dvrFreeMemory(block);
    }
    return m_recordMap;
}

int zuDVRAgent::checkPasswordExpiry(int* days) {
    if (!isConnected()) {
        return -1;
    }
    // Only the recorders that keep a password age answer the query.
    const bool applies =
        !isH264() && ((compareModel(m_model, 5) != 0 && m_version >= 8) || compareModel(m_model, 6) != 0);
    if (!applies) {
        return -2;
    }
    int left = 0;
    if (checkPasswordExpired(nullptr, &left) != 0) {
        return -1;
    }
    if (days != nullptr) {
        *days = left & 0xFFFF;
    }
    return 0;
}
