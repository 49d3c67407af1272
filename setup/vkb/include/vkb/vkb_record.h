/*
 * Describes two recorder setup records at compile time, so that code can reach a field by name
 * without knowing which record it holds. Each table lists blocks with their offset, size, stride
 * and count; make_vkb_layout looks the shared names up in one table and gathers the results in a
 * vkb_layout. Callers choose VKB16 or VKB8 and use the same members from there on. The static
 * assertions tie tables, record sizes and backup lengths together, so a change to one of them must
 * be carried through to the others before the code compiles.
 */
#pragma once
// The VKB setup records, 16-channel (SetupRecordVKB16) and 8-channel (SetupRecordVKB8), as the family's
// dialogs address them: one layout struct with the same names over both, so each page is written
// once; and the framing of their backup files. Offsets count from the record's first byte.

#include "setup/record_layout.h"
#include "setup/sound_choices.h"
#include "setup/system_page.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#pragma pack(push, 1)
// The record properties of one channel for one hour.
struct RecordEntryVKB {
    std::uint8_t size;    // 1, 2 or 4
    std::uint8_t rate;    // NTSC rate value
    std::uint8_t quality; // index
    // For example, 0x52 means audio input 2 and alarm input 5, so a change to one input has to
    // keep the other nibble.
    std::uint8_t inputs;  // audio input in the low nibble, alarm input in the high one
};
#pragma pack(pop)
// The tables depend on this size: 24 hours of 4 bytes make the 96 bytes per channel in a set's
// cells, and the panic block uses it as its element size.
static_assert(sizeof(RecordEntryVKB) == 4);

constexpr std::size_t VKB16_RECORD_SIZE = 43452;
constexpr std::size_t VKB8_RECORD_SIZE = 22844;
constexpr std::size_t VKB_SCHEDULE_SETS = 8;
constexpr std::size_t VKB_HOURS = 24;
constexpr std::size_t VKB_USERS = 10;

// One table per record size; every name is in both.
constexpr std::size_t VKB_SET16 = 4224;
// A row is name, offset and size, followed by stride and count where the block repeats; element i
// starts at offset + i * stride. A set adds up as 1536 + 1536 + 3 * 384 = 4224 bytes, and 20 + 8 *
// 4224 = 33812 is where panic begins. Prefixes such as mail and sound have no row of their own,
// and their fields lie scattered over the record. More rows than the array size fail to compile,
// so a new row needs a higher count.
constexpr std::array<setup::layout_block, 107> VKB16_LAYOUT{{
    {"schedule_mode", 0, 1},
    {"record_mode", 1, 1},    // 0 the simple record page, otherwise the full one
    {"rights.manager", 2, 1}, // bits: live, archive, recording, setup, search
    {"rights.user", 3, 1},
    {"pre_event", 4, 4},
    {"pre_event_copy", 8, 4},
    {"post_event", 12, 4},
    {"post_event_copy", 16, 4},
    {"sets", 20, VKB_SET16, VKB_SET16, VKB_SCHEDULE_SETS},
    {"sets.cells", 20, 1536, VKB_SET16, VKB_SCHEDULE_SETS},
    {"sets.alarm_cells", 20 + 1536, 1536, VKB_SET16, VKB_SCHEDULE_SETS},
    {"sets.continuous", 20 + 3072, 384, VKB_SET16, VKB_SCHEDULE_SETS},
    {"sets.motion", 20 + 3456, 384, VKB_SET16, VKB_SCHEDULE_SETS},
    {"sets.alarm", 20 + 3840, 384, VKB_SET16, VKB_SCHEDULE_SETS},
    {"panic", 33812, sizeof(RecordEntryVKB), 4, 16},
    {"cameras", 33876, 288, 288, 16},
    {"cameras.vloss_relays", 33876, 4, 288, 16},
    {"cameras.motion_relays", 33880, 4, 288, 16},
    {"cameras.buzzer_vloss", 33884, 1, 288, 16},
    {"cameras.mail_vloss", 33885, 1, 288, 16},
    {"cameras.buzzer_motion", 33886, 1, 288, 16},
    {"cameras.mail_motion", 33887, 1, 288, 16},
    {"cameras.title", 33888, 12, 288, 16},
    {"cameras.tint", 33900, 1, 288, 16},
    {"cameras.colour", 33901, 1, 288, 16},
    {"cameras.contrast", 33902, 1, 288, 16},
    {"cameras.brightness", 33903, 1, 288, 16},
    {"cameras.covert", 33904, 1, 288, 16},
    {"cameras.protocol", 33905, 1, 288, 16},
    {"cameras.address", 33906, 1, 288, 16},
    {"cameras.sensitivity", 33907, 1, 288, 16},
    {"cameras.area", 33908, 256, 288, 16},
    {"ptz", 38484, 12, 12, 16},
    {"ptz.baud", 38484, 4, 12, 16},
    {"sound.live_audio", 38676, 1},
    {"sound.monitor_channel", 38677, 1},
    {"sound.network_tx", 38678, 1},
    {"sound.network_rx", 38679, 1},
    {"alarm_inputs", 38680, 8, 8, 16},
    {"alarm_inputs.relays", 38680, 4, 8, 16},
    {"alarm_inputs.buzzer", 38684, 1, 8, 16},
    {"alarm_inputs.mail", 38685, 1, 8, 16},
    {"alarm_inputs.operation", 38686, 1, 8, 16},
    {"alarm_inputs.type", 38687, 1, 8, 16},
    {"relays", 38808, 8, 8, 16},
    {"relays.duration", 38808, 4, 8, 16},
    {"relays.type", 38812, 1, 8, 16},
    {"relays.mode", 38813, 1, 8, 16},
    {"relays.operation", 38814, 1, 8, 16},
    {"relays.stop_record", 38815, 1, 8, 16},
    {"buzzer.duration", 38936, 4},
    {"buzzer.operation", 38940, 1},
    {"buzzer.mode", 38941, 1},
    {"sound.remote_buzzer", 38944, 1},
    {"sound.keypad_buzzer", 38948, 1},
    {"panic_record", 38949, 1},
    {"panic_time", 38950, 1}, // carried: the page writes it back as it found it
    {"check_interval", 38952, 4},
    {"temperature", 38956, 4},
    {"smart_alarm", 38972, 4},
    {"hdd_relays", 38988, 4},
    {"buzzer.hdd", 38992, 1},
    {"mail.hdd", 38993, 1},
    {"mail.panic", 38994, 1},
    {"mail.notification", 38996, 1},
    {"disk_mode", 38997, 1},
    {"mail.frequency", 38998, 1},
    {"mail.default_server", 38999, 1},
    {"users", 39000, 132, 132, VKB_USERS}, // AccountEntry
    {"users.id", 39000, 32, 132, VKB_USERS},
    {"users.password", 39032, 32, 132, VKB_USERS},
    {"users.email", 39064, 64, 132, VKB_USERS},
    {"users.notification", 39128, 1, 132, VKB_USERS},
    {"users.group", 39129, 1, 132, VKB_USERS},
    {"mail.port", 40320, 4},
    {"mail.user", 40324, 64},
    {"mail.password", 40388, 32},
    {"mail.server", 40420, 64},
    {"security", 40484, 1},
    {"network_speed", 40485, 1},
    {"overwrite", 40486, 1},
    {"record_time_limit", 40487, 1},
    {"identity", 40488, 82}, // the recorder's own: a restore keeps it
    {"identity.firmware", 40488, 32},
    {"identity.hardware", 40520, 32},
    {"identity.video_system", 40552, 1},
    {"identity.disks", 40554, 2},
    {"identity.capacity", 40556, 4},
    {"identity.ip", 40560, 4},
    {"identity.mac", 40564, 6},
    {"ptz_protocols", 40572, 1152},
    {"ptz_protocols.id", 40572, 4, 32, 36},
    {"ptz_protocols.name", 40576, 28, 32, 36},
    {"intensive_record", 41724, 1},
    {"intensive_priority", 41725, 1},
    {"v11", 41726, 1706}, // the bytes setup version 11 added before the screen saver
    {"ptz_presets.operation", 41728, 1},
    {"ptz_presets", 41732, 96, 96, 16}, // by PTZ channel: six arrays of 16 entries
    {"ftp", 43268, 164},
    {"screen_saver", 43432, 20},
    {"screen_saver.auto_brightness", 43432, 1},
    {"screen_saver.on", 43433, 1},
    {"screen_saver.event_monitor", 43434, 1},
    {"screen_saver.from_hour", 43436, 4},
    {"screen_saver.from_minute", 43440, 4},
    {"screen_saver.to_hour", 43444, 4},
    {"screen_saver.to_minute", 43448, 4},
}};
// A negative result means that the walk found no faulty block and that the table ends at the
// record size. It runs while compiling, so a mistyped offset that breaks the order or the end
// stops the build.
static_assert(setup::first_layout_fault(VKB16_LAYOUT, VKB16_RECORD_SIZE) < 0);

// Half of VKB_SET16, as each part of a set grows with the channel count: 768 + 768 + 3 * 192 =
// 2112. Eight sets from offset 20 end at 16916, where panic begins.
constexpr std::size_t VKB_SET8 = 2112;
// An offset here can't be worked out from the 16-channel one by a fixed shift. The order differs
// in places: mail.frequency comes before disk_mode, and screen_saver before intensive_record. The
// rows buzzer.stop_record, mail.stop_record and tail exist only in this table, and v11 only in the
// other, so code for both records must not look those names up.
constexpr std::array<setup::layout_block, 109> VKB8_LAYOUT{{
    {"schedule_mode", 0, 1},
    {"record_mode", 1, 1},
    {"rights.manager", 2, 1}, // bits: live, archive, recording, setup, search
    {"rights.user", 3, 1},
    {"pre_event", 4, 4},
    {"pre_event_copy", 8, 4},
    {"post_event", 12, 4},
    {"post_event_copy", 16, 4},
    {"sets", 20, VKB_SET8, VKB_SET8, VKB_SCHEDULE_SETS},
    {"sets.cells", 20, 768, VKB_SET8, VKB_SCHEDULE_SETS},
    {"sets.alarm_cells", 20 + 768, 768, VKB_SET8, VKB_SCHEDULE_SETS},
    {"sets.continuous", 20 + 1536, 192, VKB_SET8, VKB_SCHEDULE_SETS},
    {"sets.motion", 20 + 1728, 192, VKB_SET8, VKB_SCHEDULE_SETS},
    {"sets.alarm", 20 + 1920, 192, VKB_SET8, VKB_SCHEDULE_SETS},
    {"panic", 16916, sizeof(RecordEntryVKB), 4, 8},
    {"cameras", 16948, 288, 288, 8},
    {"cameras.vloss_relays", 16948, 4, 288, 8},
    {"cameras.motion_relays", 16952, 4, 288, 8},
    {"cameras.buzzer_vloss", 16956, 1, 288, 8},
    {"cameras.mail_vloss", 16957, 1, 288, 8},
    {"cameras.buzzer_motion", 16958, 1, 288, 8},
    {"cameras.mail_motion", 16959, 1, 288, 8},
    {"cameras.title", 16960, 12, 288, 8},
    {"cameras.tint", 16972, 1, 288, 8},
    {"cameras.colour", 16973, 1, 288, 8},
    {"cameras.contrast", 16974, 1, 288, 8},
    {"cameras.brightness", 16975, 1, 288, 8},
    {"cameras.covert", 16976, 1, 288, 8},
    {"cameras.protocol", 16977, 1, 288, 8},
    {"cameras.address", 16978, 1, 288, 8},
    {"cameras.sensitivity", 16979, 1, 288, 8},
    {"cameras.area", 16980, 256, 288, 8},
    {"ptz", 19252, 12, 12, 8},
    {"ptz.baud", 19252, 4, 12, 8},
    {"sound.live_audio", 19348, 1},
    {"sound.monitor_channel", 19349, 1},
    {"sound.network_tx", 19350, 1},
    {"sound.network_rx", 19351, 1},
    {"alarm_inputs", 19352, 8, 8, 8},
    {"alarm_inputs.relays", 19352, 4, 8, 8},
    {"alarm_inputs.buzzer", 19356, 1, 8, 8},
    {"alarm_inputs.mail", 19357, 1, 8, 8},
    {"alarm_inputs.operation", 19358, 1, 8, 8},
    {"alarm_inputs.type", 19359, 1, 8, 8},
    {"relays", 19416, 8, 8, 8},
    {"relays.duration", 19416, 4, 8, 8},
    {"relays.type", 19420, 1, 8, 8},
    {"relays.mode", 19421, 1, 8, 8},
    {"relays.operation", 19422, 1, 8, 8},
    {"relays.stop_record", 19423, 1, 8, 8},
    {"buzzer.duration", 19480, 4},
    {"buzzer.operation", 19484, 1},
    {"buzzer.mode", 19485, 1},
    {"buzzer.stop_record", 19486, 1},
    {"sound.remote_buzzer", 19488, 1},
    {"sound.keypad_buzzer", 19492, 1},
    {"panic_record", 19493, 1},
    {"panic_time", 19494, 1},
    {"check_interval", 19496, 4},
    {"temperature", 19500, 4},
    {"smart_alarm", 19516, 4},
    {"hdd_relays", 19532, 4},
    {"buzzer.hdd", 19536, 1},
    {"mail.hdd", 19537, 1},
    {"mail.panic", 19538, 1},
    {"mail.notification", 19540, 1},
    {"mail.frequency", 19541, 1},
    {"disk_mode", 19542, 1},
    {"mail.default_server", 19543, 1},
    {"users", 19544, 132, 132, VKB_USERS}, // AccountEntry
    {"users.id", 19544, 32, 132, VKB_USERS},
    {"users.password", 19576, 32, 132, VKB_USERS},
    {"users.email", 19608, 64, 132, VKB_USERS},
    {"users.notification", 19672, 1, 132, VKB_USERS},
    {"users.group", 19673, 1, 132, VKB_USERS},
    {"mail.port", 20864, 4},
    {"mail.user", 20868, 64},
    {"mail.password", 20932, 32},
    {"mail.server", 20964, 64},
    {"security", 21028, 1},
    {"network_speed", 21029, 1},
    {"overwrite", 21030, 1},
    {"record_time_limit", 21031, 1},
    {"identity", 21032, 82},
    {"identity.firmware", 21032, 32},
    {"identity.hardware", 21064, 32},
    {"identity.video_system", 21096, 1},
    {"identity.disks", 21098, 2},
    {"identity.capacity", 21100, 4},
    {"identity.ip", 21104, 4},
    {"identity.mac", 21108, 6},
    {"ptz_protocols", 21116, 1152},
    {"ptz_protocols.id", 21116, 4, 32, 36},
    {"ptz_protocols.name", 21120, 28, 32, 36},
    {"screen_saver", 22268, 20},
    {"screen_saver.auto_brightness", 22268, 1},
    {"screen_saver.on", 22269, 1},
    {"screen_saver.event_monitor", 22270, 1},
    {"screen_saver.from_hour", 22272, 4},
    {"screen_saver.from_minute", 22276, 4},
    {"screen_saver.to_hour", 22280, 4},
    {"screen_saver.to_minute", 22284, 4},
    {"intensive_record", 22288, 1},
    {"intensive_priority", 22289, 1},
    {"tail", 22290, 554},
    {"mail.stop_record", 22290, 1},
    {"ptz_presets.operation", 22292, 1},
    {"ptz_presets", 22296, 48, 48, 8}, // by PTZ channel: six arrays of 8 entries
    {"ftp", 22680, 164},
}};
static_assert(setup::first_layout_fault(VKB8_LAYOUT, VKB8_RECORD_SIZE) < 0);

// Either record, by the same names.
struct vkb_layout {
    // A view of the table, not a copy. It stays valid because both tables are constants at
    // namespace scope and live as long as the program.
    std::span<const setup::layout_block> blocks;
    std::size_t size;
    std::size_t channels;
    // make_vkb_layout fills these members by position, and since they all have the same type, two
    // swapped ones would still compile. A new member needs its lookup at the same place in that
    // function's list.
    setup::layout_block recordMode, scheduleMode, preEvent, preEventCopy, postEvent, postEventCopy;
    setup::layout_block sets, cells, alarmCells, continuous, motion, alarm;
    // videoSystem lies inside identity, so anything that copies or keeps the identity block as a
    // whole takes the video system byte along.
    setup::layout_block panic, panicRecord, videoSystem, intensiveRecord, intensivePriority;
    setup::layout_block identity, ptzProtocols;
    setup::layout_block screenSaver, autoBrightness, screenSaverOn, eventMonitor, fromHour, fromMinute,
        toHour, toMinute;
    // Unlike the blocks above, this holds bare offsets, so the field widths aren't carried along
    // with it.
    sound_fields sound;
    system_fields system;
};

// consteval forces every name lookup to happen during compilation, so using a layout costs no
// search through the table at run time.
consteval vkb_layout make_vkb_layout(std::span<const setup::layout_block> t, std::size_t size,
                                     std::size_t channels) {
    using setup::block_named;
    // The values follow the member order of vkb_layout exactly. Names contained in just one of the
    // tables have no place here, because the same list is used for both records.
    return {t,
            size,
            channels,
            block_named(t, "record_mode"),
            block_named(t, "schedule_mode"),
            block_named(t, "pre_event"),
            block_named(t, "pre_event_copy"),
            block_named(t, "post_event"),
            block_named(t, "post_event_copy"),
            block_named(t, "sets"),
            block_named(t, "sets.cells"),
            block_named(t, "sets.alarm_cells"),
            block_named(t, "sets.continuous"),
            block_named(t, "sets.motion"),
            block_named(t, "sets.alarm"),
            block_named(t, "panic"),
            block_named(t, "panic_record"),
            block_named(t, "identity.video_system"),
            block_named(t, "intensive_record"),
            block_named(t, "intensive_priority"),
            block_named(t, "identity"),
            block_named(t, "ptz_protocols"),
            block_named(t, "screen_saver"),
            block_named(t, "screen_saver.auto_brightness"),
            block_named(t, "screen_saver.on"),
            block_named(t, "screen_saver.event_monitor"),
            block_named(t, "screen_saver.from_hour"),
            block_named(t, "screen_saver.from_minute"),
            block_named(t, "screen_saver.to_hour"),
            block_named(t, "screen_saver.to_minute"),
            {block_named(t, "sound.live_audio").offset, block_named(t, "sound.monitor_channel").offset,
             block_named(t, "sound.network_tx").offset, block_named(t, "sound.network_rx").offset,
             block_named(t, "sound.remote_buzzer").offset, block_named(t, "sound.keypad_buzzer").offset},
            make_system_fields(t, system_family::vkb)};
}

// The channel count must fit the table it is passed with, as it is given by hand and not read from
// the blocks. The assertion on the cells compares the tables with 16 and 8 channels, but doesn't
// look at this member.
constexpr vkb_layout VKB16{make_vkb_layout(VKB16_LAYOUT, VKB16_RECORD_SIZE, 16)};
constexpr vkb_layout VKB8{make_vkb_layout(VKB8_LAYOUT, VKB8_RECORD_SIZE, 8)};
// A schedule set's cells: channel c, hour h at 96 c + 4 h, whatever the channel count.
static_assert(VKB16.cells.size == 16 * 96 && VKB8.cells.size == 8 * 96);
// The screen saver closes the 16-channel record: 43432 + 20 = 43452. The 8-channel record goes on
// after it, from 22288 to 22844, so code must not take the screen saver's end as the record's end
// there.
static_assert(VKB16.screenSaver.end() == VKB16_RECORD_SIZE);

constexpr int VKB_FULL_RECORD_VERSION = 11;
// A backup is 8 bytes longer than the record data it carries, here 43452 + 8.
constexpr std::uint32_t VKB16_BACKUP_LENGTH = 43460;
constexpr std::uint32_t VKB16_BACKUP_LENGTH_BEFORE_V11 = 41732;
static_assert(VKB16_BACKUP_LENGTH - 8 == VKB16_RECORD_SIZE);
// The older length covers 41732 - 8 = 41724 record bytes and stops just before intensive_record.
// Such a file therefore has no intensive settings, PTZ presets, FTP block or screen saver.
static_assert(VKB16_BACKUP_LENGTH_BEFORE_V11 - 8 ==
              setup::block_named(VKB16_LAYOUT, "intensive_record").offset);
// 8-channel files: always written whole; the shorter lengths of older files are read as well.
constexpr std::uint32_t VKB8_BACKUP_LENGTH = 22852;
constexpr std::array<std::uint32_t, 3> VKB8_BACKUP_LENGTHS_READ{22276, 22296, 22852};
static_assert(VKB8_BACKUP_LENGTH - 8 == VKB8_RECORD_SIZE);
// The shortest file ends where the screen saver starts, at 22268. The middle one includes the
// screen saver up to 22288, but nothing from intensive_record on. Only 22852 covers the whole
// record, so the other two lengths leave the end of the record without data from the file.
static_assert(22276 - 8 == VKB8.screenSaver.offset && 22296 - 8 == VKB8.screenSaver.end());
