/*
 * Implements region handles on top of QRegion. Handles live in the shared object table;
 * region_of() copies a region out and set_region() writes one back, so the calculations work on
 * values and not on the stored object. Results are classified by region_type() as empty, one
 * rectangle or several.
 */
#include "gdi_objects.h"

using namespace ui::gdi;

namespace {

int region_type(const QRegion& r) {
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

namespace ui::gdi {

// An empty optional means a dead handle or one of another kind, which keeps it apart from a valid
// but empty region.
std::optional<QRegion> region_of(HRGN handle) {
    if (auto* r = as<region_obj>(handle, kind::region))
        return r->region;
    return std::nullopt;
}

HRGN make_region(const QRegion& region) {
    auto r = std::make_unique<region_obj>();
    r->region = region;
    return reinterpret_cast<HRGN>(adopt(std::move(r)));
}

bool set_region(HRGN handle, const QRegion& region) {
    auto* r = as<region_obj>(handle, kind::region);
    if (r)
        r->region = region;
    return r != nullptr;
}

} // namespace ui::gdi

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive; equal or reversed edges give an empty region.
    const QRect rect = right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
    return ui::gdi::make_region(QRegion(rect));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    const std::optional<QRegion> a = ui::gdi::region_of(src1);
    // RGN_COPY ignores src2, which may then be null. Both operands are copies, so dest can be the
    // same handle as a source.
    const std::optional<QRegion> b = mode == RGN_COPY ? a : ui::gdi::region_of(src2);
    if (!a || !b || !ui::gdi::region_of(dest))
        return RGN_ERROR;
    QRegion out;
    switch (mode) {
        case RGN_AND:
            out = a->intersected(*b);
            break;
        case RGN_OR:
            out = a->united(*b);
            break;
        case RGN_XOR:
            out = a->xored(*b);
            break;
        case RGN_DIFF:
            out = a->subtracted(*b);
            break;
        case RGN_COPY:
            out = *a;
            break;
        default:
            return RGN_ERROR;
    }
    ui::gdi::set_region(dest, out);
    return region_type(out);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    const std::optional<QRegion> r = ui::gdi::region_of(rgn);
    return r && r->contains(QPoint(x, y)) ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, RECT* box) {
    const std::optional<QRegion> r = ui::gdi::region_of(rgn);
    if (!r || !box)
        return RGN_ERROR;
    // QRect's right() is the last column inside: for columns 0 to 9 it is 9, and adding 1 restores
    // the exclusive edge 10.
    const QRect b = r->boundingRect();
    *box = r->isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return region_type(*r);
}
