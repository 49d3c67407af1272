#pragma once
// What the main dialog attaches to a wall tile; the wall only stores the pointer and reads the flags.

#include "win/windef.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace nZuLib::nZuDraw {

// A tile's text: written on the user-interface thread while the stream threads copy it for the
// tile's lines, so every read and write holds its lock and a reader always gets a whole copy.
class tile_text {
public:
    tile_text() = default;
    tile_text(const tile_text& other) : text_(other.get()) {}
    tile_text& operator=(const tile_text& other) {
        if (this != &other)
            set(other.get());
        return *this;
    }
    tile_text& operator=(std::u16string text) {
        set(std::move(text));
        return *this;
    }
    std::u16string get() const {
        std::lock_guard<std::mutex> hold(lock_);
        return text_;
    }
    void set(std::u16string text) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            text_.swap(text);
        }
        // the old text is freed here, outside the lock
    }
    friend bool operator==(const tile_text& t, std::u16string_view text) { return t.get() == text; }

private:
    mutable std::mutex lock_;
    std::u16string text_;
};

struct tile_info {
    int16_t dvr_key = -1; // recorder index in the group (its agent), -1 none
    int16_t channel = -1; // 0-based channel of that recorder, -1 none
    tile_text recorder_name;
    int16_t date_format[2] = {0, 0};
    // The marks the stream threads read and write while the user-interface thread sets them.
    std::atomic<int32_t> covert{0};
    std::atomic<int32_t> no_data{0};
    std::atomic<int32_t> video_end{0};
    std::atomic<int32_t> no_data_count{0};
    std::atomic<int32_t> alarm_mark{0};
    std::atomic<int32_t> relay_mark{0};
    uint8_t no_video_status = 0;
    tile_text camera_title;
};

} // namespace nZuLib::nZuDraw
