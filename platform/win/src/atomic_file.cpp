/*
 * Reads files whole and swaps in new contents whole. Both readers gather the bytes in a local
 * buffer first, and the size-limited one hands them over only on success. Replacement goes through
 * a temporary file beside the target: its mode is set, the data written, synced and closed, and
 * only then is it renamed over the path. Another process opening the path therefore finds the old
 * contents or the new, not a mix.
 */
#include "win/atomic_file.h"

#include "win/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

bool read_file_contents(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    content = ss.str();
    return !in.bad();
}

file_read read_regular_file(const std::string& path, std::size_t limit, std::string& content) {
    unique_fd fd;
    struct stat st {};
    switch (open_regular_file(path.c_str(), O_RDONLY, fd, &st)) {
        case file_open::cannot_open:
            return file_read::cannot_open;
        case file_open::not_regular:
            return file_read::not_regular;
        case file_open::ok:
            break;
    }
    file_read result = file_read::ok;
    std::string data;
    // The limit is inclusive: with 100, a file of 100 bytes passes and one of 101 is too_large,
    // here without a single read.
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        result = file_read::too_large;
    } else {
        data.reserve(static_cast<std::size_t>(
            std::min<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size), limit)));
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = file_read::failed;
                break;
            }
            if (n == 0)
                break;
            data.append(chunk, static_cast<std::size_t>(n));
            // A file that grew since it was looked at.
            if (data.size() > limit) {
                result = file_read::too_large;
                break;
            }
        }
    }
    if (result == file_read::ok)
        content = std::move(data);
    return result;
}

bool replace_file_contents(const std::string& path, std::string_view data, int mode) {
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    mode_t m = 0;
    struct stat st {};
    // A negative mode keeps the permissions of the file being replaced or, when there is none,
    // gives what a plain create would: with a umask of 022, 0666 becomes 0644.
    if (mode >= 0) {
        m = static_cast<mode_t>(mode);
    } else if (stat(path.c_str(), &st) == 0) {
        m = st.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so the old value is put straight back.
        mode_t const mask = umask(0);
        umask(mask);
        m = 0666 & ~mask;
    }
    bool ok = fchmod(fd, m) == 0;
    std::size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t const n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // Saved now because close and unlink below may overwrite errno, and the caller should see the
    // first failure.
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        failure = errno;
    ::unlink(tmp.c_str());
    errno = failure;
    return false;
}

} // namespace win
