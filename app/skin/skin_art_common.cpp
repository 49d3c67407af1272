/*
 * Turns a text table of rectangles into painted button strips for the skin pictures. read_layout
 * fills the table, make_picture makes an image large enough for the strips, and draw_button_frames
 * paints them with the font that caption_font picks. The last two must get the same table and id
 * range, since both use is_button and the direction field to work out where a strip lies; with
 * different ranges, frames could fall outside the image.
 */
#include "skin_art.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QTextStream>

#include <algorithm>

namespace durv_art {

// Appends to out without clearing it. A line "2001 670 20 30 16 0 # Cam1" gives id 2001, a 30 x 16
// face at 670, 20, direction 0 and the caption Cam1.
bool read_layout(const QString& path, std::vector<layout_entry>& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype hash = line.indexOf(u'#');
        const QString fields = hash < 0 ? line : line.left(hash);
        const QStringList parts = fields.split(u' ', Qt::SkipEmptyParts);
        // Blank lines and lines holding just a remark after the hash have no fields and make no
        // record.
        if (parts.isEmpty())
            continue;
        // Fields the line leaves out stay 0, those past the ninth are ignored, and text that is no
        // number reads as 0.
        int v[9] = {};
        for (qsizetype i = 0; i < parts.size() && i < 9; ++i)
            v[i] = parts[i].toInt();
        layout_entry e{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], {}};
        if (hash >= 0)
            e.caption = line.mid(hash + 1).trimmed();
        out.push_back(e);
    }
    return true;
}

// With duplicate ids the first record wins. The pointer goes into the vector and dangles once the
// vector grows.
const layout_entry* find(const std::vector<layout_entry>& table, int id) {
    for (const layout_entry& e : table)
        if (e.id == id)
            return &e;
    return nullptr;
}

namespace {

// The caption is what marks a record as a button; records without one, such as panels and wells,
// get no strip.
bool is_button(const layout_entry& e, int first, int last) {
    return e.id >= first && e.id <= last && !e.caption.isEmpty() && e.width > 0 && e.height > 0;
}

// Face and text colours of the five states: disabled, normal, hover, down, down with hover.
struct face {
    QColor top, bottom, text, border;
};
// The row number is the frame's place in the strip, so the order must stay as it is.
const face faces[5] = {
    {QColor(96, 100, 108), QColor(72, 76, 84), QColor(140, 144, 150), QColor(60, 62, 68)},
    {QColor(88, 124, 172), QColor(40, 66, 108), QColor(240, 244, 250), QColor(20, 34, 60)},
    {QColor(124, 164, 214), QColor(62, 96, 146), QColor(255, 255, 255), QColor(240, 170, 40)},
    {QColor(200, 132, 30), QColor(240, 176, 60), QColor(20, 20, 20), QColor(120, 70, 10)},
    {QColor(226, 160, 56), QColor(252, 204, 100), QColor(20, 20, 20), QColor(255, 255, 255)},
};

// Compares against the whole table, not one id range, so equal-sized buttons of different panels
// share a font size.
bool fits(const QFont& font, const std::vector<layout_entry>& table, const layout_entry& button) {
    const QFontMetrics metrics(font);
    for (const layout_entry& e : table)
        if (!e.caption.isEmpty() && e.width == button.width && e.height == button.height &&
            metrics.horizontalAdvance(e.caption) > e.width - caption_margin)
            return false;
    return true;
}

QFont bold_face(const char* family, int pixels) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

} // namespace

// A button 20 or more high tries the wide face at 10 and 9, then the narrow face at 10 and 9, then
// narrow at 8, 7 and 6.
QFont caption_font(const std::vector<layout_entry>& table, const layout_entry& button) {
    // Below 9 pixels a caption is hard to read on a skin's face: a narrower face comes first.
    constexpr int smallest_readable = 9;
    const int largest = button.height >= 20 ? 10 : smallest_readable;
    for (const char* family : {"DejaVu Sans", "Liberation Sans Narrow"})
        for (int pixels = largest; pixels >= smallest_readable; --pixels)
            if (QFont font = bold_face(family, pixels); fits(font, table, button))
                return font;
    QFont font = bold_face("Liberation Sans Narrow", smallest_readable - 1);
    // Size 6 is the floor and is returned even when a caption is still too wide.
    while (font.pixelSize() > 6 && !fits(font, table, button))
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// The given size is a minimum. A 30-wide button at x 670 with direction 0 needs 670 + 5 * 30 =
// 820, so an 800-wide picture grows to 820.
QImage make_picture(const std::vector<layout_entry>& table, int first, int last, int w, int h, QColor fill) {
    for (const layout_entry& e : table) {
        if (!is_button(e, first, last))
            continue;
        // A non-zero direction stacks the five frames downwards, zero lays them side by side.
        const int strip_w = e.direction ? e.width : e.width * 5;
        const int strip_h = e.direction ? e.height * 5 : e.height;
        w = std::max(w, e.x + strip_w);
        h = std::max(h, e.y + strip_h);
    }
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

void draw_button_frames(QPainter& p, const std::vector<layout_entry>& table, int first, int last) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const layout_entry& e : table) {
        if (!is_button(e, first, last))
            continue;
        p.setFont(caption_font(table, e));
        for (int i = 0; i < 5; ++i) {
            const int x = e.direction ? e.x : e.x + i * e.width;
            const int y = e.direction ? e.y + i * e.height : e.y;
            // The half-pixel shift puts the one-pixel border on pixel centres: a 30-wide frame at
            // 100 runs from 100.5 to 129.5 and stays sharp within its own 30 pixels.
            const QRectF r(x + 0.5, y + 0.5, e.width - 1, e.height - 1);
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, faces[i].top);
            g.setColorAt(1, faces[i].bottom);
            p.setPen(faces[i].border);
            p.setBrush(g);
            p.drawRoundedRect(r, 3, 3);
            p.setPen(faces[i].text);
            p.drawText(QRect(x, y, e.width, e.height), Qt::AlignCenter, e.caption);
        }
    }
    p.restore();
}

} // namespace durv_art
