#pragma once
// Reads a line of text the programs draw on the screen, by comparing each character with the glyphs
// of the font they draw it in. The window layer draws without antialiasing and with whole-pixel
// hinting, so a character on the screen is exactly the glyph the same font renders here: one colour
// on whatever lies behind it.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace desktop {

class screen_text {
public:
    // The characters to know, in `font`, drawn in `ink`. Text drawn with an `outline` (a ring of that
    // colour one point around every glyph, as over a picture) is told from points of the ink's colour
    // in the picture behind it by that ring.
    screen_text(const QFont& font, QRgb ink, const QString& characters, std::optional<QRgb> outline = {});

    // The lowest line of `ink` in a rectangle of `screen`, empty when a character of it is none of
    // the known ones (covered, or something else of that colour beside it).
    std::optional<QString> read(const QImage& screen, const QRect& area) const;

private:
    struct glyph {
        QChar character;
        int width = 0, height = 0;
        std::vector<bool> ink; // row by row
    };
    std::vector<glyph> glyphs_;
    QRgb ink_;
    std::optional<QRgb> outline_;
};

// The system's sans serif face as the window layer draws text: `pixels` high, whole-pixel hinting and
// no antialiasing.
QFont layer_face(int pixels, QFont::Weight weight);

// "hh:mm:ss" as seconds of the day, empty for any other text.
std::optional<int> seconds_of_day(const QString& text);

} // namespace desktop
