#pragma once
// The recorders' 24-byte frame header: in front of every H.264 frame on the wire and of every video
// sample of an AVI backup file, whichever recorder kind it came from.

#include "win/windef.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct _sZRV_FRAME_HEADER {
    BYTE channel;
    BYTE stream_type;
    BYTE flags;
    BYTE reserved0;
    DWORD payload_size;
    BYTE frame_kind;
    BYTE count_5ms;
    BYTE resolution;
    BYTE rate;
    DWORD gmt_time;
    DWORD reserved1;
    DWORD sequence;
};
#pragma pack(pop)
static_assert(sizeof(_sZRV_FRAME_HEADER) == 24);
static_assert(offsetof(_sZRV_FRAME_HEADER, flags) == 2 && offsetof(_sZRV_FRAME_HEADER, payload_size) == 4);
static_assert(offsetof(_sZRV_FRAME_HEADER, frame_kind) == 8 && offsetof(_sZRV_FRAME_HEADER, gmt_time) == 12);
static_assert(offsetof(_sZRV_FRAME_HEADER, sequence) == 20);

namespace avi_backup {

// A frame's time in GMT milliseconds: its seconds and 5 ms units.
inline std::uint64_t frame_time_ms(const _sZRV_FRAME_HEADER& h) {
    return std::uint64_t{h.gmt_time} * 1000 + h.count_5ms * 5u;
}

} // namespace avi_backup
