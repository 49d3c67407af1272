#pragma once
// Helpers for the objects an in-process server hands out: the module lock count, a class
// factory, the event connection point and a memory stream.

#include "com/interfaces.h"

#include <atomic>
#include <functional>
#include <vector>

namespace com {

// The count that DllCanUnloadNow answers from: live objects and LockServer locks.
class module_lock {
public:
    void lock() { count_.fetch_add(1); }
    void unlock() { count_.fetch_sub(1); }
    long count() const { return count_.load(); }

private:
    std::atomic<long> count_{0};
};

// A class factory whose CreateInstance calls `create`. It lives as long as the module, so it does
// not count references; LockServer counts on the module's lock.
class class_factory final : public IClassFactory {
public:
    using create_fn = HRESULT (*)(REFIID riid, void** object);
    class_factory(create_fn create, module_lock& lock) : create_(create), lock_(lock) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

private:
    create_fn create_;
    module_lock& lock_;
};

// Calls `member` and turns any exception into E_FAIL: nothing may leave a COM member.
template <class F> HRESULT guarded(F member) noexcept {
    try {
        return member();
    } catch (...) {
        return E_FAIL;
    }
}

// One source interface of an object: its sinks in a growable array, a released connection
// leaving an empty slot that a later one reuses. The owner gives its own IUnknown for the
// reference counts and the container.
class connection_point final : public IConnectionPoint {
public:
    connection_point(IUnknown& owner, IConnectionPointContainer& container, const IID& iid)
        : owner_(owner), container_(container), iid_(iid) {}
    ~connection_point();
    connection_point(const connection_point&) = delete;
    connection_point& operator=(const connection_point&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(void** enumerator) override;

    const IID& iid() const { return iid_; }
    // The container's FindConnectionPoint for this point: a reference to it when `riid` is its
    // interface, CONNECT_E_NOCONNECTION otherwise.
    HRESULT find(REFIID riid, IConnectionPoint** point);
    std::size_t sink_count() const;
    // Fires `id` at every sink in slot order with `args` as given (the last parameter first).
    // Answers S_OK or the failure of the last sink that failed.
    HRESULT fire(DISPID id, VARIANT* args, UINT count);
    // Releases every sink.
    void disconnect_all();

private:
    IUnknown& owner_;
    IConnectionPointContainer& container_;
    IID iid_;
    std::vector<IDispatch*> sinks_; // owned references; null = free slot
};

// IProvideClassInfo2::GetGUID of an object whose default source is `events`.
HRESULT default_source_guid(DWORD kind, const IID& events, GUID* guid);

// A stream over memory, for IPersistStreamInit.
HRESULT create_memory_stream(IStream** stream);

// Writes and reads a VARIANT in the form the controls persist: the type (16 bits), then the
// value; a BSTR as its byte length (32 bits, with the terminator) and its units. Reading
// checks every length against the stream and refuses types it does not know.
HRESULT write_variant(IStream* stream, const VARIANT& value);
HRESULT read_variant(IStream* stream, VARIANT* value);
HRESULT write_bytes(IStream* stream, const void* data, ULONG size);
HRESULT read_bytes(IStream* stream, void* data, ULONG size);

// The arguments of one Invoke: parameter 0 is the first (the last element of the array).
// Conversion copies live until the reader goes.
class dispatch_args {
public:
    explicit dispatch_args(const DISPPARAMS& params) : params_(params) {}
    ~dispatch_args();
    dispatch_args(const dispatch_args&) = delete;
    dispatch_args& operator=(const dispatch_args&) = delete;

    UINT count() const { return params_.cArgs; }
    UINT array_index(UINT param) const { return params_.cArgs - 1 - param; }
    VARIANT& raw(UINT param) const { return params_.rgvarg[array_index(param)]; }
    // The argument as `vt`: unchanged when it already has that type, else a converted copy.
    // On failure writes the array index into *arg_err (when given) and answers
    // DISP_E_TYPEMISMATCH.
    HRESULT get(UINT param, VARTYPE vt, VARIANT** out, UINT* arg_err);

private:
    const DISPPARAMS& params_;
    std::vector<VARIANT*> copies_;
};

// Calls a sink's Invoke as a method with the arguments given (the last parameter first).
HRESULT invoke_method(IDispatch* target, DISPID id, VARIANT* args, UINT count, VARIANT* result = nullptr,
                      UINT* arg_err = nullptr);
// The caller keeps what `value` holds.
HRESULT put_property(IDispatch* target, DISPID id, VARIANT value);
HRESULT get_property(IDispatch* target, DISPID id, VARIANT* result);
// The DISPID of a member name through GetIDsOfNames.
HRESULT id_of_name(IDispatch* target, std::u16string_view name, DISPID* id);

} // namespace com
