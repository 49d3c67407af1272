/*
 * Computes the keyed digest of a backup file and appends it as a trailer. Both digest functions
 * hand a reader to digest_blocks, which alone decides which bytes count; one reads through a
 * stream, the other through a descriptor with the header replaced in memory. sign_file takes the
 * digest first and then reopens the file to append the trailer, so the trailer is not part of what
 * it digests.
 */
#include "md5/file_signature.h"

#include "config/company.h"
#include "win/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace md5 {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Assembling the value from bytes works at any alignment and on any host byte order. The casts
// come before the shifts so that a high top byte is not shifted into the sign bit of an int.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Digests the blocks `read(block, size)` gives (fewer than asked at the end, -1 on a failure): full
// 512-byte blocks whole, a shorter last block without its last `trailer_length` bytes.
template <class Read>
bool digest_blocks(const words& initial, bool swapped, std::size_t trailer_length, digest_bytes& out,
                   const std::atomic<int>* stop, Read read) {
    context c(initial, swapped);
    std::uint8_t block[signature_block];
    for (;;) {
        const long got = read(block, sizeof block);
        if (got < 0) {
            return false;
        }
        auto n = static_cast<std::size_t>(got);
        if (n == 0) {
            break;
        }
        if (n < sizeof block) {
            // With a 64-byte trailer, a last block of 100 bytes counts for 36, and one of 64 or
            // fewer for none. A file of 1536 bytes therefore keeps its digest when signing makes
            // it 1600.
            n = n > trailer_length ? n - trailer_length : 0;
        }
        c.update(block, n);
        if (stop != nullptr && stop->load() != 0) {
            return false;
        }
        // Tests got, not n, since n may have been shortened above. A short block is the end, so no
        // further read follows.
        if (static_cast<std::size_t>(got) < sizeof block) {
            break;
        }
    }
    // Set on success only; a failed or stopped digest leaves the caller's value as it was.
    out = c.finish();
    return true;
}

} // namespace

const words& signature_words(int company_code) {
    return company_code == config::company_24 ? company24_words : backup_words;
}

trailer make_trailer(const digest_bytes& d) {
    trailer t{};
    for (std::size_t i = 0; i < d.size(); ++i) {
        t[trailer_digest_offset + i] = d[i];
    }
    return t;
}

std::size_t trailer_size_for(int company_code) {
    return company_code == config::company_24 ? company24_trailer_size : trailer_size;
}

bool swapped_input(const std::uint8_t* head, std::size_t size) {
    // 520 is the end of the second value, 516 + 4, so the reads below stay inside the buffer.
    if (head == nullptr || size < 520) {
        return false;
    }
    std::uint32_t kind = le32(head + 512);
    return (kind == 20 || kind == 21) && le32(head + 516) == 1;
}

bool file_digest(const char* path, const words& initial, bool swapped, std::size_t trailer_length,
                 digest_bytes& out, const std::atomic<int>* stop) {
    if (path == nullptr) {
        return false;
    }
    file_ptr f(std::fopen(path, "rb"));
    if (!f) {
        return false;
    }
    return digest_blocks(initial, swapped, trailer_length, out, stop,
                         [&f](std::uint8_t* block, std::size_t size) -> long {
                             const std::size_t n = std::fread(block, 1, size, f.get());
                             // A short read is normal at the end of the file; only the stream's
                             // error flag tells it from a failure.
                             return n < size && std::ferror(f.get()) ? -1 : static_cast<long>(n);
                         });
}

bool file_digest_with_head(int fd, const std::uint8_t* head, std::size_t head_size, digest_bytes& out) {
    // Read a large piece at a time: a live saving's files are hundreds of megabytes.
    std::vector<std::uint8_t> piece(256 * signature_block);
    std::uint64_t piece_at = 0; // file offset of piece[0]
    std::size_t held = 0, used = 0;
    // Hands out the piece block by block and refills it once it is used up. The piece size is a
    // multiple of 512, so a full piece never leaves a short block in the middle of the file, which
    // digest_blocks would take for the end.
    const auto read = [&](std::uint8_t* block, std::size_t size) -> long {
        if (used == held) {
            piece_at += held;
            used = 0;
            const long got = win::read_up_to(fd, piece_at, piece.data(), piece.size());
            if (got < 0)
                return -1;
            held = static_cast<std::size_t>(got);
            // Only bytes really read are replaced: a head longer than the file does not lengthen
            // it, and pieces that start beyond the head stay as they are on disk.
            if (piece_at < head_size)
                std::memcpy(piece.data(), head + piece_at,
                            std::min<std::uint64_t>(head_size - piece_at, held));
        }
        const std::size_t n = std::min(size, held - used);
        std::memcpy(block, piece.data() + used, n);
        used += n;
        return static_cast<long>(n);
    };
    // The words, mode and trailer length must match those in sign_file, or the two digests would
    // differ.
    return digest_blocks(backup_words, false, trailer_size, out, nullptr, read);
}

bool sign_file(const char* path) {
    digest_bytes d{};
    if (!file_digest(path, backup_words, false, trailer_size, d)) {
        return false;
    }
    file_ptr f(std::fopen(path, "rb+"));
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) {
        return false;
    }
    trailer t = make_trailer(d);
    // The result is kept instead of returning at once, because the stream has to be closed either
    // way. release() gives up ownership so that file_closer does not close it a second time.
    bool written = std::fwrite(t.data(), 1, t.size(), f.get()) == t.size();
    // The bytes count as written only once they left the stream's buffer.
    return std::fclose(f.release()) == 0 && written;
}

} // namespace md5
