#include "ui/icon.h"

#include "ui/desktop.h"

#include "gdi_internal.h"
#include "icon_internal.h"

#include "ui/afx/module_state.h"
#include "win/module.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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

// Bitmap pictures by id and module, as the icons.
std::map<icon_key, QImage>& bitmaps() {
    static std::map<icon_key, QImage> m;
    return m;
}

// The entry of an id for a module, else the first of any module.
template <class Map> auto find_by_id(Map& all, UINT id, HMODULE preferred) {
    auto it = all.find({id, preferred});
    if (it == all.end()) {
        it = all.lower_bound({id, nullptr});
        if (it != all.end() && it->first.first != id)
            it = all.end();
    }
    return it;
}

// Icons loaded from files, until DestroyIcon.
std::vector<std::unique_ptr<HICON__>>& file_icons() {
    static std::vector<std::unique_ptr<HICON__>> list;
    return list;
}

// The picture of the file nearest to the size asked (the first for 0 x 0).
QImage read_icon_file(const QString& file, int cx, int cy) {
    QImageReader reader(file);
    QImage best;
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage picture = reader.read();
        if (picture.isNull())
            continue;
        if (best.isNull() || (cx > 0 && cy > 0 &&
                              std::abs(picture.width() - cx) + std::abs(picture.height() - cy) <
                                  std::abs(best.width() - cx) + std::abs(best.height() - cy)))
            best = picture;
        if (cx <= 0 || cy <= 0)
            break;
    }
    if (!best.isNull() && cx > 0 && cy > 0 && best.size() != QSize(cx, cy))
        best = best.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return best.convertToFormat(QImage::Format_ARGB32);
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

void register_bitmap(UINT id, const char* const* xpm) {
    QImage picture = QImage(xpm).convertToFormat(QImage::Format_RGB32);
    HMODULE module = win::module_handle(xpm);
    std::lock_guard lk(g_icons_mutex);
    bitmaps()[{id, module}] = std::move(picture);
}

namespace detail {
QImage icon_image(HICON icon) {
    std::lock_guard lk(g_icons_mutex);
    for (const auto& [id, held] : icons()) {
        if (held.get() == icon)
            return held->image;
    }
    for (const auto& held : file_icons()) {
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
    auto it = find_by_id(all, id, preferred);
    return it == all.end() || it->second->image.isNull() ? nullptr : it->second.get();
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR lpBitmapName) {
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpBitmapName));
    HMODULE preferred = instance ? instance : ui::current_resource_module();
    QImage picture;
    {
        std::lock_guard lk(g_icons_mutex);
        auto& all = bitmaps();
        auto it = find_by_id(all, id, preferred);
        if (it == all.end() || it->second.isNull())
            return nullptr;
        picture = it->second;
    }
    return ui::gdi::bitmap_from_image(picture);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
    QImage picture = ui::detail::icon_image(icon);
    if (picture.isNull())
        return FALSE;
    if (cx > 0 && cy > 0 && picture.size() != QSize(cx, cy))
        picture = picture.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ui::gdi::draw_image(hdc, x, y, picture) ? TRUE : FALSE;
}

void* LoadImage(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type != IMAGE_ICON || !(flags & LR_LOADFROMFILE) || !name)
        return nullptr;
    QImage picture = read_icon_file(QString::fromUtf16(name), cx, cy);
    if (picture.isNull())
        return nullptr;
    auto icon = std::make_unique<HICON__>();
    icon->image = std::move(picture);
    std::lock_guard lk(g_icons_mutex);
    file_icons().push_back(std::move(icon));
    return file_icons().back().get();
}

BOOL DestroyIcon(HICON icon) {
    std::lock_guard lk(g_icons_mutex);
    auto& list = file_icons();
    const auto it =
        std::find_if(list.begin(), list.end(), [icon](const auto& held) { return held.get() == icon; });
    if (it == list.end())
        return FALSE; // icons by id are shared and live as long as the process
    list.erase(it);
    return TRUE;
}
