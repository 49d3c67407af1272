/*
 * Starts a Qt test program, using the offscreen platform unless the environment names one. The
 * application object and any linked window layer or language table are set up before the tests; a
 * table that fails to load ends the program with 2.
 */
#include "test_support/qt_main.h"
#include "test_support/build_paths.h"

#include "lang/language_table.h"

#include <QApplication>

#include <gtest/gtest.h>

// Present when the program links the window layer.
namespace ui {
void attach_ui_thread() __attribute__((weak));
}

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (ui::attach_ui_thread)
        ui::attach_ui_thread();
    if (test_support::module_language_table) {
        lang::load_options english;
        english.system_langid = 1033;
        if (!lang::load_language_table(DURVEL_BIN_DIR, 0, *test_support::module_language_table(), english))
            return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
