#pragma once
// Connects in flight, by the thread that runs them, so that another thread can cut one short: a
// connect puts a cancel token of its own in place for its thread while it runs (the HTTP requests of
// that thread attach to it), and cancel_connect marks it, which wakes the request in flight and fails
// every later one of that connect before it starts.

#include "http_cancel.h"

#include "win/windef.h"

namespace tirvan {

class connect_scope {
public:
    connect_scope();
    ~connect_scope();
    connect_scope(const connect_scope&) = delete;
    connect_scope& operator=(const connect_scope&) = delete;

private:
    http_cancel token_;
    http_cancel::scope installed_;
    DWORD thread_;
};

// Cuts short the connect that the thread with this id runs; false when it runs none.
bool cancel_connect(DWORD thread);

} // namespace tirvan
