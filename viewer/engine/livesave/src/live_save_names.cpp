#include "livesave/live_save_names.h"

#include "win/regular_file.h"
#include "win/trace.h"

#include <cerrno>
#include <cstdio>

namespace live_save {

bool name_is_safe(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) {
        return false;
    }
    for (char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

name_span span_to_name(std::int32_t started, std::int32_t earliest, std::int32_t end) {
    name_span span{started, end};
    if (earliest != 0 && (span.start == 0 || earliest < span.start))
        span.start = earliest;
    if (span.start != 0 && span.end != 0 && span.end < span.start)
        span.end = span.start;
    return span;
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
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) {
        return {};
    }
    std::string name(text, static_cast<std::size_t>(n));
    return name_is_safe(name) ? name : std::string();
}

std::string rename_to_free_name(const std::string& from, const std::string& folder, const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (from == folder + name)
        return from;
    // Enough tries for any number of savings of one name a folder holds in practice; then it stays.
    constexpr int most_tries = 1000;
    for (int n = 1; n <= most_tries; ++n) {
        const std::string target = folder + (n == 1 ? name : stem + "_" + std::to_string(n) + extension);
        if (win::rename_no_replace(from, target))
            return target;
        if (errno != EEXIST)
            break;
    }
    win::trace("live save: %s could not be given the name %s (%d)\n", from.c_str(), name.c_str(), errno);
    return from;
}

} // namespace live_save
