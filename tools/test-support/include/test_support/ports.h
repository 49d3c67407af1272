#pragma once
// Loopback ports for network tests: one nobody listens on, of the system's choice.

namespace test_support {

// A loopback port that nothing listens on now (bound by the system's choice and closed again), so a
// connect to it is refused until someone takes it; 0 when the system gave none.
int free_port();

} // namespace test_support
