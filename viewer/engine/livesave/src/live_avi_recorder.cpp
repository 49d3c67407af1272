#include "livesave/live_avi_recorder.h"

#include "TIRVANLIB.h"
#include "livesave/live_save_names.h"
#include "md5/file_signature.h"
#include "watermark/file_watermark.h"
#include "win/trace.h"
#include "xtime/zuXTime.h"

#include <algorithm>
#include <cstring>

namespace {

using avi_backup::frame_header_size;

// The sample buffer takes the largest raw frame either SDK hands out, behind its frame header.
constexpr std::size_t largest_raw =
    FENRIX_MAX_RAW > TIRVAN_RAW_BUFFER_SIZE ? FENRIX_MAX_RAW : TIRVAN_RAW_BUFFER_SIZE;
constexpr std::size_t buffer_size = std::max<std::size_t>(512000, largest_raw + frame_header_size);

// Consecutive video frames further apart than this many milliseconds get empty sample pairs.
constexpr double padding_period_ms = 36.0;

std::size_t bounded(const char* text, std::size_t field) {
    const void* end = std::memchr(text, 0, field);
    return end == nullptr ? field : static_cast<std::size_t>(static_cast<const char*>(end) - text);
}

bool is_video_kind(BYTE kind) {
    return kind == avi_backup::kind_inter || kind == avi_backup::kind_key || kind == avi_backup::kind_empty;
}

} // namespace

live_avi_recorder::live_avi_recorder() : sample_(buffer_size) {}

live_avi_recorder::~live_avi_recorder() {
    request_stop();
}

std::size_t live_avi_recorder::sample_buffer_size() {
    return buffer_size;
}

int live_avi_recorder::resolution_code(int width, int height, int model, int channel) {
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

std::string live_avi_recorder::joined(const slot& s) {
    if (s.folder.empty() || !live_save::name_is_safe(s.file_name)) {
        return {};
    }
    return s.folder + s.file_name;
}

std::string live_avi_recorder::file_path(int channel) const {
    if (channel < 0 || channel >= channel_count) {
        return {};
    }
    std::lock_guard<std::mutex> guard(lock_);
    return joined(slots_[channel]);
}

live_avi_recorder::outcome live_avi_recorder::last_outcome(int channel) const {
    if (channel < 0 || channel >= channel_count) {
        return outcome::none;
    }
    std::lock_guard<std::mutex> guard(lock_);
    return slots_[channel].result;
}

bool live_avi_recorder::is_open(int channel) const {
    if (channel < 0 || channel >= channel_count) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    return slots_[channel].open;
}

bool live_avi_recorder::close_channel(slot& s) {
    const std::string path = joined(s);
    const bool closed = s.writer && s.writer->close();
    if (closed) {
        s.writer.reset();
        // Only a complete file is watermarked: a file whose close failed must not look whole.
        if (!file_watermark().append(path.c_str())) {
            win::trace("live save: watermarking %s failed\n", path.c_str());
        }
        s.result = outcome::signed_file;
    } else {
        s.writer.reset();
        win::trace("live save: %s was not completed and is left unsigned\n", path.c_str());
        s.result = outcome::incomplete;
    }
    s.open = false;
    return closed;
}

int live_avi_recorder::start(int handle, const live_backup_item (&items)[channel_count]) {
    std::lock_guard<std::mutex> guard(lock_);
    handle_ = handle;
    for (int c = 0; c < channel_count; ++c) {
        slot& s = slots_[c];
        if (s.open) {
            close_channel(s);
        }
        const live_backup_item& item = items[c];
        s.folder.assign(item.folder, bounded(item.folder, sizeof item.folder));
        s.file_name.assign(item.file_name, bounded(item.file_name, sizeof item.file_name));
        s.selected = item.video_on != 0;
        s.open = false;
        s.last_frame_ms = 0;
        s.result = outcome::none;
        if (s.selected && joined(s).empty()) {
            win::trace("live save: channel %d names no usable file, skipped\n", c + 1);
            s.selected = false;
        }
    }
    return 0;
}

int live_avi_recorder::request_stop() {
    std::lock_guard<std::mutex> guard(lock_);
    int result = 0;
    for (slot& s : slots_) {
        if (s.open && !close_channel(s)) {
            result = -1;
        }
        s.selected = false;
        s.open = false;
        s.last_frame_ms = 0;
    }
    return result;
}

bool live_avi_recorder::open_channel(slot& s, int channel, int resolution, int format) {
    avi_backup::picture p = avi_backup::picture_of(resolution, s.shown_width, s.shown_height);
    // Live files show the whole picture in their text, and know no size past 1600 x 1200.
    if (resolution >= 133 && resolution <= 136) {
        p.shown_width = p.width;
        p.shown_height = p.height;
    } else if (resolution >= 145 && resolution <= 147) {
        p = {0, 0, s.shown_width, s.shown_height, 0};
    }
    s.shown_width = p.shown_width;
    s.shown_height = p.shown_height;
    const bool standard = resolution == 1 || resolution == 2 || resolution == 4 || resolution == 132 ||
                          resolution == 17 || resolution == 18 || resolution == 20 || resolution == 148;
    const DWORD fourcc = !standard               ? avi_backup::fourcc("IMM6")
                         : format == format_h264 ? avi_backup::fourcc("IMM5")
                                                 : avi_backup::fourcc("IMM4");
    if (!s.writer) {
        s.writer = std::make_unique<avi_writer>();
    }
    const std::string path = joined(s);
    if (!s.writer->open(path.c_str(), avi_backup::video_format(fourcc, p), backup_audio_format{}, 0, 0)) {
        win::trace("live save: channel %d cannot create %s\n", channel + 1, path.c_str());
        s.writer.reset();
        s.selected = false; // the other channels go on
        s.result = outcome::incomplete;
        return false;
    }
    s.open = true;
    return true;
}

int live_avi_recorder::write_frame(const dvr_frame_info& info, const BYTE* payload, int format, int model) {
    const int c = info.channel;
    if (c >= channel_count) {
        return 1;
    }
    std::lock_guard<std::mutex> guard(lock_);
    slot& s = slots_[c];
    if (!s.selected) {
        return 1;
    }
    const BYTE kind = info.kind;
    const std::size_t length = info.size;
    if (length + frame_header_size > sample_.size() || (length > 0 && payload == nullptr)) {
        win::trace("live save: frame of channel %d skipped, %zu bytes\n", c + 1, length);
        return 1;
    }
    if (!s.open && kind != avi_backup::kind_key) {
        return 1;
    }

    // The frame header as the network SDK's frames carry it.
    _sZRV_FRAME_HEADER h{};
    h.channel = info.channel;
    h.stream_type = info.stream_type_again;
    h.payload_size = info.size;
    h.frame_kind = kind;
    h.resolution = static_cast<BYTE>(resolution_code(info.width, info.height, model, c));
    h.rate = info.rate;
    if (format == format_h264) {
        h.count_5ms = info.subsecond;
        h.gmt_time = info.gmt;
    } else {
        h.count_5ms = static_cast<BYTE>(info.time.subsecond);
        zuXTime t;
        t.setTimezone(info.time.timezone, info.time.dst);
        h.gmt_time = static_cast<DWORD>(t.toTime(info.time, 0));
    }
    h.reserved1 = info.time_ms_low;

    BYTE* sample = sample_.data();
    std::memset(sample, 0, length + frame_header_size);
    std::size_t sample_length = length;
    if (kind == avi_backup::kind_audio) {
        if (length > 0) {
            std::memcpy(sample, payload, length);
        }
    } else {
        std::memcpy(sample, &h, frame_header_size);
        if (length > 0) {
            std::memcpy(sample + frame_header_size, payload, length);
        }
        sample_length += frame_header_size;
    }

    if (!s.open) {
        if (!open_channel(s, c, h.resolution, format)) {
            return 1;
        }
        sample[avi_backup::flags_offset] = avi_backup::first_sample;
    } else if (kind != avi_backup::kind_audio) {
        sample[avi_backup::flags_offset] = 0;
    }

    // Time padding: one empty pair for every 36 ms since the channel's previous video frame.
    int padding = 0;
    if (is_video_kind(kind) && kind != avi_backup::kind_empty && length > 0) {
        const std::uint32_t t = (h.gmt_time * 200u + h.count_5ms) * 5u;
        if (s.last_frame_ms != 0) {
            const auto diff = static_cast<std::int32_t>(t - s.last_frame_ms);
            padding = std::max(0, static_cast<int>(diff / padding_period_ms));
        }
        s.last_frame_ms = t;
    }

    avi_writer& avi = *s.writer;
    if (kind == avi_backup::kind_empty) {
        avi_backup::write_samples(avi, kind, nullptr, 0, nullptr, 0, 0);
    } else if (length == 0) {
        // Nothing to store.
    } else if (kind == avi_backup::kind_key) {
        zuXTime t(static_cast<std::int32_t>(h.gmt_time), 0, 0);
        char text[aviBuilder::text_sample_size];
        const std::size_t n = avi_backup::overlay_text(text, c + 1, s.shown_width, s.shown_height, t);
        avi_backup::write_samples(avi, kind, sample, sample_length, text, n, padding);
    } else {
        avi_backup::write_samples(avi, kind, sample, sample_length, nullptr, 0, padding);
    }
    return 0;
}
