// Ostrel: the backup player. `Ostrel [FILE]` plays a backup file; `Ostrel --screenshot=PATH
// [--after=MS] FILE` plays it without a person, grabs the window to PATH after MS milliseconds
// (3000 by default) and ends: 0 when the file opened, else 1.
#include "ostrel_app.h"

#include "config/module_folder.h"

#include <QApplication>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int marker() {
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    std::string screenshot;
    int after = 3000;
    std::u16string file;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--screenshot=", 13) == 0)
            screenshot = a + 13;
        else if (std::strncmp(a, "--after=", 8) == 0)
            after = std::atoi(a + 8);
        else if (file.empty())
            file = QString::fromLocal8Bit(a).toStdU16String();
    }
    if (!screenshot.empty() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    ostrel_app app(config::module_folder_of(reinterpret_cast<const void*>(&marker)), file);
    if (!screenshot.empty())
        app.set_screenshot(screenshot, after > 0 ? after : 0);
    app.InitInstance();
    return app.exit_code();
}
