/*
 * Runs a property sheet that takes its font from the first page's template and rescales itself,
 * its pages and their controls to match. BuildPropPageArray makes m_pageFont, which OnInitDialog
 * passes to ChangeDialogFont for the sheet and for each page before it works out m_pageRect in
 * sheet client coordinates. OnCommand and OnNotify post a message on Apply and on page changes, so
 * that OnPlacePage moves the active page into that rectangle once the base class has finished its
 * own handling.
 */
#include "setup/limysheet.h"

#include "ui/commctrl.h"
#include "ui/gdi.h"
#include "win/window.h"

#include <string>

namespace {

constexpr int SHEET_FONT_HEIGHT = 12;
constexpr const WCHAR* SHEET_FACE = u"Microsoft Sans Serif";

struct font_metrics {
    LONG width = 0;
    LONG height = 0;
};

// Zero metrics mean that no measurement could be made; with a null font the DC's default font is
// measured.
font_metrics measure(HWND wnd, HFONT font) {
    font_metrics m;
    HDC dc = GetDC(wnd);
    if (!dc)
        return m;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm)) {
        m.width = tm.tmAveCharWidth;
        m.height = tm.tmHeight + tm.tmExternalLeading;
    }
    if (old)
        SelectObject(dc, old);
    ReleaseDC(wnd, dc);
    return m;
}

// Integer scaling, multiply before divide.
LONG scale(LONG v, LONG num, LONG den) {
    // Truncates: 100 scaled from width 6 to 7 gives 700 / 6 = 116.
    return den ? v * num / den : v;
}

} // namespace

BEGIN_MESSAGE_MAP(limysheet, CPropertySheet)
ON_MESSAGE(WM_SHEET_PLACE_PAGE, &limysheet::OnPlacePage)
END_MESSAGE_MAP()

limysheet::limysheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage) {}

limysheet::~limysheet() {
    m_pageFont.DeleteObject();
    m_sheetFont.DeleteObject();
}

void limysheet::BuildPropPageArray() {
    CPropertySheet::BuildPropPageArray();
    const ui::dialog_template* t = PageTemplate(0);
    if (!t)
        return;
    m_pageFont.DeleteObject();
    // CreatePointFont counts in tenths of a point, so 9 becomes 90 and a missing size 80.
    m_pageFont.CreatePointFont((t->font_points ? t->font_points : 8) * 10,
                               t->font_face ? t->font_face : SHEET_FACE);
}

void limysheet::ChangeDialogFont(CWnd* wnd, CFont* font) {
    if (!wnd || !wnd->m_hWnd || !font || !font->GetSafeHandle())
        return;
    // The old font must be measured before SetFont replaces it, as the ratio of the two drives all
    // the scaling below.
    const font_metrics was = measure(wnd->m_hWnd, wnd->GetFontHandle());
    const font_metrics now = measure(wnd->m_hWnd, static_cast<HFONT>(*font));
    if (was.width <= 0 || was.height <= 0)
        return;

    // The window itself: its client area scaled, its centre kept.
    CRect window, client;
    wnd->GetWindowRect(&window);
    wnd->GetClientRect(&client);
    const LONG frame_w = window.Width() - client.Width();
    const LONG frame_h = window.Height() - client.Height();
    const LONG new_cw = scale(client.Width(), now.width, was.width);
    const LONG new_ch = scale(client.Height(), now.height, was.height);
    CRect moved;
    // Half the growth goes to each side: a client width going from 300 to 360 moves left by 30.
    moved.left = window.left - (new_cw - client.Width()) / 2;
    moved.top = window.top - (new_ch - client.Height()) / 2;
    moved.right = moved.left + new_cw + frame_w;
    moved.bottom = moved.top + new_ch + frame_h;
    // MoveWindow expects parent client coordinates for a child window, but screen coordinates for
    // a top-level one.
    if (wnd->GetStyle() & WS_CHILD) {
        if (CWnd* parent = wnd->GetParent())
            parent->ScreenToClient(&moved);
    }
    wnd->MoveWindow(&moved);
    wnd->SetFont(font);

    // Every child: the new font, its place and size scaled by the two ratios.
    for (HWND child = GetWindow(wnd->m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*font)), TRUE);
        RECT r{};
        // A closed combo box's window rectangle leaves out its list, while the height given to
        // MoveWindow includes it, so the dropped rectangle is used.
        if (win::class_name(child) == std::u16string(WC_COMBOBOX))
            ::SendMessage(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
        else
            ::GetWindowRect(child, &r);
        CRect c(r);
        wnd->ScreenToClient(&c);
        const LONG x = scale(c.left, now.width, was.width);
        const LONG y = scale(c.top, now.height, was.height);
        const LONG w = scale(c.Width(), now.width, was.width);
        const LONG h = scale(c.Height(), now.height, was.height);
        ::MoveWindow(child, x, y, w, h, TRUE);
    }
}

BOOL limysheet::OnInitDialog() {
    CPropertySheet::OnInitDialog();
    m_sheetFont.DeleteObject();
    m_sheetFont.CreateFont(SHEET_FONT_HEIGHT, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           SHEET_FACE);
    // This font is the baseline that ChangeDialogFont measures the sheet against.
    SetFont(&m_sheetFont);

    // The sheet, then every page in turn, with the first page's font.
    ChangeDialogFont(this, &m_pageFont);
    const int was_active = GetActiveIndex();
    for (int i = 0; i < GetPageCount(); ++i) {
        // A page's window is created when the page is first activated, and ChangeDialogFont skips
        // a page without one.
        SetActivePage(i);
        ChangeDialogFont(GetPage(i), &m_pageFont);
    }
    SetActivePage(was_active < 0 ? 0 : was_active);

    if (IsWizard()) {
        GetClientRect(&m_pageRect);
        RECT back{};
        ::GetWindowRect(::GetDlgItem(m_hWnd, ID_WIZBACK), &back);
        ScreenToClient(&back);
        m_pageRect.bottom = back.top - 2;
    } else if (CWnd* tab = GetTabControl()) {
        tab->GetWindowRect(&m_pageRect);
        ScreenToClient(&m_pageRect);
        // FALSE turns the tab control's window rectangle into the display area inside it.
        tab->SendMessage(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(static_cast<RECT*>(&m_pageRect)));
    }
    if (CPropertyPage* page = GetActivePage())
        page->MoveWindow(&m_pageRect);
    return TRUE;
}

BOOL limysheet::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    if (id == ID_APPLY_NOW || id == ID_WIZBACK || id == ID_WIZNEXT)
        PostMessage(WM_SHEET_PLACE_PAGE);
    return CPropertySheet::OnCommand(wp, lp);
}

BOOL limysheet::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const auto* nm = reinterpret_cast<const NMHDR*>(lp);
    if (nm && nm->code == TCN_SELCHANGE)
        PostMessage(WM_SHEET_PLACE_PAGE);
    return CPropertySheet::OnNotify(wp, lp, result);
}

LRESULT limysheet::OnPlacePage(WPARAM, LPARAM) {
    if (CPropertyPage* page = GetActivePage())
        page->MoveWindow(&m_pageRect);
    return 0;
}
