#pragma once
// Threads whose handles can be waited on, thread-local slots, thread ids, the last error, Sleep.

#include "win/error.h"
#include "win/handle.h"
#include "win/windef.h"

#include <cstdint>

#ifndef WINAPI
#define WINAPI
#endif

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);

// The handle is signalled when the thread has ended; closing the last handle of an ended thread
// joins it, closing it earlier lets the thread run on and end by itself. An exception leaving the
// start routine ends the thread with exit code ERROR_GEN_FAILURE. The stack size is a hint that
// is not used; CREATE_SUSPENDED is refused (ERROR_NOT_SUPPORTED).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creation_flags, LPDWORD thread_id);
// The C run time's form: 0 on failure, else the thread handle as an integer.
std::uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned(WINAPI* start)(void*), void* arg,
                              unsigned init_flags, unsigned* thread_id);
// STILL_ACTIVE while the thread runs, then the value its start routine returned.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);
// The system's id of the calling thread: non-zero and unique among the living threads.
DWORD GetCurrentThreadId();

// Sleep(0) yields the rest of the time slice.
void Sleep(DWORD milliseconds);

DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);
