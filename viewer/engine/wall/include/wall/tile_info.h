#pragma once
// What the main dialog attaches to a wall tile; the wall only stores the pointer and reads the flags.

#include "win/windef.h"

#include <cstdint>
#include <string>

namespace nZuLib::nZuDraw {

struct tile_info {
    int16_t dvr_key = -1; // recorder index in the group (its agent), -1 none
    int16_t channel = -1; // 0-based channel of that recorder, -1 none
    std::u16string recorder_name;
    int16_t date_format[2] = {0, 0};
    int32_t covert = 0;
    int32_t no_data = 0;
    int32_t video_end = 0;
    int32_t no_data_count = 0;
    int32_t alarm_mark = 0;
    int32_t relay_mark = 0;
    uint8_t no_video_status = 0;
    std::u16string camera_title;
};

} // namespace nZuLib::nZuDraw
