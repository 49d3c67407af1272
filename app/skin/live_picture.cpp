#include "skin_art.h"

#include <QLinearGradient>

namespace durv_art {

// The live panel: a dark steel frame around the video area, a darker column for the controls on
// the right and a strip along the bottom, with thin amber rules between the control groups.
QImage draw_live_picture(const std::vector<layout_entry>& table) {
    const layout_entry* panel = find(table, 2000);
    const int w = panel ? panel->width : 800;
    const int h = panel ? panel->height : 600;
    QImage img = make_picture(table, 2001, 2099, w, h, QColor(24, 30, 40));
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(52, 66, 88));
    g.setColorAt(1, QColor(26, 34, 48));
    p.fillRect(QRect(0, 0, w, h), g);
    p.fillRect(QRect(660, 0, w - 660, h), QColor(30, 40, 56));
    if (const layout_entry* video = find(table, 1000))
        p.fillRect(QRect(video->x - 1, video->y - 1, video->width + 2, video->height + 2),
                   QColor(10, 12, 16));
    p.setPen(QColor(240, 170, 40));
    for (int y : {62, 118, 218, 270, 368, 494, 544})
        p.drawLine(664, y, w - 6, y);
    p.drawLine(6, 498, 654, 498);
    draw_button_frames(p, table, 2001, 2099);
    return img;
}

} // namespace durv_art
