#pragma once
// Image files from DIBs, the encoder chosen by the file name's extension (bmp, jpg, jpeg, gif, png,
// tiff; any case).

#include "ui/gdi.h"

#include <string>

namespace media {

// True when an encoder for the extension exists and the file was written. The rows follow the
// header's orientation (bottom-up for a positive height); bytes is what the caller's buffer holds.
bool save_dib_image(const std::u16string& path, const BITMAPINFOHEADER& header, const void* pixels,
                    size_t bytes);
// The same with the format named ("bmp", "jpeg", "gif", "png", "tiff") and a quality of 0 to 100.
bool save_dib_image_as(const std::u16string& path, const char* format, int quality,
                       const BITMAPINFOHEADER& header, const void* pixels, size_t bytes);

} // namespace media
