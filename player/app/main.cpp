// Ostrel: the backup player. `Ostrel [FILE]` plays a backup file; `Ostrel --screenshot=PATH
// [--after=MS] [--watermark] FILE` plays it without a person, grabs the window to PATH after MS
// milliseconds (3000 by default) and ends. Every message box it answers is printed on standard error.
// --watermark checks the file's watermark as [WATERMARK] WATERMARK_ENABLE=1 would. Exit codes: 0 the
// file opened (and its watermark, when checked, is intact); 1 it did not open; 2 its watermark check
// found it altered; 3 its watermark could not be checked.
#include "ostrel_app.h"

#include "config/module_folder.h"
#include "ui/headless.h"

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
    bool watermark = false;
    std::u16string file;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--screenshot=", 13) == 0)
            screenshot = a + 13;
        else if (std::strncmp(a, "--after=", 8) == 0)
            after = std::atoi(a + 8);
        else if (std::strcmp(a, "--watermark") == 0)
            watermark = true;
        else if (file.empty())
            file = QString::fromLocal8Bit(a).toStdU16String();
    }
    if (!screenshot.empty() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::ensure_runtime_folder();
    QApplication qt(argc, argv);
    ostrel_app app(config::module_folder_of(reinterpret_cast<const void*>(&marker)), file);
    if (!screenshot.empty())
        app.set_screenshot(screenshot, after > 0 ? after : 0);
    if (watermark)
        app.check_watermark();
    app.InitInstance();
    return app.exit_code();
}
