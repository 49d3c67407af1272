#pragma once
// Pictures decoded from a file or from bytes, the format told by the content (PNG, JPEG, BMP, GIF),
// drawn onto a device context in their own size or stretched into a rectangle.

#include "ui/gdi.h"

#include <cstddef>
#include <memory>
#include <string>

class QImage;

namespace ui {

class picture {
public:
    // A picture that failed to decode still exists: its size is 0 x 0 and drawing it fails.
    static std::unique_ptr<picture> from_file(const std::string& path);
    static std::unique_ptr<picture> from_bytes(const void* data, std::size_t size);
    ~picture();
    picture(const picture&) = delete;
    picture& operator=(const picture&) = delete;

    bool ok() const;
    int width() const;
    int height() const;
    // At (x, y) in the picture's own size; FALSE when the picture or the context is unusable.
    BOOL draw(HDC dc, int x, int y) const;
    // Stretched into the rectangle; nothing is drawn for an empty rectangle.
    BOOL draw(HDC dc, int x, int y, int cx, int cy) const;
    const QImage& image() const;

private:
    picture();
    std::unique_ptr<QImage> image_;
};

} // namespace ui
