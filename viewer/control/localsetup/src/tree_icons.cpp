// The address book tree's pictures: the whole book, a group (a site) and a recorder.

#include "tree_icons.h"

#include "ui/afx.h"
#include "ui/icon.h"

namespace {

// The pictures are drawn row by row.
// clang-format off

// A monitor: the operator's own station at the root of the book.
const char* const book_xpm[] = {
    "16 16 5 1",
    ". c None",
    "k c #202020",
    "b c #2F6FBF",
    "l c #8FC0F0",
    "g c #909090",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kbbbbbbbbbbbbk.",
    ".kbllbbbbbbbbbk.",
    ".kblbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbk.",
    ".kkkkkkkkkkkkkk.",
    "......kggk......",
    "......kggk......",
    "....kkkkkkkk....",
    "....kggggggk....",
    "....kkkkkkkk....",
};

// A folder: one site's recorders.
const char* const group_xpm[] = {
    "16 16 4 1",
    ". c None",
    "k c #6B4E00",
    "y c #F2C94C",
    "d c #D9A520",
    "................",
    "................",
    ".kkkkk..........",
    "kyyyyyk.........",
    "kyyyyyykkkkkkkk.",
    "kyyyyyyyyyyyyyk.",
    "kddddddddddddddk",
    "kdyyyyyyyyyyyydk",
    "kdyyyyyyyyyyyydk",
    "kdyyyyyyyyyyyydk",
    "kdyyyyyyyyyyyydk",
    "kdyyyyyyyyyyyydk",
    "kdyyyyyyyyyyyydk",
    "kddddddddddddddk",
    ".kkkkkkkkkkkkkk.",
    "................",
};

// A recorder: a flat box with its status lights and disk slot.
const char* const recorder_xpm[] = {
    "16 16 5 1",
    ". c None",
    "k c #202020",
    "s c #B8B8C0",
    "g c #30C030",
    "r c #D03030",
    "................",
    "................",
    "................",
    "................",
    ".kkkkkkkkkkkkkk.",
    "kssssssssssssssk",
    "ksgsrsssskkkkksk",
    "kssssssssssssssk",
    "ksssssssskkkkksk",
    "kssssssssssssssk",
    ".kkkkkkkkkkkkkk.",
    "..kk........kk..",
    "................",
    "................",
    "................",
    "................",
};

// clang-format on

const ui::icon_registration book_icon{localsetup::IDI_BOOK, book_xpm};
const ui::icon_registration group_icon{localsetup::IDI_GROUP, group_xpm};
const ui::icon_registration recorder_icon{localsetup::IDI_RECORDER, recorder_xpm};

} // namespace

namespace localsetup {

HIMAGELIST make_tree_images() {
    // 16 x 16 with mask, room for nine and three more at a time.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 9, 3);
    if (!list)
        return nullptr;
    for (UINT id : {IDI_BOOK, IDI_GROUP, IDI_RECORDER})
        ImageList_AddIcon(list, LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(id)));
    return list;
}

} // namespace localsetup
