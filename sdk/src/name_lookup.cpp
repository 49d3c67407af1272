/*
 * Resolves host names on background threads so that a caller waits no longer than its deadline.
 * Dotted, empty or NUL-containing names go straight to win::resolve_ipv4 on the caller's thread;
 * other names go through one process-wide name_looker. Its lock_ guards the map of running lookups
 * and the thread list, and a finished thread is joined by a later call or at destruction.
 */
#include "name_lookup.h"

#include "win/winsock.h"

#include <arpa/inet.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace tirvan {

namespace {

class name_looker {
public:
    ~name_looker() {
        std::vector<running> all;
        {
            // The list is taken under the lock but joined without it, because run() needs lock_ to
            // publish its result before it can return.
            std::lock_guard<std::mutex> guard(lock_);
            all = std::move(threads_);
        }
        for (running& r : all) {
            r.thread.join();
        }
    }

    std::optional<std::vector<std::uint32_t>> resolve(const std::string& host,
                                                      std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> guard(lock_);
        reap();
        std::shared_ptr<lookup>& pending = pending_[host];
        if (!pending) {
            pending = std::make_shared<lookup>();
            threads_.push_back({std::thread([this, host, job = pending] { run(host, job); }), pending});
        }
        // A copy of its own keeps the result alive: run() erases the map entry while this call
        // waits with lock_ released, which would leave the reference `pending` dangling.
        const std::shared_ptr<lookup> job = pending;
        if (!ended_.wait_until(guard, deadline, [&] { return job->done; })) {
            return std::nullopt;
        }
        return job->addresses;
    }

private:
    struct lookup {
        bool done = false;
        std::vector<std::uint32_t> addresses;
    };
    struct running {
        std::thread thread;
        std::shared_ptr<lookup> job;
    };

    void run(const std::string& host, const std::shared_ptr<lookup>& job) {
        std::vector<std::uint32_t> found = win::resolve_ipv4(host);
        std::lock_guard<std::mutex> guard(lock_);
        job->addresses = std::move(found);
        job->done = true;
        // Removing the entry means results are not cached: the next call for this name starts a
        // new lookup, while present waiters still hold the job.
        auto it = pending_.find(host);
        if (it != pending_.end() && it->second == job) {
            pending_.erase(it);
        }
        ended_.notify_all();
    }

    // Joins the threads whose lookup has ended (lock_ held): they only return from here on.
    void reap() {
        for (auto it = threads_.begin(); it != threads_.end();) {
            // done is set under lock_, so seeing it here means run() has released the lock and the
            // join cannot deadlock.
            if (it->job->done) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex lock_; // guards pending_, threads_ and every lookup's result
    std::condition_variable ended_;
    std::map<std::string, std::shared_ptr<lookup>> pending_; // the lookup running for each name
    std::vector<running> threads_;
};

name_looker& looker() {
    static name_looker instance;
    return instance;
}

} // namespace

std::optional<std::vector<std::uint32_t>> resolve_by(const std::string& host,
                                                     std::chrono::steady_clock::time_point deadline) {
    in_addr dotted{};
    if (host.find('\0') != std::string::npos || host.empty() ||
        ::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        return win::resolve_ipv4(host);
    }
    return looker().resolve(host, deadline);
}

std::vector<std::uint32_t> resolve_within(const std::string& host, int ms) {
    // A negative ms counts as 0, and a timeout gives the same empty list as a name without
    // addresses.
    return resolve_by(host, std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0)))
        .value_or(std::vector<std::uint32_t>{});
}

} // namespace tirvan
