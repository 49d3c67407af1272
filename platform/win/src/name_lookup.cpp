#include "win/name_lookup.h"

#include "win/immortal.h"
#include "win/wait_check.h"
#include "win/winsock.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace win {

namespace {

// How often a caller waiting for an answer looks at its stops.
constexpr std::chrono::milliseconds stop_look{10};
// How long an answer that came after every caller of it gave up is kept for the next caller. A name
// service slower than a caller's deadline answers only then; the next attempt takes that answer instead
// of asking again and giving up again, for ever.
constexpr std::chrono::seconds answer_life{60};

thread_local const lookup_stop* t_stops = nullptr; // the innermost lookup_stop of this thread

bool dotted_or_empty(const std::string& host) {
    in_addr dotted{};
    return host.empty() || host.find('\0') != std::string::npos ||
           ::inet_pton(AF_INET, host.c_str(), &dotted) == 1;
}

class name_lookups {
public:
    std::optional<std::vector<std::uint32_t>> resolve(const std::string& host,
                                                      std::chrono::steady_clock::time_point deadline,
                                                      const std::atomic<bool>* stop) {
        std::unique_lock<std::mutex> guard(lock_);
        reap();
        if (closed_)
            return std::nullopt;
        // A kept answer serves one caller: the one after asks again (an address may have changed).
        if (const auto kept = answered_.find(host); kept != answered_.end()) {
            std::vector<std::uint32_t> addresses = std::move(kept->second.addresses);
            const bool fresh = std::chrono::steady_clock::now() - kept->second.at < answer_life;
            answered_.erase(kept);
            if (fresh)
                return addresses;
        }
        std::shared_ptr<lookup>& pending = pending_[host];
        if (!pending) {
            auto job = std::make_shared<lookup>();
            try {
                threads_.push_back({std::thread([this, host, job] { run(host, job); }), job});
            } catch (const std::system_error&) {
                pending_.erase(host);
                return std::nullopt;
            }
            pending = job;
        }
        const std::shared_ptr<lookup> job = pending;
        ++job->waiting;
        for (;;) {
            if (job->done) {
                --job->waiting;
                // Its thread is past its last use of anything here: joined now, not left for later.
                reap();
                return job->addresses;
            }
            if (lookups_stopped(stop) || std::chrono::steady_clock::now() >= deadline) {
                --job->waiting;
                return std::nullopt;
            }
            ended_.wait_until(guard, std::min(deadline, std::chrono::steady_clock::now() + stop_look));
        }
    }

    // The process ends: no lookup starts any more and every thread whose lookup ended is joined. One
    // the name service still holds is not waited for (the program's end is bounded, and the resolver
    // may take its whole time-out): it keeps only this object, never destroyed, and ends with the
    // process.
    void close() {
        const std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
        for (running& r : threads_) {
            if (r.job->done)
                r.thread.join();
            else
                r.thread.detach();
        }
        threads_.clear();
    }

private:
    struct lookup {
        bool done = false;
        int waiting = 0; // callers waiting for it now
        std::vector<std::uint32_t> addresses;
    };
    struct running {
        std::thread thread;
        std::shared_ptr<lookup> job;
    };
    struct answer {
        std::vector<std::uint32_t> addresses;
        std::chrono::steady_clock::time_point at;
    };

    void run(const std::string& host, const std::shared_ptr<lookup>& job) {
        std::vector<std::uint32_t> found = resolve_ipv4(host);
        const std::lock_guard<std::mutex> guard(lock_);
        if (!found.empty() && job->waiting == 0)
            answered_[host] = {found, std::chrono::steady_clock::now()};
        job->addresses = std::move(found);
        job->done = true;
        const auto it = pending_.find(host);
        if (it != pending_.end() && it->second == job)
            pending_.erase(it);
        ended_.notify_all();
    }

    // Joins the threads whose lookup has ended (lock_ held): they only return from run from here on.
    void reap() {
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->job->done) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex lock_; // guards everything below and every lookup's result
    std::condition_variable ended_;
    std::map<std::string, std::shared_ptr<lookup>> pending_; // the lookup running for each name
    std::map<std::string, answer> answered_;                 // late answers, for answer_life
    std::vector<running> threads_;
    bool closed_ = false;
};

// Left alive: a thread still looking a name up as the process ends keeps a place to put its answer.
name_lookups& lookups() {
    return immortal<name_lookups>();
}

// Closes the lookups as the process ends.
struct lookups_closer {
    ~lookups_closer() { lookups().close(); }
} closer;

} // namespace

lookup_stop::lookup_stop(const std::atomic<bool>& stop) : stop_(stop), outer_(t_stops) {
    t_stops = this;
}

lookup_stop::~lookup_stop() {
    t_stops = outer_;
}

bool lookups_stopped(const std::atomic<bool>* stop) {
    if (stop != nullptr && stop->load())
        return true;
    for (const lookup_stop* s = t_stops; s != nullptr; s = s->outer_)
        if (s->stop_.load())
            return true;
    return false;
}

std::optional<std::vector<std::uint32_t>> lookup_ipv4(const std::string& host,
                                                      std::chrono::steady_clock::time_point deadline,
                                                      const std::atomic<bool>* stop) {
    if (dotted_or_empty(host))
        return resolve_ipv4(host);
    const peer_wait waiting("a name lookup");
    if (lookups_stopped(stop))
        return std::nullopt;
    return lookups().resolve(host, deadline, stop);
}

std::vector<std::uint32_t> lookup_ipv4_within(const std::string& host, int ms,
                                              const std::atomic<bool>* stop) {
    return lookup_ipv4(host, std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0)),
                       stop)
        .value_or(std::vector<std::uint32_t>{});
}

} // namespace win
