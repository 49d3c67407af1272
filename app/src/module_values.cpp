/*
 * Holds the module-wide state behind accessor functions. start_module finds the module's folder,
 * tries to make it the current directory and replaces the stored values with what config.ini
 * gives; values() then hands them out by reference. The values and the language table are built on
 * first use, while the lock, the control pointer, the web connection and the proxy factory are
 * globals of this unit.
 */
#include "module_values.h"

#include "panel_proxy.h"

#include "config/config_file.h"
#include "config/module_folder.h"
#include "win/trace.h"

#include <cstring>
#include <utility>

namespace app {

namespace {

// Read while other modules' objects are being made at load, so made on first use.
module_values& g_values() {
    static module_values v;
    return v;
}
com::module_lock g_lock;
sarnex* g_current = nullptr; // UI thread only
web_connection g_web;
panel_proxy_factory g_factory;

void wipe(std::u16string& text) {
    // explicit_bzero is not dropped as a dead store before the release.
    explicit_bzero(text.data(), text.size() * sizeof(char16_t));
    // The overwrite must come before this, since size() is 0 after clear() and nothing would be
    // erased.
    text.clear();
    text.shrink_to_fit();
}

} // namespace

module_values read_module_values(const std::string& folder) {
    module_values v;
    v.module_folder = folder;
    // The name is appended directly, so `folder` must already end with a separator.
    const config::config_file cfg(folder + "config.ini");
    // A company code that is not a number counts as 0.
    v.company_code = static_cast<WORD>(cfg.read_text_number("OPTION", "COMPANY_CODE", u"0"));
    v.language_code = static_cast<WORD>(cfg.read_int("OPTION", "LANGUAGE_CODE", 0));
    // Just the value 1 turns the splash on; a missing key, 0 or 2 leaves it off.
    v.splash_enabled = cfg.read_int("SPLASH", "SPLASH_ENABLE", 0) == 1;
    return v;
}

void start_module(const void* address_in_module) {
    const std::string folder = config::module_folder_of(address_in_module);
    if (!config::enter_folder(folder))
        win::trace("sarnex: cannot enter the module folder %s", folder.c_str());
    // Runs even when the folder could not be entered, because the path to config.ini is built from
    // `folder`.
    g_values() = read_module_values(folder);
    win::trace("sarnex: company %u, language %u, splash %d", g_values().company_code,
               g_values().language_code, g_values().splash_enabled ? 1 : 0);
}

const module_values& values() {
    return g_values();
}

void set_values(module_values v) {
    // Assigned in place, so references already handed out by values() stay valid and see the new
    // contents.
    g_values() = std::move(v);
}

com::module_lock& module_lock() {
    return g_lock;
}

lang::language_table& module_language_table() {
    static lang::language_table table;
    return table;
}

std::u16string language_text(lang::text_id id) {
    return std::as_const(module_language_table()).text(id);
}

HWND host_window_of(HWND window) {
    HWND h = window;
    // The WS_CHILD test stops the climb at a popup, for which GetParent would return the owner
    // window instead. A null window comes back as null.
    while (h && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) && GetParent(h))
        h = GetParent(h);
    return h;
}

sarnex* current_control() {
    return g_current;
}

void set_current_control(sarnex* control) {
    g_current = control;
}

web_connection& web_connection_data() {
    return g_web;
}

void wipe_web_credentials() {
    wipe(g_web.user_id);
    wipe(g_web.password);
}

void set_panel_proxy_factory(panel_proxy_factory factory) {
    g_factory = std::move(factory);
}

std::unique_ptr<panel_proxy_interface> make_panel_proxy() {
    if (g_factory)
        return g_factory();
    return make_panel_proxy_with_panels();
}

} // namespace app
