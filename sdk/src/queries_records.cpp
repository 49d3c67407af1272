// The recorder queries that answer records and blocks: current clock, camera names, system
// information, recording time line and event log.
#include "dvrsession.h"

#include "zuXTimeEx.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Number of title and covert pairs read from a reply, and the channel count that queryCameraInfo
// stores.
constexpr int camera_count = 16;
// Bounds both the number of time line entries and the per-channel slot counters, so the two stay
// in step.
constexpr int max_channels = 16;
constexpr std::size_t max_rtres = 4095;

// Copies at most size - 1 bytes and terminates; the rest of dest is left as it is (zeroed before).
void copy_text(char* dest, std::size_t size, std::string_view text) {
    std::size_t n = std::min(text.size(), size - 1);
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (n > 0) {
        std::memcpy(dest, text.data(), n);
    }
    dest[n] = '\0';
}

// Leading decimal number of a text, as the C library's conversion reads it, kept in 32 bits.
std::int32_t leading_int(std::string_view text) {
    // strtoll needs a terminated string and a view may have none, so at most 32 characters are
    // copied first. Text without leading digits gives 0, and "12.5" gives 12.
    std::string s(text.substr(0, 32));
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        v = v < 0 ? INT32_MIN : INT32_MAX;
    }
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Event types whose log line carries a value of its own. parseEventLog asks twice per line, for
// the value and for the flag, so both follow the same list.
bool logs_value_field(int type) {
    return type == 14 || type == 15 || type == 16 || type == 17 || type == 23 || type == 24;
}

} // namespace

// Stricter than leading_int: the whole text must be one number that fits 32 bits, so "12x" is
// refused. On false the value is not touched, which lets callers preset a default.
bool dvrsession::replyNumber(std::string_view reply, std::string_view key, std::int32_t& value) {
    char text[32];
    if (getReplyValue(reply, key, text, sizeof(text), nullptr) <= 0) {
        return false;
    }
    errno = 0;
    char* stop = nullptr;
    long long v = std::strtoll(text, &stop, 10);
    // The tests cover, in order, text without digits, trailing characters, overflow of the
    // conversion and numbers beyond 32 bits.
    if (stop == text || *stop != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

// A transport failure returns the code from request, while a refused or unusable reply returns 1.
// A null pointer is allowed and only checks that the recorder gives a clock.
int dvrsession::queryCurrentGmtTime(std::int32_t* seconds) {
    std::string reply;
    int rc = request("api=get_setup.system.datetime", reply);
    if (rc != 0) {
        return rc;
    }
    std::int32_t value = 0;
    // A clock that is missing or no number is no answer.
    if (!replyAccepted(reply) || !replyNumber(reply, "curr_gmttime=", value)) {
        return 1;
    }
    if (seconds != nullptr) {
        *seconds = value;
    }
    return 0;
}

// Keys are built from the index, from "cam_title0=" and "covert0=" up to 15. The block is cleared
// first, so nothing from an earlier reply survives.
void dvrsession::parseCameraInfo(std::string_view reply, _sZRV_CAMERA_INFO& info) {
    info = _sZRV_CAMERA_INFO{};
    for (int n = 0; n < camera_count; ++n) {
        std::string index = std::to_string(n);
        copy_text(info.camera[n].title, sizeof(info.camera[n].title),
                  replyText(reply, "cam_title" + index + "="));
        copy_text(info.camera[n].covert, sizeof(info.camera[n].covert),
                  replyText(reply, "covert" + index + "="));
    }
}

int dvrsession::queryCameraInfo(_sZRV_CAMERA_INFO* info) {
    std::string reply;
    if (info == nullptr || request("api=get_setup.camera.camera", reply) != 0 || !replyAccepted(reply)) {
        return 1;
    }
    parseCameraInfo(reply, *info);
    // Set to the fixed 16, not to a number from the reply. querySystemInfo relies on this as its
    // starting count.
    channels_ = camera_count;
    return 0;
}

// The channels argument goes both ways: it comes in as the count to fall back on and is replaced
// only when the product code tells a better one.
void dvrsession::parseSystemInfo(std::string_view reply, _sZRV_SYSTEM_INFO& info, int& channels) {
    info = _sZRV_SYSTEM_INFO{};
    std::string version = replyText(reply, "swver=");
    copy_text(info.software_version, sizeof(info.software_version), version);
    std::string standard = replyText(reply, "vstype=");
    info.video_standard = standard == "PAL" ? 1 : 0;
    info.always_1 = 1;
    info.always_4 = 4;

    // The model sits in the first of four dot-separated parts of the version text.
    std::string_view text(info.software_version);
    std::string_view first;
    // With any other number of dots the first part stays empty, so the product code becomes 0 and
    // the channel count is left alone.
    if (std::count(text.begin(), text.end(), '.') == 3) {
        first = text.substr(0, text.find('.'));
    }
    // A first part of six or more characters is read from its fifth-last character, a shorter one
    // from its start. Both "115300" and "15300" give "153", hence product 153 and, by the last
    // digit 3, 16 channels.
    std::string_view code = first.size() >= 6 ? first.substr(first.size() - 5, 3) : first.substr(0, 3);
    std::int32_t product = leading_int(code);
    info.product_code = static_cast<WORD>(std::clamp<std::int32_t>(product, 0, 0xFFFF));
    // The switch reads the third character, so a shorter code must not get there.
    if (code.size() == 3) {
        switch (code[2]) {
            case '1':
                channels = 4;
                break;
            case '2':
                channels = 8;
                break;
            case '3':
            case '4':
                channels = 16;
                break;
            default:
                break;
        }
    }
    info.channel_count = static_cast<BYTE>(std::clamp(channels, 0, 255));
}

int dvrsession::querySystemInfo(_sZRV_SYSTEM_INFO* info) {
    if (info == nullptr) {
        return 1;
    }
    *info = _sZRV_SYSTEM_INFO{};
    std::string reply;
    if (request("api=get_setup.system.manage", reply) != 0 || !replyAccepted(reply)) {
        return 1;
    }
    // The camera answer itself is dropped. The call is made because it sets channels_, read just
    // below, and its failure fails the whole query.
    _sZRV_CAMERA_INFO scratch;
    if (queryCameraInfo(&scratch) != 0) {
        return 1;
    }
    int channels = channels_;
    parseSystemInfo(reply, *info, channels);
    channels_ = channels;
    product_ = info->product_code;
    // Taken only for the copy, after all network traffic, so systemInfo never waits for the
    // recorder and never sees a half-written block.
    std::lock_guard<std::mutex> guard(system_lock_);
    system_ = *info;
    return 0;
}

_sZRV_SYSTEM_INFO dvrsession::systemInfo() const {
    std::lock_guard<std::mutex> guard(system_lock_);
    return system_;
}

std::string dvrsession::timeLineBody(std::int32_t startSeconds, int resolution, int count) {
    // The fixed text has 74 characters and each of the three numbers at most 11, so 107 characters
    // and the terminator fit.
    char body[160];
    std::snprintf(body, sizeof(body),
                  "api=search.timeline&start_time=%d&resolution=%d&count=%d&split_channel=1&debug=1",
                  startSeconds, resolution, count);
    return body;
}

// Returns one zeroed heap block that holds the header and all entries. It comes from calloc, so
// whoever ends up with it has to release it with free. A null result means a count below 1, a
// block too large or no memory.
_sZRV_TIMELINE* dvrsession::parseTimeLine(std::string_view reply, int count) {
    if (count < 1) {
        return nullptr;
    }
    // At most one entry per slot and channel, whatever the recorder claims.
    long long entries = replyInt(reply, "tl_count=");
    entries = std::clamp<long long>(entries, 0, static_cast<long long>(max_channels) * count);
    char rtres[max_rtres + 1];
    int rtres_length = 0;
    // Without the text the length is 0, and every entry then gets record type 0.
    if (getReplyValue(reply, "RTRes=", rtres, sizeof(rtres), &rtres_length) < 0) {
        rtres_length = 0;
    }
    // Header, entries and 11 bytes beyond the last one. A count of 24 allows 16 * 24 = 384
    // entries, which makes 12 + 4224 + 11 = 4247 bytes.
    std::size_t size = 12 + 11 * static_cast<std::size_t>(entries) + 11;
    if (size > INT32_MAX) {
        return nullptr; // the block states its size in 32 bits
    }
    auto* block = static_cast<_sZRV_TIMELINE*>(std::calloc(1, size));
    if (block == nullptr) {
        return nullptr;
    }
    block->always_1 = 1;
    block->size = static_cast<std::int32_t>(size);
    block->count = static_cast<std::int32_t>(entries);
    int slots[max_channels] = {};
    auto* entry = reinterpret_cast<unsigned char*>(block) + offsetof(_sZRV_TIMELINE, entry);
    for (long long i = 0; i < entries; ++i, entry += sizeof(_sZRV_TIMELINE_ENTRY)) {
        // Entries come channel by channel, count of them for each. With a count of 24, entry 30 is
        // channel 1, slot 6. The clamp on entries keeps the channel below 16 and so inside slots.
        int channel = static_cast<int>(i / count);
        _sZRV_TIMELINE_ENTRY e{};
        e.channel = static_cast<BYTE>(channel);
        e.slot = static_cast<BYTE>(slots[channel]++);
        // The text has one digit per entry. Entries past its end, and characters other than 1 to
        // 6, become type 0.
        int type = i < rtres_length ? rtres[i] - '0' : 0;
        e.record_type = type >= 1 && type <= 6 ? type : 0;
        std::memcpy(entry, &e, sizeof(e));
    }
    return block;
}

// The block passes to the caller, and blockOut is written only on success.
int dvrsession::queryTimeLine(_sZRV_TIMELINE** blockOut, std::int32_t startSeconds, int resolution,
                              int count) {
    // The channel of an entry is its index divided by the count: nothing to ask for without one.
    if (blockOut == nullptr || count < 1) {
        return 1;
    }
    std::string reply;
    if (request(timeLineBody(startSeconds, resolution, count), reply) != 0 || !replyAccepted(reply)) {
        return 1;
    }
    _sZRV_TIMELINE* block = parseTimeLine(reply, count);
    if (block == nullptr) {
        return 1;
    }
    *blockOut = block;
    return 0;
}

std::string dvrsession::eventLogBody(long typeMask, std::int32_t startSeconds, std::int32_t endSeconds,
                                     int order, int startMsec) {
    // Each of the bits 0 to 6 switches one event kind, in the order of the keys below. A mask of 5
    // turns on the first and the third.
    auto bit = [typeMask](int n) { return (typeMask >> n) & 1 ? 1 : 0; };
    char body[512];
    std::snprintf(
        body, sizeof(body),
        "api=search.eventlog&systemevent=%d&smartevent=%d&alarmvent=%d&vlossevent=%d&recordevent=%d"
        "&motionevent=%d&setupevent=%d&start_time=%d&start_time_msec=%d&end_time=%d&end_time_msec=%d"
        "&logsort=%d",
        bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), startSeconds, startMsec, endSeconds, 0,
        order == 1 ? 0 : 1);
    return body;
}

// The recorder's count is held between 0 and maxCount, and a negative maxCount counts as 0. The
// calloc block has room for one unit more than count, which stays zeroed, and must be released
// with free.
_sZRV_LOG* dvrsession::parseEventLog(std::string_view reply, int maxCount, int zone, int dst) {
    long long count = std::clamp<long long>(replyInt(reply, "result_count="), 0, std::max(maxCount, 0));
    std::size_t size = 12 + sizeof(_sZRV_LOG_UNIT) * static_cast<std::size_t>(count) + sizeof(_sZRV_LOG_UNIT);
    if (size > INT32_MAX) {
        return nullptr;
    }
    auto* block = static_cast<_sZRV_LOG*>(std::calloc(1, size));
    if (block == nullptr) {
        return nullptr;
    }
    block->count = static_cast<std::int32_t>(count);
    zuXTimeEx time(zone, dst, 0);
    auto* at = reinterpret_cast<unsigned char*>(block) + offsetof(_sZRV_LOG, unit);
    for (long long n = 0; n < count; ++n, at += sizeof(_sZRV_LOG_UNIT)) {
        std::string index = std::to_string(n);
        _sZRV_LOG_UNIT unit{};
        // "type.value.sub-value.text"; the text may hold dots of its own, missing fields read 0.
        std::string line = replyText(reply, "log" + index + "=");
        std::string_view rest(line);
        std::string_view field[3];
        // Takes three fields off the front and leaves the remainder as the text:
        // "14.3.0.Door.open" gives 14, 3, 0 and "Door.open". Without a dot the field takes all
        // that is left, and the later fields are empty.
        for (auto& f : field) {
            std::size_t dot = rest.find('.');
            f = rest.substr(0, dot);
            rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        }
        int type = leading_int(field[0]);
        unit.type = static_cast<WORD>(type);
        // For types outside the list the value sent by the recorder is ignored: "5.3.0.x" gets
        // value 17 and flag 0, while "14.3.0.x" gets value 3 and flag -1.
        unit.value = logs_value_field(type) ? leading_int(field[1]) : 17;
        unit.sub_value = static_cast<WORD>(leading_int(field[2]));
        unit.flag = logs_value_field(type) ? -1 : 0;
        copy_text(unit.text, sizeof(unit.text), rest);

        // "GMT seconds.milliseconds"
        std::string date = replyText(reply, "date" + index + "=");
        std::size_t dot = date.find('.');
        // The conversion stops at the dot, so "100.250" gives 100 seconds here and 250
        // milliseconds below.
        std::int32_t seconds = leading_int(date);
        std::int32_t msec =
            dot == std::string::npos ? 0 : leading_int(std::string_view(date).substr(dot + 1));
        time.toDTime(seconds, &unit.time);
        // Set after toDTime, which is handed the whole time struct, so that the milliseconds are
        // the last thing written.
        unit.time.subsecond = static_cast<WORD>(std::clamp(msec, 0, 999));
        std::memcpy(at, &unit, sizeof(unit));
    }
    return block;
}

// As in queryCurrentGmtTime, transport codes pass through and other failures give 1. The caller
// owns the block, which is stored only on success.
int dvrsession::queryEventLog(long typeMask, std::int32_t startSeconds, std::int32_t endSeconds, int order,
                              _sZRV_LOG** blockOut, int maxCount, int startMsec) {
    if (blockOut == nullptr) {
        return 1;
    }
    std::string reply;
    int rc = request(eventLogBody(typeMask, startSeconds, endSeconds, order, startMsec), reply);
    if (rc != 0) {
        return rc;
    }
    if (!replyAccepted(reply)) {
        return 1;
    }
    // The units carry local times of the recorder's zone: learn it before converting them.
    refreshTimezone();
    _sZRV_LOG* block = parseEventLog(reply, maxCount, timezone(), dst());
    if (block == nullptr) {
        return 1;
    }
    *blockOut = block;
    return 0;
}
