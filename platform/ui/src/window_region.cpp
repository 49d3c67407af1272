// Window regions: the view's mask, so that Qt draws and hits only inside the region. The region
// object passes to the window; the window keeps its own copy of the area.

#include "gdi_internal.h"
#include "ui/gdi.h"
#include "ui/window.h"

#include <QWidget>

#include <map>

namespace {

// Each window's region, UI thread only; forgotten when the window is destroyed or the region removed.
std::map<HWND, QRegion>& regions() {
    static std::map<HWND, QRegion> map;
    return map;
}

} // namespace

int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw) {
    if (!IsWindow(hWnd))
        return 0;
    QWidget* view = ui::view_of(hWnd);
    if (!hRgn) {
        regions().erase(hWnd);
        if (view)
            view->clearMask();
    } else {
        const std::optional<QRegion> area = ui::gdi::region_of(hRgn);
        if (!area)
            return 0;
        regions()[hWnd] = *area;
        DeleteObject(hRgn);
        // An empty mask would mean no mask at all: an empty region shows nothing instead.
        if (view)
            view->setMask(area->isEmpty() ? QRegion(-1, -1, 1, 1) : *area);
    }
    if (bRedraw && view)
        view->update();
    return 1;
}

int GetWindowRgn(HWND hWnd, HRGN hRgn) {
    const auto it = regions().find(hWnd);
    if (it == regions().end() || !IsWindow(hWnd) || !ui::gdi::set_region(hRgn, it->second)) {
        if (it != regions().end() && !IsWindow(hWnd))
            regions().erase(it);
        return RGN_ERROR;
    }
    if (it->second.isEmpty())
        return NULLREGION;
    return it->second.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
