/*
 * Draws static controls and routes their paint and mouse events through the window procedure, so
 * that a subclass can step in. A Qt paint event lends its painter to the control's state and sends
 * WM_PAINT; if that reaches static_proc, the view draws itself with the lent painter. Mouse events
 * become window messages in the same way, and the procedure turns left clicks into STN_
 * notifications.
 */
#include "gdi_internal.h"
#include "view.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace ui::detail {
namespace {

constexpr UINT IMAGE_BITMAP = 0;

// Static text, frames and pictures, drawn as the dialog's WM_CTLCOLORSTATIC answer says.
class static_view final : public QWidget {
public:
    // Without mouse tracking Qt reports moves only while a button is held, and WM_MOUSEMOVE would
    // be missing for plain hovering.
    static_view(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) { setMouseTracking(true); }
    // Borrowed handle that this class does not delete; STM_SETIMAGE gives the old one back to its
    // caller.
    HBITMAP bitmap = nullptr;

protected:
    // The paint goes through the control's procedure, so a subclass that paints by itself (a video
    // window made over a static) draws instead; the static's own drawing is the procedure's answer.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        window_state* st = state_of(hwnd_);
        if (!st)
            return;
        // The painter is a local, so the state may point to it only during the SendMessage. The
        // earlier pointer is put back afterwards, which keeps nested paints working.
        QPainter* saved = std::exchange(st->paint_painter, &p);
        SendMessage(hwnd_, WM_PAINT, 0, 0);
        st->paint_painter = saved;
    }

public:
    // Called from WM_PAINT with the painter that paintEvent lent. Rectangles, frames, lines and
    // owner-drawn controls return early; only pictures and text go on to ask the parent for
    // colours.
    void paint_default(QPainter& p) {
        auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd_, GWL_STYLE));
        DWORD type = style & SS_TYPEMASK;
        RECT rc{0, 0, width(), height()};
        // GDI calls on hdc and direct calls on p reach the same surface. The dc object has to stay
        // in scope for as long as hdc is used.
        auto dc = gdi::make_painter_dc(&p, size());
        HDC hdc = dc.get();
        if (HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd_, WM_GETFONT, 0, 0)))
            SelectObject(hdc, f);
        switch (type) {
            case SS_BLACKRECT:
            case SS_GRAYRECT:
            case SS_WHITERECT: {
                int stock = type == SS_BLACKRECT  ? BLACK_BRUSH
                            : type == SS_GRAYRECT ? GRAY_BRUSH
                                                  : WHITE_BRUSH;
                FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(stock)));
                return;
            }
            case SS_BLACKFRAME:
            case SS_ETCHEDFRAME:
                FrameRect(
                    hdc, &rc,
                    static_cast<HBRUSH>(GetStockObject(type == SS_BLACKFRAME ? BLACK_BRUSH : GRAY_BRUSH)));
                return;
            case SS_ETCHEDHORZ: {
                // The line is one pixel high at the top edge, whatever the control's height.
                RECT line{0, 0, width(), 1};
                FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                return;
            }
            case SS_OWNERDRAW: {
                DRAWITEMSTRUCT dis{
                    ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(hwnd_)), 0, ODA_DRAWENTIRE, 0, hwnd_, hdc, rc,
                    0};
                // The parent draws the whole control before SendMessage returns, so the structure
                // can live on the stack.
                SendMessage(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
                return;
            }
            default:
                break;
        }
        // These are defaults and must be set before WM_CTLCOLORSTATIC, whose handler may change
        // them on the same hdc; set later, they would overwrite the parent's choice.
        SetTextColor(hdc, GetSysColor(isEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        SetBkMode(hdc, TRANSPARENT);
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(GetParent(hwnd_), WM_CTLCOLORSTATIC,
                                                          reinterpret_cast<WPARAM>(hdc),
                                                          reinterpret_cast<LPARAM>(hwnd_)));
        // If the parent returns no brush, the background is left as it is.
        if (brush)
            FillRect(hdc, &rc, brush);
        if (type == SS_BITMAP) {
            QImage img = gdi::image_of(bitmap);
            if (!img.isNull()) {
                // Centring a 40 by 20 image in a 100 by 60 control puts it at (30, 20). An image
                // larger than the control gets a negative offset and is cut on both sides.
                QPoint at = (style & SS_CENTERIMAGE)
                                ? QPoint((width() - img.width()) / 2, (height() - img.height()) / 2)
                                : QPoint(0, 0);
                p.drawImage(at, img);
            }
            return;
        }
        UINT fmt = DT_NOCLIP;
        // Left, centred and right text wraps at words; the remaining types are drawn on a single
        // line.
        if (type == SS_CENTER)
            fmt |= DT_CENTER | DT_WORDBREAK;
        else if (type == SS_RIGHT)
            fmt |= DT_RIGHT | DT_WORDBREAK;
        else if (type == SS_LEFT)
            fmt |= DT_WORDBREAK;
        else
            fmt |= DT_SINGLELINE;
        // DT_VCENTER works only together with DT_SINGLELINE, so wrapping has to be switched off
        // for vertical centring.
        if (style & SS_CENTERIMAGE)
            fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        std::u16string text = win::window_text(hwnd_);
        DrawText(hdc, text.c_str(), -1, &rc, fmt);
    }

protected:
    // The mouse reaches the control's procedure, so a subclass sees it; the procedure notifies.
    void mousePressEvent(QMouseEvent* e) override {
        mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK);
    }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, WM_MOUSEMOVE); }

private:
    void mouse(QMouseEvent* e, UINT msg) {
        // Middle button events are dropped, as the callers would pass them on as left ones. For a
        // move Qt reports no button, so moves get through.
        if (e->button() == Qt::MiddleButton)
            return;
        SendMessage(hwnd_, msg, key_state(e->buttons(), e->modifiers()),
                    point_lparam(e->position().toPoint()));
    }

    HWND hwnd_;
};

struct static_state final : window_state {
    explicit static_state(HWND h) : window_state(h) {
        view = new static_view(h, parent_view_for(h));
        init_view(h, view);
        set_widget(view);
    }
    // The same widget that set_widget received, kept with its own type to reach bitmap and
    // paint_default.
    static_view* view = nullptr;
};

LRESULT static_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<static_state>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<static_state>(h);
    if (!st || !st->widget())
        return DefWindowProc(h, msg, wp, lp);
    switch (msg) {
        case WM_SETTEXT: {
            // The text is read again at each paint, so the repaint is requested after the base
            // procedure has handled the change.
            LRESULT r = win::base_def_window_proc(h, msg, wp, lp);
            st->widget()->update();
            return r;
        }
        case STM_SETIMAGE: {
            if (wp != IMAGE_BITMAP)
                return 0;
            // The old handle goes back to the caller, which can then free it.
            HBITMAP old = std::exchange(st->view->bitmap, reinterpret_cast<HBITMAP>(lp));
            st->widget()->update();
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_LBUTTONUP:
            // The parent hears of clicks only if the control has SS_NOTIFY; the message counts as
            // handled either way.
            if (GetWindowLongPtr(h, GWL_STYLE) & SS_NOTIFY)
                notify_parent(h, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (GetWindowLongPtr(h, GWL_STYLE) & SS_NOTIFY)
                notify_parent(h, STN_DBLCLK);
            return 0;
        case WM_PAINT:
            // The painter is set only while paintEvent runs, so a WM_PAINT sent at another time
            // draws nothing.
            if (st->paint_painter)
                st->view->paint_default(*st->paint_painter);
            return 0;
        case STM_GETIMAGE:
            return wp == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(st->view->bitmap) : 0;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

// Must run before the first static control is created.
void register_static_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = static_proc;
    wc.lpszClassName = WC_STATIC;
    RegisterClass(&wc);
}

} // namespace ui::detail
