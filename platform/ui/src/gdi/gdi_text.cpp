#include "gdi_objects.h"

#include <QFontMetrics>
#include <QStaticText>
#include <QStyle>
#include <QTextLayout>

#include <vector>

using namespace ui::gdi;

namespace {

QFont dc_font(HDC dc) {
    return dc->font ? dc->font->qf : default_gui_font();
}

QString text_arg(LPCWSTR s, int c) {
    if (!s)
        return {};
    return c < 0 ? QString::fromUtf16(s) : QString::fromUtf16(s, c);
}

// A text shaped for drawing, and the ascent of its line: a character the font lacks (a format
// character, a script of another font) is drawn from a fallback font whose ascent can be taller.
struct shaped_text {
    QStaticText layout;
    qreal ascent = 0;
};

// Shaping a text costs more than drawing it, and the same few texts are drawn over and over (a
// video window's titles and clock, at every picture, each with its outline): each thread keeps the
// texts it shaped last. A layout is not shared between threads.
const shaped_text& shaped(const QString& text, const QFont& font) {
    struct entry {
        QString text;
        QFont font;
        shaped_text shape;
    };
    constexpr std::size_t kept = 32;
    thread_local std::vector<entry> cache;
    thread_local std::size_t next = 0; // the entry replaced next once the cache is full
    for (const entry& e : cache)
        if (e.text == text && e.font == font)
            return e.shape;
    shaped_text shape;
    shape.layout.setText(text);
    shape.layout.setTextFormat(Qt::PlainText);
    shape.layout.setPerformanceHint(QStaticText::AggressiveCaching);
    shape.layout.prepare(QTransform(), font);
    QTextLayout line_layout(text, font);
    line_layout.beginLayout();
    const QTextLine line = line_layout.createLine();
    line_layout.endLayout();
    shape.ascent = line.isValid() ? line.ascent() : QFontMetricsF(font).ascent();
    if (cache.size() < kept) {
        cache.push_back(entry{text, font, std::move(shape)});
        return cache.back().shape;
    }
    entry& e = cache[next];
    next = (next + 1) % kept;
    e = entry{text, font, std::move(shape)};
    return e.shape;
}

} // namespace

BOOL TextOut(HDC hdc, int x, int y, LPCWSTR s, int c) {
    HDC dc = checked(hdc);
    if (!dc || !dc->painter)
        return FALSE;
    QString text = text_arg(s, c);
    QFont f = dc_font(dc);
    QFontMetrics fm(f);
    const cell_metrics cell = cell_of(f);
    // The width is measured only when the alignment or an opaque background needs it: shaping
    // the text costs as much again as drawing it.
    const bool centred = (dc->align & TA_CENTER) == TA_CENTER;
    const bool right = !centred && (dc->align & TA_RIGHT) != 0;
    const int w = centred || right || dc->bk_mode == OPAQUE ? fm.horizontalAdvance(text) : 0;
    if (centred)
        x -= w / 2;
    else if (right)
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
    // A prepared layout is placed by its top, its line's ascent above the baseline; the baseline is the
    // selected font's, whatever fallback fonts the text needs.
    const shaped_text& shape = shaped(text, f);
    p.drawStaticText(QPointF(x, y + cell.ascent - shape.ascent), shape.layout);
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
