#pragma once
// Icons kept by id, as from resources, and loaded by id.

#include "ui/dialog.h"
#include "win/window.h"

namespace ui {

// Icon pictures are given in the XPM text form (header, colours, rows; "None" is transparent).
void register_icon(UINT id, const char* const* xpm);
struct icon_registration {
    icon_registration(UINT id, const char* const* xpm) { register_icon(id, xpm); }
};

} // namespace ui

// A shared icon of the registered ones; null (and nothing to free) for an unknown id.
HICON LoadIcon(HINSTANCE hInstance, LPCWSTR lpIconName);
