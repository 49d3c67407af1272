/*
 * Implements the tree view window class on a QTreeWidget, where an HTREEITEM is the address of a
 * QTreeWidgetItem. Handles that come in are looked up in the live set before use, so an unknown
 * one is turned away and not followed. The application's value and the image indexes are kept in
 * the item's data under roles of their own. Selecting and expanding by hand reaches the parent
 * through Qt's signals, and the window procedure raises the setting flag around its own changes to
 * keep those handlers silent.
 */
#include "imagelist_internal.h"
#include "ui/commctrl.h"
#include "view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

#include <cstring>
#include <unordered_set>

namespace ui::detail {
namespace {

// Roles above Qt::UserRole are free for applications and do not clash with the text and icon Qt
// keeps in the same item.
constexpr int param_role = Qt::UserRole + 1;
constexpr int image_role = Qt::UserRole + 2;
constexpr int selimage_role = Qt::UserRole + 3;

HTREEITEM handle(QTreeWidgetItem* it) {
    return reinterpret_cast<HTREEITEM>(it);
}

struct treeview_state final : window_state {
    explicit treeview_state(HWND h) : window_state(h) {
        tree = new QTreeWidget(parent_view_for(h));
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        // The style is read once, while the control is being built.
        tree->setRootIsDecorated((GetWindowLongPtr(h, GWL_STYLE) & TVS_LINESATROOT) != 0);
        init_view(h, tree);
        set_widget(tree);
        // TVM_SELECTITEM announces its own change with TVC_UNKNOWN. Without the setting test the
        // parent would hear of it twice.
        QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                         [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                             if (!setting)
                                 announce(before, now, TVC_BYMOUSE);
                         });
        QObject::connect(tree, &QTreeWidget::itemExpanded, tree,
                         [this](QTreeWidgetItem* it) { expanded(it, TVE_EXPAND); });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                         [this](QTreeWidgetItem* it) { expanded(it, TVE_COLLAPSE); });
        // Mouse events of a scrolling view arrive at its viewport, so a filter on the tree itself
        // would miss them. The tree owns the filter.
        tree->viewport()->installEventFilter(new mouse_watch(tree, this));
    }

    // Reports clicks and takes nothing away from the tree. A filter runs before its target, so the
    // parent is notified before the tree handles the same event.
    struct mouse_watch final : QObject {
        mouse_watch(QObject* parent, treeview_state* st) : QObject(parent), st_(st) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonDblClick)
                return false;
            auto* me = static_cast<QMouseEvent*>(e);
            NMHDR nm{};
            UINT code = e->type() == QEvent::MouseButtonDblClick
                            ? NM_DBLCLK
                            : (me->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK);
            notify_parent_nm(st_->hwnd, code, &nm);
            return false;
        }
        treeview_state* st_;
    };

    // Only compares the address and does not read through it, so null, TVI_ROOT and handles of
    // deleted items all give null.
    QTreeWidgetItem* item(HTREEITEM h) const {
        auto* it = reinterpret_cast<QTreeWidgetItem*>(h);
        return live.count(it) ? it : nullptr;
    }

    // A null item gives a zeroed TVITEM with an empty mask, which is how a notification says there
    // was no old or new item. The text is not included; a parent that wants it asks with
    // TVM_GETITEM.
    TVITEM describe(QTreeWidgetItem* it) const {
        TVITEM t{};
        if (!it)
            return t;
        t.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        t.hItem = handle(it);
        t.lParam = static_cast<LPARAM>(it->data(0, param_role).toLongLong());
        t.state = (it->isSelected() ? TVIS_SELECTED : 0) | (it->isExpanded() ? TVIS_EXPANDED : 0);
        return t;
    }

    void announce(QTreeWidgetItem* before, QTreeWidgetItem* now, UINT action) {
        NMTREEVIEW nm{};
        nm.action = action;
        nm.itemOld = describe(before);
        nm.itemNew = describe(now);
        notify_parent_nm(hwnd, TVN_SELCHANGED, &nm.hdr);
    }

    // Runs after Qt has opened or closed the item, so the state sent along is already the new one.
    void expanded(QTreeWidgetItem* it, UINT action) {
        if (setting)
            return;
        NMTREEVIEW nm{};
        nm.action = action;
        nm.itemNew = describe(it);
        notify_parent_nm(hwnd, TVN_ITEMEXPANDED, &nm.hdr);
    }

    // Goes through a branch from the bottom up, children before their parent. Each TVN_DELETEITEM
    // is sent while the item still exists and its handle is still known, so the parent can free
    // what lParam refers to. It must therefore run before the items are deleted.
    void forget(QTreeWidgetItem* it) {
        for (int i = 0; i < it->childCount(); ++i)
            forget(it->child(i));
        NMTREEVIEW nm{};
        nm.itemOld = describe(it);
        notify_parent_nm(hwnd, TVN_DELETEITEM, &nm.hdr);
        live.erase(it);
    }

    // Chooses by the present selection, so it has to be called again after the selection or an
    // image index changes. Without an image list the icon stays as it is.
    void apply_images(QTreeWidgetItem* it) {
        if (images)
            it->setIcon(0, imagelist_icon(
                               images, it->data(0, it->isSelected() ? selimage_role : image_role).toInt()));
    }

    QTreeWidget* tree = nullptr;
    std::unordered_set<QTreeWidgetItem*> live; // items handed out as HTREEITEM
    HIMAGELIST images = nullptr;
    // True while the window procedure changes the tree itself. Every way out of such a section
    // must clear it, or a person's later actions would go unreported.
    bool setting = false;
};

LRESULT treeview_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        make_control<treeview_state>(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<treeview_state>(h);
    if (!st || !st->tree)
        return DefWindowProc(h, msg, wp, lp);
    QTreeWidget* t = st->tree;
    switch (msg) {
        case TVM_INSERTITEM: {
            auto* in = reinterpret_cast<const TVINSERTSTRUCT*>(lp);
            if (!in)
                return 0;
            QTreeWidgetItem* parent = nullptr;
            // Null and TVI_ROOT both mean the top level. An unknown parent refuses the insertion
            // and does not fall back to the top.
            if (in->hParent && in->hParent != TVI_ROOT) {
                parent = st->item(in->hParent);
                if (!parent)
                    return 0;
            }
            int count = parent ? parent->childCount() : t->topLevelItemCount();
            // Lets the search for a position treat top-level items and children alike.
            auto child_at = [&](int i) { return parent ? parent->child(i) : t->topLevelItem(i); };
            QString text = (in->item.mask & TVIF_TEXT) ? to_qt(in->item.pszText) : QString();
            // Appending is the default: for TVI_LAST, for null, and for a handle that is not among
            // these siblings.
            int at = count;
            if (in->hInsertAfter == TVI_FIRST) {
                at = 0;
            } else if (in->hInsertAfter == TVI_SORT) {
                at = 0;
                // Stops at the first sibling that sorts after the new text, which takes the
                // siblings to be in order already. Case is ignored and equal texts keep their
                // order of arrival: "Bird" between "Apple" and "cat" gets index 1.
                while (at < count && child_at(at)->text(0).compare(text, Qt::CaseInsensitive) <= 0)
                    ++at;
            } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
                QTreeWidgetItem* after = st->item(in->hInsertAfter);
                for (int i = 0; i < count; ++i) {
                    if (child_at(i) == after)
                        at = i + 1;
                }
            }
            auto* it = new QTreeWidgetItem(QStringList{text}); // owned by the tree once inserted
            // Stored as 64 bits, so an lParam that carries a pointer comes back whole.
            it->setData(0, param_role,
                        QVariant::fromValue<qlonglong>((in->item.mask & TVIF_PARAM) ? in->item.lParam : 0));
            it->setData(0, image_role, (in->item.mask & TVIF_IMAGE) ? in->item.iImage : 0);
            // Without a selected image of its own the item keeps its normal image when selected.
            it->setData(0, selimage_role,
                        (in->item.mask & TVIF_SELECTEDIMAGE) ? in->item.iSelectedImage
                                                             : it->data(0, image_role).toInt());
            st->setting = true;
            if (parent)
                parent->insertChild(at, it);
            else
                t->insertTopLevelItem(at, it);
            st->setting = false;
            // From here on the handle is accepted by the other messages. An item missing from the
            // set could not be reached through its handle.
            st->live.insert(it);
            st->apply_images(it);
            return reinterpret_cast<LRESULT>(handle(it));
        }
        case TVM_DELETEITEM: {
            // Qt may move the current item as others disappear, and that must not reach the parent
            // as a choice made with the mouse.
            st->setting = true;
            if (reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT || lp == 0) {
                // The notifications need the items, so the whole tree is walked before clear
                // deletes them.
                for (int i = 0; i < t->topLevelItemCount(); ++i)
                    st->forget(t->topLevelItem(i));
                t->clear();
            } else if (QTreeWidgetItem* it = st->item(reinterpret_cast<HTREEITEM>(lp))) {
                // Takes the whole branch out of the live set before the line below frees it.
                st->forget(it);
                std::unique_ptr<QTreeWidgetItem> gone(it); // deleting an item removes it and its children
            } else {
                st->setting = false;
                return FALSE;
            }
            st->setting = false;
            return TRUE;
        }
        case TVM_GETNEXTITEM: {
            QTreeWidgetItem* it = st->item(reinterpret_cast<HTREEITEM>(lp));
            QTreeWidgetItem* out = nullptr;
            switch (wp) {
                case TVGN_ROOT:
                    out = t->topLevelItem(0);
                    break;
                case TVGN_CARET:
                    out = t->currentItem();
                    break;
                case TVGN_CHILD:
                    // Null and TVI_ROOT ask for the first top-level item. A handle that is neither
                    // these nor known gives null.
                    out = it ? it->child(0)
                             : (lp == 0 || reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT ? t->topLevelItem(0)
                                                                                       : nullptr);
                    break;
                case TVGN_PARENT:
                    out = it ? it->parent() : nullptr;
                    break;
                case TVGN_NEXT:
                case TVGN_PREVIOUS:
                    if (it) {
                        QTreeWidgetItem* p = it->parent();
                        int i = p ? p->indexOfChild(it) : t->indexOfTopLevelItem(it);
                        // Before the first sibling this is -1 and after the last it equals the
                        // count. Qt returns null for both, which is the answer at either end.
                        int j = wp == TVGN_NEXT ? i + 1 : i - 1;
                        out = p ? p->child(j) : t->topLevelItem(j);
                    }
                    break;
                default:
                    break;
            }
            return reinterpret_cast<LRESULT>(out ? handle(out) : nullptr);
        }
        case TVM_SELECTITEM: {
            if (wp != TVGN_CARET)
                return FALSE;
            QTreeWidgetItem* it = st->item(reinterpret_cast<HTREEITEM>(lp));
            // A null handle is allowed and clears the current item; a handle that is not null but
            // unknown is refused.
            if (lp && !it)
                return FALSE;
            QTreeWidgetItem* before = t->currentItem();
            // Selecting the current item again succeeds without a notification.
            if (before == it)
                return TRUE;
            st->setting = true;
            t->setCurrentItem(it);
            st->setting = false;
            // The icons depend on what is selected, so both items are redone after the change: one
            // loses its selected image, the other gains it.
            if (before)
                st->apply_images(before);
            if (it)
                st->apply_images(it);
            // Sent after setting is cleared and the icons are done, so the parent sees the
            // finished state.
            st->announce(before, it, TVC_UNKNOWN);
            return TRUE;
        }
        case TVM_EXPAND: {
            QTreeWidgetItem* it = st->item(reinterpret_cast<HTREEITEM>(lp));
            if (!it)
                return FALSE;
            st->setting = true;
            // TVE_TOGGLE opens a closed item and closes an open one. A code other than TVE_EXPAND
            // and TVE_TOGGLE closes it.
            bool open = wp == TVE_EXPAND || (wp == TVE_TOGGLE && !it->isExpanded());
            it->setExpanded(open);
            st->setting = false;
            return TRUE;
        }
        case TVM_GETITEM:
        case TVM_SETITEM: {
            auto* io = reinterpret_cast<TVITEM*>(lp);
            // The item is named inside the structure, so a null structure and an unknown handle
            // fail alike.
            QTreeWidgetItem* it = io ? st->item(io->hItem) : nullptr;
            if (!it)
                return FALSE;
            if (msg == TVM_GETITEM) {
                if ((io->mask & TVIF_TEXT) && io->pszText && io->cchTextMax > 0)
                    copy_text_out(it->text(0), static_cast<WPARAM>(io->cchTextMax),
                                  reinterpret_cast<LPARAM>(io->pszText));
                if (io->mask & TVIF_PARAM)
                    io->lParam = static_cast<LPARAM>(it->data(0, param_role).toLongLong());
                if (io->mask & TVIF_IMAGE)
                    io->iImage = it->data(0, image_role).toInt();
                if (io->mask & TVIF_SELECTEDIMAGE)
                    io->iSelectedImage = it->data(0, selimage_role).toInt();
                // Only the bits in stateMask are returned: for an item both selected and open, a
                // mask of TVIS_EXPANDED gives just that bit.
                if (io->mask & TVIF_STATE)
                    io->state = st->describe(it).state & io->stateMask;
                if (io->mask & TVIF_CHILDREN)
                    io->cChildren = it->childCount();
            } else {
                if (io->mask & TVIF_TEXT)
                    it->setText(0, to_qt(io->pszText));
                if (io->mask & TVIF_PARAM)
                    it->setData(0, param_role, QVariant::fromValue<qlonglong>(io->lParam));
                if (io->mask & TVIF_IMAGE)
                    it->setData(0, image_role, io->iImage);
                if (io->mask & TVIF_SELECTEDIMAGE)
                    it->setData(0, selimage_role, io->iSelectedImage);
                // Done last, when a new image index is already stored.
                st->apply_images(it);
            }
            return TRUE;
        }
        case TVM_GETCOUNT:
            // The set holds items of every level, so children in closed branches count too.
            return static_cast<LRESULT>(st->live.size());
        case TVM_SETIMAGELIST:
            // Hands back the previous list. Neither the old nor the new one is freed here.
            return reinterpret_cast<LRESULT>(std::exchange(st->images, reinterpret_cast<HIMAGELIST>(lp)));
        case TVM_ENSUREVISIBLE:
            if (QTreeWidgetItem* it = st->item(reinterpret_cast<HTREEITEM>(lp)))
                t->scrollToItem(it);
            return TRUE;
        case TVM_GETITEMRECT: {
            // The item handle comes in where the rectangle goes out.
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r)
                return FALSE;
            HTREEITEM which{};
            // Copied out bytewise, since the memory is typed as a RECT but holds a handle. It has
            // to be read before the rectangle overwrites it.
            std::memcpy(&which, r, sizeof which);
            QTreeWidgetItem* it = st->item(which);
            if (!it)
                return FALSE;
            // Item rectangles are in the viewport; the window's client area is the whole view.
            QRect q = t->visualItemRect(it).translated(t->viewport()->mapTo(t, QPoint(0, 0)));
            // An item inside a closed branch has no rectangle on screen, and the caller's memory
            // is then left unchanged.
            if (!q.isValid())
                return FALSE;
            *r = RECT{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
            return TRUE;
        }
        case TVM_HITTEST: {
            auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
            if (!info)
                return 0;
            // The point comes in the window's client area and itemAt expects the viewport, the
            // reverse of the mapping in TVM_GETITEMRECT.
            QTreeWidgetItem* it = t->itemAt(t->viewport()->mapFrom(t, QPoint(info->pt.x, info->pt.y)));
            info->hItem = it ? handle(it) : nullptr;
            // The flags tell a hit from a miss and do not distinguish the parts of an item.
            info->flags = it ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
            return reinterpret_cast<LRESULT>(info->hItem);
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

void register_treeview_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = treeview_proc;
    wc.lpszClassName = WC_TREEVIEW;
    RegisterClass(&wc);
}

} // namespace ui::detail
