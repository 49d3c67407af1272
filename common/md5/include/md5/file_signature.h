#pragma once
// Signatures of AVI backup files: a keyed MD5 over the file read in 512-byte blocks, kept in a
// trailer appended to the file. Every writer of backup files and the player's check use these.

#include "md5/md5.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace md5 {

// Initial words of the two kinds of signed file: those of company code 24, and every other one
// (which is what every writer of this suite produces).
inline constexpr words company24_words = {0x3c1e5a27u, 0x9d4b6f80u, 0xe2a17c53u, 0x51f6083du};
inline constexpr words backup_words = {0x7a2d94c1u, 0x0b6e3f58u, 0xc4915ad2u, 0x2f87e06bu};
const words& signature_words(int company_code);

// The trailer: 64 bytes with the digest at bytes 16 to 31 and zeros elsewhere; files of company
// code 24 carry the bare 16-byte digest instead.
inline constexpr std::size_t trailer_size = 64;
inline constexpr std::size_t company24_trailer_size = 16;
inline constexpr std::size_t trailer_digest_offset = 16;
using trailer = std::array<std::uint8_t, trailer_size>;
trailer make_trailer(const digest_bytes& d);
std::size_t trailer_size_for(int company_code);

// Files are digested in blocks of this size; a shorter last block leaves out the trailer.
inline constexpr std::size_t signature_block = 512;

// True when a file's first bytes call for the swapped mode: 20 or 21 at offset 512 and 1 at
// offset 516, as little-endian 32-bit values. Fewer than 520 bytes never do.
bool swapped_input(const std::uint8_t* head, std::size_t size);

// Digest of a file: full 512-byte blocks whole, a shorter last block without its last
// `trailer_length` bytes. `stop`, when given and set, ends the digest after the current block
// (the result is then false). False also when the file cannot be opened or read.
bool file_digest(const char* path, const words& initial, bool swapped, std::size_t trailer_length,
                 digest_bytes& out, const std::atomic<int>* stop = nullptr);

// The digest sign_file takes of the open file `fd` once its first `head_size` bytes are those of `head`:
// a writer signs the header it has yet to write over the one on disk, so that the file says it is
// complete only once it carries its signature. False when the file cannot be read.
bool file_digest_with_head(int fd, const std::uint8_t* head, std::size_t head_size, digest_bytes& out);

// Appends the 64-byte trailer of the file's digest (backup words, plain mode). True only when all
// 64 bytes reached the file.
bool sign_file(const char* path);

} // namespace md5
