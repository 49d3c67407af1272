#include "win/forced_end.h"

#include "kernel_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace win {
namespace {

struct forced_end_registry {
    // Guards works and is held while their completions run, so an owner that goes waits for its own.
    std::mutex lock;
    std::vector<forced_end_work*> works;
    bool exit_hook = false;
};

// Alive until the process is gone: exit() runs the completions after static objects may have gone.
forced_end_registry& registry() {
    return immortal<forced_end_registry>();
}

// exit() while work is still registered: the process ends from under its owners (the display went
// away and the window system's library ends the program, say), whose files are completed first.
void complete_at_exit() {
    for (const std::string& line : complete_forced_end_work())
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

} // namespace

forced_end_work::forced_end_work(std::function<std::vector<std::string>()> complete)
    : complete_(std::move(complete)) {
    forced_end_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.works.push_back(this);
    // Registered once the first owner exists, after the statics of the module that made it: exit()
    // runs it before their destructors.
    if (!r.exit_hook)
        r.exit_hook = std::atexit(complete_at_exit) == 0;
}

forced_end_work::~forced_end_work() {
    forced_end_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.works.erase(std::remove(r.works.begin(), r.works.end(), this), r.works.end());
}

std::vector<std::string> complete_forced_end_work() {
    forced_end_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<std::string> told;
    for (forced_end_work* work : r.works) {
        try {
            std::vector<std::string> lines = work->complete_();
            told.insert(told.end(), lines.begin(), lines.end());
        } catch (...) {
            told.emplace_back("a file could not be completed: the next start completes it");
        }
    }
    return told;
}

} // namespace win
