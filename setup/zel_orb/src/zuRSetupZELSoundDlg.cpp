/*
 * Connects the sound page to the record through m_choices, which fills, exchanges, loads and saves
 * the lists, and also defines two base class methods that ZEL pages share. Opening sets the texts,
 * then fills the lists and loads their choices from the record.
 */
#include "zel_orb/zuRSetupZELSoundDlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/remote_setup_main.h"
#include "zel_orb/zel_record.h"

#include <utility>

namespace {

// For this company code the group heading takes text 41007 in place of 20021.
constexpr int COMPANY_LIVE_AUDIO_41007 = 65;
constexpr int TWO_CHANNEL_FAMILY = 3;

const ui::dialog_template_registration sound_template{SoundPageTemplateZEL(IDD_ZEL_SOUND)};

} // namespace

void zuRSetupZELBaseDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setRecordAndParent(values.record, values.mainDialog);
}

// SendMessage returns only after the owner has handled the change, and wParam tells it which
// page's window changed. Without an owner nothing is sent.
void zuRSetupZELBaseDlg::notifyChanged() {
    if (m_owner != nullptr)
        m_owner->SendMessage(WM_SETUP_PAGE_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BEGIN_MESSAGE_MAP(zuRSetupZELSoundDlg, zuRSetupZELBaseDlg)
ON_CBN_SELCHANGE(sound_choices::IDC_LIVE_AUDIO, &zuRSetupZELSoundDlg::OnSelChange)
ON_CBN_SELCHANGE(sound_choices::IDC_MONITOR_CHANNEL, &zuRSetupZELSoundDlg::OnSelChange)
ON_CBN_SELCHANGE(sound_choices::IDC_NETWORK_TX, &zuRSetupZELSoundDlg::OnSelChange)
ON_CBN_SELCHANGE(sound_choices::IDC_NETWORK_RX, &zuRSetupZELSoundDlg::OnSelChange)
END_MESSAGE_MAP()

zuRSetupZELSoundDlg::zuRSetupZELSoundDlg() : zuRSetupZELBaseDlg(IDD_ZEL_SOUND), m_choices(ZEL_SOUND) {}

void zuRSetupZELSoundDlg::DoDataExchange(CDataExchange* pDX) {
    m_choices.exchange(pDX);
}

BOOL zuRSetupZELSoundDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    const int groupText = app.companyCode == COMPANY_LIVE_AUDIO_41007 ? 41007 : 20021;
    const std::pair<int, int> texts[] = {
        {65, groupText}, {66, 20021}, {1237, 20022}, {134, 20023}, {135, 20024}};
    for (const auto& [id, text] : texts)
        SetDlgItemText(id, app.GetText(text));
    fillLists();
    return TRUE;
}

void zuRSetupZELSoundDlg::fillLists() {
    m_choices.fillLists(this, dvrCompareModel(m_model, TWO_CHANNEL_FAMILY) != 0);
    // Must precede the load, or the lists' empty selections would replace the loaded choices.
    UpdateData(TRUE);
    loadFromRecord();
    UpdateData(FALSE);
}

void zuRSetupZELSoundDlg::loadFromRecord() {
    m_choices.load(setup::record_view(m_record, ZEL_RECORD_SIZE));
}

void zuRSetupZELSoundDlg::saveToRecord() {
    m_choices.save(setup::record_view(m_record, ZEL_RECORD_SIZE), false);
}
