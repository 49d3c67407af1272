#include "skin_art.h"

namespace durv_art {

// The search panel's picture: a plain background until the panel's faces are drawn.
QImage draw_search_picture(const std::vector<layout_entry>& table) {
    QImage img = make_picture(table, 3001, 3099, 800, 600, QColor(36, 48, 66));
    QPainter p(&img);
    draw_button_frames(p, table, 3001, 3099);
    return img;
}

} // namespace durv_art
