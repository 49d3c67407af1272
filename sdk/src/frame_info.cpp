/*
 * Converts the 24-byte frame header between its bytes and its struct, and expands it into the
 * record that describes a frame. Queued frames get theirs from buildFrameInfo, while makeFrameInfo
 * fills the same struct with other encodings of rate, flags and subsecond, so code reading a
 * record must know which of the two built it. The functions keep no state between calls.
 */
#include "frame_info.h"

#include "xtime/zuXTime.h"

#include <cstring>

namespace tirvan {

namespace {

// Built byte by byte, so neither alignment nor host byte order matters: 10 27 00 00 (hex) gives
// 10000. The casts come before the shifts because a BYTE promotes to signed int.
std::uint32_t le32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put32(BYTE* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<BYTE>(v >> (8 * i));
    }
}

} // namespace

// Delivery lets these kinds past its sequence check and never decodes them.
bool is_control_kind(int kind) {
    return kind == kind_restart || kind == kind_control || kind == kind_backup_end || kind == kind_control2;
}

// Reads b[0] to b[23] with no length check, so the caller must hold 24 bytes.
_sZRV_FRAME_HEADER read_frame_header(const BYTE* b) {
    _sZRV_FRAME_HEADER h{};
    h.channel = b[0];
    h.stream_type = b[1];
    h.flags = b[2];
    h.reserved0 = b[3];
    h.payload_size = le32(b + 4);
    h.frame_kind = b[8];
    h.count_5ms = b[9];
    h.resolution = b[10];
    h.rate = b[11];
    h.gmt_time = le32(b + 12);
    h.reserved1 = le32(b + 16);
    h.sequence = le32(b + 20);
    return h;
}

// The offsets mirror read_frame_header; change both together.
void write_frame_header(const _sZRV_FRAME_HEADER& h, BYTE* b) {
    b[0] = h.channel;
    b[1] = h.stream_type;
    b[2] = h.flags;
    b[3] = h.reserved0;
    put32(b + 4, h.payload_size);
    b[8] = h.frame_kind;
    b[9] = h.count_5ms;
    b[10] = h.resolution;
    b[11] = h.rate;
    put32(b + 12, h.gmt_time);
    put32(b + 16, h.reserved1);
    put32(b + 20, h.sequence);
}

// Codes 0x84 and 0x94 give the sizes of 4 and 20, except for backup, where they count as unknown
// and give the empty size.
picture_size picture_of_resolution(int code, bool backup) {
    switch (code) {
        case 1:
            return {352, 240};
        case 2:
            return {704, 240};
        case 4:
            return {704, 480};
        case 17:
            return {352, 288};
        case 18:
            return {704, 288};
        case 20:
            return {704, 576};
        case 0x84:
            return backup ? picture_size{} : picture_size{704, 480};
        case 0x94:
            return backup ? picture_size{} : picture_size{704, 576};
        default:
            return {};
    }
}

// The code is a divisor of 30, rounded down: 4 gives 7. Unlisted codes, 0 and 1 among them, give
// 30.
int frames_per_second(int rate_code) {
    switch (rate_code) {
        case 2:
            return 15;
        case 3:
            return 10;
        case 4:
            return 7;
        case 10:
            return 3;
        case 15:
            return 2;
        case 30:
            return 1;
        default:
            return 30;
    }
}

_sZRV_FRAME_INFO buildFrameInfo(const _sZRV_FRAME_HEADER& h, int zone, int dst) {
    _sZRV_FRAME_INFO info{};
    info.channel = h.channel;
    info.frame_kind = h.frame_kind;
    info.rate = h.rate;
    info.stream_type = h.stream_type;
    picture_size size = picture_of_resolution(h.resolution);
    info.width = static_cast<WORD>(size.width);
    info.height = static_cast<WORD>(size.height);
    info.payload_size = h.payload_size;

    // An unknown zone (not yet asked) falls back to zone 13.
    int use_zone = zone >= 0 && zone <= 45 ? zone : zone < 0 ? 13 : -1;
    // Zones above 45 became -1 above; only negative ones became 13.
    int use_dst = dst >= -1 ? dst : -1;
    zuXTime t;
    t.setTimezone(use_zone, use_dst);
    t.toTime(static_cast<std::int32_t>(h.gmt_time), info.time, zuXTime::TIME_EXACT);
    // Milliseconds here: a count of 37 gives 185.
    info.time.subsecond = static_cast<std::uint16_t>(h.count_5ms * 5);
    info.time.timezone = use_zone;
    info.time.dst = use_dst;

    info.sequence = h.sequence;
    info.flags_low = h.flags & 0x03;
    // Bits 2 and 3 move up to 6 and 7: 0x0D gives 0xC1.
    info.flags = static_cast<BYTE>((h.flags & 0x03) | (h.flags & 0x0C) << 4);
    info.gmt_time = h.gmt_time;
    info.count_5ms = h.count_5ms;
    info.sequence_again = h.sequence;
    info.resolution = h.resolution;
    info.stream_type_again = h.stream_type;
    return info;
}

_sZRV_FRAME_INFO makeFrameInfo(const _sZRV_FRAME_HEADER& h, int zone, int dst) {
    _sZRV_FRAME_INFO info{};
    info.channel = h.channel;
    info.frame_kind = h.frame_kind;
    info.rate = static_cast<BYTE>(frames_per_second(h.rate));
    picture_size size = picture_of_resolution(h.resolution, true);
    info.width = static_cast<WORD>(size.width);
    info.height = static_cast<WORD>(size.height);
    info.payload_size = h.payload_size;
    zuXTime t;
    // Zone and dst are used as given, without buildFrameInfo's fallbacks.
    t.setTimezone(zone, dst);
    t.toTime(static_cast<std::int32_t>(h.gmt_time), info.time, zuXTime::TIME_EXACT);
    // The raw 5-ms count, not milliseconds.
    info.time.subsecond = h.count_5ms;
    info.time.timezone = zone;
    info.time.dst = dst;
    info.sequence = h.sequence;
    info.reserved1 = 16;
    info.flags_low = h.flags & 0x03;
    info.flags = static_cast<BYTE>(h.flags >> 2);
    // gmt_time and count_5ms stay 0, so frame_time_ms gives 0 for these records.
    return info;
}

// The subsecond limit fits makeFrameInfo's raw count, where 200 steps make a second; in a
// buildFrameInfo record a count of 50 is stored as 250 and fails.
bool plausible_key_frame(const _sZRV_FRAME_INFO& info) {
    return info.payload_size > 0 && info.width > 0 && info.height > 0 && info.time.year >= 1 &&
           info.time.year <= 2035 && info.time.subsecond <= 200;
}

// Widened before multiplying, since present-day seconds times 1000 overflow 32 bits.
std::int64_t frame_time_ms(const _sZRV_FRAME_INFO& info) {
    return static_cast<std::int64_t>(info.gmt_time) * 1000 + static_cast<std::int64_t>(info.count_5ms) * 5;
}

// Offsets 44 and 48 must stay those of gmt_time and count_5ms in the record.
std::int64_t frame_time_ms(const BYTE* record) {
    return static_cast<std::int64_t>(le32(record + 44)) * 1000 + static_cast<std::int64_t>(record[48]) * 5;
}

} // namespace tirvan
