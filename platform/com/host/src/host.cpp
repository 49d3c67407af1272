/*
 * Hosts COM controls as child windows of dialogs, with one window class per CLSID. A dialog that
 * meets such a class name registers it through register_class_of; WM_CREATE then makes the
 * control, loads its persisted text, shows its view and connects a host_sink. Events come back
 * through that sink to the parent dialog's event_sink_map, and WM_DESTROY undoes the connection
 * and drops the control. The window handle is the key that ties these steps together, in
 * function-static maps without locks.
 */
#include "com/host.h"

#include "win/trace.h"

#include "com/control_keys.h"
#include "com/ole.h"
#include "com/server.h"
#include "ui/dialog.h"
#include "ui/window.h"
#include "win/strconv.h"
#include "win/window.h"

#include <QWidget>

#include <charconv>
#include <map>
#include <memory>
#include <string>

namespace com {

namespace {

// Routes one hosted control's events to its dialog's sink map.
class host_sink final : public IDispatch {
public:
    // Only the window is kept; the dialog and the control id are looked up from it when an event
    // arrives.
    explicit host_sink(HWND window) : window_(window) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Owned by the host state; the control's references do not end it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // Reports no type information; events are identified by DISPID alone.
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

private:
    HWND window_;
};

// Everything held for one window. control and point each own a reference that destroy_control
// releases; cookie means something only while point is set.
struct hosted {
    IDispatch* control = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    // On the heap so that its address, which the connection point was given, stays the same when
    // this struct is moved into the map.
    std::unique_ptr<host_sink> sink;
    QWidget* view = nullptr; // a child of the window's own view, deleted with it
};

// Hosted controls and sink maps live on the UI thread only, like the windows they belong to.
std::map<HWND, hosted>& controls() {
    static std::map<HWND, hosted> map;
    return map;
}
std::map<HWND, const event_sink_map*>& sink_maps() {
    static std::map<HWND, const event_sink_map*> map;
    return map;
}
// Keyed by the CLSID's text, which is also the window class name. Map nodes do not move, so a
// pointer to a key's characters stays good as entries are added.
std::map<std::u16string, CLSID>& classes() {
    static std::map<std::u16string, CLSID> map;
    return map;
}

HRESULT host_sink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    if (!params)
        return E_INVALIDARG;
    HWND dialog = GetParent(window_);
    const auto it = sink_maps().find(dialog);
    // A dialog without a map is normal, for example before it has set one, so the event counts as
    // delivered.
    if (it == sink_maps().end() || !it->second)
        return S_OK;
    return guarded([&] {
        // The result of dispatch is dropped: an event nobody handles is still a success for the
        // control.
        it->second->dispatch(GetDlgCtrlID(window_), id, *params);
        return S_OK;
    });
}

// One value of the persisted text: a text in quotes, else a number; false when it is neither.
bool parse_value(const std::string& value, VARIANT& v) {
    // Two characters at least, so a lone quote is not taken as both ends. 'Name' has 6 characters
    // and yields the 4 from index 1.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        v = make_bstr(win::utf8_to_u16(value.substr(1, value.size() - 2)));
        return true;
    }
    LONG number = 0;
    const auto [q, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must fill the whole value: 12 passes, while 12a and an empty value are refused
    // and v is left as it was.
    if (ec != std::errc() || q != value.data() + value.size())
        return false;
    v = make_i4(number);
    return true;
}

// "extent=cx,cy;v1;v2..." (the control's extent in HIMETRIC, then its properties in the order it
// keeps them): loaded as the control's persisted stream. False when the text has no extent or the
// control keeps no stream.
bool load_persisted_stream(IDispatch* control, const std::string& all) {
    constexpr std::string_view tag = "extent=";
    if (all.compare(0, tag.size(), tag) != 0)
        return false;
    std::vector<std::string> parts;
    // Runs at least once, so parts has a first element even for short text. The text
    // extent=100,50;7;'A' gives three parts; a trailing semicolon adds an empty one.
    for (std::size_t pos = 0; pos <= all.size();) {
        std::size_t end = all.find(';', pos);
        if (end == std::string::npos)
            end = all.size();
        parts.push_back(all.substr(pos, end - pos));
        pos = end + 1;
    }
    LONG cx = 0, cy = 0;
    const std::string extent = parts.front().substr(tag.size());
    const auto comma = extent.find(',');
    // Returns true although nothing was loaded, so the caller does not go on to read the text as
    // pairs.
    if (comma == std::string::npos)
        return true;
    std::from_chars(extent.data(), extent.data() + comma, cx);
    std::from_chars(extent.data() + comma + 1, extent.data() + extent.size(), cy);
    IPersistStreamInit* persist = nullptr;
    if (FAILED(control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))) ||
        !persist)
        return false; // a control without a stream takes the numbered values one by one
    IStream* stream = nullptr;
    if (SUCCEEDED(create_memory_stream(&stream)) && stream) {
        // The stream starts with the two extent values, 4 bytes each, width first; the property
        // values follow with no ids between them.
        HRESULT hr = write_bytes(stream, &cx, 4);
        if (SUCCEEDED(hr))
            hr = write_bytes(stream, &cy, 4);
        for (std::size_t i = 1; i < parts.size() && SUCCEEDED(hr); ++i) {
            // Each value after the extent, numbered or not, in the control's own order.
            std::string value = parts[i];
            // Turns 22=1 into 1. A value that opens with a quote is kept whole, so an equals sign
            // inside 'a=b' does not cut it.
            if (const auto eq = value.find('='); eq != std::string::npos && value.front() != '\'')
                value = value.substr(eq + 1);
            VARIANT v;
            // An empty part, such as the one after a trailing semicolon, is no value and writes
            // nothing.
            if (!parse_value(value, v))
                continue;
            hr = write_variant(stream, v);
            VariantClear(&v);
        }
        // Writing left the position at the end; without the rewind the control would start reading
        // there.
        if (SUCCEEDED(hr))
            hr = stream->Seek(0, 0, nullptr);
        if (SUCCEEDED(hr))
            hr = persist->Load(stream);
        if (FAILED(hr))
            win::trace("host: the persisted properties of a control were refused (0x%08X)",
                       static_cast<unsigned>(hr));
        stream->Release();
    }
    persist->Release();
    // A refused stream is traced but still counts as handled, so the pairs are not tried after it.
    return true;
}

// "22=1;-517='Name'": each pair put in order.
void apply_persisted(IDispatch* control, std::u16string_view text) {
    const std::string all = win::u16_to_utf8(text);
    // When the control has no stream the extent text is read as pairs as well; its first part then
    // drops out, because extent is not a number.
    if (load_persisted_stream(control, all))
        return;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find(';', pos);
        if (end == std::string::npos)
            end = all.size();
        const std::string pair = all.substr(pos, end - pos);
        pos = end + 1;
        const auto eq = pair.find('=');
        if (eq == std::string::npos)
            continue;
        DISPID id = 0;
        const auto [p, ec] = std::from_chars(pair.data(), pair.data() + eq, id);
        // The id must be a number right up to the equals sign: -517='Name' gives id -517 and the
        // text Name.
        if (ec != std::errc() || p != pair.data() + eq)
            continue;
        VARIANT v;
        if (!parse_value(pair.substr(eq + 1), v))
            continue;
        // A refused property is traced and the remaining ones are still put.
        if (FAILED(put_property(control, id, v)))
            win::trace("host: property %d of a control refused", id);
        VariantClear(&v);
    }
}

// False when the control could not be made: its window is then not made either.
bool create_control(HWND hwnd, const CREATESTRUCT& cs) {
    const auto cls = classes().find(std::u16string(cs.lpszClass ? cs.lpszClass : u""));
    if (cls == classes().end())
        return false;
    hosted h;
    if (FAILED(CoCreateInstance(cls->second, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&h.control)))) {
        win::trace("host: control %s could not be made", guid_to_string(cls->second).c_str());
        return false;
    }
    // The properties go in before the sink is connected, so events they raise do not reach the
    // dialog.
    if (cs.lpszName)
        apply_persisted(h.control, cs.lpszName);
    IControlWidget* widget_source = nullptr;
    // The view is optional: without it the control is still kept and can be reached through
    // control_of.
    if (SUCCEEDED(h.control->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(&widget_source)))) {
        void* view = nullptr;
        if (QWidget* parent = ui::view_of(hwnd);
            parent && SUCCEEDED(widget_source->CreateControlWidget(parent, &view))) {
            h.view = static_cast<QWidget*>(view);
            h.view->setGeometry(0, 0, cs.cx, cs.cy);
            h.view->show();
        }
        widget_source->Release();
    }
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(
            h.control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        IProvideClassInfo2* info = nullptr;
        // Stays in force when the control names no default event interface of its own.
        IID events = IID_IDispatch;
        if (SUCCEEDED(h.control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)))) {
            info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events);
            info->Release();
        }
        if (SUCCEEDED(container->FindConnectionPoint(events, &h.point))) {
            h.sink = std::make_unique<host_sink>(hwnd);
            // point is kept only when Advise succeeded; destroy_control takes a set point to mean
            // there is a connection to undo.
            if (FAILED(h.point->Advise(h.sink.get(), &h.cookie))) {
                h.point->Release();
                h.point = nullptr;
            }
        }
        container->Release();
    }
    // Until here the window is not in the map, so control_of returns null for it while the control
    // is being set up.
    controls()[hwnd] = std::move(h);
    return true;
}

void destroy_control(HWND hwnd) {
    const auto it = controls().find(hwnd);
    if (it == controls().end())
        return;
    // The entry leaves the map before anything is released, so a call that comes back in during
    // teardown finds no control. The sink ends with h, after Unadvise and the final Release.
    hosted h = std::move(it->second);
    controls().erase(it);
    if (h.point) {
        h.point->Unadvise(h.cookie);
        h.point->Release();
    }
    // The control owns its view; releasing it ends both.
    if (h.control)
        h.control->Release();
}

LRESULT host_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_CREATE:
            // Returning -1 from WM_CREATE makes the creation of the window fail.
            return create_control(hwnd, *reinterpret_cast<const CREATESTRUCT*>(lparam)) ? 0 : -1;
        case WM_SIZE:
            if (const auto it = controls().find(hwnd); it != controls().end() && it->second.view)
                it->second.view->resize(LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_DESTROY:
            destroy_control(hwnd);
            return 0;
        case WM_GETDLGCODE:
            // The window stands for the control: the control tells which keys it takes.
            if (IDispatch* control = control_of(hwnd)) {
                IControlKeys* keys = nullptr;
                // Stays 0 when the control does not offer IControlKeys or its call fails, which
                // asks for no special keys.
                LRESULT code = 0;
                if (SUCCEEDED(control->QueryInterface(IID_IControlKeys, reinterpret_cast<void**>(&keys))) &&
                    keys) {
                    if (FAILED(keys->GetDlgCode(wparam, &code)))
                        code = 0;
                    keys->Release();
                }
                return code;
            }
            return DefWindowProc(hwnd, msg, wparam, lparam);
        default:
            return DefWindowProc(hwnd, msg, wparam, lparam);
    }
}

// Dialogs make a template's control class on its first use, as a control container does.
bool register_class_of(const WCHAR* cls) {
    // A class name that is not a CLSID gives false, and nothing is registered.
    const auto clsid = guid_from_string(win::u16_to_utf8(cls));
    return clsid && register_control_class(*clsid);
}

// Installed once the hosting library is loaded: every module whose templates hold controls links it.
const bool container_installed = [] {
    // Runs during static initialisation; the constant exists only to make that happen.
    ui::set_control_container(&register_class_of);
    return true;
}();

} // namespace

bool register_control_class(const CLSID& clsid) {
    const std::u16string name = win::utf8_to_u16(guid_to_string(clsid));
    // A CLSID already in the map is not registered a second time.
    auto [it, added] = classes().try_emplace(name, clsid);
    if (!added)
        return true;
    WNDCLASS wc{};
    wc.lpfnWndProc = host_proc;
    wc.lpszClassName = it->first.c_str(); // the map keeps the text as long as the process
    return RegisterClass(&wc) != 0;
}

IDispatch* control_of(HWND control_window) {
    const auto it = controls().find(control_window);
    return it == controls().end() ? nullptr : it->second.control;
}

HRESULT translate_accelerator(HWND control_window, MSG* msg) {
    IDispatch* control = control_of(control_window);
    if (!control || !msg)
        return S_FALSE;
    IOleInPlaceActiveObject* active = nullptr;
    if (FAILED(control->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active))) ||
        !active)
        return S_FALSE;
    const HRESULT hr = active->TranslateAccelerator(msg);
    active->Release();
    // Narrows the answer to two values: failure codes also become S_FALSE, so the caller goes on
    // with the key itself.
    return hr == S_OK ? S_OK : S_FALSE;
}

bool event_sink_map::dispatch(int control_id, DISPID event, const DISPPARAMS& params) const {
    // The first matching entry takes the event and ends the search; a later entry for the same
    // control and event does not run.
    for (const entry& e : entries_) {
        if (e.control_id != control_id || e.event != event)
            continue;
        std::vector<VARIANT> args;
        // DISPPARAMS holds the arguments last first, so three of them are taken as 2, 1, 0. The
        // test before the decrement keeps the unsigned index from wrapping when there are none.
        for (UINT i = params.cArgs; i-- > 0;)
            args.push_back(params.rgvarg[i]);
        e.h(args);
        return true;
    }
    return false;
}

// Setting a second map replaces the first. The pointer is only borrowed, so it must be removed
// with null before the map itself goes away.
void set_event_sink_map(HWND dialog, const event_sink_map* map) {
    if (map)
        sink_maps()[dialog] = map;
    else
        sink_maps().erase(dialog);
}

} // namespace com
