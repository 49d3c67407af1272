/*
 * Registers two marker icons and a button face, all drawn as XPM text, under resource ids, and
 * gives buttons one of three looks. The look functions name a picture only by its id, so the
 * registration objects have to be constructed before a look is applied. Being at namespace scope,
 * they are constructed during static initialisation.
 */
#include "setup/setup_looks.h"

#include "ui/icon.h"

namespace {

// The first string is the XPM header: 16 by 16 pixels, 3 colours, 1 character for each pixel. The
// colour None makes the dots transparent, so only the disc is drawn.
const char* const section_shown_xpm[] = {
    "16 16 3 1",        ". c None",         "o c #006000",      "g c #30FF30",      "................",
    "................", "................", "......oooo......", "....oogggggo....", "....oggggggo....",
    "...oggggggggo...", "...oggggggggo...", "...oggggggggo...", "...oggggggggo...", "....oggggggo....",
    "....oogggggo....", "......oooo......", "................", "................", "................"};
// The same disc in darker greens. Its outline matches section_shown_xpm pixel for pixel, so
// switching between the two changes the colour and does not move the marker.
const char* const section_other_xpm[] = {
    "16 16 3 1",        ". c None",         "o c #002800",      "g c #106010",      "................",
    "................", "................", "......oooo......", "....oogggggo....", "....oggggggo....",
    "...oggggggggo...", "...oggggggggo...", "...oggggggggo...", "...oggggggggo...", "....oggggggo....",
    "....oogggggo....", "......oooo......", "................", "................", "................"};
// The header promises 97 by 27 pixels in 8 colours, so a change of size has to alter the header,
// the length of each row and the number of rows together. The letters a to e run from light to
// dark down the face. The m pixels at the corners are the magenta that SetFaceButtonLook names as
// its transparent colour; change both or the corners show.
const char* const button_face_xpm[] = {
    "97 27 8 1",
    "m c #FF00FF",
    "o c #505050",
    "a c #A8A8A8",
    "b c #9C9C9C",
    "c c #909090",
    "d c #848484",
    "e c #787878",
    "w c #C8C8C8",
    "mmmmooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooommmm",
    "mmooowwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwooomm",
    "moowwaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaawwoom",
    "mowaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaawom",
    "oowaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaawoo",
    "owaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaawo",
    "owbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwo",
    "owbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwo",
    "owbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwo",
    "owbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwo",
    "owbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbwo",
    "owcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwo",
    "owcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwo",
    "owcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccwo",
    "occccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccco",
    "occccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccco",
    "occccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccco",
    "odddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddo",
    "odddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddo",
    "odddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddo",
    "odddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddo",
    "odddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddo",
    "ooeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeoo",
    "moeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeom",
    "mooeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeoom",
    "mmoooeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeooomm",
    "mmmmooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooooommmm"};

// Nothing refers to these objects by name; they are here for what their constructors do with the
// id and the picture.
const ui::icon_registration section_shown_icon{IDI_SECTION_SHOWN, section_shown_xpm};
const ui::icon_registration section_other_icon{IDI_SECTION_OTHER, section_other_xpm};
const ui::bitmap_registration button_face_bitmap{IDB_BUTTON_FACE, button_face_xpm};

} // namespace

// The flag chooses the icon alone. Shade and alignment are the same for both states, so a second
// call with the other value switches just the marker.
void SetSectionButtonLook(CShadeButtonST& button, bool shown) {
    button.SetShade(CShadeButtonST::SHS_METAL, 8, 10, 0, RGB(0, 0, 0));
    button.SetIcon(static_cast<int>(shown ? IDI_SECTION_SHOWN : IDI_SECTION_OTHER));
    // The marker above the text, so a long section name keeps the button's width.
    button.SetAlign(CButtonST::ST_ALIGN_VERT);
}

void SetSubMenuButtonLook(CShadeButtonST& button) {
    button.SetShade(CShadeButtonST::SHS_VBUMP, 8, 20, 5, RGB(55, 55, 255));
}

void SetFaceButtonLook(CButtonST& button) {
    // The second argument is the colour to treat as transparent and equals the m entry of
    // button_face_xpm.
    button.SetBitmaps(static_cast<int>(IDB_BUTTON_FACE), RGB(255, 0, 255));
    button.SetAlign(CButtonST::ST_ALIGN_OVERLAP);
    // FG_IN is the text colour while the pointer is over the button and FG_OUT the one at other
    // times, so the caption turns from black to white on hover.
    button.SetColor(CButtonST::BTNST_COLOR_FG_IN, RGB(255, 255, 255));
    button.SetColor(CButtonST::BTNST_COLOR_FG_OUT, RGB(0, 0, 0));
    button.SetPressedStyle(CButtonST::BTNST_PRESSED_TOPBOTTOM);
    button.SetFlat(TRUE);
    // This resizes the button to its picture, so it has to follow SetBitmaps; the size given in
    // the dialog template no longer counts afterwards.
    button.SizeToContent();
}
