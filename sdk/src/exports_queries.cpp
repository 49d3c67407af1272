// Exported recorder queries and clock reads: find the device, convert the caller's times, run the
// session's query.
#include "TIRVANLIB.h"

#include "device_table.h"
#include "export_guard.h"
#include "zuXTimeEx.h"

#include <cstdlib>
#include <memory>

namespace {

// The answer shares ownership with the table entry, so a session stays alive for the whole query
// even if another thread removes its device meanwhile. An unknown id gives a null pointer, which
// each caller tests before use.
std::shared_ptr<dvrsession> find_session(int id) {
    auto entry = NORVANE_TIRVAN::instance().FindDevice(id);
    return entry ? entry->session : nullptr;
}

// The low 32 bits of the seconds go on the wire.
std::int32_t wire_seconds(std::int64_t seconds) {
    // Going through the unsigned type keeps the value modulo 2^32: 2147483648 goes out with the
    // bits 0x80000000, which read back as -2147483648, and 4294967297 goes out as 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

} // namespace

// Answers -1 for an unknown id or a throw and 1 for a null out or a count below 1; otherwise the
// session's own result is passed on unchanged. The unnamed argument is ignored.
int tirvan_getTimeLine(int id, _sZRV_DTIME start, long, long resolution, int count, _sZRV_TIMELINE** out) {
    return guarded(-1, [&] {
        auto session = find_session(id);
        if (!session) {
            return -1;
        }
        if (out == nullptr || count < 1) {
            return 1;
        }
        session->refreshTimezone();
        // The start carries its own zone and DST flag.
        std::int64_t seconds = dvrsession::localToGmt(start, start.timezone, start.dst, false);
        return session->queryTimeLine(out, wire_seconds(seconds), static_cast<int>(resolution), count);
    });
}

int tirvan_getLog(int id, _sZRV_DTIME start, _sZRV_DTIME end, int order, long typeMask, _sZRV_LOG** out,
                  int maxCount) {
    return guarded(-1, [&] {
        auto session = find_session(id);
        if (!session) {
            return -1;
        }
        if (out == nullptr) {
            return 1;
        }
        // Must come before the zone and DST flag are read: both ends of the range are converted
        // with that one pair, and the zone fields inside start and end are not consulted.
        session->refreshTimezone();
        int zone = session->timezone();
        int dst = session->dst();
        std::int64_t from = dvrsession::localToGmt(start, zone, dst, false);
        std::int64_t to = dvrsession::localToGmt(end, zone, dst, false);
        int rc =
            session->queryEventLog(typeMask, wire_seconds(from), wire_seconds(to), order, out, maxCount, 0);
        // Every failure of the query becomes 1, which leaves -1 to mean an unknown id or a throw.
        return rc == 0 ? 0 : 1;
    });
}

int tirvan_getCameraInfo(int id, _sZRV_CAMERA_INFO* out) {
    return guarded(-1, [&] {
        auto session = find_session(id);
        return session ? session->queryCameraInfo(out) : -1;
    });
}

int tirvan_getDateTimeFormat(int id, _sZRV_DATETIME_FORMAT* out) {
    return guarded(-1, [&] {
        auto session = find_session(id);
        if (!session) {
            return -1;
        }
        return out != nullptr ? session->queryDateTime(out) : 1;
    });
}

int tirvan_getSystemInfo(int id, _sZRV_SYSTEM_INFO* out) {
    return guarded(-1, [&] {
        auto session = find_session(id);
        return session ? session->querySystemInfo(out) : -1;
    });
}

// Takes blocks from the malloc family only, each of them once; null is allowed and does nothing.
int tirvan_free(void* block) {
    std::free(block);
    return 0;
}

int tirvan_getCurrentGmtTime(int id, long* gmt) {
    return guarded(1, [&] {
        auto session = find_session(id);
        std::int32_t seconds = 0;
        // The order matters: the session is tested before it is used, and the recorder is asked
        // only when there is somewhere to put the answer. On failure the caller's value is
        // untouched.
        if (!session || gmt == nullptr || session->queryCurrentGmtTime(&seconds) != 0) {
            return 1;
        }
        *gmt = seconds;
        return 0;
    });
}

int tirvan_getCurrentDVRTime(int id, __int64* gmt) {
    return guarded(1, [&] {
        auto session = find_session(id);
        if (!session || gmt == nullptr) {
            return 1;
        }
        // Unlike tirvan_getCurrentGmtTime, this refreshes the session's zone first. The seconds
        // are still handed over as received, with no zone offset added here.
        session->refreshTimezone();
        std::int32_t seconds = 0;
        if (session->queryCurrentGmtTime(&seconds) != 0) {
            return 1;
        }
        *gmt = seconds;
        return 0;
    });
}

int tirvan_getCurrentTime(int id, _sZRV_DTIME* out) {
    return guarded(1, [&] {
        auto session = find_session(id);
        if (!session || out == nullptr) {
            return 1;
        }
        session->refreshTimezone();
        std::int32_t seconds = 0;
        if (session->queryCurrentGmtTime(&seconds) != 0) {
            return 1;
        }
        // The sub-second field stays as the caller left it.
        WORD subsecond = out->subsecond;
        // Built after the refresh, so the conversion uses the zone and DST flag the session holds
        // now.
        zuXTimeEx time(session->timezone(), session->dst(), seconds);
        time.toDTime(seconds, out);
        // toDTime is given the whole structure, so the value saved before the call is put back
        // after it.
        out->subsecond = subsecond;
        return 0;
    });
}
