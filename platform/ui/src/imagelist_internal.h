#pragma once
#include "ui/commctrl.h"

#include <QIcon>

namespace ui::detail {
// The icon of one image of a list (an empty icon for a bad handle or index).
QIcon imagelist_icon(HIMAGELIST list, int index);
} // namespace ui::detail
