/*
 * Carries Windows file mappings on mmap. CreateFileMapping checks the file's open mode and size
 * and puts a duplicated descriptor behind a new handle; MapViewOfFile turns a range of it into a
 * mapped region. A process-wide table keeps the length of each view under its base address, so
 * UnmapViewOfFile needs neither the handle nor the size. GetSystemInfo reports the page size that
 * view offsets must be multiples of.
 */
#include "win/mapping.h"

#include "kernel_internal.h"
#include "win/error.h"
#include "win/file.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

class mapping_object : public kernel_object {
public:
    mapping_object(int fd, std::uint64_t size, bool writable) : fd(fd), size(size), writable(writable) {}
    // Views already mapped stay valid, since mmap keeps its own reference to the file once the
    // descriptor is closed.
    ~mapping_object() override { ::close(fd); }
    const int fd; // a duplicate: the mapping outlives the file handle
    const std::uint64_t size;
    const bool writable;
};

struct view_table {
    std::mutex lock;                          // guards views
    std::map<const void*, std::size_t> views; // base -> length, for unmapping
};
view_table& views() {
    return immortal<view_table>();
}

DWORD page_size() {
    return static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
}

} // namespace
} // namespace win

using namespace win;

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    *info = {};
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__arm__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
#endif
    info->dwPageSize = page_size();
    info->dwAllocationGranularity = page_size();
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(page_size()));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(~static_cast<std::uintptr_t>(0) >> 17);
    long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
    // Shifting by the full width of the mask is undefined, so 64 processors on a 64-bit build take
    // all ones; 4 processors give (1 << 4) - 1 = 15.
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8
                                      ? ~DWORD_PTR{0}
                                      : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
}

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD size_high, DWORD size_low,
                         LPCSTR) {
    int fd = fd_of_handle(file);
    if (fd < 0)
        return nullptr;
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool writable = protect == PAGE_READWRITE;
    // mmap needs a readable descriptor even for a view that is written, so a write-only file is
    // refused.
    int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (mode == O_WRONLY || (writable && mode != O_RDWR)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        set_last_error_from_errno();
        return nullptr;
    }
    std::uint64_t size = (static_cast<std::uint64_t>(size_high) << 32) | size_low;
    const auto file_size = static_cast<std::uint64_t>(st.st_size);
    // Zero asks for the file's current size; an empty file then leaves nothing to map and is
    // refused below.
    if (size == 0)
        size = file_size;
    if (size == 0) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    // The file grows now because touching pages wholly past its end raises SIGBUS; a read-only
    // mapping can't grow it and fails.
    if (size > file_size) {
        if (!writable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            set_last_error_from_errno();
            return nullptr;
        }
    }
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        set_last_error_from_errno();
        return nullptr;
    }
    HANDLE h = add_handle(std::make_shared<mapping_object>(copy, size, writable));
    SetLastError(ERROR_SUCCESS);
    return h;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes) {
    auto m = find_object_as<mapping_object>(mapping);
    if (!m)
        return nullptr;
    const std::uint64_t offset = (static_cast<std::uint64_t>(offset_high) << 32) | offset_low;
    if (offset % page_size() != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // Testing the offset first keeps the subtraction from wrapping. With size 10000 and offset
    // 8192, 1808 bytes are left: asking for 2000 fails, asking for 0 takes all 1808.
    if (offset >= m->size || bytes > m->size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (bytes == 0)
        bytes = static_cast<SIZE_T>(m->size - offset);
    int prot = PROT_READ, flags = MAP_SHARED;
    // Writes to a private view never reach the file, so this needs no writable mapping.
    if (access == FILE_MAP_COPY) {
        prot |= PROT_WRITE;
        flags = MAP_PRIVATE;
    } else if (access & FILE_MAP_WRITE) {
        if (!m->writable) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        prot |= PROT_WRITE;
    } else if (!(access & FILE_MAP_READ)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* base = ::mmap(nullptr, bytes, prot, flags, m->fd, static_cast<off_t>(offset));
    if (base == MAP_FAILED) {
        set_last_error_from_errno();
        return nullptr;
    }
    auto& v = views();
    std::lock_guard guard(v.lock);
    v.views[base] = bytes;
    return base;
}

BOOL UnmapViewOfFile(LPCVOID base) {
    auto& v = views();
    // Held over both munmap and erase: otherwise another thread could be given the freed address
    // and record it, and this erase would drop the new entry.
    std::lock_guard guard(v.lock);
    auto it = v.views.find(base);
    if (it == v.views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ::munmap(const_cast<void*>(it->first), it->second);
    v.views.erase(it);
    return TRUE;
}
