#pragma once
// The main of test programs with windows (linked through durvel_add_test's QT_MAIN): the one
// QApplication of the process, made before any window and ended after the last test, on the
// offscreen platform unless the environment names one; the UI thread attached to the window
// layer when the program links it; and the suite's English texts loaded into the module's
// language table when the program's module keeps one.

namespace lang {
class language_table;
}

namespace test_support {

// Defined by a test program whose module keeps a language table (see viewer_test_language).
lang::language_table* module_language_table() __attribute__((weak));

} // namespace test_support
