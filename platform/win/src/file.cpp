/*
 * Implements the Windows file calls on POSIX descriptors. CreateFile opens a descriptor, wraps it
 * in a file_object and registers that in the handle table; the handle-based calls look the object
 * up again and work on its descriptor. Reading, writing and truncating first check the access
 * recorded at open. The path-based calls go straight to the system. Failures are reported through
 * the thread's last error, with a missing path split into file not found and folder not found.
 */
#include "win/file.h"

#include "win/error.h"
#include "win/handle.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace win {
namespace {

// Owns the descriptor and closes it when the last reference to the object goes. The two flags are
// kept apart from the descriptor's own mode: CreateFile opens O_RDONLY even when neither access
// was asked for, and ReadFile must then still refuse.
class file_object : public kernel_object {
public:
    file_object(int fd, bool readable, bool writable) : fd(fd), readable(readable), writable(writable) {}
    ~file_object() override { ::close(fd); }
    const int fd;
    const bool readable;
    const bool writable;
};

// ENOENT means a missing file, or a missing folder on the way to it.
DWORD not_found_error(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
    struct stat st {};
    return ::stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                  : ERROR_PATH_NOT_FOUND;
}

// Reads errno, so it must follow the failed call with nothing in between that could change it.
void set_path_error(const char* path) {
    if (errno == ENOENT)
        SetLastError(not_found_error(path));
    else
        set_last_error_from_errno();
}

int open_retrying(const char* path, int flags) {
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started later. The 0666 counts only when
        // O_CREAT makes a file, and the umask then trims it.
        fd = ::open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// write may accept only part of the data. If the first call takes 60 of 100 bytes, the next one
// starts at byte 60 with 40 left. The caller turns errno into a last error.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool copy_file(const char* from, const char* to, bool fail_if_exists) {
    int in = open_retrying(from, O_RDONLY);
    if (in < 0) {
        set_path_error(from);
        return false;
    }
    struct stat src {
    }, dst{};
    // A directory can be opened read-only, so it has to be turned away here, before the target is
    // created or truncated.
    if (::fstat(in, &src) != 0 || S_ISDIR(src.st_mode)) {
        ::close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Copying a file onto itself would truncate it first.
    if (::stat(to, &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        ::close(in);
        SetLastError(fail_if_exists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
        return false;
    }
    // With O_EXCL the kernel refuses an existing target in the same step that would create it, so
    // a file that appeared after the stat above is not overwritten.
    int out = open_retrying(to, O_WRONLY | O_CREAT | (fail_if_exists ? O_EXCL : O_TRUNC));
    if (out < 0) {
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            set_path_error(to);
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !write_all(out, buffer, static_cast<std::size_t>(n)))) {
            set_last_error_from_errno();
            ok = false;
            break;
        }
        if (n == 0)
            break;
    }
    ::fchmod(out, src.st_mode & 07777);
    // Closing can bring out a write error that was held back, so it decides success too. An error
    // already recorded is kept.
    if (::close(out) != 0 && ok) {
        set_last_error_from_errno();
        ok = false;
    }
    ::close(in);
    return ok;
}

// Moves the file position; the new position, or -1 with the last error set.
long long seek(file_object& f, long long distance, DWORD method) {
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The new position is worked out here so that a move to before the start gets its own error:
    // at position 10, a FILE_CURRENT move of -20 gives -10 and ERROR_NEGATIVE_SEEK.
    off_t base = whence == SEEK_SET ? 0 : ::lseek(f.fd, 0, whence);
    if (base < 0 || (distance < 0 && base + distance < 0)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return -1;
    }
    off_t pos = ::lseek(f.fd, base + distance, SEEK_SET);
    if (pos < 0) {
        set_last_error_from_errno();
        return -1;
    }
    return pos;
}

} // namespace

// The handle gets a duplicate, so the caller still owns fd and closes it separately. Both share
// one file position, as duplicates do. Failure gives nullptr, not the INVALID_HANDLE_VALUE of
// CreateFile.
HANDLE handle_from_fd(int fd) {
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        set_last_error_from_errno();
        return nullptr;
    }
    int mode = ::fcntl(copy, F_GETFL) & O_ACCMODE;
    return add_handle(std::make_shared<file_object>(copy, mode != O_WRONLY, mode != O_RDONLY));
}

// The descriptor is only lent: it belongs to the handle's object, so the caller must not close it
// or keep it past the life of the handle.
int fd_of_handle(HANDLE file) {
    auto f = find_object_as<file_object>(file);
    return f ? f->fd : -1;
}

} // namespace win

using win::file_object;

// The unnamed parameters have no effect; in particular, no share mode is enforced, so an open file
// is not locked against other openers.
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool readable = (access & GENERIC_READ) != 0, writable = (access & GENERIC_WRITE) != 0;
    int mode = readable && writable ? O_RDWR : writable ? O_WRONLY : O_RDONLY;
    int fd = -1;
    bool existed = false;
    switch (disposition) {
        case CREATE_NEW:
            fd = win::open_retrying(name, mode | O_CREAT | O_EXCL);
            break;
        case OPEN_EXISTING:
            fd = win::open_retrying(name, mode);
            break;
        case TRUNCATE_EXISTING:
            if (!writable) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            fd = win::open_retrying(name, mode | O_TRUNC);
            break;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS:
            // Tells a created file from an existing one; retried when another process races us.
            for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
                fd = win::open_retrying(name, mode | O_CREAT | O_EXCL);
                if (fd >= 0 || errno != EEXIST)
                    break;
                fd = win::open_retrying(name, mode | (disposition == CREATE_ALWAYS ? O_TRUNC : 0));
                existed = fd >= 0;
                // The create has just found the file there, so ENOENT now means that it went away
                // in between, and the next round tries to create it again. Another error would
                // only repeat, so it ends the loop.
                if (fd < 0 && errno != ENOENT)
                    break;
            }
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            win::set_path_error(name);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // A read-only open of a directory succeeds, so the type is checked afterwards. No file_object
    // owns the descriptor yet, which is why it is closed by hand.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = win::add_handle(std::make_shared<file_object>(fd, readable, writable));
    // The last error is set on success too: OPEN_ALWAYS or CREATE_ALWAYS on a file that was
    // already there returns a valid handle together with ERROR_ALREADY_EXISTS.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD to_read, LPDWORD read, LPOVERLAPPED overlapped) {
    if (read)
        *read = 0;
    auto f = win::find_object_as<file_object>(file);
    if (!f)
        return FALSE;
    if (overlapped || (!buffer && to_read > 0)) {
        SetLastError(overlapped ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!f->readable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    // Short reads are joined up, so a smaller count on success means the end of the file. With 100
    // bytes left and 4096 wanted, the first read gives 100, the second 0, and the call returns
    // TRUE with 100. At the very end it is TRUE with 0.
    while (done < to_read) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, to_read - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            win::set_last_error_from_errno();
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (read)
        *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD to_write, LPDWORD written, LPOVERLAPPED overlapped) {
    if (written)
        *written = 0;
    auto f = win::find_object_as<file_object>(file);
    if (!f)
        return FALSE;
    if (overlapped || (!buffer && to_write > 0)) {
        SetLastError(overlapped ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!f->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The count was zeroed at the start and becomes to_write only after everything has gone out,
    // so a failed call reports 0.
    if (!win::write_all(f->fd, static_cast<const char*>(buffer), to_write)) {
        win::set_last_error_from_errno();
        return FALSE;
    }
    if (written)
        *written = to_write;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
    auto f = win::find_object_as<file_object>(file);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is sign-extended on its own. With one, the halves are
    // joined as unsigned bits, so that the sign of the low half does not spill into the high: high
    // -1 and low -10 make -10, high 1 and low 0 make 4294967296.
    long long move = distance;
    if (distance_high)
        move = static_cast<long long>(
            (static_cast<unsigned long long>(static_cast<DWORD>(*distance_high)) << 32) |
            static_cast<DWORD>(distance));
    // Remembered so that a move whose result does not fit can be taken back.
    off_t before = ::lseek(f->fd, 0, SEEK_CUR);
    long long pos = win::seek(*f, move, method);
    if (pos < 0)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the position must fit the 32-bit result.
    if (!distance_high && pos >= static_cast<long long>(INVALID_SET_FILE_POINTER)) {
        ::lseek(f->fd, before, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high)
        *distance_high = static_cast<LONG>(pos >> 32);
    // With a high part, position 0x1FFFFFFFF has the same low half as INVALID_SET_FILE_POINTER, so
    // the caller needs a cleared last error to know that the move worked.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos & 0xFFFFFFFF);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method) {
    auto f = win::find_object_as<file_object>(file);
    if (!f)
        return FALSE;
    long long pos = win::seek(*f, distance.QuadPart, method);
    if (pos < 0)
        return FALSE;
    if (new_position)
        new_position->QuadPart = pos;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
    auto f = win::find_object_as<file_object>(file);
    if (!f)
        return FALSE;
    if (!f->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The current position becomes the file's length, so callers seek first. In a 300-byte file,
    // position 100 drops the last 200 bytes and position 500 adds 200 zero bytes.
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
        win::set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    auto f = win::find_object_as<file_object>(file);
    if (!f)
        return FALSE;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) {
        win::set_last_error_from_errno();
        return FALSE;
    }
    if (size)
        size->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    // For 5368709120 bytes the high part is 1 and the returned low part 1073741824; a caller that
    // passes no size_high gets only the low part.
    if (size_high)
        *size_high = static_cast<DWORD>(size.QuadPart >> 32);
    // A size whose low part reads as INVALID_FILE_SIZE is told apart by the last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size.QuadPart & 0xFFFFFFFF);
}

BOOL FlushFileBuffers(HANDLE file) {
    auto f = win::find_object_as<file_object>(file);
    if (!f)
        return FALSE;
    if (::fsync(f->fd) != 0) {
        win::set_last_error_from_errno();
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFile(LPCSTR name) {
    if (!name || ::unlink(name) != 0) {
        if (!name)
            errno = ENOENT;
        win::set_path_error(name ? name : "");
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFile(LPCSTR existing, LPCSTR target) {
    if (!existing || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // RENAME_NOREPLACE makes refusing an existing target part of the rename itself, leaving no gap
    // between a check and the move.
    if (::renameat2(AT_FDCWD, existing, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    struct stat st {};
    // A rename cannot cross file systems, so a regular file is copied instead, and the source is
    // removed only once the copy has been written and closed. A directory is not copied; the move
    // fails.
    if (errno == EXDEV && ::stat(existing, &st) == 0 && S_ISREG(st.st_mode)) {
        if (!win::copy_file(existing, target, true))
            return FALSE;
        ::unlink(existing);
        return TRUE;
    }
    win::set_path_error(existing);
    return FALSE;
}

BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL fail_if_exists) {
    if (!existing || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return win::copy_file(existing, target, fail_if_exists != FALSE) ? TRUE : FALSE;
}

BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path || ::mkdir(path, 0777) != 0) {
        // mkdir gives ENOENT when a parent folder is missing, so this is a path error without
        // looking further.
        if (path && errno == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else if (path)
            win::set_last_error_from_errno();
        else
            SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR name) {
    struct stat st {};
    if (!name || ::stat(name, &st) != 0) {
        if (name)
            win::set_path_error(name);
        else
            SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    // Only the owner's write bit is looked at, not whether this process may write to the file.
    return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL GetDiskFreeSpaceEx(LPCSTR folder, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                        PULARGE_INTEGER total_free) {
    struct statvfs vfs {};
    if (::statvfs(folder && *folder ? folder : ".", &vfs) != 0) {
        win::set_path_error(folder ? folder : ".");
        return FALSE;
    }
    // f_bavail leaves out the blocks reserved for privileged users, which f_bfree includes. The
    // counts are in units of f_frsize and are widened before multiplying: 2000000 blocks of 4096
    // bytes are 8192000000, too much for 32 bits.
    if (free_to_caller)
        free_to_caller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
    if (total)
        total->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
    if (total_free)
        total_free->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
    return TRUE;
}

DWORD GetCurrentDirectory(DWORD buffer_length, LPSTR buffer) {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) {
        win::set_last_error_from_errno();
        return 0;
    }
    std::string path(cwd);
    // The size needed counts the terminating zero, while the length returned on success does not.
    // For /tmp, a 4-byte buffer is left alone and gives 5; a 5-byte buffer is filled and gives 4.
    if (!buffer || buffer_length <= path.size())
        return static_cast<DWORD>(path.size() + 1);
    path.copy(buffer, path.size());
    buffer[path.size()] = '\0';
    return static_cast<DWORD>(path.size());
}

// The directory belongs to the whole process, so this changes how relative paths resolve in every
// thread.
BOOL SetCurrentDirectory(LPCSTR path) {
    if (!path || ::chdir(path) != 0) {
        if (path)
            win::set_path_error(path);
        else
            SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
