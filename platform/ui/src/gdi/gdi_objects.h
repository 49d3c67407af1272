#pragma once
// The object table and the device-context record behind the gdi functions, shared by the files
// that implement them (objects, contexts, text, shapes, blits, printing, regions).

#include "gdi_internal.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegion>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace ui::gdi {

enum class kind { pen, brush, font, bitmap, region };

struct object {
    explicit object(kind k) : what(k) {}
    virtual ~object() = default;
    const kind what;
    bool stock = false;
    // DCs holding it. Stock objects and objects a program shares are selected into DCs of several
    // threads at once (a drawing thread's off-screen DC, the UI thread's paint).
    std::atomic<int> selected{0};
};
struct pen_obj final : object {
    pen_obj() : object(kind::pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};
struct brush_obj final : object {
    brush_obj() : object(kind::brush) {}
    bool hollow = false;
    COLORREF color = 0;
};
struct font_obj final : object {
    font_obj() : object(kind::font) {}
    LOGFONT lf{};
    QFont qf;
};
struct region_obj final : object {
    region_obj() : object(kind::region) {}
    QRegion region;
};
struct bitmap_obj final : object {
    bitmap_obj() : object(kind::bitmap) {}
    QImage image;
    bool bottom_up = false; // a DIB section whose first row in memory is the bottom one
};

extern std::mutex g_objects_mutex;
extern std::unordered_set<object*> g_objects;

template <class T> T* as(HGDIOBJ h, kind k) {
    std::lock_guard lk(g_objects_mutex);
    auto* o = static_cast<object*>(h);
    if (!g_objects.count(o) || o->what != k)
        return nullptr;
    return static_cast<T*>(o);
}

template <class T> T* adopt(std::unique_ptr<T> o) {
    std::lock_guard lk(g_objects_mutex);
    T* raw = o.release(); // handed out as a handle; DeleteObject frees it
    g_objects.insert(raw);
    return raw;
}

QColor qcolor(COLORREF c);
COLORREF colorref(QRgb c);
QFont font_from_logfont(const LOGFONT& lf);
LOGFONT gui_logfont();

} // namespace ui::gdi

struct HDC__ {
    QPainter* painter = nullptr;
    std::unique_ptr<QPainter> own_painter;
    bool restore_painter = false;
    QSize size;
    ui::gdi::bitmap_obj* bitmap = nullptr; // memory DC: the selected bitmap
    ui::gdi::bitmap_obj* blank = nullptr;  // memory DC: its own initial 1x1 bitmap, freed with it
    QImage scratch;                        // window DC outside painting
    HWND window = nullptr;
    ui::gdi::pen_obj* pen = nullptr;
    ui::gdi::brush_obj* brush = nullptr;
    ui::gdi::font_obj* font = nullptr;
    COLORREF text = 0;
    COLORREF bk = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
    int stretch = BLACKONWHITE;
    int rop2 = R2_COPYPEN;
    POINT pos{0, 0};
    // Printer context: pages go to a PDF file between StartDoc and EndDoc.
    std::unique_ptr<QPdfWriter> pdf;
    QString pdf_path;
    int pages = 0;
    // Bitmap printer (tests): each page is drawn on `page`, which stays readable after EndDoc.
    bool bitmap_printer = false;
    bool can_blit = true;
    bool refuse_docs = false;
    QImage page;
};

namespace ui::gdi {

extern std::mutex g_dcs_mutex;
extern std::unordered_set<HDC> g_dcs;

HDC adopt_dc(std::unique_ptr<HDC__> dc);
// The context itself while it is live; null for a stale or foreign handle.
HDC checked(HDC dc);
void begin_on_bitmap(HDC dc, bitmap_obj* bmp);
// The picture a DC shows, for blits to read. A memory DC's bitmap is read where it lies, in its
// rows' memory order: `image` views the bitmap's pixels (valid while the bitmap stays selected and
// no copy is made). Null for DCs that cannot be read.
struct readable_picture {
    QImage image;
    bool bottom_up = false; // image's first row is the picture's bottom one
    // The rows and columns of `image` that hold a rectangle of the picture.
    QRect stored(const QRect& r) const {
        return bottom_up ? QRect(r.x(), image.height() - r.y() - r.height(), r.width(), r.height()) : r;
    }
};
readable_picture readable_image(HDC dc);

} // namespace ui::gdi
