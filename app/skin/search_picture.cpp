#include "skin_art.h"

#include <QLinearGradient>

namespace durv_art {

namespace {

// The time line's hour scale, drawn where the clock takes its face from.
void draw_scale(QPainter& p, const std::vector<layout_entry>& table) {
    const layout_entry* face = find(table, 20102);
    const layout_entry* grid = find(table, 20104);
    if (!face || !grid || grid->width <= 0)
        return;
    p.fillRect(QRect(face->x, face->y, face->width, face->height), QColor(30, 40, 56));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    p.setFont(font);
    const int step = grid->width / 24;
    for (int hour = 0; hour <= 24; ++hour) {
        const int x = face->x + grid->x + hour * step;
        p.setPen(QColor(240, 170, 40));
        p.drawLine(x, face->y + face->height - 4, x, face->y + face->height - 1);
        if (hour % 2 == 0) {
            p.setPen(QColor(230, 234, 240));
            p.drawText(QRect(x - 12, face->y, 24, face->height - 4), Qt::AlignCenter, QString::number(hour));
        }
    }
}

// The cursor: its mask (black where the cursor is, white elsewhere) and its face on black.
void draw_cursor(QPainter& p, const std::vector<layout_entry>& table) {
    const layout_entry* mask = find(table, 20112);
    const layout_entry* face = find(table, 20113);
    if (!mask || !face)
        return;
    auto shape = [](QPainter& q, int x, int y, int w, int h, QColor on, QColor off) {
        q.fillRect(QRect(x, y, w, h), off);
        const int mid = x + w / 2;
        q.fillRect(QRect(mid - 1, y + 4, 3, h - 4), on);
        for (int row = 0; row < 5; ++row)
            q.fillRect(QRect(mid - 4 + row, y + row, 9 - 2 * row, 1), on);
    };
    shape(p, mask->x, mask->y, mask->width, mask->height, Qt::black, Qt::white);
    shape(p, face->x, face->y, face->width, face->height, QColor(230, 40, 40), Qt::black);
}

} // namespace

// The search panel: the live panel's steel frame with the time line's strip along the bottom, the
// controls' column on the right, the speed figure's well, the clock's scale and cursor.
QImage draw_search_picture(const std::vector<layout_entry>& table) {
    const layout_entry* panel = find(table, 3000);
    const layout_entry* surface = find(table, 20114);
    const int w = panel ? panel->width : 800;
    const int h = panel ? panel->height : 600;
    QImage img = make_picture(table, 3001, 3099, w, surface ? surface->height : h, QColor(24, 30, 40));
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(52, 66, 88));
    g.setColorAt(1, QColor(26, 34, 48));
    p.fillRect(QRect(0, 0, w, h), g);
    p.fillRect(QRect(660, 0, w - 660, h), QColor(30, 40, 56));
    if (const layout_entry* clock = find(table, 20100))
        p.fillRect(
            QRect(clock->x - 1, clock->y - 1, clock->width - clock->x + 2, clock->height - clock->y + 2),
            QColor(18, 24, 34));
    p.setPen(QColor(240, 170, 40));
    for (int y : {62, 118, 218, 270, 320, 374, 508, 544})
        p.drawLine(664, y, w - 6, y);
    draw_button_frames(p, table, 3001, 3099);
    draw_scale(p, table);
    draw_cursor(p, table);
    return img;
}

} // namespace durv_art
