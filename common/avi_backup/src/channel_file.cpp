/*
 * Stores a recorder's samples in an AVI backup. open() settles the picture size and codec code and
 * restarts the time padding, write() sorts samples by kind and puts empty samples before late
 * pictures, and close() or closeSigned() ends the file. The shown size, zone and first-picture
 * flag set in open() carry over into the writes.
 */
#include "avi_backup/channel_file.h"

#include "win/trace.h"

#include <algorithm>
#include <cstring>

namespace avi_backup {

namespace {

bool standard_size(int resolution) {
    switch (resolution) {
        case 1:
        case 2:
        case 4:
        case 132:
        case 17:
        case 18:
        case 20:
        case 148:
            return true;
        default:
            return false;
    }
}

} // namespace

int resolution_code(int width, int height, int model, int channel) {
    // Only these channels of models 132 and 133 get other codes for two sizes: 704 x 480 gives 132
    // instead of 4, and 704 x 576 gives 148 instead of 20. A size missing from the table gives 0.
    const bool tall_channel = (model == 132 || model == 133) && channel >= 12 && channel <= 15;
    struct size_code {
        int w, h, code;
    };
    static constexpr size_code table[] = {
        {352, 240, 1},    {704, 240, 2},     {704, 480, 4},     {352, 288, 17},  {704, 288, 18},
        {704, 576, 20},   {640, 480, 133},   {720, 480, 134},   {720, 576, 135}, {800, 600, 136},
        {1024, 768, 137}, {1280, 1024, 138}, {1600, 1200, 139},
    };
    for (const size_code& s : table) {
        if (s.w == width && s.h == height) {
            if (tall_channel && s.code == 4) {
                return 132;
            }
            if (tall_channel && s.code == 20) {
                return 148;
            }
            return s.code;
        }
    }
    return 0;
}

bool channel_file::open(const std::string& path, int resolution, bool h264, const _sDVR_TIMEZONE& zone) {
    picture p = picture_of(resolution, shown_width_, shown_height_);
    // These files show the whole picture in their text, and know no size past 1600 x 1200.
    if (resolution >= 133 && resolution <= 136) {
        p.shown_width = p.width;
        p.shown_height = p.height;
    } else if (resolution >= 145 && resolution <= 147) {
        p = {0, 0, shown_width_, shown_height_, 0};
    }
    shown_width_ = p.shown_width;
    shown_height_ = p.shown_height;
    // The size decides first: resolution 133 gets IMM6 whatever h264 says, while 4 gets IMM5 or
    // IMM4 by it.
    const DWORD code = !standard_size(resolution) ? fourcc("IMM6") : h264 ? fourcc("IMM5") : fourcc("IMM4");
    zone_ = zone;
    first_ = true;
    padding_.start(p.rate);
    return avi_.open(path.c_str(), video_format(code, p), backup_audio_format{}, zone.timezone, zone.dst);
}

void channel_file::write(BYTE kind, BYTE* sample, std::size_t length) {
    if (!avi_.isOpen()) {
        return;
    }
    if (kind == kind_audio) {
        if (length > 0) {
            write_samples(avi_, kind, sample, length, nullptr, 0, 0);
        }
        return;
    }
    if (kind == kind_empty) {
        write_samples(avi_, kind, nullptr, 0, nullptr, 0, 0);
        // The empty sample takes up time in the file too, so the padding must count it or later
        // pictures would get one too many.
        padding_.empty_pair();
        return;
    }
    if (length <= frame_header_size || (kind != kind_key && kind != kind_inter)) {
        return; // nothing to store
    }
    _sZRV_FRAME_HEADER h{};
    std::memcpy(&h, sample, sizeof h);
    // Marks the caller's own buffer, after the header was copied out, so h keeps the flags as they
    // came.
    sample[flags_offset] = first_ ? first_sample : 0;
    first_ = false;

    // Call this once per stored picture, as it also counts the picture itself. At rate 2997, a
    // picture 1000 ms after the first is due at sample 30; one is stored, so 29 go before it.
    const std::uint32_t padding = padding_.before_picture(frame_time_ms(h));

    if (kind == kind_key) {
        char text[aviBuilder::text_sample_size];
        const std::size_t n = overlay_text(text, h.channel + 1, shown_width_, shown_height_,
                                           static_cast<std::int32_t>(h.gmt_time), zone_);
        write_samples(avi_, kind, sample, length, text, n, padding);
    } else {
        write_samples(avi_, kind, sample, length, nullptr, 0, padding);
    }
}

aviBuilder::closed channel_file::close(bool ended_early) {
    return avi_.isOpen() ? avi_.close(ended_early) : aviBuilder::closed::failed;
}

aviBuilder::closed channel_file::closeSigned(bool ended_early) {
    return avi_.isOpen() ? avi_.closeSigned(ended_early) : aviBuilder::closed::failed;
}

} // namespace avi_backup
