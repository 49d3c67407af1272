#pragma once
// A TCP socket bound to an address of the simulator's listeners.

#include <cstdint>
#include <string>

namespace sim {

// Binds a TCP socket to address:port (0 lets the system pick) and, when `listening`, listens.
// Returns the descriptor and sets port to the bound one; -1 on failure, with errno saying why.
int listen_tcp(const std::string& address, std::uint16_t& port, bool listening = true);

// Waits for the next client of a listening socket: its descriptor, or -1 once wake_fd is readable
// (the server is stopping) or the wait fails.
int accept_client(int listen_fd, int wake_fd);

} // namespace sim
