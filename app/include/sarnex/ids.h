/*
 * Compile-time constants that the control, its host and its child windows must agree on: COM
 * identifiers, dispatch ids for methods and events, result codes and window message numbers. They
 * are unscoped enums or inline constexpr values, so several sources can include them without
 * duplicate definitions. Callers may hold the numbers in compiled or registered form, so changing
 * an existing value breaks them while adding a new one does not.
 */
#pragma once
// Identifiers and codes of the application module's class and interfaces.

#include "com/types.h"

namespace app {

inline constexpr CLSID CLSID_sarnex = {
    0xB31D37BE, 0x4CF9, 0x4F28, {0x9B, 0xD2, 0xD2, 0xBB, 0xF8, 0xC5, 0xA3, 0x3D}};
inline constexpr IID IID_Isarnex = {
    0xF6AA94F6, 0x5BA4, 0x44F7, {0x96, 0x66, 0x5E, 0x7D, 0x48, 0xF6, 0xA9, 0x51}};
inline constexpr IID DIID__IsarnexEvents = {
    0xE306B5A0, 0xF7CD, 0x4A3B, {0xA8, 0x3F, 0x91, 0x0C, 0x04, 0xEB, 0xD3, 0x6E}};
inline constexpr GUID LIBID_sarnexLib = {
    0x956C99C3, 0x5A88, 0x4A56, {0xB2, 0xEE, 0x3B, 0xCE, 0xB5, 0xBC, 0x63, 0xDB}};
inline constexpr GUID APPID_sarnex = {
    0x53FA4190, 0x1FF3, 0x436C, {0x8C, 0x79, 0xAC, 0x4D, 0x0B, 0xFF, 0x59, 0x2E}};

inline constexpr const char* prog_id = "sarnex64.sarnex64";
inline constexpr const char* friendly_name = "sarnex Object";

// Success is 4096, not zero: compare a result with dvrERROR_NO, because a test for zero would read
// success as failure.
enum dvrERROR : LONG { dvrERROR_NO = 4096, dvrERROR_NOT_SURPPORT = 4097, dvrERROR_NOT_STARTED = 4098 };

// A property has one id for both reading and writing; the flags given to IDispatch::Invoke tell
// the two apart.
enum sarnex_dispid : DISPID {
    dispid_dvrDocking = 1000,
    dispid_dvrApplySuit = 1001,
    dispid_dvrApplyOstrel = 1002,
    dispid_dvrStart = 2000,
    dispid_dvrStop = 2001,
    dispid_dvrIsStart = 2002,
    dispid_dvrResize = 2003,
    dispid_dvrWebStart = 2004,
    dispid_dvrWebStop = 2005,
    dispid_dvrWebMove = 2006,
    dispid_dvrWebConnect = 2007,
    dispid_dvrAddLocalSetup = 2008,
    dispid_dvrExistLocalSetup = 2009,
    dispid_dvrExistLocalSetups = 2010,
    dispid_dvrRemoveLocalSetup = 2011,
    dispid_dvrRemoveLocalSetups = 2012,
    dispid_dvrRemoveAll = 2013,
    dispid_dvrConnect = 2014,
    dispid_dvrConnects = 2015,
    dispid_get_dvrContainerPos = 2016,
};

// Event ids start at 3000, clear of the method ids, and are what the control's fire takes as its
// first argument.
enum sarnex_event : DISPID {
    dispid_dvrOnStart = 3000,
    dispid_dvrOnStop = 3001,
    dispid_dvrOnError = 3002,
    dispid_dvrOnEvent = 3003,
    dispid_dvrOnMouseEvent = 3004,
    dispid_dvrOnFinish = 3005,
    dispid_dvrOnChangeMode = 3006,
    dispid_dvrOnEnableEvent = 3007,
};

// Private messages of the control window (WM_USER + n).
inline constexpr UINT control_change_mode = 0x0400 + 1;
inline constexpr UINT control_finish = 0x0400 + 4;
inline constexpr UINT control_mouse = 0x0400 + 16;
inline constexpr UINT control_show = 0x0400 + 27;
// What the events of private messages 1 and 16 carry as their first value.
inline constexpr LONG change_mode_message = 1025;
// Equal to control_mouse as a number, 1024 + 16 = 1040, just as 1025 is control_change_mode.
inline constexpr LONG mouse_message = 1040;
// The panel proxy's message that leaves full-screen mode, with its wParam.
inline constexpr UINT proxy_leave_full_screen = 0x0400 + 17;
inline constexpr WPARAM leave_full_screen_code = 2;

} // namespace app
