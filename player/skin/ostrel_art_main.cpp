// ostrel-art: draws the player's pictures into a folder: the skin's background picture with the
// state frames of every button and slider thumb on a shelf below the window's part, the skin's
// layout table that places them, the logo and the icon. The build turns picture and table into
// ostrel.skn with the skin generator.
#include "ostrel_skin_ids.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace ostrel_skin;

const QColor body(38, 44, 56);
const QColor bar(24, 28, 36);
const QColor face(70, 80, 98);
const QColor accent(230, 160, 40);
const QColor text_colour(220, 226, 236);

struct button_art {
    int id;
    int wx, wy, w, h;
    const char* glyph;
};

const button_art buttons[] = {
    {1001, 10, 570, 36, 28, "|<"},    {1002, 50, 570, 36, 28, "<"},     {1003, 90, 570, 36, 28, "||"},
    {1004, 130, 570, 36, 28, ">"},    {1005, 170, 570, 36, 28, ">|"},   {1006, 220, 570, 36, 28, "<|"},
    {1007, 260, 570, 36, 28, "|>"},   {1008, 310, 570, 48, 28, "File"}, {1013, 362, 570, 48, 28, "Print"},
    {1014, 414, 570, 48, 28, "Shot"}, {1012, 466, 570, 48, 28, "WM"},   {1009, 722, 6, 22, 20, "_"},
    {1010, 748, 6, 22, 20, "[]"},     {1011, 774, 6, 22, 20, "X"},
};

struct record_line {
    int id, x, y, w, h, direction, spare, wx, wy;
};

void draw_frame(QPainter& p, const QRect& r, int state, const char* glyph) {
    // 0 disabled, 1 normal, 2 hover, 3 down, 4 down with hover
    const QColor fills[] = {QColor(52, 56, 64), face, face.lighter(130), accent.darker(130), accent};
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, fills[state].lighter(115));
    g.setColorAt(1, fills[state].darker(115));
    p.setPen(QColor(16, 18, 24));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 4, 4);
    p.setPen(state == 0 ? QColor(110, 114, 122) : (state >= 3 ? QColor(20, 20, 20) : text_colour));
    p.setFont(QFont(QStringLiteral("Liberation Sans"), r.height() > 24 ? 9 : 8, QFont::Bold));
    p.drawText(r, Qt::AlignCenter, QString::fromLatin1(glyph));
}

void draw_thumb(QPainter& p, const QRect& r) {
    p.setPen(QColor(16, 18, 24));
    p.setBrush(accent);
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 3, 3);
}

void draw_track(QPainter& p, const QRect& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QColor(90, 98, 112));
    p.drawLine(r.left() + 4, r.center().y(), r.right() - 4, r.center().y());
}

// The player's mark, a play triangle, in a square of `size` pixels (drawn at 16 and scaled).
QImage play_icon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter ip(&icon);
    ip.setRenderHint(QPainter::Antialiasing);
    ip.scale(size / 16.0, size / 16.0);
    ip.setBrush(accent);
    ip.setPen(Qt::NoPen);
    ip.drawPolygon(QPolygon({QPoint(3, 2), QPoint(14, 8), QPoint(3, 14)}));
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ostrel-art FOLDER\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string folder = argv[1];

    QImage img(window_width, window_height + shelf_height, QImage::Format_RGB32);
    img.fill(body);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, window_width, 30), bar);
    p.fillRect(QRect(0, window_height, window_width, shelf_height), QColor(0, 0, 0));
    p.setPen(QColor(16, 18, 24));
    p.drawRect(QRect(0, 0, window_width - 1, window_height - 1));
    p.fillRect(QRect(video_x - 1, video_y - 1, video_w + 2, video_h + 2), QColor(12, 12, 14));

    std::vector<record_line> records;
    records.push_back({window_record, 0, 0, window_width, window_height, 0, 0, 0, 0});
    records.push_back({video_record, video_x, video_y, video_w, video_h, 0, 0, 0, 0});

    // The state frames, five side by side per button, row by row on the shelf.
    int sx = 4;
    int sy = window_height + 4;
    int row_height = 0;
    for (const button_art& b : buttons) {
        if (sx + 5 * b.w > window_width - 4) {
            sx = 4;
            sy += row_height + 4;
            row_height = 0;
        }
        for (int state = 0; state < 5; ++state)
            draw_frame(p, QRect(sx + state * b.w, sy, b.w, b.h), state, b.glyph);
        records.push_back({b.id, sx, sy, b.w, b.h, 0, 0, b.wx, b.wy});
        sx += 5 * b.w + 6;
        row_height = std::max(row_height, b.h);
    }
    sy += row_height + 4;

    // Slider tracks in place, thumbs on the shelf.
    draw_track(p, QRect(position_x, position_y, position_w, slider_h));
    records.push_back({position_track, position_x, position_y, position_w, slider_h, 0, 0, 0, 0});
    draw_thumb(p, QRect(4, sy, 12, slider_h));
    records.push_back({position_thumb, 4, sy, 12, slider_h, 0, 0, 0, 0});
    draw_track(p, QRect(speed_x, speed_y, speed_w, slider_h));
    records.push_back({speed_track, speed_x, speed_y, speed_w, slider_h, 0, 0, 0, 0});
    draw_thumb(p, QRect(20, sy, 10, slider_h));
    records.push_back({speed_thumb, 20, sy, 10, slider_h, 0, 0, 0, 0});

    // Pickers: a dark well each.
    for (auto [id, x, w] :
         {std::tuple{date_record, date_x, date_w}, std::tuple{time_record, time_x, time_w}}) {
        p.setPen(QColor(90, 98, 112));
        p.setBrush(QColor(208, 212, 220));
        p.drawRoundedRect(QRect(x, picker_y, w, picker_h).adjusted(0, 0, -1, -1), 3, 3);
        records.push_back({id, x, picker_y, w, picker_h, 0, 0, 0, 0});
    }

    // Texts: rectangle, then the colour in direction, spare and window_x.
    // The file name takes the caption row up to the speed slider: a backup's name with its zone runs to
    // about 460 pixels ("NB_D02_C03_110805093000_110805104500_(GMT+00.00 Europe_London).avi").
    records.push_back({name_text, 10, 8, speed_x - 16, 16, 220, 226, 236, 0});
    records.push_back({total_text, total_x, position_y, total_w, 16, 230, 160, 40, 0});
    records.push_back({speed_text, speed_x + speed_w + 6, speed_y, 34, 16, 220, 226, 236, 0});
    p.end();

    if (!img.save(QString::fromStdString(folder + "/ostrel_skin.png"), "PNG"))
        return 1;
    std::ofstream table(folder + "/ostrel_layout.txt");
    table << "# id x y width height direction spare window_x window_y\n";
    for (const record_line& r : records)
        table << r.id << ' ' << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h << ' ' << r.direction << ' '
              << r.spare << ' ' << r.wx << ' ' << r.wy << '\n';
    if (!table)
        return 1;

    // The logo and the icon.
    QImage logo(140, 22, QImage::Format_RGB32);
    logo.fill(bar);
    QPainter lp(&logo);
    lp.setPen(accent);
    lp.setFont(QFont(QStringLiteral("Liberation Sans"), 12, QFont::Bold));
    lp.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("Ostrel"));
    lp.end();
    if (!logo.save(QString::fromStdString(folder + "/ostrel_logo.jpg"), "JPG"))
        return 1;
    const QImage icon = play_icon(16);
    if (!icon.save(QString::fromStdString(folder + "/ostrel.ico"), "ICO") &&
        !icon.save(QString::fromStdString(folder + "/ostrel.ico"), "PNG"))
        return 1;
    // The desktop's icons, installed only.
    for (int size : {48, 256})
        if (!play_icon(size).save(QString::fromStdString(folder + "/ostrel-" + std::to_string(size) + ".png"),
                                  "PNG"))
            return 1;
    return 0;
}
