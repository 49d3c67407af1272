/*
 * Gives kernel objects their handle values and lets threads wait on them. The table maps values to
 * shared references under its own lock, while signal states and waiter lists are handled under
 * wait_lock. A waiting thread links itself to its objects, sleeps, and checks their states again
 * whenever it is woken. Closing a handle drops only the table's reference, so an object still in
 * use elsewhere lives on.
 */
#include "win/handle.h"

#include "win/error.h"
#include "kernel_internal.h"

#include <chrono>
#include <condition_variable>
#include <unordered_map>

namespace win {

// Lives on the waiting thread's stack, so wait_for_objects must unlink it from its objects before
// it returns.
struct waiter {
    std::condition_variable wake;
};

namespace {

struct handle_table {
    std::mutex lock; // guards everything below
    std::unordered_map<std::uintptr_t, std::shared_ptr<kernel_object>> objects;
    // Multiples of 4 from 0x1000, like real handles; 2^62 values are never exhausted.
    std::uintptr_t next = 0x1000;
};

handle_table& table() {
    return immortal<handle_table>();
}

} // namespace

std::mutex& wait_lock() {
    // std::mutex is destroyed trivially, so a plain static stays usable at exit.
    static std::mutex lock;
    return lock;
}

void set_invalid_handle_error() {
    SetLastError(ERROR_INVALID_HANDLE);
}

// Call with wait_lock held, as it guards m_waiters. Waking promises nothing: another thread may
// consume the signal first, and the woken one then sleeps again.
void kernel_object::notify_waiters() {
    for (waiter* w : m_waiters)
        w->wake.notify_one();
}

HANDLE add_handle(std::shared_ptr<kernel_object> object) {
    if (!object)
        return nullptr;
    auto& t = table();
    std::lock_guard guard(t.lock);
    std::uintptr_t value = t.next;
    // Values only go up, so a stale handle fails the lookup instead of reaching a newer object.
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// The caller gets a reference of its own, which keeps the object alive even if another thread
// closes the handle meanwhile.
std::shared_ptr<kernel_object> find_object(HANDLE handle) {
    auto& t = table();
    {
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it != t.objects.end())
            return it->second;
    }
    set_invalid_handle_error();
    return nullptr;
}

DWORD wait_for_objects(const std::vector<std::shared_ptr<kernel_object>>& objects, bool wait_all,
                       DWORD milliseconds) {
    constexpr DWORD wait_object_0 = 0, wait_abandoned_0 = 0x80, wait_timeout = 258, wait_failed = 0xFFFFFFFF;
    // At most 64 objects also keeps the results apart: 0 to 63 for signaled, 0x80 to 0xBF for
    // abandoned.
    if (objects.empty() || objects.size() > 64) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return wait_failed;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i] || !objects[i]->waitable()) {
            set_invalid_handle_error();
            return wait_failed;
        }
        // Waiting for all of one object twice cannot be satisfied consistently.
        for (std::size_t j = 0; wait_all && j < i; ++j)
            if (objects[j] == objects[i]) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return wait_failed;
            }
    }
    const DWORD me = current_thread_id();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);

    std::unique_lock lock(wait_lock());
    waiter self;
    bool registered = false;
    auto unregister = [&] {
        if (!registered)
            return;
        for (auto& o : objects)
            std::erase(o->m_waiters, &self);
        registered = false;
    };
    for (;;) {
        if (wait_all) {
            bool all = true;
            for (auto& o : objects)
                all = all && o->signaled(me);
            // Nothing is consumed until all objects are signaled together, so a wait that times
            // out has taken none. The first abandoned one sets the result: index 2 gives 0x82.
            if (all) {
                DWORD result = wait_object_0;
                for (std::size_t i = 0; i < objects.size(); ++i)
                    if (objects[i]->consume(me) && result == wait_object_0)
                        result = wait_abandoned_0 + static_cast<DWORD>(i);
                unregister();
                return result;
            }
        } else {
            for (std::size_t i = 0; i < objects.size(); ++i)
                if (objects[i]->signaled(me)) {
                    bool abandoned = objects[i]->consume(me);
                    unregister();
                    return (abandoned ? wait_abandoned_0 : wait_object_0) + static_cast<DWORD>(i);
                }
        }
        // Tested after the states, so 0 milliseconds works as a poll and a signal present at the
        // deadline still counts.
        if (milliseconds == 0 || (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)) {
            unregister();
            return wait_timeout;
        }
        // The lock has been held since the states were checked and is released only as the thread
        // goes to sleep, so a notification made under it cannot slip in between.
        if (!registered) {
            for (auto& o : objects)
                o->m_waiters.push_back(&self);
            registered = true;
        }
        if (milliseconds == INFINITE)
            self.wake.wait(lock);
        else
            self.wake.wait_until(lock, deadline);
    }
}

} // namespace win

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<win::kernel_object> object;
    {
        auto& t = win::table();
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end()) {
            win::set_invalid_handle_error();
            return FALSE;
        }
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // The object may end here (a thread object joins its thread), outside every lock.
    object.reset();
    return TRUE;
}
