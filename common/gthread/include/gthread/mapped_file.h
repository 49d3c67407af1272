#pragma once
// A memory-mapped view of (part of) a file.

#include "win/handle.h"
#include "win/windef.h"

#include <cstddef>
#include <cstdint>

class mapped_file {
public:
    mapped_file();
    ~mapped_file();
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;

    // Closes what was open, opens the file and maps `length` bytes from `offset` (0: up to the
    // end of the file). Any offset works: the view starts at the allocation granularity below
    // it. Returns the byte at `offset`, or null (the object is then closed). A read-write view
    // beyond the end of the file grows it. The mapping name is not used. Anything but a regular file
    // (a named pipe, a folder, a device) is refused at once.
    void* open(const char* path, std::uint64_t offset, std::size_t length, bool readOnly,
               const char* mappingName);
    // The open file's length; 0 when none is open.
    std::uint64_t size() const;
    void close();

    void* view = nullptr;   // the view's own start, for unmapping
    std::size_t length = 0; // the requested length
    HANDLE mapping = nullptr;
    int fd = -1;

private:
    void* map(std::uint64_t offset, std::size_t length, bool readOnly, const char* mappingName);
};
