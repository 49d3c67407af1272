#pragma once
// Controls in dialog templates by CLSID. A template item whose class is the CLSID text
// ("{71146838-...}") makes the control through the class registry, gives it the persisted
// properties written as the item's text ("dispid=value;dispid=value", a value in quotes is a
// text, else a number; a text that starts "extent=cx,cy;" is the control's persisted stream
// instead: that extent, then the values in the control's own order), shows its view as the item's child window and sends its events to the
// owning dialog's event sink map by control id.

#include "com/interfaces.h"
#include "win/message.h"
#include "win/windef.h"

#include <functional>
#include <vector>

// Exported by the hosting library.
#pragma GCC visibility push(default)

namespace com {

// Registers the window class for one control CLSID; true when it is registered (again or anew).
bool register_control_class(const CLSID& clsid);

// The hosted control's dispatch interface, borrowed (no reference added); null when the window
// hosts none or the control could not be made.
IDispatch* control_of(HWND control_window);

// Offers a message of the host's loop to the control of a window (IOleInPlaceActiveObject); S_OK
// when the control took it, S_FALSE when it did not or the window hosts none.
HRESULT translate_accelerator(HWND control_window, MSG* msg);

// A page's table of handlers: event `event` of the control with id `control_id`. Handlers get
// the arguments first parameter first.
class event_sink_map {
public:
    using handler = std::function<void(const std::vector<VARIANT>& args)>;
    void add(int control_id, DISPID event, handler h) {
        entries_.push_back({control_id, event, std::move(h)});
    }
    // True when an entry took the event.
    bool dispatch(int control_id, DISPID event, const DISPPARAMS& params) const;

private:
    struct entry {
        int control_id;
        DISPID event;
        handler h;
    };
    std::vector<entry> entries_;
};

// The sink map of a dialog (borrowed; null removes it). Events of its hosted controls reach it.
void set_event_sink_map(HWND dialog, const event_sink_map* map);

} // namespace com

#pragma GCC visibility pop
