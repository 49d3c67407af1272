#pragma once
// The VKD System tab: the recorder's own report, the mail settings, the eight-slot user table edited
// through the VKD account dialog, and the overwrite, network speed and record time limit choices.

#include "setup/family_page.h"
#include "setup/system_page.h"

constexpr UINT IDD_VKD_SYSTEM = 333;

class zuRSetupVKDAccountDlg;

class zuRSetupVKDSystemDlg : public system_page_window<family_page_dialog> {
public:
    zuRSetupVKDSystemDlg();

    void setOwner(CWnd* owner) { m_owner = owner; }
    void setRecord(BYTE* record) { m_record = record; }
    void takeValues(const page_values& values) override;
    // The account dialog while it runs, else null.
    zuRSetupVKDAccountDlg* openEditor() const { return m_openEditor; }

protected:
    BOOL OnInitDialog() override;

private:
    bool editAccount(std::span<std::uint8_t> slot, bool add);

    CWnd* m_owner = nullptr;
    BYTE* m_record = nullptr;
    zuRSetupVKDAccountDlg* m_openEditor = nullptr;
};
