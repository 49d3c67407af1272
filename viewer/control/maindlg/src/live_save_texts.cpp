/*
 * Turns what an agent reports about live saving into sentences in the viewer's language. Each of
 * the three text builders reads the agent's state, picks a text id from it and fills that text
 * with names, a time, a path or an error reason. They change nothing and share no state. An empty
 * result means there is nothing to tell, and joined_lines skips such results when it puts several
 * texts together.
 */
#include "live_save_texts.h"

#include "lang/text_format.h"
#include "viewer_settings/module_settings.h"
#include "win/strconv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace maindlg {

namespace {

using live_save::trouble;
using refusal = zuDVRAgent::live_refusal;

// The argument lists below are built for one id each, so an id's text and its list have to change
// together.
constexpr UINT text_save_folder_unusable = 30062;
constexpr UINT text_too_little_free_space = 30177;
constexpr UINT text_not_made = 30300;
constexpr UINT text_not_written_failed = 30301;
constexpr UINT text_disk_full = 30302;
constexpr UINT text_deleted = 30303;
constexpr UINT text_folder_moved = 30304;
constexpr UINT text_not_written = 30305;
constexpr UINT text_folder_missing = 30306;
constexpr UINT text_folder_read_only = 30307;
constexpr UINT text_folder_not_users = 30308;
constexpr UINT text_not_a_folder = 30309;
constexpr UINT text_folder_refuses = 30310;
constexpr UINT text_names_taken = 30311;
constexpr UINT text_library_refused = 30312;
constexpr UINT text_not_written_at_stop = 30314;
constexpr UINT text_failed_nothing_kept = 30315;
constexpr UINT text_resume_refused = 30317;

// Gives the time of day in the machine's own time zone, without a date: 3661 reads 01:01:01 where
// local time is UTC, and so does the same second a day later.
std::u16string clock_of(std::int64_t seconds) {
    const auto at = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&at, &local);
    return lang::format_text(u"%02d:%02d:%02d", {local.tm_hour, local.tm_min, local.tm_sec});
}

// A path as a person reads it: what of its bytes is no text shows as such.
std::u16string shown(const std::string& path) {
    return win::displayable(win::file_name_to_u16(path));
}

// Zero means that no system error was recorded, so a fixed phrase takes the place of the strerror
// text.
std::u16string reason(int error) {
    return error != 0 ? win::utf8_to_u16(std::strerror(error)) : u"the writer gave it up";
}

// Keeps the closing slash: "/rec/a/cam1" gives "/rec/a/" and "/cam1" gives "/". A path without a
// slash comes back whole.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

} // namespace

std::u16string live_refusal_text(const zuDVRAgent& agent, const std::u16string& folder) {
    const std::u16string where = win::displayable(folder);
    const std::u16string& name = agent.dvrInfo().name;
    const auto text = [](UINT id, std::initializer_list<lang::format_arg> args) {
        return lang::format_text(viewer::language_text(id), args);
    };
    switch (agent.liveStartRefusal()) {
        case refusal::none:
            return {};
        case refusal::free_space:
            return viewer::language_text(text_too_little_free_space);
        case refusal::names_taken:
            return text(text_names_taken, {name, agent.liveRefusedChannel() + 1, where});
        case refusal::writer:
            return text(text_library_refused, {name});
        case refusal::folder:
            return viewer::language_text(text_save_folder_unusable);
        // Leaves this switch for the next one, where the system error number tells what is wrong
        // with the folder.
        case refusal::save_folder:
            break;
    }
    switch (const int error = agent.liveStartError()) {
        case ENOENT:
            return text(text_folder_missing, {where});
        case EROFS:
            return text(text_folder_read_only, {where});
        case EACCES:
        case EPERM:
            return text(text_folder_not_users, {where});
        case ENOTDIR:
            return text(text_not_a_folder, {where});
        // Any other error number lands here, zero included, which reason() puts into words.
        default:
            return text(text_folder_refuses, {where, reason(error)});
    }
}

std::u16string live_report_text(const zuDVRAgent& agent, int channel, const std::u16string& folder,
                                bool at_stop) {
    if (!agent.liveChannelSaved(channel))
        return {};
    // Held as a local copy, so the kind of trouble, the time, the path and the error all come from
    // one reading.
    const live_save::channel_report r = agent.liveReport(channel);
    const std::u16string& name = agent.dvrInfo().name;
    const int camera = channel + 1;
    // What is kept: where the stop named it, else where the file is now.
    const char* named = at_stop ? agent.savedFileName(channel) : "";
    // A null name becomes an empty one, since a std::string must not be built from null. Empty
    // then means that no kept file can be named.
    const std::string kept_path = at_stop ? std::string(named != nullptr ? named : "") : r.path;
    const std::u16string kept = shown(kept_path);
    const auto text = [](UINT id, std::initializer_list<lang::format_arg> args) {
        return lang::format_text(viewer::language_text(id), args);
    };
    switch (r.what) {
        case trouble::none:
            return {};
        case trouble::moved:
            // Told while saving; the list of the files saved names where they are.
            return at_stop ? std::u16string()
                           : text(text_folder_moved,
                                  {win::displayable(folder), clock_of(r.since), shown(folder_of(r.path))});
        case trouble::not_written:
            // A stop that named no file uses the same words as a saving still running.
            return at_stop && !kept_path.empty()
                       ? text(text_not_written_at_stop, {name, camera, clock_of(r.since), kept})
                       : text(text_not_written, {name, camera, clock_of(r.since)});
        case trouble::write_failed:
        case trouble::disk_full:
            // A file that kept no picture is removed: nothing to name.
            if (kept_path.empty())
                return text(text_failed_nothing_kept, {name, camera, clock_of(r.since), reason(r.error)});
            // Both texts name the kept file. A full disk with nothing kept has already returned
            // above, with the error's reason instead.
            return r.what == trouble::disk_full
                       ? text(text_disk_full, {name, camera, clock_of(r.since), kept})
                       : text(text_not_written_failed,
                              {name, camera, clock_of(r.since), reason(r.error), kept});
        case trouble::not_created:
            return text(text_not_made, {name, camera, win::displayable(folder), reason(r.error)});
        case trouble::deleted:
            return text(text_deleted, {name, camera, clock_of(r.since)});
    }
    return {};
}

std::u16string live_resume_refused_text(const zuDVRAgent& agent) {
    const std::int64_t at = agent.liveResumeRefused();
    // The time doubles as the flag: zero stands for no refusal.
    if (at == 0)
        return {};
    return lang::format_text(viewer::language_text(text_resume_refused),
                             {agent.dvrInfo().name, clock_of(at)});
}

// Keeps the order of first appearance: "A", "", "B", "A" gives "A" and "B" on two lines. Texts are
// compared whole, so two that differ only in their time both stay.
std::u16string joined_lines(const std::vector<std::u16string>& texts) {
    std::u16string out;
    std::vector<std::u16string> seen;
    for (const std::u16string& t : texts) {
        if (t.empty() || std::find(seen.begin(), seen.end(), t) != seen.end())
            continue;
        seen.push_back(t);
        // The break goes before each text but the first, so the result never ends in one.
        out += (out.empty() ? u"" : u"\r\n") + t;
    }
    return out;
}

} // namespace maindlg
