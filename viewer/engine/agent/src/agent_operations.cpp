// The agent's operations: the rights of the login, then each operation handed to the recorder's
// link, which speaks its SDK.
#include "agent/zuDVRAgent.h"

#include <cstring>

// Turns the SDK's result, where 0 means success, into true.
bool zuDVRAgent::fetchLiveStatus(_sLIVESTATUS& status) {
    return tirvan_getLiveStatus(m_handle, &status) == 0;
}

// The two member pointers name the status field that holds the right for a manager and for a user,
// so one routine serves all the can... queries. The recorder is asked on every call, which lets a
// right changed during the session take effect.
bool zuDVRAgent::hasRight(int _sLIVESTATUS::*manager, int _sLIVESTATUS::*user) {
    _sLIVESTATUS status{};
    if (!fetchLiveStatus(status)) {
        // A recorder that does not answer now has not taken the account's rights away: the rights
        // its session began with stand, and what the operator asked fails, if it does, for the
        // recorder's silence, not for a right.
        status = session()->liveStatus;
    }
    // Group 1 has every right, group 2 is judged by the manager field and group 3 by the user
    // field. For canBackup, a login of group 2 is thus decided by archman alone. A group outside 1
    // to 3, zero included, is refused.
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

// This and the queries below differ only in the pair of fields they name. Keep the manager field
// first: both have the same type, so the compiler would not notice a swap.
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
        info = session()->systemInfo; // as for the rights: the session's own
    }
    // These three product codes allow live view whatever the login's rights say; other recorders
    // go through the usual check of rights.
    if (info.product_code == 171 || info.product_code == 172 || info.product_code == 173) {
        return true;
    }
    return hasRight(&_sLIVESTATUS::remoteman, &_sLIVESTATUS::remoteusr);
}

int zuDVRAgent::controlPtz(int channel, int command, int param, int extra) {
    // Model 13 is turned down here, before the link is asked to send anything.
    if (getModel() == 13) {
        return ERR_NOT_SUPPORTED;
    }
    return link().controlPtz(channel, command, param, extra);
}

int zuDVRAgent::getAlarmStatus(int* bits) {
    // A null pointer gives 1, an error to callers that test for 0, and the link is not called.
    return bits == nullptr ? 1 : link().getAlarmStatus(bits);
}

// readCameraInfo uses this group to decide which covert bytes the login gets to see.
int zuDVRAgent::getAccountGroup() {
    return link().getAccountGroup();
}

int zuDVRAgent::upgradeFirmware() {
    return link().upgradeFirmware();
}

int zuDVRAgent::reboot() {
    return link().reboot();
}

int zuDVRAgent::muteAudio(int on) {
    return link().muteAudio(on);
}

int zuDVRAgent::sendAudio(const unsigned char* data, int length, int wait) {
    return link().sendAudio(data, length, wait);
}

int zuDVRAgent::getCurrentTime(std::int32_t* seconds) {
    // Taken before asking: an answer is never kept as a later session's clock.
    const std::shared_ptr<agent_session> asked = session();
    const int r = link().getCurrentTime(seconds);
    // Only a successful answer with a time above zero reaches the session's clock; the link's
    // result goes back to the caller either way.
    if (r == 0 && seconds != nullptr && *seconds > 0) {
        asked->clockRead(*seconds);
    }
    return r;
}

int zuDVRAgent::stopSearchBackup() {
    return link().stopSearchBackup();
}

int zuDVRAgent::startSearchBackup(_sZRV_SEARCHBACKUP* request) {
    return link().startSearchBackup(request);
}

// The setup getters share one link call and differ in the setup_record tag. The buffer is passed
// as void*, so nothing checks its type: the caller must supply the structure that belongs to the
// tag, or the link works on memory of the wrong shape.
int zuDVRAgent::getSetupORB4(void* record, const char* password) {
    return link().getSetup(setup_record::orb4, record, password);
}
int zuDVRAgent::getSetupZEL4(void* record, const char* password) {
    return link().getSetup(setup_record::zel4, record, password);
}
int zuDVRAgent::getSetupVKB16(void* record, const char* password) {
    return link().getSetup(setup_record::vkb16, record, password);
}
int zuDVRAgent::getSetupVKB8(void* record, const char* password) {
    return link().getSetup(setup_record::vkb8, record, password);
}
int zuDVRAgent::getSetupVKD(void* record, const char* password) {
    return link().getSetup(setup_record::vkd, record, password);
}
int zuDVRAgent::getSetupVKA16Ex(void* record, const char* password) {
    return link().getSetup(setup_record::vka16ex, record, password);
}
int zuDVRAgent::getSetupQX(void* record, const char* password) {
    return link().getSetup(setup_record::qx, record, password);
}
// The setters have the same rule as the getters: the tag alone says how the buffer is to be read,
// so method and structure must match.
int zuDVRAgent::setSetupZEL4(void* record, const char* password) {
    return link().setSetup(setup_record::zel4, record, password);
}
int zuDVRAgent::setSetupVKB8(void* record, const char* password) {
    return link().setSetup(setup_record::vkb8, record, password);
}
int zuDVRAgent::setSetupVKB16(void* record, const char* password) {
    return link().setSetup(setup_record::vkb16, record, password);
}
int zuDVRAgent::setSetupVKD(void* record, const char* password) {
    return link().setSetup(setup_record::vkd, record, password);
}
int zuDVRAgent::setSetupVKA16Ex(void* record, const char* password) {
    return link().setSetup(setup_record::vka16ex, record, password);
}
int zuDVRAgent::setSetupQX(void* record, const char* password) {
    return link().setSetup(setup_record::qx, record, password);
}
int zuDVRAgent::releaseSetup() {
    return link().releaseSetup();
}

int zuDVRAgent::setAlarmOut(int bits) {
    // Stored before the link is called and whatever it returns, so this is the last state
    // requested, not one the recorder has confirmed.
    session()->alarmOutputs = bits;
    return link().setAlarmOut(bits);
}

const WCHAR* zuDVRAgent::getTimezoneString() {
    // The text comes from m_time, the object that a timezone notification updates in
    // processNotify.
    return m_time.getTimezoneString();
}

int zuDVRAgent::getChannelCount() {
    return link().getChannelCount();
}

int zuDVRAgent::getChannelMask() {
    // A model the table lacks counts 0 channels, and a recorder's own count is not trusted to be sane.
    const int n = getChannelCount();
    // One bit per channel from bit 0 up: 4 channels give 15 and 16 give 65535. From 32 on the
    // result is -1, all bits set, because shifting a 32-bit int by 32 or more is undefined.
    return n <= 0 ? 0 : n >= 32 ? -1 : (1 << n) - 1;
}

int zuDVRAgent::getLogVKA16(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                            int maxCount, int flags, const void* filter, void** page) {
    return link().getLogVKA16(from, to, order, r1, r2, r3, maxCount, flags, filter, page);
}

int zuDVRAgent::getLogVKA16Ex(_sDVR_DTIME* from, _sDVR_DTIME* to, int order, int r1, int r2, int r3,
                              int maxCount, int flags, const void* filter, int channelMask, void** page) {
    return link().getLogVKA16Ex(from, to, order, r1, r2, r3, maxCount, flags, filter, channelMask, page);
}

int zuDVRAgent::getDateTimeFormat(dvr_datetime_format* format) {
    return link().getDateTimeFormat(format);
}

int zuDVRAgent::getNoVideoStatus(unsigned char* status16) {
    // With the setting off the recorder is not asked and status16 is left untouched; the 1 makes
    // processNotify leave the tiles alone.
    if (m_settings.novideo_enable == 0) {
        return 1;
    }
    return link().getNoVideoStatus(status16);
}

int zuDVRAgent::getHddSize(dvr_hdd_size* size) {
    return link().getHddSize(size);
}

bool zuDVRAgent::getFirmwareVersion(char* text256) {
    return link().getFirmwareVersion(text256);
}

int zuDVRAgent::toModel(int model) {
    return link().toModel(model);
}

int zuDVRAgent::toChannel(int model) {
    return link().toChannel(model);
}

unsigned char zuDVRAgent::compareModel(int model, int family) {
    // The SDK's answer is narrowed to one byte, so only its low 8 bits reach the caller.
    return static_cast<unsigned char>(dvrCompareModel(model, family));
}

int zuDVRAgent::enableAudioSend(int on) {
    return link().enableAudioSend(on);
}

int zuDVRAgent::getLog(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int order, void** page) {
    return link().getLog(from, to, flags, order, page);
}

int zuDVRAgent::getLogEx(_sDVR_DTIME* from, _sDVR_DTIME* to, int flags, int channelMask, int order,
                         void** page) {
    return link().getLogEx(from, to, flags, channelMask, order, page);
}

// The first parameter is unnamed and unused, which is why checkPasswordExpiry can pass null for
// it.
int zuDVRAgent::checkPasswordExpired(const char*, int* expired) {
    return link().checkPasswordExpired(expired);
}

// The result points into the session's own buffer, not to a copy. getRecordInfo fills the same
// buffer, so the next call of either one overwrites it; a caller must copy what it wants to keep,
// and not hold the pointer beyond the session.
const unsigned char* zuDVRAgent::getTimeline(std::int32_t daySeconds) {
    unsigned char* map = session()->recordMap;
    // Cleared first, so that no marks of an earlier day or query remain where the link writes
    // nothing.
    std::memset(map, 0, agent_session::record_map_size);
    return link().timelineMap(daySeconds, map) ? map : nullptr;
}

// Shares the buffer, and so the lifetime rule, with getTimeline. Null means the link reported
// failure, and by then the previous map has already been cleared.
const unsigned char* zuDVRAgent::getRecordInfo(std::int32_t daySeconds, std::int32_t limit) {
    unsigned char* map = session()->recordMap;
    std::memset(map, 0, agent_session::record_map_size);
    return link().recordMap(daySeconds, limit, map) ? map : nullptr;
}

// Returns 0 with the days filled in, -1 when there is no connection or the query fails, and -2
// when the recorder keeps no password age. On a negative result days is not written.
int zuDVRAgent::checkPasswordExpiry(int* days) {
    if (!isConnected()) {
        return -1;
    }
    // Only the recorders that keep a password age answer the query.
    if (!link().keepsPasswordAge()) {
        return -2;
    }
    int left = 0;
    if (checkPasswordExpired(nullptr, &left) != 0) {
        return -1;
    }
    // A caller that wants only the result may pass null. The days are the low 16 bits of the
    // answer: 0x0001001E gives 30.
    if (days != nullptr) {
        *days = left & 0xFFFF;
    }
    return 0;
}
