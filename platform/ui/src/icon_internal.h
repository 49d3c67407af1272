#pragma once
#include "win/window.h"

#include <QImage>

namespace ui::detail {
// The picture of a loaded icon (a null image for a handle that is no icon).
QImage icon_image(HICON icon);
} // namespace ui::detail
