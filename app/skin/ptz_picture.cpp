#include "skin_art.h"

#include <QLinearGradient>

namespace durv_art {

// The PTZ panel: a small steel plate with rules between the direction pad, the lens, swing, preset
// and speed groups, and a dark well behind the speed figure.
QImage draw_ptz_picture(const std::vector<layout_entry>& table) {
    const layout_entry* panel = find(table, 5000);
    const int w = panel ? panel->width : 118;
    const int h = panel ? panel->height : 339;
    QImage img = make_picture(table, 5001, 5099, w, h, QColor(36, 48, 66));
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(52, 66, 88));
    g.setColorAt(1, QColor(26, 34, 48));
    p.fillRect(QRect(0, 0, w, h), g);
    p.setPen(QColor(240, 170, 40));
    p.drawRect(0, 0, w - 1, h - 1);
    for (int y : {80, 132, 186, 238, 268, 300})
        p.drawLine(4, y, w - 5, y);
    if (const layout_entry* figure = find(table, 5017))
        p.fillRect(QRect(figure->x, figure->y, figure->width, figure->height), QColor(14, 18, 26));
    draw_button_frames(p, table, 5001, 5099);
    return img;
}

} // namespace durv_art
