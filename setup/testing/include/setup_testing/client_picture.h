#pragma once
// A dialog's client area as a person sees it, for pixel checks: grabbed to the screenshots folder
// under a name, then cut to the client area.

#include "ui/afx.h"

#include <QImage>

#include <string>

namespace setup_testing {

QImage client_picture(HWND dialog, const std::string& name);
// The colour at a client point.
COLORREF pixel_at(const QImage& picture, POINT client);

} // namespace setup_testing
