/*
 * Builds tabbed property sheets and wizards out of dialog pages. MakeTemplate computes a frame
 * that holds the largest page, DoModal or Create opens it, and OnInitDialog fills in the tabs or
 * wizard buttons and activates the start page. Page windows are made on first activation, so
 * applying and resetting skip pages without one. Button clicks arrive in OnCommand and tab changes
 * in OnNotify, and both switch pages through SetActivePage. The sheet keeps bare pointers, so the
 * pages must stay alive while it uses them.
 */
#include "ui/afx/propsheet.h"

#include "ui/commctrl.h"

#include "template_lookup.h"

#include <algorithm>
#include <typeinfo>

namespace {

constexpr const WCHAR* sheet_face = u"MS Shell Dlg";
constexpr WORD sheet_points = 8;
constexpr short margin = 7;
constexpr short button_w = 50;
constexpr short button_h = 14;
constexpr short gap = 4;
constexpr short tab_strip = 14; // room for the row of tabs above a page, in dialog units

} // namespace

// --- Pages ----------------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT) : CDialog(nIDTemplate) {}

// ApplyAll calls this for pages that have a window and takes FALSE as a refusal. It refreshes the
// Apply button itself once all of them have agreed.
BOOL CPropertyPage::OnApply() {
    OnOK();
    modified_ = false;
    return TRUE;
}

// The page keeps only its own flag; the sheet looks at all its pages to decide whether Apply is
// enabled.
void CPropertyPage::SetModified(BOOL changed) {
    modified_ = changed != FALSE;
    if (sheet_)
        sheet_->UpdateApply();
}

// The text of a live window wins over the template's caption, so a page that renamed itself keeps
// the new name. With neither, the result is empty.
std::u16string CPropertyPage::Caption() const {
    CString text;
    if (m_hWnd)
        GetWindowText(text);
    if (!text.IsEmpty())
        return std::u16string(static_cast<LPCWSTR>(text));
    const ui::dialog_template* t = ui::detail::find_dialog_template_of(&typeid(*this), m_nIDTemplate);
    return t && t->caption ? std::u16string(t->caption) : std::u16string();
}

// --- Sheet ----------------------------------------------------------------------------------------

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : caption_(caption ? caption : u""), start_page_(selectPage) {
    m_pParentWnd = parent;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    // Null and repeated pages are ignored, so a page has one index.
    if (!page || GetPageIndex(page) >= 0)
        return;
    page->sheet_ = this;
    pages_.push_back(page);
    // Pages added before the window exists get their tabs in OnInitDialog. A later one gets its
    // tab here, at the end, which keeps tab and page indexes equal.
    if (m_hWnd && !wizard_) {
        const std::u16string text = page->Caption();
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(text.c_str());
        ::SendMessage(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_INSERTITEM, pages_.size() - 1,
                      reinterpret_cast<LPARAM>(&item));
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

const ui::dialog_template* CPropertySheet::PageTemplate(int index) const {
    const CPropertyPage* p = GetPage(index);
    return p ? ui::detail::find_dialog_template_of(&typeid(*p), p->m_nIDTemplate) : nullptr;
}

void CPropertySheet::SetTitle(LPCWSTR title) {
    caption_ = title ? title : u"";
    if (m_hWnd)
        SetWindowText(caption_.c_str());
}

ui::dialog_template CPropertySheet::MakeTemplate(bool visible) {
    // The page area holds the largest page, converted from its font's units into the sheet's.
    const SIZE su = ui::base_units(sheet_face, sheet_points);
    int page_w = 0, page_h = 0;
    for (int i = 0; i < GetPageCount(); ++i) {
        const ui::dialog_template* t = PageTemplate(i);
        if (!t)
            continue;
        // Converts units to pixels and back: a horizontal unit is a quarter of the base width, a
        // vertical one an eighth of the base height. A page 200 wide with base width 7 is 350
        // pixels, or 233 units on a sheet with base width 6.
        const SIZE pu = ui::base_units(t->font_face, t->font_points);
        page_w = std::max<int>(page_w, (t->cx * pu.cx / 4) * 4 / std::max<LONG>(su.cx, 1));
        page_h = std::max<int>(page_h, (t->cy * pu.cy / 8) * 8 / std::max<LONG>(su.cy, 1));
    }
    // Leaves room for three buttons even if no page template was found: 3 * 50 + 2 * 4 = 158,
    // which makes tab_w 166 and width 180.
    page_w = std::max(page_w, 3 * button_w + 2 * gap);
    page_h = std::max(page_h, 20);
    const short tab_w = static_cast<short>(page_w + 8);
    const short tab_h = static_cast<short>(page_h + tab_strip + 8);
    const short width = static_cast<short>(tab_w + 2 * margin);
    const short buttons_y =
        wizard_ ? static_cast<short>(page_h + margin) : static_cast<short>(margin + tab_h + margin);
    const short height = static_cast<short>(buttons_y + button_h + margin);
    // Counts button slots from the right edge: with width 180, at(0) is 123, at(1) is 69 and at(2)
    // is 15.
    const auto at = [&](int k) { return static_cast<short>(width - margin - (k + 1) * button_w - k * gap); };
    constexpr DWORD push = WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD shown = WS_VISIBLE;
    // The template points into caption_, so the caption must not change while the template is in
    // use.
    ui::dialog_template t{AFX_IDD_PROPSHEET,
                          DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | (visible ? WS_VISIBLE : 0u),
                          0,
                          0,
                          0,
                          width,
                          height,
                          caption_.c_str(),
                          sheet_face,
                          sheet_points,
                          {}};
    if (wizard_) {
        // Next and Finish share the slot at(1). Finish starts hidden, and SetWizardButtons shows
        // one of the two.
        t.items = {
            {ID_WIZBACK, WC_BUTTON, push | shown, 0, u"< Back", at(2), buttons_y, button_w, button_h},
            {ID_WIZNEXT, WC_BUTTON, push | shown | BS_DEFPUSHBUTTON, 0, u"Next >", at(1), buttons_y, button_w,
             button_h},
            {ID_WIZFINISH, WC_BUTTON, push, 0, u"Finish", at(1), buttons_y, button_w, button_h},
            {IDCANCEL, WC_BUTTON, push | shown, 0, u"Cancel", at(0), buttons_y, button_w, button_h},
        };
    } else {
        t.items = {
            {AFX_IDC_TAB_CONTROL, WC_TABCONTROL, WS_TABSTOP | shown, 0, u"", margin, margin, tab_w, tab_h},
            {IDOK, WC_BUTTON, push | shown | BS_DEFPUSHBUTTON, 0, u"OK", at(2), buttons_y, button_w,
             button_h},
            {IDCANCEL, WC_BUTTON, push | shown, 0, u"Cancel", at(1), buttons_y, button_w, button_h},
            {ID_APPLY_NOW, WC_BUTTON, push | shown | WS_DISABLED, 0, u"&Apply", at(0), buttons_y, button_w,
             button_h},
        };
    }
    return t;
}

INT_PTR CPropertySheet::DoModal() {
    BuildPropPageArray();
    const ui::dialog_template t = MakeTemplate(false);
    const INT_PTR r = DoModalFrom(t);
    // No page counts as active once the run is over, so the next run starts from start_page_
    // again.
    active_ = -1;
    return r;
}

BOOL CPropertySheet::Create(CWnd* parent) {
    BuildPropPageArray();
    const ui::dialog_template t = MakeTemplate(true);
    return CreateFrom(t, parent);
}

BOOL CPropertySheet::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!wizard_) {
        HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
        for (int i = 0; i < GetPageCount(); ++i) {
            const std::u16string text = pages_[static_cast<size_t>(i)]->Caption();
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<LPWSTR>(text.c_str());
            ::SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        }
    } else {
        // Applies the flags that were stored before the buttons existed.
        SetWizardButtons(wizard_buttons_);
    }
    // A start page past the end falls back to the first: 5 with 3 pages opens page 0.
    const int start = static_cast<int>(start_page_) < GetPageCount() ? static_cast<int>(start_page_) : 0;
    SetActivePage(start);
    return TRUE;
}

CRect CPropertySheet::DefaultPageRect() const {
    CRect r;
    if (wizard_) {
        GetClientRect(&r);
        RECT back{};
        ::GetWindowRect(::GetDlgItem(m_hWnd, ID_WIZBACK), &back);
        ScreenToClient(&back);
        // The wizard page takes the client area down to 2 pixels above the Back button.
        r.bottom = back.top - 2;
        return r;
    }
    HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    ::GetWindowRect(tab, &r);
    // The page is a child of the sheet, so the rectangle must be in the sheet's client
    // coordinates. TCM_ADJUSTRECT with FALSE then reduces it to the area inside the tab control.
    ScreenToClient(&r);
    ::SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(static_cast<RECT*>(&r)));
    return r;
}

bool CPropertySheet::EnsurePageWindow(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page || !m_hWnd)
        return false;
    if (page->m_hWnd)
        return true;
    const ui::dialog_template* found =
        ui::detail::find_dialog_template_of(&typeid(*page), page->m_nIDTemplate);
    if (!found)
        return false;
    // A page is a hidden child of the sheet whatever its template says about its frame.
    ui::dialog_template t = *found;
    // The edits go to a copy, leaving the template that was found unchanged. WS_VISIBLE is removed
    // so that the page appears only after SetActivePage has placed it.
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE)) | WS_CHILD |
              DS_CONTROL;
    t.x = t.y = 0;
    page->sheet_ = this;
    if (!page->CreateFrom(t, this))
        return false;
    return true;
}

BOOL CPropertySheet::SetActivePage(int index) {
    CPropertyPage* page = GetPage(index);
    if (!page)
        return FALSE;
    // Without a window the choice is only remembered, for OnInitDialog to use.
    if (!m_hWnd) {
        start_page_ = static_cast<UINT>(index);
        return TRUE;
    }
    if (!EnsurePageWindow(index))
        return FALSE;
    // Both refusals come before the old page is hidden, so it stays on screen and active_ still
    // names it.
    if (!page->OnSetActive())
        return FALSE;
    if (CPropertyPage* old = GetActivePage(); old && old != page && old->m_hWnd)
        old->ShowWindow(SW_HIDE);
    active_ = index;
    const CRect r = DefaultPageRect();
    page->MoveWindow(r.left, r.top, r.Width(), r.Height());
    page->ShowWindow(SW_SHOW);
    // Keeps the tab row in step when the switch did not start there, as when ApplyAll brings up a
    // page that refused.
    if (!wizard_)
        ::SendMessage(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_SETCURSEL, static_cast<WPARAM>(index),
                      0);
    return TRUE;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
    wizard_buttons_ = flags;
    if (!m_hWnd || !wizard_)
        return;
    // Either finish flag puts Finish in place of Next, but only PSWIZB_FINISH enables it, so
    // PSWIZB_DISABLEDFINISH alone shows it greyed.
    const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, ID_WIZBACK), (flags & PSWIZB_BACK) != 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, ID_WIZNEXT), (flags & PSWIZB_NEXT) != 0);
    ::ShowWindow(::GetDlgItem(m_hWnd, ID_WIZNEXT), finish ? SW_HIDE : SW_SHOW);
    ::ShowWindow(::GetDlgItem(m_hWnd, ID_WIZFINISH), finish ? SW_SHOW : SW_HIDE);
    ::EnableWindow(::GetDlgItem(m_hWnd, ID_WIZFINISH), (flags & PSWIZB_FINISH) != 0);
}

void CPropertySheet::UpdateApply() {
    if (!m_hWnd || wizard_)
        return;
    const bool any =
        std::any_of(pages_.begin(), pages_.end(), [](const CPropertyPage* p) { return p->modified_; });
    ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), any);
}

// The active page must first agree to be left. Pages then apply in order, and the first to refuse
// is brought up and stops the rest; those before it have already applied.
bool CPropertySheet::ApplyAll() {
    if (CPropertyPage* page = GetActivePage(); page && !page->OnKillActive())
        return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = pages_[static_cast<size_t>(i)];
        if (page->m_hWnd && !page->OnApply()) {
            SetActivePage(i);
            return false;
        }
    }
    UpdateApply();
    return true;
}

int CPropertySheet::IndexOfTemplate(LRESULT id) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (static_cast<LRESULT>(pages_[static_cast<size_t>(i)]->m_nIDTemplate) == id)
            return i;
    return -1;
}

BOOL CPropertySheet::OnCommand(WPARAM wp, LPARAM lp) {
    if (HIWORD(wp) != BN_CLICKED)
        return CDialog::OnCommand(wp, lp);
    CPropertyPage* page = GetActivePage();
    switch (LOWORD(wp)) {
        case IDOK:
            if (ApplyAll())
                EndDialog(IDOK);
            return TRUE;
        case IDCANCEL:
            for (CPropertyPage* p : pages_)
                if (p->m_hWnd)
                    p->OnReset();
            EndDialog(IDCANCEL);
            return TRUE;
        case ID_APPLY_NOW:
            ApplyAll();
            return TRUE;
        case ID_WIZBACK:
        case ID_WIZNEXT: {
            if (!page)
                return TRUE;
            const bool back = LOWORD(wp) == ID_WIZBACK;
            const LRESULT r = back ? page->OnWizardBack() : page->OnWizardNext();
            if (r == -1)
                return TRUE;
            // A result of 0 means the neighbouring page, and any other is a template id to look
            // up. Back from page 0 or an unknown id gives -1, which SetActivePage rejects, so the
            // wizard stays where it is.
            const int to = r == 0 ? active_ + (back ? -1 : 1) : IndexOfTemplate(r);
            SetActivePage(to);
            return TRUE;
        }
        case ID_WIZFINISH:
            if (page && page->OnWizardFinish())
                EndDialog(ID_WIZFINISH);
            return TRUE;
        default:
            return CDialog::OnCommand(wp, lp);
    }
}

BOOL CPropertySheet::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const auto* nm = reinterpret_cast<const NMHDR*>(lp);
    if (nm && !wizard_ && static_cast<int>(nm->idFrom) == AFX_IDC_TAB_CONTROL) {
        // Arrives before the tab moves: TRUE in *result blocks the change when the page refuses to
        // be left.
        if (nm->code == TCN_SELCHANGING) {
            CPropertyPage* page = GetActivePage();
            *result = page && !page->OnKillActive() ? TRUE : FALSE;
            return TRUE;
        }
        if (nm->code == TCN_SELCHANGE) {
            // The tab control has already moved by now, so if the new page cannot be activated the
            // selection is put back to active_.
            const int sel = static_cast<int>(::SendMessage(nm->hwndFrom, TCM_GETCURSEL, 0, 0));
            if (!SetActivePage(sel))
                ::SendMessage(nm->hwndFrom, TCM_SETCURSEL, static_cast<WPARAM>(active_), 0);
            *result = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wp, lp, result);
}
