#pragma once
// Calls on a control by DISPID with the argument types given as a list of type codes, as the
// class library's control wrappers make them: each parameter is one code (a VARENUM value, with
// VTS_BYREF_FLAG for a pointer), the arguments follow as C varargs.

#include "com/interfaces.h"

#include <cstdarg>

// The layer is one shared library; what this header declares is its exported interface.
#pragma GCC visibility push(default)

// A pointer parameter in a type list (the wrappers' own flag, not VT_BYREF).
constexpr BYTE VTS_BYREF_FLAG = 0x40;

// Type lists are strings of codes so that they can be written side by side: VTS_I4 VTS_PI4.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"    // const OLECHAR*
#define VTS_BOOL "\x0B"    // BOOL
#define VTS_VARIANT "\x0C" // const VARIANT*
#define VTS_UI1 "\x11"
#define VTS_PI2 "\x42"   // SHORT*
#define VTS_PI4 "\x43"   // LONG*
#define VTS_PBSTR "\x48" // BSTR*
#define VTS_PBOOL "\x4B" // VARIANT_BOOL*

namespace com {

// Invokes `id` on `target` with `flags` (DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT).
// `return_type` VT_EMPTY takes no result; VT_I2, VT_I4, VT_BOOL (as BOOL) and VT_BSTR (the caller
// frees it) are written through `result`. A type code it does not know gives DISP_E_BADVARTYPE
// before anything is called. A failure's EXCEPINFO is cleared here; the HRESULT is the answer.
HRESULT invoke_helper(IDispatch* target, DISPID id, WORD flags, VARTYPE return_type, void* result,
                      const char* param_types, ...);
HRESULT invoke_helper_v(IDispatch* target, DISPID id, WORD flags, VARTYPE return_type, void* result,
                        const char* param_types, va_list args);

} // namespace com

#pragma GCC visibility pop
