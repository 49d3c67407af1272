/*
 * Maps part of a regular file into memory through the Win32-style mapping calls, on top of a POSIX
 * descriptor. Opening first drops what the object held, then checks the file's type and hands over
 * to the mapping step, which aligns the view and returns a pointer to the byte asked for. The
 * descriptor stays open beside the view, as the length is read from it. A failure at any step
 * leaves the object closed, ready for another open.
 */
#include "gthread/mapped_file.h"

#include "win/file.h"
#include "win/mapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

mapped_file::mapped_file() = default;

mapped_file::~mapped_file() {
    close();
}

void* mapped_file::open(const char* path, std::uint64_t offset, std::size_t length, bool readOnly,
                        const char* mappingName) {
    close();
    if (!path)
        return nullptr;
    // Only a regular file is mapped, and opening one never waits: a named pipe would hold the caller
    // in open() until a writer came, and a device has no length to map.
    fd = ::open(path, (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return nullptr;
    }
    void* p = map(offset, length, readOnly, mappingName);
    if (!p)
        close();
    return p;
}

void* mapped_file::map(std::uint64_t offset, std::size_t wanted, bool readOnly, const char* mappingName) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const std::uint64_t granularity = info.dwAllocationGranularity;
    const std::uint64_t file_size = size();
    // A view may start only at a multiple of the granularity. With 65536, offset 65549 gives a
    // view start of 65536 and a delta of 13; the view is made 13 bytes longer and the returned
    // pointer lies 13 bytes into it.
    const std::uint64_t view_start = offset / granularity * granularity;
    const std::uint64_t delta = offset - view_start;
    std::uint64_t mapping_size = 0; // 0: the whole file
    if (wanted == 0) {
        // Nothing lies at or past the end of the file.
        if (offset >= file_size)
            return nullptr;
        wanted = static_cast<std::size_t>(file_size - offset);
    } else {
        // The mapping is counted from the start of the file, so it must reach offset + wanted, not
        // just wanted.
        mapping_size = offset + wanted;
    }
    HANDLE file = win::handle_from_fd(fd);
    if (!file)
        return nullptr;
    mapping = CreateFileMapping(file, nullptr, readOnly ? PAGE_READONLY : PAGE_READWRITE,
                                static_cast<DWORD>(mapping_size >> 32), static_cast<DWORD>(mapping_size),
                                mappingName);
    CloseHandle(file);
    if (mapping)
        view = MapViewOfFile(mapping, readOnly ? FILE_MAP_READ : FILE_MAP_ALL_ACCESS,
                             static_cast<DWORD>(view_start >> 32), static_cast<DWORD>(view_start),
                             static_cast<SIZE_T>(wanted + delta));
    if (!view) {
        if (mapping)
            CloseHandle(mapping);
        mapping = nullptr;
        length = 0;
        return nullptr;
    }
    length = wanted;
    return static_cast<BYTE*>(view) + delta;
}

std::uint64_t mapped_file::size() const {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

void mapped_file::close() {
    // Unmapping needs the view's own start, not the pointer that open returned. Clearing the
    // fields afterwards makes a repeated close harmless.
    if (view && mapping) {
        UnmapViewOfFile(view);
        CloseHandle(mapping);
    }
    view = nullptr;
    mapping = nullptr;
    length = 0;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
