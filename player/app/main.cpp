// Ostrel: the backup player. `Ostrel [FILE]` plays a backup file; `Ostrel --screenshot=PATH
// [--after=MS] [--watermark] FILE` plays it without a person, grabs the window to PATH after MS
// milliseconds (3000 by default) and ends. Every message box it answers is printed on standard error.
// --watermark checks the file's watermark as [WATERMARK] WATERMARK_ENABLE=1 would. Exit codes: 0 the
// file opened (and its watermark, when checked, is intact); 1 it did not open, or the skin beside the
// program is damaged (named on standard error); 2 its watermark check
// found it altered; 3 its watermark could not be checked; 4 the file was never finished by its writer.
#include "ostrel_app.h"

#include "config/module_folder.h"
#include "ui/headless.h"
#include "win/strconv.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int marker() {
    return 0;
}

void usage(std::FILE* to) {
    std::fprintf(
        to, "usage: Ostrel [FILE]\n"
            "       Ostrel --screenshot=PATH [--after=MS] [--watermark] FILE\n"
            "\n"
            "Plays the AVI backup file FILE (or one chosen with Open).\n"
            "  --screenshot=PATH  play FILE without a person: the open flow's dialogs take their\n"
            "                     default buttons, the window is saved to PATH (PNG) and the player ends\n"
            "  --after=MS         save the window MS milliseconds after FILE opened (3000)\n"
            "  --watermark        also check FILE's watermark\n"
            "  -h, --help         this text\n"
            "Every message box answered without a person is printed on standard error.\n"
            "Exit status: 0 the file opened (and its watermark, when checked, is intact); 1 it did not\n"
            "open, or the skin ostrel.skn beside the program is damaged; 2 its watermark check found it\n"
            "altered; 3 its watermark could not be checked; 4 the file is incomplete (its writer never\n"
            "finished it), so its watermark cannot vouch for it.\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        }
    }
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
            file = win::file_name_to_u16(a); // a file name is bytes, UTF-8 or not
    }
    if (!screenshot.empty() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a display the toolkit would abort: the player says what it needs instead.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "Ostrel: no display to show the player on (DISPLAY is not set); "
                             "Ostrel --help tells how to play a file without one\n");
        return 1;
    }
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
