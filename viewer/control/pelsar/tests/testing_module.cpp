// The viewer module of the test build: the delivered module's entry points over the same internal core,
// and the main dialog's factory for the tests that host the control with a scripted dialog.
#include "module.h"

#include "pelsar_testing/viewer_module.h"

extern "C" __attribute__((visibility("default"))) void
pelsar_testing_set_main_dialog_factory(pelsar::main_dialog_factory* factory) {
    pelsar::set_main_dialog_factory(factory);
}

// The tests call it through this type.
[[maybe_unused]] constexpr pelsar_testing::set_main_dialog_factory_fn exported_factory_setter =
    &pelsar_testing_set_main_dialog_factory;
