#pragma once
// Property sheets: pages (child dialogs from their own templates) under a tab control, with OK,
// Cancel and Apply, or in wizard mode one page at a time with Back, Next and Finish.

#include "ui/afx/wnd.h"

#include <string>
#include <vector>

// The template id a sheet's window reports (its template is made from its pages).
constexpr UINT AFX_IDD_PROPSHEET = 0x7003;
// Command ids of the sheet's buttons and its tab control.
constexpr int AFX_IDC_TAB_CONTROL = 0x3020;
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

// SetWizardButtons flags.
constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

    // Called when the page becomes the active one; FALSE keeps it from showing.
    virtual BOOL OnSetActive() { return TRUE; }
    // Called before another page is shown or the sheet applies; FALSE keeps this page active.
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }
    // OK and Apply: FALSE keeps the sheet open on this page.
    virtual BOOL OnApply();
    // Cancel.
    virtual void OnReset() { OnCancel(); }
    // Wizard buttons: 0 goes to the neighbouring page, -1 stays, another value is the template id
    // of the page to show.
    virtual LRESULT OnWizardBack() { return 0; }
    virtual LRESULT OnWizardNext() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }
    // A page never ends its sheet: OK and Cancel reach it only through OnApply and OnReset.
    void OnOK() override {}
    void OnCancel() override {}

    // Marks the page changed (Apply becomes available) or unchanged.
    void SetModified(BOOL changed = TRUE);
    bool IsModified() const { return modified_; }
    CPropertySheet* GetSheet() const { return sheet_; }
    // The tab's text: the template's caption.
    std::u16string Caption() const;

private:
    friend class CPropertySheet;
    CPropertySheet* sheet_ = nullptr;
    bool modified_ = false;
};

class CPropertySheet : public CDialog {
public:
    explicit CPropertySheet(LPCWSTR caption = u"", CWnd* parent = nullptr, UINT selectPage = 0);

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const { return GetPage(active_); }
    int GetActiveIndex() const { return active_; }
    int GetPageIndex(const CPropertyPage* page) const;
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

    // Before DoModal: one page at a time with Back, Next and Finish instead of tabs.
    void SetWizardMode() { wizard_ = true; }
    bool IsWizard() const { return wizard_; }
    void SetWizardButtons(DWORD flags);
    void SetTitle(LPCWSTR title);

    CWnd* GetTabControl() const { return GetDlgItem(AFX_IDC_TAB_CONTROL); }

    INT_PTR DoModal() override;
    // Modeless: shown at once.
    BOOL Create(CWnd* parent = nullptr);

    // The page's template as registered (nullptr if none).
    const ui::dialog_template* PageTemplate(int index) const;

protected:
    // Called before the sheet's window is made, once the page list is final.
    virtual void BuildPropPageArray() {}
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    // Where the base places a page: the tab's display area, or in wizard mode the room above the
    // buttons.
    CRect DefaultPageRect() const;

private:
    friend class CPropertyPage;
    ui::dialog_template MakeTemplate(bool visible);
    bool EnsurePageWindow(int index);
    bool ApplyAll();
    void UpdateApply();
    int IndexOfTemplate(LRESULT id) const;

    std::vector<CPropertyPage*> pages_;
    std::u16string caption_;
    int active_ = -1;
    UINT start_page_ = 0;
    bool wizard_ = false;
    DWORD wizard_buttons_ = PSWIZB_BACK | PSWIZB_NEXT;
};
