/*
 * The building blocks of an in-process COM server and its clients: a class factory, connection
 * points that send events to sinks, a memory stream, saving and loading of VARIANTs, and wrappers
 * around IDispatch::Invoke. Events run from Advise, which stores a sink, through fire, which calls
 * the stored sinks, to Unadvise or disconnect_all, which let them go. write_variant and
 * read_variant share one byte layout and must change together.
 */
#include "com/server.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace com {

HRESULT class_factory::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT class_factory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Aggregation is refused, so the objects made here are always their own identity.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return guarded([&] { return create_(riid, object); });
}

// Lock and unlock calls must balance, as both act on the same lock_.
HRESULT class_factory::LockServer(BOOL lock) {
    if (lock)
        lock_.lock();
    else
        lock_.unlock();
    return S_OK;
}

// Releases sinks that did not unadvise, so their references do not leak.
connection_point::~connection_point() {
    disconnect_all();
}

HRESULT connection_point::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT connection_point::GetConnectionInterface(IID* iid) {
    if (!iid)
        return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT connection_point::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container)
        return E_POINTER;
    *container = &container_;
    container_.AddRef();
    return S_OK;
}

// Stores the reference that QueryInterface returned, so the sink lives at least until Unadvise or
// disconnect_all.
HRESULT connection_point::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    // A sink answers to the event interface or, being a plain dispatch object, to IDispatch.
    IDispatch* dispatch = nullptr;
    // The pointer is used as an IDispatch whichever query succeeds, so the event interface has to
    // be a dispatch interface.
    if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    // Takes the first free slot before growing the list. After cookies 1 and 2, Unadvise(1)
    // empties slot 0, and the next sink gets cookie 1 again.
    std::size_t slot = 0;
    while (slot < sinks_.size() && sinks_[slot])
        ++slot;
    if (slot == sinks_.size())
        sinks_.push_back(nullptr);
    sinks_[slot] = dispatch;
    *cookie = static_cast<DWORD>(slot + 1);
    return S_OK;
}

HRESULT connection_point::Unadvise(DWORD cookie) {
    if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1])
        return CONNECT_E_NOCONNECTION;
    IDispatch* sink = sinks_[cookie - 1];
    // The slot is emptied, not erased, because erasing would shift the other sinks and make their
    // cookies wrong. It is emptied before Release, since Release may run the sink's code and lead
    // back here.
    sinks_[cookie - 1] = nullptr;
    sink->Release();
    return S_OK;
}

HRESULT connection_point::EnumConnections(void** enumerator) {
    if (enumerator)
        *enumerator = nullptr;
    return E_NOTIMPL;
}

HRESULT connection_point::find(REFIID riid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // A point serves a single event interface, so another identifier finds nothing.
    if (riid != iid_)
        return CONNECT_E_NOCONNECTION;
    *point = this;
    AddRef();
    return S_OK;
}

HRESULT default_source_guid(DWORD kind, const IID& events, GUID* guid) {
    if (!guid)
        return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
        return E_INVALIDARG;
    *guid = events;
    return S_OK;
}

// Counts occupied slots; the size of sinks_ would include those emptied by Unadvise.
std::size_t connection_point::sink_count() const {
    std::size_t n = 0;
    for (IDispatch* sink : sinks_)
        if (sink)
            ++n;
    return n;
}

// Calls each connected sink with the same arguments, last parameter first. A failing sink does not
// stop the rest; the result is the last failure, or S_OK if there was none or no sink is
// connected.
HRESULT connection_point::fire(DISPID id, VARIANT* args, UINT count) {
    HRESULT last_failure = S_OK;
    // By index: a sink may advise or unadvise while it is called.
    for (std::size_t slot = 0; slot < sinks_.size(); ++slot) {
        IDispatch* sink = sinks_[slot];
        if (!sink)
            continue;
        // Holds the sink during the call: if it unadvises itself there, the list's reference goes
        // away while its code is still running.
        sink->AddRef();
        DISPPARAMS params{args, nullptr, count, 0};
        variant result;
        EXCEPINFO excep{};
        UINT arg_err = 0;
        const HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                                        &excep, &arg_err);
        // The sink may have filled these in, and they are ours to free whether or not the call
        // failed.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        sink->Release();
        if (FAILED(hr))
            last_failure = hr;
    }
    return last_failure;
}

void connection_point::disconnect_all() {
    for (IDispatch*& sink : sinks_) {
        if (sink) {
            // As in Unadvise, the slot is cleared first, so a sink that unadvises from its Release
            // finds it empty and is not released twice.
            IDispatch* s = sink;
            sink = nullptr;
            s->Release();
        }
    }
}

namespace {

// A growing byte buffer with a single position shared by reading and writing. The position may lie
// past the end: reading there gives nothing, writing there fills the gap.
class memory_stream final : public IStream {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this; // the last reference ends the object, as the interface hands it out
        return left;
    }
    HRESULT Read(void* data, ULONG size, ULONG* read) override {
        if (!data && size)
            return E_POINTER;
        // Written this way because the position can be past the end, where a plain subtraction
        // would wrap around to a huge number.
        const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        const ULONG n = static_cast<ULONG>(std::min<std::size_t>(size, available));
        if (n)
            std::memcpy(data, bytes_.data() + position_, n);
        position_ += n;
        if (read)
            *read = n;
        // A short read is still a success code. With 10 bytes and the position at 8, a read of 4
        // delivers 2 and returns S_FALSE.
        return n == size ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* data, ULONG size, ULONG* written) override {
        if (!data && size)
            return E_POINTER;
        if (position_ + size > bytes_.size())
            bytes_.resize(position_ + size);
        if (size)
            std::memcpy(bytes_.data() + position_, data, size);
        position_ += size;
        if (written)
            *written = size;
        return S_OK;
    }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) override {
        long long base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = static_cast<long long>(position_);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<long long>(bytes_.size());
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        const long long target = base + move;
        // A target before the start is refused and the position stays where it was; one past the
        // end is allowed.
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::size_t>(target);
        if (position)
            *position = position_;
        return S_OK;
    }
    HRESULT SetSize(ULONGLONG size) override {
        // Leaves the position alone, even when the buffer becomes shorter than it.
        bytes_.resize(static_cast<std::size_t>(size));
        return S_OK;
    }

private:
    // Starts at 1: that reference belongs to whoever called create_memory_stream.
    ULONG refs_ = 1;
    std::vector<BYTE> bytes_;
    std::size_t position_ = 0;
};

// A persisted text never comes near this; a larger count is a damaged stream.
constexpr ULONG max_persisted_text_bytes = 1 << 20;

} // namespace

HRESULT create_memory_stream(IStream** stream) {
    if (!stream)
        return E_POINTER;
    *stream = new (std::nothrow) memory_stream;
    return *stream ? S_OK : E_OUTOFMEMORY;
}

HRESULT write_bytes(IStream* stream, const void* data, ULONG size) {
    ULONG written = 0;
    const HRESULT hr = stream->Write(data, size, &written);
    if (FAILED(hr))
        return hr;
    return written == size ? S_OK : STG_E_READFAULT;
}

// Turns a short read into a failure. Streams may report it with S_FALSE, which FAILED does not
// catch, and the caller would go on with half a value.
HRESULT read_bytes(IStream* stream, void* data, ULONG size) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(data, size, &read);
    if (FAILED(hr))
        return hr;
    return read == size ? S_OK : STG_E_READFAULT;
}

// Writes the type, then the value in the machine's own byte order.
HRESULT write_variant(IStream* stream, const VARIANT& value) {
    if (!stream)
        return E_POINTER;
    HRESULT hr = write_bytes(stream, &value.vt, sizeof value.vt);
    if (FAILED(hr))
        return hr;
    switch (value.vt) {
        case VT_EMPTY:
            return S_OK;
        case VT_I1:
        case VT_UI1:
            return write_bytes(stream, &value.bVal, 1);
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return write_bytes(stream, &value.iVal, 2);
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
            // The members of the union share their storage, so the four bytes at lVal are also
            // those of the unsigned and float types.
            return write_bytes(stream, &value.lVal, 4);
        case VT_R8:
            return write_bytes(stream, &value.dblVal, 8);
        case VT_BSTR: {
            // The count includes the two-byte terminator: "ab" is written as 6, an empty string as
            // 2. That leaves 0 free to mean a null BSTR.
            const ULONG bytes = value.bstrVal ? SysStringByteLen(value.bstrVal) + 2 : 0;
            hr = write_bytes(stream, &bytes, sizeof bytes);
            if (FAILED(hr) || bytes == 0)
                return hr;
            return write_bytes(stream, value.bstrVal, bytes);
        }
        default:
            return DISP_E_BADVARTYPE;
    }
}

HRESULT read_variant(IStream* stream, VARIANT* value) {
    if (!stream || !value)
        return E_POINTER;
    // Cleared up front, so value must already be a valid VARIANT; it stays empty if reading fails
    // later.
    VariantClear(value);
    VARTYPE vt = 0;
    HRESULT hr = read_bytes(stream, &vt, sizeof vt);
    if (FAILED(hr))
        return hr;
    // Filled locally and handed over at the end, so a failure halfway does not leave the caller a
    // type without its value.
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
        case VT_EMPTY:
            break;
        case VT_I1:
        case VT_UI1:
            hr = read_bytes(stream, &v.bVal, 1);
            break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            hr = read_bytes(stream, &v.iVal, 2);
            break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
            hr = read_bytes(stream, &v.lVal, 4);
            break;
        case VT_R8:
            hr = read_bytes(stream, &v.dblVal, 8);
            break;
        case VT_BSTR: {
            ULONG bytes = 0;
            hr = read_bytes(stream, &bytes, sizeof bytes);
            if (FAILED(hr) || bytes == 0) {
                v.bstrVal = nullptr;
                break;
            }
            // Checked before allocating, so that a damaged count cannot ask for a huge buffer.
            if (bytes % 2 != 0 || bytes > max_persisted_text_bytes)
                return STG_E_READFAULT;
            std::vector<OLECHAR> units(bytes / 2);
            hr = read_bytes(stream, units.data(), bytes);
            if (FAILED(hr))
                return hr;
            // The terminator was saved with the text, so a last unit other than zero means the
            // data is damaged. The count is at least 2 here, so there is a last unit.
            if (units.back() != 0)
                return STG_E_READFAULT;
            // The terminator is left out of the length because SysAllocStringLen adds its own: a
            // count of 6 gives 3 units and a text of length 2.
            v.bstrVal = SysAllocStringLen(units.data(), static_cast<UINT>(units.size() - 1));
            if (!v.bstrVal)
                return E_OUTOFMEMORY;
            break;
        }
        default:
            return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr))
        return hr;
    *value = v;
    return S_OK;
}

dispatch_args::~dispatch_args() {
    for (VARIANT* copy : copies_) {
        VariantClear(copy);
        delete copy;
    }
}

// Gives an argument in the wanted type. A match points straight at the caller's VARIANT; otherwise
// a converted copy is made, which this object owns, so the pointer is good only as long as the
// object is.
HRESULT dispatch_args::get(UINT param, VARTYPE vt, VARIANT** out, UINT* arg_err) {
    VARIANT& arg = raw(param);
    if (arg.vt == vt) {
        *out = &arg;
        return S_OK;
    }
    auto copy = std::make_unique<VARIANT>();
    VariantInit(copy.get());
    // Whatever the reason a conversion fails, the caller sees a type mismatch with the argument's
    // array position.
    if (FAILED(VariantChangeType(copy.get(), &arg, 0, vt))) {
        if (arg_err)
            *arg_err = array_index(param);
        return DISP_E_TYPEMISMATCH;
    }
    copies_.push_back(copy.release());
    *out = copies_.back();
    return S_OK;
}

// Takes args last parameter first, as Invoke does. Result may be null if the answer is not wanted.
HRESULT invoke_method(IDispatch* target, DISPID id, VARIANT* args, UINT count, VARIANT* result,
                      UINT* arg_err) {
    if (!target)
        return E_POINTER;
    DISPPARAMS params{args, nullptr, count, 0};
    return target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr,
                          arg_err);
}

// The new value has to be named DISPID_PROPERTYPUT; check_invoke in our own objects accepts no
// other name. The value is not cleared here, so the caller still frees what it holds.
HRESULT put_property(IDispatch* target, DISPID id, VARIANT value) {
    if (!target)
        return E_POINTER;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr,
                          nullptr);
}

HRESULT get_property(IDispatch* target, DISPID id, VARIANT* result) {
    if (!target)
        return E_POINTER;
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    return target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, result, nullptr,
                          nullptr);
}

HRESULT id_of_name(IDispatch* target, std::u16string_view name, DISPID* id) {
    if (!target || !id)
        return E_POINTER;
    // GetIDsOfNames wants a writable, zero-terminated string, and a view promises neither, so the
    // name is copied.
    std::u16string text(name);
    LPOLESTR names[] = {text.data()};
    return target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

} // namespace com
