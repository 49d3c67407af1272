#pragma once
// Finding the template a dialog object is made from.

#include "ui/dialog.h"

namespace ui::detail {

// The template of a dialog whose code lies in `code`'s module: that module's own before the current
// module's (each module has resources of its own, and another module may hold a template of the same
// number), then any module's.
const dialog_template* find_dialog_template_of(const void* code, UINT id);

} // namespace ui::detail
