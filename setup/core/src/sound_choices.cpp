/*
 * Carries a recorder's sound settings between its record and the combo boxes of a page. load turns
 * record bytes into list indexes held in members, exchange moves those between members and
 * controls, and save writes them back. The lists must be filled before an exchange shows the
 * indexes, since an index can select only an entry that exists. fields_ supplies the byte offsets
 * and, through buzzers(), says whether the two buzzer lists take part.
 */
#include "setup/sound_choices.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/family_page.h"

#include <cstdint>
#include <utility>

namespace {

constexpr int TEXT_OFF = 10040;
constexpr int TEXT_ON = 10041;
constexpr DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// Reads the byte as signed, so 0xFF becomes -1, which as a list index means no selection.
int signed_byte(setup::record_view record, std::size_t offset) {
    return static_cast<std::int8_t>(record.u8(offset));
}

// A negative index comes from a list without a selection. Skipping it leaves the stored byte
// alone, so a value the list could not show survives a save.
void put(setup::record_view record, std::size_t offset, int index) {
    if (offset != sound_fields::none && index >= 0)
        record.set_u8(offset, static_cast<std::uint8_t>(index));
}

} // namespace

void sound_choices::setTextsWithBuzzers(CWnd* page) {
    // Each pair is a control id and the number of its text; the ids are those of
    // SoundPageTemplateWithBuzzers.
    static constexpr std::pair<int, int> texts[] = {{657, 10007},  {658, 20021},
                                                    {1237, 20022}, {659, 20023},
                                                    {660, 20024},  {IDC_BUZZER_GROUP, 10065},
                                                    {661, 10066},  {IDC_REMOTE_LABEL, 20001}};
    CzuRemoteSetupApp& app = theSetupApp();
    for (const auto& [id, text] : texts)
        page->SetDlgItemText(id, app.GetText(text));
}

void sound_choices::fillLists(CWnd* page, bool twoMonitorChannels) const {
    CzuRemoteSetupApp& app = theSetupApp();
    const std::vector<CString> offOn{app.GetText(TEXT_OFF), app.GetText(TEXT_ON)};
    FillComboFromStrings(page, IDC_LIVE_AUDIO, offOn);
    // The stored value is the index and not the channel number: index 0 shows as 1. A stored 2 has
    // no entry in the two-channel list, so nothing is selected and save keeps the byte.
    if (twoMonitorChannels)
        FillComboFromStrings(page, IDC_MONITOR_CHANNEL, {CString(u"1"), CString(u"2")});
    else
        FillComboFromStrings(page, IDC_MONITOR_CHANNEL,
                             {CString(u"1"), CString(u"2"), CString(u"3"), CString(u"4")});
    FillComboFromStrings(page, IDC_NETWORK_TX, offOn);
    FillComboFromStrings(page, IDC_NETWORK_RX, offOn);
    if (fields_.buzzers()) {
        FillComboFromStrings(page, IDC_KEYPAD_BUZZER, offOn);
        FillComboFromStrings(page, IDC_REMOTE_BUZZER, offOn);
    }
}

void sound_choices::exchange(CDataExchange* pDX) {
    DDX_CBIndex(pDX, IDC_LIVE_AUDIO, liveAudio);
    DDX_CBIndex(pDX, IDC_MONITOR_CHANNEL, monitorChannel);
    DDX_CBIndex(pDX, IDC_NETWORK_TX, networkTx);
    DDX_CBIndex(pDX, IDC_NETWORK_RX, networkRx);
    if (fields_.buzzers()) {
        DDX_CBIndex(pDX, IDC_KEYPAD_BUZZER, keypadBuzzer);
        DDX_CBIndex(pDX, IDC_REMOTE_BUZZER, remoteBuzzer);
    }
}

// A null record leaves the members as they were.
void sound_choices::load(setup::record_view record) {
    if (record.null())
        return;
    liveAudio = signed_byte(record, fields_.liveAudio);
    monitorChannel = signed_byte(record, fields_.monitorChannel);
    networkTx = signed_byte(record, fields_.networkTx);
    networkRx = signed_byte(record, fields_.networkRx);
    if (fields_.buzzers()) {
        keypadBuzzer = signed_byte(record, fields_.keypadBuzzer);
        remoteBuzzer = signed_byte(record, fields_.remoteBuzzer);
    }
}

// With remoteFollowsKeypad the keypad's index goes into both buzzer bytes, while the remoteBuzzer
// member keeps its own value. A buzzer field whose offset is none is skipped by put.
void sound_choices::save(setup::record_view record, bool remoteFollowsKeypad) const {
    put(record, fields_.liveAudio, liveAudio);
    put(record, fields_.monitorChannel, monitorChannel);
    put(record, fields_.networkTx, networkTx);
    put(record, fields_.networkRx, networkRx);
    put(record, fields_.keypadBuzzer, keypadBuzzer);
    put(record, fields_.remoteBuzzer, remoteFollowsKeypad ? keypadBuzzer : remoteBuzzer);
}

// A combo box height such as 60 or 80 includes the dropped list, so it may overlap the rows below
// without covering them while closed.
ui::dialog_template SoundPageTemplateWithBuzzers(UINT id) {
    return PageTemplate(
        id, 300, 160,
        {{657, WC_BUTTON, group, 0, u"Audio", 7, 7, 286, 78},
         {658, WC_STATIC, label, 0, u"Live Audio", 16, 23, 120, 8},
         {sound_choices::IDC_LIVE_AUDIO, WC_COMBOBOX, list, 0, u"", 150, 21, 80, 60},
         {1237, WC_STATIC, label, 0, u"Audio Monitoring Channel", 16, 38, 130, 8},
         {sound_choices::IDC_MONITOR_CHANNEL, WC_COMBOBOX, list, 0, u"", 150, 36, 80, 80},
         {659, WC_STATIC, label, 0, u"Network Audio TX", 16, 53, 120, 8},
         {sound_choices::IDC_NETWORK_TX, WC_COMBOBOX, list, 0, u"", 150, 51, 80, 60},
         {660, WC_STATIC, label, 0, u"Network Audio RX", 16, 68, 120, 8},
         {sound_choices::IDC_NETWORK_RX, WC_COMBOBOX, list, 0, u"", 150, 66, 80, 60},
         {sound_choices::IDC_BUZZER_GROUP, WC_BUTTON, group, 0, u"Buzzer", 7, 92, 286, 48},
         {661, WC_STATIC, label, 0, u"Key Pad", 16, 108, 120, 8},
         {sound_choices::IDC_KEYPAD_BUZZER, WC_COMBOBOX, list, 0, u"", 150, 106, 80, 60},
         {sound_choices::IDC_REMOTE_LABEL, WC_STATIC, label, 0, u"Remote Ctrl", 16, 123, 120, 8},
         {sound_choices::IDC_REMOTE_BUZZER, WC_COMBOBOX, list, 0, u"", 150, 121, 80, 60}});
}

// The lists have the same ids as on the page with buzzers, so exchange works on either. There are
// no buzzer controls here, so the page needs fields whose buzzers() is false. Most label ids
// differ from those in setTextsWithBuzzers.
ui::dialog_template SoundPageTemplateZEL(UINT id) {
    return PageTemplate(id, 300, 100,
                        {{65, WC_BUTTON, group, 0, u"Live Audio", 7, 7, 286, 78},
                         {66, WC_STATIC, label, 0, u"Live Audio", 16, 23, 120, 8},
                         {sound_choices::IDC_LIVE_AUDIO, WC_COMBOBOX, list, 0, u"", 150, 21, 80, 60},
                         {1237, WC_STATIC, label, 0, u"Audio Monitoring Channel", 16, 38, 130, 8},
                         {sound_choices::IDC_MONITOR_CHANNEL, WC_COMBOBOX, list, 0, u"", 150, 36, 80, 80},
                         {134, WC_STATIC, label, 0, u"Network Audio TX", 16, 53, 120, 8},
                         {sound_choices::IDC_NETWORK_TX, WC_COMBOBOX, list, 0, u"", 150, 51, 80, 60},
                         {135, WC_STATIC, label, 0, u"Network Audio RX", 16, 68, 120, 8},
                         {sound_choices::IDC_NETWORK_RX, WC_COMBOBOX, list, 0, u"", 150, 66, 80, 60}});
}
