#include "dvrsession.h"

#include "http_cancel.h"
#include "http_reply.h"
#include "win/name_lookup.h"
#include "tirvan_settings.h"

#include "win/wait_check.h"
#include "win/winsock.h"

#include <openssl/evp.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Closes the socket on every path out of a request.
class socket_holder {
public:
    explicit socket_holder(SOCKET s) : s_(s) {}
    ~socket_holder() {
        if (s_ != INVALID_SOCKET) {
            closesocket(s_);
        }
    }
    socket_holder(const socket_holder&) = delete;
    socket_holder& operator=(const socket_holder&) = delete;
    SOCKET get() const { return s_; }

private:
    SOCKET s_;
};

std::string base64(const std::string& text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX / 2)) {
        return {};
    }
    std::vector<unsigned char> out(4 * ((text.size() + 2) / 3) + 1);
    int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The server name a URL "http://" + host + path gives: the host text without port or path.
std::string server_name(const std::string& host) {
    return host.substr(0, host.find_first_of(":/?#"));
}

using request_clock = std::chrono::steady_clock;

// What a reply's buffer holds at first.
constexpr std::size_t first_reply_room = 16 * 1024;

// Milliseconds left to the deadline, at most `cap` and at least 0.
int left_ms(request_clock::time_point deadline, int cap) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - request_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::max(cap, 0)));
}

// Waits until the socket is ready for `events`: false after timeout_ms or when the wait fails.
bool wait_for(SOCKET s, short events, int timeout_ms) {
    pollfd p{s, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// Waits until the socket has bytes to read (or is closed or shut down): false after timeout_ms.
bool wait_readable(SOCKET s, int timeout_ms) {
    return wait_for(s, POLLIN, timeout_ms);
}

// Waits until a non-blocking connect has completed; false on time-out or failure.
bool wait_connected(SOCKET s, int timeout_ms) {
    if (!wait_for(s, POLLOUT, timeout_ms)) {
        return false;
    }
    // Writable also means "failed": the pending error tells which.
    int err = 0;
    socklen_t len = sizeof(err);
    return ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
}

} // namespace

std::string dvrsession::buildRequest(const std::string& host, const std::string& user,
                                     const std::string& password, const std::string& path, int method,
                                     const std::string& body) {
    std::string auth = base64(user + ":" + password);
    std::string req;
    if (method == HTTP_POST) {
        req = "POST " + path + " HTTP/1.1\r\n";
        req += "Host: " + server_name(host) + "\r\n";
        req += "Content-type: application/x-www-form-urlencoded\r\n";
        req += "Cache-Control: no-cache\r\n";
        req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        req += "Authorization: Basic " + auth + "\r\n\r\n";
        req += body;
    } else {
        req = "GET " + path + " HTTP/1.1\r\n";
        req += "Host: " + server_name(host) + "\r\n";
        req += "Authorization: Basic " + auth + "\r\n\r\n";
    }
    return req;
}

int dvrsession::httpRequest(const std::string& host, int port, const std::string& user,
                            const std::string& password, const std::string& path, int method,
                            const std::string& body, std::string& reply, http_cancel* cancel) {
    const win::peer_wait waiting("an HTTP request to a recorder");
    reply.clear();
    if (method != HTTP_POST && method != HTTP_GET) {
        return 1;
    }
    const tirvan::settings cfg = tirvan::get_settings();
    // The whole exchange ends by this time, from the lookup of the recorder's name on, however long
    // the resolver takes and however the recorder doles out its bytes.
    const auto deadline = request_clock::now() + std::chrono::milliseconds(std::max(cfg.http_request_ms, 0));
    const std::optional<std::vector<std::uint32_t>> addresses = win::lookup_ipv4(host, deadline);
    if (!addresses || addresses->empty()) {
        return -2;
    }
    const std::string text = buildRequest(host, user, password, path, method, body);

    socket_holder sock(::socket(AF_INET, SOCK_STREAM, 0));
    if (sock.get() == INVALID_SOCKET) {
        return TIRVAN_ERR_HTTP_CONNECT;
    }
    // A poll thread's requests end as soon as its session closes, any session's when it is
    // disconnected.
    http_cancel::attachment attached(sock.get(), cancel);
    if (attached.cancelled()) {
        return TIRVAN_ERR_HTTP_CONNECT;
    }
    u_long on = 1;
    if (ioctlsocket(sock.get(), FIONBIO, &on) != 0) {
        return 1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addresses->front();
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK ||
            !wait_connected(sock.get(), left_ms(deadline, cfg.http_connect_timeout_ms))) {
            return TIRVAN_ERR_HTTP_CONNECT;
        }
    }
    u_long off = 0;
    DWORD timeout = static_cast<DWORD>(std::max(left_ms(deadline, cfg.http_reply_timeout_ms), 1));
    if (ioctlsocket(sock.get(), FIONBIO, &off) != 0 ||
        setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof(timeout)) != 0 ||
        setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
                   sizeof(timeout)) != 0) {
        return 1;
    }

    // A short send would leave a cut request on the wire: send until all of it is taken.
    std::size_t sent = 0;
    while (sent < text.size()) {
        std::size_t chunk = std::min<std::size_t>(text.size() - sent, INT_MAX);
        int n = send(sock.get(), text.data() + sent, static_cast<int>(chunk), 0);
        if (n <= 0) {
            return TIRVAN_ERR_HTTP_CONNECT;
        }
        sent += static_cast<std::size_t>(n);
    }

    // Read until the reply is whole (its length met, its last chunk, the peer's close, or the quiet
    // after a whole reply without a length), the buffer is full, or time is up: each wait for more
    // lasts the receive time-out at most, all of them together end at the deadline.
    const std::size_t cap = cfg.http_reply_size > 1 ? cfg.http_reply_size - 1 : 1;
    // The buffer grows with the reply: most replies are short. A line longer than any value read from
    // it (a camera title of a million characters) is cut as it comes, so the lines after it still fit.
    std::string buf(std::min(cap, first_reply_room), '\0');
    std::size_t got = 0;
    tirvan::body_lines lines(std::max<std::size_t>(cfg.http_line_size, 1));
    bool complete = false;
    tirvan::reply_end progress = tirvan::reply_end::more;
    while (got < cap) {
        if (got == buf.size())
            buf.resize(std::min(cap, buf.size() * 2));
        const bool quiet = progress == tirvan::reply_end::quiet_enough;
        const int wait = left_ms(deadline, quiet ? std::min(cfg.http_quiet_ms, cfg.http_reply_timeout_ms)
                                                 : cfg.http_reply_timeout_ms);
        if (!wait_readable(sock.get(), wait)) {
            complete = quiet; // nothing followed a reply that looked whole
            break;
        }
        // Readable: this receive does not wait (the receive time-out bounds it in any case).
        int n = recv(sock.get(), buf.data() + got,
                     static_cast<int>(std::min<std::size_t>(buf.size() - got, INT_MAX)), 0);
        if (n < 0) {
            break;
        }
        if (n == 0) {
            // A close before the announced length or the last chunk cuts the reply.
            complete = tirvan::whole_at_close(std::string_view(buf.data(), got), lines.dropped());
            break;
        }
        got = lines.take(buf.data(), got, got + static_cast<std::size_t>(n));
        progress = tirvan::reply_progress(std::string_view(buf.data(), got), lines.dropped());
        if (progress == tirvan::reply_end::complete || progress == tirvan::reply_end::unusable) {
            complete = progress == tirvan::reply_end::complete;
            break;
        }
    }
    if (got == cap) {
        complete = true; // a reply longer than the buffer is kept cut to it
    }
    if (got == 0 || !complete) {
        return TIRVAN_ERR_HTTP_NO_REPLY;
    }
    if (attached.cancelled()) {
        return TIRVAN_ERR_HTTP_CONNECT; // what arrived may be cut by the shutdown
    }
    buf.resize(got);
    reply = tirvan::reply_text(buf);
    return 0;
}

int dvrsession::getReplyValue(std::string_view reply, std::string_view key, char* dest, std::size_t destSize,
                              int* length) {
    if (reply.empty() || key.empty() || key.back() != '=') {
        return -1;
    }
    // The key counts only at the start of a line, so one key never matches inside another.
    std::size_t pos = 0;
    for (;;) {
        pos = reply.find(key, pos);
        if (pos == std::string_view::npos) {
            return -1;
        }
        if (pos == 0 || reply[pos - 1] == '\n' || reply[pos - 1] == '\r') {
            break;
        }
        ++pos;
    }
    std::size_t value_start = pos + key.size();
    std::size_t value_end = reply.find("\r\n", value_start);
    if (value_end == std::string_view::npos) {
        return -1;
    }
    std::size_t n = value_end - value_start;
    if (dest != nullptr && destSize > 0) {
        n = std::min(n, destSize - 1);
        std::memcpy(dest, reply.data() + value_start, n);
        dest[n] = '\0';
    } else {
        n = 0;
    }
    if (length != nullptr) {
        *length = static_cast<int>(n);
    }
    return static_cast<int>(n);
}

std::string dvrsession::replyText(std::string_view reply, std::string_view key) {
    char value[4096];
    if (getReplyValue(reply, key, value, sizeof(value), nullptr) < 0) {
        return {};
    }
    return value;
}

std::int32_t dvrsession::replyInt(std::string_view reply, std::string_view key) {
    std::string text = replyText(reply, key);
    errno = 0;
    char* stop = nullptr;
    long long v = std::strtoll(text.c_str(), &stop, 10);
    if (stop == text.c_str() || errno == ERANGE) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

bool dvrsession::replyAccepted(std::string_view reply) {
    // "HTTP/1.x 2xx ..."
    if (reply.size() < 12 || reply.substr(0, 7) != "HTTP/1." || reply[8] != ' ' || reply[9] != '2' ||
        !std::isdigit(static_cast<unsigned char>(reply[10])) ||
        !std::isdigit(static_cast<unsigned char>(reply[11]))) {
        return false;
    }
    char code[32];
    if (getReplyValue(reply, "return_code=", code, sizeof(code), nullptr) <= 0) {
        return false;
    }
    return replyInt(reply, "return_code=") == 0 && code[0] != '\0' &&
           std::strspn(code, "-0123456789") == std::strlen(code);
}
