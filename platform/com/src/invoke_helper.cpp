/*
 * Calls a method or property of a dispatch object from a C-style variable argument list. A string
 * of one-byte type codes says how to read the list; take_argument turns each value read into a
 * VARIANT, invoke_helper_v makes the call, and store_result converts the answer to the C++ type
 * the caller asked for. The argument block lives until invoke_helper_v returns, so strings made
 * for the call outlast it.
 */
#include "com/invoke_helper.h"

#include "com/ole.h"
#include "com/server.h"

#include <cstring>
#include <vector>

namespace com {

namespace {

// The arguments, last parameter first, as Invoke takes them; BSTRs made here are freed here.
struct argument_block {
    std::vector<VARIANT> args;
    std::vector<BSTR> owned;
    // Frees the strings but does not clear the VARIANTs: an entry of args may be a borrowed copy,
    // and clearing it would free what the caller still holds.
    ~argument_block() {
        for (BSTR b : owned)
            SysFreeString(b);
    }
};

// Reads one value from the list, which is passed by reference so that the next call continues
// after it. Returns false for an unknown code or a null VARIANT pointer.
bool take_argument(BYTE code, va_list& list, VARIANT& v, argument_block& block) {
    VariantInit(&v);
    switch (code) {
        case VT_I2:
            v.vt = VT_I2;
            // Types narrower than int are promoted when passed through an ellipsis, so they are
            // read as int and narrowed here.
            v.iVal = static_cast<SHORT>(va_arg(list, int));
            return true;
        case VT_I4:
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(va_arg(list, int));
            return true;
        case VT_UI1:
            v.vt = VT_UI1;
            v.bVal = static_cast<BYTE>(va_arg(list, int));
            return true;
        case VT_R8:
            v.vt = VT_R8;
            v.dblVal = va_arg(list, double);
            return true;
        case VT_BOOL:
            v.vt = VT_BOOL;
            v.boolVal = va_arg(list, int) ? VARIANT_TRUE : VARIANT_FALSE;
            return true;
        case VT_BSTR: {
            const auto* text = va_arg(list, const OLECHAR*);
            v.vt = VT_BSTR;
            // A null text is sent as an empty string, not as a null BSTR.
            v.bstrVal = SysAllocString(text ? text : u"");
            block.owned.push_back(v.bstrVal);
            return true;
        }
        case VT_VARIANT: {
            const auto* given = va_arg(list, const VARIANT*);
            if (!given)
                return false;
            v = *given; // borrowed: the caller keeps what it holds
            return true;
        }
        // By-reference codes pass the caller's own pointer on, so the target writes straight into
        // the caller's variable.
        case VTS_BYREF_FLAG | VT_I2:
            v.vt = VT_BYREF | VT_I2;
            v.piVal = va_arg(list, SHORT*);
            return true;
        case VTS_BYREF_FLAG | VT_I4:
            v.vt = VT_BYREF | VT_I4;
            v.plVal = va_arg(list, LONG*);
            return true;
        case VTS_BYREF_FLAG | VT_BSTR:
            v.vt = VT_BYREF | VT_BSTR;
            v.pbstrVal = va_arg(list, BSTR*);
            return true;
        case VTS_BYREF_FLAG | VT_BOOL:
            v.vt = VT_BYREF | VT_BOOL;
            v.pboolVal = va_arg(list, VARIANT_BOOL*);
            return true;
        default:
            return false;
    }
}

// Converts the returned value to the requested type and writes it through result, which must point
// to a variable of that type. Does nothing if no type or no place for it was given.
HRESULT store_result(VARIANT& value, VARTYPE type, void* result) {
    if (type == VT_EMPTY || !result)
        return S_OK;
    variant converted;
    HRESULT hr = VariantChangeType(&converted, &value, 0, type);
    if (FAILED(hr))
        return hr;
    switch (type) {
        case VT_I2:
            *static_cast<SHORT*>(result) = converted.iVal;
            return S_OK;
        case VT_I4:
            *static_cast<LONG*>(result) = converted.lVal;
            return S_OK;
        case VT_BOOL:
            *static_cast<BOOL*>(result) = converted.boolVal ? TRUE : FALSE;
            return S_OK;
        case VT_BSTR:
            *static_cast<BSTR*>(result) = converted.bstrVal;
            converted.vt = VT_EMPTY; // handed to the caller
            return S_OK;
        default:
            return DISP_E_BADVARTYPE;
    }
}

} // namespace

HRESULT invoke_helper_v(IDispatch* target, DISPID id, WORD flags, VARTYPE return_type, void* result,
                        const char* param_types, va_list list) {
    if (!target)
        return E_POINTER;
    // Checked before the call, so that a return type store_result cannot deliver fails without the
    // target having acted.
    if (return_type != VT_EMPTY && return_type != VT_I2 && return_type != VT_I4 && return_type != VT_BOOL &&
        return_type != VT_BSTR)
        return DISP_E_BADVARTYPE;
    // The codes end at the first zero byte; a null string means no arguments.
    const std::size_t count = param_types ? std::strlen(param_types) : 0;
    argument_block block;
    block.args.resize(count);
    va_list own;
    // Works on a copy, so the caller's list is not advanced and the caller still ends it itself.
    va_copy(own, list);
    bool known = true;
    // Stops at the first code not understood: without its size, the arguments after it cannot be
    // found. With two codes, the first value goes to args[1] and the second to args[0].
    for (std::size_t i = 0; i < count && known; ++i) {
        // The last parameter goes first in the array.
        known = take_argument(static_cast<BYTE>(param_types[i]), own, block.args[count - 1 - i], block);
    }
    va_end(own);
    if (!known)
        return DISP_E_BADVARTYPE;
    // A property put must name its new value with this id. The name belongs to args[0], which is
    // the last parameter given.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS params{block.args.data(), put ? &named : nullptr, static_cast<UINT>(count), put ? 1u : 0u};
    variant value;
    EXCEPINFO excep{};
    UINT arg_err = 0;
    const HRESULT hr = target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                      return_type == VT_EMPTY ? nullptr : &value, &excep, &arg_err);
    // The details of a failure are dropped here; the caller gets just the HRESULT.
    clear_excepinfo(&excep);
    if (FAILED(hr))
        return hr;
    const HRESULT stored = store_result(value, return_type, result);
    // A failed conversion is reported although the call itself succeeded. Otherwise the target's
    // own success code, such as S_FALSE, is passed on.
    return FAILED(stored) ? stored : hr;
}

HRESULT invoke_helper(IDispatch* target, DISPID id, WORD flags, VARTYPE return_type, void* result,
                      const char* param_types, ...) {
    va_list list;
    va_start(list, param_types);
    const HRESULT hr = invoke_helper_v(target, id, flags, return_type, result, param_types, list);
    va_end(list);
    return hr;
}

} // namespace com
