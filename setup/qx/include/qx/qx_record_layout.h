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

inline constexpr std::array<setup::layout_block, 103> record_layout{{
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
    // Cameras: title, four colour values, two choices (list indices).
    {"cameras", 5340, 120, 120, 16},
    {"cameras.title", 5340, 32, 120, 16},
    {"cameras.colour", 5436, 16, 120, 16},
    {"cameras.choice1", 5452, 4, 120, 16},
    {"cameras.choice2", 5456, 4, 120, 16},
    // PTZ: address and protocol as list indices, the baud in bits per second; the rest is the PTZ
    // dialog's.
    {"ptz", 7264, 448, 448, 16},
    {"ptz.address", 7268, 4, 448, 16},
    {"ptz.protocol", 7272, 4, 448, 16},
    {"ptz.baud", 7276, 4, 448, 16},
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
    {"hdd_event.disk_full", 16732, 4},
    {"hdd_event.smart_alarm", 16740, 4},
    {"hdd_event.check_interval", 16744, 4},
    {"alarm_inputs", 16752, 72, 72, 16},
    {"alarm_inputs.operation", 16752, 4, 72, 16},
    {"alarm_inputs.type", 16756, 4, 72, 16},
    {"alarm_inputs.name", 16760, 64, 72, 16},
    // Motion: the sensitivity 10 to 100, the area's cells ('0' or '1', 22 x 12) at the field's start.
    {"motion", 17912, 536, 536, 16},
    {"motion.sensitivity", 17912, 4, 536, 16},
    {"motion.area", 17916, 528, 536, 16},
    // Alarm outputs, buzzer and mail notification: list indices and values, then three columns of one
    // digit character per channel.
    {"alarm_outputs", 26488, 68, 68, 16},
    {"alarm_outputs.operation", 26488, 4, 68, 16},
    {"alarm_outputs.type", 26492, 4, 68, 16},
    {"alarm_outputs.hdd_event", 26496, 4, 68, 16},
    {"alarm_outputs.mode", 26500, 4, 68, 16},
    {"alarm_outputs.duration", 26504, 4, 68, 16},
    {"alarm_outputs.digits", 26508, 48, 68, 16},
    {"buzzer", 27576, 64},
    {"buzzer.operation", 27576, 4},
    {"buzzer.hdd_event", 27580, 4},
    {"buzzer.mode", 27584, 4},
    {"buzzer.duration", 27588, 4},
    {"buzzer.digits", 27592, 48},
    {"email_notify", 27640, 68},
    {"email_notify.notification", 27640, 4},
    {"email_notify.hdd_event", 27644, 4},
    {"email_notify.booting", 27648, 4},
    {"email_notify.setup_change", 27652, 4},
    {"email_notify.frequency", 27656, 4},
    {"email_notify.digits", 27660, 48},
    {"record_block", 33256, 30808},
    // IP cameras: four entries, then the tables their dialog offers (models with masks of the
    // methods, codecs and sizes they allow, bit n for list position n).
    {"ip_cameras", 64064, 6360},
    {"ip_entries", 64132, 864, 864, 4},
    {"ip_entries.model", 64132, 32, 864, 4},
    {"ip_entries.mac", 64164, 32, 864, 4},
    {"ip_entries.name", 64196, 32, 864, 4},
    {"ip_entries.choice1", 64292, 4, 864, 4},
    {"ip_entries.codec", 64296, 32, 864, 4},
    {"ip_entries.size", 64328, 32, 864, 4},
    {"ip_entries.choice2", 64360, 4, 864, 4},
    {"ip_entries.alarm_event", 64368, 4, 864, 4},
    {"ip_entries.motion_event", 64372, 4, 864, 4},
    {"ip_entries.method", 64376, 16, 864, 4},
    {"ip_entries.rtsp_url", 64392, 256, 864, 4},
    {"ip_entries.rtsp_port", 64648, 4, 864, 4},
    {"ip_entries.http_url", 64652, 256, 864, 4},
    {"ip_entries.http_port", 64908, 4, 864, 4},
    {"ip_entries.use_dvr_password", 64928, 4, 864, 4},
    {"ip_entries.login_id", 64932, 32, 864, 4},
    {"ip_entries.login_password", 64964, 32, 864, 4},
    {"ip_models", 67592, 52, 52, 32},
    {"ip_models.name", 67592, 32, 52, 32},
    {"ip_models.codec_mask", 67624, 4, 52, 32},
    {"ip_models.size_mask", 67632, 4, 52, 32},
    {"ip_models.method_mask", 67636, 4, 52, 32},
    {"ip_codecs", 69260, 16, 16, 16},
    {"ip_sizes", 69652, 16, 16, 32},
    {"ip_methods", 70168, 16, 16, 16},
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
// One IP camera of the IP camera block.
struct QXIPCameraEntry {
    char model[32];
    char mac[32];
    char name[32];
    std::uint8_t unused96[64];
    std::int32_t choice1;
    char codec[32];
    char size[32];
    std::int32_t choice2;
    std::uint8_t unused232[4];
    std::int32_t alarmEvent;
    std::int32_t motionEvent;
    char method[16]; // "HTTP" selects the HTTP fields, anything else the RTSP fields
    char rtspUrl[256];
    std::int32_t rtspPort;
    char httpUrl[256];
    std::int32_t httpPort;
    std::uint8_t unused780[16];
    std::int32_t useDvrPassword;
    char loginId[32];
    char loginPassword[32];
};
// One camera model the IP camera dialog offers.
struct QXIPCameraModel {
    char name[32];
    std::uint32_t codecMask;
    std::uint8_t unused36[4];
    std::uint32_t sizeMask;
    std::uint32_t methodMask;
    std::uint8_t unused48[4];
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

namespace qx {
// The IP camera entry's fields where the layout names them.
template <std::size_t N> consteval bool ip_field_at(std::size_t offset, const char (&name)[N]) {
    return offset == block(name).offset - block("ip_entries").offset;
}
static_assert(sizeof(QXIPCameraEntry) == block("ip_entries").size);
static_assert(ip_field_at(offsetof(QXIPCameraEntry, mac), "ip_entries.mac"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, name), "ip_entries.name"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, choice1), "ip_entries.choice1"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, codec), "ip_entries.codec"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, size), "ip_entries.size"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, choice2), "ip_entries.choice2"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, alarmEvent), "ip_entries.alarm_event"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, motionEvent), "ip_entries.motion_event"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, method), "ip_entries.method"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, rtspUrl), "ip_entries.rtsp_url"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, rtspPort), "ip_entries.rtsp_port"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, httpUrl), "ip_entries.http_url"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, httpPort), "ip_entries.http_port"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, useDvrPassword), "ip_entries.use_dvr_password"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, loginId), "ip_entries.login_id"));
static_assert(ip_field_at(offsetof(QXIPCameraEntry, loginPassword), "ip_entries.login_password"));
static_assert(sizeof(QXIPCameraModel) == block("ip_models").size);
static_assert(offsetof(QXIPCameraModel, codecMask) ==
              block("ip_models.codec_mask").offset - block("ip_models").offset);
static_assert(offsetof(QXIPCameraModel, sizeMask) ==
              block("ip_models.size_mask").offset - block("ip_models").offset);
static_assert(offsetof(QXIPCameraModel, methodMask) ==
              block("ip_models.method_mask").offset - block("ip_models").offset);
} // namespace qx
