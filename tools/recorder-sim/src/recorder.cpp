/*
 * Runs the network side of a simulated recorder and answers its HTTP requests. start() opens two
 * pipes and two listeners, then one accept thread hands each HTTP or RTSP connection to a thread
 * of its own. An HTTP connection serves a single request: serve() collects and parses it, takes
 * the next fault, logs the request, and sends what answer() builds from the state, the commands
 * and the values set by the caller. The setters and the connection threads share that data under
 * lock_. stop() wakes the threads through a pipe, joins them, and only then closes the
 * descriptors.
 */
#include "sim/recorder.h"

#include "sim/listener.h"

#include <openssl/evp.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace sim {

namespace {

constexpr std::size_t max_head = 64 * 1024;
constexpr std::size_t max_body = 64 * 1024;
constexpr int idle_ms = 10000; // a client silent this long is dropped

// Returns an empty string for text that is not whole groups of four or does not decode.
// EVP_DecodeBlock gives three bytes for every four characters and counts padding as zero bytes, so
// one byte is cut per trailing '='. "YTo=" decodes to three bytes and is cut to "a:".
std::string base64_decode(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) {
        return {};
    }
    std::string out(text.size() / 4 * 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) {
        return {};
    }
    std::size_t pad = 0;
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) {
        ++pad;
    }
    // The min keeps the unsigned subtraction from wrapping when there are more '=' characters than
    // decoded bytes.
    out.resize(static_cast<std::size_t>(n) - std::min<std::size_t>(pad, static_cast<std::size_t>(n)));
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Both names are lowered because the map keeps the spelling the client sent. An absent header and
// an empty one look the same to the caller.
std::string header(const http_request& req, const std::string& name) {
    for (const auto& [k, v] : req.headers) {
        if (lower(k) == lower(name)) {
            return v;
        }
    }
    return {};
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into a
// false result instead of a SIGPIPE that would end the process.
bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

recorder::recorder(recorder_options options) : options_(std::move(options)) {
    state_.timezone = options_.timezone;
    state_.dst = options_.dst;
}

recorder::~recorder() {
    stop();
}

// Splits at '&' and then at the first '=', with no percent-decoding. "api=x&flag&a=b=c" gives api
// "x", flag "" and a "b=c"; empty fields are skipped and a repeated key keeps its last value. The
// RTSP side parses its URI queries with it too.
std::map<std::string, std::string> recorder::parse_form(const std::string& body) {
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos <= body.size()) {
        std::size_t end = body.find('&', pos);
        if (end == std::string::npos) {
            end = body.size();
        }
        std::string field = body.substr(pos, end - pos);
        std::size_t eq = field.find('=');
        if (!field.empty()) {
            out[field.substr(0, eq)] = eq == std::string::npos ? std::string() : field.substr(eq + 1);
        }
        pos = end + 1;
    }
    return out;
}

// open_listener() works on http_port_, so the RTSP port is lent to that member for the call, and
// what it holds afterwards becomes rtsp_port_. start() runs this before the accept thread exists,
// so no connection sees the borrowed value.
int recorder::open_rtsp_listener() {
    std::uint16_t keep = http_port_;
    http_port_ = options_.rtsp_port;
    int fd = open_listener(true);
    rtsp_port_ = http_port_;
    http_port_ = keep;
    return fd;
}

int recorder::open_listener(bool listening) {
    return listen_tcp(options_.bind_address, http_port_, listening);
}

bool recorder::start() {
    if (running_) {
        return true;
    }
    if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(control_pipe_, O_CLOEXEC) != 0) {
        stop();
        return false;
    }
    http_port_ = options_.http_port;
    bool refusing;
    {
        std::lock_guard<std::mutex> guard(lock_);
        refusing = refusing_;
    }
    rtsp_fd_ = open_rtsp_listener();
    // A set_refusing() made before the start only stored its flag; it takes effect here, by
    // binding the port without listening.
    http_fd_ = open_listener(!refusing);
    if (http_fd_ < 0 || rtsp_fd_ < 0) {
        const int failure = errno; // the listener's reason, for the caller
        stop();
        // The system calls in stop() may have overwritten errno.
        errno = failure;
        return false;
    }
    running_ = true;
    http_thread_ = std::thread([this] { accept_loop(); });
    return true;
}

// The byte written to the wake pipe is not read by the polling loops here, so the pipe stays
// readable and one write reaches every waiting thread. Descriptors below zero are skipped, which
// lets this clean up a half-finished start and run again from the destructor. A connection thread
// must not call it, as it would join itself.
void recorder::stop() {
    if (wake_pipe_[1] >= 0) {
        char c = 1;
        (void)!::write(wake_pipe_[1], &c, 1);
    }
    if (http_thread_.joinable()) {
        http_thread_.join();
    }
    // With the accept thread joined, no worker can be added any more. The descriptors are closed
    // after this because the workers still poll the wake pipe.
    reap_connections(true);
    for (int* fd :
         {&http_fd_, &rtsp_fd_, &wake_pipe_[0], &wake_pipe_[1], &control_pipe_[0], &control_pipe_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    running_ = false;
}

// The main user is matched first and so hides a listed account of the same name.
std::optional<account> recorder::account_of(const std::string& user) const {
    if (user == options_.user)
        return account{options_.user, options_.password, "ADMIN"};
    for (const account& a : options_.accounts)
        if (a.user == user)
            return a;
    return std::nullopt;
}

// answer() lays these values over its own, so a key set here replaces the built-in one, and an api
// it does not know becomes a known one.
void recorder::set_value(const std::string& api, const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> guard(lock_);
    values_[api][key] = value;
}

void recorder::set_state(const recorder_state& state) {
    std::lock_guard<std::mutex> guard(lock_);
    state_ = state;
}

recorder_state recorder::state() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_;
}

void recorder::push_fault(fault f, int count) {
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < count; ++i) {
        faults_.push_back(f);
    }
}

void recorder::set_standing_fault(fault f) {
    std::lock_guard<std::mutex> guard(lock_);
    standing_ = f;
}

// An HTTP connection copies the modes once for its reply, but an RTSP connection copies them on
// each pass of its loop, so a change also reaches streams already playing.
void recorder::set_hostile(const hostile_modes& modes) {
    std::lock_guard<std::mutex> guard(lock_);
    hostile_ = modes;
}

hostile_modes recorder::hostile() const {
    std::lock_guard<std::mutex> guard(lock_);
    return hostile_;
}

void recorder::set_refusing(bool refusing) {
    std::unique_lock<std::mutex> guard(lock_);
    refusing_ = refusing;
    if (!running_) {
        return;
    }
    // The ticket lets callers overlap: if two of them hold 1 and 2, a single pass of the accept
    // thread sets change_applied_ to 2 and releases both. The wait gives up lock_, which
    // apply_refusing() needs.
    int asked = ++change_asked_;
    char c = 1;
    (void)!::write(control_pipe_[1], &c, 1);
    // Synchronous, so a connect made right after this call already sees the new state.
    applied_.wait(guard, [&] { return change_applied_ >= asked; });
}

// On the accept thread: a refusing recorder keeps its port bound without listening.
void recorder::apply_refusing() {
    // One read may swallow the bytes of several changes, which is enough because only the latest
    // refusing_ counts. A byte that arrives after the read just causes one more pass.
    char buf[64];
    (void)!::read(control_pipe_[0], buf, sizeof(buf));
    std::lock_guard<std::mutex> guard(lock_);
    if (refusing_) {
        ::close(http_fd_);
        // A listening socket cannot be turned back into one that is only bound, so it is replaced.
        // Going the other way, listen() on the bound socket is enough.
        http_fd_ = open_listener(false);
    } else {
        ::listen(http_fd_, 64);
    }
    change_applied_ = change_asked_;
    applied_.notify_all();
}

std::vector<http_request> recorder::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

int recorder::connections() const {
    std::lock_guard<std::mutex> guard(lock_);
    return connections_;
}

// Queued faults go first, one for each complete request; the standing fault applies whenever the
// queue is empty and is not used up.
fault recorder::next_fault() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!faults_.empty()) {
        fault f = faults_.front();
        faults_.pop_front();
        return f;
    }
    return standing_;
}

// True when a read on fd will not block, which includes a hangup or an error that recv() then
// reports. A timeout, a failed poll and a stop all give false, and the stop wins even when data is
// waiting. A timeout of -1 waits without limit.
bool recorder::wait_readable(int fd, int timeout_ms) const {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    int r = ::poll(p, 2, timeout_ms);
    return r > 0 && (p[1].revents & POLLIN) == 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Partition moves the connections to keep to the front, and the rest are taken out of workers_.
// Without all, only threads that have set done are taken, so their joins are short.
void recorder::reap_connections(bool all) {
    std::vector<connection> finished;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = std::partition(workers_.begin(), workers_.end(),
                                 [all](const connection& c) { return !all && !*c.done; });
        std::move(it, workers_.end(), std::back_inserter(finished));
        workers_.erase(it, workers_.end());
    }
    // Joined outside the lock, since a thread that is still running may need lock_ to finish.
    for (auto& c : finished) {
        c.thread.join();
    }
}

void recorder::accept_loop() {
    for (;;) {
        int listen_fd;
        {
            std::lock_guard<std::mutex> guard(lock_);
            listen_fd = http_fd_;
        }
        pollfd p[4] = {{listen_fd, POLLIN, 0},
                       {wake_pipe_[0], POLLIN, 0},
                       {control_pipe_[0], POLLIN, 0},
                       {rtsp_fd_, POLLIN, 0}};
        if (::poll(p, 4, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (p[1].revents & POLLIN) {
            return;
        }
        if (p[2].revents & POLLIN) {
            apply_refusing();
            // apply_refusing() may have replaced http_fd_, so listen_fd and the poll results are
            // out of date.
            continue;
        }
        for (bool rtsp : {false, true}) {
            if ((p[rtsp ? 3 : 0].revents & POLLIN) == 0) {
                continue;
            }
            int fd = ::accept4(rtsp ? rtsp_fd_ : listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            // Finished threads are collected whenever a new connection comes in. This has to
            // precede the guard below, because reap_connections() takes lock_ itself.
            reap_connections(false);
            // Shared by the thread and its entry in workers_, so the flag outlives whichever of
            // them goes first.
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::lock_guard<std::mutex> guard(lock_);
            connection c;
            c.done = done;
            if (rtsp) {
                ++rtsp_connections_;
                c.thread = std::thread([this, fd, done] { serve_rtsp(fd, done); });
            } else {
                ++connections_;
                c.thread = std::thread([this, fd, done] { serve(fd, done); });
            }
            workers_.push_back(std::move(c));
        }
    }
}

void recorder::serve(int fd, std::shared_ptr<std::atomic<bool>> done) {
    // Without Nagle's algorithm the small pieces of a split or trickled reply leave at once
    // instead of being gathered.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    std::string raw;
    std::size_t head_end = std::string::npos;
    std::size_t need = 0;
    char buf[4096];
    bool ok = true;
    while (ok) {
        if (head_end == std::string::npos) {
            head_end = raw.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                head_end += 4;
                http_request probe;
                std::string head = raw.substr(0, head_end);
                std::string low = lower(head);
                // Searching with the preceding line break keeps a name that merely ends in
                // "content-length" from matching. Lowering keeps the length, so the offset also
                // fits head, and 17 skips the matched text. A 100-byte head that declares 20 gives
                // a need of 120; without the header there is no body.
                std::size_t cl = low.find("\r\ncontent-length:");
                std::size_t length = 0;
                if (cl != std::string::npos) {
                    length = std::strtoul(head.c_str() + cl + 17, nullptr, 10);
                }
                // An oversized request is closed without an answer, and it neither enters the log
                // nor uses up a fault.
                if (length > max_body) {
                    ok = false;
                    break;
                }
                need = head_end + length;
            } else if (raw.size() > max_head) {
                ok = false;
                break;
            }
        }
        if (head_end != std::string::npos && raw.size() >= need) {
            break;
        }
        if (!wait_readable(fd, idle_ms)) {
            ok = false;
            break;
        }
        ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            ok = false;
            break;
        }
        raw.append(buf, static_cast<std::size_t>(n));
    }
    if (ok) {
        http_request req;
        req.raw = raw.substr(0, need);
        std::string head = raw.substr(0, head_end - 4);
        std::size_t line_end = head.find("\r\n");
        std::string first = head.substr(0, line_end);
        std::size_t sp1 = first.find(' ');
        std::size_t sp2 = first.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos) {
            req.method = first.substr(0, sp1);
            req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        }
        std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
        while (pos < head.size()) {
            std::size_t end = head.find("\r\n", pos);
            // head was cut before the blank line, so its last header has no line break behind it.
            if (end == std::string::npos) {
                end = head.size();
            }
            std::string line = head.substr(pos, end - pos);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                req.headers[line.substr(0, colon)] = value;
            }
            pos = end + 2;
        }
        req.body = raw.substr(head_end, need - head_end);
        auto form = parse_form(req.body);
        req.api = form.count("api") != 0 ? form["api"] : std::string();
        std::string auth = header(req, "Authorization");
        if (auth.rfind("Basic ", 0) == 0) {
            const std::string pair = base64_decode(auth.substr(6));
            const std::size_t colon = pair.find(':');
            const auto login = account_of(pair.substr(0, colon));
            // The first colon splits the pair, so a password may contain more of them. The npos
            // test must come first: npos + 1 wraps to 0 and would compare the whole pair as a
            // password.
            req.authorized = colon != std::string::npos && login && pair.substr(colon + 1) == login->password;
            if (req.authorized)
                req.user = login->user;
        }
        fault f = next_fault();
        {
            // Logged before the reply goes out, so a client that has its answer can already be
            // found in requests().
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(req);
        }
        if (f == fault::stall) {
            // Hold the connection open without a word until the client gives up or we stop.
            while (wait_readable(fd, idle_ms) && ::recv(fd, buf, sizeof(buf), 0) > 0) {
            }
        } else if (f != fault::close_early) {
            const hostile_modes hostile_now = hostile();
            std::string reply = hostile_reply(answer(req, f), hostile_now);
            if (hostile_now.trickle_ms > 0) {
                send_trickled(fd, reply, hostile_now.trickle_ms, wake_pipe_[0]);
            } else if (f == fault::split && reply.size() > 4) {
                // A 90-byte reply is cut at 12, 45 and 90. At the smallest size let in, 5, the
                // cuts are 1, 2 and 5, so no piece is empty.
                std::size_t cuts[] = {std::min<std::size_t>(12, reply.size() / 3), reply.size() / 2,
                                      reply.size()};
                std::size_t from = 0;
                for (std::size_t cut : cuts) {
                    if (!send_all(fd, reply.data() + from, cut - from)) {
                        break;
                    }
                    from = cut;
                    // Pause between segments so they arrive as separate reads; stop ends the wait.
                    pollfd w{wake_pipe_[0], POLLIN, 0};
                    if (cut != reply.size() && ::poll(&w, 1, 30) != 0) {
                        break;
                    }
                }
            } else {
                send_all(fd, reply.data(), reply.size());
            }
            if (hostile_now.keep_open) {
                // The connection stays open until the client closes it or we stop.
                while (wait_readable(fd, -1) && ::recv(fd, buf, sizeof(buf), 0) > 0) {
                }
            }
        }
    }
    ::close(fd);
    *done = true;
}

// The 401 comes before any command runs, so a rejected request changes no state. Otherwise the
// values are gathered in a map, overlaid with those from set_value() and written as lines in key
// order.
std::string recorder::answer(const http_request& req, fault f) {
    if (f == fault::unauthorized || !req.authorized) {
        return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"recorder\"\r\n"
               "Content-Length: 0\r\nConnection: close\r\n\r\n";
    }
    std::map<std::string, std::string> values;
    bool known = true;
    if (req.api == "get_setup.network.ipsetup") {
        values = {{"dhcp", "0"},
                  {"ddns", "0"},
                  {"subnetmask", "255.255.255.0"},
                  {"gateway", "127.0.0.1"},
                  {"ddns1server", "0.0.0.0"},
                  {"ddns2server", "0.0.0.0"},
                  {"rtspport", std::to_string(rtsp_port_)},
                  {"netserviceport", std::to_string(http_port_)},
                  {"maxtx", "8192"}};
    } else {
        const auto login = account_of(req.user);
        const auto form = parse_form(req.body);
        std::lock_guard<std::mutex> guard(lock_);
        // A query is tried only when the api was not a command. The lock covers both because
        // commands work on the live state_.
        known = apply_command(state_, req.api, form) ||
                answer_query(state_, req.api, form, values, login ? &*login : nullptr);
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = values_.find(req.api);
        if (it != values_.end()) {
            known = true;
            for (const auto& [k, v] : it->second) {
                values[k] = v;
            }
        }
    }
    std::string body;
    if (f != fault::no_return_code) {
        // return_code leads the body instead of taking its sorted place, and a value set for it
        // beats the 0 or 1 chosen here. The no_return_code fault drops it even then.
        auto rc = values.find("return_code");
        body += "return_code=" + (rc != values.end() ? rc->second : std::string(known ? "0" : "1")) + "\r\n";
    }
    for (const auto& [k, v] : values) {
        if (k != "return_code") {
            body += k + "=" + v + "\r\n";
        }
    }
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace sim
