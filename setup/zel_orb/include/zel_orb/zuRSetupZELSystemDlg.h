#pragma once
// The ZEL System tab: the recorder's own report, the mail settings, the user table edited through the
// shared account dialog, the group rights, FTP and firmware upgrade, and the overwrite, network speed,
// record time limit and disk mode choices; every operator's change is told to the main dialog.

#include "setup/system_page.h"
#include "zel_orb/zuRSetupZELBaseDlg.h"

constexpr UINT IDD_ZEL_SYSTEM = 244;

class zuRSetupZELSystemDlg : public system_page_window<zuRSetupZELBaseDlg> {
public:
    zuRSetupZELSystemDlg() : system_page_window(IDD_ZEL_SYSTEM, system_family::zel) {}

    void setMainDialog(CWnd* mainDialog) { m_mainDialog = mainDialog; }
    void setFtpRecord(BYTE* record) { m_ftpRecord = record; }
    void takeValues(const page_values& values) override;
    void fillLists() override;
    // The page's values into the record; nothing calls it.
    bool applyPage();

protected:
    BOOL OnInitDialog() override;

private:
    CWnd* m_mainDialog = nullptr;
    BYTE* m_ftpRecord = nullptr;
    CFont m_listFont;
};
