/*
 * Reduces a command line to a bare program name and starts the program of that name from the
 * module folder. The path in the command line is discarded, so just the last component has an
 * effect. An unusable name comes back as an empty string, which start_backup_player treats as
 * failure.
 */
#include "backup_player.h"

#include "win/handle.h"
#include "win/process.h"

#include <algorithm>
#include <string_view>

namespace app {

namespace {

bool plain_char(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'_' || c == u'-';
}

bool ends_with_exe(std::u16string_view name) {
    if (name.size() < 4)
        return false;
    const std::u16string_view tail = name.substr(name.size() - 4);
    const char16_t lower[] = {u'.', u'e', u'x', u'e'};
    for (std::size_t i = 0; i < 4; ++i) {
        char16_t c = tail[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

} // namespace

// "C:\Tools\Player.EXE" gives "Player": the case of the rest is kept, which matters where file
// names are case-sensitive.
std::string backup_player_program(std::u16string_view command_line) {
    const std::size_t slash = command_line.find_last_of(u"\\/");
    std::u16string_view name =
        slash == std::u16string_view::npos ? command_line : command_line.substr(slash + 1);
    // Dropped before the checks, so a bare ".exe" becomes empty and is refused.
    if (ends_with_exe(name))
        name.remove_suffix(4);
    if (name.empty() || name == u"." || name == u".." || !std::all_of(name.begin(), name.end(), plain_char))
        return {};
    return std::string(name.begin(), name.end()); // plain ASCII by the check above
}

bool start_backup_player(const std::string& module_folder, std::u16string_view command_line) {
    const std::string program = backup_player_program(command_line);
    if (program.empty())
        return false;
    std::string_view trimmed = module_folder;
    // Stops at one character so that the root folder "/" is not trimmed to nothing.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    const std::string folder = trimmed.empty() ? std::string(".") : std::string(trimmed);
    HANDLE process = win::create_process(folder + "/" + program, {}, folder);
    if (!process)
        return false;
    // Closing the handle does not end the process; it runs on by itself.
    CloseHandle(process);
    return true;
}

} // namespace app
