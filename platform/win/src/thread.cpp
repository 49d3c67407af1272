#include "win/thread.h"

#include "kernel_internal.h"
#include "win/sync.h"
#include "win/trace.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace win {
namespace {

class thread_object : public kernel_object {
public:
    ~thread_object() override {
        // The last reference is dropped either by the thread itself (its handles were closed
        // while it ran) or by whoever closes the handle after it ended.
        if (thread.joinable()) {
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
        }
    }
    bool waitable() const override { return true; }
    bool signaled(DWORD) const override { return finished; }

    std::thread thread;
    std::atomic<DWORD> id{0}; // published by the thread as it starts
    // Guarded by wait_lock().
    bool finished = false;
    DWORD exit_code = STILL_ACTIVE;
};

template <class Start> void thread_main(std::shared_ptr<thread_object> self, Start start, void* parameter) {
    self->id = current_thread_id();
    self->id.notify_all();
    DWORD code = 0;
    try {
        code = static_cast<DWORD>(start(parameter));
    } catch (...) {
        trace("thread %u ended by an exception", static_cast<unsigned>(self->id.load()));
        code = ERROR_GEN_FAILURE;
    }
    abandon_owned_mutexes();
    std::lock_guard lock(wait_lock());
    self->exit_code = code;
    self->finished = true;
    self->notify_waiters();
}

template <class Start> HANDLE start_thread(Start start, void* parameter, DWORD flags, DWORD* thread_id) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto object = std::make_shared<thread_object>();
    try {
        object->thread = std::thread(thread_main<Start>, object, start, parameter);
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The id is the system's, known once the thread runs.
    object->id.wait(0);
    if (thread_id)
        *thread_id = object->id;
    return add_handle(object);
}

// Thread-local slots: a slot's generation is odd while allocated and changes on every TlsAlloc and
// TlsFree, so a value stored under an older allocation reads as null, as after a clearing free.
constexpr DWORD slot_count = 1088;
struct tls_slots {
    std::mutex lock; // serialises allocation
    std::atomic<std::uint32_t> generation[slot_count] = {};
};
tls_slots& slots() {
    return immortal<tls_slots>();
}

struct tls_cell {
    void* value = nullptr;
    std::uint32_t generation = 0;
};
thread_local std::vector<tls_cell> t_cells;

} // namespace

DWORD current_thread_id() {
    // Asked on every lock, message and drawing call: one system call per thread, not per ask.
    static thread_local const DWORD id = static_cast<DWORD>(::gettid());
    return id;
}

} // namespace win

using namespace win;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creation_flags, LPDWORD thread_id) {
    return start_thread(start, parameter, creation_flags, thread_id);
}

std::uintptr_t _beginthreadex(void*, unsigned, unsigned(WINAPI* start)(void*), void* arg, unsigned init_flags,
                              unsigned* thread_id) {
    DWORD id = 0;
    HANDLE handle = start_thread(start, arg, init_flags, &id);
    if (handle && thread_id)
        *thread_id = id;
    return reinterpret_cast<std::uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
    auto object = find_object_as<thread_object>(thread);
    if (!object || !exit_code) {
        if (object)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(wait_lock());
    *exit_code = object->exit_code;
    return TRUE;
}

DWORD GetCurrentThreadId() {
    return current_thread_id();
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD TlsAlloc() {
    auto& s = slots();
    std::lock_guard guard(s.lock);
    for (DWORD i = 0; i < slot_count; ++i) {
        std::uint32_t g = s.generation[i].load();
        if ((g & 1) == 0) {
            s.generation[i].store(g + 1);
            return i;
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
    auto& s = slots();
    std::lock_guard guard(s.lock);
    if (index >= slot_count || (s.generation[index].load() & 1) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.generation[index].fetch_add(1);
    return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
    std::uint32_t g = index < slot_count ? slots().generation[index].load() : 0;
    if ((g & 1) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Callers tell a stored null from a failure by the last error.
    SetLastError(ERROR_SUCCESS);
    if (index >= t_cells.size() || t_cells[index].generation != g)
        return nullptr;
    return t_cells[index].value;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
    std::uint32_t g = index < slot_count ? slots().generation[index].load() : 0;
    if ((g & 1) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= t_cells.size())
        t_cells.resize(index + 1);
    t_cells[index] = {value, g};
    return TRUE;
}
