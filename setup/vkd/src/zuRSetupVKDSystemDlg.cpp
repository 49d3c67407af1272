/*
 * Runs the system page of a VKD record and opens the account editor for it. The constructor gives
 * m_system a callback, takeValues stores the record and settings, and OnInitDialog passes them on,
 * so takeValues has to come first.
 */
#include "vkd/zuRSetupVKDSystemDlg.h"

#include "vkd/vkd_record.h"
#include "vkd/zuRSetupVKDAccountDlg.h"

#include <cstring>

namespace {

const ui::dialog_template_registration system_template{SystemPageTemplate(IDD_VKD_SYSTEM, system_family::vkd)};

} // namespace

zuRSetupVKDSystemDlg::zuRSetupVKDSystemDlg() : system_page_window(IDD_VKD_SYSTEM, system_family::vkd) {
    // The callback captures this, so the page must stay at the same address for as long as
    // m_system may call it.
    m_system.setEditor([this](std::span<std::uint8_t> slot, bool add) { return editAccount(slot, add); });
}

void zuRSetupVKDSystemDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setOwner(values.mainDialog);
    setRecord(values.record);
}

BOOL zuRSetupVKDSystemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_system.setRecord(m_record, VKD_RECORD_SIZE, VKD_SYSTEM);
    m_system.setValues(m_model, m_version, m_flags, m_owner);
    m_system.initialise(nullptr);
    return TRUE;
}

bool zuRSetupVKDSystemDlg::editAccount(std::span<std::uint8_t> slot, bool add) {
    // A slot of another size is refused before the dialog opens, since both memcpy calls move
    // exactly sizeof(UserEntryVKD) bytes.
    if (slot.size() != sizeof(UserEntryVKD))
        return false;
    UserEntryVKD entry;
    // Editing works on a copy, so a cancelled dialog leaves the slot's bytes unchanged.
    std::memcpy(&entry, slot.data(), sizeof(entry));
    zuRSetupVKDAccountDlg dlg;
    dlg.setModel(m_model);
    dlg.setEntry(&entry, add ? 1 : 0);
    // dlg lives in this stack frame, so the pointer is set only while the dialog is modal and
    // cleared before returning.
    m_openEditor = &dlg;
    const bool ok = dlg.DoModal() == IDOK;
    m_openEditor = nullptr;
    if (ok) {
        dlg.getEntry(&entry);
        std::memcpy(slot.data(), &entry, sizeof(entry));
    }
    return ok;
}
