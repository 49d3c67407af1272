#pragma once
// How a live saving's files grow while the person watches: the bytes they hold read each second (each
// second's growth printed as it is measured), the rate over a window of seconds, and how soon after a
// moment (a recorder going on, or coming back) they grow again at a third of the rate before.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace desktop_test {

class saving_growth {
public:
    // The window the rates are measured over, in seconds.
    static constexpr std::size_t rate_window = 5;

    // `series`: what is measured, each by a name and the bytes it holds now; the first one is judged.
    saving_growth(std::string name,
                  std::vector<std::pair<std::string, std::function<std::uintmax_t()>>> series);

    // Reads each second for at least `seconds`, and on until `enough` holds.
    void watch(int seconds, const char* phase, const std::function<bool()>& enough = {});
    // The seconds read so far.
    std::size_t seconds() const { return bytes_.empty() ? 0 : bytes_.front().size(); }
    // Bytes a second of a series over the window of seconds that ends at `end` (a count of seconds read).
    double rate(std::size_t end, std::size_t series = 0) const;
    double last_rate(std::size_t series = 0) const { return rate(seconds(), series); }
    // Watches for at least `seconds` from now, and on until the first series grows at a third of `before`
    // again or `limit` seconds have passed: how many seconds from now that took, none when it did not.
    std::optional<int> watch_recovery(int seconds, const char* phase, double before, int limit);

private:
    std::string name_;
    std::vector<std::pair<std::string, std::function<std::uintmax_t()>>> series_;
    std::vector<std::vector<std::uintmax_t>> bytes_; // per series, one a second
};

} // namespace desktop_test
