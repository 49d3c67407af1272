// The dialogs' tests: one QApplication for the process, and the suite's English texts.
#include "settings/module_settings.h"
#include "ui/window.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::attach_ui_thread();
    lang::load_options english;
    english.system_langid = 1033;
    if (!lang::load_language_table(DURVEL_BIN_DIR, 0, viewer::module_language_table(), english))
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
