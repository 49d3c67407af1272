#pragma once
// Whether a thread of this process is asleep in the kernel (waiting on a lock, an event, a join or a
// timed pause), for tests that show a call blocks: they wait, bounded, until the calling thread is
// asleep inside the call, check that the call has not returned, then release it.

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace test_support {

inline pid_t this_thread_tid() {
    return ::gettid();
}

// True when thread `tid` of this process is in the sleeping state ('S' or 'D' in its stat line).
inline bool thread_asleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The state follows the command name, which is in parentheses and may hold spaces.
    const std::string::size_type close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return false;
    const char state = line[close + 2];
    return state == 'S' || state == 'D';
}

} // namespace test_support
