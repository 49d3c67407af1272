#pragma once
// The ORB setup record (SetupRecordORB) as the family's pages address it. Offsets count from the
// record's first byte, which lies 12 bytes into the SDK's buffer; multi-byte fields are little-endian.

#include "fenrix.h"
#include "setup/record_layout.h"

#include <array>
#include <cstddef>

constexpr std::size_t ORB_RECORD_SIZE = 2584;
constexpr std::size_t ORB_CAMERAS = 4;
constexpr std::size_t ORB_SCHEDULE_CELLS = 168; // 7 days x 24 hours
constexpr std::size_t ORB_AREA_CELLS = 144;     // 12 x 12
constexpr std::size_t ORB_TITLE_BYTES = 13;
constexpr std::size_t ORB_PASSWORD_BYTES = 12;
constexpr std::size_t ORB_ACCOUNTS = 3;
constexpr std::size_t ORB_VERSION_BYTES = 32;
constexpr std::size_t ORB_PROTOCOLS = 36;
constexpr std::size_t ORB_PROTOCOL_BYTES = 28;
constexpr std::size_t ORB_PROTOCOL_NAME_BYTES = 24;

static_assert(ORB_RECORD_SIZE == FENRIX_SETUP_ORB4 - 12, "the SDK's buffer holds a 12-byte head first");

constexpr std::array<setup::layout_block, 58> ORB_LAYOUT{{
    // Per camera: size, rate and quality; timer recording.
    {"record", 0, 40},
    {"record.size", 0, 1, 1, ORB_CAMERAS},
    {"record.rate", 4, 1, 1, ORB_CAMERAS},
    {"record.quality", 8, 4, 4, ORB_CAMERAS},
    {"record.timer_on", 24, 1, 1, ORB_CAMERAS},
    {"record.timer_mode", 28, 1, 1, ORB_CAMERAS},
    {"record.timer_start", 32, 1, 1, ORB_CAMERAS},
    {"record.timer_stop", 36, 1, 1, ORB_CAMERAS}, // the stop hour less one
    {"timer_schedules", 40, ORB_SCHEDULE_CELLS, ORB_SCHEDULE_CELLS, ORB_CAMERAS},
    // Motion and alarm recording and their durations.
    {"event_record", 712, 30},
    {"event_record.motion_on", 712, 1, 1, ORB_CAMERAS},
    {"event_record.sensitivity", 716, 1, 1, ORB_CAMERAS},
    {"event_record.region", 720, 1, 1, ORB_CAMERAS},
    {"event_record.pre_motion", 724, 1},
    {"event_record.post_motion", 725, 1}, // seconds
    {"event_record.alarm_on", 728, 1, 1, ORB_CAMERAS},
    {"event_record.alarm_start", 732, 1, 1, ORB_CAMERAS},
    {"event_record.alarm_stop", 736, 1, 1, ORB_CAMERAS}, // the stop hour less one
    {"event_record.pre_alarm", 740, 1},
    {"event_record.post_alarm", 741, 1}, // seconds
    {"motion_areas", 744, ORB_AREA_CELLS, ORB_AREA_CELLS, ORB_CAMERAS},
    // Titles, covert, PTZ and colours.
    {"cameras", 1320, 84},
    {"cameras.title", 1320, ORB_TITLE_BYTES, ORB_TITLE_BYTES, ORB_CAMERAS},
    {"cameras.covert", 1372, 1, 1, ORB_CAMERAS},
    {"cameras.ptz_address", 1376, 1, 1, ORB_CAMERAS},
    {"cameras.ptz_protocol", 1380, 1, 1, ORB_CAMERAS},
    {"cameras.baud", 1384, 2},
    {"cameras.brightness", 1388, 1, 1, ORB_CAMERAS},
    {"cameras.contrast", 1392, 1, 1, ORB_CAMERAS},
    {"cameras.colour", 1396, 1, 1, ORB_CAMERAS},
    {"cameras.tint", 1400, 1, 1, ORB_CAMERAS},
    {"sound", 1404, 11},
    {"sound.audio_rec", 1404, 1, 1, ORB_CAMERAS},
    {"sound.audio_channel", 1408, 1, 1, ORB_CAMERAS},
    {"sound.live_audio", 1412, 1},
    {"sound.monitor_channel", 1413, 1},
    {"sound.network_audio", 1414, 1},
    // Alarm inputs and relay outputs.
    {"alarms", 1416, 29},
    {"alarms.status", 1416, 1, 1, ORB_CAMERAS},
    {"alarms.camera", 1420, 1, 1, ORB_CAMERAS},
    {"alarms.type", 1424, 1, 1, ORB_CAMERAS},
    {"alarms.relay_out", 1428, 1, 1, ORB_CAMERAS},
    {"alarms.relay_mode", 1432, 1, 1, ORB_CAMERAS},
    {"alarms.relay_duration", 1436, 2, 2, ORB_CAMERAS}, // seconds, signed
    {"alarms.relay_type", 1444, 1},
    // Buzzers, disk and network choices, passwords and the recorder's identity.
    {"system", 1448, 127},
    {"system.buzzers", 1448, 1, 1, 5}, // alarm input, video loss, disk full, disk error, key input
    {"system.overwrite", 1453, 1},
    {"system.network_speed", 1454, 1},
    {"system.passwords", 1456, ORB_PASSWORD_BYTES, ORB_PASSWORD_BYTES, ORB_ACCOUNTS},
    {"system.sw_version", 1492, ORB_VERSION_BYTES},
    {"system.hw_version", 1524, ORB_VERSION_BYTES},
    {"system.video_system", 1556, 1}, // 0 NTSC, anything else PAL
    {"system.disks", 1558, 2},
    {"system.disk_size", 1560, 4},
    {"system.ip", 1564, 4},
    {"system.mac", 1568, 6},
    {"ptz_protocols", 1576, ORB_PROTOCOL_BYTES, ORB_PROTOCOL_BYTES, ORB_PROTOCOLS},
}};
static_assert(setup::first_layout_fault(ORB_LAYOUT, ORB_RECORD_SIZE) < 0);

// Each block where the one before it ends, the gaps the recorder leaves unused named here.
consteval std::size_t orb_end(std::string_view name) {
    return setup::block_named(ORB_LAYOUT, name).end();
}
consteval std::size_t orb_at(std::string_view name) {
    return setup::block_named(ORB_LAYOUT, name).offset;
}
static_assert(orb_end("record") == orb_at("timer_schedules"));
static_assert(orb_end("timer_schedules") == orb_at("event_record"));
static_assert(orb_end("event_record") + 2 == orb_at("motion_areas"));
static_assert(orb_end("motion_areas") == orb_at("cameras"));
static_assert(orb_end("cameras") == orb_at("sound"));
static_assert(orb_end("sound") + 1 == orb_at("alarms"));
static_assert(orb_end("alarms") + 3 == orb_at("system"));
static_assert(orb_end("system") + 1 == orb_at("ptz_protocols"));
static_assert(orb_end("ptz_protocols") == ORB_RECORD_SIZE);

// A protocol table entry: the signed code, then its name.
constexpr std::size_t ORB_PROTOCOL_NAME_AT = 4;
constexpr int ORB_PROTOCOL_END = -1;
