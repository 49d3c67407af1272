// Creation of record-file sets and the small file helpers the recorder and the player share.

#include "record_set.h"

#include "win/trace.h"

#include "win/message.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tirvan::recset {

void file_handle::reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the handle empty, so a second reset or the destructor does not close a number the
        // system has since given to another file.
        fd_ = -1;
    }
}

// A failed open gives a handle that holds -1, so callers check valid() before using it.
file_handle open_read(const std::string& path) {
    return file_handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// Opens existing files only. Without O_CREAT a missing file fails instead of appearing empty.
file_handle open_write(const std::string& path) {
    return file_handle(::open(path.c_str(), O_RDWR | O_CLOEXEC));
}

namespace {

// The whole range or false: short transfers continue where they stopped, interrupted ones again.
template <class Byte, class Transfer>
bool transfer_all(Byte* p, std::size_t size, std::int64_t offset, Transfer io) {
    // If 60 of 100 bytes go through, the next round asks for 40 at offset + 60. A result of 0,
    // such as reading past the end of the file, is a failure, since repeating it would loop
    // forever. A size of 0 succeeds without a call.
    while (size > 0) {
        ssize_t n = io(p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

} // namespace

// pread takes its own offset and does not move the descriptor's position, so reads do not depend
// on what was read before.
bool read_at(int fd, void* data, std::size_t size, std::int64_t offset) {
    return transfer_all(static_cast<char*>(data), size, offset,
                        [fd](char* p, std::size_t n, off_t at) { return ::pread(fd, p, n, at); });
}

bool write_at(int fd, const void* data, std::size_t size, std::int64_t offset) {
    return transfer_all(static_cast<const char*>(data), size, offset,
                        [fd](const char* p, std::size_t n, off_t at) { return ::pwrite(fd, p, n, at); });
}

std::string data_file_path(const std::string& master, int n) {
    std::size_t slash = master.find_last_of('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = master.find_last_of('.');
    // A dot counts as an extension only inside the file name. "/rec/set.mst" with n = 3 gives
    // "/rec/set03.dat", and "/rec.d/set" gives "/rec.d/set03.dat". From 100 on the number simply
    // grows to three digits.
    std::string base = (dot == std::string::npos || dot < name_start) ? master : master.substr(0, dot);
    char number[16];
    std::snprintf(number, sizeof(number), "%02d.dat", n);
    return base + number;
}

namespace {

// Writes whole blocks, so the size has to be a multiple of master_block or the file ends up
// larger. master_size is 12 blocks.
bool fill_zero(int fd, std::int64_t size) {
    std::vector<char> block(static_cast<std::size_t>(master_block), 0);
    for (std::int64_t at = 0; at < size; at += master_block) {
        if (!write_at(fd, block.data(), block.size(), at)) {
            return false;
        }
    }
    return true;
}

bool size_file(int fd, std::int64_t size, bool preallocate) {
    if (preallocate) {
        // posix_fallocate returns its error number instead of setting errno, hence the comparison
        // with 0. ftruncate only sets the length and may leave the file sparse.
        return ::posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0;
    }
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

} // namespace

// The zero-filled master comes first, then the data files, and the header last. Until that final
// write the master states a file count of 0, so an interrupted creation does not claim files it
// lacks.
int create_set(HWND progress, const std::string& master, int sizeGB, int userValue,
               const create_options& options) {
    struct stat st {};
    if (::stat(master.c_str(), &st) == 0) {
        return create_master_exists;
    }
    // Each unit of sizeGB makes 1000 / 250 = 4 files, so 10 gives 40. The 64-bit product cannot
    // overflow, and a negative size ends as 0 files.
    const std::int64_t wanted = std::int64_t{sizeGB} * 1000 / 250;
    // More files than the master's table holds would be written over the index.
    if (wanted > max_files || options.data_size < record_head) {
        return create_data_failed;
    }
    const int files = wanted < 0 ? 0 : static_cast<int>(wanted);
    {
        // O_EXCL covers a master that appears between the check above and this open: it is
        // reported as existing and not overwritten.
        file_handle m(::open(master.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!m.valid()) {
            return errno == EEXIST ? create_master_exists : create_master_failed;
        }
        if (!fill_zero(m.get(), master_size)) {
            win::trace("record set: master %s cannot be filled", master.c_str());
            return create_master_failed;
        }
    }
    for (int n = 0; n < files; ++n) {
        std::string path = data_file_path(master, n);
        file_handle d(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!d.valid()) {
            return create_data_failed;
        }
        if (!size_file(d.get(), options.data_size, options.preallocate)) {
            // A half-sized file would be taken for a good one later.
            win::trace("record set: data file %s cannot be reserved", path.c_str());
            // Closed before its name is removed, so the reserved blocks are given back at once.
            d.reset();
            ::unlink(path.c_str());
            return create_data_failed;
        }
        if (progress != nullptr) {
            // Sent: the caller's progress has moved on when the next file is made.
            SendMessage(progress, WM_DVR_NOTIFY, WM_DVR_RECORD_PROGRESS, 0);
        }
    }
    file_handle m = open_write(master);
    if (!m.valid()) {
        return create_reopen_failed;
    }
    _sZRV_REC_HEADER header{};
    header.user_value = userValue;
    header.file_count = files;
    header.index_offset = static_cast<std::int32_t>(index_offset);
    // The zeroed state goes right behind the 32-byte header and takes 24 bytes, ending at 56,
    // where the per-file table starts.
    _sZRV_REC_STATE state{};
    if (!write_at(m.get(), &header, sizeof(header), 0) ||
        !write_at(m.get(), &state, sizeof(state), state_offset)) {
        return create_reopen_failed;
    }
    return create_ok;
}

} // namespace tirvan::recset
