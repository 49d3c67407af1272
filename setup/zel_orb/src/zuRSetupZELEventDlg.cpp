/*
 * Builds and runs the event page of the recorder setup, which edits alarm inputs, alarm and buzzer
 * outputs, mail notices, disk checks and PTZ presets straight in a binary device record.
 * OnInitDialog sets the labels, and fillLists then fills the lists and loads the record into the
 * members and controls. applyPage goes the other way, from controls to members to record. m_shown
 * remembers what was last put on screen, so saving can tell an edited field from an untouched one.
 * The record version decides which bytes may be read or written, and the company code decides
 * wording and visibility.
 */
#include "zel_orb/zuRSetupZELEventDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"

#include <initializer_list>

namespace {

using E = event_rows;
using setup::block_named;

constexpr int COMPANY_65 = 65;
constexpr int COMPANY_BACKUP = 28;
// Lowest record version that holds the mail frequency byte; the presets need one version more, so
// a version 10 record has a frequency but no presets.
constexpr int VERSION_FREQUENCY = 10;
constexpr int VERSION_PRESETS = 11;

// The blocks are looked up by name at compile time. Blocks with one entry per row or channel are
// addressed with element(i), single values with offset.
constexpr auto OUT_VLOSS = block_named(ZEL_LAYOUT, "cameras.out_vloss");
constexpr auto BUZ_VLOSS = block_named(ZEL_LAYOUT, "cameras.buzzer_vloss");
constexpr auto MAIL_VLOSS = block_named(ZEL_LAYOUT, "cameras.mail_vloss");
constexpr auto OUT_MOTION = block_named(ZEL_LAYOUT, "cameras.out_motion");
constexpr auto BUZ_MOTION = block_named(ZEL_LAYOUT, "cameras.buzzer_motion");
constexpr auto MAIL_MOTION = block_named(ZEL_LAYOUT, "cameras.mail_motion");
constexpr auto INPUT_OPERATION = block_named(ZEL_LAYOUT, "alarm_inputs.operation");
constexpr auto INPUT_TYPE = block_named(ZEL_LAYOUT, "alarm_inputs.type");
constexpr auto INPUT_OUT = block_named(ZEL_LAYOUT, "alarm_inputs.out");
constexpr auto INPUT_BUZZER = block_named(ZEL_LAYOUT, "alarm_inputs.buzzer");
constexpr auto INPUT_MAIL = block_named(ZEL_LAYOUT, "alarm_inputs.mail");
constexpr auto OUT_DURATION = block_named(ZEL_LAYOUT, "alarm_out.duration");
constexpr auto OUT_TYPE = block_named(ZEL_LAYOUT, "alarm_out.type");
constexpr auto OUT_MODE = block_named(ZEL_LAYOUT, "alarm_out.mode");
constexpr auto OUT_OPERATION = block_named(ZEL_LAYOUT, "alarm_out.operation");
constexpr auto OUT_DISK = block_named(ZEL_LAYOUT, "alarm_out.disk");
constexpr auto BUZ_DURATION = block_named(ZEL_LAYOUT, "buzzer.duration");
constexpr auto BUZ_OPERATION = block_named(ZEL_LAYOUT, "buzzer.operation");
constexpr auto BUZ_MODE = block_named(ZEL_LAYOUT, "buzzer.mode");
constexpr auto BUZ_REMOTE = block_named(ZEL_LAYOUT, "buzzer.remote");
constexpr auto BUZ_KEYPAD = block_named(ZEL_LAYOUT, "buzzer.keypad");
constexpr auto BUZ_DISK = block_named(ZEL_LAYOUT, "buzzer.disk");
constexpr auto CHECK_INTERVAL = block_named(ZEL_LAYOUT, "check_interval");
constexpr auto TEMPERATURE = block_named(ZEL_LAYOUT, "temperature");
constexpr auto SMART_ALARM = block_named(ZEL_LAYOUT, "smart_alarm");
constexpr auto MAIL_HDD = block_named(ZEL_LAYOUT, "mail.hdd");
constexpr auto MAIL_NOTIFICATION = block_named(ZEL_LAYOUT, "mail.notification");
constexpr auto FREQUENCY = block_named(ZEL_LAYOUT, "mail.frequency");
constexpr auto PRESET_OPERATION = block_named(ZEL_LAYOUT, "ptz_presets.operation");
constexpr auto PRESETS = block_named(ZEL_LAYOUT, "ptz_presets");

constexpr DWORD group_box = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD label = WS_VISIBLE | SS_LEFT;
constexpr DWORD centred = WS_VISIBLE | SS_CENTER;
// A drop-down list lets the operator pick but not type, so a field is always an index into its
// list, or -1 when nothing is selected.
constexpr DWORD list = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// The fixed items come first, then the four input rows, the three action groups and the preset
// group. The preset group is part of the template for every device; fillLists decides later
// whether it is shown.
ui::dialog_template event_template() {
    // The texts here are defaults: OnInitDialog replaces them for the ids in its table, while
    // items with id -1 keep what is written here. The Drive ID and Temperature items lack
    // WS_VISIBLE and start hidden, but their controls exist, so DoDataExchange can still reach
    // them.
    std::vector<ui::dialog_item> items{
        {434, WC_BUTTON, group_box, 0, u"Alarm In", 7, 7, 150, 92},
        {435, WC_STATIC, centred, 0, u"Alarm", 12, 18, 28, 9},
        {439, WC_STATIC, centred, 0, u"Operation", 44, 18, 54, 9},
        {136, WC_STATIC, centred, 0, u"Type", 100, 18, 52, 9},
        {608, WC_BUTTON, group_box, 0, u"HDD Event", 162, 7, 140, 92},
        {609, WC_STATIC, label, 0, u"Smart Alarm", 168, 22, 60, 9},
        {zuRSetupZELEventDlg::IDC_SMART_ALARM, WC_COMBOBOX, list, 0, u"", 230, 20, 66, 60},
        {440, WC_STATIC, label, 0, u"Check Interval", 168, 39, 60, 9},
        {E::IDC_CHECK_INTERVAL, WC_COMBOBOX, list, 0, u"", 230, 37, 66, 120},
        {-1, WC_STATIC, SS_LEFT, 0, u"Drive ID", 168, 56, 60, 9},
        {zuRSetupZELEventDlg::IDC_DRIVE, WC_COMBOBOX, (list & ~WS_VISIBLE) | WS_DISABLED, 0, u"", 230, 54, 66,
         60},
        {-1, WC_STATIC, SS_LEFT, 0, u"Temperature", 168, 73, 60, 9},
        {zuRSetupZELEventDlg::IDC_TEMPERATURE, WC_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, u"", 230,
         71, 40, 12},
        {441, WC_BUTTON, group_box, 0, u"Alarm Out", 7, 102, 140, 164},
        {139, WC_BUTTON, group_box, 0, u"Buzzer Out", 150, 102, 140, 164},
        {140, WC_BUTTON, group_box, 0, u"E-mail Notification", 293, 102, 140, 164},
        {346, WC_EDIT, WS_BORDER, 0, u"", 300, 250, 20, 12},
    };
    static const WCHAR* const numbers[E::ROWS] = {u"1", u"2", u"3", u"4"};
    for (int k = 0; k < E::ROWS; ++k) {
        // Rows are 16 units apart, so row 0 sits at y 30 and row 3 at 78. The number is set 2
        // units lower to line up with the text inside the lists.
        const short y = short(30 + 16 * k);
        items.push_back({-1, WC_STATIC, centred, 0, numbers[k], 12, short(y + 2), 28, 9});
        items.push_back({E::IDC_INPUT_OPERATION + k, WC_COMBOBOX, list, 0, u"", 44, y, 54, 60});
        // The operation lists have consecutive ids, but the type lists take theirs from a table,
        // so k must not simply be added to the first type id.
        items.push_back({E::IDC_INPUT_TYPE[k], WC_COMBOBOX, list, 0, u"", 100, y, 52, 60});
    }
    // The position has to follow the group box declared above: x is the same 7, and 114 lies 12
    // units below the top edge at 102. The buzzer and mail groups pair up in the same way at 150
    // and 293.
    AddEventActions(items, 7, 114, {436, 442, 622}, {E::IDC_OUT_ALARM, E::IDC_OUT_VLOSS, E::IDC_OUT_MOTION},
                    {{450, u"Disk Event", E::IDC_OUT_HDD},
                     {445, u"Operation", E::IDC_OUT_OPERATION},
                     {446, u"Mode", E::IDC_OUT_MODE},
                     {625, u"Type", E::IDC_OUT_TYPE},
                     {448, u"Duration", E::IDC_OUT_DURATION}});
    AddEventActions(items, 150, 114, {437, 443, 137}, {E::IDC_BUZ_ALARM, E::IDC_BUZ_VLOSS, E::IDC_BUZ_MOTION},
                    {{433, u"Operation", E::IDC_BUZ_OPERATION},
                     {449, u"Duration", E::IDC_BUZ_DURATION},
                     {447, u"Mode", E::IDC_BUZ_MODE},
                     {451, u"Disk Event", E::IDC_BUZ_HDD},
                     {661, u"Key Pad", zuRSetupZELEventDlg::IDC_KEYPAD},
                     {371, u"Remote Ctrl", zuRSetupZELEventDlg::IDC_REMOTE}});
    AddEventActions(items, 293, 114, {438, 444, 638},
                    {E::IDC_MAIL_ALARM, E::IDC_MAIL_VLOSS, E::IDC_MAIL_MOTION},
                    {{452, u"HDD Event", zuRSetupZELEventDlg::IDC_MAIL_HDD},
                     {138, u"Notification", zuRSetupZELEventDlg::IDC_MAIL_NOTIFICATION},
                     {372, u"", zuRSetupZELEventDlg::IDC_FREQUENCY}});
    static const WCHAR* const preset_numbers[E::ROWS] = {u"01", u"02", u"03", u"04"};
    // This group stands to the right of the mail box, which ends at 293 + 140 = 433.
    AddPresetGroup(items, 436, 7, 259, {612, 616, {453, 454, 573}, 455, 572}, preset_numbers);
    return PageTemplate(IDD_ZEL_EVENT, 580, 269, std::move(items));
}

// Registered during static initialisation, so the template is known before a dialog with this id
// is created.
const ui::dialog_template_registration zel_event_template{event_template()};

CString text(int id) {
    return theSetupApp().GetText(id);
}

std::vector<CString> texts(std::initializer_list<int> ids) {
    return E::texts(ids);
}

int company() {
    return theSetupApp().companyCode;
}

// True for two company codes, and then only if the text table has an entry for the id. An empty
// text makes the caller fall back to the common wording instead of showing a blank label.
bool labels_400xx(int id) {
    return (company() == 48 || company() == 1048) && !text(id).IsEmpty();
}

// Reads a byte as signed, so 0xFF becomes -1, which a list shows as no selection, rather than 255.
std::int8_t signed_byte(setup::record_view r, std::size_t at) {
    return static_cast<std::int8_t>(r.u8(at));
}

void store_byte(setup::record_view r, std::size_t at, int index) {
    E::storeIndexByte(r, at, index);
}

} // namespace

// Most edits go to OnFieldChange through id ranges, so a control that is renumbered out of its
// range stops reporting changes. The PTZ channel list has its own handler because choosing a
// channel swaps the presets on screen.
BEGIN_MESSAGE_MAP(zuRSetupZELEventDlg, zuRSetupZELBaseDlg)
ON_CONTROL_RANGE(BN_CLICKED, E::IDC_OUT_ALARM, E::IDC_MAIL_MOTION + 3, &zuRSetupZELEventDlg::OnFieldChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, E::IDC_INPUT_OPERATION, E::IDC_INPUT_OPERATION + 3,
                 &zuRSetupZELEventDlg::OnFieldChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, 1098, 1104, &zuRSetupZELEventDlg::OnFieldChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, E::IDC_OUT_OPERATION, E::IDC_OUT_DURATION,
                 &zuRSetupZELEventDlg::OnFieldChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, E::IDC_BUZ_OPERATION, zuRSetupZELEventDlg::IDC_SMART_ALARM,
                 &zuRSetupZELEventDlg::OnFieldChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, E::IDC_OUT_HDD, E::IDC_OUT_HDD, &zuRSetupZELEventDlg::OnFieldChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, E::IDC_CHECK_INTERVAL, E::IDC_CHECK_INTERVAL,
                 &zuRSetupZELEventDlg::OnFieldChange)
ON_CONTROL_RANGE(EN_CHANGE, zuRSetupZELEventDlg::IDC_TEMPERATURE, zuRSetupZELEventDlg::IDC_TEMPERATURE,
                 &zuRSetupZELEventDlg::OnFieldChange)
ON_EN_KILLFOCUS(zuRSetupZELEventDlg::IDC_TEMPERATURE, &zuRSetupZELEventDlg::OnTemperatureKillFocus)
ON_CBN_KILLFOCUS(E::IDC_CHECK_INTERVAL, &zuRSetupZELEventDlg::OnCheckIntervalKillFocus)
ON_CBN_SELCHANGE(E::IDC_PTZ_CHANNEL, &zuRSetupZELEventDlg::OnPresetChannelChange)
ON_CBN_SELCHANGE(E::IDC_PTZ_OPERATION, &zuRSetupZELEventDlg::OnNothing)
END_MESSAGE_MAP()

zuRSetupZELEventDlg::zuRSetupZELEventDlg() : zuRSetupZELBaseDlg(IDD_ZEL_EVENT) {}

// Guards each access to the frequency byte: version 9 records do not have it, version 10 records
// do.
bool zuRSetupZELEventDlg::frequencyStored() const {
    return m_version >= VERSION_FREQUENCY;
}

// Guards each access to the preset block. It looks at the version alone, so presets are loaded and
// saved even where the group is hidden.
bool zuRSetupZELEventDlg::presetsStored() const {
    return m_version >= VERSION_PRESETS;
}

// Moves values between controls and members in either direction. The frequency list is left out:
// loadFromRecord and saveToRecord reach it through the control itself, behind frequencyStored.
void zuRSetupZELEventDlg::DoDataExchange(CDataExchange* pDX) {
    m_rows.exchange(pDX);
    DDX_CBIndex(pDX, IDC_KEYPAD, m_keypad);
    DDX_CBIndex(pDX, IDC_REMOTE, m_remote);
    DDX_CBIndex(pDX, IDC_MAIL_HDD, m_mailHdd);
    DDX_CBIndex(pDX, IDC_MAIL_NOTIFICATION, m_mailNotification);
    DDX_CBIndex(pDX, IDC_DRIVE, m_drive);
    DDX_CBIndex(pDX, IDC_SMART_ALARM, m_smartAlarm);
    DDX_CBIndex(pDX, E::IDC_CHECK_INTERVAL, m_checkInterval);
    DDX_Text(pDX, IDC_TEMPERATURE, m_temperature);
}

// The base call comes first because it creates the state the later calls need, and the special
// wording comes last so that it overwrites the common labels.
BOOL zuRSetupZELEventDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Pairs of control id and text id. Groups share texts: 10095 heads the first column in the
    // three action groups and in the preset group.
    const int by_id[][2] = {
        {434, 20002}, {439, 10099}, {136, 10100}, {608, 20000}, {609, 20025}, {440, 20026}, {441, 20027},
        {436, 10095}, {442, 10101}, {622, 10102}, {450, 20501}, {445, 10099}, {446, 10104}, {625, 10100},
        {448, 10105}, {139, 20028}, {437, 10095}, {443, 10101}, {137, 10102}, {433, 10099}, {449, 10105},
        {451, 20501}, {447, 10104}, {661, 10066}, {371, 20001}, {140, 20029}, {438, 10095}, {444, 10101},
        {638, 10102}, {452, 20501}, {138, 10096}, {372, 10197}, {612, 20409}, {616, 10155}, {453, 10095},
        {454, 10101}, {573, 10102}, {455, 10104}, {572, 10103}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, text(textId));
    if (company() == COMPANY_65)
        SetDlgItemText(435, u"CH");
    else
        SetDlgItemText(435, text(10095));
    fillLists();
    // One text, 40002, decides for the whole table; the others are not tested one by one. Control
    // 439, for example, first gets text 10099 and then 40005.
    if (labels_400xx(40002)) {
        const int overrides[][2] = {{434, 40002}, {435, 40004}, {436, 40004}, {437, 40004}, {438, 40004},
                                    {439, 40005}, {440, 40008}, {441, 40009}, {442, 40010}, {443, 40010},
                                    {444, 40010}, {445, 40011}, {433, 40011}, {446, 40012}, {448, 40015},
                                    {449, 40015}, {450, 40016}, {451, 40016}, {452, 40016}};
        for (const auto& [id, textId] : overrides)
            SetDlgItemText(id, text(textId));
    }
    return TRUE;
}

// Lists are filled before the record is loaded, since an index can only be selected once its entry
// exists. The position of an entry is the value kept in the record, so reordering a list changes
// the meaning of stored settings.
void zuRSetupZELEventDlg::fillLists() {
    // Mind the order in the special wording: index 0 shows 40007 and index 1 shows 40006. The
    // stored index is the same for both wordings.
    const std::vector<CString> operations =
        labels_400xx(40006) ? texts({40007, 40006}) : texts({10061, 10062});
    for (int id : {332, 333, 334, 335, E::IDC_PTZ_OPERATION})
        FillComboFromStrings(this, id, operations);
    for (int id : E::IDC_INPUT_TYPE)
        FillComboFromStrings(this, id, texts({20060, 20061}));
    for (int id : {IDC_DRIVE, E::IDC_PTZ_CHANNEL})
        FillComboFromStrings(this, id, {u"1", u"2", u"3", u"4"});
    for (int id : {IDC_SMART_ALARM, E::IDC_OUT_HDD, E::IDC_OUT_OPERATION, E::IDC_BUZ_OPERATION,
                   E::IDC_BUZ_HDD, IDC_KEYPAD, IDC_REMOTE, IDC_MAIL_HDD, IDC_MAIL_NOTIFICATION})
        FillComboFromStrings(this, id, texts({10195, 10196}));
    FillComboFromStrings(this, E::IDC_CHECK_INTERVAL, E::checkIntervalTexts());
    FillComboFromStrings(this, E::IDC_OUT_MODE,
                         labels_400xx(40013) ? texts({40013, 40014}) : texts({10038, 10039}));
    FillComboFromStrings(this, E::IDC_OUT_TYPE,
                         company() == COMPANY_65 ? texts({20060, 20061}) : texts({10042, 10043}));
    for (int id : {E::IDC_OUT_DURATION, E::IDC_BUZ_DURATION})
        FillComboFromStrings(this, id, E::durationTexts());
    FillComboFromStrings(this, E::IDC_BUZ_MODE, texts({10038, 10039}));
    // Entries run from 0 to 30, so the index equals the number shown and is what goes into the
    // record byte.
    for (int n = 0; n <= 30; ++n) {
        const CString item = theSetupApp().FormatText(20591, n);
        SendDlgItemMessage(IDC_FREQUENCY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.GetString()));
    }
    E::fillPresetNumbers(this);
    // Shown only where its byte is stored, and not for company 28.
    E::showAll(this, {372, IDC_FREQUENCY}, frequencyStored() && company() != COMPANY_BACKUP);
    // Only the display changes for these companies; the remote setting is still loaded and saved
    // with the rest.
    if (company() == 33 || company() == 233)
        E::showAll(this, {371, IDC_REMOTE}, false);
    E::showPresetGroup(this, presetsStored() && company() == COMPANY_BACKUP);
    // Picks up the controls' state first, because loadFromRecord does not set every member: the
    // selected PTZ channel comes from the screen and decides which presets are loaded. The last
    // UpdateData then shows the result.
    UpdateData(TRUE);
    loadFromRecord();
    UpdateData(FALSE);
}

// Copies the record into the members and then takes the snapshot that saveToRecord compares with.
// Without a record, members and snapshot stay as they were.
void zuRSetupZELEventDlg::loadFromRecord() {
    setup::record_view r = record();
    if (r.null())
        return;
    for (int k = 0; k < E::ROWS; ++k) {
        const std::size_t i = std::size_t(k);
        m_rows.inputOperation[k] = r.u8(INPUT_OPERATION.element(i));
        m_rows.inputType[k] = r.u8(INPUT_TYPE.element(i));
        // Any non-zero byte ticks the box. A stored 3 and a stored 1 look alike on screen, which
        // is why saving leaves unchanged boxes alone.
        m_rows.outAlarm[k] = r.u8(INPUT_OUT.element(i)) != 0;
        m_rows.buzAlarm[k] = signed_byte(r, INPUT_BUZZER.element(i)) != 0;
        m_rows.mailAlarm[k] = signed_byte(r, INPUT_MAIL.element(i)) != 0;
        m_rows.outVloss[k] = signed_byte(r, OUT_VLOSS.element(i)) != 0;
        m_rows.buzVloss[k] = signed_byte(r, BUZ_VLOSS.element(i)) != 0;
        m_rows.mailVloss[k] = signed_byte(r, MAIL_VLOSS.element(i)) != 0;
        m_rows.outMotion[k] = signed_byte(r, OUT_MOTION.element(i)) != 0;
        m_rows.buzMotion[k] = signed_byte(r, BUZ_MOTION.element(i)) != 0;
        m_rows.mailMotion[k] = signed_byte(r, MAIL_MOTION.element(i)) != 0;
    }
    // The record holds a 32-bit duration while the list needs an index, so the value is converted
    // here and converted back on saving.
    m_rows.alarmOutDuration = ValueToComboIndexZEL(KIND_SECONDS_0_300, r.s32(OUT_DURATION.offset));
    m_rows.alarmOutType = r.u8(OUT_TYPE.offset);
    m_rows.alarmOutMode = r.u8(OUT_MODE.offset);
    m_rows.alarmOutOperation = signed_byte(r, OUT_OPERATION.offset);
    m_rows.buzzerDuration = ValueToComboIndexZEL(KIND_SECONDS_0_300, r.s32(BUZ_DURATION.offset));
    m_rows.buzzerOperation = signed_byte(r, BUZ_OPERATION.offset);
    m_rows.buzzerMode = signed_byte(r, BUZ_MODE.offset);
    m_remote = signed_byte(r, BUZ_REMOTE.offset);
    m_keypad = signed_byte(r, BUZ_KEYPAD.offset);
    // Stored intervals count from 1 and list indexes from 0: a stored 5 selects index 4, and a
    // stored 0 gives -1, no selection.
    m_checkInterval = r.s32(CHECK_INTERVAL.offset) - 1;
    m_temperature = r.s32(TEMPERATURE.offset);
    m_smartAlarm = r.s32(SMART_ALARM.offset);
    m_rows.alarmOutHdd = signed_byte(r, OUT_DISK.offset);
    m_rows.buzzerHdd = signed_byte(r, BUZ_DISK.offset);
    m_mailHdd = signed_byte(r, MAIL_HDD.offset);
    m_mailNotification = signed_byte(r, MAIL_NOTIFICATION.offset);
    // The drive choice is not read from the record, so each load returns it to the first entry.
    m_drive = 0;
    // The byte goes straight to the list because no member holds it. A stored 0xFF is sent as -1
    // and clears the selection.
    if (frequencyStored())
        SendDlgItemMessage(IDC_FREQUENCY, CB_SETCURSEL, static_cast<WPARAM>(signed_byte(r, FREQUENCY.offset)),
                           0);
    if (presetsStored()) {
        m_rows.ptzOperation = r.u8(PRESET_OPERATION.offset);
        loadPresets(m_rows.ptzChannel);
    }
    // Has to come after every member is set; a field filled in later would look like an operator's
    // edit at the next save.
    m_shown.take(shownNow());
}

// Loads the four preset rows of one channel. A channel outside the block, including -1 for no
// selection, leaves the rows unchanged.
void zuRSetupZELEventDlg::loadPresets(int channel) {
    setup::record_view r = record();
    if (channel < 0 || static_cast<std::size_t>(channel) >= PRESETS.count)
        return;
    // Each channel has six runs of four bytes: a switch run and a preset run for alarm, then the
    // same for video loss and motion. The video loss preset of row 2 is therefore at b + 12 + 2 =
    // b + 14.
    const std::size_t b = PRESETS.element(std::size_t(channel));
    for (int k = 0; k < E::ROWS; ++k) {
        const std::size_t j = std::size_t(k);
        m_rows.presetAlarmOn[k] = r.u8(b + j) != 0;
        m_rows.presetAlarm[k] = r.u8(b + 4 + j);
        m_rows.presetVlossOn[k] = r.u8(b + 8 + j) != 0;
        m_rows.presetVloss[k] = r.u8(b + 12 + j);
        m_rows.presetMotionOn[k] = r.u8(b + 16 + j) != 0;
        m_rows.presetMotion[k] = r.u8(b + 20 + j);
    }
}

// Writes the rows on screen to the given channel. The snapshot passed in must show that same
// channel, or the comparison would mix two channels and skip or overwrite switches wrongly.
void zuRSetupZELEventDlg::savePresets(int channel, const event_rows& was) {
    setup::record_view r = record();
    // One operation byte serves all channels, so it is written before the channel is checked.
    store_byte(r, PRESET_OPERATION.offset, m_rows.ptzOperation);
    if (channel < 0 || static_cast<std::size_t>(channel) >= PRESETS.count)
        return;
    const std::size_t b = PRESETS.element(std::size_t(channel));
    for (int k = 0; k < E::ROWS; ++k) {
        const std::size_t j = std::size_t(k);
        // With a stored 3 the box is ticked: left alone, the byte stays 3; cleared, it becomes 0;
        // cleared and ticked again, it also stays 3, because only the end states are compared.
        const auto box = [&](std::size_t at, int now, int before) {
            if (now != before)
                r.set_u8(at, static_cast<std::uint8_t>(now != 0));
        };
        box(b + j, m_rows.presetAlarmOn[k], was.presetAlarmOn[k]);
        store_byte(r, b + 4 + j, m_rows.presetAlarm[k]);
        box(b + 8 + j, m_rows.presetVlossOn[k], was.presetVlossOn[k]);
        store_byte(r, b + 12 + j, m_rows.presetVloss[k]);
        box(b + 16 + j, m_rows.presetMotionOn[k], was.presetMotionOn[k]);
        store_byte(r, b + 20 + j, m_rows.presetMotion[k]);
    }
}

// Writes the members to the record, so the controls must have been read with UpdateData(TRUE)
// beforehand. Without a record nothing happens.
void zuRSetupZELEventDlg::saveToRecord() {
    setup::record_view r = record();
    if (r.null())
        return;
    // The callback gets the earlier snapshot as was and returns the state after writing, including
    // any clamped numbers.
    m_shown.save([&](const event_shown& was) {
        // A box the operator changed is written as 0 or 1; one left alone keeps its byte.
        const auto box = [&](std::size_t at, int now, int before) {
            if (now != before)
                r.set_u8(at, static_cast<std::uint8_t>(now != 0));
        };
        for (int k = 0; k < E::ROWS; ++k) {
            const std::size_t i = std::size_t(k);
            store_byte(r, INPUT_OPERATION.element(i), m_rows.inputOperation[k]);
            store_byte(r, INPUT_TYPE.element(i), m_rows.inputType[k]);
            box(INPUT_OUT.element(i), m_rows.outAlarm[k], was.rows.outAlarm[k]);
            box(INPUT_BUZZER.element(i), m_rows.buzAlarm[k], was.rows.buzAlarm[k]);
            box(INPUT_MAIL.element(i), m_rows.mailAlarm[k], was.rows.mailAlarm[k]);
            box(OUT_VLOSS.element(i), m_rows.outVloss[k], was.rows.outVloss[k]);
            box(BUZ_VLOSS.element(i), m_rows.buzVloss[k], was.rows.buzVloss[k]);
            box(MAIL_VLOSS.element(i), m_rows.mailVloss[k], was.rows.mailVloss[k]);
            box(OUT_MOTION.element(i), m_rows.outMotion[k], was.rows.outMotion[k]);
            box(BUZ_MOTION.element(i), m_rows.buzMotion[k], was.rows.buzMotion[k]);
            box(MAIL_MOTION.element(i), m_rows.mailMotion[k], was.rows.mailMotion[k]);
        }
        // A negative index has no duration to convert, so the stored duration is left as it is.
        if (m_rows.alarmOutDuration >= 0)
            r.set_le32(OUT_DURATION.offset, static_cast<std::uint32_t>(ComboIndexToValueZEL(
                                                KIND_SECONDS_0_300, m_rows.alarmOutDuration)));
        store_byte(r, OUT_TYPE.offset, m_rows.alarmOutType);
        store_byte(r, OUT_MODE.offset, m_rows.alarmOutMode);
        store_byte(r, OUT_OPERATION.offset, m_rows.alarmOutOperation);
        if (m_rows.buzzerDuration >= 0)
            r.set_le32(BUZ_DURATION.offset, static_cast<std::uint32_t>(ComboIndexToValueZEL(
                                                KIND_SECONDS_0_300, m_rows.buzzerDuration)));
        store_byte(r, BUZ_OPERATION.offset, m_rows.buzzerOperation);
        store_byte(r, BUZ_MODE.offset, m_rows.buzzerMode);
        store_byte(r, BUZ_REMOTE.offset, m_remote);
        store_byte(r, BUZ_KEYPAD.offset, m_keypad);
        // Numbers the operator changed are clamped and written; a stored one left alone stays.
        if (m_temperature != was.temperature) {
            ClampIntZEL(&m_temperature, 0, 100);
            r.set_le32(TEMPERATURE.offset, static_cast<std::uint32_t>(m_temperature));
        }
        if (m_checkInterval != was.interval) {
            ClampIntZEL(&m_checkInterval, 0, 23);
            // Undoes the subtraction made on loading: the last index, 23, is stored as 24.
            r.set_le32(CHECK_INTERVAL.offset, static_cast<std::uint32_t>(m_checkInterval + 1));
        }
        if (m_smartAlarm >= 0)
            r.set_le32(SMART_ALARM.offset, static_cast<std::uint32_t>(m_smartAlarm));
        store_byte(r, OUT_DISK.offset, m_rows.alarmOutHdd);
        store_byte(r, BUZ_DISK.offset, m_rows.buzzerHdd);
        store_byte(r, MAIL_HDD.offset, m_mailHdd);
        store_byte(r, MAIL_NOTIFICATION.offset, m_mailNotification);
        if (frequencyStored())
            StoreComboSelection(this, IDC_FREQUENCY, r, FREQUENCY.offset);
        // Shows the clamped numbers. The window test allows a save when the page has no window to
        // update.
        if (::IsWindow(m_hWnd))
            UpdateData(FALSE);
        // Only the channel on screen is left to write; edits to other channels were stored when
        // the operator moved away from them.
        if (presetsStored())
            savePresets(m_rows.ptzChannel, was.rows);
        return shownNow();
    });
}

// The controls must be read first, otherwise the record would receive the values of the last
// exchange.
BOOL zuRSetupZELEventDlg::applyPage() {
    UpdateData(TRUE);
    saveToRecord();
    return TRUE;
}

void zuRSetupZELEventDlg::OnFieldChange(UINT) {
    notifyChanged();
}

// Corrects the number as soon as the field is left, so 130 turns into 100 on screen. The exchange
// covers the whole page, so unsaved edits in other fields are read and written back unchanged.
void zuRSetupZELEventDlg::OnTemperatureKillFocus() {
    UpdateData(TRUE);
    ClampIntZEL(&m_temperature, 0, 100);
    UpdateData(FALSE);
}

// Leaving the list with nothing selected turns -1 into 0, the first entry; 23 is the highest index
// allowed.
void zuRSetupZELEventDlg::OnCheckIntervalKillFocus() {
    UpdateData(TRUE);
    ClampIntZEL(&m_checkInterval, 0, 23);
    UpdateData(FALSE);
}

// Each PTZ channel's presets stay in the record while the operator moves between channels.
void zuRSetupZELEventDlg::OnPresetChannelChange() {
    if (!presetsStored())
        return;
    // Must be read before UpdateData, which overwrites ptzChannel with the newly chosen channel.
    const int previous = m_rows.ptzChannel;
    UpdateData(TRUE);
    const int next = m_rows.ptzChannel;
    // The preset controls still show the old channel's rows at this point, so they are stored
    // under previous before loadPresets replaces them.
    savePresets(previous, m_shown.shown().rows);
    m_rows.ptzOperation = record().u8(PRESET_OPERATION.offset);
    loadPresets(next);
    // Only the preset part of the snapshot moves to the new channel. Taking a full new snapshot
    // would make pending edits elsewhere look unchanged, and saveToRecord would then skip those
    // boxes.
    event_shown shown = m_shown.shown();
    shown.rows.takePresets(m_rows);
    m_shown.take(shown);
    UpdateData(FALSE);
}
