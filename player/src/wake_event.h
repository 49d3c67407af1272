#pragma once
// An auto-reset event a thread of the player waits on while it has nothing to do, set by whoever
// gives it something: the thread sleeps until then instead of looking again every millisecond.

#include "win/handle.h"
#include "win/sync.h"

class wake_event {
public:
    wake_event() : m_handle(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}
    ~wake_event() {
        if (m_handle != nullptr)
            CloseHandle(m_handle);
    }
    wake_event(const wake_event&) = delete;
    wake_event& operator=(const wake_event&) = delete;

    void set() const { SetEvent(m_handle); }
    HANDLE handle() const { return m_handle; }

private:
    HANDLE m_handle;
};
