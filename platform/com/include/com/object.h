#pragma once
// What every COM object of the suite's modules has in common: reference counting and
// QueryInterface from a table, the members that answer "not provided" (type information,
// enumerators), one event source, the persisted extent, and dispatch tables in which each member
// is written once: its name, its DISPID, how it is invoked and the call itself.

#include "com/server.h"

#include <vector>

// The layer is one shared library; what this header declares is its exported interface.
#pragma GCC visibility push(default)

namespace com {

// One row of a QueryInterface table: an interface and the object's pointer of that interface.
template <class T> struct interface_entry {
    const IID* iid;
    void* (*cast)(T* self);
};
template <class T, class I> void* as(T* self) {
    return static_cast<I*>(self);
}

// Reference counting and QueryInterface for T, which derives from this and lists the interfaces it
// answers to in `T::interfaces` (IUnknown first). The object holds a lock on its module while it
// lives; the last Release calls final_release and ends the object, as COM hands it out.
template <class T, class... Interfaces> class object : public Interfaces... {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        for (const interface_entry<T>& e : T::interfaces) {
            if (*e.iid == riid) {
                *out = e.cast(static_cast<T*>(this));
                AddRef();
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (refs_ == 1) {
            // The count stays up meanwhile, so that a sink's own AddRef/Release during the final
            // release cannot end the object twice.
            ++refs_;
            final_release();
            delete this;
            return 0;
        }
        return --refs_;
    }

protected:
    explicit object(module_lock& lock) : lock_(lock) { lock_.lock(); }
    virtual ~object() { lock_.unlock(); }
    object(const object&) = delete;
    object& operator=(const object&) = delete;

    // Work of the last Release before the object ends.
    virtual void final_release() {}

    // Hands out the interface asked for of a new object and drops the creator's reference.
    static HRESULT hand_out(T* created, REFIID riid, void** out) {
        const HRESULT hr = created->QueryInterface(riid, out);
        created->Release();
        return hr;
    }

private:
    ULONG refs_ = 1;
    module_lock& lock_;
};

// IDispatch (or a dual interface I) of an object that ships no type library: callers go by name
// and DISPID.
template <class I = IDispatch> class no_type_info : public I {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return index == 0 ? E_NOTIMPL : DISP_E_BADINDEX;
    }
};

// IConnectionPointContainer of an object with one event source, the interface Events.
template <const IID& Events> class event_source : public IConnectionPointContainer {
public:
    HRESULT EnumConnectionPoints(void** enumerator) override {
        if (enumerator)
            *enumerator = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        return events_.find(riid, point);
    }

protected:
    connection_point events_{*this, *this, Events};
};

// IProvideClassInfo2 of an object whose default event source is Events; no type information.
template <const IID& Events> class class_info : public IProvideClassInfo2 {
public:
    HRESULT GetClassInfo(ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetGUID(DWORD kind, GUID* guid) override { return default_source_guid(kind, Events, guid); }
};

// IPersistStreamInit of a control of class Class: its extent in HIMETRIC units (two inches each way
// until a host sets it), then what the control adds.
template <const CLSID& Class> class persist_extent : public IPersistStreamInit {
public:
    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = Class;
        return S_OK;
    }
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT InitNew() override { return S_OK; }
    HRESULT GetSizeMax(ULONGLONG* size) override {
        if (!size)
            return E_POINTER;
        *size = 8 + more_size();
        return S_OK;
    }
    HRESULT Load(IStream* stream) override {
        if (!stream)
            return E_POINTER;
        LONG cx = 0, cy = 0;
        HRESULT hr = read_bytes(stream, &cx, 4);
        if (SUCCEEDED(hr))
            hr = read_bytes(stream, &cy, 4);
        if (FAILED(hr))
            return hr;
        extent_cx_ = cx;
        extent_cy_ = cy;
        hr = load_more(stream);
        if (SUCCEEDED(hr))
            dirty_ = false;
        return hr;
    }
    HRESULT Save(IStream* stream, BOOL clear_dirty) override {
        if (!stream)
            return E_POINTER;
        HRESULT hr = write_bytes(stream, &extent_cx_, 4);
        if (SUCCEEDED(hr))
            hr = write_bytes(stream, &extent_cy_, 4);
        if (SUCCEEDED(hr))
            hr = save_more(stream);
        if (SUCCEEDED(hr) && clear_dirty)
            dirty_ = false;
        return hr;
    }

protected:
    virtual HRESULT load_more(IStream*) { return S_OK; }
    virtual HRESULT save_more(IStream*) { return S_OK; }
    virtual ULONGLONG more_size() { return 0; }

    LONG extent_cx_ = 5080, extent_cy_ = 5080;
    bool dirty_ = false;
};

// --- dispatch tables -------------------------------------------------------------------------------

enum class member_kind { method, property };

// Parameter types of a method that Invoke does not convert: out values written through a VARIANT
// reference or a reference of the expected type (a long, or a block of bytes).
constexpr VARTYPE vt_out_long = 0xFFF0;
constexpr VARTYPE vt_out_block = 0xFFF1;
constexpr VARTYPE by_ref(VARTYPE vt) {
    return static_cast<VARTYPE>(VT_BYREF | vt);
}
// The long an out parameter writes to: typed VT_I4 inside a VARIANT reference, else the caller's
// own long; null when the reference is null.
LONG* out_long(VARIANT* arg);

// The most arguments a member of the suite's controls takes.
constexpr UINT max_dispatch_arguments = 7;

// One member: its name (null: reached by DISPID only), its DISPID and kind; a property's type and
// accessors (null: not readable or not writable), or a method's parameter types and call.
template <class T> struct dispatch_member {
    const char16_t* name;
    DISPID id;
    member_kind kind;
    std::vector<VARTYPE> params; // a property: its one type
    HRESULT (*get)(T& self, VARIANT& out);
    HRESULT (*put)(T& self, VARIANT& value);
    HRESULT (*call)(T& self, VARIANT** args, VARIANT* result);
};

template <class T>
dispatch_member<T> property(const char16_t* name, DISPID id, VARTYPE type, HRESULT (*get)(T&, VARIANT&),
                            HRESULT (*put)(T&, VARIANT&)) {
    return {name, id, member_kind::property, {type}, get, put, nullptr};
}
template <class T>
dispatch_member<T> method(const char16_t* name, DISPID id, std::vector<VARTYPE> params,
                          HRESULT (*call)(T&, VARIANT**, VARIANT*)) {
    return {name, id, member_kind::method, std::move(params), nullptr, nullptr, call};
}

namespace detail {
bool same_name(std::u16string_view a, const OLECHAR* b);
// The checks every Invoke makes before it looks at the member; S_OK to go on.
HRESULT check_invoke(const DISPPARAMS& params, VARIANT* result);
// The arguments of a method as its parameter types ask, into args.
HRESULT method_args(dispatch_args& given, const std::vector<VARTYPE>& params, VARIANT** args, UINT* arg_err);
} // namespace detail

template <class T> class dispatch_table {
public:
    // With accessor names, a property also answers to "get_" and "put_" before its name.
    explicit dispatch_table(std::vector<dispatch_member<T>> members, bool accessor_names = false)
        : members_(std::move(members)), accessor_names_(accessor_names) {}

    const dispatch_member<T>* find(DISPID id) const {
        for (const auto& m : members_)
            if (m.id == id)
                return &m;
        return nullptr;
    }

    // GetIDsOfNames: names compared without regard to case, in table order.
    HRESULT ids_of_names(LPOLESTR* names, UINT count, DISPID* ids) const {
        if (count && (!names || !ids))
            return E_POINTER;
        for (UINT i = 0; i < count; ++i) {
            const dispatch_member<T>* found = names[i] ? by_name(names[i]) : nullptr;
            if (!found)
                return DISP_E_UNKNOWNNAME;
            ids[i] = found->id;
        }
        return S_OK;
    }

    // Invoke on `self`; exceptions become E_FAIL.
    HRESULT invoke(T& self, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result, UINT* arg_err) const {
        const HRESULT checked = detail::check_invoke(params, result);
        if (FAILED(checked))
            return checked;
        return guarded([&] {
            const dispatch_member<T>* m = find(id);
            if (!m)
                return DISP_E_MEMBERNOTFOUND;
            dispatch_args args(params);
            if (m->kind == member_kind::method) {
                VARIANT* a[max_dispatch_arguments] = {};
                const HRESULT hr = detail::method_args(args, m->params, a, arg_err);
                return FAILED(hr) ? hr : m->call(self, a, result);
            }
            if (flags & DISPATCH_PROPERTYGET) {
                if (!m->get)
                    return DISP_E_MEMBERNOTFOUND;
                if (args.count() != 0)
                    return DISP_E_BADPARAMCOUNT;
                VARIANT v;
                VariantInit(&v);
                v.vt = m->params[0];
                const HRESULT hr = m->get(self, v);
                if (result)
                    *result = v;
                else
                    VariantClear(&v);
                return hr;
            }
            if (!(flags & DISPATCH_PROPERTYPUT) || !m->put)
                return DISP_E_MEMBERNOTFOUND;
            if (args.count() != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT* a = nullptr;
            const HRESULT hr = args.get(0, m->params[0], &a, arg_err);
            return FAILED(hr) ? hr : m->put(self, *a);
        });
    }

private:
    const dispatch_member<T>* by_name(const OLECHAR* name) const {
        for (const auto& m : members_) {
            if (!m.name)
                continue;
            if (detail::same_name(m.name, name))
                return &m;
            if (accessor_names_ && m.kind == member_kind::property &&
                (detail::same_name(std::u16string(u"get_") + m.name, name) ||
                 detail::same_name(std::u16string(u"put_") + m.name, name)))
                return &m;
        }
        return nullptr;
    }

    std::vector<dispatch_member<T>> members_;
    bool accessor_names_;
};

} // namespace com

#pragma GCC visibility pop
