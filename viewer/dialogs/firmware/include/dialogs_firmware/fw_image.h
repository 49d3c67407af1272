#pragma once
// Reads the version of a firmware image (.img, .xbn): the gzip member at a fixed place of the
// file is inflated into a bounded buffer and searched for "$version: major.minor.patch $".

#include <cstddef>
#include <cstdint>
#include <span>

// A window on bytes: the compressed input is read from `current` up to `end`; the output is
// written from `current` up to `end`, never past it.
struct memory_stream {
    std::uint8_t* start = nullptr;
    std::uint8_t* end = nullptr;
    std::uint8_t* current = nullptr;
    std::size_t size = 0;

    static memory_stream over(std::uint8_t* data, std::size_t n) { return {data, data + n, data, n}; }
    std::size_t left() const { return static_cast<std::size_t>(end - current); }
    std::size_t used() const { return static_cast<std::size_t>(current - start); }
};

// Where the image keeps its compressed part: a 60-byte header whose first field is the length
// of the gzip member (32-bit little-endian), and the member itself.
constexpr std::uint32_t fw_header_offset = 0xCF80;
constexpr std::uint32_t fw_member_offset = 0xD000;
constexpr std::uint32_t fw_alternate_shift = 0x10000; // the layout read when the flag is clear
constexpr std::size_t fw_header_size = 60;
// The inflated image is searched in at most this many bytes; a member that inflates to more is
// not a firmware image.
constexpr std::size_t fw_output_limit = 4 * 1024 * 1024;

// The transfer announces the image's length in a 32-bit word: a larger file cannot be sent.
constexpr std::uint64_t fw_image_size_limit = 0xFFFFFFFFu;

// What a path chosen as an image is. Only a regular file within the size limit is read: a folder, a
// named pipe or a device is never opened for reading (a pipe would hold its reader until a writer came).
enum class fw_image_file { regular, unreadable, folder, not_regular, too_large };
// `size` (when given) receives the file's length when it is a regular file.
fw_image_file fw_image_file_kind(const char* path, std::uint64_t* size = nullptr);

// Results besides a version word.
constexpr std::int32_t fw_unreadable = 0; // the file cannot be opened
constexpr std::int32_t fw_invalid = -1;   // no valid member, or no version text in it
constexpr std::int32_t fw_no_memory = -2;

// Inflates the first gzip member of `in` into `out`. 0 on success; non-zero when the member is
// damaged, cut short, fails its checks or inflates to more than `out` holds. Messages go to the
// trace. `in.current` and `out.current` advance past what was read and written.
int gzip_memory_decoder(memory_stream& in, memory_stream& out);

// The version word (major << 24 | minor << 16 | patch << 8) of the first "$version: a.b.c" text
// in the bytes, each number 0 to 255; fw_invalid when there is none.
std::int32_t fw_find_version(std::span<const std::uint8_t> bytes);

// The version word of the image at `path`: fw_unreadable (also for anything but a regular file within the
// size limit), fw_invalid or fw_no_memory otherwise.
// `flag` set: the member is at fw_member_offset (the only layout the upgrade uses).
std::int32_t fw_read_image_version(const char* path, int flag);
// The same on an image already in memory.
std::int32_t fw_read_image_version(std::span<const std::uint8_t> image, int flag);
