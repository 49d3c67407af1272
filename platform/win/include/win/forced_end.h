#pragma once
// The process's own work that an end must not cut: completing the files it writes waits on no peer, so
// a program whose end is bounded (its modules may wait on a recorder that stopped answering) still
// completes them before it ends. Each owner registers how to complete its work at once; the program's
// forced end runs them all before it ends the process, and so does exit() when the process ends
// from under its own orderly end (the display it runs on went away at a logout, say).

#include <functional>
#include <string>
#include <vector>

namespace win {

// Registered while it lives. `complete` finishes the owner's work on whatever thread calls it and answers
// what to tell of it, a line each (none when there was nothing left to do); it may neither register
// nor unregister work itself.
class forced_end_work {
public:
    explicit forced_end_work(std::function<std::vector<std::string>()> complete);
    // Once it returned, `complete` is never called again; a call under way on another thread is waited
    // for.
    ~forced_end_work();
    forced_end_work(const forced_end_work&) = delete;
    forced_end_work& operator=(const forced_end_work&) = delete;

private:
    friend std::vector<std::string> complete_forced_end_work();
    std::function<std::vector<std::string>()> complete_;
};

// Completes every registered work, one after another, and answers what each told. Any thread. At
// exit() the same runs by itself and writes each line to standard error after the program's name.
std::vector<std::string> complete_forced_end_work();

} // namespace win
