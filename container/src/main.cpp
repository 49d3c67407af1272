// Durvel: the operator's window, the application control in a window of its own.
//     Durvel [--group=NAME] [--demo=FOLDER]
// --group picks the address book's group NAME in the live panel's list at start; --demo also takes the
// operator's main job through the window (connect, live, search, playback, live saving) and leaves
// its pictures in FOLDER, then ends (demo_run.h).
#include "container_app.h"

#include "ui/headless.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool demo = false;
    std::u16string group;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--group=", 8) == 0) {
            group = QString::fromLocal8Bit(argv[i] + 8).toStdU16String();
            demo = true;
        } else if (std::strncmp(argv[i], "--demo=", 7) == 0 && argv[i][7]) {
            folder = argv[i] + 7;
            demo = true;
        } else {
            std::fprintf(stderr, "usage: Durvel [--group=NAME] [--demo=FOLDER]\n");
            return 2;
        }
    }
    ui::ensure_runtime_folder();
    QApplication qt(argc, argv);
    CContainerApp app;
    if (demo)
        app.set_demo(group, folder);
    app.InitInstance();
    return app.exit_code();
}
