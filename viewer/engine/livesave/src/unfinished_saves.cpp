#include "livesave/unfinished_saves.h"

#include "avi_backup/avi_writer.h"
#include "livesave/held_file.h"
#include "livesave/live_save_names.h"
#include "win/trace.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace live_save {

namespace {

constexpr char incomplete_suffix[] = "_incomplete";

bool ends_with(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A live-save file still under a working name the live recorder gives it ("LIVEBACKUP_D00_C00.avi", or
// "LIVEBACKUP_D00_C00_2.avi" beside another saving's): its stop names it.
bool is_working_name(const std::string& name, int& agent, int& channel) {
    int used = 0;
    if (std::sscanf(name.c_str(), "LIVEBACKUP_D%2d_C%2d%n", &agent, &channel, &used) != 2 ||
        used != static_cast<int>(std::string_view("LIVEBACKUP_D00_C00").size()))
        return false;
    const std::string_view rest = std::string_view(name).substr(static_cast<std::size_t>(used));
    if (rest == ".avi")
        return true;
    // "_<n>.avi", n from 2.
    if (rest.size() < 6 || rest.front() != '_' || !ends_with(std::string(rest), ".avi"))
        return false;
    const std::string_view number = rest.substr(1, rest.size() - 5);
    return number.find_first_not_of("0123456789") == std::string_view::npos && number.front() != '0';
}

// The final name of a file under its working name, from its pictures' local times in the recorder's
// zone; empty when it has none.
std::string final_name_of(const std::string& folder, const std::string& name, bool incomplete) {
    int agent = 0, channel = 0;
    if (!is_working_name(name, agent, channel))
        return {};
    return final_name_of_pictures(avi_backup::summarize((folder + name).c_str()), agent, channel, incomplete);
}

} // namespace

std::string incomplete_name(const std::string& folder, const std::string& name) {
    const std::string named = final_name_of(folder, name, true);
    if (!named.empty())
        return named;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    if (ends_with(stem, incomplete_suffix))
        return {};
    return stem + incomplete_suffix + (dot == std::string::npos ? std::string() : name.substr(dot));
}

std::vector<std::string> complete_unfinished_files(const std::string& folder) {
    std::vector<std::string> done;
    std::error_code ec;
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code kind;
        const std::filesystem::path& p = entry.path();
        if (!entry.is_regular_file(kind) || p.extension() != ".avi")
            continue;
        const std::string path = p.string();
        // Another saving's, of this user or another, still being written or named: left to it.
        if (held_file::held_elsewhere(path))
            continue;
        const avi_backup::recovery recovered = aviBuilder::recover(path.c_str());
        if (recovered == avi_backup::recovery::not_needed) {
            // Completed, but the program ended before it named the file (its end was forced, or it was
            // killed in between): named now, so that the next saving does not write over it.
            const avi_backup::file_state state = avi_backup::read_state(path.c_str());
            const std::string name =
                state == avi_backup::file_state::writing || state == avi_backup::file_state::not_backup
                    ? std::string()
                    : final_name_of(base, p.filename(), state != avi_backup::file_state::complete);
            if (!name.empty())
                win::trace("live save: named the saved file %s\n",
                           rename_to_free_name(path, base, name).c_str());
            continue;
        }
        if (recovered != avi_backup::recovery::completed)
            continue;
        std::string now = path;
        const std::string name = incomplete_name(base, p.filename());
        if (!name.empty())
            now = rename_to_free_name(path, base, name);
        win::trace("live save: completed %s, left unfinished\n", now.c_str());
        done.push_back(now);
    }
    return done;
}

} // namespace live_save
