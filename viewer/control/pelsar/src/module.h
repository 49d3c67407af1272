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

} // namespace pelsar
