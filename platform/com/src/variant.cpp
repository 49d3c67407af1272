/*
 * Creates, clears, copies and converts tagged VARIANT values, and manages the one-dimensional byte
 * arrays they can carry. A conversion runs in stages: the source is reduced to an integer, a real,
 * a text or nothing, text becomes a number unless the target is a string, and the branch for the
 * target type builds the final value. Copying and converting finish the new value before they
 * clear the destination, so a failure leaves the destination as it was. The tag alone decides what
 * a value owns, so it must match the member that was set.
 */
#include "com/interfaces.h"

#include "win/strconv.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

// Releases nothing, because the memory may be uninitialised. Calling it on a value that still owns
// a string, array or interface loses that resource; VariantClear is the call for those.
void VariantInit(VARIANT* v) {
    if (!v)
        return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // A by-reference value borrows its pointer from someone else, so nothing behind it is freed;
    // the value is just reset.
    if (!(v->vt & VT_BYREF)) {
        // The array flag is tested before the switch because the switch compares whole tags:
        // VT_ARRAY combined with VT_UI1 would match no case there.
        if (v->vt & VT_ARRAY) {
            SafeArrayDestroy(v->parray);
        } else {
            switch (v->vt) {
                case VT_BSTR:
                    SysFreeString(v->bstrVal);
                    break;
                case VT_UNKNOWN:
                    if (v->punkVal)
                        v->punkVal->Release();
                    break;
                case VT_DISPATCH:
                    if (v->pdispVal)
                        v->pdispVal->Release();
                    break;
                default:
                    break;
            }
        }
    }
    // Resetting to VT_EMPTY drops the stale pointer, so clearing the same value twice does not
    // release it twice.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (dest == src)
        return S_OK;
    // The bitwise copy is enough for numbers and by-reference values. Owned strings, arrays and
    // interfaces get their own duplicate or reference below, before dest is touched.
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            if (src->parray) {
                const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (src->vt == VT_BSTR && src->bstrVal) {
            // The length is passed explicitly, so a string with embedded null characters is copied
            // whole.
            copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    // Runs last because the steps above can fail, and an early return must leave dest with its old
    // value.
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

namespace {

// A plain value read out of a source variant: an integer, a real, or a text.
struct plain {
    // With kind empty, i and d stay 0, so an empty source converts to 0, 0.0 or false without a
    // case of its own.
    enum kind_t { integer, real, text, empty } kind = empty;
    long long i = 0;
    double d = 0;
    std::u16string s;
    // Remembers that the integer came from a VT_BOOL, which lets the string conversion write a
    // word instead of -1 or 0.
    bool from_bool = false;
};

// Follows references, so that by-value and by-reference sources look the same to the caller.
// Arrays, interfaces and other unlisted types give DISP_E_TYPEMISMATCH.
HRESULT read_plain(const VARIANT& src, plain& out) {
    const bool byref = (src.vt & VT_BYREF) != 0;
    const VARTYPE base = src.vt & ~VT_BYREF;
    // One check here covers the branches below, which dereference their pointer member without
    // testing it.
    if (byref && !src.byref)
        return E_INVALIDARG;
    auto set_int = [&](long long v) {
        out.kind = plain::integer;
        out.i = v;
    };
    switch (base) {
        case VT_EMPTY:
            out.kind = plain::empty;
            return S_OK;
        case VT_I1:
            set_int(byref ? *src.pcVal : src.cVal);
            return S_OK;
        case VT_UI1:
            set_int(byref ? *src.pbVal : src.bVal);
            return S_OK;
        case VT_I2:
            set_int(byref ? *src.piVal : src.iVal);
            return S_OK;
        case VT_UI2:
            set_int(byref ? *src.puiVal : src.uiVal);
            return S_OK;
        case VT_I4:
            set_int(byref ? *src.plVal : src.lVal);
            return S_OK;
        case VT_UI4:
            set_int(byref ? *src.pulVal : src.ulVal);
            return S_OK;
        case VT_INT:
            set_int(byref ? *src.pintVal : src.intVal);
            return S_OK;
        case VT_UINT:
            set_int(byref ? *src.puintVal : src.uintVal);
            return S_OK;
        case VT_BOOL:
            // Any non-zero boolean is normalised to -1, the numeric form of VARIANT_TRUE, so true
            // converted to VT_I4 gives -1 and not 1.
            set_int((byref ? *src.pboolVal : src.boolVal) ? -1 : 0);
            out.from_bool = true;
            return S_OK;
        case VT_R4:
            out.kind = plain::real;
            out.d = byref ? *src.pfltVal : src.fltVal;
            return S_OK;
        case VT_R8:
            out.kind = plain::real;
            out.d = byref ? *src.pdblVal : src.dblVal;
            return S_OK;
        case VT_BSTR: {
            out.kind = plain::text;
            out.s = std::u16string(com::bstr_view(byref ? *src.pbstrVal : src.bstrVal));
            return S_OK;
        }
        case VT_VARIANT:
            // The referenced variant may itself be a reference, so reading starts again on it. A
            // VT_VARIANT held by value is not a valid form.
            if (byref)
                return read_plain(*src.pvarVal, out);
            return DISP_E_BADVARTYPE;
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// Folds only the letters A to Z, so the result does not depend on the locale. Lengths are compared
// first, which keeps the index valid for both strings.
bool equal_ignoring_case(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        char d = b[i];
        if (d >= 'A' && d <= 'Z')
            d = static_cast<char>(d - 'A' + 'a');
        // The cast to unsigned char keeps a byte above 0x7F from turning negative where char is
        // signed.
        if (c != static_cast<unsigned char>(d))
            return false;
    }
    return true;
}

// Text to number: surrounding spaces allowed; an integer or a decimal real, nothing else.
HRESULT text_to_number(std::u16string_view text, bool to_bool, plain& out) {
    // The words are compared before any trimming, so they must match in full. Other text falls
    // through to the number parser, where "2" becomes 2.0 and later counts as true.
    if (to_bool) {
        if (equal_ignoring_case(text, "true") || equal_ignoring_case(text, "#true#")) {
            out.kind = plain::integer;
            out.i = -1;
            return S_OK;
        }
        if (equal_ignoring_case(text, "false") || equal_ignoring_case(text, "#false#")) {
            out.kind = plain::integer;
            out.i = 0;
            return S_OK;
        }
    }
    std::string narrow;
    for (char16_t c : text) {
        // Number text is plain ASCII, and refusing anything else first makes the narrowing cast
        // below lossless.
        if (c > 0x7F)
            return DISP_E_TYPEMISMATCH;
        narrow.push_back(static_cast<char>(c));
    }
    const auto first = narrow.find_first_not_of(" \t");
    if (first == std::string::npos)
        return DISP_E_TYPEMISMATCH;
    narrow = narrow.substr(first, narrow.find_last_not_of(" \t") - first + 1);
    // strtod also accepts hexadecimal, "inf" and "nan"; this filter turns them away. For example
    // "0x10" fails at the x.
    for (char c : narrow) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' || c == 'e' ||
              c == 'E'))
            return DISP_E_TYPEMISMATCH;
    }
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(narrow.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end must be reached: "1-2" passes
    // the filter above but stops after the 1 and is refused.
    if (end != narrow.c_str() + narrow.size() || !std::isfinite(d))
        return DISP_E_TYPEMISMATCH;
    if (errno == ERANGE)
        return DISP_E_OVERFLOW;
    out.kind = plain::real;
    out.d = d;
    return S_OK;
}

// Shared by the integer targets. An empty source leaves v at 0. The limits of T must themselves
// fit in a long long, because the range test is done in that type.
template <class T> HRESULT to_integer(const plain& p, T& out) {
    long long v = 0;
    if (p.kind == plain::integer) {
        v = p.i;
    } else if (p.kind == plain::real) {
        // Reals round half to even, as the platform's conversion does.
        const double r = std::nearbyint(p.d);
        // Keeps the cast below inside the range of long long, whose limit is about 9.22e18.
        // Writing the test in negated form also rejects NaN, for which both comparisons are false.
        if (!(r >= -9.2e18 && r <= 9.2e18))
            return DISP_E_OVERFLOW;
        v = static_cast<long long>(r);
    }
    // With an unsigned byte as target, 300 is above 255 and gives DISP_E_OVERFLOW instead of
    // wrapping to 44.
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        v > static_cast<long long>(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    out = static_cast<T>(v);
    return S_OK;
}

} // namespace

// dest and src may be the same variant: the result is built in a local and owns its data before
// dest is cleared. Text "2.5" to VT_I4 goes through strtod to 2.5 and then rounds to 2.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
    if (!dest || !src)
        return E_INVALIDARG;
    // An equal tag needs no conversion, and this is the one route by which arrays and interface
    // pointers get through.
    if (src->vt == vt) {
        if (dest == src)
            return S_OK;
        return VariantCopy(dest, src);
    }
    if ((vt & (VT_BYREF | VT_ARRAY)) || (src->vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;
    plain p;
    HRESULT hr = read_plain(*src, p);
    if (FAILED(hr))
        return hr;
    if (p.kind == plain::text && vt != VT_BSTR) {
        // The view passed in looks at p.s while p is also the output. That works because
        // text_to_number writes kind, i and d but leaves s alone.
        hr = text_to_number(p.s, vt == VT_BOOL, p);
        if (FAILED(hr))
            return hr;
    }
    VARIANT result;
    VariantInit(&result);
    result.vt = vt;
    switch (vt) {
        case VT_EMPTY:
            break;
        case VT_I1:
            hr = to_integer(p, result.cVal);
            break;
        case VT_UI1:
            hr = to_integer(p, result.bVal);
            break;
        case VT_I2:
            hr = to_integer(p, result.iVal);
            break;
        case VT_UI2:
            hr = to_integer(p, result.uiVal);
            break;
        case VT_I4:
            hr = to_integer(p, result.lVal);
            break;
        case VT_UI4:
            hr = to_integer(p, result.ulVal);
            break;
        case VT_INT:
            hr = to_integer(p, result.intVal);
            break;
        case VT_UINT:
            hr = to_integer(p, result.uintVal);
            break;
        case VT_R8:
            result.dblVal = p.kind == plain::real ? p.d : static_cast<double>(p.i);
            break;
        case VT_R4: {
            const double d = p.kind == plain::real ? p.d : static_cast<double>(p.i);
            if (std::fabs(d) > std::numeric_limits<float>::max())
                hr = DISP_E_OVERFLOW;
            result.fltVal = static_cast<float>(d);
            break;
        }
        case VT_BOOL:
            result.boolVal = (p.kind == plain::real ? p.d != 0 : p.i != 0) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_BSTR: {
            std::string text;
            if (p.kind == plain::text) {
                result.bstrVal = SysAllocStringLen(p.s.data(), static_cast<UINT>(p.s.size()));
                if (!result.bstrVal)
                    hr = E_OUTOFMEMORY;
                break;
            }
            // Without VARIANT_ALPHABOOL a boolean takes the next branch and is written as "-1" or
            // "0".
            if (p.kind == plain::integer && p.from_bool && (flags & VARIANT_ALPHABOOL))
                text = p.i ? "True" : "False";
            else if (p.kind == plain::integer)
                text = std::to_string(p.i);
            else if (p.kind == plain::real) {
                char buffer[40];
                // Fifteen significant digits hide the binary tail of a double, so 0.1 is written
                // as "0.1". Even with sign and exponent the text fits well within 40 characters.
                std::snprintf(buffer, sizeof buffer, "%.15g", p.d);
                text = buffer;
            }
            const std::u16string wide = win::utf8_to_u16(text);
            result.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            if (!result.bstrVal)
                hr = E_OUTOFMEMORY;
            break;
        }
        default:
            hr = DISP_E_TYPEMISMATCH;
            break;
    }
    // A branch that fails has allocated nothing, so result can be dropped here without clearing
    // it.
    if (FAILED(hr))
        return hr;
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

// The descriptor comes zeroed, so the array starts unlocked. The caller owns it and gives it back
// through SafeArrayDestroy.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
    if (vt != VT_UI1 && vt != VT_I1)
        return nullptr; // byte blocks only
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array)
        return nullptr;
    array->cDims = 1;
    array->cbElements = 1;
    array->rgsabound[0] = {count, lower_bound};
    // calloc may return null for zero bytes, which would look like a failed allocation, so an
    // empty array still gets one byte.
    array->pvData = std::calloc(count ? count : 1, 1);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array)
        return S_OK;
    // A lock means somebody still holds the data pointer, so each SafeArrayAccessData must be
    // matched by SafeArrayUnaccessData before the array can be destroyed.
    if (array->cLocks)
        return make_hresult(0x8002000D); // DISP_E_ARRAYISLOCKED
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data)
        return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (!array || array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim != 1)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// The upper bound is inclusive: lower bound 0 with 5 elements gives 4, and an empty array gives
// one less than its lower bound. Dimensions count from 1.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim != 1)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound + static_cast<LONG>(array->rgsabound[0].cElements) - 1;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array ? array->cDims : 0;
}

HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** dest) {
    if (!src || !dest)
        return E_INVALIDARG;
    // The element count serves as the byte count, which relies on a single dimension of one-byte
    // elements, as SafeArrayCreateVector builds. The copy starts unlocked whatever the lock count
    // of src.
    SAFEARRAY* copy = SafeArrayCreateVector(VT_UI1, src->rgsabound[0].lLbound, src->rgsabound[0].cElements);
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy->pvData, src->pvData, src->rgsabound[0].cElements);
    *dest = copy;
    return S_OK;
}

namespace com {

VARIANT make_i4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
VARIANT make_i2(SHORT value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}
VARIANT make_ui1(BYTE value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI1;
    v.bVal = value;
    return v;
}
VARIANT make_bool(bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// A missing argument and one that cannot be converted both read as 0, so a caller cannot tell them
// from a real 0. Text "12" reads as 12.
LONG arg_i4(const std::vector<VARIANT>& args, std::size_t index) {
    if (index >= args.size())
        return 0;
    variant v;
    if (FAILED(VariantChangeType(&v, &args[index], 0, VT_I4)))
        return 0;
    return v.lVal;
}
// The returned value owns a newly allocated string, which the receiver must release with
// VariantClear.
VARIANT make_bstr(std::u16string_view text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return v;
}

} // namespace com
