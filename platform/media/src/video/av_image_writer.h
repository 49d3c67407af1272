#pragma once
// GIF and TIFF files through libavcodec's encoders, for the formats Qt reads but cannot write here.

#include <QImage>

#include <string>

namespace media {

// GIF pictures carry 3-3-2 colours. True once the whole file was written.
bool write_with_libavcodec(const std::string& path, const char* format, const QImage& image);

} // namespace media
