#pragma once
// The library's debug trace (win::trace underneath): printf-style, at most 511 characters, silent unless
// DURVEL_TRACE is set. Never given a password.

void dvrTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
