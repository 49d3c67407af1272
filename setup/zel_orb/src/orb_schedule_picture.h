#pragma once
// The timer-schedule editor's background picture in the XPM text form, made at build time.

extern const char* const orb_schedule_xpm[];
