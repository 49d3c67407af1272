#include "message_internal.h"

#include "win/thread.h"
#include "win/wake.h"
#include "win/window.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace win::detail {
namespace {

// Queues of live threads by thread id.
struct queue_registry {
    std::mutex m; // guards queues
    std::unordered_map<DWORD, std::shared_ptr<thread_queue>> queues;
};

queue_registry& registry() {
    static queue_registry r;
    return r;
}

void complete_send(sent_message& sm, LRESULT result) {
    std::lock_guard lk(sm.sender->m);
    sm.result = result;
    sm.done = true;
    sm.sender->cv.notify_all();
}

// Owns the calling thread's queue; when the thread ends, its windows are forgotten and senders
// still waiting on it get 0 instead of blocking forever.
struct queue_holder {
    std::shared_ptr<thread_queue> q;

    ~queue_holder() {
        if (!q)
            return;
        drop_thread_windows(q->thread_id);
        std::deque<std::shared_ptr<sent_message>> pending;
        {
            std::lock_guard lk(q->m);
            q->alive = false;
            q->pump = nullptr;
            pending.swap(q->sends);
            q->posted.clear();
            q->timers.clear();
        }
        for (auto& sm : pending)
            complete_send(*sm, 0);
        std::lock_guard lk(registry().m);
        auto it = registry().queues.find(q->thread_id);
        if (it != registry().queues.end() && it->second == q)
            registry().queues.erase(it);
    }
};

thread_local queue_holder t_holder;

std::shared_ptr<thread_queue> find_queue(DWORD tid) {
    std::lock_guard lk(registry().m);
    auto it = registry().queues.find(tid);
    return it == registry().queues.end() ? nullptr : it->second;
}

bool in_range(UINT msg, UINT lo, UINT hi) {
    if (lo == 0 && hi == 0)
        return true;
    return msg >= lo && msg <= hi;
}

// A window filter of GetMessage: null takes all, -1 only thread messages, otherwise the window and
// its descendants.
bool matches_window(HWND filter, HWND hwnd) {
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
        return hwnd == nullptr;
    return hwnd && is_self_or_descendant(filter, hwnd);
}

// Handles every send waiting for the calling thread; returns whether any was handled.
bool handle_incoming_sends(thread_queue& q) {
    bool any = false;
    for (;;) {
        std::shared_ptr<sent_message> sm;
        {
            std::lock_guard lk(q.m);
            if (q.sends.empty())
                return any;
            sm = q.sends.front();
            q.sends.pop_front();
        }
        any = true;
        ++q.in_send_depth;
        LRESULT r = call_window(sm->hwnd, sm->msg, sm->wparam, sm->lparam);
        --q.in_send_depth;
        complete_send(*sm, r);
    }
}

bool take_posted_locked(thread_queue& q, MSG& out, HWND filter, UINT lo, UINT hi, bool remove) {
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (matches_window(filter, it->hwnd) && in_range(it->message, lo, hi)) {
            out = *it;
            if (remove)
                q.posted.erase(it);
            return true;
        }
    }
    return false;
}

bool take_quit_locked(thread_queue& q, MSG& out, bool remove) {
    if (!q.quit)
        return false;
    out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, tick_count(), {0, 0}};
    if (remove)
        q.quit = false;
    return true;
}

// The due timer whose WM_TIMER comes next (earliest due first), leaving out those `skip` names.
template <class Skip>
timer_entry* due_timer_locked(thread_queue& q, HWND filter, UINT lo, UINT hi, Skip skip) {
    if (!in_range(WM_TIMER, lo, hi))
        return nullptr;
    auto now = clock::now();
    timer_entry* best = nullptr;
    for (auto& t : q.timers) {
        if (t.due <= now && matches_window(filter, t.hwnd) && !skip(t) && (!best || t.due < best->due))
            best = &t;
    }
    return best;
}

timer_entry* due_timer_locked(thread_queue& q, HWND filter, UINT lo, UINT hi) {
    return due_timer_locked(q, filter, lo, hi, [](const timer_entry&) { return false; });
}

// A timer has one WM_TIMER pending at most: taking it makes the timer due a period from now, so a
// handler that outlasts the period gets one late WM_TIMER, not one for each period it missed.
void take_timer_locked(timer_entry& t, MSG& out, bool remove) {
    out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), tick_count(), {0, 0}};
    if (remove)
        t.due = clock::now() + std::chrono::milliseconds(t.interval);
}

// Takes the next message in Windows' order: posted messages, then the quit request, then due
// timers (earliest due first). Caller holds q.m.
bool take_message_locked(thread_queue& q, MSG& out, HWND filter, UINT lo, UINT hi, bool remove) {
    if (take_posted_locked(q, out, filter, lo, hi, remove) || take_quit_locked(q, out, remove))
        return true;
    timer_entry* t = due_timer_locked(q, filter, lo, hi);
    if (!t)
        return false;
    take_timer_locked(*t, out, remove);
    return true;
}

int ms_to_next_timer_locked(const thread_queue& q) {
    if (q.timers.empty())
        return -1;
    auto due =
        std::min_element(q.timers.begin(), q.timers.end(), [](const timer_entry& a, const timer_entry& b) {
            return a.due < b.due;
        })->due;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - clock::now()).count();
    if (left <= 0)
        return 0;
    // Round up so a wake-up never comes before the timer is due.
    return static_cast<int>(std::min<long long>(left + 1, 0x7FFFFFFF));
}

// Before GetMessage makes a WM_TIMER on a thread whose queue an outer loop drives, that loop handles
// what it has pending: it holds the thread's input and paints, which come before timers, and a
// timer whose handler outlasts its period would otherwise keep it from ever running.
void let_outer_loop_run(thread_queue& q) {
    thread_pump* pump = nullptr;
    {
        std::lock_guard lk(q.m);
        pump = q.pump;
    }
    if (!pump)
        return;
    ++q.waiting_depth; // the outer loop leaves the queue to this GetMessage
    try {
        pump->poll();
    } catch (...) {
        // An outer loop's failure must not end the caller's message loop.
    }
    --q.waiting_depth;
}

// Waits on the owner thread until something may have arrived for it.
void wait_for_input(thread_queue& q) {
    std::unique_lock lk(q.m);
    if (!q.posted.empty() || !q.sends.empty() || q.quit || ms_to_next_timer_locked(q) == 0)
        return;
    int timeout = ms_to_next_timer_locked(q);
    ++q.waiting_depth;
    if (q.pump) {
        thread_pump* pump = q.pump;
        lk.unlock();
        try {
            pump->wait(timeout);
        } catch (...) {
            // An outer loop's failure must not end the caller's message loop.
        }
        lk.lock();
    } else if (timeout < 0) {
        q.cv.wait(lk);
    } else {
        q.cv.wait_for(lk, std::chrono::milliseconds(timeout));
    }
    --q.waiting_depth;
}

std::atomic<UINT_PTR> g_next_thread_timer_id{0x7FF0};

BOOL post_to_queue(const std::shared_ptr<thread_queue>& q, const MSG& msg) {
    if (!q)
        return FALSE;
    std::lock_guard lk(q->m);
    if (!q->alive)
        return FALSE;
    q->posted.push_back(msg);
    q->wake_locked();
    return TRUE;
}

} // namespace

std::shared_ptr<thread_queue> current_queue() {
    if (!t_holder.q) {
        auto q = std::make_shared<thread_queue>(message_thread_id());
        {
            std::lock_guard lk(registry().m);
            registry().queues[q->thread_id] = q;
        }
        t_holder.q = std::move(q);
    }
    return t_holder.q;
}

DWORD tick_count() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch()).count();
    return static_cast<DWORD>(ms);
}

void purge_queue_for_window(thread_queue& q, HWND hwnd) {
    std::lock_guard lk(q.m);
    std::erase_if(q.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(q.timers, [hwnd](const timer_entry& t) { return t.hwnd == hwnd; });
}

} // namespace win::detail

using namespace win::detail;

namespace win {

DWORD message_thread_id() {
    return GetCurrentThreadId();
}

void set_thread_pump(thread_pump* pump) {
    auto q = current_queue();
    std::lock_guard lk(q->m);
    q->pump = pump;
}

int milliseconds_to_next_timer() {
    auto q = current_queue();
    std::lock_guard lk(q->m);
    return ms_to_next_timer_locked(*q);
}

bool thread_waits_for_message() {
    auto q = current_queue();
    return q->waiting_depth > 0;
}

message_pass::message_pass() {
    auto q = current_queue();
    std::lock_guard lk(q->m);
    posted_left_ = q->posted.size();
}

bool message_pass::next(MSG& out) {
    auto q = current_queue();
    handle_incoming_sends(*q);
    std::lock_guard lk(q->m);
    if (posted_left_ > 0 && take_posted_locked(*q, out, nullptr, 0, 0, true)) {
        --posted_left_;
        return true;
    }
    posted_left_ = 0;
    if (!q->posted.empty())
        return false;
    if (take_quit_locked(*q, out, true))
        return true;
    timer_entry* t = due_timer_locked(*q, nullptr, 0, 0, [this](const timer_entry& e) {
        return std::find(timers_taken_.begin(), timers_taken_.end(), std::pair(e.hwnd, e.id)) !=
               timers_taken_.end();
    });
    if (!t)
        return false;
    timers_taken_.emplace_back(t->hwnd, t->id);
    take_timer_locked(*t, out, true);
    return true;
}

bool message_pass::more_waiting() const {
    auto q = current_queue();
    std::lock_guard lk(q->m);
    return !q->posted.empty() || !q->sends.empty() || q->quit ||
           due_timer_locked(*q, nullptr, 0, 0) != nullptr;
}

bool wake_window_thread(HWND hwnd) {
    window_target t;
    if (!find_window_target(hwnd, t))
        return false;
    std::lock_guard lk(t.queue->m);
    if (!t.queue->alive)
        return false;
    t.queue->wake_locked();
    return true;
}

} // namespace win

BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!hWnd)
        return post_to_queue(current_queue(), MSG{nullptr, Msg, wParam, lParam, tick_count(), {0, 0}});
    window_target t;
    if (!find_window_target(hWnd, t))
        return FALSE;
    return post_to_queue(t.queue, MSG{hWnd, Msg, wParam, lParam, tick_count(), {0, 0}});
}

BOOL PostThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<thread_queue> q =
        idThread == win::message_thread_id() ? current_queue() : find_queue(idThread);
    return post_to_queue(q, MSG{nullptr, Msg, wParam, lParam, tick_count(), {0, 0}});
}

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    window_target t;
    if (!find_window_target(hWnd, t))
        return 0;
    auto self = current_queue();
    if (t.thread_id == self->thread_id)
        return call_window(hWnd, Msg, wParam, lParam);

    auto sm = std::make_shared<sent_message>();
    sm->hwnd = hWnd;
    sm->msg = Msg;
    sm->wparam = wParam;
    sm->lparam = lParam;
    sm->sender = self;
    {
        std::lock_guard lk(t.queue->m);
        if (!t.queue->alive)
            return 0;
        t.queue->sends.push_back(sm);
        t.queue->wake_locked();
    }
    // While waiting, answer sends to this thread's own windows, so two threads sending to each
    // other do not deadlock.
    std::unique_lock lk(self->m);
    while (!sm->done) {
        if (!self->sends.empty()) {
            lk.unlock();
            handle_incoming_sends(*self);
            lk.lock();
            continue;
        }
        self->cv.wait(lk);
    }
    return sm->result;
}

BOOL InSendMessage() {
    return current_queue()->in_send_depth > 0 ? TRUE : FALSE;
}

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg)
        return FALSE;
    auto q = current_queue();
    handle_incoming_sends(*q);
    std::lock_guard lk(q->m);
    return take_message_locked(*q, *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (!lpMsg)
        return -1;
    if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)) && !IsWindow(hWnd))
        return -1;
    auto q = current_queue();
    for (;;) {
        handle_incoming_sends(*q);
        bool timer_due = false;
        {
            std::lock_guard lk(q->m);
            if (take_posted_locked(*q, *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true) ||
                take_quit_locked(*q, *lpMsg, true))
                return lpMsg->message == WM_QUIT ? FALSE : TRUE;
            timer_due = due_timer_locked(*q, hWnd, wMsgFilterMin, wMsgFilterMax) != nullptr;
        }
        if (!timer_due) {
            wait_for_input(*q);
            continue;
        }
        // A WM_TIMER is made only when nothing else waits; what arrived meanwhile goes first.
        let_outer_loop_run(*q);
        handle_incoming_sends(*q);
        std::lock_guard lk(q->m);
        if (take_message_locked(*q, *lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true))
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
    }
}

BOOL WaitMessage() {
    auto q = current_queue();
    handle_incoming_sends(*q);
    wait_for_input(*q);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
    if (!lpMsg)
        return 0;
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        // Only a callback this thread's timers carry is called; anything else posted as WM_TIMER
        // is not trusted to be code.
        auto q = current_queue();
        bool known = false;
        {
            std::lock_guard lk(q->m);
            known = std::any_of(q->timers.begin(), q->timers.end(), [&](const timer_entry& t) {
                return t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam && t.proc == proc;
            });
        }
        if (known)
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, tick_count());
        return 0;
    }
    if (!lpMsg->hwnd)
        return 0;
    window_target t;
    if (!find_window_target(lpMsg->hwnd, t) || t.thread_id != win::message_thread_id())
        return 0;
    return call_window(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

void PostQuitMessage(int nExitCode) {
    auto q = current_queue();
    std::lock_guard lk(q->m);
    q->quit = true;
    q->quit_code = nExitCode;
    q->wake_locked();
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    uElapse = std::clamp(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::shared_ptr<thread_queue> q;
    if (hWnd) {
        window_target t;
        if (!find_window_target(hWnd, t))
            return 0;
        q = t.queue;
    } else {
        q = current_queue();
    }
    std::lock_guard lk(q->m);
    if (!q->alive)
        return 0;
    UINT_PTR id = nIDEvent;
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const timer_entry& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    if (!hWnd && it == q->timers.end()) {
        // A thread timer gets an id of its own unless it replaces one the caller already has.
        do {
            id = ++g_next_thread_timer_id;
        } while (id == 0 || std::any_of(q->timers.begin(), q->timers.end(),
                                        [&](const timer_entry& t) { return !t.hwnd && t.id == id; }));
    }
    timer_entry e{hWnd, id, uElapse, lpTimerFunc, clock::now() + std::chrono::milliseconds(uElapse)};
    if (it != q->timers.end())
        *it = e;
    else
        q->timers.push_back(e);
    q->wake_locked();
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    std::shared_ptr<thread_queue> q;
    if (hWnd) {
        window_target t;
        if (!find_window_target(hWnd, t))
            return FALSE;
        q = t.queue;
    } else {
        q = current_queue();
    }
    std::lock_guard lk(q->m);
    auto n =
        std::erase_if(q->timers, [&](const timer_entry& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    // A WM_TIMER already taken out of the queue is not called back after this.
    q->wake_locked();
    return n ? TRUE : FALSE;
}
