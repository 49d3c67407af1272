#pragma once
// The record block of the QX setup record (30,808 bytes from record offset 33,256): the record
// operation values, eight continuous/motion and eight alarm schedules, and the panic values of every
// channel. Offsets count from the block's start. Bytes no block names are carried unchanged.

#include "setup/record_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr std::size_t RECORD_BLOCK_OFFSET = 33256;
constexpr std::size_t RECORD_BLOCK_SIZE = 30808;
constexpr std::size_t CAMERA_BLOCK_OFFSET = 5336;
// Channel c's title in the camera block: 32 bytes at +4 + 120 c.
constexpr std::size_t CAMERA_TITLE_AT = 4;
constexpr std::size_t CAMERA_ENTRY = 120;
constexpr std::size_t CAMERA_TITLE_SIZE = 32;
constexpr std::size_t CAMERA_BLOCK_USED = CAMERA_TITLE_AT + 16 * CAMERA_ENTRY;

constexpr int RECORD_CHANNELS = 16;
constexpr int HOURS = 24;
constexpr int SCHEDULES = 8;
// The schedule edited while one schedule serves every day.
constexpr int EVERY_DAY_SCHEDULE = 7;

inline constexpr std::array<setup::layout_block, 20> record_block_layout{{
    // 0 one schedule for every day, 1 one per day of the week.
    {"schedule_mode", 4, 4},
    // Pre-event time as a list index; post-event time in seconds.
    {"pre_event", 8, 4},
    {"post_event", 12, 4},
    // A schedule: five planes of one byte per channel and hour (channel x 24 + hour).
    {"schedules", 20, 1920, 1920, 8},
    {"schedules.size", 20, 384, 1920, 8},
    {"schedules.rate", 404, 384, 1920, 8},
    {"schedules.quality", 788, 384, 1920, 8},
    {"schedules.audio", 1172, 384, 1920, 8},
    {"schedules.mode", 1556, 384, 1920, 8},
    {"alarm_schedules", 15384, 1920, 1920, 8},
    {"alarm_schedules.size", 15384, 384, 1920, 8},
    {"alarm_schedules.rate", 15768, 384, 1920, 8},
    {"alarm_schedules.quality", 16152, 384, 1920, 8},
    {"alarm_schedules.audio", 16536, 384, 1920, 8},
    {"alarm_schedules.mode", 16920, 384, 1920, 8},
    // Panic values, one byte per channel.
    {"panic", 30744, 64},
    {"panic.size", 30744, 1, 1, 16},
    {"panic.rate", 30760, 1, 1, 16},
    {"panic.quality", 30776, 1, 1, 16},
    {"panic.audio", 30792, 1, 1, 16},
}};

static_assert(setup::first_layout_fault(record_block_layout, RECORD_BLOCK_SIZE) < 0);

// A block of the table by name; a wrong name stops the build.
consteval setup::layout_block record_block(std::string_view name) {
    return setup::block_named(record_block_layout, name);
}

#pragma pack(push, 1)
// One record schedule: size, rate and quality letters, audio digits and record mode cells.
struct QXRecordSchedule {
    std::uint8_t size[16][24];
    std::uint8_t rate[16][24];
    std::uint8_t quality[16][24];
    std::uint8_t audio[16][24];
    std::uint8_t mode[16][24];
};
#pragma pack(pop)

constexpr std::size_t SCHEDULE_SIZE = sizeof(QXRecordSchedule);
// The planes a record-set dialog or a strip writes; the mode plane after them is the grids'.
constexpr std::size_t SCHEDULE_PARAMETER_BYTES = offsetof(QXRecordSchedule, mode);
constexpr std::size_t PLANE_SIZE = offsetof(QXRecordSchedule, rate);

static_assert(SCHEDULE_SIZE == record_block("schedules").size);
static_assert(SCHEDULE_SIZE == record_block("alarm_schedules").size);
static_assert(offsetof(QXRecordSchedule, rate) ==
              record_block("schedules.rate").offset - record_block("schedules").offset);
static_assert(offsetof(QXRecordSchedule, quality) ==
              record_block("schedules.quality").offset - record_block("schedules").offset);
static_assert(offsetof(QXRecordSchedule, audio) ==
              record_block("schedules.audio").offset - record_block("schedules").offset);
static_assert(offsetof(QXRecordSchedule, mode) ==
              record_block("schedules.mode").offset - record_block("schedules").offset);
static_assert(offsetof(QXRecordSchedule, mode) ==
              record_block("alarm_schedules.mode").offset - record_block("alarm_schedules").offset);

} // namespace qx
