#pragma once
// A TCP socket bound to an address of the simulator's listeners.

#include <cstdint>
#include <string>

namespace sim {

// Binds a TCP socket to address:port (0 lets the system pick) and, when `listening`, listens.
// Returns the descriptor and sets port to the bound one; -1 on failure.
int listen_tcp(const std::string& address, std::uint16_t& port, bool listening = true);

} // namespace sim
