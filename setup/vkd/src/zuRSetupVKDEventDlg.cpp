/*
 * Shows and stores the event settings for four channels at a time, together with settings that
 * hold for the whole page. loadGroup copies record values into m_rows and the lists and takes a
 * baseline in m_shown; saveGroup compares the boxes with that baseline, so bytes behind untouched
 * boxes stay as they were. A switch of group or relay saves under the old choice before it loads
 * the new one, and a switch of PTZ channel does the same for the presets alone. For company 71
 * applyEnabling greys controls by the chosen operation and mode.
 */
#include "vkd/zuRSetupVKDEventDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"
#include "vkd/vkd_record.h"

#include <initializer_list>
#include <tuple>

namespace {

using E = event_rows;
using setup::block_named;

constexpr int COMPANY_SMART_ALARM = 65;
constexpr int COMPANY_ENABLING = 71;
constexpr int MODEL_ONE_GROUP = 23;
constexpr int MODEL_TWO_GROUPS = 27;
constexpr int MODEL_FOUR_GROUPS = 25;
// Position in this array is the group number; the ids themselves are not in order, so a group is
// found by searching here.
constexpr int IDC_GROUP_RADIOS[4] = {254, 255, 240, 241};
constexpr int RELAYS = 32;

constexpr auto INPUT_OPERATION = block_named(VKD_LAYOUT, "alarm_inputs.operation");
constexpr auto INPUT_TYPE = block_named(VKD_LAYOUT, "alarm_inputs.type");
constexpr auto OUT_OPERATION = block_named(VKD_LAYOUT, "alarm_out.operation");
constexpr auto OUT_MODE = block_named(VKD_LAYOUT, "alarm_out.mode");
constexpr auto OUT_DURATION = block_named(VKD_LAYOUT, "alarm_out.duration");
constexpr auto OUT_TYPE = block_named(VKD_LAYOUT, "alarm_out.type");
constexpr auto OUT_HDD = block_named(VKD_LAYOUT, "alarm_out.hdd_relays");
constexpr auto OUT_BY_INPUT = block_named(VKD_LAYOUT, "alarm_out.by_input");
constexpr auto OUT_BY_VLOSS = block_named(VKD_LAYOUT, "alarm_out.by_vloss");
constexpr auto OUT_BY_MOTION = block_named(VKD_LAYOUT, "alarm_out.by_motion");
constexpr auto BUZ_OPERATION = block_named(VKD_LAYOUT, "buzzer.operation");
constexpr auto BUZ_HDD = block_named(VKD_LAYOUT, "buzzer.hdd");
constexpr auto BUZ_MODE = block_named(VKD_LAYOUT, "buzzer.mode");
constexpr auto BUZ_DURATION = block_named(VKD_LAYOUT, "buzzer.duration");
constexpr auto BUZ_BY_INPUT = block_named(VKD_LAYOUT, "buzzer.by_input");
constexpr auto BUZ_BY_VLOSS = block_named(VKD_LAYOUT, "buzzer.by_vloss");
constexpr auto BUZ_BY_MOTION = block_named(VKD_LAYOUT, "buzzer.by_motion");
constexpr auto MAIL_NOTIFICATION = block_named(VKD_LAYOUT, "mail.notification");
constexpr auto MAIL_HDD = block_named(VKD_LAYOUT, "mail.hdd");
constexpr auto MAIL_BOOTING = block_named(VKD_LAYOUT, "mail.booting");
constexpr auto MAIL_BY_INPUT = block_named(VKD_LAYOUT, "mail.by_input");
constexpr auto MAIL_BY_VLOSS = block_named(VKD_LAYOUT, "mail.by_vloss");
constexpr auto MAIL_BY_MOTION = block_named(VKD_LAYOUT, "mail.by_motion");
constexpr auto FREQUENCY = block_named(VKD_LAYOUT, "mail.frequency");
constexpr auto DISK_FULL = block_named(VKD_LAYOUT, "disk_full");
constexpr auto PTZ_OPERATION = block_named(VKD_LAYOUT, "ptz_presets.operation");
constexpr auto PRESETS = block_named(VKD_LAYOUT, "ptz_presets");
constexpr auto SMART_ALARM = block_named(VKD_LAYOUT, "smart_alarm");
constexpr auto CHECK_INTERVAL = block_named(VKD_LAYOUT, "check_interval");
// The six arrays of a PTZ channel's preset block.
constexpr std::size_t PRESET_ALARM_ON = 0, PRESET_ALARM = 16, PRESET_VLOSS_ON = 32, PRESET_VLOSS = 48,
                      PRESET_MOTION_ON = 64, PRESET_MOTION = 80;

const ui::dialog_template_registration event_template{EventPageTemplate(IDD_VKD_EVENT, event_template::vkd)};

CString text(int id) {
    return theSetupApp().GetText(id);
}

std::vector<CString> texts(std::initializer_list<int> ids) {
    return E::texts(ids);
}

bool is_company(int company) {
    return theSetupApp().companyCode == company;
}

// An int32 index field: a list without a selection keeps it.
void store_index(setup::record_view r, std::size_t at, int index) {
    // A negative index means no selection; written as it is, it would store 0xFFFFFFFF.
    if (index >= 0)
        r.set_le32(at, static_cast<std::uint32_t>(index));
}

} // namespace

// Both id ranges are wider than the controls that matter: OnGroup ignores ids that are not group
// radios, and applyEnabling ignores lists it has no case for.
BEGIN_MESSAGE_MAP(zuRSetupVKDEventDlg, family_page_dialog)
ON_CONTROL_RANGE(BN_CLICKED, 240, 255, &zuRSetupVKDEventDlg::OnGroup)
ON_CONTROL_RANGE(CBN_SELCHANGE, 328, 349, &zuRSetupVKDEventDlg::OnEnablingChange)
ON_CBN_SELCHANGE(zuRSetupVKDEventDlg::IDC_RELAY, &zuRSetupVKDEventDlg::OnRelayChange)
ON_CBN_SELCHANGE(E::IDC_PTZ_CHANNEL, &zuRSetupVKDEventDlg::OnPtzChannelChange)
END_MESSAGE_MAP()

zuRSetupVKDEventDlg::zuRSetupVKDEventDlg() : family_page_dialog(IDD_VKD_EVENT) {}

void zuRSetupVKDEventDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setRecord(values.record);
}

// Group 2 starts at channel 8; a number outside 0 .. 3 falls back to channel 0.
int zuRSetupVKDEventDlg::groupFirstChannel(int group) {
    return group >= 0 && group <= 3 ? 4 * group : 0;
}

setup::record_view zuRSetupVKDEventDlg::record() const {
    return setup::record_view(m_record, VKD_RECORD_SIZE);
}

void zuRSetupVKDEventDlg::DoDataExchange(CDataExchange* pDX) {
    m_rows.exchange(pDX);
    DDX_CBIndex(pDX, IDC_MAIL_HDD, m_mailHdd);
    DDX_CBIndex(pDX, IDC_MAIL_NOTIFICATION, m_mailNotification);
}

void zuRSetupVKDEventDlg::setTexts() {
    const bool c65 = is_company(COMPANY_SMART_ALARM);
    const int hdd = c65 ? 20501 : 20000;
    const int by_id[][2] = {
        {603, 20003}, {434, 20002},  {435, 10095},  {439, 10099}, {607, 10100}, {608, 20000}, {6246, 20622},
        {612, 20409}, {616, 10155},  {613, 10095},  {614, 10101}, {615, 10102}, {617, 10099}, {618, 10103},
        {632, 10099}, {447, 10104},  {619, 20027},  {436, 10095}, {621, 10101}, {622, 10102}, {1301, 10205},
        {445, 10099}, {446, 10104},  {625, 10100},  {448, 10105}, {627, hdd},   {628, 20028}, {437, 10095},
        {443, 10101}, {631, 10102},  {449, 10105},  {634, hdd},   {635, 20029}, {438, 10095}, {637, 10101},
        {638, 10102}, {452, hdd},    {640, 10096},  {641, 10197}, {254, 20567}, {255, 20568}, {240, 20569},
        {241, 20570}, {1297, 20598}, {1298, 20599}, {609, 20025}, {440, 20026}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, text(textId));
}

void zuRSetupVKDEventDlg::fillLists() {
    // The order of the texts is the stored value, because loadGroup selects by the number in the
    // record and saveGroup writes the index back.
    for (int id : {332, 333, 334, 335, E::IDC_OUT_OPERATION, E::IDC_BUZ_OPERATION, E::IDC_PTZ_OPERATION})
        FillComboFromStrings(this, id, texts({10195, 10196}));
    for (int id : {1098, 1100, 1102, 1104, E::IDC_OUT_TYPE})
        FillComboFromStrings(this, id, texts({20060, 20061}));
    for (int id : {E::IDC_OUT_HDD, E::IDC_BUZ_HDD, IDC_MAIL_HDD, IDC_MAIL_NOTIFICATION, IDC_BOOTING,
                   IDC_DISK_FULL, IDC_SMART_ALARM})
        FillComboFromStrings(this, id, texts({10040, 10041}));
    for (int id : {E::IDC_OUT_MODE, E::IDC_BUZ_MODE})
        FillComboFromStrings(this, id, texts({10039, 10038}));
    for (int id : {E::IDC_OUT_DURATION, E::IDC_BUZ_DURATION})
        FillComboFromStrings(this, id, E::durationTexts());
    FillComboFromStrings(this, E::IDC_CHECK_INTERVAL, E::checkIntervalTexts());
    std::vector<CString> channels;
    for (int c = 1; c <= 16; ++c) {
        CString n;
        n.Format(u"%d", c);
        channels.push_back(n);
    }
    FillComboFromStrings(this, E::IDC_PTZ_CHANNEL, channels);
    E::fillPresetNumbers(this);
    // The frequency entries: company 65 offers 0 .. 30, the others 10 .. 30.
    std::vector<CString> frequencies;
    // For company 65 the index equals the number shown, so it is stored directly; the others start
    // at 10 with index 0 and go through a conversion table on load and save.
    for (int n = is_company(COMPANY_SMART_ALARM) ? 0 : 10; n <= 30; ++n)
        frequencies.push_back(theSetupApp().FormatText(10199, n));
    FillComboFromStrings(this, IDC_FREQUENCY, frequencies);
}

// The lists must be filled before the record is loaded, since a selection can only be set on an
// entry that exists. The enabling rules come after the load because they read the selections it
// made.
BOOL zuRSetupVKDEventDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    fillLists();
    E::showAll(this, {641, IDC_FREQUENCY}, true);
    E::showAll(this, {625, E::IDC_OUT_TYPE}, is_company(COMPANY_SMART_ALARM));
    const auto addRelay = [this](const CString& n) {
        SendDlgItemMessage(IDC_RELAY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.GetString()));
    };
    if (m_model == MODEL_ONE_GROUP) {
        E::showAll(this, {603, 254, 255, 240, 241}, false);
    } else if (m_model == MODEL_TWO_GROUPS || m_model == MODEL_FOUR_GROUPS) {
        if (m_model == MODEL_TWO_GROUPS)
            E::showAll(this, {240, 241}, false);
        for (int r = 1; r <= (m_model == MODEL_TWO_GROUPS ? 8 : 16); ++r) {
            CString n;
            n.Format(u"%02d", r);
            addRelay(n);
        }
    }
    E::showPresetGroup(this, false);
    addRelay(CString(u"1"));
    SendDlgItemMessage(IDC_RELAY, CB_SETCURSEL, 0, 0);
    GetDlgItem(IDC_RELAY)->EnableWindow(FALSE);
    // Brings the PTZ channel list's state into m_rows, which loadGroup uses to decide whose
    // presets to show.
    UpdateData(TRUE);
    loadGroup(0);
    CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
    m_relay = 0;
    SendDlgItemMessage(IDC_RELAY, CB_SETCURSEL, 0, 0);
    E::setChannelLabels(this, 0);
    if (is_company(COMPANY_ENABLING)) {
        E::showAll(this, {607, 1098, 1100, 1102, 1104}, false);
        for (int list : {E::IDC_OUT_OPERATION, E::IDC_BUZ_OPERATION, IDC_MAIL_NOTIFICATION})
            applyEnabling(list);
    }
    const bool c65 = is_company(COMPANY_SMART_ALARM);
    // Company 65 shows the smart-alarm and check-interval lists where the others show disk-full
    // and booting. The last two are loaded and saved for every company, so their record values are
    // carried through while they are hidden.
    E::showAll(this, {609, IDC_SMART_ALARM, 440, E::IDC_CHECK_INTERVAL}, c65);
    E::showAll(this, {6246, IDC_DISK_FULL, 1298, IDC_BOOTING}, !c65);
    return TRUE;
}

// Fills the rows for channels first to first + 3 and all page-wide settings. The last valid start
// is 12, as 12 + 3 reaches channel 15, the last of 16.
void zuRSetupVKDEventDlg::loadGroup(int first) {
    setup::record_view r = record();
    if (r.null() || first < 0 || first > 12)
        return;
    for (int k = 0; k < E::ROWS; ++k) {
        const std::size_t i = static_cast<std::size_t>(first + k);
        // A stored number with no matching entry selects nothing, reads back as -1 and is then
        // left alone by store_index.
        m_rows.inputOperation[k] = r.s32(INPUT_OPERATION.element(i));
        m_rows.inputType[k] = r.s32(INPUT_TYPE.element(i));
        // Only the character '1' is a checked box.
        m_rows.outAlarm[k] = r.u8(OUT_BY_INPUT.element(i)) == '1';
        m_rows.outVloss[k] = r.u8(OUT_BY_VLOSS.element(i)) == '1';
        m_rows.outMotion[k] = r.u8(OUT_BY_MOTION.element(i)) == '1';
        m_rows.buzAlarm[k] = r.u8(BUZ_BY_INPUT.element(i)) == '1';
        m_rows.buzVloss[k] = r.u8(BUZ_BY_VLOSS.element(i)) == '1';
        m_rows.buzMotion[k] = r.u8(BUZ_BY_MOTION.element(i)) == '1';
        m_rows.mailAlarm[k] = r.u8(MAIL_BY_INPUT.element(i)) == '1';
        m_rows.mailVloss[k] = r.u8(MAIL_BY_VLOSS.element(i)) == '1';
        m_rows.mailMotion[k] = r.u8(MAIL_BY_MOTION.element(i)) == '1';
    }
    SendDlgItemMessage(IDC_DISK_FULL, CB_SETCURSEL, static_cast<WPARAM>(r.s32(DISK_FULL.offset)), 0);
    m_rows.alarmOutOperation = r.s32(OUT_OPERATION.offset);
    m_rows.alarmOutMode = r.s32(OUT_MODE.offset);
    m_rows.alarmOutDuration = r.s32(OUT_DURATION.offset);
    m_rows.alarmOutType = r.s32(OUT_TYPE.offset);
    // The mask has one bit per relay: with mask 0x5, relay 2 gives (0x5 >> 2) & 1 = 1 and relay 1
    // gives 0. A relay out of range gives -1, which saveGroup does not write.
    m_rows.alarmOutHdd =
        m_relay >= 0 && m_relay < RELAYS ? static_cast<int>((r.le32(OUT_HDD.offset) >> m_relay) & 1) : -1;
    m_rows.buzzerOperation = r.s32(BUZ_OPERATION.offset);
    m_rows.buzzerHdd = r.s32(BUZ_HDD.offset);
    m_rows.buzzerMode = r.s32(BUZ_MODE.offset);
    m_rows.buzzerDuration = r.s32(BUZ_DURATION.offset);
    m_mailNotification = r.s32(MAIL_NOTIFICATION.offset);
    m_mailHdd = r.s32(MAIL_HDD.offset);
    const std::int32_t frequency = r.s32(FREQUENCY.offset);
    // The same company test and the same conversion kind are needed in saveGroup, or a frequency
    // would be stored as a different number than it was read.
    if (is_company(COMPANY_SMART_ALARM)) {
        SendDlgItemMessage(IDC_FREQUENCY, CB_SETCURSEL, static_cast<WPARAM>(frequency), 0);
        SendDlgItemMessage(IDC_SMART_ALARM, CB_SETCURSEL, static_cast<WPARAM>(r.s32(SMART_ALARM.offset)), 0);
        SendDlgItemMessage(E::IDC_CHECK_INTERVAL, CB_SETCURSEL,
                           static_cast<WPARAM>(r.s32(CHECK_INTERVAL.offset)), 0);
    } else {
        SendDlgItemMessage(IDC_FREQUENCY, CB_SETCURSEL,
                           static_cast<WPARAM>(ValueToComboIndex21(KIND_VALUE_9_29, frequency)), 0);
    }
    SendDlgItemMessage(IDC_BOOTING, CB_SETCURSEL, static_cast<WPARAM>(r.s32(MAIL_BOOTING.offset)), 0);
    m_rows.ptzOperation = r.u8(PTZ_OPERATION.offset);
    loadPresets(first, m_rows.ptzChannel);
    // The baseline is taken after the presets are loaded, so it covers them too, and before the
    // operator can touch a control.
    m_shown.take(m_rows);
    UpdateData(FALSE);
}

// Each PTZ channel has its own block, and each camera one byte in each of six 16-byte arrays:
// camera 5, counted from 0, has its video-loss switch at block + 32 + 5 and its preset number at
// block + 48 + 5. With no valid channel the rows keep what they held.
void zuRSetupVKDEventDlg::loadPresets(int first, int channel) {
    setup::record_view r = record();
    if (channel < 0 || static_cast<std::size_t>(channel) >= PRESETS.count || first < 0 || first > 12)
        return;
    const std::size_t block = PRESETS.element(static_cast<std::size_t>(channel));
    for (int k = 0; k < E::ROWS; ++k) {
        const std::size_t j = static_cast<std::size_t>(first + k);
        // Any nonzero byte counts as on here, unlike the '1' character used by the other boxes.
        m_rows.presetAlarmOn[k] = r.u8(block + PRESET_ALARM_ON + j) != 0;
        m_rows.presetAlarm[k] = r.u8(block + PRESET_ALARM + j);
        m_rows.presetVlossOn[k] = r.u8(block + PRESET_VLOSS_ON + j) != 0;
        m_rows.presetVloss[k] = r.u8(block + PRESET_VLOSS + j);
        m_rows.presetMotionOn[k] = r.u8(block + PRESET_MOTION_ON + j) != 0;
        m_rows.presetMotion[k] = r.u8(block + PRESET_MOTION + j);
    }
}

// Writes the operation, a single byte for the page, even when no PTZ channel is chosen; the rest
// needs a valid channel and group.
void zuRSetupVKDEventDlg::savePresets(int first, int channel, const event_rows& was) {
    setup::record_view r = record();
    if (m_rows.ptzOperation >= 0)
        r.set_u8(PTZ_OPERATION.offset, static_cast<std::uint8_t>(m_rows.ptzOperation));
    if (channel < 0 || static_cast<std::size_t>(channel) >= PRESETS.count || first < 0 || first > 12)
        return;
    const std::size_t block = PRESETS.element(static_cast<std::size_t>(channel));
    for (int k = 0; k < E::ROWS; ++k) {
        const std::size_t j = static_cast<std::size_t>(first + k);
        // The list is built before the loop names take effect, so the was inside it is still the
        // parameter, while the one in the body is the old box state. A switch byte of 5 shows as
        // checked and stays 5 unless the box is changed.
        for (const auto& [now, was, at] :
             {std::tuple{m_rows.presetAlarmOn[k], was.presetAlarmOn[k], PRESET_ALARM_ON},
              std::tuple{m_rows.presetVlossOn[k], was.presetVlossOn[k], PRESET_VLOSS_ON},
              std::tuple{m_rows.presetMotionOn[k], was.presetMotionOn[k], PRESET_MOTION_ON}})
            if (now != was)
                r.set_u8(block + at + j, static_cast<std::uint8_t>(now != 0));
        // Preset numbers need no baseline: one missing from the list has no selection, and the
        // negative value skips the write.
        for (const auto& [value, at] :
             {std::pair{m_rows.presetAlarm[k], PRESET_ALARM}, std::pair{m_rows.presetVloss[k], PRESET_VLOSS},
              std::pair{m_rows.presetMotion[k], PRESET_MOTION}})
            if (value >= 0)
                r.set_u8(block + at + j, static_cast<std::uint8_t>(value));
    }
}

// Writes the shown rows to channels first to first + 3, and the page-wide settings each time as
// well. The caller passes the group the screen still shows, not the one about to be shown.
void zuRSetupVKDEventDlg::saveGroup(int first) {
    setup::record_view r = record();
    if (r.null() || first < 0 || first > 12)
        return;
    UpdateData(TRUE);
    m_shown.save([&](const event_rows& was) {
        for (int k = 0; k < E::ROWS; ++k) {
            const std::size_t i = static_cast<std::size_t>(first + k);
            store_index(r, INPUT_OPERATION.element(i), m_rows.inputOperation[k]);
            store_index(r, INPUT_TYPE.element(i), m_rows.inputType[k]);
            // A box the operator changed is written as the digit it shows; one left alone keeps its byte.
            const struct {
                const setup::layout_block& block;
                int now, before;
            } boxes[] = {{OUT_BY_INPUT, m_rows.outAlarm[k], was.outAlarm[k]},
                         {OUT_BY_VLOSS, m_rows.outVloss[k], was.outVloss[k]},
                         {OUT_BY_MOTION, m_rows.outMotion[k], was.outMotion[k]},
                         {BUZ_BY_INPUT, m_rows.buzAlarm[k], was.buzAlarm[k]},
                         {BUZ_BY_VLOSS, m_rows.buzVloss[k], was.buzVloss[k]},
                         {BUZ_BY_MOTION, m_rows.buzMotion[k], was.buzMotion[k]},
                         {MAIL_BY_INPUT, m_rows.mailAlarm[k], was.mailAlarm[k]},
                         {MAIL_BY_VLOSS, m_rows.mailVloss[k], was.mailVloss[k]},
                         {MAIL_BY_MOTION, m_rows.mailMotion[k], was.mailMotion[k]}};
            // A byte such as 'x' reads as unchecked and stays 'x' until the box is ticked, when it
            // becomes '1'.
            for (const auto& b : boxes)
                if (b.now != b.before)
                    r.set_u8(b.block.element(i), static_cast<std::uint8_t>('0' + (b.now != 0)));
        }
        StoreComboSelection32(this, IDC_DISK_FULL, r, DISK_FULL.offset);
        store_index(r, OUT_OPERATION.offset, m_rows.alarmOutOperation);
        store_index(r, OUT_MODE.offset, m_rows.alarmOutMode);
        store_index(r, OUT_DURATION.offset, m_rows.alarmOutDuration);
        store_index(r, OUT_TYPE.offset, m_rows.alarmOutType);
        // Only this relay's bit changes: mask 0x5 becomes 0x7 when relay 1 is switched on, and 0x4
        // when relay 0 is switched off. No selection leaves the mask alone.
        if (m_relay >= 0 && m_relay < RELAYS && (m_rows.alarmOutHdd == 0 || m_rows.alarmOutHdd == 1)) {
            const std::uint32_t bit = 1u << m_relay;
            const std::uint32_t mask = r.le32(OUT_HDD.offset);
            r.set_le32(OUT_HDD.offset, m_rows.alarmOutHdd != 0 ? mask | bit : mask & ~bit);
        }
        store_index(r, BUZ_OPERATION.offset, m_rows.buzzerOperation);
        store_index(r, BUZ_HDD.offset, m_rows.buzzerHdd);
        store_index(r, BUZ_MODE.offset, m_rows.buzzerMode);
        store_index(r, BUZ_DURATION.offset, m_rows.buzzerDuration);
        store_index(r, MAIL_NOTIFICATION.offset, m_mailNotification);
        store_index(r, MAIL_HDD.offset, m_mailHdd);
        StoreComboSelection32(this, IDC_BOOTING, r, MAIL_BOOTING.offset);
        // Smart alarm and check interval are written for company 65 only; for the others loadGroup
        // does not fill those lists, so there is nothing to store.
        if (is_company(COMPANY_SMART_ALARM)) {
            StoreComboSelection32(this, IDC_FREQUENCY, r, FREQUENCY.offset);
            StoreComboSelection32(this, IDC_SMART_ALARM, r, SMART_ALARM.offset);
            StoreComboSelection32(this, E::IDC_CHECK_INTERVAL, r, CHECK_INTERVAL.offset);
        } else {
            StoreComboSelection32(this, IDC_FREQUENCY, r, FREQUENCY.offset, &ComboIndexToValue21,
                                  KIND_VALUE_9_29);
        }
        savePresets(first, m_rows.ptzChannel, was);
        return m_rows;
    });
}

// Saving the shown group is enough, because OnGroup stored each earlier group when it was left.
void zuRSetupVKDEventDlg::saveToRecord() {
    UpdateData(TRUE);
    saveGroup(groupFirstChannel(m_group));
}

// Goes back to the first group without saving, so edits still on the screen are dropped. The
// exchange at the start keeps the chosen PTZ channel current for loadGroup.
void zuRSetupVKDEventDlg::loadFromRecord() {
    UpdateData(TRUE);
    m_group = 0;
    loadGroup(0);
    CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
    // CheckDlgButton sets just the one button, so the other radios have to be cleared by hand.
    for (int i = 1; i < 4; ++i)
        CheckDlgButton(IDC_GROUP_RADIOS[i], BST_UNCHECKED);
    E::setChannelLabels(this, 0);
}

// Going from group 0 to group 2 saves channels 0 .. 3 and then loads 8 .. 11.
void zuRSetupVKDEventDlg::OnGroup(UINT id) {
    int g = -1;
    for (int i = 0; i < 4; ++i)
        if (IDC_GROUP_RADIOS[i] == static_cast<int>(id))
            g = i;
    if (g < 0)
        return;
    E::setChannelLabels(this, groupFirstChannel(g));
    UpdateData(TRUE);
    // m_group must still be the old group here, or the rows on screen would be written over the
    // new group's channels.
    saveGroup(groupFirstChannel(m_group));
    m_group = g;
    loadGroup(groupFirstChannel(g));
}

// The save uses the old m_relay, since the alarm-out disk choice on screen belongs to that relay's
// bit; only then may the number change. With no selection the old relay stays.
void zuRSetupVKDEventDlg::OnRelayChange() {
    const int relay = static_cast<int>(SendDlgItemMessage(IDC_RELAY, CB_GETCURSEL, 0, 0));
    UpdateData(TRUE);
    saveGroup(groupFirstChannel(m_group));
    if (relay >= 0 && relay < RELAYS)
        m_relay = relay;
    loadGroup(groupFirstChannel(m_group));
}

void zuRSetupVKDEventDlg::OnPtzChannelChange() {
    // Kept before the exchange overwrites it: the preset boxes on screen still belong to this
    // channel.
    const int previous = m_rows.ptzChannel;
    UpdateData(TRUE);
    const int next = m_rows.ptzChannel;
    const int first = groupFirstChannel(m_group);
    m_rows.ptzChannel = previous;
    savePresets(first, previous, m_shown.shown());
    m_rows.ptzChannel = next;
    m_rows.ptzOperation = record().u8(PTZ_OPERATION.offset);
    loadPresets(first, next);
    // Only the preset part of the baseline is renewed. Taking all of m_rows would make unsaved
    // changes in the other boxes look untouched, and saveGroup would then skip them.
    event_rows shown = m_shown.shown();
    shown.takePresets(m_rows);
    m_shown.take(shown);
    UpdateData(FALSE);
}

void zuRSetupVKDEventDlg::OnEnablingChange(UINT id) {
    if (is_company(COMPANY_ENABLING))
        applyEnabling(static_cast<int>(id));
}

// An operation list also runs the rule of its mode list, because the duration depends on both.
// Duration is enabled only for operation 1 with mode 0; operation 0 disables the whole section.
void zuRSetupVKDEventDlg::applyEnabling(int list) {
    const auto sel = [this](int id) { return static_cast<int>(SendDlgItemMessage(id, CB_GETCURSEL, 0, 0)); };
    const auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids)
            GetDlgItem(id)->EnableWindow(on ? TRUE : FALSE);
    };
    const auto range = [&](int from, int to, bool on) {
        for (int id = from; id <= to; ++id)
            GetDlgItem(id)->EnableWindow(on ? TRUE : FALSE);
    };
    switch (list) {
        case E::IDC_OUT_OPERATION:
            applyEnabling(E::IDC_OUT_MODE);
            // No selection gives -1, which counts as on here, while the duration rule asks for
            // exactly 1.
            range(292, 303, sel(E::IDC_OUT_OPERATION) != 0);
            enable({E::IDC_OUT_TYPE, E::IDC_OUT_MODE, E::IDC_OUT_HDD}, sel(E::IDC_OUT_OPERATION) != 0);
            break;
        case E::IDC_OUT_MODE:
            enable({E::IDC_OUT_DURATION}, sel(E::IDC_OUT_MODE) == 0 && sel(E::IDC_OUT_OPERATION) == 1);
            break;
        case E::IDC_BUZ_OPERATION:
            applyEnabling(E::IDC_BUZ_MODE);
            range(304, 315, sel(E::IDC_BUZ_OPERATION) != 0);
            enable({E::IDC_BUZ_MODE, E::IDC_BUZ_HDD}, sel(E::IDC_BUZ_OPERATION) != 0);
            break;
        case E::IDC_BUZ_MODE:
            enable({E::IDC_BUZ_DURATION}, sel(E::IDC_BUZ_MODE) == 0 && sel(E::IDC_BUZ_OPERATION) == 1);
            break;
        case IDC_MAIL_NOTIFICATION:
            range(316, 327, sel(IDC_MAIL_NOTIFICATION) != 0);
            enable({IDC_MAIL_HDD, IDC_FREQUENCY, IDC_BOOTING}, sel(IDC_MAIL_NOTIFICATION) != 0);
            break;
        default:
            break;
    }
}
