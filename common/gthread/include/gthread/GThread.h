#pragma once
// A worker thread with a cooperative stop. The thread's loop calls checkCancel once a round and
// sleeps with gthread_sleep; once a stop is signalled, either of them ends the thread by
// unwinding its callback (locals are destroyed) with a private cancellation object that the
// thread's entry catches. A loop must therefore not swallow it with catch (...). No thread is
// ever killed from outside: stop signals and joins.

#include "win/handle.h"
#include "win/windef.h"

#include <atomic>

class GThread;

// The result becomes the thread's exit value.
using gthread_callback = int (*)(GThread* thread, void* data);

class GRunnable {
public:
    virtual int run(GThread* thread) = 0;
    virtual ~GRunnable() = default;
};

class GThread : public GRunnable {
public:
    GThread();
    // Stops and joins a running thread. Must not run on the object's own thread.
    ~GThread() override;
    GThread(const GThread&) = delete;
    GThread& operator=(const GThread&) = delete;

    int run(GThread* thread) override;
    virtual int body();

    // False when a thread already runs or cannot be created; else true once the new thread has
    // taken its parameters. A finished previous thread is joined first.
    bool start(gthread_callback callback, void* data);
    // On the own thread, ends it when a stop was signalled; elsewhere does nothing.
    void checkCancel();
    bool signalStop();
    // Waits for the thread's end; false when no thread runs or on the own thread.
    bool join();
    // Waits at most `milliseconds` for the thread's end: true once no thread runs (it ended, or none
    // was started), false while it still runs and on the own thread. A stopper that must wake what
    // the thread waits on (a connect to a peer, say) wakes it between such waits.
    bool joinFor(DWORD milliseconds);
    // From another thread: signalStop, then join. On the own thread: ends it. False when idle.
    bool stop();

    DWORD threadId() const { return m_threadId; }

private:
    friend int gthread_sleep(DWORD milliseconds);
    friend bool gthread_wait(HANDLE handle);
    friend struct gthread_entry;
    // Joins and closes the handle of a thread that has ended (or is ending).
    void reap();
    bool wait_for_end();

    std::atomic<DWORD> m_threadId{0}; // 0 when no thread runs
    std::atomic<HANDLE> m_thread{nullptr};
    std::atomic<HANDLE> m_stopEvent{nullptr}; // made and closed by the thread itself
    std::atomic<bool> m_stopSignalled{false}; // set with the stop event; ends the thread's name lookups
};

// On a GThread's own thread: waits for a stop up to the given time, returns the wait's non-zero
// time-out result, and ends the thread when the stop came. Elsewhere: sleeps and returns 0.
int gthread_sleep(DWORD milliseconds);

// Waits without limit for the handle; on a GThread's own thread a stop signalled meanwhile ends the
// thread instead. False when the wait fails.
bool gthread_wait(HANDLE handle);

// Millisecond tick: the performance counter x 1000 / its frequency, truncated to 32 bits (the
// system tick count on a machine without the counter). Differences wrap as DWORDs.
DWORD gthread_tick();

// The GThread whose thread is the calling one; null on threads not started by a GThread.
GThread* gthread_current();
