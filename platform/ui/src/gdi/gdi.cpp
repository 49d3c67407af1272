/*
 * Implements GDI pens, brushes, fonts and bitmaps on top of Qt's fonts and images. A handle is the
 * address of a heap object, and the set of live objects, guarded by one mutex, decides whether
 * SelectObject and DeleteObject accept it. Selecting an object into a context raises its use count
 * and lowers that of the object it replaces, and deletion is refused while the count is above zero
 * or the object is a stock one. Bitmaps keep their pixels in the caller's row order, so code that
 * needs the top row first has to flip the bottom-up ones.
 */
#include "gdi_objects.h"
#include "view.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ui::gdi;

namespace ui::gdi {

// Live objects, so a stale or foreign handle is refused instead of followed.
std::mutex g_objects_mutex;
// The raw addresses stand for ownership: DeleteObject takes an address out under the mutex and
// then frees the object.
std::unordered_set<object*> g_objects;

QColor qcolor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
// The two types order their channels differently and alpha is dropped: QRgb 0xFF102030 becomes
// COLORREF 0x00302010.
COLORREF colorref(QRgb c) {
    return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c)));
}

QFont font_from_logfont(const LOGFONT& lf) {
    // The search stops at the array's end, so a face name that fills the array without a
    // terminator is still read within bounds.
    std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    QFont f(detail::to_qt(map_face(face)));
    // Height -11 gives 11 pixels, 16 gives 16 * 4 / 5 = 12, and 0 falls back to 11. The lower
    // bound of 1 matters for a height of 1, where the division yields 0.
    LONG h = lf.lfHeight;
    // Negative heights are character heights, positive ones cell heights (with internal leading).
    int px = h < 0 ? -h : (h > 0 ? std::max(1, h * 4 / 5) : 11);
    f.setPixelSize(px);
    // Weight 0 leaves the weight of the new QFont alone; others are clamped to the range 100 to
    // 900.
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
    // std::end of the literal lies past its terminator, so the zero is copied too.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return lf;
}

QFont default_gui_font() {
    return font_from_logfont(gui_logfont());
}

// Rounds up to whole pixels, but takes off a thousandth first so that floating-point noise does
// not add a row: 12.0004 becomes 12, while 12.2 becomes 13.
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

// Matching ignores case. Common Windows faces map to Liberation fonts, and an empty name gets the
// sans face; an unknown name is returned with its original spelling, leaving the choice to Qt.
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
    // Both branches produce separate pixels with the top row first. Sharing the buffer would not
    // do, because callers can write to it through the pointer from CreateDIBSection, which
    // bypasses QImage's copy-on-write.
    return b->bottom_up ? b->image.mirrored(false, true) : b->image.copy();
}

HBITMAP bitmap_from_image(const QImage& image) {
    auto b = std::make_unique<bitmap_obj>();
    b->image = image.convertToFormat(QImage::Format_RGB32);
    return reinterpret_cast<HBITMAP>(adopt(std::move(b)));
}

} // namespace ui::gdi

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
    // The LOGFONT is kept beside the QFont because GetObject hands it back, including fields the
    // QFont does not use, such as the width. The last character is forced to zero so that the
    // stored name is always terminated.
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->qf = font_from_logfont(f->lf);
    return reinterpret_cast<HFONT>(adopt(std::move(f)));
}

// The four unnamed DWORD parameters are ignored. The rest are packed into a LOGFONT, so both ways
// of creating a font share one path.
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
        // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator.
        for (int i = 0; i < LF_FACESIZE - 1 && pszFaceName[i]; ++i)
            lf.lfFaceName[i] = pszFaceName[i];
    }
    return CreateFontIndirect(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy) {
    // Empty or negative sizes are refused, as is a side above 32768, before an image is allocated.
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
    // Only 32-bit data is copied; with another depth the bitmap is returned black. Source rows are
    // taken as w * 4 bytes with no padding, and the top row comes first.
    if (b && data && bits == 32) {
        for (int y = 0; y < h; ++y)
            std::memcpy(b->image.scanLine(y), static_cast<const BYTE*>(data) + static_cast<size_t>(y) * w * 4,
                        static_cast<size_t>(w) * 4);
    }
    return hb;
}

// Creates a bitmap whose pixels the caller can write directly. A positive biHeight means the first
// row in memory is the bottom one; the image keeps that order and bottom_up records it, so
// image_of and GetDIBits know to flip.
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
    // The caller gets the image's own buffer, so its writes show up in the bitmap without a
    // further call. The image must therefore not be reallocated or detached while the pointer is
    // in use.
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
    // Without an output buffer this is a query: the header is filled in for the whole bitmap and
    // the height returned. A requested depth of 24 or 32 is kept and another becomes 32.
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
    // Brings the rows into top-first order, so the row arithmetic below depends only on the order
    // the caller wants. The sign of biHeight chooses that order; its magnitude is not used, since
    // the row count comes from the image.
    QImage logical = b->bottom_up ? img.mirrored(false, true) : img;
    QImage conv = logical.convertToFormat(h.biBitCount == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    const bool want_bottom_up = h.biHeight > 0;
    const UINT total = static_cast<UINT>(conv.height());
    if (start >= total)
        return 0;
    // Cuts the request at the last row: with 10 rows, start 8 and 5 lines, 2 are copied. The
    // subtraction cannot wrap because start is below total here.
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
    // The table is filled on first use, exactly once even with several threads. Indexes that get
    // no object stay null.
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
        // The three indexes share one font object, so they return the same handle.
        for (int k : {ANSI_VAR_FONT, SYSTEM_FONT, DEFAULT_GUI_FONT})
            stock[k] = static_cast<object*>(static_cast<void*>(f));
        // The flag makes DeleteObject refuse these objects, so the table's pointers stay valid.
        for (object* o : stock) {
            if (o)
                o->stock = true;
        }
    });
    return (i >= 0 && i <= DEFAULT_GUI_FONT) ? stock[i] : nullptr;
}

// Returns the object that was replaced, so the caller can select it back later. An unset pen,
// brush or font slot reports a stock object instead of null. Refusals return before a count
// changes; on success the old object's count drops before the new one's rises, so selecting the
// same object again goes from 1 to 0 and back to 1.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    HDC dc = checked(hdc);
    if (!dc)
        return nullptr;
    object* o = nullptr;
    {
        // The lock covers only the lookup and is released before the switch, where GetStockObject
        // may have to create objects.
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
            // A count above zero is acceptable only if this context holds the bitmap itself, which
            // allows it to be selected again.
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
    // Declared outside the locked block so that the object is destroyed after the mutex is
    // released. The address leaves the set first, so a later lookup no longer finds it.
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

// A null buffer asks for the size needed, and a buffer that is too small gets 0 and no data. Only
// bitmaps and fonts are described; other objects give 0.
int GetObject(HGDIOBJ h, int c, void* pv) {
    if (auto* b = as<bitmap_obj>(h, kind::bitmap)) {
        if (!pv)
            return sizeof(BITMAP);
        if (c < static_cast<int>(sizeof(BITMAP)))
            return 0;
        // The last field points at the live pixels, not a copy, and is usable only as long as the
        // bitmap exists.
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

// The colours are fixed and do not follow the desktop theme; an index not listed gets a light
// gray.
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

// Encodes the colour index in the handle, following the Windows convention for class backgrounds,
// and creates no object. Adding 1 keeps index 0 distinct from a null handle. The value is not an
// object address, so it must not be followed as a pointer.
HBRUSH GetSysColorBrush(int i) {
    return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(i + 1));
}
