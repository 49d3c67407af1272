#pragma once
// The VKB System tab over a 16- or an 8-channel record: the recorder's own report, the mail settings,
// the user table edited through the shared account dialog, the group rights, FTP and firmware upgrade,
// and the overwrite, network speed, record time limit and disk mode choices.

#include "setup/family_page.h"
#include "setup/system_page.h"

constexpr UINT IDD_VKB_SYSTEM = 248;

class zuRSetupVKBSystemDlg : public system_page_window<family_page_dialog> {
public:
    zuRSetupVKBSystemDlg() : system_page_window(IDD_VKB_SYSTEM, system_family::vkb) {}

    void setOwner(CWnd* owner) { m_owner = owner; }
    // The page edits either record; setting one clears the other.
    void setRecord16(BYTE* record) {
        m_record16 = record;
        m_record8 = nullptr;
    }
    void setRecord8(BYTE* record) {
        m_record8 = record;
        m_record16 = nullptr;
    }
    void takeValues(const page_values& values) override;

protected:
    BOOL OnInitDialog() override;

private:
    CWnd* m_owner = nullptr;
    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
};
