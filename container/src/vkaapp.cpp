/*
 * Turns typed calls into late-bound ones on the control hosted in this window: each wrapper gives
 * InvokeHelper a DISPID, a call kind and a parameter string, and the result comes back as an
 * HRESULT that only put_dvrApplySuit passes on.
 */
#include "vkaapp.h"

#include "com/host.h"
#include "com/invoke_helper.h"
#include "win/trace.h"

#include <cstdarg>

IDispatch* vkaapp::dispatch() const {
    return m_hWnd ? com::control_of(m_hWnd) : nullptr;
}

// The arguments after param_types must match it in number, order and type, as the compiler checks
// none of them.
HRESULT vkaapp::InvokeHelper(DISPID id, WORD flags, VARTYPE return_type, void* result,
                             const char* param_types, ...) {
    va_list list;
    va_start(list, param_types);
    const HRESULT hr = com::invoke_helper_v(dispatch(), id, flags, return_type, result, param_types, list);
    va_end(list);
    if (FAILED(hr))
        win::trace("Durvel: member %d of the control failed (0x%08X)", id, static_cast<unsigned>(hr));
    return hr;
}

bool vkaapp::put_dvrApplySuit(LPCWSTR path) {
    return SUCCEEDED(InvokeHelper(1001, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR, path));
}

void vkaapp::put_dvrApplyOstrel(LPCWSTR program) {
    InvokeHelper(1002, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR, program);
}

void vkaapp::dvrStart(LONG* sErrMsg) {
    InvokeHelper(2000, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PI4, sErrMsg);
}

void vkaapp::dvrStop(LONG* sErrMsg) {
    InvokeHelper(2001, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PI4, sErrMsg);
}

void vkaapp::dvrResize(LONG x, LONG y, LONG width, LONG height) {
    // The adjacent literals join into one string describing four LONGs.
    InvokeHelper(2003, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_I4 VTS_I4 VTS_I4, x, y, width, height);
}

void vkaapp::get_dvrContainerPos(LONG left, LONG right, LONG top, LONG bottom) {
    // Both horizontal edges go first, unlike a RECT: 800x600 at (130, 120) is sent as 130, 930,
    // 120, 720.
    InvokeHelper(2016, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_I4 VTS_I4 VTS_I4, left, right, top,
                 bottom);
}
