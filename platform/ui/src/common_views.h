#pragma once
// The views of the layer's own modal windows: message boxes, pop-up menus and the file, folder and
// print dialogs. The running code shows them; the test driver, which answers them instead of a
// person, builds the same views to take their pictures.

#include "ui/commdlg.h"
#include "ui/menu.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui::detail {

struct message_box_view {
    std::unique_ptr<QMessageBox> box;
    // Each button with the answer it gives, in the order of the box's type.
    std::vector<std::pair<QMessageBox::StandardButton, int>> choices;
};
message_box_view make_message_box(HWND owner, const std::u16string& text, const std::u16string& caption,
                                  UINT type);

std::unique_ptr<QMenu> make_popup_menu(HMENU menu, HWND owner);

std::unique_ptr<QFileDialog> make_file_dialog(const file_dialog_request& request);
// What a person chose in an accepted file dialog: the first selected file and the type showing.
file_dialog_answer chosen_in(const QFileDialog& dialog);

} // namespace ui::detail
