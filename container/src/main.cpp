// Durvel: the operator's window, the application control in a window of its own.
#include "container_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    CContainerApp app;
    app.InitInstance();
    return app.exit_code();
}
