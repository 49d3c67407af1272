#pragma once
// Shared insides of the kernel services; not part of the library's surface.

#include "win/windef.h"

#include <new>

namespace win {

// The calling thread's id: the system's thread id, never 0, unique among living threads.
DWORD current_thread_id();

// Marks the mutexes the calling thread still owns as abandoned; run when a thread ends.
void abandon_owned_mutexes();

// Left alive at process exit, so threads still running then (and thread-exit hooks) may use it.
template <class T> T& immortal() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = ::new (storage) T();
    return *object;
}

} // namespace win
