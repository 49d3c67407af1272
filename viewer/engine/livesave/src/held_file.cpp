#include "livesave/held_file.h"

#include "livesave/live_save_names.h"
#include "win/trace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace live_save {

namespace {

// The whole file, as a lock of an open file description: it meets such locks of other descriptions, in
// this process or another, and never the writers' own flock().
struct flock whole_file(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

} // namespace

held_file held_file::take(const std::string& folder, const std::string& name, int& error) {
    error = 0;
    held_file held;
    for (int n = 1; n <= most_name_tries; ++n) {
        const std::string candidate = numbered_name(name, n);
        const std::string path = folder + candidate;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        held.fd_.reset(fd);
        struct flock lock = whole_file(F_RDLCK);
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
            win::trace("live save: %s is held without a lock (%d)\n", path.c_str(), errno);
        held.name_ = candidate;
        held.taken_path_ = path;
        // Where the system says the file is while nothing moves: a folder reached through a symbolic
        // link is the link's target there.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            held.resolved_path_ = real;
            std::free(real);
        }
        error = 0;
        return held;
    }
    win::trace("live save: no name like %s can be taken in %s (%d)\n", name.c_str(), folder.c_str(), error);
    return held;
}

std::string held_file::path_now() const {
    if (!held() || gone())
        return {};
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_.get());
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link, path, sizeof path);
    // Without /proc the file is taken to be where it was taken.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path)
        return taken_path_;
    std::string now(path, static_cast<std::size_t>(n));
    // Still where it was taken: named as the person named its folder.
    return now == resolved_path_ ? taken_path_ : now;
}

bool held_file::gone() const {
    struct stat st {};
    return held() && ::fstat(fd_.get(), &st) == 0 && st.st_nlink == 0;
}

std::uint64_t held_file::size() const {
    struct stat st {};
    if (!held() || ::fstat(fd_.get(), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

avi_backup::file_state held_file::state() const {
    BYTE head[aviBuilder::header_size];
    const long n = held() ? win::read_up_to(fd_.get(), 0, head, sizeof head) : -1;
    return n > 0 ? avi_backup::state_of_header(head, static_cast<std::size_t>(n))
                 : avi_backup::file_state::not_backup;
}

void held_file::release(bool remove_if_empty) {
    if (!held())
        return;
    if (remove_if_empty && size() == 0) {
        const std::string path = path_now();
        if (!path.empty())
            ::unlink(path.c_str());
    }
    fd_.reset();
}

bool held_file::held_elsewhere(const std::string& path) {
    win::unique_fd file;
    if (win::open_regular_file(path.c_str(), O_RDONLY, file) != win::file_open::ok)
        return false;
    // A file system that keeps no such locks holds none.
    struct flock lock = whole_file(F_WRLCK);
    return ::fcntl(file.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

int save_folder_error(const std::string& folder) {
    struct stat st {};
    if (folder.empty())
        return ENOENT;
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    // The disk's and the folder's say, whoever the user is (root is kept off a read-only disk too).
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return errno;
    return 0;
}

} // namespace live_save
