/*
 * Writes an uncompressed 24- or 32-bit DIB to an image file. save_dib_image picks the format from
 * the path's extension and asks for quality 100. save_dib_image_as takes a format name, checks the
 * header against the buffer size and copies the rows into a top-down QImage. Qt then encodes it,
 * or libavcodec does for gif and tiff when Qt has no writer for them.
 */
#include "media/image_encoder.h"

#include "av_image_writer.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstring>

namespace media {
namespace {

QByteArray format_for(const std::u16string& path) {
    // The last dot counts and case does not: shot.1.PNG gives png. An empty result makes
    // save_dib_image return false.
    const auto dot = path.rfind(u'.');
    if (dot == std::u16string::npos)
        return {};
    const QString ext = QString::fromStdU16String(path.substr(dot + 1)).toLower();
    if (ext == "bmp")
        return "bmp";
    if (ext == "jpg" || ext == "jpeg")
        return "jpeg";
    if (ext == "gif")
        return "gif";
    if (ext == "png")
        return "png";
    if (ext == "tiff")
        return "tiff";
    return {};
}

} // namespace

bool save_dib_image(const std::u16string& path, const BITMAPINFOHEADER& h, const void* pixels, size_t bytes) {
    const QByteArray format = format_for(path);
    return !format.isEmpty() && save_dib_image_as(path, format.constData(), 100, h, pixels, bytes);
}

bool save_dib_image_as(const std::u16string& path, const char* format_name, int quality,
                       const BITMAPINFOHEADER& h, const void* pixels, size_t bytes) {
    const QByteArray format(format_name != nullptr ? format_name : "");
    const bool by_qt = QImageWriter::supportedImageFormats().contains(format);
    if (format.isEmpty() || (!by_qt && format != "gif" && format != "tiff"))
        return false;
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!pixels || h.biWidth <= 0 || height <= 0 || h.biWidth > 32768 || height > 32768 ||
        h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32))
        return false;
    const size_t stride = static_cast<size_t>(((h.biWidth * h.biBitCount + 31) / 32) * 4);
    if (stride * static_cast<size_t>(height) > bytes)
        return false;
    // BGR888 matches the DIB's blue, green, red byte order, so rows are copied without swapping
    // channels.
    QImage img(h.biWidth, height, h.biBitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    if (img.isNull())
        return false;
    const auto* src = static_cast<const BYTE*>(pixels);
    // Leaves out the row padding: 5 pixels at 24 bits copy 15 bytes of a 16-byte row.
    const size_t row = static_cast<size_t>(h.biWidth) * (h.biBitCount / 8);
    for (LONG y = 0; y < height; ++y) {
        const LONG from = h.biHeight > 0 ? height - 1 - y : y;
        std::memcpy(img.scanLine(y), src + static_cast<size_t>(from) * stride, row);
    }
    if (!by_qt)
        return write_with_libavcodec(QString::fromStdU16String(path).toStdString(), format.constData(), img);
    QImageWriter writer(QString::fromStdU16String(path), format);
    writer.setQuality(quality < 0 ? 0 : quality > 100 ? 100 : quality);
    return writer.write(img);
}

} // namespace media
