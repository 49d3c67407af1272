#pragma once
// An object left alive at process exit, so threads still running then (and thread-exit hooks) may use it
// while static objects go: exit() can come from under the program's own orderly end (its display went
// away, say), with its threads still calling in.

#include <new>

namespace win {

template <class T> T& immortal() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = ::new (storage) T();
    return *object;
}

} // namespace win
