#include "ui/icon.h"

#include "icon_internal.h"

#include "ui/afx/module_state.h"
#include "win/module.h"

#include <QImage>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// An icon handle points at its picture; registered icons live as long as the process.
struct HICON__ {
    QImage image;
};

namespace {

// Icons by id and by the module whose picture data they come from: each module has resources
// of its own.
std::mutex g_icons_mutex;
using icon_key = std::pair<UINT, HMODULE>;
std::map<icon_key, std::unique_ptr<HICON__>>& icons() {
    static std::map<icon_key, std::unique_ptr<HICON__>> m;
    return m;
}

} // namespace

namespace ui {

void register_icon(UINT id, const char* const* xpm) {
    auto icon = std::make_unique<HICON__>();
    icon->image = QImage(xpm).convertToFormat(QImage::Format_ARGB32);
    HMODULE module = win::module_handle(xpm);
    std::lock_guard lk(g_icons_mutex);
    icons()[{id, module}] = std::move(icon);
}

namespace detail {
QImage icon_image(HICON icon) {
    std::lock_guard lk(g_icons_mutex);
    for (const auto& [id, held] : icons()) {
        if (held.get() == icon)
            return held->image;
    }
    return {};
}
} // namespace detail

} // namespace ui

// The module's own icon first, then any module's.
HICON LoadIcon(HINSTANCE instance, LPCWSTR lpIconName) {
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpIconName));
    HMODULE preferred = instance ? instance : ui::current_resource_module();
    std::lock_guard lk(g_icons_mutex);
    auto& all = icons();
    auto it = all.find({id, preferred});
    if (it == all.end()) {
        it = all.lower_bound({id, nullptr});
        if (it != all.end() && it->first.first != id)
            it = all.end();
    }
    return it == all.end() || it->second->image.isNull() ? nullptr : it->second.get();
}
