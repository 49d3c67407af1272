#pragma once
// The words of the firmware upgrade's TCP exchange, shared by the viewer and the simulated
// recorder. A recorder's own firmware expects its maker's values here; these are this suite's,
// so the upgrade reaches the simulated recorder and no real one until they are replaced.
//
// One job per connection, every word 4 bytes in network order: the client sends the command word,
// the recorder answers fw_handshake_answer(command); the client sends the payload length, the
// recorder echoes it; the client sends the payload; the recorder answers fw_ack (version job), or
// fw_ack when it starts writing and fw_ack again when done (image job). fw_error refuses a version.

#include <cstdint>

namespace fw {

constexpr std::uint32_t cmd_version = 0x44564601; // the version word follows
constexpr std::uint32_t cmd_image = 0x44564602;   // the whole image file follows
constexpr std::uint32_t handshake_constant = 0x5AA50000;
constexpr std::uint32_t ack = 0x00AC0001;
constexpr std::uint32_t error = 0x00EE0001;

// The recorder's answer to a command word: its low half plus the constant, modulo 2^32.
constexpr std::uint32_t handshake_answer(std::uint32_t command) {
    return (command & 0xFFFFu) + handshake_constant;
}

} // namespace fw
