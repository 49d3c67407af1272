#pragma once
// How much slower than idle this machine runs now, asked of the machine: the processes ready to run (the
// last minute's load) over the processors this process may use, and 1 on an idle machine. A bound of how
// soon a person is told something, or a file is done, holds at an idle machine's pace; on a busy one every
// process waits its turn, and such a bound is stretched by this, up to a most that still tells the fault
// apart (below a recorder's time-out, which a program that waits on its recorder would stand).

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace test_support {

inline double machine_pace() {
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    int processors = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        processors = std::max(1, CPU_COUNT(&set));
    return std::max(1.0, load / processors);
}

// `limit` at this machine's pace now, never beyond `most`.
inline std::chrono::milliseconds paced(std::chrono::milliseconds limit, std::chrono::milliseconds most) {
    const auto stretched = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double, std::milli>(limit) * machine_pace());
    return std::max(limit, std::min(stretched, most));
}

} // namespace test_support
