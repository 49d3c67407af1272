/*
 * Turns a test clip into one flat byte string and back. The layout is the eight magic bytes, four
 * 32-bit words (width, height, key interval, frame count), then per frame a key byte, a length
 * word and the payload, and at the end the audio behind its own length word. Writer and reader
 * walk this order in step, so a change to one needs the same change in the other.
 */
#include "sim/clip_file.h"

#include <cstdint>

namespace sim {

namespace {

constexpr std::string_view magic{"DURVCLP1", 8};
// A clip is a few seconds of pictures; a count beyond this is a damaged file.
constexpr std::uint32_t most_frames = 10000;

// Low byte first whatever the host's order: 0x0102 goes out as 02 01 00 00.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads from the front of the bytes, refusing anything past their end.
struct reader {
    std::string_view rest;

    bool u32(std::uint32_t& v) {
        if (rest.size() < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest[static_cast<std::size_t>(i)]))
                 << (8 * i);
        rest.remove_prefix(4);
        return true;
    }
    bool u8(std::uint8_t& v) {
        if (rest.empty())
            return false;
        v = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        return true;
    }
    bool bytes(std::string& out) {
        std::uint32_t n = 0;
        // The length is held against what is left before anything is copied, so a damaged length
        // word cannot ask for a huge string.
        if (!u32(n) || n > rest.size())
            return false;
        out.assign(rest.substr(0, n));
        rest.remove_prefix(n);
        return true;
    }
};

} // namespace

std::string clip_file_bytes(const test_clip& clip) {
    std::string out(magic);
    put32(out, static_cast<std::uint32_t>(clip.width));
    put32(out, static_cast<std::uint32_t>(clip.height));
    put32(out, static_cast<std::uint32_t>(clip.key_interval));
    put32(out, static_cast<std::uint32_t>(clip.frames.size()));
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        // A key list shorter than the frame list counts as "not key" for the rest, which keeps one
        // key byte per frame in the file.
        out += static_cast<char>(i < clip.key.size() && clip.key[i] ? 1 : 0);
        put32(out, static_cast<std::uint32_t>(clip.frames[i].size()));
        out += clip.frames[i];
    }
    put32(out, static_cast<std::uint32_t>(clip.audio.size()));
    out += clip.audio;
    return out;
}

std::optional<test_clip> read_clip_file(std::string_view bytes) {
    if (bytes.substr(0, magic.size()) != magic)
        return std::nullopt;
    reader in{bytes.substr(magic.size())};
    std::uint32_t width = 0, height = 0, key_interval = 0, frames = 0;
    if (!in.u32(width) || !in.u32(height) || !in.u32(key_interval) || !in.u32(frames) ||
        frames > most_frames || width > 0xFFFF || height > 0xFFFF || key_interval > most_frames)
        return std::nullopt;
    test_clip clip;
    clip.width = static_cast<int>(width);
    clip.height = static_cast<int>(height);
    clip.key_interval = static_cast<int>(key_interval);
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::uint8_t key = 0;
        std::string payload;
        if (!in.u8(key) || key > 1 || !in.bytes(payload))
            return std::nullopt;
        clip.key.push_back(key == 1);
        clip.frames.push_back(std::move(payload));
    }
    // Bytes left over after the audio make the file as invalid as missing ones.
    if (!in.bytes(clip.audio) || !in.rest.empty())
        return std::nullopt;
    return clip;
}

} // namespace sim
