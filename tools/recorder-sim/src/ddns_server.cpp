/*
 * Answers encrypted lookups of a MAC address with the IPv4 address stored for it, over TCP and on
 * a thread of its own. The thread cuts a client's byte stream into requests by their length word;
 * each is then decrypted, looked up and answered with an encrypted, checksummed reply, bent by the
 * next queued fault if there is one. Table, faults and recorded requests are shared with the
 * callers under lock_. A pipe gets the thread out of its waits when the server stops.
 */
#include "sim/ddns_server.h"

#include "cobrix.h"
#include "sim/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// Overwrites two bytes the string already has, high byte first; at + 1 must lie inside it.
void put16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

unsigned crc(const std::string& s, std::size_t from, std::size_t n) {
    return makeCRC16(reinterpret_cast<const unsigned char*>(s.data() + from), static_cast<int>(n));
}

} // namespace

ddns_server::ddns_server(std::string key, std::string bind_address)
    : key_(std::move(key)), bind_address_(std::move(bind_address)) {}

ddns_server::~ddns_server() {
    stop();
}

// After a false, a socket that was opened stays in its member until stop or the destructor closes
// it.
bool ddns_server::start(std::uint16_t port) {
    port_ = port;
    listen_fd_ = listen_tcp(bind_address_, port_);
    if (listen_fd_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

// The order matters: the byte wakes the thread, the join waits for it, and then the descriptors
// are closed, since the thread polls them until it ends. Setting them to -1 leaves nothing to do
// for a second call, such as the destructor's.
void ddns_server::stop() {
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (int* f : {&listen_fd_, &wake_[0], &wake_[1]}) {
        if (*f >= 0) {
            ::close(*f);
            *f = -1;
        }
    }
}

// The key must be twelve upper-case hex digits without separators, such as 001122AABBCC, because
// that is how a lookup spells it.
void ddns_server::add(const std::string& mac, const std::string& address) {
    std::lock_guard<std::mutex> hold(lock_);
    table_[mac] = address;
}

// Requests use up the faults in the order pushed, one apiece. A pushed none takes a turn too,
// which lets a request through before a later fault.
void ddns_server::push_fault(ddns_fault fault, int count) {
    std::lock_guard<std::mutex> hold(lock_);
    for (int i = 0; i < count; ++i) {
        faults_.push_back(fault);
    }
}

std::vector<std::string> ddns_server::requests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

// One client at a time: the lookup opens a connection, sends one request a round and closes.
void ddns_server::run() {
    while (true) {
        int fd = accept_client(listen_fd_, wake_[0]);
        if (fd < 0) {
            return;
        }
        std::string buffer;
        while (true) {
            pollfd q[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            ::poll(q, 2, -1);
            if (q[1].revents) {
                ::close(fd);
                return;
            }
            char chunk[2048];
            ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                break;
            }
            // TCP may split a request or join several, so the bytes gather here and an unfinished
            // rest waits for the next receive.
            buffer.append(chunk, static_cast<std::size_t>(n));
            // A request is complete once its length word's bytes are in.
            while (buffer.size() >= 2) {
                // The length word leaves out the seven header bytes, itself among them: a length
                // of 18 makes a request of 25 bytes, 16 of them encrypted and the last two a
                // checksum.
                std::size_t total =
                    ((static_cast<unsigned char>(buffer[0]) << 8) | static_cast<unsigned char>(buffer[1])) +
                    7;
                if (buffer.size() < total) {
                    break;
                }
                std::string request = buffer.substr(0, total);
                buffer.erase(0, total);
                std::string reply = answer(request);
                if (!reply.empty()) {
                    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
            }
        }
        ::close(fd);
    }
}

std::string ddns_server::answer(const std::string& request) {
    ddns_fault fault = ddns_fault::none;
    std::string address;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Recorded before any check, so requests() also shows those that get no answer, and these
        // use up a fault as well.
        requests_.push_back(request);
        if (!faults_.empty()) {
            fault = faults_.front();
            faults_.erase(faults_.begin());
        }
    }
    if (fault == ddns_fault::silent || request.size() < 9) {
        return {};
    }
    setCryptKey(reinterpret_cast<const unsigned char*>(key_.data()), static_cast<int>(key_.size()));
    const std::size_t n = request.size() - 9;
    unsigned char plain[1024] = {};
    int plain_len = sizeof(plain);
    int in_len = static_cast<int>(n);
    // A lookup decrypts to exactly seven bytes, an 'A' and the six of the MAC; anything else gets
    // no reply.
    if (decodeCrypt(plain, &plain_len, reinterpret_cast<const unsigned char*>(request.data() + 7), &in_len) !=
            0 ||
        plain_len != 7 || plain[0] != 'A') {
        return {};
    }
    char mac[13];
    std::snprintf(mac, sizeof(mac), "%02X%02X%02X%02X%02X%02X", plain[1], plain[2], plain[3], plain[4],
                  plain[5], plain[6]);
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = table_.find(mac);
        if (it == table_.end()) {
            return {};
        }
        address = it->second;
    }
    unsigned a[4] = {};
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) != 4) {
        return {};
    }
    unsigned char body[80] = {};
    body[0] = 'a';
    if (fault == ddns_fault::bad_status) {
        body[1] = 1;
    }
    // Byte 43 tells which of two address places counts: 0 for the one at 44, 1 for the one at 48.
    // With select_second the place at 44 stays zero, so a client that ignores the selector reads
    // 0.0.0.0.
    const std::size_t place = fault == ddns_fault::select_second ? 48 : 44;
    body[43] = fault == ddns_fault::select_second ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        body[place + static_cast<std::size_t>(i)] = static_cast<unsigned char>(a[i]);
    }
    unsigned char cipher[1024] = {};
    int cipher_len = sizeof(cipher);
    int body_len = sizeof(body);
    if (encodeCrypt(cipher, &cipher_len, body, &body_len) != 0) {
        return {};
    }
    std::string reply(7 + static_cast<std::size_t>(cipher_len) + 2, '\0');
    std::memcpy(reply.data() + 7, cipher, static_cast<std::size_t>(cipher_len));
    unsigned length = static_cast<unsigned>(cipher_len) + 2;
    // These faults change the length word alone; the bytes that follow it stay the same.
    if (fault == ddns_fault::length_small) {
        length = 1;
    } else if (fault == ddns_fault::length_long) {
        length = 200;
    }
    put16(reply, 0, length);
    reply[2] = 1;
    reply[4] = 1;
    // The checksum covers the encrypted bytes, not the header. Flipping fixed bits in it
    // guarantees a value other than the right one.
    unsigned check = crc(reply, 7, static_cast<std::size_t>(cipher_len));
    put16(reply, 7 + static_cast<std::size_t>(cipher_len),
          fault == ddns_fault::bad_check ? check ^ 0x5A5A : check);
    return reply;
}

} // namespace sim
