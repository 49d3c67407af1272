/*
 * Reads text off a screen picture by comparing points with glyphs drawn beforehand in the same
 * font. The constructor draws each expected character once and keeps its inked box. read() marks
 * the ink within an area, takes the lowest line of it, cuts that line into runs of inked columns
 * and splits every run into the glyphs that fit best. It returns nothing when there is no ink or a
 * run cannot be explained. The font, the ink colour and the outline must be those the program
 * draws with, since only points of exactly the ink's colour count.
 */
#include "desktop_support/screen_text.h"

#include <QPainter>
#include <QPoint>

#include <algorithm>
#include <vector>

namespace desktop {

screen_text::screen_text(const QFont& font, QRgb ink, const QString& characters, std::optional<QRgb> outline)
    : ink_(ink), outline_(outline) {
    // Only the canvas depends on this size. A font set in points reports a pixel size of -1 and
    // gets the 16 instead.
    const int size = std::max(8, font.pixelSize() > 0 ? font.pixelSize() : 16);
    for (const QChar c : characters) {
        // Three sizes each way with the baseline two down and the pen one in, which leaves room
        // for parts that reach left of the pen or below the line.
        QImage drawn(size * 3, size * 3, QImage::Format_RGB32);
        drawn.fill(Qt::black);
        {
            QPainter painter(&drawn);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(size, size * 2, QString(c));
        }
        // The glyph's box: its inked points and nothing around them.
        int left = drawn.width(), right = -1, top = drawn.height(), bottom = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qGray(drawn.pixel(x, y)) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // A character without ink, such as a space, gets no glyph, so it can never appear in the
        // text read.
        if (right < 0)
            continue;
        glyph g{c, right - left + 1, bottom - top + 1, {}};
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                g.ink.push_back(qGray(drawn.pixel(x, y)) > 128);
        glyphs_.push_back(std::move(g));
    }
}

std::optional<QString> screen_text::read(const QImage& screen, const QRect& area) const {
    const QRect inside = area.intersected(screen.rect());
    const auto of_colour = [&](int x, int y, QRgb colour) {
        // The top byte is masked off: alpha says nothing about the colour seen.
        return (screen.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    };
    // Outlined text: a patch of the ink's colour is text only when nothing but more ink and the
    // outline lies beside it (every glyph is ringed; a bright spot of the picture is not).
    std::vector<char> text_points;
    if (outline_) {
        const int w = inside.width(), h = inside.height();
        text_points.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        std::vector<char> seen(text_points.size(), 0);
        const auto at = [&](int x, int y) {
            return static_cast<std::size_t>(y - inside.top()) * static_cast<std::size_t>(w) +
                   static_cast<std::size_t>(x - inside.left());
        };
        std::vector<QPoint> patch, todo;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                // Points already visited belong to an earlier patch, whether that was accepted or
                // not.
                if (seen[at(x, y)] || !of_colour(x, y, ink_))
                    continue;
                patch.clear();
                todo.assign(1, QPoint(x, y));
                seen[at(x, y)] = 1;
                bool ringed = true;
                // Flood fill over the four direct neighbours with a stack of its own. Points are
                // marked as seen when pushed, so none enters the stack twice.
                while (!todo.empty()) {
                    const QPoint p = todo.back();
                    todo.pop_back();
                    patch.push_back(p);
                    for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                        const QPoint n = p + step;
                        if (!inside.contains(n)) {
                            // What lies beyond the area is unknown, so ink touching its edge is
                            // refused; the area has to take in the outline too.
                            ringed = false;
                        } else if (of_colour(n.x(), n.y(), ink_)) {
                            if (!seen[at(n.x(), n.y())]) {
                                seen[at(n.x(), n.y())] = 1;
                                todo.push_back(n);
                            }
                        } else if (!of_colour(n.x(), n.y(), *outline_)) {
                            ringed = false;
                        }
                    }
                }
                // Decided only after the whole patch has been walked, as a single foreign
                // neighbour anywhere disqualifies all its points.
                if (ringed)
                    for (const QPoint p : patch)
                        text_points[at(p.x(), p.y())] = 1;
            }
    }
    const auto inked = [&](int x, int y) {
        if (!outline_)
            return of_colour(x, y, ink_);
        return text_points[static_cast<std::size_t>(y - inside.top()) * static_cast<std::size_t>(inside.width()) +
                           static_cast<std::size_t>(x - inside.left())] != 0;
    };
    const auto row_inked = [&](int y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (inked(x, y))
                return true;
        return false;
    };
    // The lowest line: the lowest run of rows with ink.
    int bottom = inside.bottom();
    while (bottom >= inside.top() && !row_inked(bottom))
        --bottom;
    if (bottom < inside.top())
        return std::nullopt;
    // Grows upwards to the first row without ink. A mark separated from the letters below by an
    // empty row is therefore cut off, and lines above are left out.
    int top = bottom;
    while (top > inside.top() && row_inked(top - 1))
        --top;
    const auto column_inked = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (inked(x, y))
                return true;
        return false;
    };
    // The glyph whose points the columns [left, left + width) hold, with its number of points that
    // differ; none when no glyph of that size comes close (the same font draws the same points).
    struct match {
        const glyph* g = nullptr;
        int misses = 0;
    };
    // Cuts the columns down to their own inked rows first, because the stored glyphs are cut the
    // same way. Height then tells glyphs apart, but the position within the line does not.
    const auto match_at = [&](int left, int width) {
        int high = bottom + 1, low = top - 1;
        for (int y = top; y <= bottom; ++y)
            for (int i = left; i < left + width; ++i)
                if (inked(i, y)) {
                    high = std::min(high, y);
                    low = std::max(low, y);
                }
        match best;
        if (low < high)
            return best;
        const int height = low - high + 1;
        // Sets the bar that a glyph must stay under: a 6 x 11 box gives 66 / 30 + 1 = 3, so two
        // points may differ, while a box of fewer than 30 points must match exactly.
        best.misses = width * height / 30 + 1;
        for (const glyph& g : glyphs_) {
            if (g.width != width || g.height != height)
                continue;
            int misses = 0;
            for (int y = 0; y < height; ++y)
                for (int i = 0; i < width; ++i)
                    misses += g.ink[static_cast<std::size_t>(y * width + i)] != inked(left + i, high + y);
            // Strictly fewer, so among equals the character named first to the constructor is
            // kept.
            if (misses < best.misses) {
                best.misses = misses;
                best.g = &g;
            }
        }
        return best;
    };
    // Its characters: runs of columns with ink. Small faces draw some neighbours touching ("12" in an
    // 11-pixel face shares the foot of the 1), so a run is read as the glyphs that fill it side by
    // side with the fewest points differing.
    QString text;
    // The loop has no step of its own: each pass moves x past one empty column or one whole run.
    // Gaps only separate runs and leave no space in the text.
    for (int x = inside.left(); x <= inside.right();) {
        if (!column_inked(x)) {
            ++x;
            continue;
        }
        const int left = x;
        while (x <= inside.right() && column_inked(x))
            ++x;
        const int width = x - left;
        struct reading {
            bool done = false;
            int misses = 0;
            QString text;
        };
        // Best reading of the run's columns from each column to its end, from the end backwards.
        std::vector<reading> from(static_cast<std::size_t>(width) + 1);
        from[static_cast<std::size_t>(width)].done = true;
        for (int at = width - 1; at >= 0; --at) {
            reading& best = from[static_cast<std::size_t>(at)];
            for (int w = 1; at + w <= width; ++w) {
                const reading& rest = from[static_cast<std::size_t>(at + w)];
                // The columns after this glyph cannot be read, so no reading may go through here.
                if (!rest.done)
                    continue;
                const match m = match_at(left + at, w);
                // A reading of equal cost does not replace the one found, so the narrower first
                // glyph stays.
                if (m.g == nullptr || (best.done && m.misses + rest.misses >= best.misses))
                    continue;
                best.done = true;
                best.misses = m.misses + rest.misses;
                best.text = QString(m.g->character) + rest.text;
            }
        }
        // One run that cannot be read voids the whole text, so a caller never gets a partial one.
        if (!from.front().done)
            return std::nullopt;
        text += from.front().text;
    }
    return text;
}

QFont layer_face(int pixels, QFont::Weight weight) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setWeight(weight);
    // Without smoothing each point is either full ink or none, which the exact colour comparison
    // in read() relies on.
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Takes hh:mm:ss of exactly eight characters: 01:02:03 gives 3600 + 120 + 3 = 3723, while 24:00:00
// or 1:02:03 gives nothing.
std::optional<int> seconds_of_day(const QString& text) {
    if (text.size() != 8 || text[2] != u':' || text[5] != u':')
        return std::nullopt;
    bool ok_h = false, ok_m = false, ok_s = false;
    const int h = text.mid(0, 2).toInt(&ok_h), m = text.mid(3, 2).toInt(&ok_m),
              s = text.mid(6, 2).toInt(&ok_s);
    if (!ok_h || !ok_m || !ok_s || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

} // namespace desktop
