#pragma once
// Every name the suite looks up goes through here: within a deadline, and ended at once by a stop. The
// system's resolver cannot be interrupted, so a name is looked up on a thread of the lookups' own that
// keeps what it needs, and the caller waits for it only until its deadline or its stop. A lookup given
// up goes on by itself; a later one of the same name waits for it instead of starting another, so a
// hanging resolver holds one thread per name, never a caller. Those threads are the lookups' own, not
// their callers': each is joined as soon as a later lookup finds it ended, and at the process's end
// every one that ended; one the name service still holds then is not waited for, so the end stays
// bounded.
//
// Waiting for an answer is a wait on a peer (the name service): never on the thread of a person's
// window (win/wait_check.h).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win {

// The IPv4 addresses of `host` in network byte order, as resolve_ipv4 (win/winsock.h) answers them:
// dotted text needs no lookup, a name that does not resolve has none. Nothing when the deadline came
// first, or `stop` (when given) or a stop of the calling thread (lookup_stop) was set meanwhile.
std::optional<std::vector<std::uint32_t>> lookup_ipv4(const std::string& host,
                                                      std::chrono::steady_clock::time_point deadline,
                                                      const std::atomic<bool>* stop = nullptr);
// The same within `ms` milliseconds from now, no address for a name not resolved in time.
std::vector<std::uint32_t> lookup_ipv4_within(const std::string& host, int ms,
                                              const std::atomic<bool>* stop = nullptr);

// While it lives, every lookup of the thread that made it ends as soon as `stop` is set: a worker's stop
// reaches the lookups of the code it runs. Scopes nest (each one's stop counts); made and ended on one
// thread.
class [[nodiscard]] lookup_stop {
public:
    explicit lookup_stop(const std::atomic<bool>& stop);
    ~lookup_stop();
    lookup_stop(const lookup_stop&) = delete;
    lookup_stop& operator=(const lookup_stop&) = delete;

private:
    friend bool lookups_stopped(const std::atomic<bool>* stop);
    const std::atomic<bool>& stop_;
    const lookup_stop* outer_;
};

// Whether `stop` (when given) or a stop of the calling thread's lookup_stop scopes is set.
bool lookups_stopped(const std::atomic<bool>* stop = nullptr);

} // namespace win
