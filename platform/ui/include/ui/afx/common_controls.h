/*
 * Turns typed member calls into control messages: arguments are packed into WPARAM and LPARAM,
 * sent through CWnd's SendMessage, and the answer is cast back. The wrappers add no fields, so
 * positions, items, tabs and tools live in the control itself and a window must exist before the
 * other members are of use. Most classes add a Create that fixes the window class name; the list
 * control relies on what it inherits. Tooltip calls share one helper that builds a tool's
 * identity, so a tool must be named the same way when it is added, changed and removed.
 */
#pragma once
// Class-library wrappers of the common controls the suite's windows use: trackbars, date-time
// pickers, tab controls and tooltips, as thin layers over their messages.

#include "ui/afx/wnd.h"
#include "ui/commctrl.h"
#include "ui/tooltip.h"

class CSliderCtrl : public CWnd {
public:
    using CWnd::Create;
    // Declaring this overload would hide the base class's Create functions; the using-declaration
    // above keeps them callable.
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
        return CWnd::Create(TRACKBAR_CLASS, u"", style, rc, parent, id);
    }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    void GetRange(int& min, int& max) const {
        min = GetRangeMin();
        max = GetRangeMax();
    }
    // Each limit travels in its own message as a full LPARAM, where TBM_SETRANGE would squeeze
    // both into 16-bit halves. Only the second message carries `redraw`, so the control is not
    // repainted with one old and one new limit.
    void SetRange(int min, int max, BOOL redraw = FALSE) {
        SendMessage(TBM_SETRANGEMIN, FALSE, min);
        SendMessage(TBM_SETRANGEMAX, redraw, max);
    }
    void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(freq)); }
    void GetChannelRect(RECT* r) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(r)); }
    void GetThumbRect(RECT* r) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(r)); }
};

class CDateTimeCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
        return CWnd::Create(DATETIMEPICK_CLASS, u"", style, rc, parent, id);
    }
    // Answers a GDT_ code, not a success flag: GDT_VALID is 0, so a plain truth test reads
    // backwards. With DTS_SHOWNONE an unchecked control answers GDT_NONE and there is no date to
    // use.
    DWORD GetTime(SYSTEMTIME* st) const {
        return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(st)));
    }
    // GDT_VALID is sent in every case, so `st` must point to a filled structure.
    BOOL SetTime(const SYSTEMTIME* st) {
        return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(st)));
    }
    BOOL SetFormat(LPCWSTR format) {
        return static_cast<BOOL>(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(format)));
    }
};

class CTabCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
        return CWnd::Create(WC_TABCONTROL, u"", style, rc, parent, id);
    }
    // Sets the text only; an image or item data needs a later SetItem. The cast drops const
    // because TCITEM also serves for reading. Answers the new tab's index, or -1 on failure.
    LONG InsertItem(int item, LPCWSTR text) {
        TCITEM ti{};
        ti.mask = TCIF_TEXT;
        ti.pszText = const_cast<LPWSTR>(text);
        return static_cast<LONG>(
            SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&ti)));
    }
    BOOL SetItem(int item, TCITEM* ti) {
        return static_cast<BOOL>(
            SendMessage(TCM_SETITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(ti)));
    }
    // The caller's `mask` picks the fields to fetch; for text, `pszText` and `cchTextMax` must
    // already describe a buffer.
    BOOL GetItem(int item, TCITEM* ti) const {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(ti)));
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // The previously selected tab, or -1 for an index out of range; no TCN_SELCHANGE follows.
    int SetCurSel(int item) {
        return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item)));
    }
    // Later tabs move down by one: after deleting tab 1 of four, the old tab 2 is tab 1. Loops
    // that delete should run from the last index.
    BOOL DeleteItem(int item) {
        return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(item)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
    BOOL GetItemRect(int item, RECT* r) const {
        return static_cast<BOOL>(
            SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(r)));
    }
    // Works in place. TRUE turns a display area into the window rectangle that would surround it;
    // FALSE turns a window rectangle into the area left for content below the tabs.
    void AdjustRect(BOOL larger, RECT* r) {
        SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(r));
    }
};

class CListCtrl : public CWnd {
public:
    // A negative width leaves LVCF_WIDTH out of the mask, so the -1 stored in `cx` is ignored; a
    // width of 0 is still sent and gives a hidden-looking column. `iSubItem` ties the column to
    // the subitem of the same number.
    int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1) {
        LVCOLUMN c{};
        c.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM | (width >= 0 ? LVCF_WIDTH : 0);
        c.fmt = format;
        c.cx = width;
        c.pszText = const_cast<LPWSTR>(heading);
        c.iSubItem = column;
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
    }
    // Use the answered index for SetItemText: a sorting list, or an `item` beyond the end, places
    // the row elsewhere than asked.
    int InsertItem(int item, LPCWSTR text) {
        LVITEM i{};
        i.mask = LVIF_TEXT;
        i.iItem = item;
        i.pszText = const_cast<LPWSTR>(text);
        return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&i)));
    }
    // No mask is needed: the message takes the row from WPARAM and reads just `iSubItem` and
    // `pszText`.
    BOOL SetItemText(int item, int subItem, LPCWSTR text) {
        LVITEM i{};
        i.iSubItem = subItem;
        i.pszText = const_cast<LPWSTR>(text);
        return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i)));
    }
    CString GetItemText(int item, int subItem) const {
        // Room for 255 characters and a terminator; longer text is cut. Zeroing makes a failed
        // read come back as an empty string.
        WCHAR buffer[256] = {};
        LVITEM i{};
        i.iSubItem = subItem;
        i.pszText = buffer;
        i.cchTextMax = static_cast<int>(std::size(buffer));
        SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&i));
        return CString(buffer);
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // The next item after `item` (-1: from the first) whose state has the flags (LVNI_SELECTED), or -1.
    int GetNextItem(int item, int flags) const {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), static_cast<LPARAM>(flags)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // The zero WPARAM means no mask, so the whole extended style is replaced. To add a flag, pass
    // GetExtendedStyle() combined with it.
    DWORD SetExtendedStyle(DWORD style) {
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
    }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    int GetColumnWidth(int column) const {
        return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
    }
};

class CToolTipCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(CWnd* parent, DWORD style = 0) {
        // The rectangle is empty because the tooltip sizes and places itself when it shows.
        return CWnd::CreateEx(0, TOOLTIPS_CLASS, u"", WS_POPUP | style, RECT{0, 0, 0, 0}, parent, 0);
    }
    // A tool for a whole window (the tool's id is its handle) or for a rectangle of it with an id.
    BOOL AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect = nullptr, UINT_PTR id = 0) {
        // Give a rectangle a nonzero id: DelTool and UpdateTipText pass no rectangle, and with id
        // 0 they address the whole-window tool.
        TOOLINFO ti = info(wnd, rect, id);
        ti.lpszText = const_cast<LPWSTR>(text);
        return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    void DelTool(CWnd* wnd, UINT_PTR id = 0) {
        TOOLINFO ti = info(wnd, nullptr, id);
        SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    }
    void SetToolRect(CWnd* wnd, UINT_PTR id, const RECT* rect) {
        TOOLINFO ti = info(wnd, rect, id);
        // With a null rectangle and id 0, info() would choose the whole-window form. These
        // assignments force window-plus-id naming, since only a rectangle tool has bounds to move.
        ti.uFlags = 0;
        ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
        ti.uId = id;
        SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
    }
    void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id = 0) {
        TOOLINFO ti = info(wnd, nullptr, id);
        ti.lpszText = const_cast<LPWSTR>(text);
        SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // Rectangle tools are added without TTF_SUBCLASS, so the owner must pass its mouse messages
    // here for their tips to appear.
    void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void Activate(BOOL active) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(active)); }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    // Changes only the wait before a tip first appears, not how long it stays.
    void SetDelayTime(UINT ms) { SendMessage(TTM_SETDELAYTIME, TTDT_INITIAL, static_cast<LPARAM>(ms)); }
    void Pop() { SendMessage(TTM_POP); }

private:
    // A whole window is named by its handle under its parent; a rectangle by an id under the window.
    static TOOLINFO info(CWnd* wnd, const RECT* rect, UINT_PTR id) {
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        HWND h = wnd ? wnd->m_hWnd : nullptr;
        // An id without a rectangle still means a rectangle tool: that is how deletion and text
        // updates find one, by `hwnd` and `uId` alone.
        if (rect || id) {
            ti.hwnd = h;
            ti.uId = id;
            if (rect)
                ti.rect = *rect;
        } else {
            // TTF_IDISHWND marks `uId` as a window handle; TTF_SUBCLASS lets the tooltip watch
            // that window's mouse messages itself, without RelayEvent.
            ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            ti.hwnd = h ? ::GetParent(h) : nullptr;
            ti.uId = reinterpret_cast<UINT_PTR>(h);
        }
        return ti;
    }
};
