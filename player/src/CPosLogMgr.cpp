/*
 * Turns a text file of dated lines into entries sorted by local time and gives them to a caller's
 * list as a playing clock reaches them. load reads the bytes, parse_line checks a line and appends
 * an entry, and the sort at the end gives the order that collect_due counts on. The cursor says
 * how many entries have been handed out and the tick when the latest one was; clear and
 * reset_cursor put both back to 0. The lock is recursive because load holds it while it calls
 * clear and parse_line.
 */
#include "CPosLogMgr.h"

#include "win/strconv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr std::size_t max_date_token = 31;
constexpr std::size_t max_time_token = 31;
constexpr std::size_t max_number_token = 15;
constexpr std::size_t max_year_part = 15;
constexpr std::size_t max_part = 7;

// Gives at least one part, even for an empty string, and keeps empty parts: "a//b" split at '/' is
// "a", "" and "b". The parts are views into s and live no longer than its bytes.
std::vector<std::string_view> split(std::string_view s, char at) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(at, start);
        parts.push_back(
            s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Blank-separated tokens, empty ones dropped.
std::vector<std::string_view> tokens(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::string_view t : split(s, ' '))
        if (!t.empty())
            out.push_back(t);
    return out;
}

// As the C run time's integer conversion reads a token: leading digits, 0 without any.
long number_of(std::string_view s) {
    // strtol needs a terminated string, which a view is not, so the token is copied first.
    return std::strtol(std::string(s).c_str(), nullptr, 10);
}

bool leap(long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Seconds by the PC's local-time rules; false for a date or time that does not exist on a
// calendar (month 13, day 0, 25 o'clock).
bool local_seconds(long year, long month, long day, long hour, long minute, long second, std::int32_t& out) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1970 || year > 2037 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // mktime would turn 31 April into 1 May without complaint, so the day is checked against its
    // month before the call.
    if (day > days[month - 1] + (month == 2 && leap(year) ? 1 : 0))
        return false;
    std::tm tm{};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    tm.tm_isdst = -1; // the system decides daylight saving
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) || t < 0 || t > 0x7FFFFFFF)
        return false;
    out = static_cast<std::int32_t>(t);
    return true;
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

CPosLogMgr::CPosLogMgr(player_clock& clock) : m_clock(clock) {
    clear();
}

CPosLogMgr::~CPosLogMgr() {
    clear();
}

void CPosLogMgr::clear() {
    std::lock_guard lock(m_lock);
    m_entries.clear();
    m_cursor = 0;
    m_tick = 0;
}

// With the cursor at 0 the next collect_due hands out again what is due at its time. The tick of 0
// also makes that call empty the list when nothing is due and the clock stands at 11000 ms or
// more.
void CPosLogMgr::reset_cursor() {
    std::lock_guard lock(m_lock);
    m_cursor = 0;
    m_tick = 0;
}

std::size_t CPosLogMgr::size() const {
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

bool CPosLogMgr::loaded() const {
    std::lock_guard lock(m_lock);
    return m_loaded;
}

pos_entry CPosLogMgr::entry(std::size_t n) const {
    std::lock_guard lock(m_lock);
    return n < m_entries.size() ? m_entries[n] : pos_entry{};
}

bool CPosLogMgr::load(LPCWSTR path) {
    std::lock_guard lock(m_lock);
    clear();
    m_loaded = false;
    if (path == nullptr)
        return false;
    const std::string name = win::file_name_to_bytes(std::u16string_view(path, win::wcslen16(path)));
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(name.c_str(), "rb"));
    if (!f)
        return false;
    m_loaded = true;
    std::string line;
    for (int c = std::fgetc(f.get()); c != EOF; c = std::fgetc(f.get())) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            parse_line(line);
            line.clear();
            continue;
        }
        // A line keeps its first 255 bytes; the rest up to the line feed is dropped.
        if (line.size() < max_line)
            line.push_back(static_cast<char>(c));
    }
    // Shown in time order whatever the order of the file.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const pos_entry& a, const pos_entry& b) { return a.time < b.time; });
    return true;
}

// Wants year/month/day, hour:minute:second and a number as the first three tokens. Further tokens
// and further date or time parts are not checked, and a seconds part of "15.250" counts as 15. The
// entry's text is the line as a whole, date and time included.
bool CPosLogMgr::parse_line(std::string_view line) {
    if (line.find('/') == std::string_view::npos)
        return false;
    const std::vector<std::string_view> t = tokens(line);
    if (t.size() < 3 || t[0].size() > max_date_token || t[1].size() > max_time_token ||
        t[2].size() > max_number_token)
        return false;
    const std::vector<std::string_view> date = split(t[0], '/');
    const std::vector<std::string_view> time = split(t[1], ':');
    if (date.size() < 3 || time.size() < 3 || date[0].size() > max_year_part)
        return false;
    for (std::string_view p : {date[1], date[2], time[0], time[1], time[2]})
        if (p.size() > max_part)
            return false;
    pos_entry e{};
    if (!local_seconds(number_of(date[0]), number_of(date[1]), number_of(date[2]), number_of(time[0]),
                       number_of(time[1]), number_of(time[2]), e.time))
        return false;
    e.number = static_cast<std::int32_t>(number_of(t[2]));
    e.text = win::utf8_to_u16(line);
    if (e.text.size() > max_text)
        e.text.resize(max_text);
    // Parsing worked on locals alone; the lock guards the append. Under load this thread holds it
    // already.
    std::lock_guard lock(m_lock);
    m_entries.push_back(std::move(e));
    return true;
}

bool CPosLogMgr::collect_due(pos_list& list, int year, int month, int day, int hour, int minute, int second) {
    std::lock_guard lock(m_lock);
    if (!m_loaded || year <= 0)
        return false;
    std::int32_t t = 0;
    if (!local_seconds(year, month, day, hour, minute, second, t))
        return false;
    // Each line is handed out once: past the last entry nothing new comes until a jump resets the
    // cursor, and the lines shown still go 11 seconds after the last new one.
    for (std::size_t i = m_cursor; i < m_entries.size(); ++i) {
        if (m_entries[i].time > t)
            continue;
        list.push_back(m_entries[i]);
        // Sorted entries fall due front to back, so counting them also gives the index of the next
        // one: from cursor 2, with entries 2 and 3 due, it goes to 4.
        ++m_cursor;
        m_tick = m_clock.tick();
    }
    while (list.size() > max_shown)
        list.erase(list.begin());
    // Whole seconds are compared: 10999 ms gives 10 and keeps the list, 11000 ms gives 11 and
    // empties it.
    if ((m_clock.tick() - m_tick) / 1000 > clear_after_seconds)
        list.clear();
    return true;
}
