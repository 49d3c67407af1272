#pragma once
// A recorder's name looked up within a request's deadline. The system's resolver cannot be
// interrupted, so a name is looked up on a thread of its own and the caller waits for it only until
// its deadline. A lookup still running then goes on, and a later wait for the same name waits for
// it instead of starting another: a hanging resolver holds one thread per name. The threads are
// joined when the library unloads.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tirvan {

// The IPv4 addresses of `host` in network byte order, as win::resolve_ipv4 answers them (dotted text
// needs no lookup); nothing when the deadline came first.
std::optional<std::vector<std::uint32_t>> resolve_by(const std::string& host,
                                                     std::chrono::steady_clock::time_point deadline);
// The same within `ms` milliseconds from now; no address when the name did not resolve in time.
std::vector<std::uint32_t> resolve_within(const std::string& host, int ms);

} // namespace tirvan
