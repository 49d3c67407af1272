// The object base and dispatch tables on a small object: its interface table, its lifetime
// against the module lock, and Invoke and GetIDsOfNames through one table of members.
#include "com/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr IID DIID_probe_events = {0x1B2C3D4E, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID CLSID_probe = {0x1B2C3D4F, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Passed to the base of each probe, so its count tells how many are alive: 1 during a test and 0
// after the last release.
com::module_lock probe_lock;

// Combines the object base with dispatch, event source and persistence parts. Construction and
// destruction are private, so a probe is made through make and ends through Release, not delete.
class probe final
    : public com::object<probe, com::no_type_info<IDispatch>, com::event_source<DIID_probe_events>,
                         com::persist_extent<CLSID_probe>> {
public:
    static const com::interface_entry<probe> interfaces[4];
    // The new object carries one reference, which belongs to the caller. The log is held by
    // reference and must outlive the probe, because the destructor writes to it.
    static probe* make(std::vector<std::string>& log) { return new probe(log); }

    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return members().ids_of_names(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* arg_err) override {
        // params is dereferenced here, so a caller must pass a DISPPARAMS even when there are no
        // arguments.
        return members().invoke(*this, id, flags, *params, result, arg_err);
    }

    LONG level = 7;
    std::u16string title;

private:
    explicit probe(std::vector<std::string>& log) : object(probe_lock), log_(log) {}
    ~probe() override { log_.push_back("destroyed"); }
    // Runs while the object is still whole, before the destructor; the lifetime test checks this
    // order in the log.
    void final_release() override { log_.push_back("final release"); }
    // Writes level as 4 raw bytes. load_more must read the same size, or whatever follows in the
    // stream would be misread.
    HRESULT save_more(IStream* stream) override { return com::write_bytes(stream, &level, 4); }
    HRESULT load_more(IStream* stream) override { return com::read_bytes(stream, &level, 4); }

    static const com::dispatch_table<probe>& members() {
        using V = VARIANT*[];
        // Built on the first call and shared by all probes. The members receive the object as a
        // parameter, so the table holds no state of a single probe.
        static const com::dispatch_table<probe> table(
            {
                com::property<probe>(
                    u"Level", 1, VT_I4,
                    [](probe& p, VARIANT& v) {
                        // Sets only the value. The VT_I4 tag comes from the table's declaration,
                        // as the later check on got.vt shows.
                        v.lVal = p.level;
                        return S_OK;
                    },
                    [](probe& p, VARIANT& v) {
                        // Reads lVal without looking at the tag, relying on the table to have
                        // converted the argument to VT_I4 first.
                        p.level = v.lVal;
                        return S_OK;
                    }),
                com::property<probe>(nullptr, 2, VT_BSTR, nullptr,
                                     [](probe& p, VARIANT& v) {
                                         // Takes its own copy, since the string belongs to the
                                         // argument and is freed by the caller afterwards. This
                                         // property has no name and no getter, so it can be
                                         // reached by id 2 alone and only written.
                                         p.title = std::u16string(com::bstr_view(v.bstrVal));
                                         return S_OK;
                                     }),
                com::method<probe>(u"Add", 10, {VT_I4, com::vt_out_long},
                                   [](probe& p, V a, VARIANT* result) {
                                       // The arguments arrive here in parameter order: a[0] is the
                                       // number to add and a[1] the place for the sum.
                                       if (LONG* out = com::out_long(a[1]))
                                           *out = p.level + a[0]->lVal;
                                       // A caller that does not want the return value passes null.
                                       if (result)
                                           *result = com::make_bool(true);
                                       return S_OK;
                                   }),
                com::method<probe>(u"Fail", 11, {}, [](probe&, V, VARIANT*) -> HRESULT { throw 1; }),
            },
            true);
        return table;
    }

    std::vector<std::string>& log_;
};

// IUnknown and IDispatch both lead to the IDispatch base, so they yield the same pointer. COM
// requires one IUnknown address per object, while each interface base here has an address of its
// own.
const com::interface_entry<probe> probe::interfaces[4] = {
    {&IID_IUnknown, com::as<probe, IDispatch>},
    {&IID_IDispatch, com::as<probe, IDispatch>},
    {&IID_IConnectionPointContainer, com::as<probe, IConnectionPointContainer>},
    {&IID_IPersistStreamInit, com::as<probe, IPersistStreamInit>},
};

// Lets the tests list arguments in parameter order. DISPPARAMS wants them reversed, so {5, out} is
// sent as {out, 5}. The helper takes over the arguments and clears them, so a string from
// make_bstr can be passed inline.
HRESULT invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> args_in_order,
               VARIANT* result = nullptr, UINT* arg_err = nullptr) {
    std::vector<VARIANT> args(args_in_order.rbegin(), args_in_order.rend());
    // A property put must mark its new value with this named argument; other calls send no named
    // arguments.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                      static_cast<UINT>(args.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    const HRESULT hr = d->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, arg_err);
    // Clears one of the two lists only, because both hold bitwise copies of the same strings.
    // By-reference values are untouched by this, so the caller can still read the sum.
    for (VARIANT& a : args)
        VariantClear(&a); // the caller's arguments
    return hr;
}

TEST(ComObject, AnswersItsTableAndEndsAtTheLastRelease) {
    std::vector<std::string> log;
    // The creator holds one reference and three successful queries add three more, so the object
    // must survive three releases and end at the fourth.
    probe* p = probe::make(log);
    EXPECT_EQ(probe_lock.count(), 1) << "a live object holds its module";
    IDispatch* d = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown), static_cast<void*>(d)) << "one identity";
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    // Starts non-null to show that a refused query writes null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(p->QueryInterface(IID_IProvideClassInfo2, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(p->QueryInterface(IID_IDispatch, nullptr), E_POINTER);

    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_probe);
    UINT count = 9;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);

    persist->Release();
    unknown->Release();
    EXPECT_TRUE(log.empty());
    p->Release(); // the creator's reference
    EXPECT_TRUE(log.empty());
    // The last reference is given back through a different interface than the one that created the
    // object; all of them share one count.
    d->Release();
    EXPECT_EQ(log, (std::vector<std::string>{"final release", "destroyed"}));
    EXPECT_EQ(probe_lock.count(), 0);
}

TEST(ComObject, DispatchTableCarriesEachMemberOnce) {
    std::vector<std::string> log;
    probe* p = probe::make(log);
    IDispatch* d = p;

    // Names match regardless of case. A property is also found with a get_ or put_ prefix, a
    // method is not, and Title is unknown because its entry has no name.
    const struct {
        const char16_t* name;
        HRESULT hr;
        DISPID id;
    } names[] = {{u"level", S_OK, 1},
                 {u"GET_Level", S_OK, 1},
                 {u"put_level", S_OK, 1},
                 {u"add", S_OK, 10},
                 {u"get_Add", DISP_E_UNKNOWNNAME, -1},
                 {u"Title", DISP_E_UNKNOWNNAME, -1}};
    for (const auto& n : names) {
        SCOPED_TRACE(std::string(n.name, n.name + std::char_traits<char16_t>::length(n.name)));
        // GetIDsOfNames takes pointers to writable text, so each literal is copied first.
        std::u16string text = n.name;
        LPOLESTR one = text.data();
        DISPID id = -1;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &one, 1, 0, &id), n.hr);
        if (n.hr == S_OK) {
            EXPECT_EQ(id, n.id);
        }
    }

    EXPECT_EQ(invoke(d, 1, DISPATCH_PROPERTYPUT, {com::make_bstr(u"12")}), S_OK) << "converted to VT_I4";
    EXPECT_EQ(p->level, 12);
    com::variant got;
    EXPECT_EQ(invoke(d, 1, DISPATCH_PROPERTYGET, {}, &got), S_OK);
    EXPECT_EQ(got.vt, VT_I4);
    EXPECT_EQ(got.lVal, 12);
    EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYPUT, {com::make_bstr(u"hall")}), S_OK);
    EXPECT_EQ(p->title, u"hall");
    EXPECT_EQ(invoke(d, 2, DISPATCH_PROPERTYGET, {}), DISP_E_MEMBERNOTFOUND) << "write-only";

    LONG sum = 0;
    VARIANT out{};
    out.vt = com::by_ref(VT_I4);
    out.plVal = &sum;
    com::variant result;
    // level is 12 from the put above and the 16-bit 5 is converted to VT_I4, so the sum is 17.
    EXPECT_EQ(invoke(d, 10, DISPATCH_METHOD, {com::make_i2(5), out}, &result), S_OK);
    EXPECT_EQ(sum, 17);
    EXPECT_EQ(result.vt, VT_BOOL);

    UINT arg_err = 99;
    EXPECT_EQ(invoke(d, 10, DISPATCH_METHOD, {com::make_i4(5), com::make_i4(0)}, nullptr, &arg_err),
              DISP_E_TYPEMISMATCH)
        << "an out value passed by value";
    // The index counts in the reversed array: the second parameter, the out value, sits at
    // position 0.
    EXPECT_EQ(arg_err, 0u);
    EXPECT_EQ(invoke(d, 10, DISPATCH_METHOD, {com::make_i4(5)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invoke(d, 99, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    // The member throws an int. An exception must not cross the COM boundary, so the table turns
    // it into a failure code.
    EXPECT_EQ(invoke(d, 11, DISPATCH_METHOD, {}), E_FAIL) << "nothing leaves a member";
    // One release is enough, since d was assigned directly and holds no reference of its own.
    p->Release();
}

} // namespace
