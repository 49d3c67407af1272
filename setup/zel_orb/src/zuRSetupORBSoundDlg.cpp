/*
 * Edits the sound settings of a recorder: for each of four cameras whether and from which channel
 * audio is recorded, plus live, monitoring and network audio. A value travels from the record
 * through loadFromRecord into a member and through DoDataExchange into a list, and takes the same
 * way back through saveToRecord. The members hold list positions, so the order in which
 * OnInitDialog fills a list decides what a stored byte means.
 */
#include "zel_orb/zuRSetupORBSoundDlg.h"

#include "setup/control_helpers.h"

namespace {

using namespace orb_template;

// Position c in both arrays belongs to camera c, as do m_audioRec[c], m_audioChannel[c] and
// element c of the record blocks.
constexpr int IDC_AUDIO_REC[4] = {1213, 1214, 1215, 1216};
constexpr int IDC_AUDIO_CHANNEL[4] = {1217, 1218, 1219, 1220};
constexpr int IDC_LIVE_AUDIO = 1174;
constexpr int IDC_MONITOR = 1221;
constexpr int IDC_NETWORK_AUDIO = 1222;

const auto& L = ORB_LAYOUT;
constexpr setup::layout_block AUDIO_REC = setup::block_named(L, "sound.audio_rec");
constexpr setup::layout_block AUDIO_CHANNEL = setup::block_named(L, "sound.audio_channel");
constexpr setup::layout_block LIVE_AUDIO = setup::block_named(L, "sound.live_audio");
constexpr setup::layout_block MONITOR = setup::block_named(L, "sound.monitor_channel");
constexpr setup::layout_block NETWORK_AUDIO = setup::block_named(L, "sound.network_audio");

// The camera rows lie 15 units apart, so the lists start at 26, 41, 56 and 71. The row labels use
// the same step from 27; change both together.
ui::dialog_template sound_template() {
    std::vector<ui::dialog_item> items;
    items.push_back(group(183, u"Audio Recording", 7, 4, 220, 92));
    items.push_back(label(532, u"Camera", 12, 14, 30, true));
    items.push_back(label(184, u"Audio Rec.", 46, 14, 84, true));
    items.push_back(label(185, u"Audio Ch.", 134, 14, 84, true));
    row_labels(items, 12, 27, 30, 15);
    for (int r = 0; r < 4; ++r) {
        items.push_back(list(IDC_AUDIO_REC[r], 46, short(26 + 15 * r), 84));
        items.push_back(list(IDC_AUDIO_CHANNEL[r], 134, short(26 + 15 * r), 84, 100, CBS_SORT));
    }
    items.push_back(group(186, u"Live Audio", 7, 100, 220, 66));
    items.push_back(label(66, u"Live Audio", 12, 112, 116));
    items.push_back(list(IDC_LIVE_AUDIO, 134, 112, 84));
    items.push_back(label(187, u"Monitoring Ch.", 12, 128, 116));
    items.push_back(list(IDC_MONITOR, 134, 128, 84, 100, CBS_SORT));
    items.push_back(label(188, u"Network Audio", 12, 144, 116));
    items.push_back(list(IDC_NETWORK_AUDIO, 134, 144, 84, 100, CBS_SORT));
    return PageTemplate(IDD_ORB_SOUND, 357, 230, std::move(items));
}

const ui::dialog_template_registration sound_registration{sound_template()};

} // namespace

// The numbers repeat the ids above: 1213 to 1222 takes in the eight camera lists, monitoring and
// network audio. Live audio has the distant id 1174 and needs its own entry.
BEGIN_MESSAGE_MAP(zuRSetupORBSoundDlg, orb_page)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1213, 1222, &zuRSetupORBSoundDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1174, 1174, &zuRSetupORBSoundDlg::OnChoiceChanged)
END_MESSAGE_MAP()

zuRSetupORBSoundDlg::zuRSetupORBSoundDlg() : orb_page(IDD_ORB_SOUND) {}

void zuRSetupORBSoundDlg::DoDataExchange(CDataExchange* pDX) {
    for (int c = 0; c < 4; ++c)
        DDX_CBIndex(pDX, IDC_AUDIO_CHANNEL[c], m_audioChannel[c]);
    for (int c = 0; c < 4; ++c)
        DDX_CBIndex(pDX, IDC_AUDIO_REC[c], m_audioRec[c]);
    DDX_CBIndex(pDX, IDC_LIVE_AUDIO, m_liveAudio);
    DDX_CBIndex(pDX, IDC_MONITOR, m_monitor);
    DDX_CBIndex(pDX, IDC_NETWORK_AUDIO, m_networkAudio);
}

BOOL zuRSetupORBSoundDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts({{183, 20449},
              {532, 10009},
              {184, 20449},
              {185, 20450},
              {186, 20021},
              {66, 20021},
              {187, 20451},
              {188, 20181}});
    fillLists({1213, 1214, 1215, 1216}, texts({10040, 10041}));
    // The sorted lists keep this order because each name is one digit, so position 0 stays channel
    // 1. A name such as "10" would sort before "2" and shift the positions.
    const std::vector<CString> channels{CString(u"1"), CString(u"2"), CString(u"3"), CString(u"4")};
    fillLists({1217, 1218, 1219, 1220, IDC_LIVE_AUDIO, IDC_MONITOR}, channels);
    fillLists({IDC_NETWORK_AUDIO}, texts({20277, 20278}));
    // Has to follow the filling, since a combo box can select only a position that exists.
    loadShown();
    return TRUE;
}

// Fills the members alone; the lists change when the data exchange runs afterwards.
void zuRSetupORBSoundDlg::loadFromRecord() {
    for (std::size_t c = 0; c < 4; ++c) {
        m_audioRec[c] = loadByte(at(AUDIO_REC, c));
        m_audioChannel[c] = loadByte(at(AUDIO_CHANNEL, c));
    }
    m_liveAudio = loadByte(LIVE_AUDIO.offset);
    m_monitor = loadByte(MONITOR.offset);
    m_networkAudio = loadByte(NETWORK_AUDIO.offset);
}

// Writes what the members hold, so the lists must have been read into them by UpdateData(TRUE)
// beforehand. The offsets mirror those in loadFromRecord.
void zuRSetupORBSoundDlg::saveToRecord() {
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(AUDIO_REC, c), m_audioRec[c]);
    for (std::size_t c = 0; c < 4; ++c)
        storeIndex(at(AUDIO_CHANNEL, c), m_audioChannel[c]);
    storeIndex(LIVE_AUDIO.offset, m_liveAudio);
    storeIndex(MONITOR.offset, m_monitor);
    storeIndex(NETWORK_AUDIO.offset, m_networkAudio);
}
