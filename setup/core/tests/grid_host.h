#pragma once
// A page for the grid and strip tests: a modeless dialog that keeps the grid and strip
// notifications posted to it, and a person's mouse on a child window.

#include "setup/record_tables.h"
#include "ui/afx.h"
#include "ui/window.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <utility>
#include <vector>

namespace grid_test {

constexpr UINT IDD_GRID_HOST = 9601;

class grid_host : public CDialog {
public:
    grid_host() : CDialog(IDD_GRID_HOST) {}
    std::vector<std::pair<WPARAM, LPARAM>> grid_notes;
    std::vector<std::pair<WPARAM, LPARAM>> strip_notes;

protected:
    LRESULT OnGridChanged(WPARAM w, LPARAM l) {
        grid_notes.push_back({w, l});
        return 0;
    }
    LRESULT OnStripChanged(WPARAM w, LPARAM l) {
        strip_notes.push_back({w, l});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

inline void pump() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
}

// A press at `from`, the mouse moved to `to` with the button held, the release there.
inline void drag(HWND h, POINT from, POINT to) {
    QWidget* w = ui::view_of(h);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(from.x, from.y));
    QTest::mouseMove(w, QPoint(to.x, to.y));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(to.x, to.y));
    pump();
}
inline void click(HWND h, POINT p) {
    drag(h, p, p);
}

inline QImage picture(HWND h) {
    return ui::view_of(h)->grab().toImage();
}
inline COLORREF pixel(const QImage& img, int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace grid_test
