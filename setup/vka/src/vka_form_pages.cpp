// The storage, audio and network pages: small forms over a few record bytes each.
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "vka/zuRSetupVKANetworkDlg.h"
#include "vka/zuRSetupVKASoundDlg.h"
#include "vka/zuRSetupVKAStorageDlg.h"

namespace {

constexpr std::size_t STORAGE_MODE = setup::block_named(vka::record_layout, "storage_mode").offset;
constexpr std::size_t LIMIT_TIME = setup::block_named(vka::record_layout, "record_limit.time").offset;
constexpr std::size_t LIMIT_MODE = setup::block_named(vka::record_layout, "record_limit.mode").offset;
constexpr std::size_t NETWORK_SPEED = setup::block_named(vka::record_layout, "network_speed").offset;
constexpr std::size_t LIVE_AUDIO = setup::block_named(vka::record_layout, "audio.live_channel").offset;
constexpr std::size_t TRANSMITTER = setup::block_named(vka::record_layout, "audio.transmitter").offset;
constexpr std::size_t RECEIVER = setup::block_named(vka::record_layout, "audio.receiver").offset;
// Lies outside the channel numbers 0 to 3, so the one byte can hold either off or a channel.
constexpr std::uint8_t LIVE_AUDIO_OFF = 255;
constexpr int LIVE_AUDIO_CHANNELS = 4;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD label = visible | SS_LEFT;
constexpr DWORD heading = visible | SS_LEFT;
constexpr DWORD line = visible | SS_ETCHEDHORZ;
// Without CBS_SORT the items keep the order in which they are added. The pages store item
// positions, so a sorted list would change what a stored value means.
constexpr DWORD list = visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD box = visible | WS_TABSTOP | BS_AUTOCHECKBOX;

ui::dialog_template form_template(UINT id, std::vector<ui::dialog_item> items) {
    return {id, WS_CHILD | DS_CONTROL, 0, 0, 0, 470, 274, u"", u"Microsoft Sans Serif", 8, std::move(items)};
}

// The combos start empty and get their items in fillLists. The English captions here are replaced
// in OnInitDialog through set_texts, so a new label needs its id in both places.
const ui::dialog_template_registration storage_template{form_template(
    IDD_VKA_STORAGE, {
                         {6277, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Storage", 7, 7, 455, 260},
                         {6278, WC_STATIC, heading, 0, u"Storage", 25, 38, 73, 8},
                         {IDC_STATIC, WC_STATIC, line, 0, u"", 100, 42, 345, 1},
                         {6271, WC_STATIC, label, 0, u"Operation Mode", 47, 58, 82, 12},
                         {zuRSetupVKAStorageDlg::IDC_MODE, WC_COMBOBOX, list, 0, u"", 132, 58, 80, 30},
                         {6273, WC_STATIC, label, 0, u"Record Limit Time", 47, 76, 82, 12},
                         {zuRSetupVKAStorageDlg::IDC_LIMIT_TIME, WC_COMBOBOX, list, 0, u"", 132, 76, 80, 30},
                         {6275, WC_STATIC, label, 0, u"Record Limit Mode", 47, 94, 82, 12},
                         {zuRSetupVKAStorageDlg::IDC_LIMIT_MODE, WC_COMBOBOX, list, 0, u"", 132, 94, 80, 30},
                     })};

// The live audio list brings sixteen items, and OnInitDialog deletes exactly that many before
// adding its own; the two counts belong together.
const ui::dialog_template_registration sound_template{form_template(
    IDD_VKA_SOUND,
    {
        {657, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Audio", 7, 7, 456, 260},
        {65, WC_STATIC, heading, 0, u"Live Audio", 25, 38, 73, 8},
        {IDC_STATIC, WC_STATIC, line, 0, u"", 100, 42, 345, 1},
        {66, WC_STATIC, label, 0, u"Live Audio", 47, 58, 82, 12},
        {zuRSetupVKASoundDlg::IDC_LIVE_AUDIO, WC_COMBOBOX, list, 0, u"", 132, 58, 48, 30,
         {u" 1", u" 2", u" 3", u" 4", u" 5", u" 6", u" 7", u" 8", u" 9", u" 10", u" 11", u" 12", u" 13", u" 14",
          u" 15", u" 16"}},
        {67, WC_STATIC, heading, 0, u"Network Audio", 25, 92, 81, 8},
        {IDC_STATIC, WC_STATIC, line, 0, u"", 108, 96, 337, 1},
        {zuRSetupVKASoundDlg::IDC_TRANSMITTER, WC_BUTTON, box, 0, u"Audio Transmitter", 46, 114, 149, 10},
        {zuRSetupVKASoundDlg::IDC_RECEIVER, WC_BUTTON, box, 0, u"Audio Receiver", 46, 130, 149, 10},
    })};

const ui::dialog_template_registration network_template{form_template(
    IDD_VKA_NETWORK, {
                         {6276, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Network", 7, 7, 456, 260},
                         {203, WC_STATIC, heading, 0, u"Network", 25, 38, 73, 8},
                         {IDC_STATIC, WC_STATIC, line, 0, u"", 100, 42, 345, 1},
                         {145, WC_STATIC, label, 0, u"Network Speed", 47, 58, 82, 12},
                         {zuRSetupVKANetworkDlg::IDC_SPEED, WC_COMBOBOX, list, 0, u"", 132, 58, 64, 30},
                     })};

// Captions controls from pairs of control id and text id, in that order.
void set_texts(CWnd* page, std::initializer_list<std::pair<int, int>> texts) {
    CzuRemoteSetupApp& app = theSetupApp();
    for (const auto& [id, text] : texts)
        page->SetDlgItemText(id, app.GetText(text));
}

} // namespace

// --- Storage -------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuRSetupVKAStorageDlg, vka_page)
ON_CBN_SELCHANGE(zuRSetupVKAStorageDlg::IDC_LIMIT_MODE, &zuRSetupVKAStorageDlg::OnLimitModeChanged)
ON_CBN_SELCHANGE(zuRSetupVKAStorageDlg::IDC_LIMIT_TIME, &zuRSetupVKAStorageDlg::OnLimitTimeChanged)
ON_CBN_SELCHANGE(zuRSetupVKAStorageDlg::IDC_MODE, &zuRSetupVKAStorageDlg::OnModeChanged)
END_MESSAGE_MAP()

zuRSetupVKAStorageDlg::zuRSetupVKAStorageDlg() : vka_page(IDD_VKA_STORAGE) {}

BOOL zuRSetupVKAStorageDlg::OnInitDialog() {
    vka_page::OnInitDialog();
    set_texts(this, {{6277, 10189}, {6278, 10189}, {6271, 20629}, {6273, 20040}, {6275, 20630}});
    // The lists are filled before Reload, because a selection set on an empty list does not take
    // and the stored values would show as blank.
    fillLists();
    Reload();
    return TRUE;
}

// The position of an item is the value the record stores, so the order of the texts here is part
// of the data format. Position 0 of the limit time list is the one without a limit, which
// enableLists and OnModeChanged test or set by number.
void zuRSetupVKAStorageDlg::fillLists() {
    CzuRemoteSetupApp& app = theSetupApp();
    FillComboFromStrings(this, IDC_MODE, {app.GetText(20627), app.GetText(20628)});
    const CString limits[] = {app.GetText(10040),     app.FormatText(10200, 12), app.FormatText(10206, 1),
                              app.FormatText(10207, 2), app.FormatText(10207, 3), app.FormatText(10208, 1),
                              app.FormatText(10210, 1)};
    for (const CString& text : limits)
        SendDlgItemMessage(IDC_LIMIT_TIME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.str().c_str()));
    FillComboFromStrings(this, IDC_LIMIT_MODE, {app.GetText(20632), app.GetText(20631)});
}

// Selections set by message raise no CBN_SELCHANGE, so the enabled state has to be worked out
// again after the load.
void zuRSetupVKAStorageDlg::Reload() {
    Load();
    enableLists();
}

// Gives CB_ERR, which is -1, when nothing is selected.
int zuRSetupVKAStorageDlg::selection(int id) {
    return static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL));
}

// The record bytes serve directly as item positions. CB_SETCURSEL with a position past the end
// clears the selection, so a limit time byte of 9 in the seven-item list shows as blank, and
// SaveVal then leaves it.
void zuRSetupVKAStorageDlg::LoadVal() {
    const setup::record_view r = record();
    SendDlgItemMessage(IDC_MODE, CB_SETCURSEL, r.u8(STORAGE_MODE));
    SendDlgItemMessage(IDC_LIMIT_TIME, CB_SETCURSEL, r.u8(LIMIT_TIME));
    SendDlgItemMessage(IDC_LIMIT_MODE, CB_SETCURSEL, r.u8(LIMIT_MODE));
}

void zuRSetupVKAStorageDlg::SaveVal() {
    // A list without a selection (a stored value it has no item for) leaves its byte.
    StoreComboSelection(this, IDC_MODE, record(), STORAGE_MODE);
    StoreComboSelection(this, IDC_LIMIT_TIME, record(), LIMIT_TIME);
    StoreComboSelection(this, IDC_LIMIT_MODE, record(), LIMIT_MODE);
}

// The limit time counts only with a mode other than item 0, and the limit mode needs a limit time
// as well. With mode 1 and time 0, the limit time list is enabled and the limit mode list is not.
// A blank list reads as -1 and so counts as set.
void zuRSetupVKAStorageDlg::enableLists() {
    const bool limited = selection(IDC_MODE) != 0;
    GetDlgItem(IDC_LIMIT_TIME)->EnableWindow(limited);
    GetDlgItem(IDC_LIMIT_MODE)->EnableWindow(limited && selection(IDC_LIMIT_TIME) != 0);
}

// Switching to item 0 resets the two dependent lists before saving, so the record does not keep a
// limit that the disabled lists can no longer change. The reset sends no notifications, so the
// handler updates the enabled state and saves by itself.
void zuRSetupVKAStorageDlg::OnModeChanged() {
    // Without a limit the limit time is none and the limit mode its second item.
    if (selection(IDC_MODE) == 0) {
        SendDlgItemMessage(IDC_LIMIT_TIME, CB_SETCURSEL, 0);
        SendDlgItemMessage(IDC_LIMIT_MODE, CB_SETCURSEL, 1);
    }
    enableLists();
    Save();
}

// A limit time of 0 disables the limit mode list, so the enabled state follows this change; a
// change of the limit mode affects no other list.
void zuRSetupVKAStorageDlg::OnLimitTimeChanged() {
    Save();
    enableLists();
}

void zuRSetupVKAStorageDlg::OnLimitModeChanged() {
    Save();
}

// --- Audio ---------------------------------------------------------------------------------------------

zuRSetupVKASoundDlg::zuRSetupVKASoundDlg() : vka_page(IDD_VKA_SOUND) {}

BOOL zuRSetupVKASoundDlg::OnInitDialog() {
    vka_page::OnInitDialog();
    set_texts(this, {{657, 10007}, {65, 20021}, {66, 20021}, {67, 20181}, {IDC_TRANSMITTER, 20182},
                     {IDC_RECEIVER, 20183}});
    // The template's items make way for "off" and the four channels.
    for (int i = 0; i < 16; ++i)
        SendDlgItemMessage(IDC_LIVE_AUDIO, CB_DELETESTRING, 0);
    // Appended in order: off is item 0, and the texts 1 to 4 are items 1 to 4, which stand for the
    // stored channels 0 to 3.
    const CString items[] = {theSetupApp().GetText(10040), CString(u"1"), CString(u"2"), CString(u"3"),
                             CString(u"4")};
    for (const CString& item : items)
        SendDlgItemMessage(IDC_LIVE_AUDIO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.str().c_str()));
    Load();
    return TRUE;
}

void zuRSetupVKASoundDlg::LoadVal() {
    const std::uint8_t channel = record().u8(LIVE_AUDIO);
    // 255 is off (item 0); channel v is item v + 1; a channel beyond the four shows no item.
    SendDlgItemMessage(IDC_LIVE_AUDIO, CB_SETCURSEL, channel == LIVE_AUDIO_OFF ? 0 : channel + 1);
    loadCheck(IDC_TRANSMITTER, TRANSMITTER);
    loadCheck(IDC_RECEIVER, RECEIVER);
}

// Reverses LoadVal: item 0 stores 255, item 3 stores channel 2. A blank list gives -1, matches
// neither branch, and leaves a channel the list cannot show as it was.
void zuRSetupVKASoundDlg::SaveVal() {
    const int item = static_cast<int>(SendDlgItemMessage(IDC_LIVE_AUDIO, CB_GETCURSEL));
    if (item == 0)
        record().set_u8(LIVE_AUDIO, LIVE_AUDIO_OFF);
    else if (item > 0 && item <= LIVE_AUDIO_CHANNELS)
        record().set_u8(LIVE_AUDIO, static_cast<std::uint8_t>(item - 1));
    saveCheck(IDC_TRANSMITTER, TRANSMITTER);
    saveCheck(IDC_RECEIVER, RECEIVER);
}

// --- Network -------------------------------------------------------------------------------------------

zuRSetupVKANetworkDlg::zuRSetupVKANetworkDlg() : vka_page(IDD_VKA_NETWORK) {}

BOOL zuRSetupVKANetworkDlg::OnInitDialog() {
    vka_page::OnInitDialog();
    set_texts(this, {{6276, 10168}, {203, 10168}, {145, 20038}});
    // The stored value is the position in this list, 0 for 56 KByte up to 7 for 8 MByte, so new
    // entries can only go at the end.
    FillComboFromStrings(this, IDC_SPEED,
                         {CString(u"56 KByte"), CString(u"128 KByte"), CString(u"256 KByte"), CString(u"512 KByte"),
                          CString(u"1 MByte"), CString(u"2 MByte"), CString(u"4 MByte"), CString(u"8 MByte")});
    Load();
    return TRUE;
}

// A value outside 0 to 7, including a negative one, clears the selection.
void zuRSetupVKANetworkDlg::LoadVal() {
    SendDlgItemMessage(IDC_SPEED, CB_SETCURSEL, static_cast<WPARAM>(record().s32(NETWORK_SPEED)));
}

// Uses the 32-bit variant to match the s32 read in LoadVal; a single-byte store would leave the
// upper three bytes behind.
void zuRSetupVKANetworkDlg::SaveVal() {
    StoreComboSelection32(this, IDC_SPEED, record(), NETWORK_SPEED);
}
