#pragma once
// Shared insides of the kernel services; not part of the library's surface.

#include "win/immortal.h"
#include "win/windef.h"

namespace win {

// The calling thread's id: the system's thread id, never 0, unique among living threads.
DWORD current_thread_id();

// Marks the mutexes the calling thread still owns as abandoned; run when a thread ends.
void abandon_owned_mutexes();

} // namespace win
