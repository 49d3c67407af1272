/*
 * Implements the tooltip window class: a list of tools, each a window or a rectangle within one,
 * whose text is shown through QToolTip after a wait. Mouse messages come from the application by
 * TTM_RELAYEVENT or, for tools with TTF_SUBCLASS, from an event filter on the application object,
 * and both ways end in relay. There the tool under the mouse is picked and the timer started;
 * WM_TIMER then calls show, and pop ends the wait as well as the visible text. The current tool is
 * a copy, so changes to the list do not reach it by themselves.
 */
#include "ui/tooltip.h"
#include "view.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace ui::detail {
namespace {

// The wait before a tool's text shows.
constexpr UINT_PTR show_timer = 1;

// A tool is identified by hwnd and id together. With TTF_IDISHWND the id is itself a window handle
// and rect plays no part in the hit test. The text is the tool's own copy of the caller's string.
struct tool {
    UINT flags;
    HWND hwnd;
    UINT_PTR id;
    RECT rect;
    std::u16string text;
};

struct tooltip_state final : window_state {
    explicit tooltip_state(HWND h) : window_state(h) {}

    // The tool a message's window and point fall on.
    const tool* hit(const MSG& m) const {
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        // Where tools overlap, the one added first wins.
        for (const tool& t : tools) {
            if (t.flags & TTF_IDISHWND) {
                if (reinterpret_cast<HWND>(t.id) == m.hwnd)
                    return &t;
                continue;
            }
            // The right and bottom edges lie outside: a rectangle from 10 to 20 takes x from 10 to
            // 19.
            if (t.hwnd == m.hwnd && p.x >= t.rect.left && p.x < t.rect.right && p.y >= t.rect.top &&
                p.y < t.rect.bottom)
                return &t;
        }
        return nullptr;
    }

    // A null ti matches nothing and gives end(), so handlers may read ti freely once a tool was
    // found.
    std::vector<tool>::iterator find(const TOOLINFO* ti) {
        return std::find_if(tools.begin(), tools.end(),
                            [&](const tool& t) { return ti && t.hwnd == ti->hwnd && t.id == ti->uId; });
    }

    // Moves within the same tool leave the timer alone, so the wait counts from entering the tool
    // and not from the last move. Moving to another tool or to none pops first.
    void relay(const MSG& m) {
        if (m.message == WM_MOUSEMOVE) {
            const tool* t = active ? hit(m) : nullptr;
            // Compared by identity and not by address, since current is a copy and the vector may
            // move its elements.
            bool same = t && has_current && t->hwnd == current.hwnd && t->id == current.id;
            if (!same)
                pop();
            if (t && !same) {
                // This has to follow pop, which clears has_current and kills the timer.
                current = *t;
                has_current = true;
                SetTimer(hwnd, show_timer, static_cast<UINT>(initial_ms), nullptr);
            }
        } else if (m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK) {
            // A button event also clears the current tool, so the next move over the same tool
            // starts a new wait.
            pop();
        }
    }

    void show() {
        if (!has_current || !active)
            return;
        // Remembers what went on screen, both for tooltip_shown_text and for pop, which hides only
        // if this is not empty.
        shown = current.text;
        QToolTip::showText(QCursor::pos(), to_qt(shown));
    }

    // May be called with no wait and no text. QToolTip is shared by the whole application, so it
    // is hidden only when this tooltip has put text there.
    void pop() {
        KillTimer(hwnd, show_timer);
        has_current = false;
        if (!shown.empty())
            QToolTip::hideText();
        shown.clear();
    }

    std::vector<tool> tools;
    bool active = true;
    bool has_current = false;
    // Meaningful only while has_current is set, which covers the wait as well as the time the text
    // is visible.
    tool current{};
    std::u16string shown;
    int initial_ms = 500;
};

// A pointer value up to 0xFFFF is by Windows convention a string resource number and not an
// address, so it gives an empty text instead of being read. ti must not be null.
std::u16string text_of(const TOOLINFO* ti) {
    if (!ti->lpszText || reinterpret_cast<std::uintptr_t>(ti->lpszText) <= 0xFFFF)
        return {};
    return ti->lpszText;
}

// Leaves lpszText as the caller set it; the text is asked for separately with TTM_GETTEXT.
void fill(TOOLINFO* out, const tool& t) {
    out->uFlags = t.flags;
    out->hwnd = t.hwnd;
    out->uId = t.id;
    out->rect = t.rect;
}

// Copies text into a TOOLINFO's buffer, which the caller made large enough (80 characters by custom).
void text_out(TOOLINFO* ti, const std::u16string& text) {
    if (!ti || !ti->lpszText)
        return;
    std::copy(text.begin(), text.end(), ti->lpszText);
    ti->lpszText[text.size()] = 0;
}

void watch_tools(HWND tip);
void unwatch_tools(HWND tip);

LRESULT tooltip_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<tooltip_state>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<tooltip_state>(h);
    if (!st)
        return DefWindowProc(h, msg, wp, lp);
    // Valid only for the messages that carry a TOOLINFO. For the others lp holds something else
    // and ti must not be read.
    auto* ti = reinterpret_cast<TOOLINFO*>(lp);
    switch (msg) {
        case TTM_ADDTOOL: {
            // A second tool with the same window and id is refused, which keeps find unambiguous.
            if (!ti || st->find(ti) != st->tools.end())
                return FALSE;
            st->tools.push_back(tool{ti->uFlags, ti->hwnd, ti->uId, ti->rect, text_of(ti)});
            if (ti->uFlags & TTF_SUBCLASS)
                watch_tools(h);
            return TRUE;
        }
        case TTM_DELTOOL:
            if (auto it = st->find(ti); it != st->tools.end()) {
                // The text of a tool that is going away must not stay up or appear later. pop does
                // not touch the list, so the iterator is still good for the erase.
                if (st->has_current && st->current.hwnd == it->hwnd && st->current.id == it->id)
                    st->pop();
                st->tools.erase(it);
            }
            return 0;
        case TTM_NEWTOOLRECT:
            if (auto it = st->find(ti); it != st->tools.end())
                it->rect = ti->rect;
            return 0;
        case TTM_UPDATETIPTEXT:
            if (auto it = st->find(ti); it != st->tools.end()) {
                it->text = text_of(ti);
                // The copy in current needs the new text too, so that a wait in progress ends with
                // it.
                if (st->has_current && st->current.hwnd == it->hwnd && st->current.id == it->id)
                    st->current.text = it->text;
            }
            return 0;
        case TTM_GETTEXT:
            if (auto it = st->find(ti); it != st->tools.end())
                text_out(ti, it->text);
            else if (ti && ti->lpszText)
                ti->lpszText[0] = 0;
            return 0;
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(st->tools.size());
        case TTM_GETCURRENTTOOL:
            if (!st->has_current)
                return FALSE;
            if (ti)
                fill(ti, st->current);
            return TRUE;
        case TTM_ACTIVATE:
            st->active = wp != 0;
            // Switching off ends the wait and the text at once. After switching on, the next mouse
            // move starts afresh.
            if (!st->active)
                st->pop();
            return 0;
        case TTM_SETDELAYTIME:
            // The delay is the low word read as signed and held at zero or above: 750 stays 750,
            // 0xFFFF is -1 and becomes 0.
            if (wp == TTDT_INITIAL || wp == TTDT_AUTOMATIC)
                st->initial_ms =
                    std::max(0, static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)))));
            return 0;
        case TTM_SETMAXTIPWIDTH:
            return -1;
        case TTM_POP:
            st->pop();
            return 0;
        case WM_TIMER:
            if (wp == show_timer) {
                // A window timer repeats until killed, and the text should come up once per wait.
                KillTimer(h, show_timer);
                st->show();
                return 0;
            }
            return DefWindowProc(h, msg, wp, lp);
        case WM_NCDESTROY:
            // The tooltip leaves the watcher's list and drops its timer here, while its state can
            // still be used.
            unwatch_tools(h);
            st->pop();
            return DefWindowProc(h, msg, wp, lp);
        case TTM_RELAYEVENT:
            if (lp)
                st->relay(*reinterpret_cast<const MSG*>(lp));
            return 0;
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

// Tooltips whose tools ask for TTF_SUBCLASS hear those windows' mouse input without a relay.
std::vector<HWND>& subclassing_tooltips() {
    static std::vector<HWND> all; // UI thread only
    return all;
}

// Sits on the application object and so sees the events of its widgets. It turns mouse events into
// messages for the interested tooltips and returns false, so the events go on to their widgets.
class tool_watcher final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(obj);
        auto* me = dynamic_cast<QMouseEvent*>(e);
        UINT msg = me ? mouse_message(me) : 0;
        if (!w || !msg || subclassing_tooltips().empty())
            return false;
        HWND h = window_of(w);
        QWidget* view = h ? view_of(h) : nullptr;
        if (!view)
            return false;
        // The event's own position is relative to the widget that received it, which need not be
        // the view of h. Tool rectangles are compared with points in the view, so the global
        // position is mapped there.
        QPoint p = view->mapFromGlobal(me->globalPosition().toPoint());
        MSG m{h, msg, key_state(me->buttons(), me->modifiers()), point_lparam(p), 0, {0, 0}};
        // The loop runs over a copy, so a tooltip added or removed during a relay does not
        // invalidate it.
        std::vector<HWND> tips = subclassing_tooltips();
        for (HWND tip : tips) {
            auto* st = control_of<tooltip_state>(tip);
            if (!st)
                continue;
            // For a TTF_IDISHWND tool the watched window is the one in id; for the others it is
            // hwnd, whose rectangle the tool describes.
            bool watched = std::any_of(st->tools.begin(), st->tools.end(), [&](const tool& t) {
                return (t.flags & TTF_SUBCLASS) &&
                       ((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd) == h;
            });
            if (watched)
                st->relay(m);
        }
        return false;
    }
};

void watch_tools(HWND tip) {
    static bool installed = false;
    // One filter serves the tooltips together. Without an application object the flag stays false,
    // and a later call tries again.
    if (!installed && qApp) {
        qApp->installEventFilter(new tool_watcher(qApp)); // owned by the application object
        installed = true;
    }
    auto& all = subclassing_tooltips();
    if (std::find(all.begin(), all.end(), tip) == all.end())
        all.push_back(tip);
}

// Does nothing for a tooltip that was never watched, so WM_NCDESTROY can call it without asking.
void unwatch_tools(HWND tip) {
    auto& all = subclassing_tooltips();
    all.erase(std::remove(all.begin(), all.end(), tip), all.end());
}

} // namespace

void register_tooltip_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = tooltip_proc;
    wc.lpszClassName = TOOLTIPS_CLASS;
    RegisterClass(&wc);
}

} // namespace ui::detail

// Gives an empty string both when nothing is shown and when the handle has no tooltip state.
std::u16string ui::tooltip_shown_text(HWND tooltip) {
    auto* st = ui::detail::control_of<ui::detail::tooltip_state>(tooltip);
    return st ? st->shown : std::u16string();
}
