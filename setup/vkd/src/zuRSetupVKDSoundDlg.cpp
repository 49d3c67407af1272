/*
 * Shows the sound settings of a VKD record in a dialog page and writes the selections back on
 * saving. takeValues must run before the dialog opens, because OnInitDialog loads from m_record;
 * m_choices holds the selections between controls and record.
 */
#include "vkd/zuRSetupVKDSoundDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "vkd/vkd_record.h"

namespace {

constexpr int COMPANY_WITHOUT_AUDIO_RX = 71;
constexpr int IDC_NETWORK_RX_LABEL = 660;

const ui::dialog_template_registration sound_template{SoundPageTemplateWithBuzzers(IDD_VKD_SOUND)};

} // namespace

zuRSetupVKDSoundDlg::zuRSetupVKDSoundDlg() : family_page_dialog(IDD_VKD_SOUND), m_choices(VKD_SOUND) {}

void zuRSetupVKDSoundDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setRecord(values.record);
}

void zuRSetupVKDSoundDlg::DoDataExchange(CDataExchange* pDX) {
    m_choices.exchange(pDX);
}

BOOL zuRSetupVKDSoundDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    sound_choices::setTextsWithBuzzers(this);
    m_choices.fillLists(this, false);
    // The two controls are hidden, not destroyed, so looking them up by id still works.
    if (theSetupApp().companyCode == COMPANY_WITHOUT_AUDIO_RX) {
        GetDlgItem(IDC_NETWORK_RX_LABEL)->ShowWindow(SW_HIDE);
        GetDlgItem(sound_choices::IDC_NETWORK_RX)->ShowWindow(SW_HIDE);
    }
    // Reads the freshly filled lists into m_choices first, so any member that load leaves alone
    // still matches its control when UpdateData(FALSE) writes back.
    UpdateData(TRUE);
    loadFromRecord();
    UpdateData(FALSE);
    return TRUE;
}

void zuRSetupVKDSoundDlg::loadFromRecord() {
    m_choices.load(setup::record_view(m_record, VKD_RECORD_SIZE));
}

void zuRSetupVKDSoundDlg::saveToRecord() {
    m_choices.save(setup::record_view(m_record, VKD_RECORD_SIZE), false);
}
