/*
 * Implements the tab control window class on a QTabBar. The window procedure turns TCM_ messages
 * into calls on the bar and keeps the application's value for each tab in a vector that runs
 * parallel to the tabs. Clicks take another path: an event filter swallows the press and emits
 * tabBarClicked, and the handler of that signal asks the parent before it switches. While a TCM_
 * message is handled the bar's signals are blocked, so a change made by the program is not
 * reported as a person's choice.
 */
#include "ui/commctrl.h"
#include "view.h"

#include <QMouseEvent>
#include <QTabBar>

namespace ui::detail {
namespace {

struct tab_state final : window_state {
    explicit tab_state(HWND h) : window_state(h) {
        bar = new QTabBar(parent_view_for(h));
        bar->setDrawBase(true);
        bar->setExpanding(false);
        init_view(h, bar);
        set_widget(bar);
        // A person's choice: TCN_SELCHANGING may refuse it, TCN_SELCHANGE follows it.
        QObject::connect(bar, &QTabBar::tabBarClicked, bar, [this](int index) {
            // A press beside the tabs arrives as -1, and a press on the current tab changes
            // nothing, so neither reaches the parent.
            if (index < 0 || index == bar->currentIndex())
                return;
            NMHDR nm{};
            // A nonzero answer is the refusal. The bar has not been touched yet, so there is
            // nothing to undo.
            if (notify_parent_nm(hwnd, TCN_SELCHANGING, &nm))
                return;
            {
                // The parent is told by the TCN_SELCHANGE below, when the new tab is already
                // current and TCM_GETCURSEL gives the new index.
                QSignalBlocker b(bar);
                bar->setCurrentIndex(index);
            }
            NMHDR done{};
            notify_parent_nm(hwnd, TCN_SELCHANGE, &done);
        });
        // The bar is the filter's parent object and deletes it along with itself.
        bar->installEventFilter(new click_eater(bar));
    }

    // Qt would switch tabs itself on the press; the switch is done above, after asking the parent.
    struct click_eater final : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) {
                auto* tb = static_cast<QTabBar*>(o);
                auto* me = static_cast<QMouseEvent*>(e);
                // The filter is installed on the tab bar alone, which is what makes the cast of
                // the watched object valid.
                Q_EMIT tb->tabBarClicked(tb->tabAt(me->position().toPoint()));
                return true;
            }
            return false;
        }
    };

    QTabBar* bar = nullptr;
    // params[i] belongs to tab i. Whatever inserts or removes a tab must do the same here at the
    // same index.
    std::vector<LPARAM> params;
};

LRESULT tab_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<tab_state>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<tab_state>(h);
    if (!st || !st->bar)
        return DefWindowProc(h, msg, wp, lp);
    QTabBar* bar = st->bar;
    QSignalBlocker block(bar);
    // The index arrives unsigned and is compared as signed: with three tabs 0 to 2 pass, while -1
    // and 3 fail.
    auto valid = [&](WPARAM i) {
        return static_cast<INT_PTR>(i) >= 0 && static_cast<INT_PTR>(i) < bar->count();
    };
    switch (msg) {
        case TCM_GETITEMCOUNT:
            return bar->count();
        case TCM_INSERTITEM: {
            auto* item = reinterpret_cast<const TCITEM*>(lp);
            if (!item)
                return -1;
            // An index out of range is moved to the nearest end: with two tabs, 99 becomes 2 and
            // appends, and -1 becomes 0.
            int at = std::clamp<int>(static_cast<int>(static_cast<INT_PTR>(wp)), 0, bar->count());
            bool none = bar->count() == 0;
            bar->insertTab(at, (item->mask & TCIF_TEXT) ? to_qt(item->pszText) : QString());
            st->params.insert(st->params.begin() + at, (item->mask & TCIF_PARAM) ? item->lParam : 0);
            if (none)
                bar->setCurrentIndex(0); // the first tab is selected, as on Windows
            return at;
        }
        case TCM_SETITEM: {
            auto* item = reinterpret_cast<const TCITEM*>(lp);
            if (!item || !valid(wp))
                return FALSE;
            if (item->mask & TCIF_TEXT)
                bar->setTabText(static_cast<int>(wp), to_qt(item->pszText));
            if (item->mask & TCIF_PARAM)
                st->params[wp] = item->lParam;
            return TRUE;
        }
        case TCM_GETITEM: {
            auto* item = reinterpret_cast<TCITEM*>(lp);
            if (!item || !valid(wp))
                return FALSE;
            // Without a buffer or a positive size the text is left out, and the other fields asked
            // for are still filled in.
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
                copy_text_out(bar->tabText(static_cast<int>(wp)), static_cast<WPARAM>(item->cchTextMax),
                              reinterpret_cast<LPARAM>(item->pszText));
            if (item->mask & TCIF_PARAM)
                item->lParam = st->params[wp];
            return TRUE;
        }
        case TCM_DELETEITEM:
            if (!valid(wp))
                return FALSE;
            bar->removeTab(static_cast<int>(wp));
            st->params.erase(st->params.begin() + static_cast<std::ptrdiff_t>(wp));
            return TRUE;
        case TCM_DELETEALLITEMS:
            while (bar->count())
                bar->removeTab(0);
            st->params.clear();
            return TRUE;
        case TCM_GETCURSEL:
            return bar->currentIndex();
        case TCM_SETCURSEL:
        // Both messages select the tab and return the index that was current before. The parent
        // gets no notification, as those come from the click handler.
        case TCM_SETCURFOCUS: {
            if (!valid(wp))
                return -1;
            int old = bar->currentIndex();
            bar->setCurrentIndex(static_cast<int>(wp));
            return old;
        }
        case TCM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r || !valid(wp))
                return FALSE;
            // QRect's right and bottom are the last pixels inside, RECT's are one past them: a tab
            // 50 wide at 0 has right() 49 and gives 50.
            QRect q = bar->tabRect(static_cast<int>(wp));
            *r = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
            return TRUE;
        }
        case TCM_ADJUSTRECT: {
            // The display area lies below the row of tabs.
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r)
                return 0;
            int tabs = bar->sizeHint().height();
            if (wp) {
                r->top -= tabs;
            } else {
                // From window to display area: with a row 24 high, a top of 0 becomes 26, and the
                // other sides move in by 2.
                r->top += tabs + 2;
                r->left += 2;
                r->right -= 2;
                r->bottom -= 2;
            }
            return 0;
        }
        default:
            // Default processing runs with signals live again, because a blocked bar would drop a
            // tabBarClicked emitted during it.
            block.unblock();
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_tab_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = tab_proc;
    wc.lpszClassName = WC_TABCONTROL;
    RegisterClass(&wc);
}

} // namespace ui::detail
