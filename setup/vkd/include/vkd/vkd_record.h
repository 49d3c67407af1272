#pragma once
// The VKD setup record (SetupRecordVKD) as the family's dialogs address it: its entries, its blocks
// by name, and the framing of its backup file. Offsets count from the record's first byte.

#include "setup/record_layout.h"
#include "setup/sound_choices.h"
#include "setup/system_page.h"

#include <array>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The record properties of one channel for one hour.
struct RecordEntryVKD {
    std::uint8_t size;         // index 0..2
    std::uint8_t rate;         // index into the VKD rates
    std::uint8_t quality;      // index 0..3
    std::uint8_t audioInput;   // 0-based; the channel count means none
    std::uint8_t alarmInput;   // 0-based; the channel count means none
    std::uint8_t scheduleType; // which of continuous, motion, alarm the hour records
    std::uint8_t carried[2];
};
// One user of the recorder.
struct UserEntryVKD {
    char userId[32]; // empty: the table ends here
    char password[32];
    char email[96];
    std::uint8_t carried160;
    std::uint8_t notification;
    std::uint8_t group; // 0 USER, 1 MANAGER, 2 ADMIN
    std::uint8_t carried163;
};
#pragma pack(pop)
static_assert(sizeof(RecordEntryVKD) == 8);
static_assert(offsetof(RecordEntryVKD, scheduleType) == 5);
static_assert(sizeof(UserEntryVKD) == 164);
static_assert(offsetof(UserEntryVKD, email) == 64);
static_assert(offsetof(UserEntryVKD, notification) == 161);
static_assert(offsetof(UserEntryVKD, group) == 162);

constexpr std::size_t VKD_RECORD_SIZE = 56204;
constexpr std::size_t VKD_CHANNELS = 16;

constexpr std::size_t VKD_CAMERA_BLOCK = 108;
constexpr std::size_t VKD_PROTOCOL_ENTRY = 72;

constexpr std::array<setup::layout_block, 98> VKD_LAYOUT{{
    {"schedule_mode", 0, 1},
    {"record_mode", 1, 1}, // 0 the simple record page, otherwise the full one
    {"record_time_limit", 2, 1},
    {"delete_data", 3, 1},
    {"pre_event", 8, 4},
    {"post_event", 12, 4},
    {"simple.quality", 20, 1},
    {"simple.size", 21, 1},
    {"simple.rate", 22, 1},
    {"simple.schedule", 24, 24, 24, VKD_CHANNELS},
    {"daily", 408, 24 * sizeof(RecordEntryVKD), 192, VKD_CHANNELS},
    {"weekly", 3480, 7 * 192, 1344, VKD_CHANNELS},
    {"manual", 24988, sizeof(RecordEntryVKD), 8, VKD_CHANNELS},
    {"cameras", 25120, VKD_CAMERA_BLOCK, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.title", 25120, 12, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.tint", 25132, 1, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.colour", 25133, 1, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.contrast", 25134, 1, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.brightness", 25135, 1, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.covert", 25136, 1, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.protocol", 25137, 1, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.address", 25138, 1, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.sensitivity", 25139, 1, VKD_CAMERA_BLOCK, VKD_CHANNELS},
    {"cameras.area", 25140, 88, VKD_CAMERA_BLOCK, VKD_CHANNELS}, // 11 x 8 cells
    {"ptz", 26848, 8, 8, VKD_CHANNELS},
    {"ptz.baud", 26848, 4, 8, VKD_CHANNELS},
    {"sound.live_audio", 26976, 1},
    {"sound.monitor_channel", 26977, 1},
    {"sound.network_tx", 26978, 1},
    {"sound.network_rx", 26979, 1},
    {"alarm_inputs", 26984, 8, 8, VKD_CHANNELS},
    {"alarm_inputs.operation", 26984, 4, 8, VKD_CHANNELS},
    {"alarm_inputs.type", 26988, 4, 8, VKD_CHANNELS},
    {"alarm_out.operation", 27120, 4},
    {"alarm_out.mode", 27124, 4},
    {"alarm_out.duration", 27128, 4},
    {"alarm_out.type", 27132, 4},
    {"alarm_out.hdd_relays", 27136, 4},                // one bit per relay
    {"alarm_out.by_input", 27140, 1, 1, VKD_CHANNELS}, // '0' or '1'
    {"alarm_out.by_vloss", 27156, 1, 1, VKD_CHANNELS},
    {"alarm_out.by_motion", 27172, 1, 1, VKD_CHANNELS},
    {"buzzer.operation", 27192, 4},
    {"buzzer.hdd", 27196, 4},
    {"buzzer.mode", 27200, 4},
    {"buzzer.duration", 27204, 4},
    {"buzzer.by_input", 27208, 1, 1, VKD_CHANNELS},
    {"buzzer.by_vloss", 27224, 1, 1, VKD_CHANNELS},
    {"buzzer.by_motion", 27240, 1, 1, VKD_CHANNELS},
    {"mail.notification", 27260, 4},
    {"mail.hdd", 27264, 4},
    {"mail.booting", 27272, 4},
    {"mail.by_input", 27276, 1, 1, VKD_CHANNELS},
    {"mail.by_vloss", 27292, 1, 1, VKD_CHANNELS},
    {"mail.by_motion", 27308, 1, 1, VKD_CHANNELS},
    {"mail.frequency", 27324, 4},
    {"disk_full", 27336, 4},
    {"sound.remote_buzzer", 27340, 1},
    {"sound.keypad_buzzer", 27344, 1},
    {"mail.default_server", 27348, 1},
    {"users", 27352, sizeof(UserEntryVKD), sizeof(UserEntryVKD), 8},
    {"users.id", 27352, 32, sizeof(UserEntryVKD), 8},
    {"users.password", 27384, 32, sizeof(UserEntryVKD), 8},
    {"users.email", 27416, 96, sizeof(UserEntryVKD), 8},
    {"users.removed", 27512, 1, sizeof(UserEntryVKD), 8}, // set in the slot Remove empties
    {"users.notification", 27513, 1, sizeof(UserEntryVKD), 8},
    {"users.group", 27514, 1, sizeof(UserEntryVKD), 8},
    {"mail.port", 28664, 4},
    {"mail.user", 28668, 64},
    {"mail.password", 28732, 32},
    {"mail.server", 28764, 64},
    {"security", 28828, 1},
    {"network_speed", 28829, 1},
    {"overwrite", 28830, 1}, // 100: the recorder offers no choice
    {"identity", 28832, 86}, // the recorder's own: a restore keeps it
    {"identity.firmware", 28832, 32},
    {"identity.hardware", 28864, 32},
    {"identity.video_system", 28896, 1}, // 0 NTSC, other PAL; the pages only read it
    {"identity.disks", 28900, 1},
    {"identity.capacity", 28904, 4},
    {"identity.ip", 28908, 4},
    {"identity.mac", 28912, 6},
    {"ptz_protocols", 28920, 1152},
    {"ptz_protocols.id", 28920, 4, VKD_PROTOCOL_ENTRY, 16},
    {"ptz_protocols.name", 28928, 64, VKD_PROTOCOL_ENTRY, 16},
    {"intensive_record", 30072, 1},
    {"ptz_presets.operation", 30076, 1},
    {"ptz_presets", 30080, 96, 96, VKD_CHANNELS}, // by PTZ channel: six arrays of 16 entries
    {"ptz_presets.alarm_on", 30080, 16, 96, VKD_CHANNELS},
    {"ptz_presets.alarm", 30096, 16, 96, VKD_CHANNELS},
    {"ptz_presets.vloss_on", 30112, 16, 96, VKD_CHANNELS},
    {"ptz_presets.vloss", 30128, 16, 96, VKD_CHANNELS},
    {"ptz_presets.motion_on", 30144, 16, 96, VKD_CHANNELS},
    {"ptz_presets.motion", 30160, 16, 96, VKD_CHANNELS},
    {"daily_alarm", 31616, 192, 192, VKD_CHANNELS},
    {"weekly_alarm", 34688, 1344, 1344, VKD_CHANNELS},
    {"tail", 56192, 12},
    {"smart_alarm", 56196, 4},
    {"check_interval", 56200, 4},
}};
static_assert(setup::first_layout_fault(VKD_LAYOUT, VKD_RECORD_SIZE) < 0);

constexpr system_fields VKD_SYSTEM{make_system_fields(VKD_LAYOUT, system_family::vkd)};

constexpr sound_fields VKD_SOUND{setup::block_named(VKD_LAYOUT, "sound.live_audio").offset,
                                 setup::block_named(VKD_LAYOUT, "sound.monitor_channel").offset,
                                 setup::block_named(VKD_LAYOUT, "sound.network_tx").offset,
                                 setup::block_named(VKD_LAYOUT, "sound.network_rx").offset,
                                 setup::block_named(VKD_LAYOUT, "sound.remote_buzzer").offset,
                                 setup::block_named(VKD_LAYOUT, "sound.keypad_buzzer").offset};

// Backup file lengths: 8 header bytes and the record bytes of the setup version.
constexpr int VKD_FULL_RECORD_VERSION = 11;
constexpr std::uint32_t VKD_BACKUP_LENGTH = 56212;
constexpr std::uint32_t VKD_BACKUP_LENGTH_BEFORE_V11 = 41732;
static_assert(VKD_BACKUP_LENGTH - 8 == VKD_RECORD_SIZE);
static_assert(VKD_BACKUP_LENGTH_BEFORE_V11 - 8 == 41724 && VKD_BACKUP_LENGTH_BEFORE_V11 < VKD_BACKUP_LENGTH);

// The record's bytes for a setup version. The caller's buffer always holds the longest; before version
// 11 what lies past the shorter record is no part of the recorder's.
constexpr std::size_t VkdRecordSize(int version) {
    return version >= VKD_FULL_RECORD_VERSION ? VKD_RECORD_SIZE : VKD_BACKUP_LENGTH_BEFORE_V11 - 8;
}
