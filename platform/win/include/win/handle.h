#pragma once
// Kernel objects behind HANDLE values. One table maps each handle to a shared object, so a closed
// or unknown handle is refused (ERROR_INVALID_HANDLE) instead of touching freed memory, and an
// object lives until its last handle is closed and the last wait on it has returned. Handle
// values are never reused within a process.

#include "win/windef.h"

#include <memory>
#include <mutex>
#include <vector>

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

BOOL CloseHandle(HANDLE handle);

namespace win {

struct waiter;

// Base of every object a HANDLE can name. Waitable kinds (events, mutexes, semaphores, threads,
// processes) override the three state operations; all of them run with wait_lock() held.
class kernel_object : public std::enable_shared_from_this<kernel_object> {
public:
    kernel_object() = default;
    kernel_object(const kernel_object&) = delete;
    kernel_object& operator=(const kernel_object&) = delete;
    virtual ~kernel_object() = default;

    virtual bool waitable() const { return false; }
    // Whether a wait by the given thread would be satisfied now.
    virtual bool signaled(DWORD thread_id) const {
        (void)thread_id;
        return false;
    }
    // Takes the object for a satisfied wait (auto-reset, semaphore count, mutex ownership);
    // returns true when the wait took an abandoned mutex.
    virtual bool consume(DWORD thread_id) {
        (void)thread_id;
        return false;
    }

    // Wakes the threads waiting on this object after a state change; call with wait_lock() held.
    void notify_waiters();

private:
    friend DWORD wait_for_objects(const std::vector<std::shared_ptr<kernel_object>>&, bool, DWORD);
    std::vector<waiter*> m_waiters; // guarded by wait_lock()
};

// Guards the state of every waitable object, so a wait for all of several objects is atomic.
std::mutex& wait_lock();

// Registers an object and returns its new handle (null when the object is null).
HANDLE add_handle(std::shared_ptr<kernel_object> object);
// The object a handle names, or null (last error ERROR_INVALID_HANDLE) for an unknown handle.
std::shared_ptr<kernel_object> find_object(HANDLE handle);

// Sets the last error to ERROR_INVALID_HANDLE.
void set_invalid_handle_error();

// The object of the given kind, or null with ERROR_INVALID_HANDLE.
template <class T> std::shared_ptr<T> find_object_as(HANDLE handle) {
    auto typed = std::dynamic_pointer_cast<T>(find_object(handle));
    if (!typed)
        set_invalid_handle_error();
    return typed;
}

// Waits for any (or all) of the objects; the WAIT_* result of WaitForMultipleObjects.
DWORD wait_for_objects(const std::vector<std::shared_ptr<kernel_object>>& objects, bool wait_all,
                       DWORD milliseconds);

} // namespace win
