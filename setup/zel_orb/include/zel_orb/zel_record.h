/*
 * Maps a 12300-byte setup record as a table of named blocks and checks that table while compiling.
 * Code reaches a setting through its block's offset, and the system and sound field sets are
 * derived from the same table, so an offset is changed in one place. The constants at the end tie
 * the two backup file lengths to the record size and to the block where the older record stops.
 */
#pragma once
// The 4-channel ZEL setup record (SetupRecordZEL4) as the family's dialogs address it, and the framing
// of its backup file. Offsets count from the record's first byte.

#include "setup/record_layout.h"
#include "setup/sound_choices.h"
#include "setup/system_page.h"

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t ZEL_RECORD_SIZE = 12300;

#pragma pack(push, 1)
// The record properties of one channel for one hour.
struct ZELRecordEntry {
    std::uint8_t size; // 1, 2 or 4
    // Signed and one byte wide, so 127 is the largest rate it can hold.
    std::int8_t rate;  // NTSC rate value
    std::uint8_t quality;
    // Audio selection 2 with alarm selection 1 is stored as 0x12; changing one nibble must keep
    // the other.
    std::uint8_t inputs; // audio selection in the low nibble, alarm selection in the high one
};
#pragma pack(pop)
// A day's cells take 384 bytes, which is 4 channels x 24 hours x 4 bytes, so a larger entry would
// run into the alarm cells.
static_assert(sizeof(ZELRecordEntry) == 4);

constexpr std::size_t ZEL_DAY_BLOCKS = 8; // 0..6 the weekdays, 7 the block shared by every day
// Two cell tables of 384 bytes and three tables of 96 make 1056. Eight such blocks from offset 20
// end at 20 + 8 * 1056 = 8468, where the cameras begin.
constexpr std::size_t ZEL_DAY_SIZE = 1056;

constexpr std::size_t ZEL_USERS = 10;

// Each row gives name, offset and size, and for repeated blocks the stride and count. The title of
// camera 2, counted from 0, lies at 8468 + 2 * 172 = 8812. Dotted rows mostly name parts of a
// wider block and so overlap it on purpose. A row added beyond the 92 does not compile until the
// array size is raised.
constexpr std::array<setup::layout_block, 92> ZEL_LAYOUT{{
    {"schedule_mode", 0, 1},
    {"rights.manager", 2, 1}, // bits: live, archive, recording, setup, search
    {"rights.user", 3, 1},
    {"pre_event", 4, 4},
    {"pre_event_copy", 8, 4},
    {"post_event", 12, 4},
    {"post_event_copy", 16, 4},
    {"days", 20, ZEL_DAY_SIZE, ZEL_DAY_SIZE, ZEL_DAY_BLOCKS},
    {"days.cells", 20, 384, ZEL_DAY_SIZE, ZEL_DAY_BLOCKS},
    {"days.alarm_cells", 20 + 384, 384, ZEL_DAY_SIZE, ZEL_DAY_BLOCKS},
    {"days.continuous", 20 + 768, 96, ZEL_DAY_SIZE, ZEL_DAY_BLOCKS},
    {"days.motion", 20 + 864, 96, ZEL_DAY_SIZE, ZEL_DAY_BLOCKS},
    {"days.alarm", 20 + 960, 96, ZEL_DAY_SIZE, ZEL_DAY_BLOCKS},
    {"cameras", 8468, 172, 172, 4},
    {"cameras.title", 8468, 12, 172, 4},
    {"cameras.tint", 8480, 1, 172, 4},
    {"cameras.colour", 8481, 1, 172, 4},
    {"cameras.contrast", 8482, 1, 172, 4},
    {"cameras.brightness", 8483, 1, 172, 4},
    {"cameras.covert", 8484, 1, 172, 4},
    {"cameras.protocol", 8485, 1, 172, 4},
    {"cameras.address", 8486, 1, 172, 4},
    {"cameras.out_vloss", 8487, 1, 172, 4}, // the event actions: 0 or 1
    {"cameras.buzzer_vloss", 8488, 1, 172, 4},
    {"cameras.mail_vloss", 8489, 1, 172, 4},
    {"cameras.out_motion", 8490, 1, 172, 4},
    {"cameras.buzzer_motion", 8491, 1, 172, 4},
    {"cameras.mail_motion", 8492, 1, 172, 4},
    {"cameras.sensitivity", 8495, 1, 172, 4},
    {"cameras.area", 8496, 144, 172, 4},
    {"ptz", 9156, 12, 12, 4},
    {"ptz.baud", 9156, 4, 12, 4},
    {"sound.live_audio", 9204, 1},
    {"sound.monitor_channel", 9205, 1},
    {"sound.network_tx", 9206, 1},
    {"sound.network_rx", 9207, 1},
    {"alarm_inputs", 9208, 8, 8, 4},
    {"alarm_inputs.operation", 9208, 1, 8, 4},
    {"alarm_inputs.type", 9209, 1, 8, 4},
    {"alarm_inputs.out", 9210, 1, 8, 4},
    {"alarm_inputs.buzzer", 9211, 1, 8, 4},
    {"alarm_inputs.mail", 9212, 1, 8, 4},
    {"alarm_out.duration", 9240, 4}, // seconds
    {"alarm_out.type", 9244, 1},
    {"alarm_out.mode", 9245, 1},
    {"alarm_out.operation", 9246, 1},
    {"buzzer.duration", 9248, 4},
    {"buzzer.operation", 9252, 1},
    {"buzzer.mode", 9253, 1},
    {"buzzer.remote", 9256, 1},
    {"buzzer.keypad", 9260, 1},
    {"check_interval", 9264, 4}, // 1..24
    {"temperature", 9268, 4},
    {"smart_alarm", 9284, 4},
    {"alarm_out.disk", 9300, 1},
    {"buzzer.disk", 9301, 1},
    {"mail.hdd", 9302, 1},
    {"mail.notification", 9304, 1},
    {"disk_mode", 9305, 1},
    {"mail.frequency", 9306, 1}, // setup version 10 on
    {"mail.default_server", 9307, 1},
    {"users", 9308, 132, 132, ZEL_USERS}, // AccountEntry
    {"users.id", 9308, 32, 132, ZEL_USERS},
    {"users.password", 9340, 32, 132, ZEL_USERS},
    {"users.email", 9372, 64, 132, ZEL_USERS},
    {"users.notification", 9436, 1, 132, ZEL_USERS},
    {"users.group", 9437, 1, 132, ZEL_USERS},
    {"mail.port", 10628, 4},
    {"mail.user", 10632, 64},
    {"mail.password", 10696, 32},
    {"mail.server", 10728, 64},
    {"security", 10792, 1},
    {"network_speed", 10793, 1},
    {"overwrite", 10794, 1},
    {"record_time_limit", 10795, 1},
    {"identity", 10796, 82}, // the recorder's own: a restore keeps it
    {"identity.firmware", 10796, 32},
    {"identity.hardware", 10828, 32},
    {"identity.video_system", 10860, 1},
    {"identity.disks", 10862, 2},
    {"identity.capacity", 10864, 4},
    {"identity.ip", 10868, 4},
    {"identity.mac", 10872, 6},
    {"ptz_protocols", 10880, 1152},
    {"ptz_protocols.id", 10880, 4, 32, 36},
    {"ptz_protocols.name", 10884, 28, 32, 36},
    {"v11", 12032, 268}, // the bytes setup version 11 added
    {"v11.intensive_record", 12032, 1},
    {"v11.intensive_priority", 12033, 1},
    {"ptz_presets.operation", 12036, 1},
    {"ptz_presets", 12040, 24, 24, 4}, // by PTZ channel: six arrays of 4 entries
    {"ftp", 12136, 164},
}};
// A negative result means no fault was found, so an edit that breaks the table's rules stops the
// build.
static_assert(setup::first_layout_fault(ZEL_LAYOUT, ZEL_RECORD_SIZE) < 0);

constexpr system_fields ZEL_SYSTEM{make_system_fields(ZEL_LAYOUT, system_family::zel)};

// The initialisers are positional and must follow the member order of sound_fields. Blocks are
// found by name, so renaming a sound row means changing it here too; the offsets come out as 9204
// to 9207.
constexpr sound_fields ZEL_SOUND{setup::block_named(ZEL_LAYOUT, "sound.live_audio").offset,
                                 setup::block_named(ZEL_LAYOUT, "sound.monitor_channel").offset,
                                 setup::block_named(ZEL_LAYOUT, "sound.network_tx").offset,
                                 setup::block_named(ZEL_LAYOUT, "sound.network_rx").offset};

// From this setup version on the record has its full 12300 bytes; before it, the 268 bytes of the
// v11 block are absent.
constexpr int ZEL_FULL_RECORD_VERSION = 11;
constexpr std::uint32_t ZEL_BACKUP_LENGTH = 12308;
constexpr std::uint32_t ZEL_BACKUP_LENGTH_BEFORE_V11 = 12040;
// Both backup lengths count 8 bytes on top of the record: 12308 - 8 = 12300.
static_assert(ZEL_BACKUP_LENGTH - 8 == ZEL_RECORD_SIZE);
// The older record ends where v11 starts, 12040 - 8 = 12032, so moving that block would break the
// reading of older backup lengths and fails here first.
static_assert(ZEL_BACKUP_LENGTH_BEFORE_V11 - 8 == setup::block_named(ZEL_LAYOUT, "v11").offset);
