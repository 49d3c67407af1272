#pragma once
// The "Screen Template" page of the VKA display section: a tab per split type, each showing its
// child page of 16 templates.

#include "ui/afx/common_controls.h"
#include "vka/vka_display_page.h"
#include "vka/zuRSetupVKADisplayScreenSubDlg.h"

constexpr UINT IDD_VKA_DISPLAY_SCREEN = 293;

class zuRSetupVKADisplayScreenDlg : public vka_display_page {
public:
    static constexpr int IDC_TABS = 1048;

    zuRSetupVKADisplayScreenDlg();

    // Type A to E (0 to 4).
    vka_screen_sub_page& subPage(int type);
    CTabCtrl& tabControl() { return m_tabs; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The five child pages from the record, types A to E; into the record, only those edited.
    void LoadVal() override;
    void SaveVal() override;

    afx_msg void OnTabChange(NMHDR* header, LRESULT* result);

private:
    zuRSetupVKADisplayScreenSub1Dlg m_sub1;
    zuRSetupVKADisplayScreenSub2Dlg m_sub2;
    zuRSetupVKADisplayScreenSub3Dlg m_sub3;
    zuRSetupVKADisplayScreenSub4Dlg m_sub4;
    zuRSetupVKADisplayScreenSub5Dlg m_sub5;
    CTabCtrl m_tabs;

    DECLARE_MESSAGE_MAP()
};
