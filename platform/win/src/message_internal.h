#pragma once
// Shared between the queue and the window records; not part of the library's surface.

#include "win/message.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace win::detail {

using clock = std::chrono::steady_clock;

struct thread_queue;

// A SendMessage waiting for another thread's answer.
struct sent_message {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    LRESULT result = 0;
    bool done = false; // guarded by sender->m
    std::shared_ptr<thread_queue> sender;
};

struct timer_entry {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    clock::time_point due;
};

struct thread_queue {
    explicit thread_queue(DWORD tid) : thread_id(tid) {}
    const DWORD thread_id;

    // Guards every member below; taken before the window registry's lock, never after it.
    std::mutex m;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<sent_message>> sends;
    std::vector<timer_entry> timers;
    bool quit = false;
    int quit_code = 0;
    bool alive = true;
    thread_pump* pump = nullptr;
    int waiting_depth = 0; // owner thread only
    int in_send_depth = 0; // owner thread only

    // Caller holds m.
    void wake_locked() {
        cv.notify_all();
        if (pump)
            pump->wake();
    }
};

std::shared_ptr<thread_queue> current_queue();
DWORD tick_count();

// Window side, implemented with the window records.
struct window_target {
    DWORD thread_id = 0;
    std::shared_ptr<thread_queue> queue;
};
bool find_window_target(HWND hwnd, window_target& out);
// Calls the window's procedure on the calling (owner) thread; 0 when the window is gone.
LRESULT call_window(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
bool is_self_or_descendant(HWND ancestor, HWND hwnd);
// Forgets the windows of a thread that ends, without calling their procedures.
void drop_thread_windows(DWORD thread_id);
// Removes what the queue still holds for a destroyed window.
void purge_queue_for_window(thread_queue& q, HWND hwnd);

} // namespace win::detail
