/*
 * Keeps lists of equally sized images on the heap and hands out their raw pointers as handles. The
 * public calls look a handle up in a mutex-guarded set of live lists before using it, so an
 * unknown or destroyed handle gives a failure value. Bitmaps are cut into cells, and icons are
 * scaled to the cell size, when they are added, so drawing and icon conversion just pick an image
 * by index.
 */
#include "gdi_internal.h"
#include "icon_internal.h"
#include "imagelist_internal.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

struct IMAGELIST {
    int cx = 16;
    int cy = 16;
    std::vector<QImage> images;
};

namespace {

std::mutex g_lists_mutex;
std::unordered_set<HIMAGELIST> g_lists; // live lists, so stale handles are refused

// The pointer is only compared with the set, not dereferenced. The lock ends on return, so the
// caller must make sure that no other thread destroys or changes the list while the result is in
// use.
HIMAGELIST checked(HIMAGELIST h) {
    std::lock_guard lk(g_lists_mutex);
    return g_lists.count(h) ? h : nullptr;
}

// A strip bitmap holds as many images as its width has image widths.
int add_strip(HIMAGELIST l, QImage strip, const QColor* transparent) {
    // A taller strip is accepted, but only its top cy rows are used.
    if (strip.isNull() || strip.height() < l->cy)
        return -1;
    // The mask loop below reads each pixel as a 32-bit QRgb and needs an alpha channel to clear.
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    int first = static_cast<int>(l->images.size());
    // Only whole cells are taken: a 40 pixel strip with 16 pixel cells gives images at x = 0 and
    // 16, and the last 8 columns are dropped.
    for (int x = 0; x + l->cx <= strip.width(); x += l->cx) {
        QImage img = strip.copy(x, 0, l->cx, l->cy);
        if (transparent) {
            for (int y = 0; y < img.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int i = 0; i < img.width(); ++i) {
                    // Alpha is left out of the comparison, and a match becomes fully transparent.
                    if ((row[i] & 0x00FFFFFF) == (transparent->rgb() & 0x00FFFFFF))
                        row[i] = 0;
                }
            }
        }
        l->images.push_back(img);
    }
    // The result is the index of the first new image, or -1 if the strip was narrower than one
    // cell.
    return static_cast<int>(l->images.size()) > first ? first : -1;
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return nullptr;
    auto l = std::make_unique<IMAGELIST>();
    l->cx = cx;
    l->cy = cy;
    std::lock_guard lk(g_lists_mutex);
    HIMAGELIST raw = l.release(); // handed out; ImageList_Destroy frees it
    g_lists.insert(raw);
    return raw;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
    // Declared before the lock so that it is destroyed after it: the images are freed once the
    // mutex is released.
    std::unique_ptr<IMAGELIST> gone;
    std::lock_guard lk(g_lists_mutex);
    // Erasing decides ownership, so a second destroy of the same handle finds nothing and returns
    // FALSE.
    if (!g_lists.erase(himl))
        return FALSE;
    gone.reset(himl);
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP) {
    HIMAGELIST l = checked(himl);
    return l ? add_strip(l, ui::gdi::image_of(hbmImage), nullptr) : -1;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    HIMAGELIST l = checked(himl);
    QColor c(GetRValue(crMask), GetGValue(crMask), GetBValue(crMask));
    return l ? add_strip(l, ui::gdi::image_of(hbmImage), &c) : -1;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    HIMAGELIST l = checked(himl);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    HIMAGELIST l = checked(himl);
    if (!l)
        return FALSE;
    if (i == -1) {
        l->images.clear();
        return TRUE;
    }
    if (i < 0 || i >= static_cast<int>(l->images.size()))
        return FALSE;
    // Later images move down by one, so indices held by callers above i change.
    l->images.erase(l->images.begin() + i);
    return TRUE;
}

// An index of -1 appends and any other valid index replaces; both return the image's final index.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    HIMAGELIST l = checked(himl);
    QImage img = ui::detail::icon_image(hicon);
    if (!l || img.isNull() || i < -1 || i >= static_cast<int>(l->images.size()))
        return -1;
    if (img.width() != l->cx || img.height() != l->cy)
        img = img.scaled(l->cx, l->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (i == -1) {
        l->images.push_back(img);
        return static_cast<int>(l->images.size()) - 1;
    }
    l->images[static_cast<size_t>(i)] = img;
    return i;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    HIMAGELIST l = checked(himl);
    if (!l || !cx || !cy)
        return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT) {
    HIMAGELIST l = checked(himl);
    if (!l || i < 0 || i >= static_cast<int>(l->images.size()))
        return FALSE;
    return ui::gdi::draw_image(hdcDst, x, y, l->images[static_cast<size_t>(i)]) ? TRUE : FALSE;
}

namespace ui::detail {
QIcon imagelist_icon(HIMAGELIST list, int index) {
    HIMAGELIST l = checked(list);
    if (!l || index < 0 || index >= static_cast<int>(l->images.size()))
        return {};
    return QIcon(QPixmap::fromImage(l->images[static_cast<size_t>(index)]));
}
} // namespace ui::detail
