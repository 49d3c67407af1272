/*
 * Gives a test host names of its own, with chosen addresses and delays, and counts the questions
 * asked. A test can be run again in a child with its own user, network and mount namespaces, where
 * the system resolver is pointed at a small DNS server on 127.0.0.1. Elsewhere a replacement
 * resolver is installed through win::set_resolver. Both ways share one state object, whose lock
 * guards the names, the counts and the stop flag.
 */
#include "test_support/name_service.h"

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "win/winsock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace test_support {

namespace {

// Set in the environment of the run in a namespace of its own: the network namespace it was started
// from, which it must have left before it may mount anything.
constexpr const char* inside_variable = "DURVEL_OWN_NAME_SERVICE";

// The link's text identifies the namespace, so two processes share a network namespace when their
// texts are equal. Empty when it cannot be read.
std::string network_namespace() {
    char link[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/net", link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
}

bool inside() {
    const char* from = std::getenv(inside_variable);
    const std::string here = network_namespace();
    // An inherited variable is not enough: without a change of namespace here equals from, and the
    // answer is false.
    return from != nullptr && *from != '\0' && !here.empty() && here != from;
}

// Whether this machine lets the test's user make a user, network and mount namespace of its own.
bool namespaces_allowed() {
    // Tried once per process and remembered. The status starts at -1, so the trial counts as
    // refused unless it reports 0.
    static const bool allowed = [] {
        int status = -1;
        run_program({"unshare", "-Urnm", "--propagation", "private", "true"}, {}, &status,
                    std::chrono::seconds(30));
        return status == 0;
    }();
    return allowed;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string why(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Inside the namespace: the loopback link up, and the resolver of this process's C library pointed at
// 127.0.0.1 (waiting long enough for the slowest answer a test asks for), with the name service cache
// out of the way. Empty when done, else what failed.
std::string point_resolver_at_loopback() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return why("socket");
    ifreq link{};
    std::strncpy(link.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first so that setting the two new ones keeps the others.
    const bool up = ::ioctl(fd, SIOCGIFFLAGS, &link) == 0 &&
                    (link.ifr_flags |= IFF_UP | IFF_RUNNING, ::ioctl(fd, SIOCSIFFLAGS, &link) == 0);
    ::close(fd);
    if (!up)
        return why("the loopback link");
    // Static, so the folder lasts beyond this call, for as long as the process runs its tests.
    static temp_folder files("name_service");
    const std::string resolv = files / "resolv.conf", nsswitch = files / "nsswitch.conf",
                      empty = files / "empty";
    // A single attempt keeps the resolver from repeating a slow question, which would raise the
    // count in asked.
    std::ofstream(resolv) << "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
    std::ofstream(nsswitch) << "hosts: files dns\n";
    ::mkdir(empty.c_str(), 0700);
    const std::pair<std::string, const char*> mounts[] = {{resolv, "/etc/resolv.conf"},
                                                          {nsswitch, "/etc/nsswitch.conf"},
                                                          {empty, "/run/nscd"},
                                                          {empty, "/var/run/nscd"}};
    for (const auto& [from, to] : mounts) {
        struct stat there {};
        if (::stat(to, &there) != 0)
            continue; // no cache here to hide
        if (::mount(from.c_str(), to, nullptr, MS_BIND, nullptr) != 0)
            return why(to);
    }
    return {};
}

// One question of a DNS query: its name, its type and the bytes of the question as asked.
struct question {
    std::string name;
    std::uint16_t type = 0;
    std::size_t end = 0; // where the question ends in the query
};

std::optional<question> read_question(const std::string& q) {
    constexpr std::size_t header = 12;
    if (q.size() < header || (static_cast<unsigned char>(q[4]) << 8 | static_cast<unsigned char>(q[5])) != 1)
        return std::nullopt;
    question out;
    std::size_t at = header;
    for (;;) {
        if (at >= q.size())
            return std::nullopt;
        const std::size_t length = static_cast<unsigned char>(q[at++]);
        if (length == 0)
            break;
        // A label has at most 63 bytes; larger values mark compression pointers or reserved forms,
        // which are not followed here.
        if (length > 63 || at + length > q.size())
            return std::nullopt;
        if (!out.name.empty())
            out.name += '.';
        out.name.append(q, at, length);
        at += length;
    }
    if (at + 4 > q.size())
        return std::nullopt;
    out.type = static_cast<std::uint16_t>(static_cast<unsigned char>(q[at]) << 8 |
                                          static_cast<unsigned char>(q[at + 1]));
    out.end = at + 4;
    // Names are kept and counted in lower case; the answer still repeats the question's bytes as
    // asked.
    out.name = lower(out.name);
    return out;
}

// The answer to a query: the address of a known name (type A), no address for its other types, the
// name unknown otherwise.
std::string answer_to(const std::string& query, const question& q,
                      const std::optional<std::uint32_t>& address) {
    constexpr std::uint16_t type_a = 1;
    const bool with_address = address && q.type == type_a;
    // Copies the header, with the query's id, and the question; whatever followed the question is
    // dropped.
    std::string a = query.substr(0, q.end);
    a[2] = static_cast<char>(0x80 | (query[2] & 0x01)); // an answer; recursion as asked
    a[3] = static_cast<char>(0x80 | (address ? 0 : 3)); // recursion available; unknown name
    a[6] = 0;
    a[7] = with_address ? 1 : 0;
    // The authority and additional counts must be zero, since those records were cut off above.
    std::fill(a.begin() + 8, a.begin() + 12, '\0');
    if (with_address) {
        // The record's name is a pointer to offset 12, where the copied question's name starts.
        const char record[] = {'\xC0', '\x0C', 0, 1, 0, 1, 0, 0, 0, 0, 0, 4};
        a.append(record, sizeof record);
        a.append(reinterpret_cast<const char*>(&*address), 4); // network byte order already
    }
    return a;
}

} // namespace

// Held by shared_ptr: the replacement resolver keeps its own reference, so a lookup still waiting
// when the name_service is destroyed has valid state to finish with.
struct name_service::state {
    mutable std::mutex lock; // guards everything below
    // Notified when stopping is set, to release lookups that are waiting out a delay in resolve.
    std::condition_variable changed;
    struct known {
        std::uint32_t address;
        std::chrono::milliseconds delay;
    };
    std::map<std::string, known> names;
    std::map<std::string, int> asked;
    bool stopping = false;

    // The caller must hold lock. The entry is returned by value, so it stays valid after the lock
    // is released or the map changes.
    std::optional<known> find(const std::string& name) const {
        const auto it = names.find(lower(name));
        return it == names.end() ? std::nullopt : std::optional<known>(it->second);
    }
    // When a question asked now is answered.
    std::chrono::steady_clock::time_point due(const std::optional<known>& k) const {
        // An unknown name has no delay and is due at once.
        return std::chrono::steady_clock::now() + (k ? k->delay : std::chrono::milliseconds(0));
    }

    // The DNS server's side.
    int socket = -1;
    // A pipe: a byte written to wake[1] ends the poll in serve, which may otherwise wait without
    // limit.
    int wake[2] = {-1, -1};
    std::thread server;
    bool real = false;

    // Each round sends the answers that are due, sleeps in poll until the next one is due or
    // something arrives, and takes in at most one query. Delayed answers wait in a queue, so a
    // slow name does not hold up a fast one asked later.
    void serve() {
        struct pending {
            std::chrono::steady_clock::time_point due;
            std::string answer;
            sockaddr_in to;
        };
        std::deque<pending> waiting;
        for (;;) {
            // -1 makes poll wait without a time limit, which holds while no answer is queued.
            int wait_ms = -1;
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (stopping && waiting.empty())
                    return;
                const auto now = std::chrono::steady_clock::now();
                // The queue is ordered by due time, so the first answer not yet due ends the loop.
                // When stopping, all are sent without waiting.
                while (!waiting.empty() && (stopping || waiting.front().due <= now)) {
                    const pending& p = waiting.front();
                    ::sendto(socket, p.answer.data(), p.answer.size(), 0,
                             reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
                    waiting.pop_front();
                }
                // The queue is empty now, so the next round returns.
                if (stopping)
                    continue;
                // Rounded up: 0.4 ms left becomes 1, where rounding down to 0 would make poll spin
                // until the answer fell due.
                if (!waiting.empty())
                    wait_ms = static_cast<int>(
                        std::chrono::ceil<std::chrono::milliseconds>(waiting.front().due - now).count());
            }
            pollfd p[2] = {{socket, POLLIN, 0}, {wake[0], POLLIN, 0}};
            // A timeout also lands here; the next round sends what has fallen due.
            if (::poll(p, 2, wait_ms) <= 0)
                continue;
            if (p[1].revents != 0) {
                char drained[16];
                [[maybe_unused]] const ssize_t n = ::read(wake[0], drained, sizeof drained);
            }
            if (p[0].revents == 0)
                continue;
            char buffer[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n =
                ::recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                continue;
            const std::string query(buffer, static_cast<std::size_t>(n));
            const std::optional<question> q = read_question(query);
            // An unreadable query is neither counted nor answered.
            if (!q)
                continue;
            // Taken only now, so that add and questions are not blocked while poll waits.
            const std::lock_guard<std::mutex> hold(lock);
            ++asked[q->name];
            const std::optional<known> k = find(q->name);
            pending p2{due(k),
                       answer_to(query, *q, k ? std::optional<std::uint32_t>(k->address) : std::nullopt),
                       from};
            // Answers leave in the order they fall due.
            waiting.insert(std::upper_bound(waiting.begin(), waiting.end(), p2.due,
                                            [](auto due, const pending& w) { return due < w.due; }),
                           std::move(p2));
        }
    }

    // The replacement resolver's side: a lookup waits out the delay (or the service's end).
    std::vector<std::uint32_t> resolve(const std::string& host) {
        // A unique_lock, because the wait below releases it, letting other lookups and add go on
        // meanwhile.
        std::unique_lock<std::mutex> hold(lock);
        ++asked[lower(host)];
        const std::optional<known> k = find(host);
        changed.wait_until(hold, due(k), [&] { return stopping; });
        // Uses the entry found before the wait, so an add made during the delay does not change
        // this answer.
        return k ? std::vector<std::uint32_t>{k->address} : std::vector<std::uint32_t>{};
    }
};

// Must be called from a running test, whose name it passes on as the filter. False means no second
// run was made: this process is already inside, or namespaces cannot be had. True means the second
// run was tried, and its failure is recorded on the calling test.
bool run_with_own_name_service() {
    if (inside() || !namespaces_allowed() || network_namespace().empty())
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    char program[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
        ADD_FAILURE() << why("/proc/self/exe");
        return true;
    }
    temp_folder output("name_service_run");
    child_options options;
    options.set_env = {std::string(inside_variable) + "=" + network_namespace()};
    options.err_file = output / "stderr";
    int status = -1;
    const std::string said =
        run_program({"unshare", "-Urnm", "--propagation", "private", "--", program, "--gtest_filter=" + name},
                    options, &status, std::chrono::minutes(10));
    std::ifstream err(options.err_file);
    std::stringstream err_text;
    err_text << err.rdbuf();
    std::cout << "--- the test run in a namespace of its own, with its own name service ---\n"
              << said << err_text.str() << "--- end of that run ---" << std::endl;
    EXPECT_EQ(status, 0) << "the run in a namespace of its own failed";
    // A filter that matches no test also exits with 0, so the line reporting this test as passed
    // is required too.
    EXPECT_NE(said.find("[       OK ] " + name), std::string::npos)
        << "the run in a namespace did not pass " << name;
    return true;
}

name_service::name_service() : state_(std::make_shared<state>()) {
    if (inside()) {
        // Static, so the mounts are made once however many services the process creates; later
        // ones get the same result.
        static const std::string failed = point_resolver_at_loopback();
        if (!failed.empty()) {
            ADD_FAILURE() << "no name service of the test's own in its namespace: " << failed;
        } else {
            state_->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            // Ports below 1024 need privilege, which this run has in its own namespace because
            // unshare -r maps its user to root.
            at.sin_port = htons(53);
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const int one = 1;
            ::setsockopt(state_->socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (state_->socket < 0 ||
                ::bind(state_->socket, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
                ::pipe2(state_->wake, O_CLOEXEC) != 0) {
                ADD_FAILURE() << why("the name service's port 53");
            } else {
                state_->real = true;
                // A plain pointer is enough, as the destructor joins the thread before it gives up
                // state_.
                state_->server = std::thread([s = state_.get()] { s->serve(); });
                return;
            }
        }
    }
    // Reached outside the namespace, and also inside it when the setup failed and was reported.
    win::set_resolver([s = state_](const std::string& host) { return s->resolve(host); });
}

name_service::~name_service() {
    {
        // Setting the flag under the lock means a lookup about to wait cannot miss it.
        const std::lock_guard<std::mutex> hold(state_->lock);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    if (state_->server.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(state_->wake[1], &byte, 1);
        // The descriptors may be closed only after the join, as serve uses them until it returns.
        state_->server.join();
    }
    for (int fd : {state_->socket, state_->wake[0], state_->wake[1]})
        if (fd >= 0)
            ::close(fd);
    if (!state_->real)
        win::set_resolver({});
}

bool name_service::real() const {
    return state_->real;
}

// Adding a name again replaces its address and delay. A malformed address fails the test and
// returns before the map is touched. The address is kept in network byte order, as answer_to
// copies it.
void name_service::add(const std::string& name, const std::string& dotted, std::chrono::milliseconds delay) {
    in_addr address{};
    ASSERT_EQ(::inet_pton(AF_INET, dotted.c_str(), &address), 1) << dotted;
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->names[lower(name)] = state::known{address.s_addr, delay};
}

// Counts unknown names too. The DNS server counts per query, so a lookup asking for both A and
// AAAA adds 2, while the replacement resolver adds 1 per lookup.
int name_service::questions(const std::string& name) const {
    const std::lock_guard<std::mutex> hold(state_->lock);
    const auto it = state_->asked.find(lower(name));
    return it == state_->asked.end() ? 0 : it->second;
}

} // namespace test_support
