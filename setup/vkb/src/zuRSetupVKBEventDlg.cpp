/*
 * Edits the event settings of one recorder: relay outputs, buzzer, mail and camera presets for
 * alarm inputs, motion and video loss, four rows at a time. The values live in a raw 16- or
 * 8-channel record; loadGroup copies one group into members and UpdateData(FALSE) shows them,
 * while UpdateData(TRUE) followed by saveGroup takes the way back. A snapshot in m_shown remembers
 * what was loaded, so that a save can tell boxes and numbers the operator changed from those left
 * alone. The relay masks take a shorter path, since a click writes its bit into the record at
 * once. Whoever changes the group, relay or preset channel must save under the old index before
 * loading the new one.
 */
#include "vkb/zuRSetupVKBEventDlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"
#include "vkb/vkb_company.h"

#include <algorithm>
#include <initializer_list>

namespace {

using E = event_rows;

constexpr int COMPANY_65 = 65;
constexpr int COMPANY_BACKUP = 28;
constexpr int FIXED_INPUT_FAMILY = 3;
// Radio ids in group order. They are not consecutive (255 is followed by 240), so a group has to
// be looked up here and cannot be computed from the id.
constexpr int IDC_GROUP_RADIOS[4] = {254, 255, 240, 241};
// A relay mask is one 32-bit word, and shifting by 32 or more would be undefined, so setMaskBit
// refuses such a relay.
constexpr int MAX_RELAYS = 32;
constexpr int VERSION_FREQUENCY = 9;
constexpr int VERSION_PRESETS = 11;

// Both templates are registered during static initialisation, before a page can be created. The
// class serves either one, so code that touches a control has to suit both layouts.
const ui::dialog_template_registration event_template{EventPageTemplate(IDD_VKB_EVENT, event_template::vkb)};
const ui::dialog_template_registration event_template_65{
    EventPageTemplate(IDD_VKB_EVENT_65, event_template::vkb_65)};

CString text(int id) {
    return theSetupApp().GetText(id);
}

std::vector<CString> texts(std::initializer_list<int> ids) {
    return E::texts(ids);
}

int company() {
    return theSetupApp().companyCode;
}

bool one_of(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

void store_byte(setup::record_view r, std::size_t at, int index) {
    E::storeIndexByte(r, at, index);
}

} // namespace

// OnMaskClick works out the row and the kind of event from the distance to IDC_OUT_ALARM. The box
// ids must therefore stay consecutive, in the order alarm, video loss, motion.
BEGIN_MESSAGE_MAP(zuRSetupVKBEventDlg, family_page_dialog)
ON_CONTROL_RANGE(BN_CLICKED, 240, 255, &zuRSetupVKBEventDlg::OnGroup)
ON_CONTROL_RANGE(BN_CLICKED, E::IDC_OUT_ALARM, E::IDC_OUT_MOTION + 3, &zuRSetupVKBEventDlg::OnMaskClick)
ON_CBN_SELCHANGE(E::IDC_OUT_HDD, &zuRSetupVKBEventDlg::OnHddChange)
ON_CBN_SELCHANGE(zuRSetupVKBEventDlg::IDC_RELAY, &zuRSetupVKBEventDlg::OnRelayChange)
ON_CBN_SELCHANGE(E::IDC_PTZ_CHANNEL, &zuRSetupVKBEventDlg::OnPtzChannelChange)
ON_CBN_KILLFOCUS(E::IDC_CHECK_INTERVAL, &zuRSetupVKBEventDlg::OnCheckIntervalKillFocus)
END_MESSAGE_MAP()

zuRSetupVKBEventDlg::zuRSetupVKBEventDlg() : family_page_dialog(IDD_VKB_EVENT) {}

// The 16-channel record wins when it is given; otherwise the 8-channel pointer is taken over, even
// if it is null. record() repeats the same preference.
void zuRSetupVKBEventDlg::takeValues(const page_values& values) {
    if (values.record != nullptr)
        setRecord16(values.record);
    else
        setRecord8(values.record8);
    takeSettings(values);
}

// Group 2 starts at channel 8. A group outside 0 to 3 falls back to channel 0, which keeps the
// callers within the record.
int zuRSetupVKBEventDlg::groupFirstChannel(int group) {
    return group >= 0 && group <= 3 ? 4 * group : 0;
}

// The view carries the size that belongs to the chosen record. It may be a null view when neither
// pointer is set, which loadGroup, saveGroup and setMaskBit test before they read.
setup::record_view zuRSetupVKBEventDlg::record() const {
    if (m_record16 != nullptr)
        return setup::record_view(m_record16, VKB16_RECORD_SIZE);
    return setup::record_view(m_record8, VKB8_RECORD_SIZE);
}

// When this holds, the four input rows show the same inputs in each camera group, while the motion
// and video-loss rows still move with the group.
bool zuRSetupVKBEventDlg::inputsFixed() const {
    return dvrCompareModel(m_model, FIXED_INPUT_FAMILY) != 0;
}

// Index of the alarm input in row k, or -1 when the record has no such channel. With first = 8 and
// k = 2 it is 10, or 2 when the inputs are fixed; in an 8-channel record 10 becomes -1 and the
// callers skip the row.
int zuRSetupVKBEventDlg::inputOf(int first, int k) const {
    const int i = inputsFixed() ? k : first + k;
    return i >= 0 && static_cast<std::size_t>(i) < fields().channels ? i : -1;
}

// Unlike inputOf, this follows the group for every model: first = 8 and k = 1 give camera 9 in a
// 16-channel record and -1 in an 8-channel one.
int zuRSetupVKBEventDlg::cameraOf(int first, int k) const {
    const int c = first + k;
    return c >= 0 && static_cast<std::size_t>(c) < fields().channels ? c : -1;
}

// Runs in both directions. The frequency and panic lists are not named here; loadGroup and
// saveGroup work on those controls directly, so UpdateData alone does not carry them.
void zuRSetupVKBEventDlg::DoDataExchange(CDataExchange* pDX) {
    m_rows.exchange(pDX);
    DDX_CBIndex(pDX, IDC_SMART_ALARM, m_smartAlarm);
    DDX_Text(pDX, IDC_TEMPERATURE, m_temperature);
    DDX_CBIndex(pDX, E::IDC_CHECK_INTERVAL, m_checkInterval);
    DDX_CBIndex(pDX, IDC_MAIL_HDD, m_mailHdd);
    DDX_CBIndex(pDX, IDC_MAIL_NOTIFICATION, m_mailNotification);
    DDX_CBIndex(pDX, IDC_STOP_OUT, m_stopOut);
    DDX_CBIndex(pDX, IDC_STOP_BUZZER, m_stopBuzzer);
    DDX_CBIndex(pDX, IDC_STOP_MAIL, m_stopMail);
}

void zuRSetupVKBEventDlg::setTexts() {
    // Company 65 differs in the texts of 435 and 373 and in the three controls that take hdd.
    // Control 608 names 20000 itself and so does not follow that choice.
    const bool c65 = company() == COMPANY_65;
    const int hdd = c65 ? 20501 : 20000;
    const int by_id[][2] = {{603, 20003},
                            {434, 20002},
                            {435, c65 ? 10004 : 10095},
                            {439, 10099},
                            {607, 10100},
                            {608, 20000},
                            {609, 20025},
                            {440, 20026},
                            {611, 10157},
                            {612, 20409},
                            {616, 10155},
                            {613, 10095},
                            {614, 10101},
                            {615, 10102},
                            {617, 10099},
                            {618, 10103},
                            {447, 10104},
                            {619, 20027},
                            {436, 10095},
                            {621, 10101},
                            {622, 10102},
                            {373, c65 ? 41012 : 10103},
                            {445, 10099},
                            {446, 10104},
                            {625, 10100},
                            {448, 10105},
                            {627, hdd},
                            {628, 20028},
                            {437, 10095},
                            {443, 10101},
                            {631, 10102},
                            {632, 10099},
                            {449, 10105},
                            {634, hdd},
                            {635, 20029},
                            {438, 10095},
                            {637, 10101},
                            {638, 10102},
                            {452, hdd},
                            {640, 10096},
                            {372, 10197},
                            {558, 10158},
                            {254, 20567},
                            {255, 20568},
                            {240, 20569},
                            {241, 20570},
                            {450, 20699},
                            {636, 20699},
                            {559, 20699}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, text(textId));
}

// Has to run before loadGroup's values reach the screen, because a list can select an index only
// once it holds that entry. The order of the entries is the stored coding for lists whose byte is
// used as the index.
void zuRSetupVKBEventDlg::fillLists() {
    const int code = company();
    for (int id : {332, 333, 334, 335, E::IDC_OUT_OPERATION, E::IDC_BUZ_OPERATION, E::IDC_PTZ_OPERATION})
        FillComboFromStrings(this, id, texts({10195, 10196}));
    const bool ownTypes = code == COMPANY_65 && (m_model == 3 || m_model == 13 || m_flags.f6);
    const std::vector<CString> types = ownTypes ? texts({41013, 41014}) : texts({20060, 20061});
    for (int id : E::IDC_INPUT_TYPE)
        FillComboFromStrings(this, id, types);
    // The output list can differ from the input lists. For company 65 with both f6 and f4 set, the
    // inputs get 41013 and 41014 while the output keeps 20060 and 20061.
    FillComboFromStrings(this, E::IDC_OUT_TYPE,
                         one_of(code, {1048, 1056, 1000, 1031}) || m_flags.f4 ? texts({20060, 20061})
                                                                              : types);
    for (int id : {IDC_SMART_ALARM, E::IDC_OUT_HDD, E::IDC_BUZ_HDD, IDC_MAIL_HDD, IDC_MAIL_NOTIFICATION,
                   IDC_PANIC, IDC_STOP_OUT, IDC_STOP_BUZZER, IDC_STOP_MAIL})
        FillComboFromStrings(this, id, texts({10040, 10041}));
    // Languages without text 10038, and companies 48 and 1048, get the second pair of mode texts;
    // the index stored is the same either way.
    const bool modeTexts = !text(10038).IsEmpty() && !one_of(code, {48, 1048});
    for (int id : {E::IDC_OUT_MODE, E::IDC_BUZ_MODE})
        FillComboFromStrings(this, id, modeTexts ? texts({10038, 10039}) : texts({40013, 40014}));
    for (int id : {E::IDC_OUT_DURATION, E::IDC_BUZ_DURATION})
        FillComboFromStrings(this, id, E::durationTexts());
    FillComboFromStrings(this, E::IDC_CHECK_INTERVAL, E::checkIntervalTexts());
    // Entry 0 reads "1", so the selected index is the zero-based channel that loadPresets and
    // savePresets expect.
    std::vector<CString> channels;
    for (std::size_t c = 1; c <= fields().channels; ++c) {
        CString n;
        n.Format(u"%d", int(c));
        channels.push_back(n);
    }
    FillComboFromStrings(this, E::IDC_PTZ_CHANNEL, channels);
    E::fillPresetNumbers(this);
    // There are 31 entries, 0 to 30, so the stored byte equals the list index and loadGroup can
    // select it without converting.
    std::vector<CString> frequencies;
    for (int n = 0; n <= 30; ++n)
        frequencies.push_back(theSetupApp().FormatText(10199, n));
    FillComboFromStrings(this, IDC_FREQUENCY, frequencies);
}

BOOL zuRSetupVKBEventDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    const int code = company();
    // Hiding the list does not switch relays off: m_relay is set to 0 below, and the page then
    // edits the first relay.
    const bool relayHidden = (IsRecordModeCompany(code) && one_of(m_model, {7, 8, 9})) || m_flags.f6 ||
                             m_flags.f4 || inputsFixed();
    if (relayHidden)
        E::showAll(this, {373, IDC_RELAY}, false);
    fillLists();
    // The company tests exclude each other, so the frequency and panic lists are never both
    // visible. For company 28 at version 11 the panic list shows and the frequency list does not.
    E::showAll(this, {372, IDC_FREQUENCY}, m_version >= VERSION_FREQUENCY && code != COMPANY_BACKUP);
    E::showAll(this, {558, IDC_PANIC}, m_version >= VERSION_PRESETS && code == COMPANY_BACKUP);
    // Reads the controls first, so that members loadGroup leaves alone hold what is on screen
    // before UpdateData(FALSE) writes everything back. loadGroup also needs the preset channel
    // from this step.
    UpdateData(TRUE);
    loadGroup(0);
    UpdateData(FALSE);
    CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
    // Eight channels fill groups 0 and 1, so the radios of the last two groups go.
    if (eight())
        E::showAll(this, {240, 241}, false);
    // The relay list has as many entries as the record has channels, and its index is used as
    // m_relay.
    for (std::size_t r = 1; r <= fields().channels; ++r) {
        CString n;
        n.Format(u"%02d", int(r));
        SendDlgItemMessage(IDC_RELAY, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.GetString()));
    }
    m_relay = 0;
    SendDlgItemMessage(IDC_RELAY, CB_SETCURSEL, 0, 0);
    E::setChannelLabels(this, 0, inputsFixed());
    // Replaces labels that setTexts has already set, so it must stay after that call. Nothing is
    // replaced when the language lacks text 40002.
    if (one_of(code, {48, 1048}) && !text(40002).IsEmpty()) {
        const int by_id[][2] = {{434, 40002}, {435, 40004}, {436, 40004}, {437, 40004}, {438, 40004},
                                {439, 40005}, {440, 40008}, {443, 40010}, {445, 40011}, {446, 40012},
                                {447, 40012}, {448, 40015}, {449, 40015}, {450, 40016}, {452, 40016}};
        for (const auto& [id, textId] : by_id)
            SetDlgItemText(id, text(textId));
    }
    E::showPresetGroup(this, m_version >= VERSION_PRESETS && code == COMPANY_BACKUP);
    E::showAll(this, {450, IDC_STOP_OUT, 636, IDC_STOP_BUZZER, 559, IDC_STOP_MAIL},
               code == COMPANY_65 && m_flags.f6);
    return TRUE;
}

// Fills the members from the record but does not touch most controls; the caller follows with
// UpdateData(FALSE). The last valid start is 12, the fourth group of a 16-channel record.
void zuRSetupVKBEventDlg::loadGroup(int first) {
    setup::record_view r = record();
    if (r.null() || first < 0 || first > 12)
        return;
    const vkb_event_fields& f = fields();
    // Reads the shown relay's bit out of an entry's mask. With relay 3 and a mask of 0x0A,
    // shifting by 3 leaves 1, so the box is checked. A row without an entry, or no valid relay,
    // reads as unchecked.
    const auto bit = [&](const setup::layout_block& b, int i) {
        return i >= 0 && relayValid() ? static_cast<int>((r.le32(b.element(std::size_t(i))) >> m_relay) & 1)
                                      : 0;
    };
    const auto byte = [&](const setup::layout_block& b, int i) {
        return i >= 0 ? static_cast<int>(r.u8(b.element(std::size_t(i)))) : 0;
    };
    for (int k = 0; k < E::ROWS; ++k) {
        const int in = inputOf(first, k), cam = cameraOf(first, k);
        // A row without an input keeps its former operation and type in the members, and saveGroup
        // skips the same rows, so the leftovers do not reach the record.
        if (in >= 0) {
            m_rows.inputOperation[k] = byte(f.inputOperation, in);
            m_rows.inputType[k] = byte(f.inputType, in);
        }
        m_rows.outAlarm[k] = bit(f.inputRelays, in);
        m_rows.outMotion[k] = bit(f.motionRelays, cam);
        m_rows.outVloss[k] = bit(f.vlossRelays, cam);
        m_rows.buzAlarm[k] = byte(f.inputBuzzer, in) != 0;
        m_rows.buzMotion[k] = byte(f.buzzerMotion, cam) != 0;
        m_rows.buzVloss[k] = byte(f.buzzerVloss, cam) != 0;
        m_rows.mailAlarm[k] = byte(f.inputMail, in) != 0;
        m_rows.mailMotion[k] = byte(f.mailMotion, cam) != 0;
        m_rows.mailVloss[k] = byte(f.mailVloss, cam) != 0;
    }
    m_smartAlarm = r.s32(f.smartAlarm.offset);
    m_temperature = r.s32(f.temperature.offset);
    // Stored as 1 to 24, listed as 0 to 23: a stored 6 selects entry 5. saveGroup adds the 1
    // again.
    m_checkInterval = r.s32(f.checkInterval.offset) - 1;
    m_rows.alarmOutHdd = relayValid() ? static_cast<int>((r.le32(f.hddRelays.offset) >> m_relay) & 1) : -1;
    if (relayValid()) {
        // The field offsets in the layout point into the first relay's entry. Subtracting the
        // array's start leaves the distance within an entry: with the array at 1000 and the
        // duration at 1004, the duration lies 4 bytes into any relay's entry.
        const std::size_t entry = f.relays.element(std::size_t(m_relay));
        m_rows.alarmOutDuration = ValueToComboIndexRec(
            KIND_SECONDS_0_300, r.s32(entry + (f.relayDuration.offset - f.relays.offset)));
        m_rows.alarmOutMode = r.u8(entry + (f.relayMode.offset - f.relays.offset));
        m_rows.alarmOutOperation = r.u8(entry + (f.relayOperation.offset - f.relays.offset));
        m_rows.alarmOutType = r.u8(entry + (f.relayType.offset - f.relays.offset));
        if (eight())
            m_stopOut = r.u8(entry + (f.relayStopRecord.offset - f.relays.offset));
    }
    m_rows.buzzerHdd = r.u8(f.buzzerHdd.offset);
    m_rows.buzzerDuration = ValueToComboIndexRec(KIND_SECONDS_0_300, r.s32(f.buzzerDuration.offset));
    m_rows.buzzerOperation = r.u8(f.buzzerOperation.offset);
    m_rows.buzzerMode = r.u8(f.buzzerMode.offset);
    m_mailHdd = r.u8(f.mailHdd.offset);
    m_mailNotification = r.u8(f.mailNotification.offset);
    // Before this version the byte is neither shown nor written; saveGroup has the same condition.
    if (m_version >= VERSION_FREQUENCY)
        SendDlgItemMessage(IDC_FREQUENCY, CB_SETCURSEL, r.u8(f.mailFrequency.offset), 0);
    SendDlgItemMessage(IDC_PANIC, CB_SETCURSEL, r.u8(f.mailPanic.offset), 0);
    m_rows.ptzOperation = r.u8(f.presetOperation.offset);
    // Uses the preset channel last read from the list, so an UpdateData(TRUE) must have come
    // before.
    loadPresets(first, m_rows.ptzChannel);
    if (eight()) {
        m_stopBuzzer = r.u8(VKB8_BUZZER_STOP.offset);
        m_stopMail = r.u8(VKB8_MAIL_STOP.offset);
    }
    // Must stay last. A snapshot taken before the members are filled would make loaded values look
    // like changes by the operator, and the next save would rewrite them.
    m_shown.take(shownNow());
}

// A preset channel's block holds six runs of n bytes: alarm on, alarm preset, video loss on, video
// loss preset, motion on, motion preset. For camera 5 with n = 16 the motion preset is at 5 * 16 +
// 5 = 85; with n = 8 it is at 45. No selected channel (-1) leaves the rows as they are.
void zuRSetupVKBEventDlg::loadPresets(int first, int channel) {
    setup::record_view r = record();
    const vkb_event_fields& f = fields();
    if (channel < 0 || static_cast<std::size_t>(channel) >= f.presets.count)
        return;
    const std::size_t block = f.presets.element(std::size_t(channel)), n = f.channels;
    for (int k = 0; k < E::ROWS; ++k) {
        const int in = inputOf(first, k), cam = cameraOf(first, k);
        if (in >= 0) {
            m_rows.presetAlarmOn[k] = r.u8(block + std::size_t(in)) != 0;
            m_rows.presetAlarm[k] = r.u8(block + n + std::size_t(in));
        }
        if (cam >= 0) {
            m_rows.presetVlossOn[k] = r.u8(block + 2 * n + std::size_t(cam)) != 0;
            m_rows.presetVloss[k] = r.u8(block + 3 * n + std::size_t(cam));
            m_rows.presetMotionOn[k] = r.u8(block + 4 * n + std::size_t(cam)) != 0;
            m_rows.presetMotion[k] = r.u8(block + 5 * n + std::size_t(cam));
        }
    }
}

// Writes the rows into the block of the given channel, which need not be the one now selected.
// `was` must hold the boxes as they were loaded for that same channel.
void zuRSetupVKBEventDlg::savePresets(int first, int channel, const event_rows& was) {
    setup::record_view r = record();
    const vkb_event_fields& f = fields();
    // There is one operation byte for all preset channels, so it is stored before the channel is
    // checked.
    store_byte(r, f.presetOperation.offset, m_rows.ptzOperation);
    if (channel < 0 || static_cast<std::size_t>(channel) >= f.presets.count)
        return;
    const std::size_t block = f.presets.element(std::size_t(channel)), n = f.channels;
    // A box the operator changed is written as 0 or 1; one left alone keeps its byte.
    const auto box = [&](std::size_t at, int now, int before) {
        if (now != before)
            r.set_u8(at, static_cast<std::uint8_t>(now != 0));
    };
    for (int k = 0; k < E::ROWS; ++k) {
        const int in = inputOf(first, k), cam = cameraOf(first, k);
        if (in >= 0) {
            box(block + std::size_t(in), m_rows.presetAlarmOn[k], was.presetAlarmOn[k]);
            store_byte(r, block + n + std::size_t(in), m_rows.presetAlarm[k]);
        }
        if (cam >= 0) {
            box(block + 2 * n + std::size_t(cam), m_rows.presetVlossOn[k], was.presetVlossOn[k]);
            store_byte(r, block + 3 * n + std::size_t(cam), m_rows.presetVloss[k]);
            box(block + 4 * n + std::size_t(cam), m_rows.presetMotionOn[k], was.presetMotionOn[k]);
            store_byte(r, block + 5 * n + std::size_t(cam), m_rows.presetMotion[k]);
        }
    }
}

// Writes the members back for the group starting at first, using the current m_relay and preset
// channel. The members must be fresh from UpdateData(TRUE), and neither index may have moved on
// yet.
void zuRSetupVKBEventDlg::saveGroup(int first) {
    setup::record_view r = record();
    if (r.null() || first < 0 || first > 12)
        return;
    const vkb_event_fields& f = fields();
    m_shown.save([&](const event_shown& was) {
        // A box the operator changed is written as 0 or 1; one left alone keeps its byte.
        const auto put = [&](const setup::layout_block& b, int i, int check, int before) {
            if (i >= 0 && check != before)
                r.set_u8(b.element(std::size_t(i)), static_cast<std::uint8_t>(check != 0));
        };
        // The relay boxes are missing here on purpose of the design: OnMaskClick and OnHddChange
        // have already put their bits into the masks.
        for (int k = 0; k < E::ROWS; ++k) {
            const int in = inputOf(first, k), cam = cameraOf(first, k);
            if (in >= 0) {
                store_byte(r, f.inputOperation.element(std::size_t(in)), m_rows.inputOperation[k]);
                store_byte(r, f.inputType.element(std::size_t(in)), m_rows.inputType[k]);
            }
            put(f.inputBuzzer, in, m_rows.buzAlarm[k], was.rows.buzAlarm[k]);
            put(f.buzzerMotion, cam, m_rows.buzMotion[k], was.rows.buzMotion[k]);
            put(f.buzzerVloss, cam, m_rows.buzVloss[k], was.rows.buzVloss[k]);
            put(f.inputMail, in, m_rows.mailAlarm[k], was.rows.mailAlarm[k]);
            put(f.mailMotion, cam, m_rows.mailMotion[k], was.rows.mailMotion[k]);
            put(f.mailVloss, cam, m_rows.mailVloss[k], was.rows.mailVloss[k]);
        }
        // Without a selection the index is -1 and the stored number stays.
        if (m_smartAlarm >= 0)
            r.set_le32(f.smartAlarm.offset, static_cast<std::uint32_t>(m_smartAlarm));
        // Numbers the operator changed are clamped and written; a stored one left alone stays.
        if (m_temperature != was.temperature) {
            ClampInt(&m_temperature, 0, 100);
            r.set_le32(f.temperature.offset, static_cast<std::uint32_t>(m_temperature));
        }
        // If a stored 6 was shown as entry 5 and the operator picks entry 7, the record gets 8.
        if (m_checkInterval != was.interval) {
            ClampInt(&m_checkInterval, 0, 23);
            r.set_le32(f.checkInterval.offset, static_cast<std::uint32_t>(m_checkInterval + 1));
        }
        if (relayValid()) {
            const std::size_t entry = f.relays.element(std::size_t(m_relay));
            // A stored duration that matches no list entry has no index to convert back, so a
            // negative index leaves it in place.
            if (m_rows.alarmOutDuration >= 0)
                r.set_le32(entry + (f.relayDuration.offset - f.relays.offset),
                           static_cast<std::uint32_t>(
                               ComboIndexToValueRec(KIND_SECONDS_0_300, m_rows.alarmOutDuration)));
            store_byte(r, entry + (f.relayMode.offset - f.relays.offset), m_rows.alarmOutMode);
            store_byte(r, entry + (f.relayOperation.offset - f.relays.offset), m_rows.alarmOutOperation);
            store_byte(r, entry + (f.relayType.offset - f.relays.offset), m_rows.alarmOutType);
            if (eight())
                store_byte(r, entry + (f.relayStopRecord.offset - f.relays.offset), m_stopOut);
        }
        store_byte(r, f.buzzerHdd.offset, m_rows.buzzerHdd);
        if (m_rows.buzzerDuration >= 0)
            r.set_le32(f.buzzerDuration.offset, static_cast<std::uint32_t>(ComboIndexToValueRec(
                                                    KIND_SECONDS_0_300, m_rows.buzzerDuration)));
        store_byte(r, f.buzzerOperation.offset, m_rows.buzzerOperation);
        store_byte(r, f.buzzerMode.offset, m_rows.buzzerMode);
        store_byte(r, f.mailHdd.offset, m_mailHdd);
        store_byte(r, f.mailNotification.offset, m_mailNotification);
        if (m_version >= VERSION_FREQUENCY)
            StoreComboSelection(this, IDC_FREQUENCY, r, f.mailFrequency.offset);
        // The panic and frequency choices are read from the controls themselves, as they have no
        // member.
        StoreComboSelection(this, IDC_PANIC, r, f.mailPanic.offset);
        savePresets(first, m_rows.ptzChannel, was.rows);
        if (eight()) {
            store_byte(r, VKB8_BUZZER_STOP.offset, m_stopBuzzer);
            store_byte(r, VKB8_MAIL_STOP.offset, m_stopMail);
        }
        // Taken after the clamping above, so the new snapshot holds the numbers as written.
        return shownNow();
    });
}

void zuRSetupVKBEventDlg::saveToRecord() {
    UpdateData(TRUE);
    saveGroup(groupFirstChannel(m_group));
}

void zuRSetupVKBEventDlg::showInputGroup(bool shown) {
    E::showAll(this, {434, 435, 257, 258, 259, 260, 439, 332, 333, 334, 335, 607, 1098, 1100, 1102, 1104},
               shown);
}

// Starts again at the first group after the record has changed underneath. Nothing is saved first,
// since that would put the old screen over the new record.
void zuRSetupVKBEventDlg::loadFromRecord() {
    UpdateData(TRUE);
    m_group = 0;
    loadGroup(0);
    UpdateData(FALSE);
    CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
    for (int i = 1; i < 4; ++i)
        CheckDlgButton(IDC_GROUP_RADIOS[i], BST_UNCHECKED);
    E::setChannelLabels(this, 0, inputsFixed());
    showInputGroup(true);
}

// Moves from one group to another. Going from group 0 to 2 saves channels 0 to 3 and then loads 8
// to 11, so m_group may change only between the two calls.
void zuRSetupVKBEventDlg::OnGroup(UINT id) {
    int g = -1;
    for (int i = 0; i < 4; ++i)
        if (IDC_GROUP_RADIOS[i] == static_cast<int>(id))
            g = i;
    // The message map range 240 to 255 also covers ids that are not group radios; those end here.
    if (g < 0)
        return;
    E::setChannelLabels(this, groupFirstChannel(g), inputsFixed());
    UpdateData(TRUE);
    saveGroup(groupFirstChannel(m_group));
    m_group = g;
    loadGroup(groupFirstChannel(g));
    // The input columns disappear for the last two groups on model 9 with f6 and return with the
    // first two.
    showInputGroup(g < 2 || !(m_model == 9 && m_flags.f6));
    UpdateData(FALSE);
}

// Changes one bit and keeps those of the other relays. With relay 2, switching on turns 0x03 into
// 0x07, and switching off turns it back.
void zuRSetupVKBEventDlg::setMaskBit(std::size_t at, bool on) {
    setup::record_view r = record();
    if (r.null() || !relayValid() || m_relay >= MAX_RELAYS)
        return;
    const std::uint32_t bit = 1u << m_relay;
    const std::uint32_t mask = r.le32(at);
    r.set_le32(at, on ? mask | bit : mask & ~bit);
}

// A click sets the shown relay's bit to the box's new state at once.
void zuRSetupVKBEventDlg::OnMaskClick(UINT id) {
    // With four rows, an id 6 above IDC_OUT_ALARM gives row 2 of run 1, which is video loss.
    const int k = (static_cast<int>(id) - E::IDC_OUT_ALARM) % E::ROWS;
    const int run = (static_cast<int>(id) - E::IDC_OUT_ALARM) / E::ROWS;
    const int first = groupFirstChannel(m_group);
    const bool on = IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
    const vkb_event_fields& f = fields();
    // The alarm run is indexed by input and the other two by camera, which differ when the inputs
    // are fixed.
    const int entry = run == 0 ? inputOf(first, k) : cameraOf(first, k);
    if (entry < 0)
        return;
    const setup::layout_block& mask = run == 0 ? f.inputRelays : run == 1 ? f.vlossRelays : f.motionRelays;
    setMaskBit(mask.element(std::size_t(entry)), on);
}

// One mask serves the whole record here, with entry 0 clearing the relay's bit and entry 1 setting
// it. No selection changes nothing.
void zuRSetupVKBEventDlg::OnHddChange() {
    const LRESULT sel = SendDlgItemMessage(E::IDC_OUT_HDD, CB_GETCURSEL, 0, 0);
    if (sel >= 0)
        setMaskBit(fields().hddRelays.offset, sel != 0);
}

// The screen still shows the old relay's settings, so they are saved while m_relay names that
// relay. Switching first would copy them into the new relay's entry.
void zuRSetupVKBEventDlg::OnRelayChange() {
    const int relay = static_cast<int>(SendDlgItemMessage(IDC_RELAY, CB_GETCURSEL, 0, 0));
    UpdateData(TRUE);
    saveGroup(groupFirstChannel(m_group));
    if (relay >= 0 && static_cast<std::size_t>(relay) < fields().channels)
        m_relay = relay;
    loadGroup(groupFirstChannel(m_group));
    UpdateData(FALSE);
}

void zuRSetupVKBEventDlg::OnPtzChannelChange() {
    // Must be read before UpdateData, which replaces it with the new choice. The preset rows on
    // screen still belong to the previous channel.
    const int previous = m_rows.ptzChannel;
    UpdateData(TRUE);
    const int next = m_rows.ptzChannel;
    const int first = groupFirstChannel(m_group);
    savePresets(first, previous, m_shown.shown().rows);
    m_rows.ptzOperation = record().u8(fields().presetOperation.offset);
    loadPresets(first, next);
    // Renews just the preset part of the snapshot. The other rows have not been saved here, so
    // they must go on being compared with the values they were loaded with.
    event_shown shown = m_shown.shown();
    shown.rows.takePresets(m_rows);
    m_shown.take(shown);
    UpdateData(FALSE);
}

// Keeps the index within the 0 to 23 that map to the stored 1 to 24, and shows the result straight
// away.
void zuRSetupVKBEventDlg::OnCheckIntervalKillFocus() {
    UpdateData(TRUE);
    ClampInt(&m_checkInterval, 0, 23);
    UpdateData(FALSE);
}
