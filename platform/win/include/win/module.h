#pragma once
// Where a module (the program or a shared library) lies, so it can find the files kept beside it.

#include "win/windef.h"

#include <string>

// The path of the module whose handle is given (from win::module_handle, or a dlopen handle), or
// of the program for a null handle. Truncates to size - 1 characters plus the terminator and returns size, with
// ERROR_INSUFFICIENT_BUFFER, when the buffer is too small; else returns the length.
DWORD GetModuleFileName(HMODULE module, LPSTR file_name, DWORD size);

namespace win {
// The handle of the module that holds the given address (code or data of that module); null
// when no module holds it.
HMODULE module_handle(const void* address_in_module);
// The full path of the module that holds the address; empty when none does.
std::string module_path(const void* address_in_module);
// The folder of that module, without a trailing '/'.
std::string module_folder(const void* address_in_module);
// The full path of the program.
std::string program_path();
} // namespace win
