#pragma once
#include "ui/commctrl.h"

namespace localsetup {
// Icon ids of the address book tree's pictures.
constexpr UINT IDI_BOOK = 217, IDI_GROUP = 214, IDI_RECORDER = 215;
// The tree's image list: the book (0), a group (1), a recorder (2). The caller destroys it.
HIMAGELIST make_tree_images();
} // namespace localsetup
