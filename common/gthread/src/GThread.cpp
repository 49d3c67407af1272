#include "gthread/GThread.h"

#include "win/clock.h"
#include "win/name_lookup.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/trace.h"
#include "win/wait_check.h"

#include <cstdint>

namespace {

// Thrown to end a GThread's thread from inside its callback; caught only by its entry.
struct gthread_cancel {};

thread_local GThread* t_current = nullptr;

// Shared with the new thread during the start handshake, on the starter's stack.
struct start_params {
    GThread* thread;
    GRunnable* runnable; // always null: start runs a callback
    gthread_callback callback;
    void* data; // overwritten by the new thread with its id
    std::atomic<int> flag{0};
};

void spin_until(const std::atomic<int>& flag, int value) {
    while (flag.load() != value)
        Sleep(0);
}

} // namespace

struct gthread_entry {
    static unsigned WINAPI main(void* p) {
        auto* params = static_cast<start_params*>(p);
        GThread* self = params->thread;
        const gthread_callback callback = params->callback;
        void* const data = params->data;

        self->m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        self->m_stopSignalled = false;
        t_current = self;
        params->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(GetCurrentThreadId()));
        params->flag = 1;
        spin_until(params->flag, 0);
        params->flag = 1; // the starter returns; params is gone from here on

        int result = 0;
        try {
            // A name the callback looks up is given up as the thread is told to stop.
            const win::lookup_stop lookups(self->m_stopSignalled);
            result = callback(self, data);
        } catch (const gthread_cancel&) {
            result = 0;
        } catch (...) {
            win::trace("GThread %u: callback ended by an exception",
                       static_cast<unsigned>(GetCurrentThreadId()));
            result = -1;
        }
        t_current = nullptr;
        if (HANDLE stop = self->m_stopEvent.exchange(nullptr))
            CloseHandle(stop);
        self->m_threadId = 0;
        return static_cast<unsigned>(result);
    }
};

GThread::GThread() = default;

GThread::~GThread() {
    if (m_threadId != 0 && m_threadId == GetCurrentThreadId()) {
        win::trace("GThread destroyed by its own thread");
        return;
    }
    stop();
    reap();
}

int GThread::run(GThread*) {
    return body();
}

int GThread::body() {
    return 0;
}

void GThread::reap() {
    if (HANDLE h = m_thread.exchange(nullptr)) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h); // joins the thread
    }
}

bool GThread::start(gthread_callback callback, void* data) {
    if (m_threadId != 0 || !callback)
        return false;
    reap();
    start_params params{this, nullptr, callback, data};
    unsigned id = 0;
    auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &gthread_entry::main, &params, 0, &id));
    if (!handle)
        return false;
    spin_until(params.flag, 1);
    m_thread = handle;
    m_threadId = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(params.data));
    params.flag = 0;
    spin_until(params.flag, 1);
    return true;
}

void GThread::checkCancel() {
    if (m_threadId == 0 || m_threadId != GetCurrentThreadId())
        return;
    if (WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0)
        throw gthread_cancel{};
}

bool GThread::signalStop() {
    m_stopSignalled = true;
    SetEvent(m_stopEvent);
    return true;
}

bool GThread::wait_for_end() {
    HANDLE h = m_thread;
    return h && WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0;
}

bool GThread::join() {
    DWORD id = m_threadId;
    if (id == 0 || id == GetCurrentThreadId())
        return false;
    win::expect_may_join(id, "a join of a worker");
    return wait_for_end();
}

bool GThread::joinFor(DWORD milliseconds) {
    const DWORD id = m_threadId;
    if (id != 0 && id == GetCurrentThreadId())
        return false;
    HANDLE h = m_thread;
    return !h || WaitForSingleObject(h, milliseconds) == WAIT_OBJECT_0;
}

bool GThread::stop() {
    DWORD id = m_threadId;
    if (id == 0)
        return false;
    if (id == GetCurrentThreadId())
        throw gthread_cancel{};
    // The thread may end as soon as it is signalled, so the wait does not look at its id again.
    bool signalled = signalStop();
    win::expect_may_join(id, "a stop of a worker");
    return wait_for_end() && signalled;
}

int gthread_sleep(DWORD milliseconds) {
    GThread* self = t_current;
    if (!self || self->m_threadId != GetCurrentThreadId()) {
        Sleep(milliseconds);
        return 0;
    }
    DWORD r = WaitForSingleObject(self->m_stopEvent, milliseconds);
    if (r == WAIT_OBJECT_0)
        throw gthread_cancel{};
    // Without a stop event the loop still sleeps rather than spins.
    if (r == WAIT_FAILED)
        Sleep(milliseconds);
    return static_cast<int>(r);
}

bool gthread_wait(HANDLE handle) {
    GThread* self = t_current;
    if (!self || self->m_threadId != GetCurrentThreadId() || !self->m_stopEvent)
        return WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0;
    const HANDLE both[2] = {handle, self->m_stopEvent};
    const DWORD r = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0 + 1)
        throw gthread_cancel{};
    return r == WAIT_OBJECT_0;
}

DWORD gthread_tick() {
    LARGE_INTEGER frequency{};
    LARGE_INTEGER count{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0 || !QueryPerformanceCounter(&count))
        return GetTickCount();
    // Split so that the product cannot overflow 64 bits.
    const std::uint64_t f = static_cast<std::uint64_t>(frequency.QuadPart);
    const std::uint64_t c = static_cast<std::uint64_t>(count.QuadPart);
    return static_cast<DWORD>(c / f * 1000 + c % f * 1000 / f);
}

GThread* gthread_current() {
    return t_current;
}
