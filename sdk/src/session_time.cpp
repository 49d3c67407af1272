// Conversions between the caller's local date-times and the recorder's GMT seconds.
#include "dvrsession.h"
#include "win/trace.h"

#include "zuXTimeEx.h"

void dvrsession::updateDateTime() {
    if (queryDateTime(nullptr) != 0) {
        win::trace("[TIRVAN] date and time not answered by %s; zone %d and DST %d kept\n", address().c_str(),
                 static_cast<int>(timezone_), static_cast<int>(dst_));
    }
}

void dvrsession::refreshTimezone() {
    if (timezone_ == -1) {
        updateDateTime();
    }
}

std::int64_t dvrsession::localToGmt(const _sZRV_DTIME& local, int zone, int dst, bool skipGap) {
    zuXTimeEx time;
    time.setTimezone(zone, dst);
    std::tm t{};
    t.tm_year = local.year - 1900;
    t.tm_mon = local.month - 1;
    t.tm_mday = local.day;
    t.tm_hour = local.hour;
    t.tm_min = local.minute;
    t.tm_sec = local.second;
    if (skipGap) {
        time.skipDstGap(&t);
    }
    // Read the time in the DST state the zone's rule gives it, so a winter time is not taken for
    // a summer one when the recorder has daylight saving switched on.
    _sZRV_DTIME moved = local;
    moved.hour = static_cast<std::uint8_t>(t.tm_hour);
    moved.minute = static_cast<std::uint8_t>(t.tm_min);
    moved.second = static_cast<std::uint8_t>(t.tm_sec);
    bool in_dst = time.isDstAt(moved);
    time.setTimezone(zone, in_dst ? 1 : 0);
    return time.fromDTime(moved);
}

std::uint32_t dvrsession::playbackSeconds(const _sZRV_DTIME& local) {
    refreshTimezone();
    return static_cast<std::uint32_t>(localToGmt(local, timezone_, dst_, true));
}

bool dvrsession::backwardRange(std::uint32_t start, std::uint32_t end, std::uint32_t& sendStart,
                               std::uint32_t& sendEnd) {
    sendStart = start;
    sendEnd = end;
    std::int32_t now = 0;
    if (queryCurrentGmtTime(&now) != 0) {
        return false;
    }
    zuXTimeEx time(timezone_, dst_, now);
    _sZRV_DTIME today{};
    time.toDTime(now, &today);
    today.hour = 23;
    today.minute = 59;
    today.second = 59;
    std::int64_t end_of_today = localToGmt(today, timezone_, dst_, false);
    if (end_of_today < static_cast<std::int64_t>(start)) {
        sendStart = 0;
        sendEnd = start;
    }
    return true;
}
