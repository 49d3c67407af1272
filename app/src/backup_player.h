#pragma once
// Starting the backup player as a program of its own, from a command line the control was given.

#include <string>
#include <string_view>

namespace app {

// The program a player command line names: its file name (after the last '\' or '/'), a trailing
// ".exe" of any case dropped. Empty when that is no plain name of letters, digits, '.', '_' and '-'
// (or is "." or ".."), so nothing outside the module folder can be named.
std::string backup_player_program(std::u16string_view command_line);

// Starts that program of the module folder with no arguments, the folder as its working directory;
// false when the name is unusable or the program cannot be started.
bool start_backup_player(const std::string& module_folder, std::u16string_view command_line);

} // namespace app
