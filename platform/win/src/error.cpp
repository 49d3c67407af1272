/*
 * Keeps one last-error code per thread and translates errno values into Windows codes. Several
 * errno values share a code, so the translation cannot be turned back.
 */
#include "win/error.h"

#include <cerrno>

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_last_error;
}

void SetLastError(DWORD error) {
    t_last_error = error;
}

namespace win {

// Sees only the number, so ENOENT comes out as a missing file even when a folder on the way is
// missing. A caller that has the path must tell the two apart itself.
DWORD error_from_errno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EBUSY:
        case ETXTBSY:
            return ERROR_BUSY;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case ENOEXEC:
            return ERROR_BAD_EXE_FORMAT;
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        case EFAULT:
            return ERROR_INVALID_ADDRESS;
        case ENOTSUP:
            return ERROR_NOT_SUPPORTED;
        // An errno not listed still comes out as a failure, not as ERROR_SUCCESS.
        default:
            return ERROR_GEN_FAILURE;
    }
}

DWORD set_last_error_from_errno() {
    // Call this straight after the failed call, since a close or other library call in between may
    // change errno.
    DWORD e = error_from_errno(errno);
    SetLastError(e);
    return e;
}

} // namespace win
