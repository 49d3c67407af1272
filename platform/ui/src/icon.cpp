#include "ui/icon.h"

#include "icon_internal.h"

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

std::mutex g_icons_mutex;
std::map<UINT, std::unique_ptr<HICON__>>& icons() {
    static std::map<UINT, std::unique_ptr<HICON__>> m;
    return m;
}

} // namespace

namespace ui {

void register_icon(UINT id, const char* const* xpm) {
    auto icon = std::make_unique<HICON__>();
    icon->image = QImage(xpm).convertToFormat(QImage::Format_ARGB32);
    std::lock_guard lk(g_icons_mutex);
    icons()[id] = std::move(icon);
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

HICON LoadIcon(HINSTANCE, LPCWSTR lpIconName) {
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpIconName));
    std::lock_guard lk(g_icons_mutex);
    auto it = icons().find(id);
    return it == icons().end() || it->second->image.isNull() ? nullptr : it->second.get();
}
