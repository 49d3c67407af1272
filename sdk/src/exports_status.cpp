// Exported live status, user rights, alarms, PTZ, setup page and the notification poll threads:
// find the device, hand the work to its session. An unknown id answers 1.
#include "TIRVANLIB.h"

#include "device_table.h"
#include "export_guard.h"

namespace {

// Callers keep the returned pointer in a local until their work is done, so removing the device
// from the table meanwhile cannot destroy the session under them.
std::shared_ptr<dvrsession> session_of(int id) {
    auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
    return entry ? entry->session : nullptr;
}

} // namespace

// A throw answers 1 just as an unknown id does, so the caller cannot tell the two apart; other
// results are the session's own.
int tirvan_getLiveStatus(int id, _sLIVESTATUS* out) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->queryLiveStatus(out) : 1;
    });
}

int tirvan_getUserAuthority(int id, _sUSER_AUTHORITY& out) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->queryUserAuthority(&out) : 1;
    });
}

// Takes no stream lock here, so a command need not wait at this level for a stream start or stop
// of the same device.
int tirvan_ptzControl(int id, int channel, int command, int param1, int param2) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->sendPtz(channel, command, param1, param2) : 1;
    });
}

int tirvan_alarmInput(int id, int channel, bool on) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->dvrAlramInput(channel, on) : 1;
    });
}

int tirvan_alarmInputChannelMask(int id, int mask, bool on) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->_dvrAlramInputChannelMask(mask, on) : 1;
    });
}

// Only the type of the second argument separates this from the overload below: with 3L the call
// sets by mask 3, with a plain 3 it addresses channel 3. A mask held in an int must be cast to
// long.
int tirvan_setAlarmOut(int id, long mask, int on) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->setAlarmOutMask(mask, on) : 1;
    });
}

int tirvan_setAlarmOut(int id, int channel, int on) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->setAlarmOut(channel, on) : 1;
    });
}

int tirvan_getSetupUrl(int id, char* out) {
    return guarded(1, [&] {
        // Keeps the whole entry instead of the session alone, because the host text is stored in
        // the entry.
        auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
        if (entry) {
            entry->session->makeSetupUrl(entry->host, out);
        }
        return 1;
    });
}

int tirvan_getNotifyCount(int id, int* count) {
    return guarded(1, [&] {
        auto session = session_of(id);
        if (!session) {
            return 1;
        }
        // A null count is accepted; the call then only tells whether the device is known.
        int n = session->notify().count();
        if (count != nullptr) {
            *count = n;
        }
        return 0;
    });
}

// An answer of 0 means that the device was found, not that a record was written, so callers should
// ask tirvan_getNotifyCount first.
int tirvan_getEvent(int id, _sZRV_LOG_UNIT* out) {
    return guarded(1, [&] {
        auto session = session_of(id);
        if (!session) {
            return 1;
        }
        // Asked beyond what was queued, the record is left as it was.
        session->notify().popEvent(out);
        return 0;
    });
}

// The session reference held here ends with the call, so it does not keep the session alive for
// polling that goes on afterwards.
int tirvan_StartLiveStatusNotify(int id, int message) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->notify().startLiveStatus(message) : 1;
    });
}

int tirvan_StartEventLogNotify(int id, int value) {
    return guarded(1, [&] {
        auto session = session_of(id);
        return session ? session->notify().startEventLog(value) : 1;
    });
}
