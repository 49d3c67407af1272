#pragma once
// A name service of the test's own, slow when the test says so, for what a name lookup that takes long
// does to the programs.
//
// Where the system allows a user to make namespaces of their own, a test runs itself again in a private
// user, network and mount namespace (run_with_own_name_service): there the process's own resolver (the C
// library's getaddrinfo, through /etc/nsswitch.conf and /etc/resolv.conf, mounted over for that process
// only) asks a DNS server of the test's on 127.0.0.1:53, and nothing of the machine's network is seen.
// Elsewhere the process's resolver is replaced (win::set_resolver) by one that answers the same way
// after the same delay, and the test runs in place.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace test_support {

// Runs the current test again in a namespace of its own, with the same program, filter and environment,
// and answers true after reporting its result as this test's (its output is printed here); false when
// this process is already that run, or no namespace can be made here: the test then goes on in place.
bool run_with_own_name_service();

class name_service {
public:
    // Serves DNS on 127.0.0.1:53 and points the resolver at it when the process runs in a namespace of
    // its own; otherwise replaces the process's resolver.
    name_service();
    // Answers every question still waiting (as the delay would), then stops; the resolver is the
    // system's again.
    ~name_service();
    name_service(const name_service&) = delete;
    name_service& operator=(const name_service&) = delete;

    // Whether lookups go through the C library's resolver to a DNS server (else through the
    // replacement).
    bool real() const;
    // `name` (case-insensitive) has the IPv4 address `dotted`, told `delay` after each question about
    // it; adding it again changes the answers to later questions. Other names are unknown, at once.
    void add(const std::string& name, const std::string& dotted,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // The questions asked about `name` so far.
    int questions(const std::string& name) const;

    struct state;

private:
    std::shared_ptr<state> state_;
};

} // namespace test_support
