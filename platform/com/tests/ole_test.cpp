// Error information into EXCEPINFO, the client site's service lookup and typed dispatch calls.
#include "com/invoke_helper.h"
#include "com/ole.h"
#include "com/testing/test_site.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// GetErrorInfo hands the record over and empties the thread's slot, so one record can fill one
// EXCEPINFO; the second fill below checks that.
TEST(ErrorInfo, AFailedMembersRecordFillsExcepinfoOnce) {
    // A non-null start value makes the check below prove that the pointer is set to null even when
    // S_FALSE is returned.
    IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
    EXPECT_EQ(none, nullptr);

    IErrorInfo* info =
        com::make_error_info(IID_IDispatch, u"sarnex64.sarnex64.1", u"No panels", u"help.chm", 42);
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    info->Release(); // the thread holds its own reference
    EXCEPINFO e{};
    // The texts and the help context come from the thread's record, while scode is the HRESULT
    // passed in.
    com::fill_excepinfo(&e, E_FAIL);
    EXPECT_EQ(com::bstr_view(e.bstrSource), u"sarnex64.sarnex64.1");
    EXPECT_EQ(com::bstr_view(e.bstrDescription), u"No panels");
    EXPECT_EQ(com::bstr_view(e.bstrHelpFile), u"help.chm");
    EXPECT_EQ(e.dwHelpContext, 42u);
    EXPECT_EQ(e.scode, E_FAIL);
    com::clear_excepinfo(&e);
    EXPECT_EQ(e.bstrSource, nullptr);

    // The slot is empty now, so only scode is set and the text pointers stay null.
    com::fill_excepinfo(&e, E_OUTOFMEMORY);
    EXPECT_EQ(e.bstrSource, nullptr) << "the record was taken by the first fill";
    EXPECT_EQ(e.scode, E_OUTOFMEMORY);

    ASSERT_EQ(SetErrorInfo(0, com::make_error_info(IID_IDispatch, u"a", u"b")), S_OK);
    // SetErrorInfo took a reference of its own; drop the maker's by taking and releasing.
    IErrorInfo* taken = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
    GUID guid{};
    EXPECT_EQ(taken->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, IID_IDispatch);
    // One Release is for the reference GetErrorInfo handed over, the other for the maker's, which
    // the nested call above never dropped.
    taken->Release();
    taken->Release();
    com::fill_excepinfo(nullptr, E_FAIL); // nothing to fill, nothing left behind
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
}

// The lookup goes from the site to its container, from there to a service provider and then to the
// service. Each failing row breaks one of these links, so a row is found only when all three flags
// are true.
TEST(SiteService, WalksSiteContainerProviderAndService) {
    struct row {
        const char* what;
        bool container, provider, serves;
        bool found;
    };
    const row rows[] = {
        {"all there", true, true, true, true},
        {"no container", false, true, true, false},
        {"a container that provides nothing", true, false, true, false},
        {"a provider without the service", true, true, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        test_site site;
        site.container = r.container;
        site.provider = r.provider;
        site.serves = r.serves;
        // Starting from a non-null pointer shows that a failed lookup clears it.
        void* object = reinterpret_cast<void*>(1);
        const HRESULT hr = com::query_site_service(&site, SID_SWebBrowserApp, IID_IWebBrowser2, &object);
        EXPECT_EQ(SUCCEEDED(hr), r.found);
        // The inner cast picks the IWebBrowser2 part of the browser before the address becomes a
        // void*; the address of the whole object may differ from it when there are several bases.
        EXPECT_EQ(object, r.found ? static_cast<void*>(static_cast<IWebBrowser2*>(&site.browser)) : nullptr);
    }
    void* object = nullptr;
    EXPECT_EQ(com::query_site_service(nullptr, SID_SWebBrowserApp, IID_IDispatch, &object), E_NOINTERFACE);
}

// A target that notes how it was invoked and answers with a set result.
class target final : public IDispatch {
public:
    // Hands out the object for whatever interface is asked, without counting a reference.
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = this;
        return S_OK;
    }
    // The counts are constants because the target lives on the test's stack and must never delete
    // itself.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Records the call first, then plays its reply in steps: the out argument, the exception text,
    // the result and the return code. Arguments arrive in reverse, so rgvarg[0] is the last
    // parameter and rgvarg[cArgs - 1] the first.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT*) override {
        ++calls;
        last_id = id;
        last_flags = flags;
        // A property put passes its value as the single named argument DISPID_PROPERTYPUT. The
        // count is tested first, since the name array may be null when there are no named
        // arguments.
        named = params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        types.clear();
        // With four arguments i takes the values 3, 2, 1, 0; testing before the decrement keeps
        // the unsigned index from wrapping and makes zero arguments a loop that does not run.
        for (UINT i = params->cArgs; i-- > 0;) // parameter order
            types.push_back(params->rgvarg[i].vt);
        // The type mask strips VT_BYREF to leave the base type. A null pointer is skipped, so a
        // call that passes one still succeeds.
        if (params->cArgs && (params->rgvarg[0].vt & VT_BYREF) &&
            (params->rgvarg[0].vt & VT_TYPEMASK) == VT_I4 && params->rgvarg[0].plVal)
            *params->rgvarg[0].plVal = 4096; // an out code as the last parameter
        // The text is copied into a string of the target's own, because the BSTR belongs to the
        // caller and need not outlive the call.
        if (params->cArgs && params->rgvarg[params->cArgs - 1].vt == VT_BSTR)
            first_text = com::bstr_view(params->rgvarg[params->cArgs - 1].bstrVal);
        // The allocated description passes to the caller, who has to free it.
        if (FAILED(answer) && excep) {
            excep->bstrDescription = SysAllocString(u"refused");
            excep->scode = answer;
        }
        // VariantCopy clears its destination first, so result must be an initialised VARIANT. The
        // caller gets its own copy and reply stays usable for the next call.
        if (result)
            VariantCopy(result, &reply);
        return answer;
    }
    int calls = 0;
    DISPID last_id = 0;
    WORD last_flags = 0;
    bool named = false;
    std::vector<VARTYPE> types;
    std::u16string first_text;
    // What Invoke returns; a failure code also makes it fill the exception record.
    HRESULT answer = S_OK;
    com::variant reply;
};

TEST(InvokeHelper, ArgumentTypeListsBecomeTypedArguments) {
    target t;
    LONG code = 0;
    // VTS_PI4 sends the address of code as VT_BYREF | VT_I4, and the target writes 4096 through
    // it.
    ASSERT_EQ(com::invoke_helper(&t, 2000, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PI4, &code), S_OK);
    EXPECT_EQ(t.types, std::vector<VARTYPE>{VT_BYREF | VT_I4});
    EXPECT_EQ(code, 4096);
    EXPECT_FALSE(t.named);
    ASSERT_EQ(com::invoke_helper(&t, 2000, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_PI4,
                                 static_cast<LONG*>(nullptr)),
              S_OK)
        << "a null out pointer goes through as it is";

    // The adjacent literals join into one list of four types, matched in order with the arguments:
    // 3 travels as VT_I2 and TRUE as VT_BOOL.
    ASSERT_EQ(com::invoke_helper(&t, 2016, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4 VTS_I4 VTS_I2 VTS_BOOL,
                                 1, 2, 3, TRUE),
              S_OK);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(t.types, (std::vector<VARTYPE>{VT_I4, VT_I4, VT_I2, VT_BOOL}));

    ASSERT_EQ(
        com::invoke_helper(&t, 1001, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR, u"C:\\durv.skn"),
        S_OK);
    EXPECT_TRUE(t.named) << "a put names its value";
    EXPECT_EQ(t.last_flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(t.first_text, u"C:\\durv.skn");

    // Assigning through VARIANT& overwrites the fields without freeing what they held, so reply
    // must own nothing at this point. That is why it is cleared before the text is put in below.
    static_cast<VARIANT&>(t.reply) = com::make_i2(7);
    LONG number = 0;
    ASSERT_EQ(com::invoke_helper(&t, 1000, DISPATCH_PROPERTYGET, VT_I4, &number, VTS_NONE), S_OK);
    EXPECT_EQ(number, 7) << "the result is converted to the type asked";
    // The same short 7 becomes TRUE, which is 1 in a BOOL, not the -1 that a variant uses for
    // true.
    BOOL flag = FALSE;
    ASSERT_EQ(com::invoke_helper(&t, 1000, DISPATCH_PROPERTYGET, VT_BOOL, &flag, VTS_NONE), S_OK);
    EXPECT_EQ(flag, TRUE);
    VariantClear(&t.reply);
    static_cast<VARIANT&>(t.reply) = com::make_bstr(u"Durvel");
    BSTR text = nullptr;
    ASSERT_EQ(com::invoke_helper(&t, 1002, DISPATCH_PROPERTYGET, VT_BSTR, &text, VTS_NONE), S_OK);
    EXPECT_EQ(com::bstr_view(text), u"Durvel");
    // The returned BSTR belongs to the caller.
    SysFreeString(text);

    // Both the argument types and the result type are checked before the target is reached, so
    // neither bad call may raise this count.
    const int before = t.calls;
    EXPECT_EQ(com::invoke_helper(&t, 1, DISPATCH_METHOD, VT_EMPTY, nullptr, "\x7F", 1), DISP_E_BADVARTYPE);
    EXPECT_EQ(com::invoke_helper(&t, 1, DISPATCH_METHOD, VT_DATE, &number, VTS_NONE), DISP_E_BADVARTYPE);
    EXPECT_EQ(t.calls, before) << "an unknown type calls nothing";

    // The target's failure code has to come back unchanged, although an exception record may be
    // filled as well.
    t.answer = DISP_E_MEMBERNOTFOUND;
    EXPECT_EQ(com::invoke_helper(&t, 5, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(com::invoke_helper(nullptr, 5, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE), E_POINTER);
}

} // namespace
