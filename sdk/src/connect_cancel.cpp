/*
 * Maps a thread id to the cancel token of the connect that thread runs, filled and emptied by the
 * lifetime of connect_scope, so that the exported call can reach a token held by another thread.
 */
#include "connect_cancel.h"

#include "TIRVANLIB.h"
#include "export_guard.h"

#include "win/thread.h"

#include <map>
#include <mutex>

namespace tirvan {

namespace {

std::mutex running_lock; // guards running
std::map<DWORD, http_cancel*> running;

} // namespace

connect_scope::connect_scope() : installed_(token_), thread_(GetCurrentThreadId()) {
    std::lock_guard<std::mutex> guard(running_lock);
    running[thread_] = &token_;
}

connect_scope::~connect_scope() {
    std::lock_guard<std::mutex> guard(running_lock);
    // The destructor body runs before the members are destroyed, so no canceller can find token_
    // once it starts to go.
    running.erase(thread_);
}

bool cancel_connect(DWORD thread) {
    // Under the lock, so the token cannot go while it is cancelled.
    std::lock_guard<std::mutex> guard(running_lock);
    auto it = running.find(thread);
    if (it == running.end()) {
        return false;
    }
    it->second->cancel();
    return true;
}

} // namespace tirvan

int tirvan_cancelConnect(unsigned long threadId) {
    return guarded(1, [threadId] { return tirvan::cancel_connect(static_cast<DWORD>(threadId)) ? 0 : 1; });
}
