#include "zel_orb/zuRSetupZELSystemDlg.h"

#include "setup/control_helpers.h"
#include "setup/zuRSetupAccountDlg.h"
#include "zel_orb/zel_record.h"

namespace {

constexpr int LIST_FONT_HEIGHT = 14;

const ui::dialog_template_registration system_template{SystemPageTemplate(IDD_ZEL_SYSTEM, system_family::zel)};

} // namespace

zuRSetupZELSystemDlg::zuRSetupZELSystemDlg() : zuRSetupZELBaseDlg(IDD_ZEL_SYSTEM), m_system(system_family::zel, *this) {
    m_system.setEditor([this](std::span<std::uint8_t> slot, bool add) { return editAccount(slot, add); });
}

void zuRSetupZELSystemDlg::takeValues(const page_values& values) {
    zuRSetupZELBaseDlg::takeValues(values);
    setMainDialog(values.mainDialog);
    setFtpRecord(values.record);
}

void zuRSetupZELSystemDlg::DoDataExchange(CDataExchange* pDX) {
    m_system.exchange(pDX);
}

BOOL zuRSetupZELSystemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CreateDialogFont(&m_listFont, LIST_FONT_HEIGHT);
    fillLists();
    return TRUE;
}

void zuRSetupZELSystemDlg::fillLists() {
    m_system.setRecord(m_record, ZEL_RECORD_SIZE, ZEL_SYSTEM);
    m_system.setValues(m_model, m_version, m_flags, m_mainDialog != nullptr ? m_mainDialog : m_owner);
    m_system.initialise(&m_listFont);
}

BOOL zuRSetupZELSystemDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (m_system.command(LOWORD(wParam), HIWORD(wParam)))
        return TRUE;
    return zuRSetupZELBaseDlg::OnCommand(wParam, lParam);
}

void zuRSetupZELSystemDlg::loadFromRecord() {
    m_system.load();
}

void zuRSetupZELSystemDlg::saveToRecord() {
    m_system.save();
}

bool zuRSetupZELSystemDlg::applyPage() {
    UpdateData(TRUE);
    saveToRecord();
    return true;
}

bool zuRSetupZELSystemDlg::editAccount(std::span<std::uint8_t> slot, bool add) {
    if (slot.size() != sizeof(AccountEntry))
        return false;
    zuRSetupAccountDlg dlg;
    dlg.setModel(m_model);
    dlg.setAccountZEL(slot.data(), add ? 1 : 0);
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.getAccountZEL(slot.data());
    return true;
}
