#pragma once
// The looks of the setup dialogs' kit buttons, and the module's pictures they draw: the frames'
// section buttons (a marker icon, bright on the section now shown), the pages' sub-menu buttons, and
// the frames' bitmap buttons (a grey face behind the text, white text under the pointer).

#include "CButtonST.h"
#include "CShadeButtonST.h"

constexpr UINT IDI_SECTION_OTHER = 254; // dark green marker
constexpr UINT IDI_SECTION_SHOWN = 255; // bright green marker
constexpr UINT IDB_BUTTON_FACE = 256;   // 97 x 27 grey face, magenta transparent

// Shade 8, granularity 8, highlight 10, colouring 0, black; the marker of a shown or other section,
// above the text.
void SetSectionButtonLook(CShadeButtonST& button, bool shown);
// Shade 5, granularity 8, highlight 20, colouring 5, RGB(55, 55, 255).
void SetSubMenuButtonLook(CShadeButtonST& button);
// Bitmap 256 behind the text, white text under the pointer and black away from it, pressed 2 pixels
// down, sized to the bitmap, flat.
void SetFaceButtonLook(CButtonST& button);
