#pragma once
// Module-wide values of the application module: read once when the library loads, then read by
// every part of the module; the current control, the web connection data and the proxy factory.

#include "sarnex/panel_proxy.h"

#include "com/server.h"
#include "lang/language_table.h"
#include "win/windef.h"

#include <string>

namespace app {

class sarnex;

struct module_values {
    std::string module_folder; // ends with a separator
    WORD company_code = 0;
    WORD language_code = 0;
    bool splash_enabled = false;
};

// Reads config.ini of `folder` ([OPTION] COMPANY_CODE, LANGUAGE_CODE, [SPLASH] SPLASH_ENABLE).
module_values read_module_values(const std::string& folder);
// The library's start: the folder of the module holding `address_in_module` becomes the process's
// current directory and its config.ini is read into the values.
void start_module(const void* address_in_module);
const module_values& values();
// Tests set the values as a loaded library would have them.
void set_values(module_values v);

com::module_lock& module_lock();
lang::language_table& module_language_table();
std::u16string language_text(lang::text_id id);

// The host's top-level window above `window` (itself when it is top-level): the container's
// dialog or the browser's window, whatever windows the host puts between it and the control.
HWND host_window_of(HWND window);

// The most recently constructed control; the panels reach the control window through it.
sarnex* current_control();
void set_current_control(sarnex* control);

// Set once by dvrWebConnect; read by the panels that start the viewer. The texts stay UTF-16.
struct web_connection {
    std::u16string address;
    std::u16string user_id;
    std::u16string password;
    USHORT port = 0;
    USHORT channels = 16;
    bool web = false;
};
web_connection& web_connection_data();
// Overwrites the password's and user's characters before letting them go.
void wipe_web_credentials();

// The factory the panels install; without one the proxy is only its hidden window.
void set_panel_proxy_factory(panel_proxy_factory factory);
std::unique_ptr<panel_proxy_interface> make_panel_proxy();

} // namespace app
