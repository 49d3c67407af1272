#pragma once
// The DDNS lookup server: answers a recorder's MAC address with its IPv4 address over the lookup
// protocol (request: length, 1, 0, 1, header check, enciphered 'A' + 6 MAC bytes, payload check;
// answer: length, enciphered 80-byte payload at offset 7, its check at offset 87). It keeps every
// request it received and can be told to answer wrongly.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

enum class ddns_fault {
    none,
    silent,       // read the request, answer nothing
    bad_check,    // the answer's check word is wrong
    bad_status,   // deciphered bytes 1 and 2 are not zero
    length_small, // L = 1
    length_long,  // L larger than the bytes sent
    select_second // the address is put in the second place (byte 43 = 1)
};

class ddns_server {
public:
    // The cipher key both ends share (the lookup's setting).
    explicit ddns_server(std::string key, std::string bind_address = "127.0.0.1");
    ~ddns_server();
    ddns_server(const ddns_server&) = delete;
    ddns_server& operator=(const ddns_server&) = delete;

    bool start(std::uint16_t port = 0);
    void stop();
    std::uint16_t port() const { return port_; }

    // MAC as 12 upper-case hexadecimal digits -> dotted IPv4 address.
    void add(const std::string& mac, const std::string& address);
    // Faults taken by the next requests in order.
    void push_fault(ddns_fault fault, int count = 1);
    std::vector<std::string> requests() const;

private:
    void run();
    std::string answer(const std::string& request);

    std::string key_;
    std::string bind_address_;
    std::uint16_t port_ = 0;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;

    mutable std::mutex lock_; // guards the members below
    std::map<std::string, std::string> table_;
    std::vector<ddns_fault> faults_;
    std::vector<std::string> requests_;
};

} // namespace sim
