/*
 * Makes directory entries for skin_gen::build: layout() packs records as type 0 and picture()
 * encodes an image as type 1. Both return plain values, so a test can alter a payload before the
 * skin is built.
 */
#pragma once
// Small skins for the tests, written with the suite's skin writer from pictures Qt encodes.

#include "skin_gen/skin_writer.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

namespace skin_test {

inline std::vector<std::uint8_t> encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

inline QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The record's second field is fixed at 0 and is no parameter: record(5, 1, 2, 3, 4) means id 5, x
// 1, y 2, width 3, height 4.
inline skin_layout_record record(std::uint16_t id, std::uint16_t x = 0, std::uint16_t y = 0,
                                 std::uint16_t w = 0, std::uint16_t h = 0, std::uint16_t direction = 0,
                                 std::uint16_t spare = 0, std::uint16_t wx = 0, std::uint16_t wy = 0) {
    return skin_layout_record{id, 0, x, y, w, h, direction, spare, wx, wy};
}

inline skin_gen::entry layout(const std::vector<skin_layout_record>& records) {
    return skin_gen::entry{0, skin_gen::layout_payload(records)};
}

inline skin_gen::entry picture(const QImage& image, const char* format = "PNG") {
    return skin_gen::entry{1, encode(image, format)};
}

} // namespace skin_test
