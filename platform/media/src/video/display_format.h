#pragma once
// The display format the software surfaces pretend to run at, which tests set: off-screen surfaces
// in another RGB format than the display's are refused, as a display driver refuses them, and
// YV12 may be refused as a driver without it does.

#include "pixel_convert.h"

namespace media::detail {

// True when an off-screen surface of this explicit format cannot be made.
bool display_refuses(pixel_kind k);

} // namespace media::detail
