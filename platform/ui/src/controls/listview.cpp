/*
 * Runs the list-view class on a QTreeWidget used as a flat table. The window procedure turns LVM_
 * messages into tree calls, while selection signals, header clicks and viewport events go back to
 * the parent as notifications. Selection changes are found by comparing the tree with a snapshot
 * of the states last announced; handlers that add, remove or select rows block the tree's signals
 * and bring the snapshot up to date themselves. Painting asks the parent once per paint event
 * whether it wants item calls, and the delegate then asks it for each cell's colours.
 */
#include "gdi_internal.h"
#include "imagelist_internal.h"
#include "ui/commctrl.h"
#include "view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace ui::detail {
namespace {

// Each row keeps its lParam under this role in column 0, so readers must go to column 0 whichever
// cell they start from.
constexpr int param_role = Qt::UserRole + 1;

struct listview_state;

// Custom draw: the parent may recolour each item before it is painted.
class custom_draw_delegate final : public QStyledItemDelegate {
public:
    custom_draw_delegate(QObject* parent, listview_state* st) : QStyledItemDelegate(parent), st_(st) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // Borrowed, not owned: the delegate belongs to the tree and reads the live column alignments,
    // draw flag and extended style through this pointer.
    listview_state* st_;
};

struct listview_state final : window_state {
    listview_state(HWND h, DWORD style) : window_state(h) {
        tree = new QTreeWidget(parent_view_for(h));
        // Without branch decorations or expanding, the tree looks and acts like a plain table of
        // top-level items.
        tree->setRootIsDecorated(false);
        tree->setItemsExpandable(false);
        // Lets Qt measure one row and reuse its height, which holds only as long as all rows are
        // equally high.
        tree->setUniformRowHeights(true);
        // A tree widget starts with one column; here columns exist only after LVM_INSERTCOLUMN.
        tree->setColumnCount(0);
        tree->setHeaderHidden((style & LVS_NOCOLUMNHEADER) != 0);
        tree->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
        tree->header()->setStretchLastSection(false);
        tree->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::ExtendedSelection);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setItemDelegate(new custom_draw_delegate(tree, this));
        init_view(h, tree);
        set_widget(tree);
        // The tree is also the context object, so the connection ends with it and the captured
        // state is not called afterwards.
        QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] { sync_selection(); });
        QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [this](int col) {
            NMLISTVIEW nm{};
            // A header click concerns a column, not a row, so the item is -1 and the column goes
            // in iSubItem.
            nm.iItem = -1;
            nm.iSubItem = col;
            notify_parent_nm(hwnd, LVN_COLUMNCLICK, &nm.hdr);
        });
        // The filter sits on the viewport because a Qt scroll area receives its mouse and paint
        // events there, not on the tree itself.
        tree->viewport()->installEventFilter(new mouse_watch(tree, this));
    }

    // Clicks on items reach the parent as NM_CLICK, NM_DBLCLK and NM_RCLICK with the item hit.
    struct mouse_watch final : QObject {
        mouse_watch(QObject* parent, listview_state* st) : QObject(parent), st_(st) {}
        bool eventFilter(QObject*, QEvent* e) override {
            // The parent is asked before the tree paints, so item_draw is settled by the time the
            // delegate runs. Returning false lets the normal paint go on.
            if (e->type() == QEvent::Paint) {
                st_->begin_paint();
                return false;
            }
            // Clicks are reported on release. Qt sends a release after the double-click event too,
            // so a left double click gives NM_CLICK, NM_DBLCLK and NM_CLICK again.
            if (e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonDblClick)
                return false;
            auto* me = static_cast<QMouseEvent*>(e);
            QPoint p = me->position().toPoint();
            QModelIndex idx = st_->tree->indexAt(p);
            NMITEMACTIVATE nm{};
            // A click on empty space is still reported, with item -1.
            nm.iItem = idx.isValid() ? idx.row() : -1;
            nm.iSubItem = idx.isValid() ? idx.column() : 0;
            // The event position counts from the viewport, which starts below the header, while
            // the parent expects control coordinates. With a 24 pixel header, a click at y = 10 is
            // reported as 34.
            nm.ptAction = POINT{p.x(), p.y() + st_->header_height()};
            UINT code = e->type() == QEvent::MouseButtonDblClick
                            ? NM_DBLCLK
                            : (me->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK);
            notify_parent_nm(st_->hwnd, code, &nm.hdr);
            // The event is not consumed, so the tree still handles the click itself.
            return false;
        }
        listview_state* st_;
    };

    // The vertical offset between viewport and control coordinates, zero when the header is
    // hidden. Mouse reports, item rectangles and hit tests all convert with it.
    int header_height() const { return tree->isHeaderHidden() ? 0 : tree->header()->height(); }
    int count() const { return tree->topLevelItemCount(); }
    // Returns null for an index out of range, which the message handlers use as their bounds
    // check.
    QTreeWidgetItem* item(int i) const { return (i >= 0 && i < count()) ? tree->topLevelItem(i) : nullptr; }

    // Builds the state from the tree on each call, so there is no second copy to maintain; an
    // invalid index gives 0.
    UINT state_of_item(int i) const {
        UINT s = 0;
        if (auto* it = item(i)) {
            if (it->isSelected())
                s |= LVIS_SELECTED;
            if (tree->currentItem() == it)
                s |= LVIS_FOCUSED;
        }
        return s;
    }

    // Compares the selection with what was last announced and sends LVN_ITEMCHANGED for each change.
    void sync_selection() {
        std::vector<UINT> now(static_cast<size_t>(count()));
        for (int i = 0; i < count(); ++i)
            now[static_cast<size_t>(i)] = state_of_item(i);
        // Rows without a snapshot entry count as having had no state, so a new row that is
        // selected shows up as a change from 0.
        std::vector<UINT> before = announced;
        before.resize(now.size(), 0);
        // Stored before any notification goes out: if the parent changes the selection from its
        // handler, the nested call compares with these states and does not announce them again.
        announced = now;
        // The parent may destroy the control while handling a notification. The handle is kept in
        // a local so that IsWindow can be asked without touching this object.
        HWND self = hwnd;
        for (size_t i = 0; i < now.size(); ++i) {
            // Changes go out in row order: if the selection moves from row 5 to row 2, row 2 is
            // announced as selected first and then row 5 as deselected.
            if (now[i] == before[i])
                continue;
            NMLISTVIEW nm{};
            nm.iItem = static_cast<int>(i);
            nm.uChanged = LVIF_STATE;
            nm.uNewState = now[i];
            nm.uOldState = before[i];
            nm.lParam = item(static_cast<int>(i))->data(0, param_role).toLongLong();
            notify_parent_nm(self, LVN_ITEMCHANGED, &nm.hdr);
            if (!IsWindow(self))
                return;
        }
    }

    // Sends the stage that covers the whole control. Only if the parent answers with
    // CDRF_NOTIFYITEMDRAW does the delegate send a notification for each cell in this paint.
    void begin_paint() {
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = CDDS_PREPAINT;
        item_draw = (notify_parent_nm(hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr) & CDRF_NOTIFYITEMDRAW) != 0;
    }

    void set_text(QTreeWidgetItem* it, int sub, LPCWSTR text) {
        // At least one column is assumed, so column 0 takes text even before a column has been
        // inserted.
        if (sub < 0 || sub >= std::max(1, tree->columnCount()))
            return;
        it->setText(sub, to_qt(text));
    }

    // A column's format aligns its cells as well as its header.
    Qt::Alignment column_alignment(int column) const {
        const auto c = static_cast<std::size_t>(column);
        return c < alignments.size() ? alignments[c] : Qt::AlignLeft;
    }

    QTreeWidget* tree = nullptr;
    std::vector<Qt::Alignment> alignments; // one per column
    // State bits last reported to the parent, one entry per row. Inserting or deleting a row must
    // do the same here, or later rows are compared with their neighbours' states.
    std::vector<UINT> announced;
    // Set by begin_paint from the parent's answer and read by the delegate.
    bool item_draw = false;
    // Not owned. imagelist_icon checks the handle at each use, so a list that has been destroyed
    // gives an empty icon.
    HIMAGELIST images = nullptr;
    // Only LVS_EX_GRIDLINES affects drawing here; other bits are kept and returned on request.
    DWORD ex_style = 0;
};

void custom_draw_delegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // The base call fills the option from the model, alignment included, so the column's own
    // alignment has to be set after it.
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = st_->column_alignment(index.column()) | Qt::AlignVCenter;
}

void custom_draw_delegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    if (st_->item_draw) {
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index.row());
        // Qt's right() and bottom() are the last pixels inside, while a RECT ends one past them. A
        // cell at x = 10 that is 50 wide has right() = 59 and needs 60 here.
        cd.nmcd.rc =
            RECT{option.rect.left(), option.rect.top(), option.rect.right() + 1, option.rect.bottom() + 1};
        // The notification may be for any column, but the lParam is stored only in column 0.
        cd.nmcd.lItemlParam = index.siblingAtColumn(0).data(param_role).toLongLong();
        cd.iSubItem = index.column();
        // CLR_INVALID marks a colour as not set, so after the call only colours the parent really
        // filled in are applied.
        cd.clrText = CLR_INVALID;
        cd.clrTextBk = CLR_INVALID;
        LRESULT r = notify_parent_nm(st_->hwnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        // The parent has drawn the cell itself; the default content and the grid lines are both
        // left out.
        if (r & CDRF_SKIPDEFAULT)
            return;
        // Filled before the default painting so that the text lands on top of it.
        if (cd.clrTextBk != CLR_INVALID)
            p->fillRect(option.rect,
                        QColor(GetRValue(cd.clrTextBk), GetGValue(cd.clrTextBk), GetBValue(cd.clrTextBk)));
        if (cd.clrText != CLR_INVALID)
            opt.palette.setColor(QPalette::Text,
                                 QColor(GetRValue(cd.clrText), GetGValue(cd.clrText), GetBValue(cd.clrText)));
    }
    QStyledItemDelegate::paint(p, opt, index);
    // Grid lines come last so that no cell background covers them. The painter is shared by all
    // cells, hence the save and restore around the pen change.
    if (st_->ex_style & LVS_EX_GRIDLINES) {
        p->save();
        p->setPen(QColor(208, 208, 208));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        p->restore();
    }
}

LRESULT listview_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The state must exist before other messages can be handled, and its constructor needs the
    // window style, which arrives in the CREATESTRUCT.
    if (msg == WM_NCCREATE) {
        make_control<listview_state>(h, static_cast<DWORD>(reinterpret_cast<CREATESTRUCT*>(lp)->style));
        return DefWindowProc(h, msg, wp, lp);
    }
    auto* st = control_of<listview_state>(h);
    // Messages that arrive while there is no state or no tree get default handling.
    if (!st || !st->tree)
        return DefWindowProc(h, msg, wp, lp);
    QTreeWidget* t = st->tree;
    switch (msg) {
        case LVM_INSERTCOLUMN: {
            auto* col = reinterpret_cast<const LVCOLUMN*>(lp);
            if (!col)
                return -1;
            int n = t->columnCount();
            // A position past the end appends: with three columns, 9 becomes 3. The clamped
            // position is also the return value.
            int at = std::clamp<int>(static_cast<int>(wp), 0, n);
            // Labels are collected before the column count changes and set again as a whole, with
            // the new one in its place.
            QStringList labels;
            for (int i = 0; i < n; ++i)
                labels << t->headerItem()->text(i);
            labels.insert(at, (col->mask & LVCF_TEXT) ? to_qt(col->pszText) : QString());
            t->setColumnCount(n + 1);
            // Existing sub-items move right with their columns.
            for (int r = 0; r < st->count(); ++r) {
                auto* it = t->topLevelItem(r);
                // Goes from right to left so that each text is copied before it is overwritten.
                // With n = 3 and at = 1, column 2 moves to 3, then 1 to 2, and column 1 is
                // blanked.
                for (int c = n; c > at; --c)
                    it->setText(c, it->text(c - 1));
                it->setText(at, QString());
            }
            t->setHeaderLabels(labels);
            if (col->mask & LVCF_WIDTH)
                t->setColumnWidth(at, col->cx);
            // The leftmost column is always left-aligned, whatever format it asks for.
            Qt::Alignment a = Qt::AlignLeft;
            if ((col->mask & LVCF_FMT) && at > 0)
                a = col->fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                    : col->fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                : a;
            // The insert position is limited to the vector's own size, so the iterator stays valid
            // even if fewer alignments than columns are recorded.
            st->alignments.insert(
                st->alignments.begin() + std::min<std::ptrdiff_t>(at, std::ssize(st->alignments)), a);
            t->headerItem()->setTextAlignment(at, a | Qt::AlignVCenter);
            return at;
        }
        case LVM_DELETECOLUMN: {
            int n = t->columnCount();
            int c = static_cast<int>(wp);
            if (c < 0 || c >= n)
                return FALSE;
            QStringList labels;
            for (int i = 0; i < n; ++i) {
                if (i != c)
                    labels << t->headerItem()->text(i);
            }
            // Texts move left in ascending order, the reverse of inserting. Deleting column 1 of 4
            // copies 2 to 1 and 3 to 2; shrinking the count then drops the last column.
            for (int r = 0; r < st->count(); ++r) {
                auto* it = t->topLevelItem(r);
                for (int k = c; k + 1 < n; ++k)
                    it->setText(k, it->text(k + 1));
            }
            t->setColumnCount(n - 1);
            t->setHeaderLabels(labels);
            if (static_cast<std::size_t>(c) < st->alignments.size())
                st->alignments.erase(st->alignments.begin() + c);
            // The header item stores alignment by position, so the columns after the deleted one
            // need theirs set again from the shortened vector.
            for (int i = 0; i < n - 1; ++i)
                t->headerItem()->setTextAlignment(i, st->column_alignment(i) | Qt::AlignVCenter);
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH:
            return (static_cast<int>(wp) < t->columnCount()) ? t->columnWidth(static_cast<int>(wp)) : 0;
        case LVM_SETCOLUMNWIDTH:
            if (static_cast<int>(wp) >= t->columnCount())
                return FALSE;
            // The width is a signed 16-bit value in the low word. Without the SHORT cast,
            // LVSCW_AUTOSIZE, which is -1, would read as 65535 and never match.
            if (static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp)))) == LVSCW_AUTOSIZE)
                t->resizeColumnToContents(static_cast<int>(wp));
            else
                t->setColumnWidth(static_cast<int>(wp),
                                  static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lp))));
            return TRUE;
        case LVM_INSERTITEM: {
            auto* in = reinterpret_cast<const LVITEM*>(lp);
            // This message creates whole rows; the text of sub-items is set afterwards with
            // LVM_SETITEM or LVM_SETITEMTEXT.
            if (!in || in->iSubItem != 0)
                return -1;
            // Callers may pass a large index to append: with 5 rows, 100 becomes 5. They must use
            // the returned index, not the one they asked for.
            int at = std::clamp(in->iItem, 0, st->count());
            auto* it = new QTreeWidgetItem(); // owned by the tree once inserted
            if (in->mask & LVIF_TEXT)
                it->setText(0, to_qt(in->pszText));
            it->setData(0, param_role,
                        QVariant::fromValue<qlonglong>((in->mask & LVIF_PARAM) ? in->lParam : 0));
            // The icon is taken from the list now, so replacing the image in the list later does
            // not change this row.
            if ((in->mask & LVIF_IMAGE) && st->images)
                it->setIcon(0, imagelist_icon(st->images, in->iImage));
            {
                // Insertion must not trigger sync_selection yet, because the snapshot has no entry
                // for the new row until the line after this block.
                QSignalBlocker b(t);
                t->insertTopLevelItem(at, it);
            }
            // Keeps the snapshot lined up with the rows; the 0 makes an initial selection count as
            // a change.
            st->announced.insert(st->announced.begin() + at, 0);
            if ((in->mask & LVIF_STATE) && (in->stateMask & LVIS_SELECTED) && (in->state & LVIS_SELECTED)) {
                {
                    QSignalBlocker b(t);
                    it->setSelected(true);
                }
                // Sent by hand because the signal was blocked. The same pass also reports rows
                // that lost their selection to this one.
                st->sync_selection();
            }
            return at;
        }
        case LVM_SETITEM:
        case LVM_SETITEMTEXT: {
            auto* in = reinterpret_cast<const LVITEM*>(lp);
            // LVM_SETITEMTEXT carries the row in wParam, LVM_SETITEM in the structure. A null
            // structure gives -1 and so finds no item.
            int index = msg == LVM_SETITEMTEXT ? static_cast<int>(wp) : (in ? in->iItem : -1);
            QTreeWidgetItem* it = st->item(index);
            if (!in || !it)
                return FALSE;
            if (msg == LVM_SETITEMTEXT || (in->mask & LVIF_TEXT))
                st->set_text(it, in->iSubItem, in->pszText);
            // The lParam belongs to the whole row, so it is accepted only together with sub-item
            // 0.
            if (msg == LVM_SETITEM && (in->mask & LVIF_PARAM) && in->iSubItem == 0)
                it->setData(0, param_role, QVariant::fromValue<qlonglong>(in->lParam));
            if (msg == LVM_SETITEM && (in->mask & LVIF_IMAGE) && st->images)
                it->setIcon(in->iSubItem, imagelist_icon(st->images, in->iImage));
            return TRUE;
        }
        case LVM_GETITEMTEXT: {
            auto* out = reinterpret_cast<LVITEM*>(lp);
            QTreeWidgetItem* it = st->item(static_cast<int>(wp));
            if (!out || !out->pszText || out->cchTextMax <= 0)
                return 0;
            // The buffer is usable at this point, so a bad row or column leaves an empty string in
            // it rather than old contents.
            if (!it || out->iSubItem < 0 || out->iSubItem >= std::max(1, t->columnCount())) {
                out->pszText[0] = 0;
                return 0;
            }
            return copy_text_out(it->text(out->iSubItem), static_cast<WPARAM>(out->cchTextMax),
                                 reinterpret_cast<LPARAM>(out->pszText));
        }
        case LVM_GETITEM: {
            auto* out = reinterpret_cast<LVITEM*>(lp);
            QTreeWidgetItem* it = out ? st->item(out->iItem) : nullptr;
            if (!it)
                return FALSE;
            // Only the fields named in the mask are written; the others keep the caller's values.
            if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0)
                copy_text_out(it->text(std::max(0, out->iSubItem)), static_cast<WPARAM>(out->cchTextMax),
                              reinterpret_cast<LPARAM>(out->pszText));
            if (out->mask & LVIF_PARAM)
                out->lParam = static_cast<LPARAM>(it->data(0, param_role).toLongLong());
            if (out->mask & LVIF_STATE)
                out->state = st->state_of_item(out->iItem) & out->stateMask;
            return TRUE;
        }
        case LVM_GETITEMCOUNT:
            return st->count();
        case LVM_DELETEITEM: {
            QTreeWidgetItem* it = st->item(static_cast<int>(wp));
            if (!it)
                return FALSE;
            NMLISTVIEW nm{};
            nm.iItem = static_cast<int>(wp);
            nm.lParam = it->data(0, param_role).toLongLong();
            // Sent while the row still exists, so the parent can query it and release whatever its
            // lParam refers to.
            notify_parent_nm(h, LVN_DELETEITEM, &nm.hdr);
            {
                QSignalBlocker b(t);
                // takeTopLevelItem passes ownership to the caller, so the unique_ptr deletes the
                // item, still with signals blocked.
                std::unique_ptr<QTreeWidgetItem> gone(t->takeTopLevelItem(static_cast<int>(wp)));
            }
            // Removes the same row from the snapshot, so that the rows after it keep their own
            // states.
            st->announced.erase(st->announced.begin() + static_cast<std::ptrdiff_t>(wp));
            return TRUE;
        }
        case LVM_DELETEALLITEMS: {
            NMLISTVIEW nm{};
            // One notification with item -1 stands for all rows; no LVN_DELETEITEM follows for the
            // single ones.
            nm.iItem = -1;
            notify_parent_nm(h, LVN_DELETEALLITEMS, &nm.hdr);
            // Blocks signals to the end of the case, so no comparison runs between clearing the
            // tree and clearing the snapshot.
            QSignalBlocker b(t);
            t->clear();
            st->announced.clear();
            return TRUE;
        }
        case LVM_SETITEMSTATE: {
            auto* in = reinterpret_cast<const LVITEM*>(lp);
            if (!in)
                return FALSE;
            int index = static_cast<int>(static_cast<INT_PTR>(wp));
            {
                // With signals blocked, the whole batch is announced once by the sync_selection
                // call below, not after each row.
                QSignalBlocker b(t);
                for (int i = 0; i < st->count(); ++i) {
                    // An index of -1 applies the change to every row.
                    if (index != -1 && i != index)
                        continue;
                    auto* it = t->topLevelItem(i);
                    if (in->stateMask & LVIS_SELECTED)
                        it->setSelected((in->state & LVIS_SELECTED) != 0);
                    // NoUpdate moves the focus without touching the selection, which has its own
                    // bit in the mask.
                    if ((in->stateMask & LVIS_FOCUSED) && (in->state & LVIS_FOCUSED))
                        t->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
                }
            }
            if (index != -1 && !st->item(index))
                return FALSE;
            // Windows announces the program's selection changes too.
            st->sync_selection();
            return TRUE;
        }
        case LVM_GETITEMSTATE:
            return st->state_of_item(static_cast<int>(wp)) & static_cast<UINT>(lp);
        case LVM_GETSELECTEDCOUNT: {
            int n = 0;
            for (int i = 0; i < st->count(); ++i)
                n += t->topLevelItem(i)->isSelected();
            return n;
        }
        case LVM_GETNEXTITEM: {
            auto flags = static_cast<UINT>(lp);
            // The search starts after the given row, so -1 starts at the top. With rows 1 and 4
            // selected, LVNI_SELECTED gives 1 from -1, 4 from 1 and -1 from 4. If both flags are
            // given, both must hold.
            for (int i = static_cast<int>(static_cast<INT_PTR>(wp)) + 1; i < st->count(); ++i) {
                UINT s = st->state_of_item(i);
                if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED))
                    continue;
                if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED))
                    continue;
                return i;
            }
            return -1;
        }
        case LVM_ENSUREVISIBLE:
            if (auto* it = st->item(static_cast<int>(wp)))
                t->scrollToItem(it);
            return TRUE;
        case LVM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            QTreeWidgetItem* it = st->item(static_cast<int>(wp));
            if (!r || !it)
                return FALSE;
            // The tree answers in viewport coordinates, so the header height is added. The width
            // is that of all columns together, not of one cell.
            QRect q = t->visualItemRect(it);
            int top = q.top() + st->header_height();
            *r = RECT{q.left(), top, q.left() + t->header()->length(), top + q.height()};
            return TRUE;
        }
        case LVM_HITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
            if (!info)
                return -1;
            // The inverse of the conversion in LVM_GETITEMRECT: control coordinates come in and
            // the tree needs viewport ones.
            QModelIndex idx = t->indexAt(QPoint(info->pt.x, info->pt.y - st->header_height()));
            info->iItem = idx.isValid() ? idx.row() : -1;
            info->iSubItem = idx.isValid() ? idx.column() : 0;
            info->flags = idx.isValid() ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
            return info->iItem;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            // A zero mask means that all bits are replaced. Otherwise only masked bits change: old
            // style 0x1 with mask and value 0x20 gives 0x21.
            DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
            DWORD old = st->ex_style;
            st->ex_style = (old & ~mask) | (static_cast<DWORD>(lp) & mask);
            // The delegate reads the style only while painting, so a repaint is needed to show the
            // change.
            t->viewport()->update();
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return st->ex_style;
        case LVM_SETIMAGELIST:
            // Returns the list used before. Rows already present keep their icons, since the list
            // is consulted only when an item's image is set.
            return reinterpret_cast<LRESULT>(std::exchange(st->images, reinterpret_cast<HIMAGELIST>(lp)));
        case LVM_SETBKCOLOR:
        case LVM_SETTEXTBKCOLOR:
        case LVM_SETTEXTCOLOR: {
            auto c = static_cast<COLORREF>(lp);
            QPalette pal = t->palette();
            // Both background messages set the same palette entry, so the later one wins.
            pal.setColor(msg == LVM_SETTEXTCOLOR ? QPalette::Text : QPalette::Base,
                         QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
            t->setPalette(pal);
            return TRUE;
        }
        default:
            return DefWindowProc(h, msg, wp, lp);
    }
}

} // namespace

// Must run before the first window of this class is created.
void register_listview_class() {
    WNDCLASS wc{};
    wc.lpfnWndProc = listview_proc;
    wc.lpszClassName = WC_LISTVIEW;
    RegisterClass(&wc);
}

} // namespace ui::detail
