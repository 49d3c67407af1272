#include "gdi_internal.h"
#include "view.h"

#include <QFontMetrics>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace ui::gdi {
namespace {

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

// Live objects, so a stale or foreign handle is refused instead of followed.
std::mutex g_objects_mutex;
std::unordered_set<object*> g_objects;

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

QColor qcolor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF colorref(QRgb c) {
    return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c)));
}

QFont font_from_logfont(const LOGFONT& lf) {
    std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    QFont f(detail::to_qt(map_face(face)));
    LONG h = lf.lfHeight;
    // Negative heights are character heights, positive ones cell heights (with internal leading).
    int px = h < 0 ? -h : (h > 0 ? std::max(1, h * 4 / 5) : 11);
    f.setPixelSize(px);
    if (lf.lfWeight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(lf.lfWeight, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setStyleStrategy(QFont::NoAntialias);
    // Whole-pixel advances, as the system's own text has: fractional ones round each glyph apart
    // and leave gaps such as "0 1" inside a date.
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

LOGFONT gui_logfont() {
    LOGFONT lf{};
    lf.lfHeight = -11; // 8 points at 96 dots per inch
    lf.lfWeight = FW_NORMAL;
    const char16_t face[] = u"MS Shell Dlg";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return lf;
}

} // namespace
} // namespace ui::gdi

using namespace ui::gdi;

struct HDC__ {
    QPainter* painter = nullptr;
    std::unique_ptr<QPainter> own_painter;
    bool restore_painter = false;
    QSize size;
    bitmap_obj* bitmap = nullptr; // memory DC: the selected bitmap
    bitmap_obj* blank = nullptr;  // memory DC: its own initial 1x1 bitmap, freed with it
    QImage scratch;               // window DC outside painting
    HWND window = nullptr;
    pen_obj* pen = nullptr;
    brush_obj* brush = nullptr;
    font_obj* font = nullptr;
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
namespace {

std::mutex g_dcs_mutex;
std::unordered_set<HDC> g_dcs;

HDC adopt_dc(std::unique_ptr<HDC__> dc) {
    std::lock_guard lk(g_dcs_mutex);
    HDC raw = dc.release(); // handed out; DeleteDC, ReleaseDC or EndPaint frees it
    g_dcs.insert(raw);
    return raw;
}

HDC checked(HDC dc) {
    std::lock_guard lk(g_dcs_mutex);
    return g_dcs.count(dc) ? dc : nullptr;
}

void begin_on_bitmap(HDC dc, bitmap_obj* bmp) {
    dc->own_painter.reset();
    dc->bitmap = bmp;
    dc->size = bmp->image.size();
    dc->own_painter = std::make_unique<QPainter>(&bmp->image);
    if (bmp->bottom_up)
        dc->own_painter->setTransform(QTransform(1, 0, 0, -1, 0, bmp->image.height()));
    dc->painter = dc->own_painter.get();
}

// The colour a pen or brush leaves under the context's mix mode.
COLORREF mixed(COLORREF c, int rop2) {
    return rop2 == R2_NOTCOPYPEN ? (~c & 0x00FFFFFF) : c;
}

QPen qpen(const pen_obj* p, int rop2) {
    if (!p || p->style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(qcolor(mixed(p->color, rop2)));
    pen.setWidth(std::max(1, p->width));
    // Styles only pattern one-pixel pens; wider ones draw solid.
    switch (p->width > 1 ? PS_SOLID : p->style) {
        case PS_DASH:
            pen.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            pen.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            pen.setStyle(Qt::DashDotLine);
            break;
        case PS_DASHDOTDOT:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
    }
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// A brush handle may be a system colour index plus one.
bool brush_color(HBRUSH hbr, QColor& out) {
    auto v = reinterpret_cast<std::uintptr_t>(hbr);
    if (v >= 1 && v <= 31) {
        out = qcolor(GetSysColor(static_cast<int>(v - 1)));
        return true;
    }
    auto* b = as<brush_obj>(hbr, kind::brush);
    if (!b || b->hollow)
        return false;
    out = qcolor(b->color);
    return true;
}

QFont dc_font(HDC dc) {
    return dc->font ? dc->font->qf : default_gui_font();
}

// The picture a DC shows, in its logical orientation; null for DCs that cannot be read.
QImage readable_image(HDC dc) {
    if (dc && !dc->bitmap && dc->window && !dc->scratch.isNull())
        return ui::detail::window_picture(dc->window, dc->scratch);
    if (!dc || !dc->bitmap)
        return {};
    return dc->bitmap->bottom_up ? dc->bitmap->image.mirrored(false, true) : dc->bitmap->image;
}

QString text_arg(LPCWSTR s, int c) {
    if (!s)
        return {};
    return c < 0 ? QString::fromUtf16(s) : QString::fromUtf16(s, c);
}

} // namespace

void dc_deleter::operator()(HDC dc) const {
    DeleteDC(dc);
}

unique_dc make_painter_dc(QPainter* painter, QSize size) {
    auto dc = std::make_unique<HDC__>();
    dc->painter = painter;
    dc->size = size;
    painter->save();
    dc->restore_painter = true;
    return unique_dc(adopt_dc(std::move(dc)));
}

bool draw_image(HDC hdc, int x, int y, const QImage& image) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return false;
    dc->painter->drawImage(QPoint(x, y), image);
    return true;
}

QFont default_gui_font() {
    return font_from_logfont(gui_logfont());
}

cell_metrics cell_of(const QFont& font) {
    const QFontMetricsF fm(font);
    return cell_metrics{static_cast<int>(std::ceil(fm.ascent() - 1e-3)),
                        static_cast<int>(std::ceil(fm.descent() - 1e-3))};
}

QFont qfont_of(HFONT font) {
    if (auto* f = as<font_obj>(font, kind::font))
        return f->qf;
    return default_gui_font();
}

std::u16string map_face(const std::u16string& face) {
    QString f = detail::to_qt(face).toLower();
    if (f.isEmpty() || f == "ms shell dlg" || f == "ms shell dlg 2" || f == "ms sans serif" ||
        f == "tahoma" || f == "arial" || f == "verdana" || f == "microsoft sans serif" || f == "segoe ui" ||
        f == "system" || f == "helvetica" || f == "gulim" || f == "dotum" || f == "simsun" || f == "mingliu")
        return u"Liberation Sans";
    if (f == "times new roman" || f == "times" || f == "ms serif")
        return u"Liberation Serif";
    if (f == "courier new" || f == "courier" || f == "lucida console" || f == "fixedsys" || f == "terminal")
        return u"Liberation Mono";
    if (f == "arial narrow")
        return u"Liberation Sans Narrow";
    return face;
}

QImage image_of(HBITMAP bmp) {
    auto* b = as<bitmap_obj>(bmp, kind::bitmap);
    if (!b)
        return {};
    return b->bottom_up ? b->image.mirrored(false, true) : b->image.copy();
}

bool dc_pixels(HDC hdc, dc_pixels_view& out) {
    HDC dc = checked(hdc);
    if (!dc || !dc->bitmap || dc->bitmap->bottom_up || dc->bitmap->image.format() != QImage::Format_RGB32)
        return false;
    QImage& img = dc->bitmap->image;
    out = dc_pixels_view{img.bits(), img.width(), img.height(), static_cast<int>(img.bytesPerLine())};
    return true;
}

HBITMAP bitmap_from_image(const QImage& image) {
    auto b = std::make_unique<bitmap_obj>();
    b->image = image.convertToFormat(QImage::Format_RGB32);
    return reinterpret_cast<HBITMAP>(adopt(std::move(b)));
}

} // namespace ui::gdi

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps) {
    if (!ps || !IsWindow(hWnd))
        return nullptr;
    *ps = PAINTSTRUCT{};
    GetClientRect(hWnd, &ps->rcPaint);
    auto* st = ui::detail::state_of(hWnd);
    if (st && st->paint_painter) {
        ps->hdc = make_painter_dc(st->paint_painter, QSize(ps->rcPaint.right, ps->rcPaint.bottom)).release();
    } else {
        // Painting outside a paint cycle draws nowhere visible, as on a hidden window.
        ps->hdc = GetDC(hWnd);
    }
    return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc)
        DeleteDC(ps->hdc);
    return TRUE;
}

HDC GetDC(HWND hWnd) {
    auto dc = std::make_unique<HDC__>();
    RECT rc{0, 0, 1, 1};
    if (hWnd)
        GetClientRect(hWnd, &rc);
    dc->scratch = QImage(std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom), QImage::Format_RGB32);
    dc->scratch.fill(Qt::white);
    dc->own_painter = std::make_unique<QPainter>(&dc->scratch);
    dc->painter = dc->own_painter.get();
    dc->size = dc->scratch.size();
    dc->window = hWnd;
    return adopt_dc(std::move(dc));
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    HDC dc = checked(hDC);
    if (!dc)
        return 0;
    bool off_screen = dc->window != nullptr;
    DeleteDC(hDC);
    // What was drawn off screen is shown by the window's next paint cycle; a context of a paint
    // cycle in progress drew on the screen already.
    if (hWnd && off_screen)
        InvalidateRect(hWnd, nullptr, FALSE);
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<HDC__>();
    auto blank = std::make_unique<bitmap_obj>();
    blank->image = QImage(1, 1, QImage::Format_RGB32);
    blank->image.fill(Qt::black);
    dc->blank = adopt(std::move(blank));
    HDC raw = adopt_dc(std::move(dc));
    begin_on_bitmap(raw, raw->blank);
    ++raw->blank->selected;
    return raw;
}

BOOL DeleteDC(HDC hdc) {
    std::unique_ptr<HDC__> dc;
    {
        std::lock_guard lk(g_dcs_mutex);
        if (!g_dcs.erase(hdc))
            return FALSE;
        dc.reset(hdc);
    }
    if (dc->restore_painter && dc->painter)
        dc->painter->restore();
    dc->own_painter.reset();
    for (object* o : {static_cast<object*>(dc->pen), static_cast<object*>(dc->brush),
                      static_cast<object*>(dc->font), static_cast<object*>(dc->bitmap)}) {
        if (o)
            --o->selected;
    }
    if (dc->blank)
        DeleteObject(dc->blank);
    return TRUE;
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    auto p = std::make_unique<pen_obj>();
    p->style = iStyle;
    p->width = cWidth;
    p->color = color;
    return reinterpret_cast<HPEN>(adopt(std::move(p)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_unique<brush_obj>();
    b->color = color;
    return reinterpret_cast<HBRUSH>(adopt(std::move(b)));
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf)
        return nullptr;
    auto f = std::make_unique<font_obj>();
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->qf = font_from_logfont(f->lf);
    return reinterpret_cast<HFONT>(adopt(std::move(f)));
}

HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                 DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD, DWORD, DWORD, DWORD,
                 LPCWSTR pszFaceName) {
    LOGFONT lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = bItalic ? 1 : 0;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfStrikeOut = bStrikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    if (pszFaceName) {
        for (int i = 0; i < LF_FACESIZE - 1 && pszFaceName[i]; ++i)
            lf.lfFaceName[i] = pszFaceName[i];
    }
    return CreateFontIndirect(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    if (cx <= 0 || cy <= 0 || cx > 32768 || cy > 32768)
        return nullptr;
    auto b = std::make_unique<bitmap_obj>();
    b->image = QImage(cx, cy, QImage::Format_RGB32);
    if (b->image.isNull())
        return nullptr;
    b->image.fill(Qt::black);
    return reinterpret_cast<HBITMAP>(adopt(std::move(b)));
}

HBITMAP CreateBitmap(int w, int h, UINT, UINT bits, const void* data) {
    HBITMAP hb = CreateCompatibleBitmap(nullptr, w, h);
    auto* b = as<bitmap_obj>(hb, kind::bitmap);
    if (b && data && bits == 32) {
        for (int y = 0; y < h; ++y)
            std::memcpy(b->image.scanLine(y), static_cast<const BYTE*>(data) + static_cast<size_t>(y) * w * 4,
                        static_cast<size_t>(w) * 4);
    }
    return hb;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT, void** bits, HANDLE, DWORD) {
    if (!bmi)
        return nullptr;
    const auto& h = bmi->bmiHeader;
    LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biWidth <= 0 || height <= 0 || h.biWidth > 32768 || height > 32768 || h.biCompression != BI_RGB ||
        (h.biBitCount != 32 && h.biBitCount != 24))
        return nullptr;
    auto b = std::make_unique<bitmap_obj>();
    // Both layouts match the DIB's bytes: B,G,R(,X) per pixel, rows padded to four bytes.
    b->image = QImage(h.biWidth, height, h.biBitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    if (b->image.isNull())
        return nullptr;
    b->image.fill(Qt::black);
    b->bottom_up = h.biHeight > 0;
    if (bits)
        *bits = b->image.bits();
    return reinterpret_cast<HBITMAP>(adopt(std::move(b)));
}

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, void* out, BITMAPINFO* bmi, UINT) {
    auto* b = as<bitmap_obj>(hbm, kind::bitmap);
    if (!b || !bmi)
        return 0;
    auto& h = bmi->bmiHeader;
    const QImage& img = b->image;
    if (!out) {
        h.biWidth = img.width();
        h.biHeight = b->bottom_up ? img.height() : img.height();
        h.biPlanes = 1;
        if (h.biBitCount != 24 && h.biBitCount != 32)
            h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((img.width() * h.biBitCount + 31) / 32) * 4 * img.height());
        return img.height();
    }
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth != img.width())
        return 0;
    QImage logical = b->bottom_up ? img.mirrored(false, true) : img;
    QImage conv = logical.convertToFormat(h.biBitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    const bool want_bottom_up = h.biHeight > 0;
    const UINT total = static_cast<UINT>(conv.height());
    if (start >= total)
        return 0;
    lines = std::min(lines, total - start);
    const size_t stride = static_cast<size_t>(((conv.width() * h.biBitCount + 31) / 32) * 4);
    auto* dst = static_cast<BYTE*>(out);
    for (UINT i = 0; i < lines; ++i) {
        // Scan line numbers count from the bottom in a bottom-up DIB.
        UINT dib_row = start + i;
        int y = want_bottom_up ? static_cast<int>(total - 1 - dib_row) : static_cast<int>(dib_row);
        std::memcpy(dst + i * stride, conv.constScanLine(y),
                    std::min<size_t>(stride, static_cast<size_t>(conv.bytesPerLine())));
    }
    return static_cast<int>(lines);
}

HGDIOBJ GetStockObject(int i) {
    static object* stock[DEFAULT_GUI_FONT + 1] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        const COLORREF grays[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                  RGB(0, 0, 0)};
        for (int b = WHITE_BRUSH; b <= BLACK_BRUSH; ++b)
            stock[b] = static_cast<object*>(static_cast<void*>(CreateSolidBrush(grays[b])));
        auto hollow = std::make_unique<brush_obj>();
        hollow->hollow = true;
        stock[NULL_BRUSH] = adopt(std::move(hollow));
        stock[WHITE_PEN] =
            static_cast<object*>(static_cast<void*>(CreatePen(PS_SOLID, 1, RGB(255, 255, 255))));
        stock[BLACK_PEN] = static_cast<object*>(static_cast<void*>(CreatePen(PS_SOLID, 1, 0)));
        stock[NULL_PEN] = static_cast<object*>(static_cast<void*>(CreatePen(PS_NULL, 0, 0)));
        LOGFONT lf = gui_logfont();
        HFONT f = CreateFontIndirect(&lf);
        for (int k : {ANSI_VAR_FONT, SYSTEM_FONT, DEFAULT_GUI_FONT})
            stock[k] = static_cast<object*>(static_cast<void*>(f));
        for (object* o : stock) {
            if (o)
                o->stock = true;
        }
    });
    return (i >= 0 && i <= DEFAULT_GUI_FONT) ? stock[i] : nullptr;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    HDC dc = checked(hdc);
    if (!dc)
        return nullptr;
    object* o = nullptr;
    {
        std::lock_guard lk(g_objects_mutex);
        if (g_objects.count(static_cast<object*>(h)))
            o = static_cast<object*>(h);
    }
    if (!o)
        return nullptr;
    object* old = nullptr;
    switch (o->what) {
        case kind::pen:
            old = dc->pen ? dc->pen : static_cast<object*>(GetStockObject(BLACK_PEN));
            if (dc->pen)
                --dc->pen->selected;
            dc->pen = static_cast<pen_obj*>(o);
            break;
        case kind::brush:
            old = dc->brush ? dc->brush : static_cast<object*>(GetStockObject(WHITE_BRUSH));
            if (dc->brush)
                --dc->brush->selected;
            dc->brush = static_cast<brush_obj*>(o);
            break;
        case kind::font:
            old = dc->font ? dc->font : static_cast<object*>(GetStockObject(SYSTEM_FONT));
            if (dc->font)
                --dc->font->selected;
            dc->font = static_cast<font_obj*>(o);
            break;
        case kind::bitmap: {
            if (!dc->blank)
                return nullptr; // only memory DCs take bitmaps
            auto* b = static_cast<bitmap_obj*>(o);
            if (b->selected && b != dc->bitmap)
                return nullptr; // a bitmap is in one DC at a time
            old = dc->bitmap;
            if (dc->bitmap)
                --dc->bitmap->selected;
            begin_on_bitmap(dc, b);
            break;
        }
        case kind::region:
            return nullptr; // clipping regions are not selected into contexts here
    }
    ++o->selected;
    return old;
}

BOOL DeleteObject(HGDIOBJ ho) {
    std::unique_ptr<object> o;
    {
        std::lock_guard lk(g_objects_mutex);
        auto* raw = static_cast<object*>(ho);
        // Stock objects stay; an object still selected into a DC is not freed under it.
        if (!g_objects.count(raw) || raw->stock || raw->selected > 0)
            return FALSE;
        g_objects.erase(raw);
        o.reset(raw);
    }
    return TRUE;
}

int GetObject(HGDIOBJ h, int c, void* pv) {
    if (auto* b = as<bitmap_obj>(h, kind::bitmap)) {
        if (!pv)
            return sizeof(BITMAP);
        if (c < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP bm{0,
                  b->image.width(),
                  b->image.height(),
                  static_cast<LONG>(b->image.bytesPerLine()),
                  1,
                  static_cast<WORD>(b->image.depth()),
                  b->image.bits()};
        std::memcpy(pv, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    if (auto* f = as<font_obj>(h, kind::font)) {
        if (!pv)
            return sizeof(LOGFONT);
        if (c < static_cast<int>(sizeof(LOGFONT)))
            return 0;
        std::memcpy(pv, &f->lf, sizeof(LOGFONT));
        return sizeof(LOGFONT);
    }
    return 0;
}

DWORD GetSysColor(int i) {
    switch (i) {
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT:
        case COLOR_BTNTEXT:
            return RGB(0, 0, 0);
        case COLOR_HIGHLIGHT:
            return RGB(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT:
        case COLOR_BTNHIGHLIGHT:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        case COLOR_BTNSHADOW:
            return RGB(160, 160, 160);
        case COLOR_GRAYTEXT:
            return RGB(109, 109, 109);
        case COLOR_BACKGROUND:
            return RGB(0, 0, 0);
        default:
            return RGB(200, 200, 200);
    }
}

HBRUSH GetSysColorBrush(int i) {
    return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(i + 1));
}

COLORREF SetTextColor(HDC hdc, COLORREF c) {
    HDC dc = checked(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->text, c);
}
COLORREF GetTextColor(HDC hdc) {
    HDC dc = checked(hdc);
    return dc ? dc->text : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    HDC dc = checked(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->bk, c);
}
COLORREF GetBkColor(HDC hdc) {
    HDC dc = checked(hdc);
    return dc ? dc->bk : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode) {
    HDC dc = checked(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->bk_mode, mode);
}
int GetBkMode(HDC hdc) {
    HDC dc = checked(hdc);
    return dc ? dc->bk_mode : 0;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    HDC dc = checked(hdc);
    return dc ? std::exchange(dc->align, align) : 0;
}
int SetStretchBltMode(HDC hdc, int mode) {
    HDC dc = checked(hdc);
    return dc ? std::exchange(dc->stretch, mode) : 0;
}
int SetROP2(HDC hdc, int mode) {
    HDC dc = checked(hdc);
    if (!dc || (mode != R2_COPYPEN && mode != R2_NOTCOPYPEN))
        return 0;
    return std::exchange(dc->rop2, mode);
}
int GetROP2(HDC hdc) {
    HDC dc = checked(hdc);
    return dc ? dc->rop2 : 0;
}

BOOL TextOut(HDC hdc, int x, int y, LPCWSTR s, int c) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return FALSE;
    QString text = text_arg(s, c);
    QFont f = dc_font(dc);
    QFontMetrics fm(f);
    const cell_metrics cell = cell_of(f);
    int w = fm.horizontalAdvance(text);
    if ((dc->align & TA_CENTER) == TA_CENTER)
        x -= w / 2;
    else if (dc->align & TA_RIGHT)
        x -= w;
    if ((dc->align & TA_BASELINE) == TA_BASELINE)
        y -= cell.ascent;
    else if (dc->align & TA_BOTTOM)
        y -= cell.height();
    QPainter& p = *dc->painter;
    if (dc->bk_mode == OPAQUE)
        p.fillRect(QRect(x, y, w, cell.height()), qcolor(dc->bk));
    p.setFont(f);
    p.setPen(qcolor(dc->text));
    p.drawText(QPoint(x, y + cell.ascent), text);
    return TRUE;
}

int DrawText(HDC hdc, LPCWSTR s, int c, RECT* r, UINT format) {
    HDC dc = checked(hdc);
    if (!dc || !r)
        return 0;
    QString text = text_arg(s, c);
    QFont f = dc_font(dc);
    QFontMetrics fm(f);
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= (format & DT_VCENTER)  ? Qt::AlignVCenter
                 : (format & DT_BOTTOM) ? Qt::AlignBottom
                                        : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    if (format & DT_SINGLELINE)
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QRect box(r->left, r->top, r->right - r->left, r->bottom - r->top);
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE))
        text = fm.elidedText(text, Qt::ElideRight, box.width());
    QRect bound = fm.boundingRect(box, flags, text);
    if (format & DT_SINGLELINE) // one line is one line height, as GetTextMetrics gives it
        bound = QStyle::alignedRect(Qt::LeftToRight, Qt::Alignment(flags & 0xFF),
                                    QSize(fm.horizontalAdvance(text), cell_of(f).height()), box);
    if (format & DT_CALCRECT) {
        r->right = r->left + bound.width();
        r->bottom = r->top + bound.height();
        return bound.height();
    }
    if (!dc->painter)
        return 0;
    QPainter& p = *dc->painter;
    p.save();
    if (!(format & DT_NOCLIP))
        p.setClipRect(box, Qt::IntersectClip);
    if (dc->bk_mode == OPAQUE)
        p.fillRect(bound, qcolor(dc->bk));
    p.setFont(f);
    p.setPen(qcolor(dc->text));
    p.drawText(box, flags, text);
    p.restore();
    return bound.height();
}

BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR s, int c, SIZE* sz) {
    HDC dc = checked(hdc);
    if (!dc || !sz)
        return FALSE;
    const QFont f = dc_font(dc);
    sz->cx = QFontMetrics(f).horizontalAdvance(text_arg(s, c));
    sz->cy = cell_of(f).height();
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    HDC dc = checked(hdc);
    if (!dc || !tm)
        return FALSE;
    QFont f = dc_font(dc);
    QFontMetrics fm(f);
    const cell_metrics cell = cell_of(f);
    tm->tmHeight = cell.height();
    tm->tmAscent = cell.ascent;
    tm->tmDescent = cell.descent;
    tm->tmInternalLeading = cell.height() - f.pixelSize();
    tm->tmExternalLeading = fm.leading();
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = f.weight();
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    HDC dc = checked(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return FALSE;
    QPainter& p = *dc->painter;
    p.setPen(qpen(dc->pen ? dc->pen : static_cast<pen_obj*>(GetStockObject(BLACK_PEN)), dc->rop2));
    // The pen's flat cap leaves the end point out, as LineTo does.
    if (x != dc->pos.x || y != dc->pos.y)
        p.drawLine(QPoint(dc->pos.x, dc->pos.y), QPoint(x, y));
    dc->pos = POINT{x, y};
    return TRUE;
}

namespace {
void shape(HDC dc, int l, int t, int r, int b, bool ellipse) {
    QPainter& p = *dc->painter;
    auto* pen = dc->pen ? dc->pen : static_cast<pen_obj*>(GetStockObject(BLACK_PEN));
    auto* brush = dc->brush ? dc->brush : static_cast<brush_obj*>(GetStockObject(WHITE_BRUSH));
    p.setPen(qpen(pen, dc->rop2));
    p.setBrush(brush->hollow ? QBrush(Qt::NoBrush) : QBrush(qcolor(mixed(brush->color, dc->rop2))));
    QRect box(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1));
    if (ellipse)
        p.drawEllipse(box);
    else
        p.drawRect(box);
}
} // namespace

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return FALSE;
    shape(dc, l, t, r, b, false);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return FALSE;
    shape(dc, l, t, r, b, true);
    return TRUE;
}

int FillRect(HDC hDC, const RECT* r, HBRUSH hbr) {
    HDC dc = checked(hDC);
    QColor c;
    if (!dc || !dc->painter || !r || !brush_color(hbr, c))
        return 0;
    dc->painter->fillRect(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top), c);
    return 1;
}

int FrameRect(HDC hDC, const RECT* r, HBRUSH hbr) {
    HDC dc = checked(hDC);
    QColor c;
    if (!dc || !dc->painter || !r || !brush_color(hbr, c))
        return 0;
    QPainter& p = *dc->painter;
    int w = r->right - r->left, h = r->bottom - r->top;
    if (w <= 0 || h <= 0)
        return 0;
    p.fillRect(QRect(r->left, r->top, w, 1), c);
    p.fillRect(QRect(r->left, r->bottom - 1, w, 1), c);
    p.fillRect(QRect(r->left, r->top, 1, h), c);
    p.fillRect(QRect(r->right - 1, r->top, 1, h), c);
    return 1;
}

BOOL StretchBlt(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                DWORD rop) {
    HDC dst = checked(hdcDest);
    if (!dst || !dst->painter)
        return FALSE;
    QPainter& p = *dst->painter;
    QRect target(xd, yd, wd, hd);
    if (rop == BLACKNESS || rop == WHITENESS) {
        p.fillRect(target, rop == BLACKNESS ? Qt::black : Qt::white);
        return TRUE;
    }
    if (rop == PATCOPY) {
        if (dst->brush && !dst->brush->hollow)
            p.fillRect(target, qcolor(dst->brush->color));
        return TRUE;
    }
    QImage src = readable_image(checked(hdcSrc));
    if (src.isNull())
        return FALSE;
    QRect source(xs, ys, ws, hs);
    // Negative extents mirror the picture.
    // The whole picture needs no copy of its own.
    QImage part = source.normalized() == src.rect() ? src : src.copy(source.normalized());
    if ((ws < 0) != (wd < 0) || (hs < 0) != (hd < 0))
        part = part.mirrored((ws < 0) != (wd < 0), (hs < 0) != (hd < 0));
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, dst->stretch == HALFTONE);
    switch (rop) {
        case SRCPAINT:
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case SRCAND:
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case SRCINVERT:
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        default:
            p.setCompositionMode(QPainter::CompositionMode_Source);
            break;
    }
    p.drawImage(target.normalized(), part);
    p.restore();
    return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return CLR_INVALID;
    dc->painter->fillRect(QRect(x, y, 1, 1), qcolor(color));
    return color;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    HDC dc = checked(hdc);
    if (!dc || !dc->bitmap)
        return CLR_INVALID;
    const QImage& img = dc->bitmap->image;
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return CLR_INVALID;
    int row = dc->bitmap->bottom_up ? img.height() - 1 - y : y;
    return colorref(img.pixel(x, row));
}

namespace {
constexpr int pdf_dpi = 300;
QSize pdf_page_pixels() {
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    return layout.fullRectPixels(pdf_dpi).size();
}
} // namespace

HDC ui::gdi::create_pdf_dc(const std::u16string& path) {
    auto dc = std::make_unique<HDC__>();
    dc->pdf_path = detail::to_qt(path);
    dc->size = pdf_page_pixels();
    return adopt_dc(std::move(dc));
}

HDC ui::gdi::create_bitmap_printer_dc(int width, int height, bool can_blit, bool refuse_docs) {
    auto dc = std::make_unique<HDC__>();
    dc->bitmap_printer = true;
    dc->can_blit = can_blit;
    dc->refuse_docs = refuse_docs;
    dc->size = QSize(std::max(1, width), std::max(1, height));
    return adopt_dc(std::move(dc));
}

bool ui::gdi::printer_page(HDC hdc, dc_pixels_view& out, int& pages) {
    HDC dc = checked(hdc);
    if (!dc || !dc->bitmap_printer || dc->page.isNull())
        return false;
    out = dc_pixels_view{dc->page.bits(), dc->page.width(), dc->page.height(),
                         static_cast<int>(dc->page.bytesPerLine())};
    pages = dc->pages;
    return true;
}

int GetDeviceCaps(HDC hdc, int index) {
    HDC dc = checked(hdc);
    if (!dc)
        return 0;
    if (index == RASTERCAPS)
        return dc->can_blit ? static_cast<int>(RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP)
                            : static_cast<int>(RC_STRETCHDIB | RC_DI_BITMAP);
    bool printer = !dc->pdf_path.isEmpty() || dc->bitmap_printer;
    int dpi = printer ? pdf_dpi : 96;
    switch (index) {
        case HORZRES:
        case PHYSICALWIDTH:
            return dc->size.width();
        case VERTRES:
        case PHYSICALHEIGHT:
            return dc->size.height();
        case LOGPIXELSX:
        case LOGPIXELSY:
            return dpi;
        case HORZSIZE:
            return dc->size.width() * 254 / (dpi * 10);
        case VERTSIZE:
            return dc->size.height() * 254 / (dpi * 10);
        case BITSPIXEL:
            return 32;
        default:
            return 0;
    }
}

int StartDoc(HDC hdc, const DOCINFO* di) {
    HDC dc = checked(hdc);
    if (dc && dc->bitmap_printer) {
        if (dc->refuse_docs || dc->own_painter)
            return SP_ERROR;
        dc->page = QImage(dc->size, QImage::Format_RGB32);
        dc->page.fill(Qt::white);
        dc->own_painter = std::make_unique<QPainter>(&dc->page);
        dc->painter = dc->own_painter.get();
        dc->pages = 0;
        return 1;
    }
    if (!dc || dc->pdf_path.isEmpty() || dc->pdf)
        return SP_ERROR;
    if (di && di->lpszOutput)
        dc->pdf_path = ui::detail::to_qt(di->lpszOutput);
    dc->pdf = std::make_unique<QPdfWriter>(dc->pdf_path);
    dc->pdf->setResolution(pdf_dpi);
    dc->pdf->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    if (di && di->lpszDocName)
        dc->pdf->setTitle(ui::detail::to_qt(di->lpszDocName));
    dc->own_painter = std::make_unique<QPainter>();
    if (!dc->own_painter->begin(dc->pdf.get())) {
        dc->own_painter.reset();
        dc->pdf.reset();
        return SP_ERROR;
    }
    dc->painter = dc->own_painter.get();
    dc->pages = 0;
    return 1;
}

int StartPage(HDC hdc) {
    HDC dc = checked(hdc);
    if (dc && dc->bitmap_printer && dc->own_painter) {
        dc->page.fill(Qt::white); // the page keeps only the last one printed
        ++dc->pages;
        return 1;
    }
    if (!dc || !dc->pdf)
        return SP_ERROR;
    // The writer starts with a page; each later one is a new page.
    if (dc->pages > 0)
        dc->pdf->newPage();
    ++dc->pages;
    return 1;
}

int EndPage(HDC hdc) {
    HDC dc = checked(hdc);
    return dc && (dc->pdf || (dc->bitmap_printer && dc->own_painter)) ? 1 : SP_ERROR;
}

int EndDoc(HDC hdc) {
    HDC dc = checked(hdc);
    if (dc && dc->bitmap_printer && dc->own_painter) {
        dc->painter = nullptr;
        dc->own_painter.reset();
        return 1;
    }
    if (!dc || !dc->pdf)
        return SP_ERROR;
    dc->painter = nullptr;
    dc->own_painter.reset(); // ends the painter, which writes the file
    dc->pdf.reset();
    return 1;
}

int AbortDoc(HDC hdc) {
    HDC dc = checked(hdc);
    if (!dc || !dc->pdf)
        return SP_ERROR;
    EndDoc(hdc);
    QFile::remove(dc->pdf_path);
    return 1;
}

BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state) {
    if (!hdc || !rect || type != DFC_SCROLL || !(state & DFCS_SCROLLSIZEGRIP))
        return FALSE;
    // Three ridges of a light and two shadow lines, running from the bottom edge to the right one.
    const int size = std::min(rect->right - rect->left, rect->bottom - rect->top);
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(hdc, light);
    for (int ridge = 0; ridge < 3; ++ridge) {
        for (int line = 0; line < 3; ++line) {
            const int d = size - 1 - ridge * 4 - line;
            if (d <= 0)
                continue;
            SelectObject(hdc, line == 0 ? light : dark);
            MoveToEx(hdc, rect->right - d, rect->bottom - 1, nullptr);
            LineTo(hdc, rect->right, rect->bottom - 1 - d);
        }
    }
    SelectObject(hdc, old);
    DeleteObject(light);
    DeleteObject(dark);
    return TRUE;
}

// --- regions ---------------------------------------------------------------------------------------

namespace {

int region_type(const QRegion& r) {
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

namespace ui::gdi {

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
    const QRect rect = right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
    return ui::gdi::make_region(QRegion(rect));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    const std::optional<QRegion> a = ui::gdi::region_of(src1);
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
    const QRect b = r->boundingRect();
    *box = r->isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return region_type(*r);
}
