/*
 * Exposes the hosted control's members as typed C++ functions that end in late-bound IDispatch
 * calls. The property accessors go through the header's get and put templates and nearly all the
 * methods through call() or its one-argument form method(), so the missing-control check and the
 * tracing of failures sit in one place. dvrGetRecInfo builds its own Invoke because its result is
 * a byte array inside a VARIANT. No interface pointer is kept between calls: the control is looked
 * up from the window each time. Error codes travel as the trailing by-reference argument, which
 * the control itself fills.
 */
#include "vkasvc.h"

#include "pelsar/ids.h"

#include "com/host.h"
#include "com/invoke_helper.h"
#include "win/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace app {

using namespace pelsar;

// Looks the control up afresh on each call, so nothing stale is kept when the window goes. A null
// m_hWnd is answered here and never reaches control_of.
IDispatch* vkasvc::dispatch() const {
    return m_hWnd ? com::control_of(m_hWnd) : nullptr;
}

// `types` must name the variadic arguments one for one and in order, since the helper can read
// them by nothing else. The return value tells whether Invoke succeeded, which is separate from
// the code the control writes through `err`.
bool vkasvc::call(DISPID id, WORD flags, VARTYPE result_type, void* result, LONG* err, const char* types,
                  ...) {
    IDispatch* target = dispatch();
    if (!target) {
        // `err` is null for the property accessors, dvrResize and dvrSetWebConnectInfo, which have
        // no code to report.
        if (err)
            *err = not_started;
        return false;
    }
    va_list list;
    va_start(list, types);
    const HRESULT hr = com::invoke_helper_v(target, id, flags, result_type, result, types, list);
    va_end(list);
    // A failed HRESULT is traced and returned as false but not copied into `err`; the code 4098
    // stands for a missing control alone.
    if (FAILED(hr))
        win::trace("sarnex: member %d of the viewer failed (0x%08X)", id, static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}

// `err` goes in twice: once for call() to write not_started, and once as the VTS_PI4 argument the
// control writes its own code to.
void vkasvc::method(DISPID id, LONG* err) {
    call(id, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_PI4, err);
}

// --- properties ------------------------------------------------------------------------------------

LONG vkasvc::get_dvrSCREEN() {
    // get() drops the result of call(), so a failed read cannot be told from a real 0; the same
    // holds for the other getters.
    return get<LONG>(dispid_dvrScreen, VT_I4);
}
void vkasvc::put_dvrSCREEN(LONG value) {
    put(dispid_dvrScreen, VTS_I4, value);
}
LONG vkasvc::get_dvrCAMERA() {
    return get<LONG>(dispid_dvrCamera, VT_I4);
}
void vkasvc::put_dvrCAMERA(LONG value) {
    put(dispid_dvrCamera, VTS_I4, value);
}
void vkasvc::put_dvrSpeek(BOOL value) {
    put(dispid_dvrSpeek, VTS_BOOL, value);
}
BOOL vkasvc::get_dvrMike() {
    return get<BOOL>(dispid_dvrMike, VT_BOOL);
}
void vkasvc::put_dvrMike(BOOL value) {
    put(dispid_dvrMike, VTS_BOOL, value);
}
void vkasvc::put_dvrSwitch(BOOL value) {
    put(dispid_dvrSwitch, VTS_BOOL, value);
}
void vkasvc::put_dvrFull(BOOL value) {
    put(dispid_dvrFull, VTS_BOOL, value);
}
SHORT vkasvc::get_dvrZoom() {
    return get<SHORT>(dispid_dvrZoom, VT_I2);
}
void vkasvc::put_dvrSpeed(SHORT value) {
    // A SHORT passed through `...` is promoted to int anyway; the cast makes put's value type int
    // to begin with.
    put(dispid_dvrSpeed, VTS_I2, static_cast<int>(value));
}
LONG vkasvc::get_dvrPLAYMODE() {
    return get<LONG>(dispid_dvrPlayMode, VT_I4);
}
void vkasvc::put_dvrPLAYMODE(LONG value) {
    put(dispid_dvrPlayMode, VTS_I4, value);
}
void vkasvc::put_dvrSEARCH(LONG value) {
    put(dispid_dvrSearch, VTS_I4, value);
}
void vkasvc::put_dvrAlarm(BOOL value) {
    put(dispid_dvrAlarm, VTS_BOOL, value);
}

// --- methods ---------------------------------------------------------------------------------------

void vkasvc::dvrStart(LONG* err) {
    method(dispid_dvrStart, err);
}
void vkasvc::dvrStop(LONG* err) {
    method(dispid_dvrStop, err);
}
// Without a control `*started` is left as it was and only `err` is written, so the caller must
// give it a value first.
void vkasvc::dvrIsStart(VARIANT_BOOL* started, LONG* err) {
    call(dispid_dvrIsStart, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_PBOOL VTS_PI4, started, err);
}
void vkasvc::dvrPtzCtrl(LONG command, ULONG param1, ULONG param2, LONG* err) {
    // The unsigned parameters travel as signed VT_I4 with the same 32 bits: 0xFFFFFFFF goes out as
    // -1.
    call(dispid_dvrPtzCtrl, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_I4 VTS_I4 VTS_I4 VTS_PI4, command,
         static_cast<LONG>(param1), static_cast<LONG>(param2), err);
}
void vkasvc::dvrSeek(SHORT year, SHORT month, SHORT day, SHORT hour, SHORT minute, SHORT second, LONG* err) {
    call(dispid_dvrSeek, DISPATCH_METHOD, VT_EMPTY, nullptr, err,
         VTS_I2 VTS_I2 VTS_I2 VTS_I2 VTS_I2 VTS_I2 VTS_PI4, year, month, day, hour, minute, second, err);
}
void vkasvc::dvrAddLocalSetup(LPCWSTR item_id, LPCWSTR address, USHORT port, LPCWSTR user_id,
                              LPCWSTR password, USHORT channels, LONG* err) {
    // VT_I2 is signed, so a port above 32767 shares its bits with a negative number: 40000 is the
    // same 16 bits as -25536. The receiver has to read it as unsigned.
    call(dispid_dvrAddLocalSetup, DISPATCH_METHOD, VT_EMPTY, nullptr, err,
         VTS_BSTR VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR VTS_I2 VTS_PI4, item_id, address, port, user_id, password,
         channels, err);
}
void vkasvc::dvrGetIndex(LPCWSTR item_id, SHORT* index, LONG* err) {
    call(dispid_dvrGetIndex, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_BSTR VTS_PI2 VTS_PI4, item_id,
         index, err);
}
void vkasvc::dvrGetIndexs(LPCWSTR address, USHORT port, LPCWSTR user_id, LPCWSTR password, USHORT channels,
                          SHORT* index, LONG* err) {
    call(dispid_dvrGetIndexs, DISPATCH_METHOD, VT_EMPTY, nullptr, err,
         VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR VTS_I2 VTS_PI2 VTS_PI4, address, port, user_id, password, channels,
         index, err);
}
void vkasvc::dvrShowRemote(LONG* err) {
    method(dispid_dvrShowRemote, err);
}
void vkasvc::dvrShowEvent(LONG* err) {
    method(dispid_dvrShowEvent, err);
}
void vkasvc::dvrShowBackup(LONG* err) {
    method(dispid_dvrShowBackup, err);
}
void vkasvc::dvrShowClient(LONG* err) {
    method(dispid_dvrShowClient, err);
}
void vkasvc::dvrShowLog(LONG* err) {
    method(dispid_dvrShowLog, err);
}
void vkasvc::dvrShowRecord(LONG* err) {
    method(dispid_dvrShowRecord, err);
}
void vkasvc::dvrGetGroupSize(SHORT* size, LONG* err) {
    call(dispid_dvrGetGroupSize, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_PI2 VTS_PI4, size, err);
}
std::u16string vkasvc::dvrGetGroupName(SHORT index, LONG* err) {
    // Starts as null so that a call that never reaches the control ends in an empty name.
    BSTR name = nullptr;
    call(dispid_dvrGetGroupName, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_I2 VTS_PBSTR VTS_PI4, index,
         &name, err);
    std::u16string text = name ? std::u16string(com::bstr_view(name)) : std::u16string();
    // The control allocated the string and the caller owns it, so it is freed once copied;
    // SysFreeString ignores null.
    SysFreeString(name);
    return text;
}
void vkasvc::dvrConnection(SHORT index, LONG* err) {
    call(dispid_dvrConnection, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_I2 VTS_PI4, index, err);
}
void vkasvc::dvrIsConnect(VARIANT_BOOL* connected, LONG* err) {
    call(dispid_dvrIsConnect, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_PBOOL VTS_PI4, connected, err);
}
void vkasvc::dvrLiveStart(LONG* err) {
    method(dispid_dvrLiveStart, err);
}
void vkasvc::dvrLiveStop(LONG* err) {
    method(dispid_dvrLiveStop, err);
}
void vkasvc::dvrShowConnectionStatus(LONG* err) {
    method(dispid_dvrShowConnectionStatus, err);
}
void vkasvc::dvrSearchStart(LONG* err) {
    method(dispid_dvrSearchStart, err);
}
void vkasvc::dvrSearchStop(LONG* err) {
    method(dispid_dvrSearchStop, err);
}
void vkasvc::dvrShowPrint(LONG* err) {
    method(dispid_dvrShowPrint, err);
}
void vkasvc::dvrDisconnect(LONG* err) {
    method(dispid_dvrDisconnect, err);
}
void vkasvc::dvrShowSnapshot(LONG* err) {
    method(dispid_dvrShowSnapshot, err);
}

void vkasvc::dvrGetRecInfo(BYTE* buffer, std::size_t size, LONG date, LONG* err) {
    IDispatch* target = dispatch();
    if (!target) {
        if (err)
            *err = not_started;
        return;
    }
    // The viewer hands the map back as an array of its own size; only what fits is copied.
    VARIANT out;
    // VT_EMPTY makes the type check below fail and VariantClear harmless when the control writes
    // nothing.
    VariantInit(&out);
    // A local takes the code, so the control gets a valid pointer even when `err` is null.
    LONG code = 0;
    VARIANT args[3];
    // Invoke takes its arguments last to first: the map is the first parameter in args[2], the
    // date the second, and the code the last in args[0].
    args[2].vt = static_cast<VARTYPE>(VT_BYREF | VT_VARIANT);
    args[2].pvarVal = &out;
    args[1] = com::make_i4(date);
    args[0].vt = static_cast<VARTYPE>(VT_BYREF | VT_I4);
    args[0].plVal = &code;
    DISPPARAMS params{args, nullptr, 3, 0};
    const HRESULT hr = target->Invoke(dispid_dvrGetRecInfo, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                                      nullptr, nullptr);
    if (SUCCEEDED(hr) && out.vt == static_cast<VARTYPE>(VT_ARRAY | VT_UI1) && out.parray && buffer) {
        // The element count equals the byte count because the type was checked to be VT_UI1. An
        // array of 1536 bytes into a buffer of 1000 copies 1000; one of 100 bytes leaves the rest
        // of the buffer untouched, so the caller clears it beforehand if that matters.
        const std::size_t have = out.parray->rgsabound[0].cElements;
        std::memcpy(buffer, out.parray->pvData, std::min(have, size));
    }
    // Frees the array the control allocated, so it has to follow the copy.
    VariantClear(&out);
    if (err)
        *err = code;
}

void vkasvc::dvrScreenShift(LONG* err) {
    method(dispid_dvrScreenShift, err);
}
void vkasvc::dvrGetSelectDvrCurrentTime(ULONG* time, LONG* err) {
    // ULONG and LONG have the same size, so the control's 32 bits land unchanged and times above
    // 0x7FFFFFFF read back right as unsigned.
    call(dispid_dvrGetSelectDvrCurrentTime, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_PI4 VTS_PI4,
         reinterpret_cast<LONG*>(time), err);
}
void vkasvc::dvrResize(LONG x, LONG y, LONG width, LONG height) {
    // There is no code to hand back, so a missing control goes unnoticed by the caller.
    call(dispid_dvrResize, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr, VTS_I4 VTS_I4 VTS_I4 VTS_I4, x, y,
         width, height);
}
void vkasvc::dvrGetTimezone(LONG* zone, LONG* daylight, LONG* err) {
    call(dispid_dvrGetTimezone, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_PI4 VTS_PI4 VTS_PI4, zone,
         daylight, err);
}
void vkasvc::dvrGetRecInfoSize(LONG* channels, LONG* slots, LONG* err) {
    call(dispid_dvrGetRecInfoSize, DISPATCH_METHOD, VT_EMPTY, nullptr, err, VTS_PI4 VTS_PI4 VTS_PI4, channels,
         slots, err);
}
void vkasvc::dvrSetWebConnectInfo(LPCWSTR address, USHORT port, LPCWSTR user_id, LPCWSTR password,
                                  USHORT channels) {
    call(dispid_dvrSetWebConnectInfo, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr,
         VTS_BSTR VTS_I2 VTS_BSTR VTS_BSTR VTS_I2, address, port, user_id, password, channels);
}
void vkasvc::dvrShowFWUpgrade(LONG* err) {
    method(dispid_dvrShowFWUpgrade, err);
}

} // namespace app
