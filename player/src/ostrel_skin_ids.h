#pragma once
// The records of ostrel.skn and where the player's window puts its parts.
namespace ostrel_skin {

inline constexpr int window_record = 1000; // the window's own size (the picture also holds the shelf)
inline constexpr int video_record = 1401;
inline constexpr int position_track = 1202;
inline constexpr int position_thumb = 1203;
inline constexpr int speed_track = 1102;
inline constexpr int speed_thumb = 1103;
inline constexpr int date_record = 1301;
inline constexpr int time_record = 1302;
inline constexpr int name_text = 30000;
inline constexpr int total_text = 30001;
inline constexpr int speed_text = 30002;

inline constexpr int window_width = 800;
inline constexpr int window_height = 620;
inline constexpr int shelf_height = 140;
inline constexpr int video_x = 10, video_y = 32, video_w = 780, video_h = 507;
inline constexpr int slider_h = 16;
// The recorded total is written at the right of the position slider, on its row: with "(incomplete)"
// it is too long for the caption row beside the file's name and the speed slider.
inline constexpr int position_x = 10, position_y = 546, position_w = 600;
inline constexpr int total_x = 618, total_w = 172;
inline constexpr int speed_x = 592, speed_y = 9, speed_w = 84;
inline constexpr int picker_y = 573, picker_h = 22;
inline constexpr int date_x = 560, date_w = 110;
inline constexpr int time_x = 676, time_w = 114;

} // namespace ostrel_skin
