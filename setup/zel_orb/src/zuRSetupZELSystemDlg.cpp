/*
 * Hosts the system page, whose work is done by m_system: the page hands it the record, the model
 * values and a font.
 */
#include "zel_orb/zuRSetupZELSystemDlg.h"

#include "setup/control_helpers.h"
#include "zel_orb/zel_record.h"

namespace {

constexpr int LIST_FONT_HEIGHT = 14;

const ui::dialog_template_registration system_template{SystemPageTemplate(IDD_ZEL_SYSTEM, system_family::zel)};

} // namespace

void zuRSetupZELSystemDlg::takeValues(const page_values& values) {
    zuRSetupZELBaseDlg::takeValues(values);
    setMainDialog(values.mainDialog);
    setFtpRecord(values.record);
}

BOOL zuRSetupZELSystemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The font must exist before fillLists, which passes it to m_system.
    CreateDialogFont(&m_listFont, LIST_FONT_HEIGHT);
    fillLists();
    return TRUE;
}

void zuRSetupZELSystemDlg::fillLists() {
    // The FTP block lies in the record itself: the FTP record is the page's record.
    m_system.setRecord(m_record, ZEL_RECORD_SIZE, ZEL_SYSTEM);
    // The owner takes the main dialog's place when that is null.
    m_system.setValues(m_model, m_version, m_flags, m_mainDialog != nullptr ? m_mainDialog : m_owner);
    m_system.initialise(&m_listFont);
}

bool zuRSetupZELSystemDlg::applyPage() {
    // Brings the members up to date before they are saved.
    UpdateData(TRUE);
    saveToRecord();
    return true;
}
