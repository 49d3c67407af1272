/*
 * Builds the names of live-save files and claims them on disk. A final name joins the local times
 * of a file's earliest and latest pictures with a cleaned zone text, and is then checked as a
 * whole. Claiming tries the plain name, then numbered ones, and lets the file system refuse a name
 * that exists, so two savings never share one.
 */
#include "livesave/live_save_names.h"

#include "win/regular_file.h"
#include "win/strconv.h"
#include "win/trace.h"
#include "xtime/zuXTime.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace live_save {

bool name_is_safe(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) {
        return false;
    }
    for (char ch : name) {
        // Where char is signed, UTF-8 bytes would be negative and fail the control character test
        // without this cast.
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string final_name(int agent, int channel, const _sDVR_DTIME& s, const _sDVR_DTIME& e,
                       std::string_view zone_text, bool incomplete) {
    // A zone text such as "(GMT+09:00) Seoul/Tokyo" keeps its words but none of its separators.
    std::string zone(zone_text);
    for (char& ch : zone) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7F) {
            ch = '_';
        }
    }
    // Each pass breaks one pair of dots, so the search ends: "../x", already ".._x" here, becomes
    // ".__x".
    for (std::size_t at = zone.find(".."); at != std::string::npos; at = zone.find("..")) {
        zone[at + 1] = '_';
    }
    zone_text = zone;
    char text[320];
    const int n = std::snprintf(
        text, sizeof text, "LV_D%02d_C%02d_%02d%02d%02d%02d%02d%02d_%02d%02d%02d%02d%02d%02d_(%.*s)%s.avi",
        agent, channel, s.year % 100, s.month, s.day, s.hour, s.minute, s.second, e.year % 100, e.month,
        e.day, e.hour, e.minute, e.second, static_cast<int>(zone_text.size()), zone_text.data(),
        incomplete ? "_incomplete" : "");
    // snprintf returns the length it needed, so a name that was cut short gives an empty result,
    // not a file without its extension.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) {
        return {};
    }
    std::string name(text, static_cast<std::size_t>(n));
    return name_is_safe(name) ? name : std::string();
}

_sDVR_DTIME local_time(std::uint64_t ms, std::int32_t zone, std::int32_t dst) {
    zuXTime clock(static_cast<std::int32_t>(ms / 1000), zone, dst);
    _sDVR_DTIME t{};
    clock.toTime(static_cast<std::int32_t>(ms / 1000), t, 0);
    return t;
}

std::string working_name(int agent, int channel) {
    char name[32];
    std::snprintf(name, sizeof name, "LIVEBACKUP_D%02d_C%02d.avi", agent, channel);
    return name;
}

std::string numbered_name(const std::string& name, int n) {
    if (n == 1)
        return name;
    // The number goes before the extension: "a.avi" with 2 becomes "a_2.avi".
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return stem + "_" + std::to_string(n) + extension;
}

std::string final_name_of_pictures(const avi_backup::file_summary& s, int agent, int channel,
                                   bool incomplete) {
    if (s.pictures == 0)
        return {};
    zuXTime clock(static_cast<std::int32_t>(s.earliest_ms / 1000), s.zone, s.dst);
    const WCHAR* zone = clock.getTimezoneString();
    return final_name(agent, channel, local_time(s.earliest_ms, s.zone, s.dst),
                      local_time(s.latest_ms, s.zone, s.dst),
                      zone != nullptr ? win::u16_to_utf8(zone) : std::string(), incomplete);
}

std::string take_free_name(const std::string& folder, const std::string& name) {
    for (int n = 1; n <= most_name_tries; ++n) {
        const std::string candidate = numbered_name(name, n);
        // O_EXCL makes the check and the creation one step; the empty file left behind keeps the
        // name reserved.
        const int fd = ::open((folder + candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Another number only helps against a taken name; other errors end the search.
        if (errno != EEXIST)
            break;
    }
    win::trace("live save: no free name like %s in %s (%d)\n", name.c_str(), folder.c_str(), errno);
    return {};
}

std::string rename_to_free_name(const std::string& from, const std::string& folder, const std::string& name) {
    // Without this the file would find its own name taken and be renamed with "_2".
    if (from == folder + name)
        return from;
    for (int n = 1; n <= most_name_tries; ++n) {
        const std::string target = folder + numbered_name(name, n);
        if (win::rename_no_replace(from, target))
            return target;
        if (errno != EEXIST)
            break;
    }
    win::trace("live save: %s could not be given the name %s (%d)\n", from.c_str(), name.c_str(), errno);
    // The file still has its old name, so the caller gets a path that holds.
    return from;
}

} // namespace live_save
