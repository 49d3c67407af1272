#include "vkb/zuRSetupVKBSystemDlg.h"

#include "setup/zuRSetupAccountDlg.h"
#include "vkb/vkb_record.h"

namespace {

const ui::dialog_template_registration system_template{SystemPageTemplate(IDD_VKB_SYSTEM, system_family::vkb)};

} // namespace

zuRSetupVKBSystemDlg::zuRSetupVKBSystemDlg() : family_page_dialog(IDD_VKB_SYSTEM), m_system(system_family::vkb, *this) {
    m_system.setEditor([this](std::span<std::uint8_t> slot, bool add) { return editAccount(slot, add); });
}

void zuRSetupVKBSystemDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setOwner(values.mainDialog);
    if (values.record != nullptr)
        setRecord16(values.record);
    else
        setRecord8(values.record8);
}

void zuRSetupVKBSystemDlg::DoDataExchange(CDataExchange* pDX) {
    m_system.exchange(pDX);
}

BOOL zuRSetupVKBSystemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_record16 != nullptr)
        m_system.setRecord(m_record16, VKB16.size, VKB16.system);
    else
        m_system.setRecord(m_record8, VKB8.size, VKB8.system);
    m_system.setValues(m_model, m_version, m_flags, m_owner);
    m_system.initialise(nullptr);
    return TRUE;
}

BOOL zuRSetupVKBSystemDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (m_system.command(LOWORD(wParam), HIWORD(wParam)))
        return TRUE;
    return family_page_dialog::OnCommand(wParam, lParam);
}

void zuRSetupVKBSystemDlg::loadFromRecord() {
    m_system.load();
}

void zuRSetupVKBSystemDlg::saveToRecord() {
    m_system.save();
}

bool zuRSetupVKBSystemDlg::editAccount(std::span<std::uint8_t> slot, bool add) {
    if (slot.size() != sizeof(AccountEntry))
        return false;
    zuRSetupAccountDlg dlg;
    dlg.setFirmwareText(m_firmwareText);
    dlg.setModel(m_model);
    dlg.setAccountVKB(slot.data(), add ? 1 : 0);
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.getAccountVKB(slot.data());
    return true;
}
