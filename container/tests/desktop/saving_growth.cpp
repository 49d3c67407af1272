/*
 * Samples the byte total of each series once a second and derives growth from differences between
 * samples. watch is what adds them; rate and watch_recovery address them by count, so successive
 * watches continue one list.
 */
#include "saving_growth.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace desktop_test {

saving_growth::saving_growth(std::string name,
                             std::vector<std::pair<std::string, std::function<std::uintmax_t()>>> series)
    : name_(std::move(name)), series_(std::move(series)), bytes_(series_.size()) {}

void saving_growth::watch(int seconds, const char* phase, const std::function<bool()>& enough) {
    const auto start = std::chrono::steady_clock::now();
    for (int s = 1; s <= seconds || (enough && !enough()); ++s) {
        // Deadlines count from the start, so time spent reading and printing does not add up into
        // drift.
        std::this_thread::sleep_until(start + std::chrono::seconds(s));
        std::string line;
        for (std::size_t i = 0; i < series_.size(); ++i) {
            std::vector<std::uintmax_t>& b = bytes_[i];
            b.push_back(series_[i].second());
            const std::size_t n = b.size();
            char figure[96];
            std::snprintf(figure, sizeof figure, "   %s %9ju bytes/s", series_[i].first.c_str(),
                          b[n - 1] - (n > 1 ? b[n - 2] : 0));
            line += figure;
        }
        std::printf("[ growth ] %s %3zu s %-8s%s\n", name_.c_str(), this->seconds(), phase, line.c_str());
        std::fflush(stdout);
    }
}

double saving_growth::rate(std::size_t end, std::size_t series) const {
    const std::vector<std::uintmax_t>& b = bytes_.at(series);
    // A window of 5 seconds needs 6 samples: end 6 subtracts the first from the sixth. Anything
    // shorter gives 0.
    if (end > b.size() || end <= rate_window)
        return 0;
    return static_cast<double>(b[end - 1] - b[end - 1 - rate_window]) / rate_window;
}

std::optional<int> saving_growth::watch_recovery(int seconds, const char* phase, double before, int limit) {
    const std::size_t from = this->seconds();
    std::optional<int> recovered;
    const auto recovered_yet = [&] {
        // Each call rescans from the first window, so the earliest recovery is reported even
        // though watch asks only after its minimum seconds. From 20 samples, the first window ends
        // at 25, making 5 the smallest answer.
        for (std::size_t end = from + rate_window; end <= this->seconds() && !recovered; ++end)
            if (rate(end) * 3 >= before)
                recovered = static_cast<int>(end - from);
        return recovered || this->seconds() >= from + static_cast<std::size_t>(limit);
    };
    watch(seconds, phase, recovered_yet);
    return recovered;
}

} // namespace desktop_test
