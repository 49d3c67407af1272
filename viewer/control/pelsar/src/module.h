#pragma once
// Module-wide state of the viewer module.

#include "pelsar/zumain_dialog.h"

#include "com/server.h"
#include "viewer_settings/module_settings.h"

namespace pelsar {

com::module_lock& module_lock();
// The settings read when the module was loaded.
const viewer::module_settings& settings();
// The installed main-dialog factory; empty when none.
const main_dialog_factory& dialog_factory();
// Installs a factory (a host's or a test's); null installs the module's own main dialog again.
void set_main_dialog_factory(const main_dialog_factory* factory);

// The work of the server's entry points.
HRESULT get_class_object(REFCLSID clsid, REFIID riid, void** object);
HRESULT can_unload_now();
HRESULT register_server();
HRESULT unregister_server();

} // namespace pelsar
