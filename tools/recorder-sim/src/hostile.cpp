/*
 * Holds the ways in which the simulated recorder can misbehave: how they are switched on and what
 * they send. A comma-separated list and a single command line are two inputs to the same small
 * helpers, which hold the range limits for both. Either input works on a copy of the modes and
 * hands it back when everything in it was right. The remaining functions carry the modes out on
 * time stamps, replies and the bytes put on a connection.
 */
#include "sim/hostile.h"

#include "sim/media.h"
#include "sim/test_clip.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace sim {

namespace {

// A whole decimal number with an optional sign; nothing for anything else.
std::optional<long long> number(const std::string& text, bool sign_required) {
    if (text.empty() || (sign_required && text[0] != '+' && text[0] != '-')) {
        return std::nullopt;
    }
    // A number too large for long long comes back as its largest or smallest value, which the
    // callers' range checks then refuse.
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(text.back()))) {
        return std::nullopt;
    }
    return v;
}

constexpr long long max_shift_s = 10LL * 365 * 24 * 3600;
constexpr int max_trickle_ms = 60000;
constexpr int max_flood = 100000;
constexpr int max_thin = 100000;
// A frame's payload must fit what a recorder may send in one frame.
constexpr std::size_t max_flood_size = 409541;

bool apply_clock(const std::string& value, hostile_modes& m) {
    if (value == "stand") {
        m.clock_stands = true;
        return true;
    }
    if (value == "run") {
        m.clock_stands = false;
        return true;
    }
    // The sign is required because the value is a step and not a time of day: "+60" is taken, "60"
    // is not.
    const auto s = number(value, true);
    if (!s || *s < -max_shift_s || *s > max_shift_s) {
        return false;
    }
    // Steps add up, so +60 followed by -20 leaves the clock 40 seconds ahead.
    m.clock_shift_s += *s;
    return true;
}

bool apply_trickle(const std::string& value, hostile_modes& m) {
    const auto ms = number(value, false);
    if (!ms || *ms < 0 || *ms > max_trickle_ms) {
        return false;
    }
    m.trickle_ms = static_cast<int>(*ms);
    return true;
}

bool apply_flood(const std::string& count, const std::string& size, hostile_modes& m) {
    const auto n = number(count, false);
    // Without a size the one already set stays, so "flood 5" changes just the count.
    const auto bytes =
        size.empty() ? std::optional<long long>(static_cast<long long>(m.flood_size)) : number(size, false);
    if (!n || *n < 0 || *n > max_flood || !bytes || *bytes < 64 ||
        *bytes > static_cast<long long>(max_flood_size)) {
        return false;
    }
    m.key_flood = static_cast<int>(*n);
    m.flood_size = static_cast<std::size_t>(*bytes);
    return true;
}

bool apply_thin(const std::string& value, hostile_modes& m) {
    const auto n = number(value, false);
    if (!n || *n < 1 || *n > max_thin) {
        return false;
    }
    m.thin = static_cast<int>(*n);
    return true;
}

std::optional<bool> on_off(const std::string& value) {
    if (value == "on") {
        return true;
    }
    if (value == "off") {
        return false;
    }
    return std::nullopt;
}

// Where the coded data of the first slice of a picture begins: a little past the start code of its
// first slice (NAL unit types 1 to 5), so its header stays whole; the end when there is none.
std::size_t slice_data(const std::string& picture) {
    // A four-byte start code matches too, by its last three bytes. The type is the low five bits
    // of the next byte: 0x65 gives 5 and ends the search, while the parameter sets 0x67 and 0x68
    // give 7 and 8 and are passed over.
    for (std::size_t i = 0; i + 3 < picture.size(); ++i) {
        const int type = static_cast<unsigned char>(picture[i + 3]) & 0x1F;
        if (picture[i] == 0 && picture[i + 1] == 0 && picture[i + 2] == 1 && type >= 1 && type <= 5) {
            // Keeps the NAL header byte and the seven after it.
            return std::min(picture.size(), i + 3 + 8);
        }
    }
    return picture.size();
}

// The bytes of a picture whose slices are damaged: a key picture of the H.264 clip with its
// parameter sets and slice header whole, so a decoder takes it on and decodes it, and everything
// after them scrambled, stretched to `size` with more of the same.
std::string damaged_picture(std::size_t size) {
    const test_clip& clip = h264_test_clip(0);
    // The literal needs its explicit length, as it begins with zero bytes that would otherwise end
    // it.
    std::string picture = clip.frames.empty() ? std::string("\0\0\0\1\x65", 5) : clip.frames.front();
    // A size below the end of the slice header leaves nothing to scramble; the picture is then
    // simply cut.
    const std::size_t intact = std::min(slice_data(picture), size);
    picture.resize(std::max(size, intact), static_cast<char>(0x5A));
    picture.resize(size);
    // The fixed seed makes the scrambled bytes the same on each run. The top byte is used because
    // the low bits of such a generator repeat quickly.
    std::uint32_t lcg = 12345;
    // Starts at 1 or later, as the check below looks at the byte before.
    for (std::size_t i = std::max<std::size_t>(intact, 1); i < picture.size(); ++i) {
        lcg = lcg * 1103515245u + 12345u;
        char c = static_cast<char>(lcg >> 24);
        // No start code inside the scrambled part: a zero never follows a zero.
        if (c == 0 && picture[i - 1] == 0) {
            c = 1;
        }
        picture[i] = c;
    }
    return picture;
}

} // namespace

// Words act from left to right on the same copy, so "flood=5:1000,flood=3" ends with count 3 and
// size 1000. One bad word refuses the whole list and leaves modes alone. An empty list or a
// trailing comma yields an empty word and is refused as well.
bool parse_hostile(const std::string& list, hostile_modes& modes) {
    hostile_modes m = modes;
    std::size_t at = 0;
    while (at <= list.size()) {
        // For the last word find returns npos; capping it at the size moves at one past the end
        // below, which ends the loop.
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string word = list.substr(at, comma - at);
        const std::size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        bool ok = false;
        if (key == "clock") {
            // In a list, standing is a word of its own, so "clock=" accepts nothing but a signed
            // shift here, unlike the command line.
            ok = value != "stand" && value != "run" && apply_clock(value, m);
        } else if (key == "stand" && value.empty()) {
            ok = apply_clock("stand", m);
        } else if (key == "trickle") {
            ok = apply_trickle(value, m);
        } else if (key == "keepopen" && value.empty()) {
            // Sets the mode and ok in one go; a list can switch this on but not off.
            ok = m.keep_open = true;
        } else if (key == "foreign" && value.empty()) {
            ok = m.foreign_channels = true;
        } else if (key == "thin") {
            ok = apply_thin(value, m);
        } else if (key == "flood") {
            const std::size_t colon = value.find(':');
            ok = apply_flood(value.substr(0, colon),
                             colon == std::string::npos ? "" : value.substr(colon + 1), m);
        }
        if (!ok) {
            return false;
        }
        at = comma + 1;
    }
    modes = m;
    return true;
}

// Takes two or three words; a fourth refuses the line. modes is written just when the command was
// valid.
bool hostile_command(const std::string& line, hostile_modes& modes) {
    std::istringstream in(line);
    std::string word, value, extra, rest;
    if (!(in >> word >> value)) {
        return false;
    }
    in >> extra;
    if (in >> rest) {
        return false;
    }
    hostile_modes m = modes;
    bool ok = false;
    if (word == "clock" && extra.empty()) {
        ok = apply_clock(value, m);
    } else if (word == "trickle" && extra.empty()) {
        ok = apply_trickle(value, m);
    } else if ((word == "keepopen" || word == "foreign") && extra.empty()) {
        const auto on = on_off(value);
        if (on) {
            (word == "keepopen" ? m.keep_open : m.foreign_channels) = *on;
            ok = true;
        }
    } else if (word == "flood") {
        ok = apply_flood(value, extra, m);
    } else if (word == "thin" && extra.empty()) {
        ok = apply_thin(value, m);
    }
    if (ok) {
        modes = m;
    }
    return ok;
}

// The shift comes first and a result below zero becomes 0: 5000 ms with a shift of -10 seconds
// gives 0. A standing clock catches the time of the first stamp asked for while it stands, and
// later shifts show again once it runs.
std::int64_t hostile_clock::stamp(std::int64_t ms, const hostile_modes& modes) {
    const std::int64_t shifted = std::max<std::int64_t>(0, ms + modes.clock_shift_s * 1000);
    if (!modes.clock_stands) {
        stood_.reset();
        return shifted;
    }
    if (!stood_) {
        stood_ = shifted;
    }
    return *stood_;
}

std::string foreign_messages() {
    // One looks like an RTSP reply head, the other like further interleaved messages; neither
    // belongs to a channel the client set up.
    const std::string reply_like = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n/R$R/$\r\n\r\n";
    // The lengths are given because the text holds zero bytes. It opens with what looks like a
    // header for 8 bytes, followed by exactly 8, and closes with one that claims 65535 bytes and
    // has none, so a client that searches for '$' instead of going by the outer length loses its
    // place.
    const std::string dollars = std::string("$\0\0\x08", 4) + "/RTSP$R/" + std::string("$\x01\xFF\xFF", 4);
    return interleaved(5, reply_like) + interleaved(200, dollars) + interleaved(4, "R");
}

std::string damaged_key_frame(std::size_t size, std::int64_t ms, std::uint16_t& rtp_sequence) {
    media_frame f;
    f.channel = 0;
    f.stream_type = 4;
    f.kind = 1;
    f.resolution = 4;
    f.rate = 1;
    f.gmt_time = static_cast<std::uint32_t>(ms / 1000);
    // The part below a second in steps of 5 ms: 1234567 ms becomes 1234 seconds and 113 steps. The
    // largest value is 199, which fits the byte.
    f.count_5ms = static_cast<std::uint8_t>(ms % 1000 / 5);
    f.payload = damaged_picture(std::min(size, max_flood_size));
    return packetize(f, 1400, rtp_sequence);
}

// Takes out the header lines that tell a client where the body ends or what becomes of the
// connection. A reply without a complete head passes unchanged.
std::string hostile_reply(std::string reply, const hostile_modes& modes) {
    if (!modes.keep_open) {
        return reply;
    }
    const std::size_t head_end = reply.find("\r\n\r\n");
    if (head_end == std::string::npos) {
        return reply;
    }
    // The head keeps the line end of its last line, so each search for one below succeeds; the
    // blank line and the body are put back at the end.
    std::string head = reply.substr(0, head_end + 2);
    std::string kept;
    std::size_t pos = 0;
    while (pos < head.size()) {
        const std::size_t end = head.find("\r\n", pos);
        std::string line = head.substr(pos, end - pos);
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Compared in lower case because header names may come in any case; rfind at 0 matches at
        // the start of the line alone.
        if (lower.rfind("content-length:", 0) != 0 && lower.rfind("connection:", 0) != 0) {
            kept += line + "\r\n";
        }
        pos = end + 2;
    }
    return kept + reply.substr(head_end + 2);
}

// Pauses between bytes but not after the last, so 10 bytes at 100 ms take about 900 ms. A readable
// wake_fd ends it with false, with part of the bytes already sent.
bool send_trickled(int fd, const std::string& bytes, int trickle_ms, int wake_fd) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (::send(fd, bytes.data() + i, 1, MSG_NOSIGNAL) != 1) {
            return false;
        }
        pollfd w{wake_fd, POLLIN, 0};
        if (i + 1 < bytes.size() && ::poll(&w, 1, trickle_ms) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace sim
