#pragma once
// Device contexts over QPainter, shared by the window views and the controls.

#include "ui/gdi.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QSize>

#include <memory>
#include <optional>

class QPainter;

namespace ui::gdi {

struct dc_deleter {
    void operator()(HDC dc) const;
};
using unique_dc = std::unique_ptr<HDC__, dc_deleter>;

// A context drawing through a painter that someone else owns (a paint event's).
unique_dc make_painter_dc(QPainter* painter, QSize size);
QFont qfont_of(HFONT font);
// Draws an image with its transparency onto a DC (image lists).
bool draw_image(HDC dc, int x, int y, const QImage& image);
// A region object's area (null for a handle that is no region), a new region object, and a change
// of an existing one's area.
std::optional<QRegion> region_of(HRGN region);
HRGN make_region(const QRegion& region);
bool set_region(HRGN handle, const QRegion& region);
// The template font of dialogs, "MS Shell Dlg" 8 points.
QFont default_gui_font();
// A font's character cell in whole pixels, as the text metrics give it: the ascent and the descent
// each rounded up, so the cell holds every glyph's extent.
struct cell_metrics {
    int ascent;
    int descent;
    int height() const { return ascent + descent; }
};
cell_metrics cell_of(const QFont& font);

} // namespace ui::gdi

namespace ui::detail {
// What a window shows now, its child windows included, at its client size; `fallback` when it has
// no view or is being drawn already.
QImage window_picture(HWND hwnd, const QImage& fallback);
} // namespace ui::detail
