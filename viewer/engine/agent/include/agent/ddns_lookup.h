#pragma once
// The DDNS lookup of a recorder's IPv4 address by its MAC address: the request the agent sends
// and the checks of the server's answer. The socket work stays with the agent.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ddns {

// Value of `count` hexadecimal characters, scanned from the last one back; the first other
// character ends the scan with the value so far.
int hex_to_int(const char* text, int count);
// The request bytes for a MAC text (12 hexadecimal digits); empty when the cipher fails.
std::string build_request(std::string_view mac_text);
// The dotted address of an answer as received, or nullopt when it fails a check.
std::optional<std::string> parse_answer(std::string_view received);

constexpr std::size_t max_answer = 1024;

} // namespace ddns
