/*
 * Edits the sound and buzzer settings through sound_choices objects bound to the VKB16 and VKB8
 * layouts. takeValues stores the 8-channel buffer only when there is no 16-channel one, and
 * record() prefers the 16-channel buffer likewise. Loading fills the choices from the record, and
 * UpdateData moves them to the controls. Company, model and flags decide whether the remote buzzer
 * is shown.
 */
#include "vkb/zuRSetupVKBSoundDlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "vkb/vkb_company.h"
#include "vkb/vkb_record.h"

namespace {

constexpr int TWO_CHANNEL_FAMILY = 3;
constexpr int TEXT_BUZZER_48 = 40001;

const ui::dialog_template_registration sound_template{SoundPageTemplateWithBuzzers(IDD_VKB_SOUND)};

} // namespace

zuRSetupVKBSoundDlg::zuRSetupVKBSoundDlg()
    : family_page_dialog(IDD_VKB_SOUND), m_choices16(VKB16.sound), m_choices8(VKB8.sound) {}

void zuRSetupVKBSoundDlg::takeValues(const page_values& values) {
    takeSettings(values);
    if (values.record != nullptr)
        setRecord16(values.record);
    else
        setRecord8(values.record8);
}

setup::record_view zuRSetupVKBSoundDlg::record() const {
    if (m_record16 != nullptr)
        return setup::record_view(m_record16, VKB16.size);
    return setup::record_view(m_record8, VKB8.size);
}

void zuRSetupVKBSoundDlg::DoDataExchange(CDataExchange* pDX) {
    choices().exchange(pDX);
}

BOOL zuRSetupVKBSoundDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    sound_choices::setTextsWithBuzzers(this);
    choices().fillLists(this, dvrCompareModel(m_model, TWO_CHANNEL_FAMILY) != 0);
    UpdateData(TRUE);
    // Loading gets no window to write to, so UpdateData(FALSE) has to follow it to bring the
    // values into the lists filled above.
    loadFromRecord();
    UpdateData(FALSE);

    CzuRemoteSetupApp& app = theSetupApp();
    const int company = app.companyCode;
    const bool flagged = m_flags.f6 || m_flags.f4;
    bool hideRemote = company == 33 || company == 233 || flagged;
    if ((company == 133 || company == 1000 || company == 1031 || company == 1048 || company == 1056) &&
        (m_model == 7 || m_model == 8 || m_model == 9))
        hideRemote = true;
    // This has to come last to overrule the flags: company 65 with f6 sees the remote buzzer, with
    // f4 alone it does not.
    if (company == 65 && m_flags.f6)
        hideRemote = false;
    for (int id : {sound_choices::IDC_REMOTE_LABEL, sound_choices::IDC_REMOTE_BUZZER})
        GetDlgItem(id)->ShowWindow(hideRemote ? SW_HIDE : SW_SHOW);
    if (company == 48 || company == 1048) {
        const CString text = app.GetText(TEXT_BUZZER_48);
        // An empty text leaves the group the caption it already has.
        if (!text.IsEmpty())
            SetDlgItemText(sound_choices::IDC_BUZZER_GROUP, text);
    }
    return TRUE;
}

void zuRSetupVKBSoundDlg::loadFromRecord() {
    choices().load(record());
}

void zuRSetupVKBSoundDlg::saveToRecord() {
    const bool followsKeypad = IsRecordModeCompany(theSetupApp().companyCode) || m_flags.f6 || m_flags.f4;
    choices().save(record(), followsKeypad);
}
