// Live frames as the agent hands them to the live recorder, and a live-save request, for the tests
// of the recorder and of the player that reads its files.
#pragma once

#include "livesave/live_avi_recorder.h"
#include "xtime/zuXTime.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace live_frames {

inline constexpr std::uint32_t base_gmt = 1235902830; // 2009-03-01 10:20:30 GMT

struct items_t {
    live_backup_item item[live_avi_recorder::channel_count] = {};
};

inline items_t request(const std::string& folder, std::initializer_list<int> channels) {
    items_t r;
    for (int c : channels) {
        live_backup_item& it = r.item[c];
        it.video_on = 1;
        std::snprintf(it.folder, sizeof it.folder, "%s/", folder.c_str());
        std::snprintf(it.file_name, sizeof it.file_name, "LIVEBACKUP_D00_C%02d.avi", c);
        it.last = 2000;
    }
    return r;
}

// A frame as the agent hands it: H.264 frames carry GMT seconds and 5 ms units; fenrix frames a
// local date and time with its zone. Both carry the zone and DST mode the recorder reported.
struct frame {
    dvr_frame_info info{};
    std::vector<BYTE> payload;
};

inline frame video(int channel, BYTE kind, int width, int height, std::uint32_t gmt, BYTE units,
                   std::size_t size, BYTE fill = 0x5A, int zone = 13, int dst = 0) {
    frame f;
    f.info.channel = static_cast<std::uint8_t>(channel);
    f.info.kind = kind;
    f.info.rate = 30;
    f.info.stream_type_again = 1;
    f.info.width = static_cast<std::uint16_t>(width);
    f.info.height = static_cast<std::uint16_t>(height);
    f.info.size = static_cast<std::uint32_t>(size);
    f.info.gmt = gmt;
    f.info.subsecond = units;
    f.info.time_ms_low = 0x01020304;
    zuXTime t(static_cast<std::int32_t>(gmt), zone, dst);
    t.toTime(static_cast<std::int32_t>(gmt), f.info.time, 0);
    f.info.time.subsecond = units;
    f.payload.assign(size, fill);
    return f;
}

inline frame audio(int channel, std::size_t size) {
    frame f;
    f.info.channel = static_cast<std::uint8_t>(channel);
    f.info.kind = 10;
    f.info.size = static_cast<std::uint32_t>(size);
    f.payload.resize(size);
    for (std::size_t i = 0; i < size; ++i)
        f.payload[i] = static_cast<BYTE>(i * 7);
    return f;
}

inline int write(live_avi_recorder& r, const frame& f, int format, int model) {
    return r.write_frame(f.info, f.payload.empty() ? nullptr : f.payload.data(), format, model);
}

// `seconds` of a channel's pictures at ten a second from `first` on, a key frame each second, from a
// recorder in the zone given: the number of frames the recorder ignored (0 when it took them all).
inline int write_recording(live_avi_recorder& r, int channel, std::uint32_t first, int seconds, int format,
                           int model, int zone = 13, int dst = 0) {
    int ignored = 0;
    for (int i = 0; i < seconds * 10; ++i) {
        const std::uint32_t gmt = first + static_cast<std::uint32_t>(i / 10);
        const BYTE units = static_cast<BYTE>((i % 10) * 20);
        const BYTE kind = i % 10 == 0 ? 1 : 0;
        ignored += write(r, video(channel, kind, 704, 480, gmt, units, 200, 0x5A, zone, dst), format, model);
    }
    return ignored;
}

// A large saving, as the benchmarks of a Stop and of the program's end make it: `channels` channels
// from 0 on, `megabytes` in all, in H.264 pictures of 400 KB at ten a second, a key frame each second.
inline void write_large_saving(live_avi_recorder& r, int channels, int megabytes) {
    constexpr std::size_t picture = 400 * 1024;
    const int pictures = static_cast<int>(static_cast<std::size_t>(megabytes) * 1024 * 1024 / picture);
    std::vector<frame> kinds;
    for (int c = 0; c < channels; ++c)
        for (BYTE kind : {BYTE{1}, BYTE{0}})
            kinds.push_back(video(c, kind, 704, 480, base_gmt, 0, picture));
    for (int i = 0; i < pictures; ++i) {
        const int n = i / channels;
        frame& f = kinds[static_cast<std::size_t>(i % channels * 2 + (n % 10 == 0 ? 0 : 1))];
        f.info.gmt = base_gmt + static_cast<std::uint32_t>(n / 10);
        f.info.subsecond = static_cast<BYTE>(n % 10 * 20);
        write(r, f, live_avi_recorder::format_h264, 143);
    }
}

} // namespace live_frames
