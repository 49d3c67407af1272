// The viewer's language table is the one the test main fills with the suite's English texts.
#include "test_support/qt_main.h"
#include "viewer_settings/module_settings.h"

lang::language_table* test_support::module_language_table() {
    return &viewer::module_language_table();
}
