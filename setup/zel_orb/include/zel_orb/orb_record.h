#pragma once
// The ORB setup record (SetupRecordORB) as the family's pages address it. Offsets count from the
// record's first byte.

#include "setup/record_layout.h"

#include <array>
#include <cstddef>

constexpr std::size_t ORB_RECORD_SIZE = 2584;
constexpr std::size_t ORB_CAMERAS = 4;

constexpr std::array<setup::layout_block, 10> ORB_LAYOUT{{
    {"record", 0, 40},
    {"timer_schedules", 40, 168, 168, ORB_CAMERAS},
    {"event_record", 712, 30},
    {"motion_areas", 744, 144, 144, ORB_CAMERAS}, // 12 x 12 cells each
    {"cameras", 1320, 84},
    {"sound", 1404, 11},
    {"alarms", 1416, 29},
    {"system", 1448, 127},
    {"system.video_system", 1556, 1},
    {"ptz_protocols", 1576, 28, 28, 36},
}};
static_assert(setup::first_layout_fault(ORB_LAYOUT, ORB_RECORD_SIZE) < 0);
