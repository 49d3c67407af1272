#pragma once
// Files, folders and the current directory. Paths are this platform's: folders are joined with
// '/', and a backslash in a path (from old data) is an ordinary character of the name. Share
// modes and creation flags are accepted and not enforced; overlapped I/O is not offered.

#include "win/handle.h"
#include "win/windef.h"

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
static_assert(sizeof(ULARGE_INTEGER) == 8);
using PULARGE_INTEGER = ULARGE_INTEGER*;
using PLARGE_INTEGER = LARGE_INTEGER*;
using PLONG = LONG*;

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the file was there. A folder
// cannot be opened as a file (ERROR_ACCESS_DENIED).
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES attributes,
                  DWORD disposition, DWORD flags, HANDLE template_file);
// Reading at the end of the file succeeds with 0 bytes.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD size_high);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL FlushFileBuffers(HANDLE file);

BOOL DeleteFile(LPCSTR name);
// Fails when the target exists; moves files (not folders) across file systems by copying.
BOOL MoveFile(LPCSTR existing, LPCSTR target);
BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL fail_if_exists);
BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
DWORD GetFileAttributes(LPCSTR name);
BOOL GetDiskFreeSpaceEx(LPCSTR folder, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                        PULARGE_INTEGER total_free);

// The length without the terminator, or the size needed with it when the buffer is too small.
DWORD GetCurrentDirectory(DWORD buffer_length, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);

namespace win {
// A file handle over a duplicate of an open descriptor (the descriptor stays the caller's).
HANDLE handle_from_fd(int fd);
// The descriptor behind a file handle, or -1; it belongs to the handle.
int fd_of_handle(HANDLE file);
} // namespace win
