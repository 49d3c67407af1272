#pragma once
// The point-of-sale text beside a backup file: one line per sale with its date and time. The
// manager reads the file, then hands the video window the lines whose time the picture has reached.

#include "player_clock.h"
#include "win/windef.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct pos_entry {
    std::int32_t time;   // seconds by the PC's local-time rules
    std::int32_t number; // the camera the line belongs to
    std::u16string text; // the whole line
};

// The lines a video window shows (copies of entries).
using pos_list = std::vector<pos_entry>;

class CPosLogMgr {
public:
    static constexpr std::size_t max_line = 255;
    static constexpr std::size_t max_text = 259; // characters, without the terminator
    static constexpr std::size_t max_shown = 15;
    static constexpr DWORD clear_after_seconds = 10; // the list goes once more than this passed

    explicit CPosLogMgr(player_clock& clock = system_player_clock());
    virtual ~CPosLogMgr();
    CPosLogMgr(const CPosLogMgr&) = delete;
    CPosLogMgr& operator=(const CPosLogMgr&) = delete;

    void clear();
    void reset_cursor();
    bool load(LPCWSTR path);
    bool parse_line(std::string_view line);
    bool collect_due(pos_list& list, int year, int month, int day, int hour, int minute, int second);

    std::size_t size() const;
    bool loaded() const;
    pos_entry entry(std::size_t n) const;

private:
    player_clock& m_clock;
    mutable std::recursive_mutex m_lock; // every operation; load takes it again per line
    std::vector<pos_entry> m_entries;
    std::size_t m_cursor = 0;
    DWORD m_tick = 0;
    bool m_loaded = false;
};
