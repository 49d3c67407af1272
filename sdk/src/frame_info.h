#pragma once
// The two records built from a frame's 24-byte header: the information record handed out with
// every queued frame, and the key-frame record of a search backup.

#include "TIRVANLIB.h"

#include <cstddef>
#include <cstdint>

namespace tirvan {

constexpr std::size_t rtp_header_size = 12;
constexpr std::size_t frame_header_size = sizeof(_sZRV_FRAME_HEADER);
constexpr std::size_t frame_info_size = sizeof(_sZRV_FRAME_INFO);

// Frame kinds of the header's byte 8.
enum frame_kind : BYTE {
    kind_inter = 0,
    kind_key = 1,
    kind_empty = 2,
    kind_restart = 3,
    kind_control = 4,
    kind_reference = 5,
    kind_backup_end = 8,
    kind_control2 = 9,
    kind_audio = 10,
};

bool is_control_kind(int kind);

// The header as it arrives: every multi-byte field little-endian.
_sZRV_FRAME_HEADER read_frame_header(const BYTE* bytes);
void write_frame_header(const _sZRV_FRAME_HEADER& header, BYTE* bytes);

struct picture_size {
    int width = 0;
    int height = 0;
};
// Picture size by resolution code; 0 x 0 for an unknown code. `backup` knows only the plain codes.
picture_size picture_of_resolution(int code, bool backup = false);
// Frames per second by rate code.
int frames_per_second(int rate_code);

// The record queued with a frame, its date and time in the session's zone.
_sZRV_FRAME_INFO buildFrameInfo(const _sZRV_FRAME_HEADER& header, int zone, int dst);
// The record of the backup key-frame notice.
_sZRV_FRAME_INFO makeFrameInfo(const _sZRV_FRAME_HEADER& header, int zone, int dst);
// A key frame plausible enough to announce.
bool plausible_key_frame(const _sZRV_FRAME_INFO& info);

// Frame time of a record in milliseconds.
std::int64_t frame_time_ms(const _sZRV_FRAME_INFO& info);
std::int64_t frame_time_ms(const BYTE* record);

} // namespace tirvan
