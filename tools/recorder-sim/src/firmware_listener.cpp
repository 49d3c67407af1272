/*
 * Plays the receiving end of a firmware upgrade over TCP. Its thread takes one connection after
 * another, gives each the next queued fault and walks it through a fixed exchange: command word,
 * handshake answer, length word, its echo, the payload, then one or two closing words. The longer
 * waits also watch the wake pipe, so that stopping does not hang on a silent client. Jobs,
 * counters and faults are shared under lock_, so a caller can look at an upgrade while it runs.
 */
#include "sim/firmware_listener.h"

#include "firmware/fw_protocol.h"
#include "sim/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace sim {

namespace {

constexpr std::uint32_t garbage_word = 0x12345678;
// A small receive window, so that a client that keeps sending to a reader that stopped fills it soon.
constexpr int receive_buffer = 16 * 1024;

} // namespace

firmware_listener::firmware_listener(firmware_options options) : options_(std::move(options)) {}

firmware_listener::~firmware_listener() {
    stop();
}

bool firmware_listener::start(std::uint16_t port) {
    port_ = port;
    listen_fd_ = listen_tcp(options_.bind_address, port_, !options_.refuse);
    if (listen_fd_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0)
        return false;
    // With refuse set no thread runs, so no connection is accepted or counted.
    if (!options_.refuse) {
        // Accepted connections take the listening socket's buffer size.
        ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        thread_ = std::thread([this] { run(); });
    }
    return true;
}

// Wakes the thread, waits for its end and then closes, because the thread polls these descriptors
// up to its last step.
void firmware_listener::stop() {
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
    if (thread_.joinable())
        thread_.join();
    for (int* f : {&listen_fd_, &wake_[0], &wake_[1], &release_[0], &release_[1]}) {
        if (*f >= 0) {
            ::close(*f);
            *f = -1;
        }
    }
}

// Connections take the faults in the order pushed, one apiece. To leave the first connection whole
// and hit the second, push none before the fault.
void firmware_listener::push_fault(fw_fault fault) {
    std::lock_guard<std::mutex> hold(lock_);
    faults_.push_back(fault);
}

void firmware_listener::release_second_acks() {
    // The byte stays in the pipe: every hold from now on ends at once.
    if (release_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(release_[1], &c, 1);
    }
}

// True while the second answer is being held back, so a caller can wait for that point before it
// releases the answer.
bool firmware_listener::holding() const {
    std::lock_guard<std::mutex> hold(lock_);
    return holding_;
}

std::vector<fw_job> firmware_listener::jobs() const {
    std::lock_guard<std::mutex> hold(lock_);
    return jobs_;
}

int firmware_listener::connections() const {
    std::lock_guard<std::mutex> hold(lock_);
    return connections_;
}

// One connection at a time: an upgrade runs its two jobs one after the other.
void firmware_listener::run() {
    while (true) {
        const int fd = accept_client(listen_fd_, wake_[0]);
        if (fd < 0)
            return;
        fw_fault fault = fw_fault::none;
        {
            // The fault is taken on accept, before any byte arrives, so a client that connects and
            // closes at once uses one up.
            std::lock_guard<std::mutex> hold(lock_);
            ++connections_;
            if (!faults_.empty()) {
                fault = faults_.front();
                faults_.pop_front();
            }
        }
        serve(fd, fault);
        ::close(fd);
    }
}

// Each return makes run close the connection, which is how the client learns that an exchange was
// broken off.
void firmware_listener::serve(int fd, fw_fault fault) {
    const bool split = fault == fw_fault::split_segments;
    if (split) {
        // Without this the kernel may join the single bytes into one segment again.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    std::uint32_t wire = 0;
    if (!read_exact(fd, &wire, 4))
        return;
    // Entered as soon as the command is known, so a job broken off in the handshake still shows
    // up, with length 0 and no payload. It is kept by index because a later push may move the
    // entries.
    const std::size_t index = [&] {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back({ntohl(wire), 0, {}});
        return jobs_.size() - 1;
    }();
    const std::uint32_t command = ntohl(wire);
    // Two of the answer's four bytes, then the close.
    if (fault == fw_fault::short_handshake) {
        const std::uint32_t answer = htonl(fw::handshake_answer(command));
        [[maybe_unused]] auto n = ::send(fd, &answer, 2, MSG_NOSIGNAL);
        return;
    }
    // The wrong answer is the one that would fit a command with its lowest bit flipped.
    const std::uint32_t check =
        fw::handshake_answer(fault == fw_fault::wrong_handshake ? command ^ 0x0001u : command);
    if (!write_word(fd, check, split) || !read_exact(fd, &wire, 4))
        return;
    const std::uint32_t length = ntohl(wire);
    {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_[index].length = length;
    }
    // Just the echo is off, 1001 for a length of 1000; the reading below keeps to the length the
    // client sent.
    if (!write_word(fd, fault == fw_fault::wrong_length ? length + 1 : length, split))
        return;
    // With the payload left unread, the small receive buffer fills and the client's sending stalls
    // until it gives up or the listener stops.
    if (fault == fw_fault::stop_reading) {
        hold(fd);
        return;
    }
    // The payload, kept as it arrives.
    std::string chunk(64 * 1024, '\0');
    // Each piece is added as soon as it is complete, so jobs() shows how far a transfer came. A
    // length of 150000 is read as 65536, 65536 and 18928 bytes; a client that leaves after 100000
    // has 65536 on record.
    for (std::uint32_t done = 0; done < length;) {
        const std::size_t n = std::min<std::size_t>(chunk.size(), length - done);
        if (!read_exact(fd, chunk.data(), n))
            return;
        done += static_cast<std::uint32_t>(n);
        std::lock_guard<std::mutex> hold(lock_);
        jobs_[index].payload.append(chunk.data(), n);
    }
    if (fault == fw_fault::close_before_answers)
        return;
    // An image gets two closing words, one on receipt and one after the flash is written; any
    // other command gets a single one.
    if (command != fw::cmd_image) {
        write_word(fd, fault == fw_fault::version_error ? fw::error : fw::ack, split);
        return;
    }
    const std::uint32_t first = fault == fw_fault::first_error     ? fw::error
                                : fault == fw_fault::first_garbage ? garbage_word
                                                                   : fw::ack;
    if (!write_word(fd, first, split))
        return;
    if (fault == fw_fault::silent_after_first) {
        hold(fd);
        return;
    }
    if (!write_flash())
        return;
    if (options_.hold_second_ack && !hold_until_released(fd))
        return;
    const std::uint32_t second = fault == fw_fault::second_error     ? fw::error
                                 : fault == fw_fault::second_garbage ? garbage_word
                                                                     : fw::ack;
    write_word(fd, second, split);
}

bool firmware_listener::write_flash() {
    // A recorder writes its flash to the end whatever its client does; only the listener's stop ends it.
    using clock = std::chrono::steady_clock;
    // The end is fixed once, so waiting in slices does not add to the delay: 2500 ms is waited as
    // about 1000, 1000 and 500.
    const clock::time_point done = clock::now() + std::chrono::milliseconds(options_.write_delay_ms);
    for (clock::time_point now = clock::now(); now < done; now = clock::now()) {
        // Rounded up, since a last fraction of a millisecond rounded down would make poll return
        // at once and the loop spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(done - now).count();
        pollfd w{wake_[0], POLLIN, 0};
        if (::poll(&w, 1, static_cast<int>(std::min<long long>(left, 1000))) > 0)
            return false;
    }
    return true;
}

// Keeps the connection open without reading. It polls for the client's hang-up and not for input,
// because unread payload would make a poll for input return at once.
void firmware_listener::hold(int fd) {
    while (true) {
        pollfd p[2] = {{fd, POLLRDHUP, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (p[1].revents || (p[0].revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return;
    }
}

// True when the release came; a client that left or a stop gives false, and then no second word is
// sent. The release is looked at first, so it wins when several happen together. The lock is
// dropped during the wait, or holding() would block.
bool firmware_listener::hold_until_released(int fd) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        holding_ = true;
    }
    bool released = false;
    while (true) {
        pollfd p[3] = {{release_[0], POLLIN, 0}, {fd, POLLRDHUP, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 3, -1) < 0 && errno != EINTR)
            break;
        if (p[0].revents) {
            released = true;
            break;
        }
        if (p[2].revents || (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR)))
            break;
    }
    std::lock_guard<std::mutex> hold(lock_);
    holding_ = false;
    return released;
}

// Gathers exactly n bytes over as many receives as it takes; an end of stream before that gives
// false. The wake pipe is looked at before the data, so a client that keeps sending cannot put off
// a stop.
bool firmware_listener::read_exact(int fd, void* data, std::size_t n) {
    auto* p = static_cast<char*>(data);
    while (n > 0) {
        pollfd q[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(q, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (q[1].revents)
            return false;
        const ssize_t got = ::recv(fd, p, n, 0);
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool firmware_listener::write_word(int fd, std::uint32_t value, bool split) {
    const std::uint32_t wire = htonl(value);
    const auto* bytes = reinterpret_cast<const char*>(&wire);
    if (!split)
        return ::send(fd, bytes, 4, MSG_NOSIGNAL) == 4;
    // One segment per byte: the client must gather the word.
    for (int i = 0; i < 4; ++i) {
        if (::send(fd, bytes + i, 1, MSG_NOSIGNAL) != 1)
            return false;
        // A pause of up to 5 ms between bytes, cut short once a stop is asked for.
        pollfd w{wake_[0], POLLIN, 0};
        ::poll(&w, 1, 5);
    }
    return true;
}

} // namespace sim
