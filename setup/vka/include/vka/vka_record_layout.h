/*
 * Fixes at compile time where the settings of a recorder's setup record lie, and runs no code of
 * its own. The same bytes are described twice: packed structs give the shape of one entry, and
 * record_layout gives the position, element size, step and count of each block by name. A page
 * lays a setup::record_view over the raw bytes and finds settings by those names. The static
 * assertions tie the two descriptions together, so a field that moves needs its struct, the
 * struct's assertions and its table rows changed in one go.
 */
#pragma once
// The VKA setup record (972,608 bytes) as the recorder sends and takes it back: its entries as packed
// structs and the whole record as one table of named blocks. The pages reach the record only through
// these names, so a wrong offset shows in one place.

#include "setup/record_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vka {

// The last block, rights, starts at 972576 and takes 32 bytes, which ends exactly here. vka_page
// pairs this size with a bare pointer when it makes its record view, so the buffer behind that
// pointer must hold at least this many bytes.
constexpr std::size_t RECORD_SIZE = 972608;
// The structs and the table spell out 16 themselves, so changing this constant alone resizes
// nothing in the layout. A record keeps room for 16 channels even when the model has 8;
// vka_page::channels() gives the number to work with.
constexpr std::size_t CHANNELS = 16;
// The record dialog's block starts here; its offsets are counted from this byte.
constexpr std::size_t RECORD_BLOCK_OFFSET = 50184;

#pragma pack(push, 1)

// A chained slot table's slots start with the number of the next slot (255: last).
struct VKAUserGroupEntry {
    // The order of the list comes from this chain and not from the slots' places, so removing or
    // moving an entry means mending the link that leads to it, which may be the head byte
    // (group_head at 2700). The longest chained table has 49 slots, which leaves 255 free as the
    // end mark.
    std::uint8_t next;
    std::uint8_t idx;
    std::uint8_t uidx;
    std::uint8_t unused3;
    char name[32];
    char desc[64];
    std::uint8_t search_archive;
    std::uint8_t setup_alarm_evt_rec;
    std::uint8_t setup_cam_dis_aud;
    std::uint8_t setup_user;
    std::uint8_t setup_network;
    std::uint8_t setup_system;
    std::uint8_t remote_logon;
    std::uint8_t sys_shutdown;
    std::uint8_t sys_startup;
    std::uint8_t archive_auth;
    // Brings the entry to 112 bytes, the step of the groups block: slot i starts at 2708 + 112 i,
    // so slot 3 starts at 3044. The table gives these two bytes no name, so code that goes by the
    // names leaves them as they came.
    std::uint8_t unused110[2];
};
static_assert(sizeof(VKAUserGroupEntry) == 112);
static_assert(offsetof(VKAUserGroupEntry, name) == 4 && offsetof(VKAUserGroupEntry, desc) == 36);
static_assert(offsetof(VKAUserGroupEntry, search_archive) == 100 && offsetof(VKAUserGroupEntry, archive_auth) == 109);

struct VKAUserEntry {
    std::uint8_t next;
    std::uint8_t idx;
    std::uint8_t gidx;
    std::uint8_t unused3;
    char name[32];
    char password[32];
    char email[32];
    char desc[64];
    // Fills the entry up to 176 bytes. The 32 entries from 6300 then end at 11932, exactly where
    // sensor_events begins, so a new field has to come out of these bytes and must not lengthen
    // the entry.
    std::uint8_t unused164[12];
};
static_assert(sizeof(VKAUserEntry) == 176);
static_assert(offsetof(VKAUserEntry, name) == 4 && offsetof(VKAUserEntry, password) == 36);
static_assert(offsetof(VKAUserEntry, email) == 68 && offsetof(VKAUserEntry, desc) == 100);

struct VKASensorEventEntry {
    std::uint8_t active;
    // Item 0 is stored as 1 and item 1 as 0. The same exclusive-or with 1 serves for loading and
    // saving, and leaving it out on one side would swap the two on each round trip.
    std::uint8_t operation; // the operation item's index with its low bit inverted
    std::uint8_t unused2[2];
    // Copies out of this field must stop after 64 bytes by count. With all 64 in use, a plain
    // string function would run on into the next entry's active byte and beyond.
    char desc[64]; // may fill the field without a terminator
};
static_assert(sizeof(VKASensorEventEntry) == 68 && offsetof(VKASensorEventEntry, desc) == 4);

struct VKAMotionEventEntry {
    std::uint8_t active;
    // The first item is stored as 1, so loading subtracts one. A stored 0 stands for no item and
    // would give index -1, which a reader has to handle before using it as an index.
    std::uint8_t sensitivity; // item index + 1
    std::uint8_t unused2[2];
};
static_assert(sizeof(VKAMotionEventEntry) == 4);

struct VKAUserEventEntry {
    std::uint8_t unused0;
    // Here the active byte is the second one, unlike the sensor and motion entries, where it is
    // the first. The table agrees: user_events starts at 17228 and user_events.active at 17229.
    std::uint8_t active;
    std::uint8_t unused2[2];
    // Bits count from zero while inputs count from one: input 3 alone is bit 2, value 4, and
    // inputs 1 and 3 together are 5. A 16-channel record needs only the low 16 bits of each mask.
    // Reading the member directly gives the right value only on a little-endian machine, such as
    // the PCs Windows runs on.
    std::uint32_t sensorMask; // little-endian; bit k: input or channel k + 1
    std::uint32_t vlossMask;
    std::uint32_t motionMask;
    std::uint8_t unused16[24];
    char desc[64];
};
static_assert(sizeof(VKAUserEventEntry) == 104);
static_assert(offsetof(VKAUserEventEntry, sensorMask) == 4 && offsetof(VKAUserEventEntry, motionMask) == 12);
static_assert(offsetof(VKAUserEventEntry, desc) == 40);

// Event actions: a linked event is a kind (0 sensor, 1 video loss, 2 motion, 3 storage, 5 user
// event) and an index, both 16-bit little-endian.
struct VKARelayEntry {
    std::uint8_t active;
    std::uint8_t mode; // the cell's item with its low bit inverted
    std::uint8_t dwell_type;
    // A single byte, so a relay's time cannot go above 255, while the popup and buzzer entries
    // have a 32-bit field for theirs. A value carried over from one of those would be cut to its
    // low byte.
    std::uint8_t dwell_time;
    // The kind says what the index counts, so the two must be written together; a new kind beside
    // an old index would link a different event. Kind 4 is not among the listed kinds, so a list
    // position cannot be used as the kind without mapping: the fifth item would have to become 5.
    std::uint16_t event_kind;
    std::uint16_t event_index;
};
static_assert(sizeof(VKARelayEntry) == 8 && offsetof(VKARelayEntry, event_kind) == 4);

// Mail and remote actions do not link one event by kind and index as relays, popups, buzzers and
// logs do. They keep one byte for each sort of event instead, so a single action can answer to
// several sorts at once.
struct VKANotifyActionEntry {
    std::uint8_t next;
    std::uint8_t active;
    std::uint8_t user; // slot in the user table
    std::uint8_t sensor;
    std::uint8_t vloss;
    std::uint8_t motion;
    std::uint8_t storage;
    std::uint8_t user_event;
};
static_assert(sizeof(VKANotifyActionEntry) == 8);

struct VKAMailActionEntry {
    // Standing first, it keeps the next link in byte 0 and the other shared fields at the same
    // offsets as in a remote action, so both lists can be walked and edited alike. Only the step
    // differs, 72 bytes here against 8.
    VKANotifyActionEntry notify;
    char memo[64];
};
static_assert(sizeof(VKAMailActionEntry) == 72 && offsetof(VKAMailActionEntry, memo) == 8);

struct VKAPopupActionEntry {
    std::uint8_t next;
    std::uint8_t active;
    std::uint8_t unused2[2];
    std::int32_t dwell_time;
    std::uint16_t event_kind;
    std::uint16_t event_index;
    // Four bytes for each monitor, so spot monitors 1 to 4 start at bytes 12, 16, 20 and 24 and
    // the main one at 28. The table's spot1 to spot4 and main names cover two bytes each, the
    // enabled and camera pair, and leave the other two out.
    struct monitor {
        std::uint8_t enabled;
        std::uint8_t camera;
        std::uint8_t unused[2];
    } spot[4], main;
};
static_assert(sizeof(VKAPopupActionEntry) == 32);
static_assert(offsetof(VKAPopupActionEntry, spot) == 12 && offsetof(VKAPopupActionEntry, main) == 28);

struct VKABuzzerActionEntry {
    std::uint8_t next;
    std::uint8_t active;
    std::uint8_t dwell_type;
    std::uint8_t unused3;
    std::int32_t dwell_time;
    std::uint16_t event_kind;
    std::uint16_t event_index;
};
static_assert(sizeof(VKABuzzerActionEntry) == 12 && offsetof(VKABuzzerActionEntry, event_kind) == 8);

struct VKALogActionEntry {
    std::uint8_t next;
    std::uint8_t active;
    // Keeps event_kind at byte 4, as in a relay entry. The table counts on it: log_actions starts
    // at 24672 and its event_kind at 24676.
    std::uint8_t unused2[2];
    std::uint16_t event_kind;
    std::uint16_t event_index;
};
static_assert(sizeof(VKALogActionEntry) == 8);

// An action list: a head byte, three bytes, 32 chained slots.
template <class Slot> struct VKAActionList {
    std::uint8_t head;
    // Mostly without names in the table, but not free: in the mail list the second of these bytes,
    // at 20686, is mail_interval. Clearing the header along with the slots would wipe that
    // setting.
    std::uint8_t header[3];
    // A type used as Slot must have its next link in byte 0, since the table's next names point at
    // each slot's first byte. The list takes 4 + 32 times the slot size, for mail 4 + 32 * 72 =
    // 2308. Relays have neither link nor head and are a plain array of 16.
    Slot slots[32];
};
static_assert(sizeof(VKAActionList<VKAMailActionEntry>) == 2308);
static_assert(sizeof(VKAActionList<VKANotifyActionEntry>) == 260);
static_assert(sizeof(VKAActionList<VKAPopupActionEntry>) == 1028);
static_assert(sizeof(VKAActionList<VKABuzzerActionEntry>) == 388);

// A list of screen templates of P panes: entries of S bytes, each the next entry's index, the panes'
// cameras from byte C, the name (32 bytes) from byte N.
template <std::size_t S, std::size_t P, std::size_t C, std::size_t N, std::size_t Slots>
struct VKAScreenTemplateList {
    std::uint8_t head;
    std::uint8_t count;
    std::uint8_t unused2[2];
    // Only S and Slots shape the memory. P, C and N are not used in the struct, so the compiler
    // checks none of them, and the cameras and name rows of the table must be kept equal to them
    // by hand. In type C the cameras take bytes 2 to 10 and the name starts at 14, and in all five
    // types the name ends the entry, N + 32 = S.
    std::uint8_t entries[Slots][S];
};

using VKATemplatesA = VKAScreenTemplateList<36, 1, 2, 4, 16>;
using VKATemplatesB = VKAScreenTemplateList<40, 4, 4, 8, 32>;
using VKATemplatesC = VKAScreenTemplateList<46, 9, 2, 14, 32>;
using VKATemplatesD = VKAScreenTemplateList<44, 8, 4, 12, 32>;
using VKATemplatesE = VKAScreenTemplateList<52, 16, 4, 20, 32>;
static_assert(sizeof(VKATemplatesA) == 580 && sizeof(VKATemplatesB) == 1284 && sizeof(VKATemplatesC) == 1476);
static_assert(sizeof(VKATemplatesD) == 1412 && sizeof(VKATemplatesE) == 1668);

struct VKASequenceStep {
    std::uint8_t type; // 0 none, 1 .. 5 split types A .. E
    // Means something only together with type: the same number under type 1 and type 2 points at
    // different templates. A change to a template list that shifts positions therefore also
    // affects the steps that refer to it, in the main and the spot sequences alike.
    std::uint8_t templ; // position in its type's list
    std::uint8_t unused2[2];
};

struct VKASequenceEntry {
    std::uint8_t next;
    std::uint8_t unused1;
    std::uint8_t steps_used;
    std::uint8_t unused3;
    std::uint32_t dwell;
    // Sixteen steps of 4 bytes fill bytes 8 to 71, and the name follows at 72. The table gives
    // them as one 64-byte field, so step k of an entry is reached by adding 4 k to the start of
    // that field.
    VKASequenceStep steps[16];
    char name[32];
};
static_assert(sizeof(VKASequenceEntry) == 104 && offsetof(VKASequenceEntry, name) == 72);

template <std::size_t Slots> struct VKASequenceList {
    std::uint8_t head;
    std::uint8_t unused1[3];
    std::uint32_t active;
    VKASequenceEntry entries[Slots];
};
using VKAMainSequences = VKASequenceList<49>;
using VKASpotSequences = VKASequenceList<32>;
// Both sizes are 8 bytes of header plus 104 for each entry: 8 + 49 * 104 = 5104 and 8 + 32 * 104 =
// 3336. The table's sequence macro picks between them by comparing the offset with 31736, so
// moving the main list means changing that comparison as well.
static_assert(sizeof(VKAMainSequences) == 5104 && sizeof(VKASpotSequences) == 3336);

// One channel's hours by four planes (timer, motion, alarm, user event), each byte 0 or 1.
struct VKARecordSchedule {
    std::uint8_t head[4];
    // Indexed by channel, plane and hour, all from zero, so a cell lies at byte 4 + 96 channel +
    // 24 plane + hour. The second channel's motion plane at hour 5 is 4 + 96 + 24 + 5 = 129. The
    // table names the 1536 cells as one field, so code using it has to do this sum itself.
    std::uint8_t cells[16][4][24];
    std::uint8_t tail[32];
};
static_assert(sizeof(VKARecordSchedule) == 1572 && offsetof(VKARecordSchedule, tail) == 1540);

// Holds one hour of one schedule for all 16 channels, each array being indexed by channel. Panic
// entries have the same 308 bytes, with resolution, rate and quality at the same offsets 52, 68
// and 84, so a change here touches both banks.
struct VKANormalRecordEntry {
    std::uint8_t unused0;
    std::uint8_t pre_event;
    std::uint8_t post_event;
    std::uint8_t unused3;
    std::uint8_t audio[16];
    std::uint8_t unused20[32];
    std::uint8_t resolution[16];
    std::uint8_t rate[16];
    std::uint8_t quality[16];
    std::uint8_t unused100[208];
};
static_assert(sizeof(VKANormalRecordEntry) == 308);
static_assert(offsetof(VKANormalRecordEntry, resolution) == 52 && offsetof(VKANormalRecordEntry, quality) == 84);

struct VKAIntensiveRecordEntry {
    std::uint8_t unused0[4];
    std::uint8_t audio[16];
    std::uint8_t unused20[32];
    std::uint8_t sensor[16];
    std::uint8_t motion[16];
    std::uint8_t user[16];
    // Starts at byte 100, not at 52 as in the normal entry, because the three condition arrays
    // come first; 52 here is the sensor array. Code serving both kinds of entry must take its
    // offsets from the right struct, or it would read conditions as picture settings.
    std::uint8_t resolution[16];
    std::uint8_t rate[16];
    std::uint8_t quality[16];
    std::uint8_t unused148[12];
};
static_assert(sizeof(VKAIntensiveRecordEntry) == 160);
static_assert(offsetof(VKAIntensiveRecordEntry, sensor) == 52 && offsetof(VKAIntensiveRecordEntry, quality) == 132);

struct VKARecordTypeEntry {
    // Kept as plain bytes because the type page loads and saves nothing. Only the size matters:
    // 192 entries of 564 bytes fill the space between the intensive and the panic entries.
    std::uint8_t bytes[564];
};

struct VKAPtzProtocolEntry {
    // Signed, so that the empty mark compares equal to -1. The table has 36 places, and a reader
    // has to test this in each one before it uses the name.
    std::int32_t id; // -1: empty entry
    char name[28];
};
static_assert(sizeof(VKAPtzProtocolEntry) == 32);

#pragma pack(pop)

// The PTZ settings of channel c lie this far apart; the pages touch the first three bytes of each.
constexpr std::size_t PTZ_OFFSET = 532749;
// Channel c starts at 532749 + 27344 c: the second at 560093, the sixteenth at 942909, still well
// below the protocol table at 970252. The step is far larger than the three named bytes, so each
// channel must be written on its own; one copy across channels would overwrite what lies between.
constexpr std::size_t PTZ_STRIDE = 27344;

using setup::layout_block;

// Names: "block" for a block, "block.field" for a field of every element of an array block.
inline constexpr std::array record_layout = std::to_array<layout_block>({
    {"titles", 0, 96, 96, 16},
    {"titles.name", 0, 32, 96, 16},
    {"titles.desc", 32, 64, 96, 16},
    {"colors", 1536, 4, 4, 16},
    {"colors.brightness", 1536, 1, 4, 16},
    {"colors.contrast", 1537, 1, 4, 16},
    {"colors.tint", 1538, 1, 4, 16},
    {"colors.color", 1539, 1, 4, 16},
    {"osd", 1600, 28},
    {"osd.main_title", 1600, 1},
    {"osd.main_status", 1601, 1},
    {"osd.main_time", 1602, 1},
    {"osd.border_color", 1603, 1},
    {"osd.motion_display", 1604, 1},
    {"osd.motion_area", 1605, 1},
    {"osd.gui_alpha", 1607, 1},
    {"osd.covert", 1608, 1, 1, 16},
    {"osd.spot_title", 1624, 1},
    {"osd.spot_status", 1625, 1},
    {"osd.spot_time", 1626, 1},
    {"osd.spot_color", 1627, 1},
    {"storage_mode", 1656, 1},
    {"record_limit", 2028, 2},
    {"record_limit.time", 2028, 1},
    {"record_limit.mode", 2029, 1},
    {"network_speed", 2368, 4},
    {"audio", 2696, 3},
    {"audio.live_channel", 2696, 1},
    {"audio.transmitter", 2697, 1},
    {"audio.receiver", 2698, 1},
    {"group_table", 2700, 3592},
    {"group_head", 2700, 1},
    {"groups", 2708, 112, 112, 32},
    {"groups.next", 2708, 1, 112, 32},
    {"groups.idx", 2709, 1, 112, 32},
    {"groups.uidx", 2710, 1, 112, 32},
    {"groups.name", 2712, 32, 112, 32},
    {"groups.desc", 2744, 64, 112, 32},
    {"groups.search_archive", 2808, 1, 112, 32},
    {"groups.setup_alarm_evt_rec", 2809, 1, 112, 32},
    {"groups.setup_cam_dis_aud", 2810, 1, 112, 32},
    {"groups.setup_user", 2811, 1, 112, 32},
    {"groups.setup_network", 2812, 1, 112, 32},
    {"groups.setup_system", 2813, 1, 112, 32},
    {"groups.remote_logon", 2814, 1, 112, 32},
    {"groups.sys_shutdown", 2815, 1, 112, 32},
    {"groups.sys_startup", 2816, 1, 112, 32},
    {"groups.archive_auth", 2817, 1, 112, 32},
    {"user_table", 6292, 5640},
    {"user_head", 6292, 1},
    {"users", 6300, 176, 176, 32},
    {"users.next", 6300, 1, 176, 32},
    {"users.idx", 6301, 1, 176, 32},
    {"users.gidx", 6302, 1, 176, 32},
    {"users.name", 6304, 32, 176, 32},
    {"users.password", 6336, 32, 176, 32},
    {"users.email", 6368, 32, 176, 32},
    {"users.desc", 6400, 64, 176, 32},
    {"sensor_events", 11932, 68, 68, 16},
    {"sensor_events.active", 11932, 1, 68, 16},
    {"sensor_events.operation", 11933, 1, 68, 16},
    {"sensor_events.desc", 11936, 64, 68, 16},
    {"vloss_events", 13036, 1, 1, 16},
    {"motion_events", 13052, 4, 4, 16},
    {"motion_events.active", 13052, 1, 4, 16},
    {"motion_events.sensitivity", 13053, 1, 4, 16},
    {"motion_areas", 13116, 256, 256, 16},
    {"storage_events", 17217, 5},
    {"storage_events.filesystem", 17217, 1},
    {"storage_events.smart", 17218, 1},
    {"storage_events.smart_period", 17220, 2},
    {"user_event_table", 17224, 3332},
    {"user_events", 17228, 104, 104, 32},
    {"user_events.active", 17229, 1, 104, 32},
    {"user_events.sensor_mask", 17232, 4, 104, 32},
    {"user_events.vloss_mask", 17236, 4, 104, 32},
    {"user_events.motion_mask", 17240, 4, 104, 32},
    {"user_events.desc", 17268, 64, 104, 32},
    {"relays", 20556, 8, 8, 16},
    {"relays.active", 20556, 1, 8, 16},
    {"relays.mode", 20557, 1, 8, 16},
    {"relays.dwell_type", 20558, 1, 8, 16},
    {"relays.dwell_time", 20559, 1, 8, 16},
    {"relays.event_kind", 20560, 2, 8, 16},
    {"relays.event_index", 20562, 2, 8, 16},
    {"mail_list", 20684, 2308},
    {"mail_head", 20684, 1},
    {"mail_interval", 20686, 1},
    {"mail_actions", 20688, 72, 72, 32},
    {"mail_actions.next", 20688, 1, 72, 32},
    {"mail_actions.active", 20689, 1, 72, 32},
    {"mail_actions.user", 20690, 1, 72, 32},
    {"mail_actions.sensor", 20691, 1, 72, 32},
    {"mail_actions.vloss", 20692, 1, 72, 32},
    {"mail_actions.motion", 20693, 1, 72, 32},
    {"mail_actions.storage", 20694, 1, 72, 32},
    {"mail_actions.user_event", 20695, 1, 72, 32},
    {"mail_actions.memo", 20696, 64, 72, 32},
    {"remote_list", 22992, 260},
    {"remote_head", 22992, 1},
    {"remote_actions", 22996, 8, 8, 32},
    {"remote_actions.next", 22996, 1, 8, 32},
    {"remote_actions.active", 22997, 1, 8, 32},
    {"remote_actions.user", 22998, 1, 8, 32},
    {"remote_actions.sensor", 22999, 1, 8, 32},
    {"remote_actions.vloss", 23000, 1, 8, 32},
    {"remote_actions.motion", 23001, 1, 8, 32},
    {"remote_actions.storage", 23002, 1, 8, 32},
    {"remote_actions.user_event", 23003, 1, 8, 32},
    {"popup_list", 23252, 1028},
    {"popup_head", 23252, 1},
    {"popup_actions", 23256, 32, 32, 32},
    {"popup_actions.next", 23256, 1, 32, 32},
    {"popup_actions.active", 23257, 1, 32, 32},
    {"popup_actions.dwell_time", 23260, 4, 32, 32},
    {"popup_actions.event_kind", 23264, 2, 32, 32},
    {"popup_actions.event_index", 23266, 2, 32, 32},
    {"popup_actions.spot1", 23268, 2, 32, 32},
    {"popup_actions.spot2", 23272, 2, 32, 32},
    {"popup_actions.spot3", 23276, 2, 32, 32},
    {"popup_actions.spot4", 23280, 2, 32, 32},
    {"popup_actions.main", 23284, 2, 32, 32},
    {"buzzer_list", 24280, 388},
    {"buzzer_head", 24280, 1},
    {"buzzer_actions", 24284, 12, 12, 32},
    {"buzzer_actions.next", 24284, 1, 12, 32},
    {"buzzer_actions.active", 24285, 1, 12, 32},
    {"buzzer_actions.dwell_type", 24286, 1, 12, 32},
    {"buzzer_actions.dwell_time", 24288, 4, 12, 32},
    {"buzzer_actions.event_kind", 24292, 2, 12, 32},
    {"buzzer_actions.event_index", 24294, 2, 12, 32},
    {"log_list", 24668, 260},
    {"log_head", 24668, 1},
    {"log_actions", 24672, 8, 8, 32},
    {"log_actions.next", 24672, 1, 8, 32},
    {"log_actions.active", 24673, 1, 8, 32},
    {"log_actions.event_kind", 24676, 2, 8, 32},
    {"log_actions.event_index", 24678, 2, 8, 32},
    {"templates_a", 25316, 580},
    {"templates_a.head", 25316, 1},
    {"templates_a.count", 25317, 1},
    {"templates_a.entries", 25320, 36, 36, 16},
    {"templates_a.entries.next", 25320, 1, 36, 16},
    {"templates_a.entries.cameras", 25322, 1, 36, 16},
    {"templates_a.entries.name", 25324, 32, 36, 16},
    {"templates_b", 25896, 1284},
    {"templates_b.head", 25896, 1},
    {"templates_b.count", 25897, 1},
    {"templates_b.entries", 25900, 40, 40, 32},
    {"templates_b.entries.next", 25900, 1, 40, 32},
    {"templates_b.entries.cameras", 25904, 4, 40, 32},
    {"templates_b.entries.name", 25908, 32, 40, 32},
    {"templates_c", 27180, 1476},
    {"templates_c.head", 27180, 1},
    {"templates_c.count", 27181, 1},
    {"templates_c.entries", 27184, 46, 46, 32},
    {"templates_c.entries.next", 27184, 1, 46, 32},
    {"templates_c.entries.cameras", 27186, 9, 46, 32},
    {"templates_c.entries.name", 27198, 32, 46, 32},
    {"templates_d", 28656, 1412},
    {"templates_d.head", 28656, 1},
    {"templates_d.count", 28657, 1},
    {"templates_d.entries", 28660, 44, 44, 32},
    {"templates_d.entries.next", 28660, 1, 44, 32},
    {"templates_d.entries.cameras", 28664, 8, 44, 32},
    {"templates_d.entries.name", 28672, 32, 44, 32},
    {"templates_e", 30068, 1668},
    {"templates_e.head", 30068, 1},
    {"templates_e.count", 30069, 1},
    {"templates_e.entries", 30072, 52, 52, 32},
    {"templates_e.entries.next", 30072, 1, 52, 32},
    {"templates_e.entries.cameras", 30076, 16, 52, 32},
    {"templates_e.entries.name", 30092, 32, 52, 32},
#define VKA_SEQUENCE_LIST(list, at, slots)                                                                    \
    {list, at, at == 31736 ? 5104u : 3336u}, {list ".head", at, 1}, {list ".active", at + 4, 4},             \
        {list ".entries", at + 8, 104, 104, slots}, {list ".entries.next", at + 8, 1, 104, slots},           \
        {list ".entries.steps_used", at + 10, 1, 104, slots}, {list ".entries.dwell", at + 12, 4, 104, slots}, \
        {list ".entries.steps", at + 16, 64, 104, slots}, {list ".entries.name", at + 80, 32, 104, slots}
    VKA_SEQUENCE_LIST("main_sequences", 31736, 49),
    VKA_SEQUENCE_LIST("spot1_sequences", 36840, 32),
    VKA_SEQUENCE_LIST("spot2_sequences", 40176, 32),
    VKA_SEQUENCE_LIST("spot3_sequences", 43512, 32),
    VKA_SEQUENCE_LIST("spot4_sequences", 46848, 32),
#undef VKA_SEQUENCE_LIST
    // The record dialog's block (offsets below are the record's; subtract RECORD_BLOCK_OFFSET for the
    // block's own).
    {"record", 50184, 238436},
    {"record.mode", 50188, 1},
    {"record.normal_schedule_mode", 50189, 1},
    {"record.intensive_schedule_mode", 50190, 1},
    {"record.panic", 50191, 1},
    {"record.links", 50192, 4, 4, 16},
    {"record.links.sensor", 50192, 1, 4, 16},
    {"record.links.event", 50193, 1, 4, 16},
    {"record.normal_schedules", 50260, 1572, 1572, 8},
    {"record.normal_schedules.head", 50260, 4, 1572, 8},
    {"record.normal_schedules.cells", 50264, 1536, 1572, 8},
    {"record.normal_schedules.tail", 51800, 32, 1572, 8},
    {"record.intensive_schedules", 62840, 1572, 1572, 8},
    {"record.intensive_schedules.head", 62840, 4, 1572, 8},
    {"record.intensive_schedules.cells", 62844, 1536, 1572, 8},
    {"record.intensive_schedules.tail", 64380, 32, 1572, 8},
    {"record.type_schedules", 75420, 1572, 1572, 8},
    {"record.normal_schedule_choice", 87996, 1},
    {"record.video_system", 87997, 1},
    // Schedule s, hour h is element 24 s + h.
    {"record.normal_params", 88000, 308, 308, 192},
    {"record.normal_params.pre_event", 88001, 1, 308, 192},
    {"record.normal_params.post_event", 88002, 1, 308, 192},
    {"record.normal_params.audio", 88004, 16, 308, 192},
    {"record.normal_params.resolution", 88052, 16, 308, 192},
    {"record.normal_params.rate", 88068, 16, 308, 192},
    {"record.normal_params.quality", 88084, 16, 308, 192},
    {"record.intensive_params", 147140, 160, 160, 192},
    {"record.intensive_params.audio", 147144, 16, 160, 192},
    {"record.intensive_params.sensor", 147192, 16, 160, 192},
    {"record.intensive_params.motion", 147208, 16, 160, 192},
    {"record.intensive_params.user", 147224, 16, 160, 192},
    {"record.intensive_params.resolution", 147240, 16, 160, 192},
    {"record.intensive_params.rate", 147256, 16, 160, 192},
    {"record.intensive_params.quality", 147272, 16, 160, 192},
    {"record.type_params", 177864, 564, 564, 192},
    // Entries 0 to 6 are copies of entry 7, the one edited.
    {"record.panic_params", 286156, 308, 308, 8},
    {"record.panic_params.resolution", 286208, 16, 308, 8},
    {"record.panic_params.rate", 286224, 16, 308, 8},
    {"record.panic_params.quality", 286240, 16, 308, 8},
    {"ptz", PTZ_OFFSET, 3, PTZ_STRIDE, 16},
    {"ptz.id", PTZ_OFFSET, 1, PTZ_STRIDE, 16},
    {"ptz.protocol", PTZ_OFFSET + 1, 1, PTZ_STRIDE, 16},
    {"ptz.baud", PTZ_OFFSET + 2, 1, PTZ_STRIDE, 16},
    {"ptz_protocols", 970252, 32, 32, 36},
    {"ptz_protocols.id", 970252, 4, 32, 36},
    {"ptz_protocols.name", 970256, 28, 32, 36},
    // The section rights bytes and the rest of the record, which no page reads.
    {"rights", 972576, 32},
    {"rights.camera", 972576, 1},
    {"rights.audio", 972577, 1},
    {"rights.user", 972578, 1},
    {"rights.event", 972579, 1},
    {"rights.event_action", 972580, 1},
    {"rights.display", 972581, 1},
    {"rights.record", 972582, 1},
    {"rights.storage", 972584, 1},
    {"rights.network", 972586, 1},
});

// Checks the whole table while compiling: any result of zero or more from first_layout_fault stops
// the build, so a bad row never reaches a running page.
static_assert(setup::first_layout_fault(record_layout, RECORD_SIZE) < 0);

// The blocks agree with the entry structs.
static_assert(setup::block_named(record_layout, "groups").size == sizeof(VKAUserGroupEntry));
// For an array block, size is that of one element, so it is compared with one entry and not with
// the whole table. The step and the count are separate numbers in the row and are not compared
// here.
static_assert(setup::block_named(record_layout, "users").size == sizeof(VKAUserEntry));
static_assert(setup::block_named(record_layout, "sensor_events").size == sizeof(VKASensorEventEntry));
static_assert(setup::block_named(record_layout, "user_events").size == sizeof(VKAUserEventEntry));
// The one field whose place is compared with its struct: 17268 - 17228 = 40, the offset of desc.
// Other field rows have to be matched with their structs by hand when either side changes.
static_assert(setup::block_named(record_layout, "user_events.desc").offset -
                  setup::block_named(record_layout, "user_events").offset ==
              offsetof(VKAUserEventEntry, desc));
static_assert(setup::block_named(record_layout, "relays").size == sizeof(VKARelayEntry));
// An action list is a single block, so its size covers header and slots together and is compared
// with the full VKAActionList. The row for its slots, such as mail_actions, has its own start, 4
// bytes further on.
static_assert(setup::block_named(record_layout, "mail_list").size == sizeof(VKAActionList<VKAMailActionEntry>));
static_assert(setup::block_named(record_layout, "remote_list").size ==
              sizeof(VKAActionList<VKANotifyActionEntry>));
static_assert(setup::block_named(record_layout, "popup_list").size ==
              sizeof(VKAActionList<VKAPopupActionEntry>));
static_assert(setup::block_named(record_layout, "buzzer_list").size ==
              sizeof(VKAActionList<VKABuzzerActionEntry>));
static_assert(setup::block_named(record_layout, "log_list").size == sizeof(VKAActionList<VKALogActionEntry>));
// Types A and E are compared with their blocks here. A change to B, C or D has to be carried into
// the table by hand.
static_assert(setup::block_named(record_layout, "templates_a").size == sizeof(VKATemplatesA));
static_assert(setup::block_named(record_layout, "templates_e").size == sizeof(VKATemplatesE));
static_assert(setup::block_named(record_layout, "main_sequences").size == sizeof(VKAMainSequences));
static_assert(setup::block_named(record_layout, "spot4_sequences").size == sizeof(VKASpotSequences));
static_assert(setup::block_named(record_layout, "record.normal_schedules").size == sizeof(VKARecordSchedule));
static_assert(setup::block_named(record_layout, "record.normal_params").size == sizeof(VKANormalRecordEntry));
static_assert(setup::block_named(record_layout, "record.intensive_params").size ==
              sizeof(VKAIntensiveRecordEntry));
static_assert(setup::block_named(record_layout, "record.type_params").size == sizeof(VKARecordTypeEntry));
static_assert(setup::block_named(record_layout, "ptz_protocols").size == sizeof(VKAPtzProtocolEntry));
// The banks of the record block, where the record dialog's offsets put them.
static_assert(setup::block_named(record_layout, "record.normal_schedules").offset == RECORD_BLOCK_OFFSET + 76);
// Each bank starts 4 bytes after the end of the one before: 76 + 8 * 1572 + 4 = 12656. A change to
// an entry's size or count moves all the banks behind it.
static_assert(setup::block_named(record_layout, "record.intensive_schedules").offset == RECORD_BLOCK_OFFSET + 12656);
static_assert(setup::block_named(record_layout, "record.type_schedules").offset == RECORD_BLOCK_OFFSET + 25236);
// The 4 bytes before this bank are not all spare: normal_schedule_choice and video_system take the
// first two, at 87996 and 87997. Writing past the end of the type schedules would hit them.
static_assert(setup::block_named(record_layout, "record.normal_params").offset == RECORD_BLOCK_OFFSET + 37816);
static_assert(setup::block_named(record_layout, "record.intensive_params").offset == RECORD_BLOCK_OFFSET + 96956);
static_assert(setup::block_named(record_layout, "record.type_params").offset == RECORD_BLOCK_OFFSET + 127680);
// Checks the bank's start and its step together: 235972 + 7 * 308 = 238128. This last entry ends
// at 238436, the size of the whole record block, so nothing can be added behind it without
// enlarging the block.
static_assert(setup::block_named(record_layout, "record.panic_params").element(7) == RECORD_BLOCK_OFFSET + 238128);

} // namespace vka
