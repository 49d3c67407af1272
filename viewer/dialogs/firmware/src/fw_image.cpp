/*
 * Gets the version number of a firmware image by unpacking the gzip member embedded in it and
 * searching the unpacked bytes for a "$version: " text. The path overload checks the kind of file,
 * loads it whole and passes the bytes to the span overload, which finds the member by fixed
 * offsets and a length field, decodes it into a bounded buffer and runs the search. Both memory
 * streams are cursors: `current` moves forward as bytes are consumed or produced, and each step
 * relies on where the last one left it. The decoder reports failure as 1, the version readers as
 * fw_ codes.
 */
#include "dialogs_firmware/fw_image.h"

#include "win/trace.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint8_t gzip_id1 = 31;
constexpr std::uint8_t gzip_id2 = 139;
constexpr std::uint8_t method_deflate = 8;
constexpr std::uint8_t flag_hcrc = 0x02;
constexpr std::uint8_t flag_extra = 0x04;
constexpr std::uint8_t flag_name = 0x08;
constexpr std::uint8_t flag_comment = 0x10;
constexpr std::size_t fixed_header = 10; // magic, method, flags, time, extra flags, system
constexpr int raw_deflate_window = -15;  // negative: no zlib wrapper around the stream

// Built byte by byte, so neither alignment nor the host's byte order matters: 78 56 34 12 (hex)
// gives 0x12345678. The casts come before the shifts because a byte of 128 or more shifted by 24
// would not fit a signed int.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Skips a zero-terminated field; false when the input ends inside it.
bool skip_string(memory_stream& in) {
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(in.current, 0, in.left()));
    if (!zero)
        return false;
    // Steps past the zero as well, so the next field starts at `current`; when no zero is found,
    // `current` stays where it was.
    in.current = const_cast<std::uint8_t*>(zero) + 1;
    return true;
}

int fail(const char* message) {
    win::trace("%s", message);
    return 1;
}

// The member header up to the deflate data.
int read_header(memory_stream& in) {
    if (in.left() < 2 || in.current[0] != gzip_id1 || in.current[1] != gzip_id2)
        return fail("Invalid gzip magic\n");
    if (in.left() < fixed_header)
        return fail("invalid compressed data--format violated\n");
    if (in.current[2] != method_deflate)
        return fail("gzip: unknown compression method\n");
    // Read before `current` moves: the indexes here count from the start of the member.
    const std::uint8_t flags = in.current[3];
    in.current += fixed_header;
    // The optional fields are stored in this order (extra, name, comment), so these checks cannot
    // be swapped.
    if (flags & flag_extra) {
        if (in.left() < 2)
            return fail("invalid compressed data--format violated\n");
        // The length of the extra field is little-endian: bytes 4 and 1 give 4 + 256 = 260 bytes
        // to skip.
        const std::size_t n =
            static_cast<std::size_t>(in.current[0]) | (static_cast<std::size_t>(in.current[1]) << 8);
        in.current += 2;
        if (in.left() < n)
            return fail("invalid compressed data--format violated\n");
        in.current += n;
    }
    if ((flags & flag_name) && !skip_string(in))
        return fail("invalid compressed data--format violated\n");
    if ((flags & flag_comment) && !skip_string(in))
        return fail("invalid compressed data--format violated\n");
    // A header CRC is not part of the images this reader takes: its two bytes would be read as
    // deflate data, so such a member does not decode and the image is never sent.
    if (flags & flag_hcrc)
        return fail("invalid compressed data--format violated\n");
    return 0;
}

} // namespace

int gzip_memory_decoder(memory_stream& in, memory_stream& out) {
    if (!in.current || !out.current || in.current > in.end || out.current > out.end)
        return 1;
    if (int r = read_header(in))
        return r;

    // Zeroed so that zlib uses its own allocators and sees no input yet.
    z_stream z{};
    if (inflateInit2(&z, raw_deflate_window) != Z_OK)
        return fail("memory_exhausted\n");
    // Kept because out.current moves on; the checksum and length below cover what lies between the
    // two.
    std::uint8_t* const out_begin = out.current;
    int result = Z_OK;
    while (result == Z_OK) {
        // zlib counts in uInt; feed and drain in slices it can take.
        const std::size_t in_slice = std::min<std::size_t>(in.left(), UINT_MAX);
        const std::size_t out_slice = std::min<std::size_t>(out.left(), UINT_MAX);
        z.next_in = in.current;
        z.avail_in = static_cast<uInt>(in_slice);
        z.next_out = out.current;
        z.avail_out = static_cast<uInt>(out_slice);
        result = inflate(&z, Z_NO_FLUSH);
        // zlib leaves the unused count in avail_in: a slice of 4096 with 96 left moves the cursor
        // by 4000. At the stream's end this puts `current` exactly on the trailer.
        in.current += in_slice - z.avail_in;
        out.current += out_slice - z.avail_out;
        if (result == Z_BUF_ERROR) {
            // No progress possible: the input is cut short or the output is full.
            const bool full = out.left() == 0;
            // This return bypasses the inflateEnd after the loop, so zlib's state is freed here.
            inflateEnd(&z);
            return fail(full ? "gzip: output larger than the buffer\n"
                             : "invalid compressed data--format violated\n");
        }
    }
    inflateEnd(&z);
    if (result == Z_MEM_ERROR)
        return fail("memory_exhausted\n");
    if (result != Z_STREAM_END)
        return fail("invalid compressed data--format violated\n");

    // The trailer is eight bytes: the CRC-32 of the unpacked data, then its length. Anything after
    // it is left unread.
    if (in.left() < 8)
        return fail("invalid compressed data--format violated\n");
    const std::uint32_t stored_crc = le32(in.current);
    const std::uint32_t stored_length = le32(in.current + 4);
    in.current += 8;
    const std::size_t produced = static_cast<std::size_t>(out.current - out_begin);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t done = 0; done < produced;) {
        const std::size_t n = std::min<std::size_t>(produced - done, UINT_MAX);
        crc = crc32(crc, out_begin + done, static_cast<uInt>(n));
        done += n;
    }
    if (static_cast<std::uint32_t>(crc) != stored_crc)
        return fail("invalid compressed data--crc error\n");
    // gzip stores the length modulo 2^32, hence the cast: 2^32 + 5 bytes are recorded as 5.
    if (static_cast<std::uint32_t>(produced) != stored_length)
        return fail("invalid compressed data--length error\n");
    return 0;
}

std::int32_t fw_find_version(std::span<const std::uint8_t> bytes) {
    static constexpr std::string_view tag = "$version: ";
    const auto* const end = bytes.data() + bytes.size();
    for (const std::uint8_t* p = bytes.data(); p < end; ++p) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, '$', static_cast<std::size_t>(end - p)));
        if (!p)
            break;
        // The length test comes first so that memcmp stays inside the buffer. After a mismatch the
        // search resumes one byte on, so "$$version: " is still found.
        if (static_cast<std::size_t>(end - p) < tag.size() || std::memcmp(p, tag.data(), tag.size()) != 0)
            continue;
        // Only the first version text counts: three numbers 0-255 joined by dots, or nothing.
        const std::uint8_t* q = p + tag.size();
        std::uint32_t parts[3] = {};
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                if (q == end || *q != '.')
                    return fw_invalid;
                ++q;
            }
            const std::uint8_t* digits = q;
            std::uint32_t v = 0;
            // Stopping once v passes 255 keeps a long run of digits from overflowing: v is at most
            // 2559 here. "256" is read whole and refused below.
            while (q < end && *q >= '0' && *q <= '9' && v <= 255) {
                v = v * 10 + static_cast<std::uint32_t>(*q - '0');
                ++q;
            }
            if (q == digits || v > 255)
                return fw_invalid;
            parts[i] = v;
        }
        // One byte for each number, the lowest left zero: 2.10.3 becomes 0x020A0300. Text after
        // the third number is ignored.
        return static_cast<std::int32_t>((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8));
    }
    return fw_invalid;
}

std::int32_t fw_read_image_version(std::span<const std::uint8_t> image, int flag) {
    // A nonzero flag takes the plain offsets; zero moves header and member by the same shift.
    const std::uint64_t header = fw_header_offset + (flag ? 0u : fw_alternate_shift);
    const std::uint64_t member = fw_member_offset + (flag ? 0u : fw_alternate_shift);
    if (image.size() < header + fw_header_size)
        return fw_invalid;
    const std::uint64_t length = le32(image.data() + header);
    // `member` is compared first so that the subtraction cannot wrap; comparing `length` with the
    // remainder also avoids an overflowing sum.
    if (member > image.size() || length > image.size() - member)
        return fw_invalid;
    try {
        // The decoder reads a copy: the member is not modified in place, but its stream is writable.
        std::vector<std::uint8_t> input(image.begin() + static_cast<std::ptrdiff_t>(member),
                                        image.begin() + static_cast<std::ptrdiff_t>(member + length));
        // Only the bytes the decoder produced are searched, so the buffer needs no clearing.
        auto output = std::make_unique_for_overwrite<std::uint8_t[]>(fw_output_limit);
        memory_stream in = memory_stream::over(input.data(), input.size());
        memory_stream out = memory_stream::over(output.get(), fw_output_limit);
        if (gzip_memory_decoder(in, out) != 0)
            return fw_invalid;
        return fw_find_version({output.get(), out.used()});
    } catch (const std::bad_alloc&) {
        return fw_no_memory;
    }
}

// `size` is optional and is written for regular files only, including one that is too large, so a
// caller can report it. A link is judged by its target.
fw_image_file fw_image_file_kind(const char* path, std::uint64_t* size) {
    struct stat st {};
    // stat() opens nothing, so a named pipe or a device holds nobody here.
    if (!path || ::stat(path, &st) != 0)
        return fw_image_file::unreadable;
    if (S_ISDIR(st.st_mode))
        return fw_image_file::folder;
    if (!S_ISREG(st.st_mode))
        return fw_image_file::not_regular;
    if (size)
        *size = static_cast<std::uint64_t>(st.st_size);
    if (static_cast<std::uint64_t>(st.st_size) > fw_image_size_limit)
        return fw_image_file::too_large;
    return fw_image_file::regular;
}

std::int32_t fw_read_image_version(const char* path, int flag) {
    // Checked before opening, since opening a named pipe for reading would wait for a writer.
    if (fw_image_file_kind(path) != fw_image_file::regular)
        return fw_unreadable;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fw_unreadable;
    try {
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        // tellg gives -1 when the seek or the stream failed.
        if (size < 0)
            return fw_unreadable;
        file.seekg(0);
        std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
        // An empty file skips the read and is left to the span overload's size check; a file that
        // shrank since it was measured fails here.
        if (size > 0 && !file.read(reinterpret_cast<char*>(image.data()), size))
            return fw_unreadable;
        return fw_read_image_version(std::span<const std::uint8_t>(image), flag);
    } catch (const std::bad_alloc&) {
        return fw_no_memory;
    }
}
