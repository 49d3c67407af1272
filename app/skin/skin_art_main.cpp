// durv-skin-art: draws the default skin's pictures.
//   durv-skin-art LAYOUT FOLDER   writes durv_skin_0.png (live), durv_skin_1.png (search) and
//                                 durv_skin_2.png (PTZ) into FOLDER
#include "skin_art.h"

#include <QGuiApplication>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: durv-skin-art LAYOUT FOLDER\n";
        return 2;
    }
    // Fonts need a GUI application; no display is needed to draw into images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<durv_art::layout_entry> table;
    if (!durv_art::read_layout(QString::fromLocal8Bit(argv[1]), table)) {
        std::cerr << "durv-skin-art: cannot read " << argv[1] << "\n";
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]) + u'/';
    const QImage pictures[3] = {durv_art::draw_live_picture(table), durv_art::draw_search_picture(table),
                                durv_art::draw_ptz_picture(table)};
    for (int i = 0; i < 3; ++i) {
        const QString name = folder + QStringLiteral("durv_skin_%1.png").arg(i);
        if (!pictures[i].save(name, "PNG")) {
            std::cerr << "durv-skin-art: cannot write " << name.toStdString() << "\n";
            return 1;
        }
    }
    return 0;
}
