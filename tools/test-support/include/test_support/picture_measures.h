#pragma once
// Measures of screen pictures for the tests that judge what a person sees. Header only, for tests that
// link Qt's image classes.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace test_support {

// The spread of grey levels over a rectangle (every `step`th point each way): a flat area (one colour,
// or black) has next to none, a picture a good deal.
inline double grey_spread(const QImage& picture, const QRect& area, int step = 2) {
    double sum = 0, squares = 0;
    int n = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += step)
        for (int x = inside.left(); x <= inside.right(); x += step) {
            const double g = qGray(picture.pixel(x, y));
            sum += g;
            squares += g * g;
            ++n;
        }
    if (n == 0)
        return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// The share of points of a rectangle that differ clearly between two pictures of one screen (every
// `step`th point each way).
inline double changed_share(const QImage& a, const QImage& b, const QRect& area, int step = 3) {
    int changed = 0, n = 0;
    const QRect inside = area.intersected(a.rect()).intersected(b.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += step)
        for (int x = inside.left(); x <= inside.right(); x += step) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                           std::abs(qBlue(p) - qBlue(q)) >
                       60;
            ++n;
        }
    return n == 0 ? 0 : static_cast<double>(changed) / n;
}

// The share of points of a rectangle (every third) whose colour passes a test of its highest and
// lowest channel.
template <class Test> double share_of(const QImage& picture, const QRect& area, Test test) {
    int passing = 0, n = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 3)
        for (int x = inside.left(); x <= inside.right(); x += 3, ++n) {
            const QRgb p = picture.pixel(x, y);
            passing +=
                test(std::max({qRed(p), qGreen(p), qBlue(p)}), std::min({qRed(p), qGreen(p), qBlue(p)}));
        }
    return n == 0 ? 0 : static_cast<double>(passing) / n;
}

// The share in clear colour: a camera's test picture is colourful, dialogs, text and empty tiles grey.
inline double colourful_share(const QImage& picture, const QRect& area) {
    return share_of(picture, area, [](int high, int low) { return high - low > 40; });
}

// The share that is dark: an empty tile is black, a dialog's face light.
inline double dark_share(const QImage& picture, const QRect& area) {
    return share_of(picture, area, [](int high, int) { return high < 60; });
}

// A camera's picture in a rectangle: varied and colourful.
inline bool picture_in(const QImage& screen, const QRect& area) {
    return grey_spread(screen, area) > 20 && colourful_share(screen, area) > 0.25;
}

// The mean difference per channel between a rectangle of the screen at `at` and a picture of its size
// (1000 when the rectangle leaves the screen).
inline double mean_difference(const QImage& screen, QPoint at, const QImage& expected) {
    long long total = 0;
    int n = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            if (!screen.rect().contains(at.x() + x, at.y() + y))
                return 1000;
            const QRgb p = screen.pixel(at.x() + x, at.y() + y), q = expected.pixel(x, y);
            total +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            ++n;
        }
    return n == 0 ? 1000 : static_cast<double>(total) / (3.0 * n);
}

// A picture file with more than one colour in it (every third point each way): a window that came
// with its controls drawn has some.
inline bool drawn(const std::string& path) {
    const QImage image(QString::fromStdString(path));
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

} // namespace test_support
