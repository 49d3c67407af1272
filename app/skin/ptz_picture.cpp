#include "skin_art.h"

namespace durv_art {

// The PTZ panel's picture: a plain background until the panel's faces are drawn.
QImage draw_ptz_picture(const std::vector<layout_entry>& table) {
    QImage img = make_picture(table, 5001, 5099, 118, 339, QColor(36, 48, 66));
    QPainter p(&img);
    draw_button_frames(p, table, 5001, 5099);
    return img;
}

} // namespace durv_art
