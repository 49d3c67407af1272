#pragma once
// The ZEL System tab: the recorder's own report, the mail settings, the user table edited through the
// shared account dialog, the group rights, FTP and firmware upgrade, and the overwrite, network speed,
// record time limit and disk mode choices; every operator's change is told to the main dialog.

#include "setup/system_page.h"
#include "zel_orb/zuRSetupZELBaseDlg.h"

constexpr UINT IDD_ZEL_SYSTEM = 244;

class zuRSetupZELSystemDlg : public zuRSetupZELBaseDlg {
public:
    zuRSetupZELSystemDlg();

    void setMainDialog(CWnd* mainDialog) { m_mainDialog = mainDialog; }
    void setFtpRecord(BYTE* record) { m_ftpRecord = record; }

    void takeValues(const page_values& values) override;
    void fillLists() override;
    void loadFromRecord() override;
    void saveToRecord() override;
    // The page's values into the record; nothing calls it.
    bool applyPage();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool editAccount(std::span<std::uint8_t> slot, bool add);

    CWnd* m_mainDialog = nullptr;
    BYTE* m_ftpRecord = nullptr;
    CFont m_listFont;
    system_page m_system;
};
