/*
 * Shows a recorder's identity data, edits its buzzer, overwrite and network speed settings, and
 * sets account passwords through a second dialog. The page loads its members from the record and
 * exchanges them with the controls; saveToRecord writes back the editable choices alone. Passwords
 * take another way: OnSetPassword runs the password dialog and, after OK, has it copy the text
 * straight into the account's slot in the record. The password dialog accepts its input only when
 * the digits are allowed and both entries agree.
 */
#include "zel_orb/zuRSetupORBSystemDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_text.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace orb_template;

// The ids up to IDC_MAC must stay consecutive and in this order, because system_template creates
// the seven fields as IDC_SW_VERSION + i next to the matching identity text.
constexpr int IDC_SW_VERSION = 1051;
constexpr int IDC_HW_VERSION = 1052;
constexpr int IDC_VIDEO_SIGNAL = 1053;
constexpr int IDC_DISK_SIZE = 1054;
constexpr int IDC_DISKS = 1055;
constexpr int IDC_IP = 1056;
constexpr int IDC_MAC = 1057;
constexpr int IDC_BUZZER_ALARM = 1117;
constexpr int IDC_BUZZER_VIDEO_LOSS = 1112;
constexpr int IDC_BUZZER_DISK_FULL = 1110;
constexpr int IDC_BUZZER_DISK_ERROR = 1116;
constexpr int IDC_BUZZER_KEY = 1114;
constexpr int IDC_ACCOUNT = 1119;
constexpr int IDC_SET_PASSWORD = 1146;
constexpr int IDC_OVERWRITE = 1118;
constexpr int IDC_NETWORK_SPEED = 1120;

constexpr int IDC_ACCOUNT_NAME = 1230;
constexpr int IDC_NEW_PASSWORD = 1231;
// The same number as IDC_SW_VERSION does no harm, because the two controls sit in different
// dialogs and an id is looked up within its own dialog.
constexpr int IDC_CONFIRM = 1051;

constexpr int TEXT_WARNING_CAPTION = 10058;
constexpr int TEXT_DIFFERENT_CONFIRMATION = 30000;
constexpr int TEXT_DIGITS_ONLY = 30001;

const auto& L = ORB_LAYOUT;
constexpr setup::layout_block BUZZERS = setup::block_named(L, "system.buzzers");
constexpr setup::layout_block OVERWRITE = setup::block_named(L, "system.overwrite");
constexpr setup::layout_block NETWORK_SPEED = setup::block_named(L, "system.network_speed");
// One slot per account, in the order of ACCOUNT_NAMES; size is the length of a single slot as
// OnSetPassword uses it.
constexpr setup::layout_block PASSWORDS = setup::block_named(L, "system.passwords");
constexpr setup::layout_block SW_VERSION = setup::block_named(L, "system.sw_version");
constexpr setup::layout_block HW_VERSION = setup::block_named(L, "system.hw_version");
constexpr setup::layout_block VIDEO_SYSTEM = setup::block_named(L, "system.video_system");
constexpr setup::layout_block DISKS = setup::block_named(L, "system.disks");
constexpr setup::layout_block DISK_SIZE = setup::block_named(L, "system.disk_size");
constexpr setup::layout_block IP = setup::block_named(L, "system.ip");
constexpr setup::layout_block MAC = setup::block_named(L, "system.mac");

// The buzzer bytes in record order: alarm input, video loss, disk full, disk error, key input.
constexpr std::size_t BUZZER_ALARM = 0;
constexpr std::size_t BUZZER_VIDEO_LOSS = 1;
constexpr std::size_t BUZZER_DISK_FULL = 2;
constexpr std::size_t BUZZER_DISK_ERROR = 3;
constexpr std::size_t BUZZER_KEY = 4;

// The position of a name is also its place in the account list and the number of its password
// slot, so reordering the names would send passwords to other accounts.
const WCHAR* const ACCOUNT_NAMES[ORB_ACCOUNTS] = {u"Administrator", u"Manager", u"Operator"};

ui::dialog_template system_template() {
    std::vector<ui::dialog_item> items;
    static const WCHAR* const identity[7] = {u"S/W Version", u"H/W Version",   u"Video Signal Type",
                                             u"Disk Size",   u"Number of HDD", u"IP Address",
                                             u"MAC Address"};
    // Row i pairs label 668 + i with field 1051 + i at height 8 + 16 * i: row 3 is label 671 and
    // field 1054, the disk size, at 56.
    for (int i = 0; i < 7; ++i) {
        const short y = short(8 + 16 * i);
        items.push_back(label(668 + i, identity[i], 12, y, 82));
        items.push_back(edit(IDC_SW_VERSION + i, 96, y, 110, ES_CENTER | ES_READONLY));
    }
    items.push_back(group(201, u"Buzzer", 214, 4, 179, 94));
    const std::pair<int, int> buzzers[5] = {{189, IDC_BUZZER_ALARM},
                                            {197, IDC_BUZZER_VIDEO_LOSS},
                                            {198, IDC_BUZZER_DISK_FULL},
                                            {199, IDC_BUZZER_DISK_ERROR},
                                            {200, IDC_BUZZER_KEY}};
    static const WCHAR* const buzzerNames[5] = {u"Alarm Input", u"Video Loss", u"Disk Full", u"Disk Error",
                                                u"Key Input"};
    for (int i = 0; i < 5; ++i) {
        const short y = short(16 + 15 * i);
        items.push_back(label(buzzers[i].first, buzzerNames[i], 220, y, 86));
        items.push_back(list(buzzers[i].second, 310, y, 76));
    }
    items.push_back(group(405, u"Password", 7, 124, 199, 36));
    items.push_back(list(IDC_ACCOUNT, 14, 138, 92));
    items.push_back({IDC_SET_PASSWORD, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                     u"Set Password...", 112, 137, 86, 14});
    items.push_back(group(202, u"Disk Write Mode", 214, 102, 179, 32));
    items.push_back(label(144, u"Disk Overwrite", 220, 115, 86));
    items.push_back(list(IDC_OVERWRITE, 310, 115, 76));
    items.push_back(group(203, u"Disk Write Mode", 214, 138, 179, 32));
    items.push_back(label(145, u"Network Speed", 220, 151, 86));
    items.push_back(list(IDC_NETWORK_SPEED, 310, 151, 76, 120));
    return PageTemplate(IDD_ORB_SYSTEM, 400, 230, std::move(items));
}

// Both entry fields hide what is typed, while the account name is read-only and just tells the
// user whose password is being set.
ui::dialog_template password_template() {
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    return {IDD_ORB_SYSTEM_PASSWORD,
            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
            0,
            0,
            0,
            167,
            97,
            u"Set Password",
            u"Microsoft Sans Serif",
            8,
            {
                group(NO_ID, u"", 7, 7, 153, 64),
                label(112, u"Account ID", 14, 18, 66),
                edit(IDC_ACCOUNT_NAME, 82, 18, 70, ES_LEFT | ES_READONLY),
                label(99, u"New Password", 14, 35, 66),
                edit(IDC_NEW_PASSWORD, 82, 35, 70, ES_LEFT | ES_PASSWORD),
                label(113, u"Confirm Password", 14, 52, 66),
                edit(IDC_CONFIRM, 82, 52, 70, ES_LEFT | ES_PASSWORD),
                {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", 59, 76, 50, 14},
                {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", 110, 76, 50, 14},
            }};
}

const ui::dialog_template_registration system_registration{system_template()};
const ui::dialog_template_registration password_registration{password_template()};

} // namespace

// The first range, 1110 to 1118, spans the five buzzer lists and the overwrite list. The account
// list, 1119, is left out on purpose of the ranges: picking an account changes no setting. The
// network speed follows as 1120.
BEGIN_MESSAGE_MAP(zuRSetupORBSystemDlg, orb_page)
ON_BN_CLICKED(1146, &zuRSetupORBSystemDlg::OnSetPassword)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1110, 1118, &zuRSetupORBSystemDlg::OnChoiceChanged)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1120, 1120, &zuRSetupORBSystemDlg::OnChoiceChanged)
END_MESSAGE_MAP()

zuRSetupORBSystemDlg::zuRSetupORBSystemDlg() : orb_page(IDD_ORB_SYSTEM) {}

// Exchanges the identity fields as well, though they are read-only and saveToRecord does not store
// them. The account position is needed here so that OnSetPassword can read the current choice.
void zuRSetupORBSystemDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_CBIndex(pDX, IDC_BUZZER_ALARM, m_buzzerAlarm);
    DDX_CBIndex(pDX, IDC_BUZZER_DISK_ERROR, m_buzzerDiskError);
    DDX_CBIndex(pDX, IDC_BUZZER_DISK_FULL, m_buzzerDiskFull);
    DDX_CBIndex(pDX, IDC_BUZZER_KEY, m_buzzerKey);
    DDX_CBIndex(pDX, IDC_BUZZER_VIDEO_LOSS, m_buzzerVideoLoss);
    DDX_CBIndex(pDX, IDC_OVERWRITE, m_overwrite);
    DDX_CBIndex(pDX, IDC_ACCOUNT, m_account);
    DDX_Text(pDX, IDC_DISK_SIZE, m_diskSize);
    DDX_Text(pDX, IDC_HW_VERSION, m_hwVersion);
    DDX_Text(pDX, IDC_IP, m_ip);
    DDX_Text(pDX, IDC_MAC, m_mac);
    DDX_Text(pDX, IDC_DISKS, m_disks);
    DDX_Text(pDX, IDC_SW_VERSION, m_swVersion);
    DDX_Text(pDX, IDC_VIDEO_SIGNAL, m_videoSignal);
    DDX_CBIndex(pDX, IDC_NETWORK_SPEED, m_networkSpeed);
}

BOOL zuRSetupORBSystemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts({{668, 20031},
              {669, 20032},
              {670, 20033},
              {671, 20034},
              {672, 20035},
              {673, 20036},
              {674, 20037},
              {201, 10065},
              {189, 20002},
              {197, 20180},
              {198, 20173},
              {199, 20453},
              {200, 20454},
              {405, 10053},
              {IDC_SET_PASSWORD, 10053},
              {202, 20039},
              {144, 20039},
              {203, 10168},
              {145, 20038}});
    fillLists({IDC_BUZZER_ALARM, IDC_BUZZER_VIDEO_LOSS, IDC_BUZZER_DISK_FULL, IDC_BUZZER_DISK_ERROR,
               IDC_BUZZER_KEY},
              texts({10040, 10041}));
    fillLists({IDC_ACCOUNT},
              {CString(ACCOUNT_NAMES[0]), CString(ACCOUNT_NAMES[1]), CString(ACCOUNT_NAMES[2])});
    fillLists({IDC_OVERWRITE}, texts({10040, 10041}));
    // The position in this list is the value exchanged with the record: 0 stands for 56 kbps, and
    // from 1 on each step doubles the rate, so 3 is 512 kbps. Inserting or reordering entries
    // would change the meaning of stored settings.
    fillLists({IDC_NETWORK_SPEED},
              {CString(u"56 kbps"), CString(u"128 kbps"), CString(u"256 kbps"), CString(u"512 kbps"),
               CString(u"1024 kbps"), CString(u"2048 kbps"), CString(u"4096 kbps"), CString(u"8192 kbps")});
    // The lists must be filled by now, or the loaded positions would have nothing to select.
    loadShown();
    return TRUE;
}

void zuRSetupORBSystemDlg::loadFromRecord() {
    const setup::record_view r = record();
    m_swVersion = r.text(SW_VERSION.offset, SW_VERSION.size);
    m_hwVersion = r.text(HW_VERSION.offset, HW_VERSION.size);
    // Any value other than zero counts as PAL.
    m_videoSignal.Format(u"%s", r.u8(VIDEO_SYSTEM.offset) != 0 ? u"PAL" : u"NTSC");
    m_diskSize.Format(u"%d", r.s32(DISK_SIZE.offset));
    // The 16 bits are read as a signed number, so 0xFFFF shows as -1 and not as 65535.
    m_disks.Format(u"%d", static_cast<int>(static_cast<std::int16_t>(r.le16(DISKS.offset))));
    // A little-endian number whose most significant byte is shown first.
    m_ip.Format(u"%u.%u.%u.%u", r.u8(IP.offset + 3), r.u8(IP.offset + 2), r.u8(IP.offset + 1),
                r.u8(IP.offset));
    // Unlike the IP address, these six bytes are shown in the order in which they are stored, each
    // with two hex digits.
    m_mac.Format(u"%02x-%02x-%02x-%02x-%02x-%02x", r.u8(MAC.offset), r.u8(MAC.offset + 1),
                 r.u8(MAC.offset + 2), r.u8(MAC.offset + 3), r.u8(MAC.offset + 4), r.u8(MAC.offset + 5));
    m_buzzerAlarm = loadByte(at(BUZZERS, BUZZER_ALARM));
    m_buzzerVideoLoss = loadByte(at(BUZZERS, BUZZER_VIDEO_LOSS));
    m_buzzerDiskFull = loadByte(at(BUZZERS, BUZZER_DISK_FULL));
    m_buzzerDiskError = loadByte(at(BUZZERS, BUZZER_DISK_ERROR));
    m_buzzerKey = loadByte(at(BUZZERS, BUZZER_KEY));
    m_overwrite = loadByte(OVERWRITE.offset);
    m_networkSpeed = loadByte(NETWORK_SPEED.offset);
}

// The version, disk and address fields are for display and are not written. Passwords are missing
// here because OnSetPassword has already put them into the record.
void zuRSetupORBSystemDlg::saveToRecord() {
    storeIndex(at(BUZZERS, BUZZER_ALARM), m_buzzerAlarm);
    storeIndex(at(BUZZERS, BUZZER_VIDEO_LOSS), m_buzzerVideoLoss);
    storeIndex(at(BUZZERS, BUZZER_DISK_FULL), m_buzzerDiskFull);
    storeIndex(at(BUZZERS, BUZZER_DISK_ERROR), m_buzzerDiskError);
    storeIndex(at(BUZZERS, BUZZER_KEY), m_buzzerKey);
    storeIndex(OVERWRITE.offset, m_overwrite);
    storeIndex(NETWORK_SPEED.offset, m_networkSpeed);
}

void zuRSetupORBSystemDlg::OnSetPassword() {
    // Brings m_account up to date with the list; it is -1 when no account is selected.
    UpdateData(TRUE);
    zuRSetupORBSystemPasswordDlg dlg(m_account, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    // An account outside the three has no slot: nothing is written.
    if (m_account < 0 || static_cast<std::size_t>(m_account) >= ORB_ACCOUNTS)
        return;
    // The span points into the record itself, so the copy below changes the record without a later
    // save. Account 2, for example, gets the third slot. An empty span means there is no room to
    // write to and the password is dropped.
    const std::span<std::uint8_t> slot =
        record().bytes(at(PASSWORDS, static_cast<std::size_t>(m_account)), PASSWORDS.size);
    if (!slot.empty())
        dlg.copyPasswordTo(slot.data(), slot.size());
}

zuRSetupORBSystemPasswordDlg::zuRSetupORBSystemPasswordDlg(int account, CWnd* parent)
    : CDialog(IDD_ORB_SYSTEM_PASSWORD, parent), m_account(account) {}

// Each length check has to follow the exchange of its own field directly, since a failed check
// sends the user back to the control exchanged last.
void zuRSetupORBSystemPasswordDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_ACCOUNT_NAME, m_accountName);
    DDX_Text(pDX, IDC_NEW_PASSWORD, m_password);
    DDV_MaxChars(pDX, m_password, MAX_CHARS);
    DDX_Text(pDX, IDC_CONFIRM, m_confirm);
    DDV_MaxChars(pDX, m_confirm, MAX_CHARS);
}

// The account name is set after the base class has initialised the dialog, so a further
// UpdateData(FALSE) is needed to show it. An account number outside the table gives an empty name
// instead of a read past its end.
BOOL zuRSetupORBSystemPasswordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    m_accountName = m_account >= 0 && static_cast<std::size_t>(m_account) < ORB_ACCOUNTS
                        ? CString(ACCOUNT_NAMES[m_account])
                        : CString();
    UpdateData(FALSE);
    return TRUE;
}

void zuRSetupORBSystemPasswordDlg::setTexts() {
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(20498));
    SetDlgItemText(112, app.GetText(20499));
    SetDlgItemText(99, app.GetText(20194));
    SetDlgItemText(113, app.GetText(20049));
    SetDlgItemText(IDOK, app.GetText(10002));
    SetDlgItemText(IDCANCEL, app.GetText(10003));
}

// Accepts the digits 1 to 4 alone: "1234" passes, "1250" fails at the 5. An empty password passes
// too, as the loop finds nothing to reject.
bool zuRSetupORBSystemPasswordDlg::isValidPassword() const {
    // The characters themselves: a wide character whose low byte is a digit is no digit.
    for (int i = 0; i < m_password.GetLength(); ++i)
        if (m_password[i] < u'1' || m_password[i] > u'4')
            return false;
    return true;
}

// Writes at most size bytes, the closing zero included. A slot of 8 bytes takes 7 characters and
// cuts off the rest; an empty password becomes a single zero. Null or a size of 0 writes nothing,
// which also keeps size - 1 from wrapping around.
void zuRSetupORBSystemPasswordDlg::copyPasswordTo(BYTE* destination, std::size_t size) const {
    if (destination == nullptr || size == 0)
        return;
    const std::string bytes = RecordTextBytes(m_password);
    const std::size_t length = std::min(bytes.size(), size - 1);
    std::memcpy(destination, bytes.data(), length);
    destination[length] = 0;
}

// The box offers just an OK button, so callers have no answer to evaluate.
int zuRSetupORBSystemPasswordDlg::warn(int textId) {
    CzuRemoteSetupApp& app = theSetupApp();
    return MessageBox(app.GetText(textId), app.GetText(TEXT_WARNING_CAPTION), MB_OK | MB_ICONWARNING);
}

// The dialog closes only through the matching case; every other path leaves it open for another
// try. m_password outlives the window, which lets OnSetPassword copy it after DoModal returns.
void zuRSetupORBSystemPasswordDlg::OnOK() {
    // A failed length check has already told the user, so no second message is shown.
    if (!UpdateData(TRUE))
        return;
    // Checked before the comparison, so a wrong character is reported even when the entries differ
    // as well. The fields keep their text in this case.
    if (!isValidPassword()) {
        warn(TEXT_DIGITS_ONLY);
        return;
    }
    if (m_password == m_confirm) {
        CDialog::OnOK();
        return;
    }
    warn(TEXT_DIFFERENT_CONFIRMATION);
    // Both entries are hidden, so the user could not see which one is wrong; they are emptied and
    // typed again.
    m_password.Empty();
    m_confirm.Empty();
    UpdateData(FALSE);
}
