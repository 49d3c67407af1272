#pragma once
// The VKD System tab: the recorder's own report, the mail settings, the eight-slot user table edited
// through the VKD account dialog, and the overwrite, network speed and record time limit choices.

#include "setup/family_page.h"
#include "setup/system_page.h"

constexpr UINT IDD_VKD_SYSTEM = 333;

class zuRSetupVKDAccountDlg;

class zuRSetupVKDSystemDlg : public family_page_dialog {
public:
    zuRSetupVKDSystemDlg();

    void setOwner(CWnd* owner) { m_owner = owner; }
    void setRecord(BYTE* record) { m_record = record; }

    void takeValues(const page_values& values) override;
    void saveToRecord() override;
    void loadFromRecord() override;
    // The account dialog while it runs, else null.
    zuRSetupVKDAccountDlg* openEditor() const { return m_openEditor; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    bool editAccount(std::span<std::uint8_t> slot, bool add);

    CWnd* m_owner = nullptr;
    BYTE* m_record = nullptr;
    zuRSetupVKDAccountDlg* m_openEditor = nullptr;
    system_page m_system;
};
