/*
 * Declares the binary vocabulary that controls, servers and hosts pass to each other, so field
 * order, widths and constant values are a contract between separately built modules. A VARIANT
 * carries a type tag and a value, DISPPARAMS points to an array of them, and BSTR and SAFEARRAY
 * are heap blocks a VARIANT may hold. The Sys, Variant and SafeArray functions manage these by
 * hand, while com::bstr and com::variant release what they hold at the end of a scope. The make_
 * helpers return plain VARIANTs, which have no destructor.
 */
#pragma once
// The automation types the suite's controls exchange: results, GUIDs, BSTR, VARIANT, SAFEARRAY
// and the argument block of IDispatch::Invoke. Layouts keep their Windows sizes.

#include "win/windef.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The layer is one shared library; what this header declares is its exported interface.
#pragma GCC visibility push(default)

using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using DATE = double;

// Tests the sign only, so S_FALSE (1) also counts as success; compare with S_OK where the
// difference matters.
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// Codes with the top bit set exceed the largest positive 32-bit int; the cast keeps the bits and
// makes them negative, as FAILED needs. 0x80004005 becomes -2147467259.
constexpr HRESULT make_hresult(std::uint32_t value) {
    return static_cast<HRESULT>(value);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = make_hresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = make_hresult(0x80004002);
constexpr HRESULT E_POINTER = make_hresult(0x80004003);
constexpr HRESULT E_ABORT = make_hresult(0x80004004);
constexpr HRESULT E_FAIL = make_hresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = make_hresult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = make_hresult(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = make_hresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = make_hresult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = make_hresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = make_hresult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = make_hresult(0x80040154);
constexpr HRESULT REGDB_E_WRITEREGDB = make_hresult(0x80040151);
constexpr HRESULT REGDB_E_READREGDB = make_hresult(0x80040150);
constexpr HRESULT CO_E_DLLNOTFOUND = make_hresult(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = make_hresult(0x800401F9);
constexpr HRESULT CONNECT_E_NOCONNECTION = make_hresult(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = make_hresult(0x80040202);
constexpr HRESULT STG_E_READFAULT = make_hresult(0x8003001E);
constexpr HRESULT STG_E_INVALIDFUNCTION = make_hresult(0x80030001);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = make_hresult(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = make_hresult(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = make_hresult(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = make_hresult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = make_hresult(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = make_hresult(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = make_hresult(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = make_hresult(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = make_hresult(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = make_hresult(0x8002000B);
constexpr HRESULT DISP_E_BADPARAMCOUNT = make_hresult(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = make_hresult(0x8002000F);

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
// 4 + 2 + 2 + 8 bytes leave no padding; a wider DWORD would be caught here at compile time.
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// Compares field by field, including all eight bytes of Data4; IsEqualGUID, IsEqualIID and
// IsEqualCLSID all end here.
inline bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a == b;
}

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_NULL = GUID_NULL;

namespace com {
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals.
std::string guid_to_string(REFGUID guid);
// Takes the same form with or without braces, either case; nullopt for anything else.
std::optional<GUID> guid_from_string(std::string_view text);
} // namespace com

// True is all sixteen bits set, not 1, so test a VARIANT_BOOL against VARIANT_FALSE rather than
// comparing it with a C++ true.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The low twelve bits name the element type; VT_ARRAY and VT_BYREF are flags added to it. A byte
// array is VT_ARRAY | VT_UI1 = 0x2011, and masking that with VT_TYPEMASK gives back 0x11, which is
// 17 or VT_UI1.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// A dimension is a count plus a first index, so the last index is lLbound + cElements - 1: 5
// elements from 0 end at 4.
struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// One-dimensional arrays only: the suite hands out blocks of bytes.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

struct IUnknown;
struct IDispatch;
struct VARIANT;

// Only the union member that vt names may be read. With VT_BYREF set that is one of the pointer
// members, and the VARIANT does not own what it points to.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        FLOAT* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        INT* pintVal;
        UINT* puintVal;
    };
};
using VARIANTARG = VARIANT;
// Four 16-bit fields put the union at offset 8, and its widest members take 8 bytes.
static_assert(sizeof(VARIANT) == 16);

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// rgvarg runs backwards: with cArgs 3 the first parameter is rgvarg[2]. Named arguments sit at the
// front of the array, one for each entry of rgdispidNamedArgs, and cArgs includes them.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// BSTR: the length in bytes sits in the four bytes before the text, and a NUL follows it.
BSTR SysAllocString(const OLECHAR* text);
// The length counts 16-bit units, and embedded NULs are kept. A null text gives that many zeroed
// units for the caller to fill in.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

void VariantInit(VARIANT* v);
// Frees or releases what the value owns according to vt and leaves VT_EMPTY, so v must have been
// initialised before.
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
constexpr USHORT VARIANT_ALPHABOOL = 0x2;
// Converts by value; a by-reference source is read through its reference. `dest` may be `src`.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// Pair each successful call with SafeArrayUnaccessData; in automation an array that is still
// locked cannot be destroyed.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** dest);
UINT SafeArrayGetDim(SAFEARRAY* array);

namespace com {
// A BSTR with an owner.
class bstr {
public:
    bstr() = default;
    explicit bstr(std::u16string_view text);
    explicit bstr(std::string_view utf8);
    bstr(const bstr& other);
    bstr& operator=(const bstr& other);
    // Takes the pointer and nulls the source, so just one of the two destructors frees the text.
    bstr(bstr&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    bstr& operator=(bstr&& other) noexcept;
    ~bstr() { SysFreeString(text_); }
    // Lends the pointer: the caller must not free it, nor use it after this object is assigned to
    // or destroyed.
    BSTR get() const { return text_; }
    // Hands the text to a caller who frees it.
    BSTR detach() {
        BSTR t = text_;
        text_ = nullptr;
        return t;
    }
    // A null BSTR reads as empty text. The view lasts only as long as the text it looks into.
    std::u16string_view view() const { return text_ ? std::u16string_view(text_, SysStringLen(text_)) : u""; }

private:
    BSTR text_ = nullptr;
};

// A VARIANT that is cleared when it goes.
struct variant : VARIANT {
    variant() { VariantInit(this); }
    // Copying is off because a plain copy of the union would leave two owners of one BSTR or
    // interface pointer.
    variant(const variant&) = delete;
    variant& operator=(const variant&) = delete;
    ~variant() { VariantClear(this); }
};

VARIANT make_i4(LONG value);
VARIANT make_i2(SHORT value);
VARIANT make_ui1(BYTE value);
VARIANT make_bool(bool value);
// Argument `index` of an event's or a call's arguments as a 32-bit integer; 0 when it is missing
// or does not convert.
LONG arg_i4(const std::vector<VARIANT>& args, std::size_t index);
// The caller owns the BSTR inside.
VARIANT make_bstr(std::u16string_view text);

std::u16string_view bstr_view(BSTR text);
} // namespace com

#pragma GCC visibility pop
