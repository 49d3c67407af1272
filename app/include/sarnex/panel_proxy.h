#pragma once
// What the application control asks of the panel proxy, the hub of the operator's window that
// holds the live, search, screen and PTZ panels. The panels build the proxy; the control makes one
// through the installed factory at each start and deletes it at the stop.

#include "com/interfaces.h"
#include "win/message.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace app {

class panel_proxy_interface {
public:
    virtual ~panel_proxy_interface() = default;

    // Makes the proxy window (a hidden child of the control window, id 9999) and the live, search
    // and screen panels; standalone is false for the web starts. False when the window could not be made.
    virtual bool create(HWND control_window, bool standalone) = 0;
    // Subclasses a window (the host's, or the control window in a web connect); detached by close_all.
    virtual bool attach_host(HWND window) = 0;
    // Ends the panels, detaches the host window, frees the skin and destroys the proxy window.
    virtual void close_all() = 0;
    // Loads or reloads the skin into the panels; 0 when the file cannot be read or is no usable skin
    // (the panels keep the skin they had).
    virtual int load_skin(std::u16string_view path) = 0;
    virtual void set_player_paths(std::u16string_view mpeg4, std::u16string_view h264) = 0;
    // ShowWindow on the proxy window, then on the current panel.
    virtual void show(int command) = 0;
    virtual void show_ptz(bool show) = 0;
    // With company code 46 keeps the PTZ panel beside the container's top-left corner.
    virtual void place_ptz(LONG left, LONG right, LONG top, LONG bottom) = 0;
    virtual void relay_tooltip(const MSG& message) = 0;
    virtual HWND window() const = 0;

    // The viewer control that the screen panel holds (borrowed); null while there is none.
    virtual IDispatch* viewer() = 0;
    // The live panel: refill its group list, connect the group of that name, or find or add the
    // recorder and connect it.
    virtual void refill_group_list() = 0;
    virtual void connect_group(std::u16string_view item_id) = 0;
    virtual void connect_recorder(std::u16string_view address, USHORT port, std::u16string_view user_id,
                                  std::u16string_view password, USHORT channels) = 0;
};

using panel_proxy_factory = std::function<std::unique_ptr<panel_proxy_interface>()>;

} // namespace app
