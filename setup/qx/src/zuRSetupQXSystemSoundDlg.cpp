/*
 * Shows five sound settings of the record as drop-down lists. The fields table ties each list to
 * its place in the record, and both LoadVal and SaveVal walk it, so a new setting needs a row
 * there, a control in the template and items in OnInitDialog.
 */
#include "qx/zuRSetupQXSystemSoundDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"

namespace {

using page = zuRSetupQXSystemSoundDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
// CBS_SORT must stay out: the record is matched with an item's index, so the items have to keep
// the order they were added in.
constexpr DWORD list = visible | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;

// The height of a drop-down list includes its opened part, which is why the four-item channel list
// has 80 and the two-item lists have 60.
const ui::dialog_template_registration sound_template{
    {IDD_QX_SYSTEM_SOUND,
     WS_CHILD | DS_CONTROL,
     0,
     0,
     0,
     405,
     280,
     u"Sound",
     u"MS Shell Dlg",
     8,
     {{657, WC_BUTTON, visible | BS_GROUPBOX, 0, u"", 7, 4, 391, 270},
      {65, WC_STATIC, visible, 0, u"", 20, 22, 200, 10},
      {66, WC_STATIC, visible, 0, u"", 34, 40, 170, 10},
      {page::IDC_LIVE_AUDIO, WC_COMBOBOX, list, 0, u"", 210, 38, 100, 60},
      {68, WC_STATIC, visible, 0, u"", 34, 58, 170, 10},
      {page::IDC_AUDIO_CHANNEL, WC_COMBOBOX, list, 0, u"", 210, 56, 100, 80},
      {67, WC_STATIC, visible, 0, u"", 20, 84, 200, 10},
      {69, WC_STATIC, visible, 0, u"", 34, 102, 170, 10},
      {page::IDC_NETWORK_SEND, WC_COMBOBOX, list, 0, u"", 210, 100, 100, 60},
      {70, WC_STATIC, visible, 0, u"", 34, 120, 170, 10},
      {page::IDC_NETWORK_RECEIVE, WC_COMBOBOX, list, 0, u"", 210, 118, 100, 60},
      {433, WC_BUTTON, visible | BS_GROUPBOX, 0, u"", 20, 146, 300, 40},
      {661, WC_STATIC, visible, 0, u"", 34, 164, 170, 10},
      {page::IDC_KEY_PAD, WC_COMBOBOX, list, 0, u"", 210, 162, 100, 60}}}};

// Pairs a list with the byte offset of its value, worked out at compile time from the block's
// name.
struct field {
    int control;
    std::size_t offset;
};
// In the order the save writes them.
constexpr field fields[] = {{page::IDC_LIVE_AUDIO, qx::block("sound.live_audio").offset},
                            {page::IDC_AUDIO_CHANNEL, qx::block("sound.audio_channel").offset},
                            {page::IDC_NETWORK_SEND, qx::block("sound.network_send").offset},
                            {page::IDC_NETWORK_RECEIVE, qx::block("sound.network_receive").offset},
                            {page::IDC_KEY_PAD, qx::block("sound.key_pad").offset}};

} // namespace

BOOL zuRSetupQXSystemSoundDlg::OnInitDialog() {
    qx_system_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] : {std::pair{657, 10007},
                            {65, 20021},
                            {66, 20021},
                            {68, 20617},
                            {67, 20181},
                            {69, 20182},
                            {70, 20183},
                            {433, 10065},
                            {661, 10066}})
        SetDlgItemText(id, app.GetText(text));
    // The index counts from zero while the shown channel counts from one, so item "3" is index 2.
    FillComboFromStrings(this, IDC_AUDIO_CHANNEL,
                         {CString(u"1"), CString(u"2"), CString(u"3"), CString(u"4")});
    for (int id : {IDC_LIVE_AUDIO, IDC_KEY_PAD, IDC_NETWORK_SEND, IDC_NETWORK_RECEIVE})
        FillComboFromStrings(this, id, {app.GetText(10040), app.GetText(10041)});
    // Loading comes last because a selection can only be made in a list that already has its
    // items.
    load();
    return TRUE;
}

void zuRSetupQXSystemSoundDlg::LoadVal() {
    // Without a record the lists are left with no selection.
    if (m_record.null())
        return;
    for (const field& f : fields)
        SelectStoredIndex(this, f.control, m_record.s32(f.offset));
}

void zuRSetupQXSystemSoundDlg::SaveVal() {
    // A list without a selection keeps its field.
    for (const field& f : fields)
        StoreComboSelection32(this, f.control, m_record, f.offset);
}
