#pragma once
// A property sheet that lays itself and its pages out again with the font of its first page's
// template, and keeps the active page in one rectangle through tab changes, Apply, Back and Next.

#include "ui/afx.h"
#include "ui/afx/propsheet.h"

// Posted to the sheet to put the active page back into its rectangle.
constexpr UINT WM_SHEET_PLACE_PAGE = 32769;

class limysheet : public CPropertySheet {
public:
    explicit limysheet(LPCWSTR caption = u"", CWnd* parent = nullptr, UINT selectPage = 0);
    ~limysheet() override;

    CRect pageRect() const { return m_pageRect; }
    CFont& pageFont() { return m_pageFont; }

    // Moves a window to the new font keeping its centre, and scales every child by the ratios of
    // the two fonts' average character width and line height.
    static void ChangeDialogFont(CWnd* wnd, CFont* font);

protected:
    void BuildPropPageArray() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
    afx_msg LRESULT OnPlacePage(WPARAM wp, LPARAM lp);

private:
    CFont m_pageFont;
    CFont m_sheetFont;
    CRect m_pageRect;

    DECLARE_MESSAGE_MAP()
};
