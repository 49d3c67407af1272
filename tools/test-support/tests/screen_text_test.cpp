// The screen-text reader against text drawn the way the window layer draws it: whole-pixel hinting,
// no antialiasing, one colour over a picture.
#include "desktop_support/screen_text.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A picture behind the text (no point of it the ink's colour), the text at (4, 20) in white.
QImage drawn(const QFont& font, const QString& text) {
    QImage s(220, 30, QImage::Format_RGB32);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            s.setPixel(x, y, qRgb(x % 200, (x + y) % 230, 90));
    QPainter p(&s);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(4, 20, text);
    return s;
}

TEST(ScreenText, ReadsTextWhoseNeighbouringGlyphsTouch) {
    const QString digits = QStringLiteral("0123456789:-");
    // The wall's small face draws "12", "15" and "17" with their glyphs touching; the player's large
    // bold one keeps them apart.
    const struct {
        QFont font;
        QString text;
    } cases[] = {
        {desktop::layer_face(11, QFont::Normal), QStringLiteral("2026:12:15-17:26:06")},
        {desktop::layer_face(11, QFont::Normal), QStringLiteral("1111:11:11-11:11:11")},
        {desktop::layer_face(19, QFont::Bold), QStringLiteral("09:41:17")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const desktop::screen_text reader(c.font, qRgb(255, 255, 255), digits);
        const QImage s = drawn(c.font, c.text);
        EXPECT_EQ(reader.read(s, s.rect()).value_or(QStringLiteral("(nothing)")).toStdString(), c.text.toStdString());
    }
}

TEST(ScreenText, ATextWithAnUnknownMarkIsNotRead) {
    const QFont font = desktop::layer_face(11, QFont::Normal);
    const desktop::screen_text reader(font, qRgb(255, 255, 255), QStringLiteral("0123456789:-"));
    QImage s = drawn(font, QStringLiteral("12:15"));
    // A stroke of the ink's colour beside the text, on its line.
    for (int y = 12; y <= 19; ++y)
        s.setPixel(60, y, qRgb(255, 255, 255));
    EXPECT_FALSE(reader.read(s, s.rect()).has_value());
    // A letter the reader does not know.
    const QImage lettered = drawn(font, QStringLiteral("12:1A"));
    EXPECT_FALSE(reader.read(lettered, lettered.rect()).has_value());
}

TEST(ScreenText, OutlinedTextIsReadOverBrightPointsOfThePicture) {
    // The player's clock: white, ringed one point around in a dark colour, over a picture whose
    // bright diagonal band (points of the very white of the text) crosses the line and runs below it.
    const QFont font = desktop::layer_face(19, QFont::Bold);
    const QRgb outline = qRgb(1, 0, 10);
    const QString text = QStringLiteral("23:20:55");
    QImage s(240, 30, QImage::Format_RGB32);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            s.setPixel(x, y, std::abs(x - 3 * y - 40) < 6 ? qRgb(255, 255, 255) : qRgb(x % 200, 120, 90 + y));
    {
        QPainter p(&s);
        p.setFont(font);
        p.setPen(QColor::fromRgb(outline));
        for (const QPoint o : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            p.drawText(QPoint(8, 22) + o, text);
        p.setPen(Qt::white);
        p.drawText(8, 22, text);
    }
    const QString digits = QStringLiteral("0123456789:");
    const desktop::screen_text by_colour(font, qRgb(255, 255, 255), digits);
    EXPECT_FALSE(by_colour.read(s, s.rect()).has_value()) << "the band is taken for text by its colour alone";
    const desktop::screen_text by_ring(font, qRgb(255, 255, 255), digits, outline);
    EXPECT_EQ(by_ring.read(s, s.rect()).value_or(QStringLiteral("(nothing)")).toStdString(), text.toStdString());
}

} // namespace
