/*
 * Decodes an encoded image from a file or from memory into a QImage and draws it on a device
 * context, at its own size or stretched. Both factories return an object even when reading or
 * decoding fails, so callers test ok() rather than the pointer; the draw calls make the same test
 * and return FALSE.
 */
#include "ui/picture.h"

#include "gdi_internal.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

namespace ui {

picture::picture() : image_(std::make_unique<QImage>()) {}
picture::~picture() = default;

std::unique_ptr<picture> picture::from_file(const std::string& path) {
    std::unique_ptr<picture> p(new picture());
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray bytes = f.readAll();
        p->image_->loadFromData(bytes);
    }
    return p;
}

std::unique_ptr<picture> picture::from_bytes(const void* data, std::size_t size) {
    std::unique_ptr<picture> p(new picture());
    // QImage takes an int length; a larger block is no picture of ours.
    if (data && size > 0 && size <= 0x7FFFFFFF)
        p->image_->loadFromData(static_cast<const uchar*>(data), static_cast<int>(size));
    return p;
}

bool picture::ok() const {
    return !image_->isNull();
}
int picture::width() const {
    return image_->width();
}
int picture::height() const {
    return image_->height();
}
const QImage& picture::image() const {
    return *image_;
}

BOOL picture::draw(HDC dc, int x, int y) const {
    if (!ok())
        return FALSE;
    return gdi::draw_image(dc, x, y, *image_) ? TRUE : FALSE;
}

BOOL picture::draw(HDC dc, int x, int y, int cx, int cy) const {
    if (!ok() || cx <= 0 || cy <= 0)
        return FALSE;
    if (cx == width() && cy == height())
        return draw(dc, x, y);
    // The aspect ratio is not kept: a 100 x 50 picture asked for at 80 x 80 comes out square.
    QImage scaled = image_->scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return gdi::draw_image(dc, x, y, scaled) ? TRUE : FALSE;
}

} // namespace ui
