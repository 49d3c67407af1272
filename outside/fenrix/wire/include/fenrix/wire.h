#pragma once
// The framed protocol between the MPEG-4 recorder SDK and a recorder (ours; see the README).
// A message is: u32 length of what follows, u16 command, u32 sequence, payload; little-endian.
// Replies carry the request's command with reply_bit set and its sequence; pushes from the
// recorder carry sequence 0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenrix_wire {

constexpr std::size_t header_size = 10;              // length, command, sequence
constexpr std::size_t max_payload = 2 * 1024 * 1024; // the largest setup record fits
constexpr std::uint16_t reply_bit = 0x8000;
constexpr std::uint32_t protocol_version = 1;

enum command : std::uint16_t {
    cmd_login = 1,          // version u32, user[32], password[32] -> result, model, version word
    cmd_version = 2,        // -> result, model, version word
    cmd_timezone = 3,       // -> result, zone, DST mode
    cmd_clock = 4,          // -> result, GMT seconds
    cmd_live = 5,           // video mask, audio choice, flag -> result
    cmd_search = 6,         // start, end (20 bytes each), mask, direction, speed, extra -> result
    cmd_stop = 7,           // -> result
    cmd_log = 8,            // from, to, flags, order, max, channel mask -> result, count, records
    cmd_timeline = 9,       // day, mask, slot seconds, slots -> result, count, entries (11 bytes)
    cmd_camera = 10,        // -> result, camera block (236 bytes)
    cmd_account = 11,       // -> result, group
    cmd_novideo = 12,       // -> result, 16 bytes
    cmd_hdd = 13,           // -> result, 16 bytes
    cmd_alarm_get = 14,     // -> result, bits
    cmd_alarm_set = 15,     // bits -> result
    cmd_ptz = 16,           // channel, command, param, extra -> result
    cmd_setup_get = 17,     // family, password[32] -> result, record
    cmd_setup_set = 18,     // family, password[32], record -> result
    cmd_setup_release = 19, // -> result
    cmd_upgrade = 20,       // -> result
    cmd_reboot = 21,        // -> result
    cmd_audio = 22,         // bytes -> result
    cmd_mute = 23,          // on -> result
    cmd_talk = 24,          // on -> result
    cmd_firmware = 25,      // -> result, 256-byte text
    cmd_date_format = 26,   // -> result, time format u16, date format u16
    cmd_expired = 27,       // user[32] -> result, expired
    cmd_quality = 28,       // channel mask -> result

    push_frame = 0x4001,  // channel, kind, width, height, gmt, msec, rate, stream type, resolution, payload
    push_notify = 0x4002, // code, value1, value2
    push_event = 0x4003,  // 104-byte log record
};

// Setup families of cmd_setup_get / cmd_setup_set.
enum setup_family : std::int32_t {
    family_orb4 = 0,
    family_zel4,
    family_vkb8,
    family_vkb16,
    family_vka16,
    family_vkd,
    family_qx
};
std::size_t setup_size(std::int32_t family); // 0 for an unknown family

// The recorder models the protocol's recorders report (ours): channel count and model kind, which
// is also the family the SDK's model test names (2 ORB, 3 ZEL, 4 VKB, 5 VKA, 6 VKD, 7 and 8 QX).
struct model_info {
    int channels;
    int kind;
};
std::optional<model_info> find_model(int model);
// The setup family whose record a recorder of the model keeps; -1 for a model without one.
std::int32_t setup_family_of(int model);

struct message {
    std::uint16_t command = 0;
    std::uint32_t sequence = 0;
    std::string payload;
};

// The bytes of a message.
std::string encode(const message& m);

// Splits complete messages off the front of a receive buffer. nullopt when more bytes are needed;
// sets `bad` (and returns nullopt) when the length field is impossible.
std::optional<message> take(std::string& buffer, bool& bad);

// Little-endian payload writer and a reader that checks every length against what it holds.
class writer {
public:
    writer& u8(std::uint8_t v);
    writer& u16(std::uint16_t v);
    writer& u32(std::uint32_t v);
    writer& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    writer& bytes(const void* data, std::size_t size);
    // A text in a fixed field, cut to size - 1 bytes and zero-filled.
    writer& text(const char* s, std::size_t size);
    std::string take() { return std::move(out_); }
    const std::string& data() const { return out_; }

private:
    std::string out_;
};

class reader {
public:
    explicit reader(std::string_view data) : data_(data) {}
    bool u8(std::uint8_t& v);
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    bool i32(std::int32_t& v);
    bool bytes(void* out, std::size_t size);
    // A fixed text field; the result always ends at the first zero or the field's end.
    bool text(std::string& out, std::size_t size);
    std::string_view rest() const { return data_.substr(pos_); }
    std::size_t left() const { return data_.size() - pos_; }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

} // namespace fenrix_wire
