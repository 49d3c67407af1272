#pragma once
// Where the controls of the programs' dialogs lie on the screen, read from the dialogs' own templates
// as the window layer lays them out: a module of the installed programs is loaded into the test's
// process (its templates register as it loads), and a dialog found on the screen by its title is laid
// out from its template in the layer's dialog units of the template's font. So a test clicks a control
// by its id (or its kind and order in the template) and a change of font or layout moves the click
// with the control, or fails the test where the dialog no longer has the template's size.

#include "ui/dialog.h"

#include <QRect>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace desktop {

// The dialog templates of modules loaded from a program folder.
class template_library {
public:
    // Loads a module (a shared library of the folder); false, with `failure` saying why, when it cannot.
    bool load(const std::string& path);
    // The module's template by id, or by the caption written in it; null when it has none. A module
    // given by its file name ("libpelsar.so"); the test's own program by an empty name (templates linked
    // into it).
    const ui::dialog_template* find(const std::string& module, UINT id) const;
    const ui::dialog_template* find(const std::string& module, std::u16string_view caption) const;

    std::string failure;

private:
    HINSTANCE module_of(const std::string& module) const;

    std::map<std::string, HINSTANCE> modules_;
};

// A dialog shown with its client area at `client` on the screen, laid out from its template.
class dialog_layout {
public:
    dialog_layout(const ui::dialog_template& t, const QRect& client);

    // The client size the layer gives the template in its font; a dialog shown another size was not
    // made from this template (or was resized), and its controls' places cannot be told.
    QSize template_size() const;
    bool shown_as_template() const { return template_size() == client_.size(); }
    const QRect& client() const { return client_; }

    // A control's rectangle on the screen; empty when the template has no such control.
    QRect control(int id) const;
    // The n-th control (from 0, in template order) that `which` accepts; empty when there are fewer.
    QRect nth(int n, const std::function<bool(const ui::dialog_item&)>& which) const;

private:
    QRect place(const ui::dialog_item& item) const;

    const ui::dialog_template& template_;
    QRect client_;
    SIZE units_{};
};

// Kinds of template items, for `dialog_layout::nth`.
bool is_class(const ui::dialog_item& item, const WCHAR* cls);
bool is_check_box(const ui::dialog_item& item);
bool is_edit_with(const ui::dialog_item& item, DWORD style);

} // namespace desktop
