#pragma once
// The default skin's pictures, drawn at build time from the layout table: each panel's background
// and the five state frames of each of its buttons, with the button's caption on every face.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <vector>

namespace durv_art {

struct layout_entry {
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0, direction = 0, spare = 0, window_x = 0, window_y = 0;
    QString caption; // the text after `#` on the record's line; buttons have one
};

// Every record of the table, in order; false when the file cannot be read.
bool read_layout(const QString& path, std::vector<layout_entry>& out);
// The record with this id, or null.
const layout_entry* find(const std::vector<layout_entry>& table, int id);

// A picture at least w x h, grown to hold the frame strips of the buttons whose ids lie in
// [first, last]; filled with `fill`.
QImage make_picture(const std::vector<layout_entry>& table, int first, int last, int w, int h, QColor fill);
// The font of a button's caption: the largest size of a bold face, the wider face first, in which the
// captions of every button of the same size fit their faces; one choice per size keeps a row or a
// grid of buttons alike.
QFont caption_font(const std::vector<layout_entry>& table, const layout_entry& button);
// Room a caption leaves on its face, left and right together.
constexpr int caption_margin = 4;
// The five state frames of every captioned record with an id in [first, last].
void draw_button_frames(QPainter& p, const std::vector<layout_entry>& table, int first, int last);

// The panels' pictures: 0 live, 1 search, 2 PTZ.
QImage draw_live_picture(const std::vector<layout_entry>& table);
QImage draw_search_picture(const std::vector<layout_entry>& table);
QImage draw_ptz_picture(const std::vector<layout_entry>& table);

} // namespace durv_art
