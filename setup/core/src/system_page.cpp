/*
 * Runs the system page of a recorder's setup for three families, zel, vkb and vkd, whose
 * differences in ids, limits and rules are chosen by family_, company code and version. setRecord
 * and setValues come first; initialise then fills the lists, loads the record into members and
 * shows them. exchange brings typed values back into the members and save writes them to the
 * record, while user and authority edits are written as soon as their dialog is accepted. command
 * routes the controls' notices, and loading_ marks changes the program makes itself so that they
 * do not count as typing.
 */
#include "setup/system_page.h"

#include "morvex.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/family_page.h"
#include "setup/remote_setup_main.h"
#include "setup/zuRSetupAccountDlg.h"
#include "setup/zuRSetupAuthorityDlg.h"
#include "setup/zuRSetupFtpInfoDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int COMPANY_65 = 65;
constexpr int COMPANY_LONG_TIME_LIMITS = 32;
constexpr int COMPANY_WITH_DISK_MODE = 49;
constexpr int COMPANY_WITHOUT_TIME_LIMIT = 63;
constexpr int TEXT_OFF = 10040;
constexpr int TEXT_ON = 10041;
constexpr int TEXT_NOTIFY_ON = 10049;
constexpr int TEXT_NOTIFY_OFF = 10050;
constexpr int TEXT_PAL = 10047;
constexpr int TEXT_NTSC = 10048;
constexpr int TEXT_WARNING = 10058;
constexpr int TEXT_DUPLICATE_USER = 30130;
constexpr int PORT_MAX = 65535;
constexpr int VKD_SLOTS = 8;
constexpr int WIDE_SLOTS = 10;
constexpr int WIDE_ADD_LIMIT = 7;

constexpr int IDC_USER_LABEL_VKD_VKB = 677;
constexpr int IDC_USER_LABEL_ZEL = 541;
// The zel page uses the same number, 420, for its record time limit frame. The two do not meet,
// because only the vkd template contains the delete data frame.
constexpr int IDC_DELETE_DATA_FRAME = 420;

bool in(int v, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

int company() {
    return theSetupApp().companyCode;
}

CString text_of(int id) {
    return theSetupApp().GetText(id);
}

// The frames around the lists, by family: network speed, overwrite, record time limit, disk mode.
struct frame_ids {
    int network, overwrite, timeLimit, diskMode, userLabel;
};
// The same frame has another id on the zel page than on the vkb and vkd pages. The template, the
// texts and the visibility rules all take their ids from here, so they stay in step.
frame_ids frames_of(system_family family) {
    if (family == system_family::zel)
        return {143, 144, 420, 145, IDC_USER_LABEL_ZEL};
    return {665, 666, 667, 419, IDC_USER_LABEL_VKD_VKB};
}

// Widens char by char, which is right for plain ASCII only. The callers pass digits, hex letters,
// dots and dashes.
CString narrow_text(const char* text) {
    return CString(std::u16string(text, text + std::strlen(text)).c_str());
}

// The address is stored with its last part first: the bytes 10, 1, 168, 192 read as 192.168.1.10.
CString ip_text(const setup::record_view& r, std::size_t at) {
    char buf[32] = {};
    std::snprintf(buf, sizeof(buf), "%u.%u.%u.%u", unsigned{r.u8(at + 3)}, unsigned{r.u8(at + 2)},
                  unsigned{r.u8(at + 1)}, unsigned{r.u8(at)});
    return narrow_text(buf);
}

// Unlike the IP address, the six bytes are printed in the order they are stored.
CString mac_text(const setup::record_view& r, std::size_t at) {
    char buf[32] = {};
    std::snprintf(buf, sizeof(buf), "%02x-%02x-%02x-%02x-%02x-%02x", unsigned{r.u8(at)}, unsigned{r.u8(at + 1)},
                  unsigned{r.u8(at + 2)}, unsigned{r.u8(at + 3)}, unsigned{r.u8(at + 4)}, unsigned{r.u8(at + 5)});
    return narrow_text(buf);
}

CString decimal(int value) {
    const std::string s = std::to_string(value);
    return CString(std::u16string(s.begin(), s.end()).c_str());
}

// Bytes from 0x80 up come out negative. 0xFF gives -1, which selects nothing in a list and which
// save then does not write.
int signed_byte(const setup::record_view& r, std::size_t offset) {
    return static_cast<std::int8_t>(r.u8(offset));
}

} // namespace

system_page::system_page(system_family family, CDialog& page) : family_(family), page_(page) {}

// Only remembers the record and its layout. Nothing on the page changes until load or initialise
// runs.
void system_page::setRecord(BYTE* record, std::size_t size, const system_fields& fields) {
    record_ = setup::record_view(record, size);
    fields_ = fields;
}

// The firmware text is kept as a pointer, so the caller's string has to live as long as an account
// dialog may still be opened from here.
void system_page::setValues(int model, int version, const firmware_flags& flags, CWnd* owner,
                            const char* firmwareText) {
    firmwareText_ = firmwareText;
    model_ = model;
    version_ = version;
    flags_ = flags;
    owner_ = owner;
}

// The layout's own count wins when it is smaller: a count of 16 on vkb gives 10 slots, a count of
// 4 gives 4.
std::size_t system_page::slotCount() const {
    return std::min<std::size_t>(fields_.users.count, family_ == system_family::vkd ? VKD_SLOTS : WIDE_SLOTS);
}

// Outside vkd this is lower than slotCount can be. A table that already holds 8 to 10 users is
// still listed and can be edited, but Add stays off from 7 on.
std::size_t system_page::addLimit() const {
    return family_ == system_family::vkd ? VKD_SLOTS : WIDE_ADD_LIMIT;
}

// An id that is not one of the four named lists yields the delete data frame, so a new list with a
// frame needs its own case.
int system_page::frameOf(int list) const {
    const frame_ids f = frames_of(family_);
    switch (list) {
        case IDC_NETWORK_SPEED:
            return f.network;
        case IDC_OVERWRITE:
            return f.overwrite;
        case IDC_RECORD_TIME_LIMIT:
            return f.timeLimit;
        case IDC_DISK_MODE:
            return f.diskMode;
        default:
            return IDC_DELETE_DATA_FRAME;
    }
}

// A control the current template lacks is passed over, so callers may name ids that only some
// families have.
void system_page::show(std::initializer_list<int> ids, bool visible) const {
    for (int id : ids)
        if (CWnd* w = item(id))
            w->ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

void system_page::enable(std::initializer_list<int> ids, bool enabled) const {
    for (int id : ids)
        if (CWnd* w = item(id))
            w->EnableWindow(enabled);
}

void system_page::setTexts() {
    const bool vkd = family_ == system_family::vkd;
    const int c = company();
    const frame_ids f = frames_of(family_);
    // Pairs of control id and text number. Several texts depend on the company: control 664, for
    // example, gets text 41005 for company 65 and 10044 for the others.
    const std::pair<int, int> texts[] = {
        {662, 20030},
        {668, 20540},
        {669, 20032},
        {670, 20033},
        {671, 20541},
        {672, 20035},
        {673, 20036},
        {674, 20037},
        {663, vkd && c != COMPANY_65 ? 10203 : 10020},
        {IDC_DEFAULT_SERVER, 20421},
        {675, 10021},
        {403, c == COMPANY_65 ? 41006 : 10022},
        {678, 10023},
        {f.userLabel, 10044},
        {405, 10053},
        {664, c == COMPANY_65 ? 41005 : 10044},
        {IDC_ADD, 10055},
        {IDC_MODIFY, 10063},
        {IDC_REMOVE, 10064},
        {IDC_AUTHORITY, 10026},
        {IDC_FW_UPGRADE, 20400},
        {f.network, 20038},
        {f.overwrite, 10198},
        {f.timeLimit, 20040},
        {f.diskMode, 20041},
    };
    for (const auto& [id, text] : texts)
        page_.SetDlgItemText(id, text_of(text));
    // The ZEL page keeps the template's caption on its FTP button.
    if (family_ != system_family::zel)
        page_.SetDlgItemText(IDC_FTP, text_of(10159));
}

void system_page::fillLists() {
    // For these lists the position of an entry is the value stored in the record, so off has to
    // stay at 0 and on at 1. Reordering a list would change the meaning of records already
    // written.
    const std::vector<CString> offOn{text_of(TEXT_OFF), text_of(TEXT_ON)};
    FillComboFromStrings(&page_, IDC_SECURITY, offOn);
    FillComboFromStrings(&page_, IDC_OVERWRITE, offOn);
    FillComboFromStrings(&page_, IDC_NETWORK_SPEED,
                         {CString(u"56 Kbps"), CString(u"128 Kbps"), CString(u"256 Kbps"), CString(u"512 Kbps"),
                          CString(u"1 Mbps"), CString(u"2 Mbps"), CString(u"4 Mbps"), CString(u"8 Mbps")});
    // The same byte means different limits in the two lists: 5 is text 20113 in the short one and
    // 20532 in the long one. The company code must therefore be known before the lists are filled.
    std::vector<int> limits{10040, 20073, 20074, 20075, 20076, 20113, 20114};
    if (family_ != system_family::vkd && company() == COMPANY_LONG_TIME_LIMITS)
        limits = {10040, 20073, 20074, 20075, 20076, 20532, 20533, 20534, 20113, 20535, 20536, 20114, 20537};
    std::vector<CString> limitTexts;
    for (int id : limits)
        limitTexts.push_back(text_of(id));
    FillComboFromStrings(&page_, IDC_RECORD_TIME_LIMIT, limitTexts);
    FillComboFromStrings(&page_, IDC_DISK_MODE, {text_of(10045), text_of(10038), text_of(10039)});
    const int diskFrame = frameOf(IDC_DISK_MODE);
    // Only vkd has the delete data list, and it has no use for the disk mode, which its template
    // still contains and which is hidden here.
    if (family_ == system_family::vkd) {
        FillComboFromStrings(&page_, IDC_DELETE_DATA, offOn);
        show({IDC_DISK_MODE, diskFrame}, false);
        return;
    }
    // This state lasts, since on vkb the later interlock enables or disables just the overwrite
    // list.
    if (family_ == system_family::vkb)
        enable({IDC_RECORD_TIME_LIMIT}, version_ >= 8);
    if (company() != COMPANY_WITH_DISK_MODE)
        show({IDC_DISK_MODE, diskFrame}, false);
}

void system_page::prepareUserList(CFont* listFont) {
    // The list is attached once; a second attempt on a control that is already subclassed would
    // fail.
    if (list_.m_hWnd == nullptr)
        list_.SubclassDlgItem(IDC_USERS, &page_);
    if (listFont != nullptr)
        list_.SetFont(listFont);
    RECT r{};
    list_.GetClientRect(&r);
    const int width = r.right - r.left;
    const int groupHeading = family_ == system_family::vkb && company() == COMPANY_65 ? 41019 : 10029;
    // The second number is the column's share of the width in tenths, and the four add up to 10. A
    // client width of 400 gives 120, 80, 120 and 80. fillUserList writes its cells in this same
    // column order.
    const std::pair<int, int> columns[] = {{10046, 3}, {groupHeading, 2}, {10032, 3}, {10172, 2}};
    int column = 0;
    for (const auto& [heading, tenths] : columns)
        list_.InsertColumn(column++, text_of(heading), LVCFMT_LEFT, width * tenths / 10);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
}

// The order matters. The lists need their entries before an index can be selected, and the user
// list must be attached before load, which fills it. The interlocks read the selections from the
// controls, so they come after UpdateData, and applyVisibility reads the default server box in the
// same way.
void system_page::initialise(CFont* listFont) {
    setTexts();
    fillLists();
    prepareUserList(listFont);
    load();
    page_.UpdateData(FALSE);
    if (family_ == system_family::zel) {
        recordTimeLimitInterlock();
        overwriteRule();
    } else {
        recordTimeLimitInterlock();
    }
    applyVisibility();
}

void system_page::applyVisibility() {
    const int c = company();
    const int timeFrame = frameOf(IDC_RECORD_TIME_LIMIT);
    if (family_ == system_family::vkd) {
        show({IDC_DEFAULT_SERVER}, c != COMPANY_65);
        defaultServerRule();
        show({IDC_AUTHORITY, IDC_FW_UPGRADE, IDC_FTP, IDC_DELETE_DATA, IDC_DELETE_DATA_FRAME}, false);
        show({timeFrame, IDC_RECORD_TIME_LIMIT}, c == COMPANY_65);
        // A stored overwrite byte of 100 hides the list with its frame. The list has no such
        // entry, so nothing is selected and save leaves the 100 in place.
        const bool overwriteShown = !hasRecord() || record_.u8(fields_.overwrite.offset) != 100;
        show({IDC_OVERWRITE, frameOf(IDC_OVERWRITE)}, overwriteShown);
        return;
    }
    if (version_ >= 10) {
        // The rule runs even for the three companies whose box is hidden right afterwards, so
        // their mail fields still follow the stored setting.
        show({IDC_DEFAULT_SERVER}, true);
        defaultServerRule();
        if (in(c, {62, 65, 46}))
            show({IDC_DEFAULT_SERVER}, false);
    } else {
        show({IDC_DEFAULT_SERVER}, false);
    }
    // These buttons need both a version and a listed company. For the upgrade and FTP buttons,
    // flags_.f6 is enough by itself.
    show({IDC_AUTHORITY}, version_ >= 10 && in(c, {32, 29, 56, 1056, 1031, 51, 76}));
    show({IDC_FW_UPGRADE}, (version_ >= 12 && in(c, {33, 233, 32, 0, 126, 56, 76})) || flags_.f6);
    show({IDC_FTP}, (version_ >= 13 && in(c, {33, 233, 0, 126, 231})) || flags_.f6);
    show({IDC_RECORD_TIME_LIMIT, timeFrame}, c != COMPANY_WITHOUT_TIME_LIMIT);
}

void system_page::exchange(CDataExchange* pDX) {
    // What the exchange puts into the controls is no typing: no checks, no change notices.
    struct guard {
        // A failed check leaves the exchange by an exception, so the flag is put back in a
        // destructor. It returns to its former value rather than to false, which keeps an outer
        // loading phase intact.
        bool& flag;
        bool was;
        ~guard() { flag = was; }
    } loadingGuard{loading_, loading_};
    if (!pDX->m_bSaveAndValidate)
        loading_ = true;
    static constexpr int displayIds[7] = {1051, 1052, 1053, 1054, 1055, 1056, 1057};
    for (int i = 0; i < 7; ++i)
        DDX_Text(pDX, displayIds[i], display_[i]);
    // The ZEL and VKB edits hold 31, 63 and 63 characters; only a text the operator changed is judged.
    const mail_shown& shown = mailShown_.shown();
    const struct {
        int id;
        CString& value;
        const CString& shown;
        int chars;
    } mail[] = {{IDC_MAIL_PASSWORD, mailPassword_, shown.password, 31},
                {IDC_SERVER, mailServer_, shown.server, 63},
                {IDC_MAIL_USER, mailUser_, shown.user, 63}};
    // DDV_MaxChars applies to the control handled last, so it has to follow its DDX_Text directly.
    // On the way to the screen it sets the edit's typing limit. On the way back an unchanged text
    // is skipped, so a stored one that is too long does not block the page. vkd gets its limits in
    // defaultServerRule instead.
    for (const auto& m : mail) {
        DDX_Text(pDX, m.id, m.value);
        if (family_ != system_family::vkd && (!pDX->m_bSaveAndValidate || m.value.str() != m.shown.str()))
            DDV_MaxChars(pDX, m.value, m.chars);
    }
    // A list without a selection yields -1 here, which save takes as a sign to leave the byte
    // alone.
    DDX_CBIndex(pDX, IDC_OVERWRITE, overwrite_);
    DDX_CBIndex(pDX, IDC_NETWORK_SPEED, networkSpeed_);
    DDX_CBIndex(pDX, IDC_SECURITY, security_);
    DDX_CBIndex(pDX, IDC_RECORD_TIME_LIMIT, recordTimeLimit_);
    if (family_ != system_family::vkd)
        DDX_CBIndex(pDX, IDC_DISK_MODE, diskMode_);
    DDX_Text(pDX, IDC_PORT, port_);
    DDX_Check(pDX, IDC_DEFAULT_SERVER, defaultServer_);
}

// Without a record the members keep their values and only the user list is emptied.
void system_page::load() {
    if (!hasRecord()) {
        fillUserList();
        return;
    }
    const setup::record_view& r = record_;
    const system_fields& f = fields_;
    display_[0] = r.text(f.firmware.offset, f.firmware.size);
    display_[1] = r.text(f.hardware.offset, f.hardware.size);
    const int video = signed_byte(r, f.videoSystem.offset);
    // zel counts any value but 0 as PAL, the other families only 1. A stored 2 therefore shows as
    // PAL on zel and as NTSC on vkb.
    const bool pal = family_ == system_family::zel ? video != 0 : video == 1;
    display_[2] = text_of(pal ? TEXT_PAL : TEXT_NTSC);
    const int capacity = r.s32(f.capacity.offset);
    display_[3] = decimal(capacity);
    if (family_ == system_family::vkd && company() == COMPANY_65)
        display_[3] += u" GB";
    // The width of the disk count depends on the layout: one signed byte, or else a signed 16-bit
    // little-endian number.
    const int disks = f.disks.size == 1 ? signed_byte(r, f.disks.offset)
                                        : static_cast<std::int16_t>(r.le16(f.disks.offset));
    display_[4] = decimal(disks);
    display_[5] = ip_text(r, f.ip.offset);
    display_[6] = mac_text(r, f.mac.offset);
    overwrite_ = r.u8(f.overwrite.offset);
    networkSpeed_ = r.u8(f.networkSpeed.offset);
    security_ = signed_byte(r, f.security.offset);
    mailPassword_ = r.text(f.mailPassword.offset, f.mailPassword.size);
    port_ = r.s32(f.port.offset);
    mailServer_ = r.text(f.mailServer.offset, f.mailServer.size);
    mailUser_ = r.text(f.mailUser.offset, f.mailUser.size);
    recordTimeLimit_ = r.u8(f.recordTimeLimit.offset);
    if (family_ != system_family::vkd)
        diskMode_ = signed_byte(r, f.diskMode.offset);
    // Every value but 1 shows as an unchecked box. save makes up for this by writing the byte only
    // when the box was changed.
    defaultServer_ = signed_byte(r, f.defaultServer.offset) == 1 ? 1 : 0;
    // Has to come after the mail members are filled: exchange and save compare against this
    // snapshot to tell an edited value from an untouched one.
    mailShown_.take(shownMail());
    // The delete data choice has no member. It lives in the control itself, so save asks the
    // control for it, and its list must be filled before load runs.
    if (family_ == system_family::vkd)
        page_.SendDlgItemMessage(IDC_DELETE_DATA, CB_SETCURSEL, r.u8(f.deleteData.offset));
    fillUserList();
}

// Writes what the members hold, so an exchange from the controls has to run first for the last
// edits to be included. On vkd the window must still exist as well, because the delete data list
// is read directly.
void system_page::save() {
    if (!hasRecord())
        return;
    setup::record_view& r = record_;
    const system_fields& f = fields_;
    // A list without a selection keeps the byte it could not show.
    const auto put = [&](const setup::layout_block& b, int index) {
        // A block of size 0 is a field this layout does not have.
        if (index >= 0 && b.size != 0)
            r.set_u8(b.offset, static_cast<std::uint8_t>(index));
    };
    put(f.overwrite, overwrite_);
    put(f.networkSpeed, networkSpeed_);
    put(f.security, security_);
    put(f.recordTimeLimit, recordTimeLimit_);
    if (family_ != system_family::vkd)
        put(f.diskMode, diskMode_);
    mailShown_.save([&](const mail_shown& was) {
        // A port the operator left as it was stays as the recorder gave it.
        if (port_ != was.port) {
            // The clamp works on a copy, so the member keeps the number as typed while the record
            // gets one within 0 to 65535.
            int port = port_;
            ClampInt(&port, 0, PORT_MAX);
            r.set_le32(f.port.offset, static_cast<std::uint32_t>(port));
        }
        // A text the operator left as it was stays byte for byte.
        const auto text = [&](const setup::layout_block& b, const CString& value, const CString& shown) {
            if (value.str() != shown.str())
                r.set_text(b.offset, b.size, value);
        };
        text(f.mailPassword, mailPassword_, was.password);
        text(f.mailServer, mailServer_, was.server);
        text(f.mailUser, mailUser_, was.user);
        // Comparing with the snapshot keeps odd bytes: a stored 5 shows as unchecked and remains 5
        // until the operator changes the box.
        if (defaultServer_ != was.defaultServer)
            r.set_u8(f.defaultServer.offset, static_cast<std::uint8_t>(defaultServer_));
        return shownMail();
    });
    if (family_ == system_family::vkd)
        put(f.deleteData, static_cast<int>(page_.SendDlgItemMessage(IDC_DELETE_DATA, CB_GETCURSEL)));
}

// Rebuilds the list from the record. Rows are added in slot order without gaps, so a row number is
// also a slot number; command, editUser and removeUser depend on that, and sorting the list would
// break them.
void system_page::fillUserList() {
    if (list_.m_hWnd == nullptr)
        return;
    list_.DeleteAllItems();
    if (!hasRecord())
        return;
    const system_fields& f = fields_;
    static constexpr const char16_t* groups[] = {u"USER", u"MANAGER", u"ADMIN"};
    int rows = 0;
    for (std::size_t i = 0; i < slotCount(); ++i) {
        const std::size_t id = record_.at(f.userId, i);
        // An id that starts with a zero byte ends the table, even if later slots still hold data.
        if (record_.u8(id) == 0)
            break;
        const int row = list_.InsertItem(rows, record_.text(id, f.userId.size));
        const int group = record_.u8(record_.at(f.userGroup, i));
        // Groups 0 to 2 have names. Any other value is shown as its number, so a stored 7 reads as
        // 7 and does not index past the array.
        list_.SetItemText(row, 1, group <= 2 ? CString(groups[group]) : decimal(group));
        list_.SetItemText(row, 2, record_.text(record_.at(f.userEmail, i), f.userEmail.size));
        const bool notify = record_.u8(record_.at(f.userNotification, i)) != 0;
        list_.SetItemText(row, 3, text_of(notify ? TEXT_NOTIFY_ON : TEXT_NOTIFY_OFF));
        ++rows;
    }
    // With addLimit at 7, six rows leave Add enabled and seven disable it.
    enable({IDC_ADD}, static_cast<std::size_t>(rows) < addLimit());
}

// Returns -1 when there is no list or no selection; editUser and removeUser both turn that away.
int system_page::selectedRow() const {
    return list_.m_hWnd == nullptr ? -1 : list_.GetNextItem(-1, LVNI_SELECTED);
}

// Only zel tells its owner. SendMessage returns after the owner has dealt with the notice, so its
// handler runs in the middle of whatever called this.
void system_page::changed() {
    if (family_ == system_family::zel && owner_ != nullptr && page_.m_hWnd != nullptr)
        owner_->SendMessage(WM_SETUP_PAGE_CHANGED, reinterpret_cast<WPARAM>(page_.m_hWnd), 0);
}

// The account dialog works on an AccountEntry, so a slot of another size is refused before its
// bytes are handed over. A cancelled dialog returns false without getAccountZEL being called.
bool system_page::editShared(std::span<std::uint8_t> slot, bool add) {
    if (slot.size() != sizeof(AccountEntry))
        return false;
    zuRSetupAccountDlg dlg;
    if (firmwareText_ != nullptr)
        dlg.setFirmwareText(firmwareText_);
    dlg.setModel(model_);
    dlg.setAccountZEL(slot.data(), add ? 1 : 0);
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.getAccountZEL(slot.data());
    return true;
}

// Edits one slot in place. For Add the slot is the number of listed users, which is the first free
// one. The loop ends when the editor is cancelled, which leaves the slot as it was, or when the
// new id is unique.
void system_page::editUser(int slot, bool add) {
    if (!hasRecord() || slot < 0 || static_cast<std::size_t>(slot) >= slotCount())
        return;
    // vkb and zel fall back to the shared account dialog. vkd has no fallback, so without an
    // editor set from outside nothing opens. The lambda holds this, so the object must stay where
    // it is afterwards.
    if (!editor_ && family_ != system_family::vkd)
        editor_ = [this](std::span<std::uint8_t> s, bool a) { return editShared(s, a); };
    if (!editor_)
        return;
    const system_fields& f = fields_;
    std::span<std::uint8_t> bytes = record_.bytes(record_.at(f.users, static_cast<std::size_t>(slot)), f.users.size);
    if (bytes.empty())
        return;
    const std::vector<std::uint8_t> before(bytes.begin(), bytes.end());
    for (;;) {
        // Each round starts from the old contents, so an entry refused as a duplicate is not
        // carried into the next one. The editor sees only this copy, and the record changes after
        // it returns true.
        std::vector<std::uint8_t> copy = before;
        if (!editor_(copy, add))
            return;
        std::copy(copy.begin(), copy.end(), bytes.begin());
        const std::string id = record_.text_bytes(record_.at(f.userId, static_cast<std::size_t>(slot)), f.userId.size);
        // Only the users the table holds with the edit in it count: it ends at the first slot without
        // an id, and a stale id behind that end is no user.
        bool duplicate = false;
        // With three users and a new one in slot 3, slots 0 to 2 are compared, slot 3 is passed
        // over as the edited one, and the scan stops at the first empty slot after it.
        for (std::size_t other = 0; other < slotCount() && !duplicate; ++other) {
            const std::size_t at = record_.at(f.userId, other);
            if (record_.u8(at) == 0)
                break;
            if (other != static_cast<std::size_t>(slot) && record_.text_bytes(at, f.userId.size) == id)
                duplicate = true;
        }
        if (!duplicate)
            break;
        // The slot goes back to what it held before the editor opened, and the editor opens again.
        std::copy(before.begin(), before.end(), bytes.begin());
        page_.MessageBox(text_of(TEXT_DUPLICATE_USER), text_of(TEXT_WARNING), MB_OK);
    }
    fillUserList();
    changed();
}

// Removes the selected user by moving the later slots down one place, since a gap would end the
// table early. With 8 slots and row 5, slots 6 and 7 become 5 and 6. Row 0 is refused along with
// -1, so the first user cannot be removed.
void system_page::removeUser() {
    const int row = selectedRow();
    if (!hasRecord() || row <= 0)
        return;
    const system_fields& f = fields_;
    const std::size_t n = slotCount();
    if (static_cast<std::size_t>(row) >= n)
        return;
    std::span<std::uint8_t> table = record_.bytes(f.users.offset, f.users.stride * (n - 1) + f.users.size);
    if (table.empty())
        return;
    const std::size_t stride = f.users.stride;
    std::memmove(table.data() + stride * static_cast<std::size_t>(row),
                 table.data() + stride * static_cast<std::size_t>(row + 1),
                 stride * (n - 1 - static_cast<std::size_t>(row)));
    // After the shift the last slot still holds its old contents, which would list that user twice
    // in a full table, so it is zeroed.
    std::span<std::uint8_t> last = table.subspan(stride * (n - 1), f.users.size);
    std::fill(last.begin(), last.end(), 0);
    if (family_ == system_family::vkd) {
        // An emptied VKD slot reads as a MANAGER with its mark set, as the recorder's own do.
        record_.set_u8(record_.at(f.userRemoved, n - 1), 1);
        record_.set_u8(record_.at(f.userGroup, n - 1), 1);
    }
    fillUserList();
    changed();
}

// A layout with a managerRights size of 0 has no rights to edit. Both bytes are written together
// after OK, and a cancelled dialog changes neither.
void system_page::authority() {
    if (!hasRecord() || fields_.managerRights.size == 0)
        return;
    zuRSetupAuthorityDlg dlg(record_.u8(fields_.managerRights.offset), record_.u8(fields_.userRights.offset),
                             &page_);
    if (dlg.DoModal() != IDOK)
        return;
    record_.set_u8(fields_.managerRights.offset, dlg.getManagerRights());
    record_.set_u8(fields_.userRights.offset, dlg.getUserRights());
}

void system_page::ftp() {
    if (fields_.ftp.size != sizeof(FtpBlock))
        return;
    std::span<std::uint8_t> block = record_.bytes(fields_.ftp.offset, fields_.ftp.size);
    if (block.empty())
        return;
    // The dialog is given the address of the block within the record and its result is not looked
    // at, so keeping or dropping the edits is left to the dialog.
    zuRSetupFtpInfoDlg dlg(block.data(), &page_);
    dlg.DoModal();
}

// Posted rather than sent, so this click is finished before the owner starts on the upgrade.
void system_page::fwUpgrade() {
    if (owner_ != nullptr && owner_->m_hWnd != nullptr)
        owner_->PostMessage(WM_SETUP_FW_UPGRADE, 1, 0);
}

// Reads the box itself and not the member, so it is right during a click, before any exchange. The
// fields are only disabled; their texts stay and are still saved.
void system_page::defaultServerRule() {
    const bool useDefault = page_.IsDlgButtonChecked(IDC_DEFAULT_SERVER) == BST_CHECKED;
    enable({IDC_SERVER, IDC_PORT, IDC_MAIL_USER, IDC_SECURITY, IDC_MAIL_PASSWORD}, !useDefault);
    if (family_ == system_family::vkd) {
        // EM_LIMITTEXT bounds what is typed, not a text set by the program. Five characters still
        // allow 99999 as a port, which portChanged brings down to 65535.
        const std::pair<int, int> limits[] = {{IDC_MAIL_PASSWORD, 14}, {IDC_MAIL_USER, 36}, {IDC_SERVER, 36}, {IDC_PORT, 5}};
        for (const auto& [id, chars] : limits)
            page_.SendDlgItemMessage(id, EM_LIMITTEXT, static_cast<WPARAM>(chars));
    }
}

// Index 0 is no limit, and a list without a selection gives -1, which counts as a limit here. On
// vkd a limit turns the overwrite list off and the delete data list on, and without one delete
// data goes back to off. CB_SETCURSEL sends no CBN_SELCHANGE, so these changes do not set off
// further rules.
void system_page::recordTimeLimitInterlock() {
    const int limit = static_cast<int>(page_.SendDlgItemMessage(IDC_RECORD_TIME_LIMIT, CB_GETCURSEL));
    if (family_ == system_family::vkd) {
        enable({IDC_OVERWRITE}, limit == 0);
        enable({IDC_DELETE_DATA}, limit != 0);
        if (limit == 0)
            page_.SendDlgItemMessage(IDC_DELETE_DATA, CB_SETCURSEL, 0);
        return;
    }
    if (limit != 0) {
        // Only a limit the list shows chooses for the operator; a stored one it cannot show keeps the
        // overwrite byte.
        if (limit > 0 && company() == COMPANY_65)
            page_.SendDlgItemMessage(IDC_OVERWRITE, CB_SETCURSEL, 1);
        enable({IDC_OVERWRITE}, false);
    } else {
        enable({IDC_OVERWRITE}, true);
    }
}

// The counterpart of the interlock above: overwrite off locks the time limit, except for company
// 65. Both rules read the controls, so the members may still be behind.
void system_page::overwriteRule() {
    const int overwrite = static_cast<int>(page_.SendDlgItemMessage(IDC_OVERWRITE, CB_GETCURSEL));
    enable({IDC_RECORD_TIME_LIMIT}, overwrite != 0 || company() == COMPANY_65);
    changed();
}

// One character that is not allowed empties the whole edit. Setting the text raises another
// EN_CHANGE, which comes back here, finds the edit empty and stops.
void system_page::checkTyped(int id) {
    CString text;
    page_.GetDlgItemText(id, text);
    if (!text.IsEmpty() && !IsValidPrintableText(text.str()))
        page_.SetDlgItemText(id, u"");
}

// An empty edit gives ok as FALSE and is left alone, so the operator can clear it and type a new
// number. The replacement triggers this once more, and 65535 then passes.
void system_page::portChanged() {
    BOOL ok = FALSE;
    const UINT value = page_.GetDlgItemInt(IDC_PORT, &ok, FALSE);
    if (ok && value > static_cast<UINT>(PORT_MAX))
        page_.SetDlgItemText(IDC_PORT, u"65535");
}

// Settles the port once the operator leaves the edit. On vkd an empty edit or a 0 becomes 1.
void system_page::portLeft() {
    if (family_ == system_family::vkd) {
        BOOL ok = FALSE;
        const UINT value = page_.GetDlgItemInt(IDC_PORT, &ok, FALSE);
        if (!ok || value < 1)
            page_.SetDlgItemText(IDC_PORT, u"1");
        return;
    }
    // The port alone through the data exchange: a text that is no number gets the framework's prompt.
    CDataExchange dx(&page_, TRUE);
    // The exchange fills a local copy, so a text that is refused leaves port_ as it was.
    int port = port_;
    try {
        DDX_Text(&dx, IDC_PORT, port);
    } catch (const CUserException&) {
        return;
    }
    const int typed = port;
    ClampIntZEL(&port, 0, PORT_MAX);
    port_ = port;
    // The edit is rewritten only if the clamp changed the number. loading_ is raised around it,
    // because the EN_CHANGE it causes would otherwise be reported as the operator's edit.
    if (port != typed) {
        loading_ = true;
        page_.SetDlgItemText(IDC_PORT, decimal(port));
        loading_ = false;
    }
}

// Returns true when the notice belongs to this page, even if the family does nothing with it, and
// false for other ids and codes so that the caller can go on.
bool system_page::command(UINT id, UINT code) {
    const bool vkd = family_ == system_family::vkd;
    switch (id) {
        case IDC_ADD:
            if (code == BN_CLICKED && list_.m_hWnd != nullptr &&
                static_cast<std::size_t>(list_.GetItemCount()) < addLimit())
                editUser(list_.GetItemCount(), true);
            return code == BN_CLICKED;
        case IDC_MODIFY:
            if (code == BN_CLICKED)
                editUser(selectedRow(), false);
            return code == BN_CLICKED;
        case IDC_REMOVE:
            if (code == BN_CLICKED)
                removeUser();
            return code == BN_CLICKED;
        case IDC_AUTHORITY:
            // vkd hides this button and the FTP one; the check also stops a command that arrives
            // without a visible button.
            if (code == BN_CLICKED && !vkd)
                authority();
            return code == BN_CLICKED;
        case IDC_FTP:
            if (code == BN_CLICKED && !vkd)
                ftp();
            return code == BN_CLICKED;
        case IDC_FW_UPGRADE:
            if (code == BN_CLICKED)
                fwUpgrade();
            return code == BN_CLICKED;
        case IDC_DEFAULT_SERVER:
            if (code == BN_CLICKED)
                defaultServerRule();
            return code == BN_CLICKED;
        case IDC_RECORD_TIME_LIMIT:
            if (code == CBN_SELCHANGE)
                recordTimeLimitInterlock();
            return code == CBN_SELCHANGE;
        case IDC_OVERWRITE:
            if (code == CBN_SELCHANGE && family_ == system_family::zel)
                overwriteRule();
            return code == CBN_SELCHANGE;
        case IDC_SECURITY:
        case IDC_NETWORK_SPEED:
            if (code == CBN_SELCHANGE && !loading_)
                changed();
            return code == CBN_SELCHANGE;
        case IDC_MAIL_USER:
        case IDC_SERVER:
        case IDC_MAIL_PASSWORD:
        case IDC_PORT:
            // On vkd the text is put right first and reported afterwards, so whoever receives the
            // notice sees the corrected value.
            if (code == EN_CHANGE && !loading_) {
                if (vkd && id == IDC_PORT)
                    portChanged();
                else if (vkd)
                    checkTyped(static_cast<int>(id));
                changed();
            }
            if (code == EN_KILLFOCUS && id == IDC_PORT)
                portLeft();
            return code == EN_CHANGE || code == EN_KILLFOCUS;
        default:
            return false;
    }
}

ui::dialog_template SystemPageTemplate(UINT id, system_family family) {
    constexpr DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
    constexpr DWORD shown = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
    constexpr DWORD edit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    constexpr DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    constexpr DWORD check = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    // Single selection is what lets selectedRow take the first selected row as the only one.
    constexpr DWORD users = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                            LVS_SHOWSELALWAYS;
    const bool vkd = family == system_family::vkd;
    const frame_ids f = frames_of(family);
    // Only vkd restricts the port to digits. The others accept any text and rely on the exchange
    // in portLeft to reject it.
    const DWORD portStyle = vkd ? edit | ES_NUMBER : edit;
    std::vector<ui::dialog_item> items{
        {662, WC_BUTTON, group, 0, u"System Info", 7, 4, 262, 126},
        {668, WC_STATIC, label, 0, u"F/W Version", 15, 19, 90, 8},
        {669, WC_STATIC, label, 0, u"H/W Version", 15, 34, 90, 8},
        {670, WC_STATIC, label, 0, u"Video Signal Type", 15, 49, 90, 8},
        {671, WC_STATIC, label, 0, u"Disk Capacity", 15, 64, 90, 8},
        {672, WC_STATIC, label, 0, u"Number of HDD", 15, 79, 90, 8},
        {673, WC_STATIC, label, 0, u"IP Address", 15, 94, 90, 8},
        {674, WC_STATIC, label, 0, u"MAC Address", 15, 109, 90, 8},
        {1051, WC_EDIT, shown, 0, u"", 110, 17, 150, 12},
        {1052, WC_EDIT, shown, 0, u"", 110, 32, 150, 12},
        {1053, WC_EDIT, shown, 0, u"", 110, 47, 150, 12},
        {1054, WC_EDIT, shown, 0, u"", 110, 62, 150, 12},
        {1055, WC_EDIT, shown, 0, u"", 110, 77, 150, 12},
        {1056, WC_EDIT, shown, 0, u"", 110, 92, 150, 12},
        {1057, WC_EDIT, shown, 0, u"", 110, 107, 150, 12},
        {663, WC_BUTTON, group, 0, vkd ? u"Mail" : u"SMTP", 7, 134, 262, 124},
        {system_page::IDC_DEFAULT_SERVER, WC_BUTTON, check, 0, u"Default server use", 15, 147, 160, 10},
        {system_page::IDC_FTP, WC_BUTTON, button, 0, u"FTP", 200, 145, 60, 14},
        {675, WC_STATIC, label, 0, u"Server", 15, 166, 60, 8},
        {system_page::IDC_SERVER, WC_EDIT, edit, 0, u"", 80, 164, 180, 12},
        {403, WC_STATIC, label, 0, u"Port", 15, 184, 60, 8},
        {system_page::IDC_PORT, WC_EDIT, portStyle, 0, u"", 80, 182, 60, 12},
        {678, WC_STATIC, label, 0, u"Security", 150, 184, 45, 8},
        {system_page::IDC_SECURITY, WC_COMBOBOX, list, 0, u"", 200, 182, 60, 60},
        {f.userLabel, WC_STATIC, label, 0, u"User", 15, 202, 60, 8},
        {system_page::IDC_MAIL_USER, WC_EDIT, edit, 0, u"", 80, 200, 180, 12},
        {405, WC_STATIC, label, 0, u"Password", 15, 220, 60, 8},
        {system_page::IDC_MAIL_PASSWORD, WC_EDIT, edit | ES_PASSWORD, 0, u"", 80, 218, 180, 12},
        {664, WC_BUTTON, group, 0, u"Users", 277, 4, 276, 150},
        {system_page::IDC_USERS, WC_LISTVIEW, users, 0, u"", 285, 17, 260, 110},
        {system_page::IDC_ADD, WC_BUTTON, button, 0, u"Add..", 285, 133, 60, 14},
        {system_page::IDC_MODIFY, WC_BUTTON, button, 0, u"Modify...", 350, 133, 60, 14},
        {system_page::IDC_REMOVE, WC_BUTTON, button, 0, u"Remove", 415, 133, 60, 14},
        {system_page::IDC_AUTHORITY, WC_BUTTON, button, 0, u"Authority", 480, 133, 65, 14},
        {f.network, WC_BUTTON, group, 0, u"Network Speed", 277, 158, 134, 32},
        {system_page::IDC_NETWORK_SPEED, WC_COMBOBOX, list, 0, u"", 285, 171, 118, 100},
        {f.overwrite, WC_BUTTON, group, 0, u"Overwrite", 419, 158, 134, 32},
        {system_page::IDC_OVERWRITE, WC_COMBOBOX, list, 0, u"", 427, 171, 118, 60},
        {f.timeLimit, WC_BUTTON, group, 0, u"Record Time Limit", 277, 194, 134, 32},
        {system_page::IDC_RECORD_TIME_LIMIT, WC_COMBOBOX, list, 0, u"", 285, 207, 118, 120},
        {f.diskMode, WC_BUTTON, group, 0, u"Disk Mode", 419, 194, 134, 32},
        {system_page::IDC_DISK_MODE, WC_COMBOBOX, list, 0, u"", 427, 207, 118, 60},
        {system_page::IDC_FW_UPGRADE, WC_BUTTON, button, 0, u"FW Upgrade", 277, 232, 70, 14},
    };
    // These ids exist on vkd pages alone, which is why load and save touch the delete data list
    // only for that family.
    if (vkd) {
        items.push_back({IDC_DELETE_DATA_FRAME, WC_BUTTON, group, 0, u"Delete Data", 419, 230, 134, 32});
        items.push_back({system_page::IDC_DELETE_DATA, WC_COMBOBOX, list, 0, u"", 427, 243, 118, 60});
    }
    // The controls reach to 553 across and 262 down at most, so both page sizes hold them.
    const short height = family == system_family::zel ? 296 : 362;
    const short width = family == system_family::zel ? 578 : 560;
    return PageTemplate(id, width, height, std::move(items));
}
