/*
 * Tells where the controls of a dialog lie on the screen, worked out from the dialog's template
 * instead of being searched for in a picture. template_library loads the libraries that hold
 * templates and finds one by module and id or caption. dialog_layout takes that template with the
 * dialog's client area and converts dialog units to pixels. The free functions at the end are
 * predicates to pick items with, for instance through nth().
 */
#include "desktop_support/dialog_places.h"

#include "ui/afx/module_state.h"
#include "ui/controls.h"
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>

namespace desktop {

namespace {

// Dialog units of a template's font as the layer converts them: a probe dialog of that font, not shown,
// mapped by the layer's own MapDialogRect.
SIZE units_of(const ui::dialog_template& t) {
    // The probe measures 4 by 8 dialog units, the amounts that the conversion divides by, so one
    // mapped rectangle gives both factors.
    ui::dialog_template probe{0, WS_POPUP | DS_SETFONT, 0, 0, 0, 4, 8, u"", t.font_face, t.font_points, {}};
    HWND dlg = ui::create_dialog(
        probe, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    RECT r{0, 0, 4, 8};
    // Without a probe the units are 0, and every place computed from them is an empty rectangle at
    // the client area's corner.
    if (!dlg || !MapDialogRect(dlg, &r))
        r = RECT{};
    if (dlg)
        DestroyWindow(dlg);
    return SIZE{r.right, r.bottom};
}

// Multiplies before dividing and drops the fraction: 50 units at 7 pixels per 4 give 350 / 4 = 87.
int scaled(int value, LONG unit, int per) {
    return value * unit / per;
}

} // namespace

bool template_library::load(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    // Kept loaded to the end of the process: its templates and their texts live in it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failure = "cannot load " + path + ": " + (why ? why : "?");
        return false;
    }
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        failure = "cannot tell where " + path + " lies";
        return false;
    }
    // The dynamic section's address lies inside the loaded library, which makes it a way to ask
    // for the library's module. The key is the bare file name, so a later library of the same name
    // in another folder takes the entry over.
    modules_[name] = win::module_handle(map->l_ld);
    return modules_[name] != nullptr;
}

HINSTANCE template_library::module_of(const std::string& module) const {
    // An empty name stands for the module this code is linked into, found by the address of one of
    // its own functions.
    if (module.empty())
        return win::module_handle(reinterpret_cast<const void*>(&units_of));
    const auto it = modules_.find(module);
    return it == modules_.end() ? nullptr : it->second;
}

const ui::dialog_template* template_library::find(const std::string& module, UINT id) const {
    const HINSTANCE m = module_of(module);
    if (!m)
        return nullptr;
    for (const ui::dialog_template* t : ui::dialog_templates_of(m))
        if (t->id == id)
            return t;
    return nullptr;
}

const ui::dialog_template* template_library::find(const std::string& module,
                                                  std::u16string_view caption) const {
    const HINSTANCE m = module_of(module);
    if (!m)
        return nullptr;
    // Templates without a caption are passed over; the comparison is exact, case included, and the
    // first match wins.
    for (const ui::dialog_template* t : ui::dialog_templates_of(m))
        if (t->caption && caption == t->caption)
            return t;
    return nullptr;
}

// The units are measured once here, by creating the probe dialog, and serve all later places.
dialog_layout::dialog_layout(const ui::dialog_template& t, const QRect& client)
    : template_(t), client_(client), units_(units_of(t)) {}

QSize dialog_layout::template_size() const {
    return QSize(scaled(template_.cx, units_.cx, 4), scaled(template_.cy, units_.cy, 8));
}

QRect dialog_layout::place(const ui::dialog_item& item) const {
    const int x = scaled(item.x, units_.cx, 4), y = scaled(item.y, units_.cy, 8);
    const int w = scaled(item.cx, units_.cx, 4), h = scaled(item.cy, units_.cy, 8);
    return QRect(client_.x() + x, client_.y() + y, w, h);
}

QRect dialog_layout::control(int id) const {
    for (const ui::dialog_item& item : template_.items)
        if (item.id == id)
            return place(item);
    return {};
}

QRect dialog_layout::nth(int n, const std::function<bool(const ui::dialog_item&)>& which) const {
    // n counts from 0 and goes down only on items that match, as the right side of && is not
    // evaluated for the others.
    for (const ui::dialog_item& item : template_.items)
        if (which(item) && n-- == 0)
            return place(item);
    return {};
}

bool is_class(const ui::dialog_item& item, const WCHAR* cls) {
    // A class may be given as an atom, a small number in place of a pointer; reading it as text
    // would touch an invalid address.
    if (!item.cls || !cls || reinterpret_cast<std::uintptr_t>(item.cls) <= 0xFFFF)
        return false;
    // Class names are compared as the window layer compares them: without regard to case.
    const std::u16string_view a(item.cls), b(cls);
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

bool is_check_box(const ui::dialog_item& item) {
    // The button type is a number in the low bits and not a set of flags, so it is masked out and
    // compared whole.
    const DWORD type = item.style & BS_TYPEMASK;
    return is_class(item, WC_BUTTON) && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
}

bool is_edit_with(const ui::dialog_item& item, DWORD style) {
    // All the bits asked for must be set; a style of 0 accepts any edit control.
    return is_class(item, WC_EDIT) && (item.style & style) == style;
}

} // namespace desktop
