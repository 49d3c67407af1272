#pragma once
// The QX setup record (SetupRecordQX, 101,232 bytes), the recorder's setup image as the outside SDK
// hands it over: every block the QX dialogs touch, by name. Integers are 32-bit little-endian, texts
// single-byte and zero-terminated inside their fields. Bytes no block names are carried unchanged.

#include "setup/record_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr std::size_t RECORD_SIZE = 101232;

inline constexpr std::array<setup::layout_block, 45> record_layout{{
    {"video_system", 296, 4},
    {"ptz_protocols", 304, 16, 16, 64},
    // Outgoing mail server.
    {"smtp", 2120, 296},
    {"smtp.user", 2120, 64},
    {"smtp.password", 2184, 32},
    {"smtp.server", 2216, 64},
    {"smtp.port", 2280, 4},
    {"smtp.security", 2284, 4},
    {"smtp.test_address", 2288, 64},
    {"smtp.sender", 2352, 64},
    // Sound: each the index of a list's item.
    {"sound", 3328, 20},
    {"sound.live_audio", 3328, 4},
    {"sound.audio_channel", 3332, 4},
    {"sound.network_send", 3336, 4},
    {"sound.network_receive", 3340, 4},
    {"sound.key_pad", 3344, 4},
    {"cameras", 5340, 120, 120, 16},
    {"ptz", 7264, 448, 448, 16},
    // Users: rights of two user levels, the user count, eight entries, auto logout.
    {"user_block", 14432, 2292},
    {"rights", 14672, 28, 140, 2},
    {"rights.right1", 14672, 4, 140, 2},
    {"rights.right3", 14676, 4, 140, 2},
    {"rights.right4", 14680, 4, 140, 2},
    {"rights.right2", 14684, 4, 140, 2},
    {"rights.right5", 14696, 4, 140, 2},
    {"user_count", 14856, 4},
    {"users", 14860, 232, 232, 8},
    {"users.id", 14860, 32, 232, 8},
    {"users.password", 14892, 32, 232, 8},
    {"users.email", 14924, 64, 232, 8},
    {"users.notify", 14988, 4, 232, 8},
    {"users.spare", 14992, 64, 232, 8},
    {"users.group", 15056, 32, 232, 8},
    {"users.tail", 15088, 4, 232, 8},
    {"auto_logout", 16716, 4},
    {"logout_minutes", 16720, 4},
    {"hdd_event", 16732, 16},
    {"alarm_inputs", 16752, 72, 72, 16},
    {"motion", 17912, 536, 536, 16},
    {"alarm_outputs", 26488, 68, 68, 16},
    {"buzzer", 27576, 64},
    {"email_notify", 27640, 68},
    {"record_block", 33256, 30808},
    {"ip_cameras", 64064, 6360},
    {"spare", 70424, 30808},
}};
static_assert(setup::first_layout_fault(record_layout, RECORD_SIZE) < 0);

// A block of the table by name; a wrong name stops the build.
consteval setup::layout_block block(std::string_view name) {
    return setup::block_named(record_layout, name);
}

#pragma pack(push, 1)
// One user account of the user block.
struct QXUserEntry {
    char id[32];
    char password[32];
    char email[64];
    std::int32_t notify; // index of the notification list
    std::uint8_t spare[64];
    char group[32]; // "USER", "MANAGER" or "ADMIN"
    std::uint8_t tail[4];
};
// The SMTP settings block.
struct QXSmtpSettings {
    char user[64];
    char password[32];
    char server[64];
    std::int32_t port;
    std::int32_t security;
    char testAddress[64];
    char sender[64];
};
// The sound settings block.
struct QXSoundSettings {
    std::int32_t liveAudio;
    std::int32_t audioChannel;
    std::int32_t networkSend;
    std::int32_t networkReceive;
    std::int32_t keyPad;
};
#pragma pack(pop)

static_assert(sizeof(QXUserEntry) == block("users").size);
static_assert(offsetof(QXUserEntry, password) == block("users.password").offset - block("users").offset);
static_assert(offsetof(QXUserEntry, email) == block("users.email").offset - block("users").offset);
static_assert(offsetof(QXUserEntry, notify) == block("users.notify").offset - block("users").offset);
static_assert(offsetof(QXUserEntry, group) == block("users.group").offset - block("users").offset);
static_assert(offsetof(QXUserEntry, tail) == block("users.tail").offset - block("users").offset);
static_assert(sizeof(QXSmtpSettings) == block("smtp").size);
static_assert(offsetof(QXSmtpSettings, server) == block("smtp.server").offset - block("smtp").offset);
static_assert(offsetof(QXSmtpSettings, port) == block("smtp.port").offset - block("smtp").offset);
static_assert(offsetof(QXSmtpSettings, testAddress) ==
              block("smtp.test_address").offset - block("smtp").offset);
static_assert(offsetof(QXSmtpSettings, sender) == block("smtp.sender").offset - block("smtp").offset);
static_assert(sizeof(QXSoundSettings) == block("sound").size);
static_assert(offsetof(QXSoundSettings, keyPad) == block("sound.key_pad").offset - block("sound").offset);

} // namespace qx
