/*
 * Helpers for objects that implement IDispatch: they match member names, check the raw parameters
 * of an Invoke, and turn its arguments into typed pointers in declared order. check_invoke looks
 * at the parameter block as a whole, method_args at the single arguments, and out_long then finds
 * where a long out value is to be written.
 */
#include "com/object.h"

namespace com {

// Expects an argument method_args accepted as vt_out_long. A referenced VARIANT is cleared and
// typed VT_I4 first; otherwise the argument already holds the pointer. Null means there is nowhere
// to write.
LONG* out_long(VARIANT* arg) {
    if (arg->vt == by_ref(VT_VARIANT)) {
        if (!arg->pvarVal)
            return nullptr;
        VariantClear(arg->pvarVal);
        arg->pvarVal->vt = VT_I4;
        return &arg->pvarVal->lVal;
    }
    return arg->plVal;
}

namespace detail {

// Ignores case for ASCII letters alone. b must end in a zero.
bool same_name(std::u16string_view a, const OLECHAR* b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // b is shorter than a; stopping here keeps the loop from reading past its terminator.
        if (y == 0)
            return false;
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    // Both must end together: "Get" does not match "GetX".
    return b[i] == 0;
}

HRESULT check_invoke(const DISPPARAMS& params, VARIANT* result) {
    if (params.cArgs > max_dispatch_arguments)
        return DISP_E_BADPARAMCOUNT;
    if (params.cArgs && !params.rgvarg)
        return E_INVALIDARG;
    // Initialized, not cleared, since the caller may pass memory that holds no valid VARIANT yet.
    if (result)
        VariantInit(result);
    // Only a put's own named argument is understood.
    if (params.cNamedArgs > 1 ||
        (params.cNamedArgs == 1 &&
         (!params.rgdispidNamedArgs || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
        return DISP_E_NONAMEDARGS;
    return S_OK;
}

// Fills args, which needs room for params.size() pointers. They point into the caller's arguments
// or to copies that given owns, so they must not be used after given is gone.
HRESULT method_args(dispatch_args& given, const std::vector<VARTYPE>& params, VARIANT** args, UINT* arg_err) {
    if (given.count() != params.size())
        return DISP_E_BADPARAMCOUNT;
    for (UINT i = 0; i < given.count(); ++i) {
        const VARTYPE vt = params[i];
        if (vt == vt_out_long || vt == vt_out_block) {
            // Out values are not converted: a VARIANT reference is typed and written, a reference of
            // the expected type is written through. Anything else cannot be written safely.
            VARIANT& raw = given.raw(i);
            const bool fits = raw.vt == by_ref(VT_VARIANT) ||
                              (vt == vt_out_long && (raw.vt == by_ref(VT_I4) || raw.vt == by_ref(VT_UI4))) ||
                              (vt == vt_out_block && raw.vt == by_ref(VT_UI1));
            if (!fits) {
                if (arg_err)
                    *arg_err = given.array_index(i);
                return DISP_E_TYPEMISMATCH;
            }
            args[i] = &raw;
            continue;
        }
        const HRESULT hr = given.get(i, vt, &args[i], arg_err);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace detail
} // namespace com
