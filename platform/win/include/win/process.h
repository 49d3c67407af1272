#pragma once
// Starting programs: always by path with an argument vector, never through a shell.

#include "win/handle.h"
#include "win/windef.h"

#include <string>
#include <vector>

// STILL_ACTIVE while the process runs, then its exit status (128 + signal number when a signal
// ended it).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);

namespace win {

// Starts the program at `program` (a path: a name is not searched for) with `args` after argv[0]
// and the caller's environment, in `directory` (empty: the caller's current directory). Returns
// a process handle to wait on, read the exit code of and close, or null with the last error.
HANDLE create_process(const std::string& program, const std::vector<std::string>& args = {},
                      const std::string& directory = {}, DWORD* process_id = nullptr);

// Opens a URL (or file) with the desktop's opener, xdg-open, as its one argument; the opener is
// found as the desktop finds programs, through the absolute folders of PATH. False when the target
// is empty, starts with '-' (it would read as an option) or has control characters, or when the
// opener cannot be started; the opener's own outcome is not waited for.
bool shell_open(const std::string& target);

// Replaces the opener program (tests use a script of their own); an empty name restores xdg-open.
void set_shell_opener(const std::string& program);

} // namespace win
