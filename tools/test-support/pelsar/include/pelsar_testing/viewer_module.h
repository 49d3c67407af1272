#pragma once
// The viewer module of the test build (libpelsar_testing.so, never shipped): the real viewer control
// made from the delivered module's internal core with its entry points, and one export more, the main
// dialog's factory, through which the application's tests put a scripted main dialog behind the control.

#include "pelsar/zumain_dialog.h"

namespace pelsar_testing {

// Installs the factory in the module; null installs the module's own main dialog again.
using set_main_dialog_factory_fn = void (*)(pelsar::main_dialog_factory* factory);
inline constexpr char set_main_dialog_factory_export[] = "pelsar_testing_set_main_dialog_factory";

} // namespace pelsar_testing
