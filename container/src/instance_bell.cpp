#include "instance_bell.h"

#include "win/sync.h"
#include "win/trace.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char bell_byte = 'R';
constexpr char answer_byte = 'A';

// The socket's address in the private folder; false when the folder is not the user's own or the
// path does not fit.
bool bell_address(const std::string& name, sockaddr_un& address, std::string& path) {
    const std::string folder = win::named_object_folder();
    if (folder.empty())
        return false;
    path = folder + "/" + name + ".bell";
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits for `fd` to be ready for `events` until the deadline; false at the deadline or on an error.
bool wait_ready(int fd, short events, std::chrono::steady_clock::time_point until) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0)
            return (p.revents & events) != 0;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

struct instance_bell::watcher {
    QSocketNotifier notifier;
    watcher(int fd, instance_bell& bell) : notifier(fd, QSocketNotifier::Read) {
        QObject::connect(&notifier, &QSocketNotifier::activated, [&bell] { bell.answer(); });
    }
};

instance_bell::instance_bell(const std::string& name, std::function<void()> ring) : ring_(std::move(ring)) {
    sockaddr_un address{};
    if (!bell_address(name, address, path_))
        return;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0)
        return;
    // The caller holds the single-instance lock: a socket left there is an ended instance's.
    ::unlink(path_.c_str());
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0) {
        win::trace("Durvel: the instance's doorbell cannot listen (%s)", std::strerror(errno));
        ::close(fd_);
        fd_ = -1;
        return;
    }
    watch_ = std::make_unique<watcher>(fd_, *this);
}

instance_bell::~instance_bell() {
    watch_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

void instance_bell::answer() {
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return;
    // Only this user reaches the private folder; the ring is one byte, read with a short bound so that a
    // caller that connects and says nothing cannot hold the window.
    char got = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    if (wait_ready(peer, POLLIN, until) && ::recv(peer, &got, 1, MSG_DONTWAIT) == 1 && got == bell_byte) {
        if (ring_)
            ring_();
        [[maybe_unused]] const ssize_t sent = ::send(peer, &answer_byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(peer);
}

bool instance_bell::ring_running(const std::string& name, std::chrono::milliseconds wait) {
    sockaddr_un address{};
    std::string path;
    if (!bell_address(name, address, path))
        return false;
    const auto until = std::chrono::steady_clock::now() + wait;
    // The caller found the single-instance lock held: the instance that holds it may not listen yet (it
    // starts), or have its queue of callers full (its window does not answer). Either is waited out until
    // `wait` is over, never longer.
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            char got = 0;
            const bool answered = ::send(fd, &bell_byte, 1, MSG_NOSIGNAL) == 1 &&
                                  wait_ready(fd, POLLIN, until) && ::recv(fd, &got, 1, MSG_DONTWAIT) == 1 &&
                                  got == answer_byte;
            ::close(fd);
            return answered;
        }
        const int error = errno;
        ::close(fd);
        if ((error != EAGAIN && error != ENOENT && error != ECONNREFUSED && error != EINTR) ||
            std::chrono::steady_clock::now() >= until)
            return false;
        ::poll(nullptr, 0, 20);
    }
}
