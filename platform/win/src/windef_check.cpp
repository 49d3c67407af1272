#include "win/windef.h"

// Layouts the suite's records depend on.
static_assert(offsetof(SYSTEMTIME, wDay) == 6);
static_assert(offsetof(RECT, bottom) == 12);
