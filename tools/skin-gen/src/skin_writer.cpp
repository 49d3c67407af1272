/*
 * Turns the lines of a layout table into records, records into bytes, and a list of payloads into
 * one skin image in memory. Numbers are written byte by byte, low byte first, so the result does
 * not depend on the host's byte order. The directory has a fixed size for a given number of
 * entries, so it is reserved first and filled in while the payloads are appended behind it.
 */
#include "skin_gen/skin_writer.h"

#include <cstring>
#include <sstream>

namespace skin_gen {

namespace {

// Overwrites four bytes in place, so out must already reach at + 4: 0x01020304 is stored as 04 03
// 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

} // namespace

std::vector<std::uint8_t> layout_payload(const std::vector<skin_layout_record>& records) {
    std::vector<std::uint8_t> out;
    out.reserve(records.size() * sizeof(skin_layout_record));
    for (const auto& r : records) {
        // This order is the record's layout in the file, ten 16-bit values or 20 bytes, so a
        // change here changes the format.
        for (std::uint16_t v :
             {r.id, r.unused, r.x, r.y, r.width, r.height, r.direction, r.spare, r.window_x, r.window_y})
            put_u16(out, v);
    }
    return out;
}

std::vector<std::uint8_t> build(const std::vector<entry>& entries) {
    std::size_t at = skin_file::header_size + entries.size() * sizeof(skin_entry);
    std::vector<std::uint8_t> out(at, 0);
    std::memcpy(out.data(), "DURVSKIN", 8);
    put_u32(out, 8, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t dir = skin_file::header_size + i * sizeof(skin_entry);
        put_u32(out, dir, entries[i].kind);
        // The offset counts from the start of the file and must be taken before the payload is
        // appended: after a first payload of 100 bytes, the second entry's offset is 100 higher.
        put_u32(out, dir + 4, static_cast<std::uint32_t>(out.size()));
        put_u32(out, dir + 8, static_cast<std::uint32_t>(entries[i].payload.size()));
        out.insert(out.end(), entries[i].payload.begin(), entries[i].payload.end());
    }
    return out;
}

// Records are appended to out, and those from the lines before a bad one stay there when it
// returns false.
bool parse_layout_table(const std::string& text, std::vector<skin_layout_record>& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream fields(line);
        std::vector<long> v;
        long x = 0;
        while (fields >> x)
            v.push_back(x);
        // For "1001 ten" the reading stops at the t with text left over, so the end is not reached
        // and the line is refused.
        if (!fields.eof()) {
            error = "line " + std::to_string(number) + ": not a number";
            return false;
        }
        if (v.empty())
            continue;
        if (v.size() > 9) {
            error = "line " + std::to_string(number) + ": more than nine fields";
            return false;
        }
        // Checked before the narrowing below, which would turn 70000 into 4464.
        for (long f : v) {
            if (f < 0 || f > 0xFFFF) {
                error = "line " + std::to_string(number) + ": field out of range";
                return false;
            }
        }
        // Pads a short line, so "3000 5" becomes id 3000, x 5 and zeros.
        v.resize(9, 0);
        auto u = [&](std::size_t i) { return static_cast<std::uint16_t>(v[i]); };
        out.push_back(skin_layout_record{u(0), 0, u(1), u(2), u(3), u(4), u(5), u(6), u(7), u(8)});
    }
    return true;
}

} // namespace skin_gen
