#pragma once
// Measures of screen pictures for the tests that judge what a person sees. Header only, for tests that
// link Qt's image classes.

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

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

} // namespace test_support
