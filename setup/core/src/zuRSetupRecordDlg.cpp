/*
 * Edits the recording settings of four channels at once: size, rate, quality, audio and alarm
 * input for each row. The caller sets the model and hands in the stored entries, whose setter also
 * marks the layout in use; given() picks that layout for the later steps. On opening, the lists
 * are filled, the entries become list positions and the remaining rate budget is worked out; a
 * size or rate change repeats that last step and disables OK while the budget is overdrawn. OnOK
 * packs the positions back into the same entries, which the getters then copy out.
 */
#include "setup/zuRSetupRecordDlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_settings.h"
#include "setup/value_tables.h"

#include <cstring>
#include <vector>

namespace {

constexpr int TEXT_CAMERA = 10004, TEXT_SIZE = 10005, TEXT_RATE = 20008, TEXT_QUALITY = 10006,
              TEXT_AUDIO = 10007, TEXT_ALARM = 10095, TEXT_REMAINING = 20439, TEXT_OK = 10002,
              TEXT_CANCEL = 10003, TEXT_NONE = 10040, TEXT_USE = 10041, TEXT_REMAINING_FPS = 20078;

constexpr DWORD list = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD label = WS_VISIBLE | SS_LEFT;

// A row's controls have a base id plus the row number, which the rest of the class relies on, so
// each base id needs four consecutive values. The rows are 14 units apart, at y 36, 50, 64 and 78,
// which leaves room for the remaining line at 93.
std::vector<ui::dialog_item> record_items() {
    std::vector<ui::dialog_item> items = {
        {IDOK, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 215, 119, 50, 12},
        {IDCANCEL, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, u"Cancel", 275, 119, 50, 12},
        {-1, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 7, 318, 105},
        {IDC_REC_CAMERA_HEAD, WC_STATIC, label, 0, u"Camera", 15, 21, 32, 12},
        {IDC_REC_SIZE_HEAD, WC_STATIC, label, 0, u"Size", 49, 21, 56, 12},
        {IDC_REC_RATE_HEAD, WC_STATIC, label, 0, u"Rec.Rate", 108, 21, 43, 12},
        {IDC_REC_QUALITY_HEAD, WC_STATIC, label, 0, u"Quality", 153, 21, 55, 12},
        {IDC_REC_AUDIO_HEAD, WC_STATIC, label, 0, u"Audio", 210, 21, 53, 12},
        {IDC_REC_ALARM_HEAD, WC_STATIC, label, 0, u"Alarm", 265, 21, 53, 12},
    };
    static const WCHAR* const numbers[] = {u"1", u"2", u"3", u"4"};
    for (short r = 0; r < 4; ++r) {
        const short y = static_cast<short>(36 + 14 * r);
        items.push_back({IDC_REC_ROW_LABEL + r, WC_STATIC, label, 0, numbers[r], 15, y, 32, 12});
        items.push_back({IDC_REC_SIZE + r, WC_COMBOBOX, list, 0, u"", 49, y, 56, 100});
        items.push_back({IDC_REC_RATE + r, WC_COMBOBOX, list, 0, u"", 108, y, 43, 100});
        items.push_back({IDC_REC_QUALITY + r, WC_COMBOBOX, list, 0, u"", 153, y, 55, 100});
        items.push_back({IDC_REC_AUDIO + r, WC_COMBOBOX, list, 0, u"", 210, y, 53, 100});
        items.push_back({IDC_REC_ALARM + r, WC_COMBOBOX, list, 0, u"", 265, y, 53, 100});
    }
    items.push_back({IDC_REC_REMAINING, WC_STATIC, label, 0, u"", 48, 93, 270, 12});
    return items;
}

const ui::dialog_template_registration record_template{
    {IDD_RECORD_SETTINGS, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 332, 138,
     u"Record Properties", u"Microsoft Sans Serif", 8, record_items()}};

// Maps any channel or row number to 0 to 3, so an absolute channel number works too: 6 gives 2.
// The % operator keeps the sign, so -1 % 4 is -1, and adding 4 turns it into 3 instead of a
// negative array index.
int row_of(int row) {
    return ((row % 4) + 4) % 4;
}
bool valid_slot(int day, int hour) {
    return day >= 0 && day < 7 && hour >= 0 && hour < 24;
}
bool compare_model(int model, int family) {
    return dvrCompareModel(model, family) != 0;
}
// Cost of a picture size relative to the first list entry. A position outside the list, such as -1
// for no choice, costs 0 and takes nothing from the budget.
int size_factor(int position) {
    return position == 0 ? 1 : position == 1 ? 2 : position == 2 ? 4 : 0;
}
CString number(int n) {
    return CString(std::to_string(n).c_str());
}

} // namespace

// The first range runs from the size lists through the rate lists, so those two id blocks must
// follow each other with no other combo box between them.
BEGIN_MESSAGE_MAP(zuRSetupRecordDlg, CDialog)
ON_BN_CLICKED(IDOK, &zuRSetupRecordDlg::OnOK)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_REC_SIZE, IDC_REC_RATE + 3, &zuRSetupRecordDlg::OnSizeOrRateChange)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_REC_AUDIO, IDC_REC_AUDIO + 3, &zuRSetupRecordDlg::OnAudioChange)
END_MESSAGE_MAP()

zuRSetupRecordDlg::zuRSetupRecordDlg(CWnd* parent) : CDialog(IDD_RECORD_SETTINGS, parent) {}

// Call this before the dialog opens, since the audio and alarm lists, the budget and the visible
// columns depend on the model.
void zuRSetupRecordDlg::setModel(int model, int version) {
    m_model = model;
    m_version = version;
}

void zuRSetupRecordDlg::setFirmwareText(const char* text) {
    m_flags = TakeFirmwareText(text, m_firmware);
}

// Finds the bytes a row edits: the chosen day and hour in the weekly table, or else the channel's
// single entry. In weekly mode a day or hour out of range gives null, so callers must check the
// result.
std::uint8_t* zuRSetupRecordDlg::vkdEntry(int row) {
    const int r = row_of(row);
    if (m_weekly)
        return valid_slot(m_day, m_hour) ? m_vkdWeekly[r][m_day][m_hour] : nullptr;
    return m_vkdChannel[r];
}
const std::uint8_t* zuRSetupRecordDlg::vkdEntry(int row) const {
    return const_cast<zuRSetupRecordDlg*>(this)->vkdEntry(row);
}

void zuRSetupRecordDlg::keepGroup(int firstChannel, int videoSystem, std::uint8_t callerFlag) {
    m_firstChannel = firstChannel;
    m_videoSystem = videoSystem;
    m_callerFlag = callerFlag;
}

// The entry must point to VKD_ENTRY_SIZE bytes. A slot outside 7 days by 24 hours is not stored,
// though the channel group and the layout mark are still set.
void zuRSetupRecordDlg::setEntryVKD(int firstChannel, int row, int day, int hour, const std::uint8_t* entry,
                                    int videoSystem, std::uint8_t callerFlag) {
    keepGroup(firstChannel, videoSystem, callerFlag);
    if (valid_slot(day, hour))
        std::memcpy(m_vkdWeekly[row_of(row)][day][hour], entry, VKD_ENTRY_SIZE);
    m_vkdGiven = 1;
}
// For an invalid slot the output is left untouched, so the caller must not count on it being
// filled.
void zuRSetupRecordDlg::getEntryVKD(int row, int day, int hour, std::uint8_t* out) const {
    if (valid_slot(day, hour))
        std::memcpy(out, m_vkdWeekly[row_of(row)][day][hour], VKD_ENTRY_SIZE);
}
void zuRSetupRecordDlg::setChannelEntry8(int firstChannel, int row, const std::uint8_t* entry,
                                         int videoSystem, std::uint8_t callerFlag) {
    keepGroup(firstChannel, videoSystem, callerFlag);
    std::memcpy(m_vkdChannel[row_of(row)], entry, VKD_ENTRY_SIZE);
    m_vkdGiven = 1;
}
void zuRSetupRecordDlg::getChannelEntry8(int row, std::uint8_t* out) const {
    std::memcpy(out, m_vkdChannel[row_of(row)], VKD_ENTRY_SIZE);
}
void zuRSetupRecordDlg::setChannelEntry4(int firstChannel, int row, const std::uint8_t* entry,
                                         int videoSystem, std::uint8_t callerFlag) {
    keepGroup(firstChannel, videoSystem, callerFlag);
    std::memcpy(m_vkb[row_of(row)], entry, ENTRY4_SIZE);
    m_vkbGiven = 1;
}
void zuRSetupRecordDlg::getChannelEntry4(int row, std::uint8_t* out) const {
    std::memcpy(out, m_vkb[row_of(row)], ENTRY4_SIZE);
}
// Unlike the other setters, this one takes no first channel, so the row labels follow whatever
// m_firstChannel already holds.
void zuRSetupRecordDlg::setChannelEntryZEL(int row, const std::uint8_t* entry, int videoSystem) {
    std::memcpy(m_zel[row_of(row)], entry, ENTRY4_SIZE);
    m_videoSystem = videoSystem;
    m_zelGiven = 1;
}
void zuRSetupRecordDlg::getChannelEntryZEL(int row, std::uint8_t* out) const {
    std::memcpy(out, m_zel[row_of(row)], ENTRY4_SIZE);
}

// The marks are tested in a fixed order, so ZEL wins over VKB and VKB over VKD if one dialog
// object was given several. No setter here clears another's mark.
zuRSetupRecordDlg::kind zuRSetupRecordDlg::given() const {
    if (m_zelGiven)
        return kind::zel;
    if (m_vkbGiven)
        return kind::vkb;
    if (m_vkdGiven)
        return kind::vkd;
    return kind::none;
}

void zuRSetupRecordDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    for (int r = 0; r < 4; ++r) {
        DDX_CBIndex(pDX, IDC_REC_SIZE + r, m_size[r]);
        DDX_CBIndex(pDX, IDC_REC_RATE + r, m_rate[r]);
        DDX_CBIndex(pDX, IDC_REC_AUDIO + r, m_audio[r]);
        DDX_CBIndex(pDX, IDC_REC_QUALITY + r, m_quality[r]);
    }
    DDX_Text(pDX, IDC_REC_REMAINING, m_remainingText);
    for (int r = 0; r < 4; ++r)
        DDX_CBIndex(pDX, IDC_REC_ALARM + r, m_alarm[r]);
}

// The rest of the class works with list positions, so the order and number of entries here must
// agree with the conversions used on opening and in OnOK. With no entries given, the size and rate
// lists are not filled.
void zuRSetupRecordDlg::fillLists() {
    CzuRemoteSetupApp& app = theSetupApp();
    const kind k = given();
    const bool pal = m_videoSystem != 0;
    for (int r = 0; r < 4; ++r) {
        if (k != kind::none) {
            FillComboFromPtrList(this, IDC_REC_SIZE + r, RecordSizeTexts(pal, app.companyCode == 63), 3);
            static const char* const zel_ntsc[] = {"1", "2", "3", "7", "10", "15", "30"};
            static const char* const zel_pal[] = {"1", "2", "3", "6", "8", "13", "25"};
            if (k == kind::zel)
                FillComboFromPtrList(this, IDC_REC_RATE + r, pal ? zel_pal : zel_ntsc, 7);
            else
                FillComboFromPtrList(this, IDC_REC_RATE + r, RecordRateTexts(pal), 6);
        }
        FillComboFromStrings(
            this, IDC_REC_QUALITY + r,
            {app.GetText(10043), app.GetText(10093), app.GetText(10042), app.GetText(10094)});
        // The position of the none entry differs by list: 2 in the two-input list, 4 in the
        // four-input list, and 0 in the list that offers only none or use.
        if (compare_model(m_model, 3))
            FillComboFromStrings(this, IDC_REC_AUDIO + r, {u"1", u"2", app.GetText(TEXT_NONE)});
        else if (app.companyCode == 71 && m_model == 23)
            FillComboFromStrings(this, IDC_REC_AUDIO + r, {app.GetText(TEXT_NONE), app.GetText(TEXT_USE)});
        else
            FillComboFromStrings(this, IDC_REC_AUDIO + r, {u"1", u"2", u"3", u"4", app.GetText(TEXT_NONE)});
        std::vector<CString> alarms;
        // The inputs take positions 0 to 7 or 0 to 3, and the none entry follows at 8 or 4.
        const int inputs = (m_model == 8 || m_model == 9) ? 8 : 4;
        for (int i = 1; i <= inputs; ++i)
            alarms.push_back(number(i));
        alarms.push_back(app.GetText(TEXT_NONE));
        FillComboFromStrings(this, IDC_REC_ALARM + r, alarms);
    }
}

void zuRSetupRecordDlg::entriesToSelections() {
    const kind k = given();
    for (int r = 0; r < 4; ++r) {
        if (k == kind::zel || k == kind::vkb) {
            const std::uint8_t* e = k == kind::zel ? m_zel[r] : m_vkb[r];
            m_size[r] = k == kind::zel ? ValueToComboIndexRec(KIND_IMAGE_SIZE, e[0])
                                       : ValueToComboIndexVKB(KIND_IMAGE_SIZE, e[0]);
            // KIND_RATE_NTSC is used for both video systems, here and in OnOK. The two must stay
            // the same, or confirming the dialog without a change could alter the stored rate.
            m_rate[r] = k == kind::zel ? ValueToComboIndexRec(KIND_RATE_NTSC, e[1])
                                       : ValueToComboIndexVKB(KIND_RATE_NTSC, e[1]);
            m_quality[r] = e[2];
            // One byte carries two choices, audio in the low four bits and alarm in the high four:
            // 0x41 gives audio position 1 and alarm position 4.
            m_audio[r] = e[3] & 0x0F;
            m_alarm[r] = e[3] >> 4;
            // The list for this family ends at position 2, its none entry, so larger stored values
            // are shown as none.
            if (compare_model(m_model, 3) && m_audio[r] > 1)
                m_audio[r] = 2;
        } else if (k == kind::vkd) {
            const std::uint8_t* e = vkdEntry(r);
            if (!e)
                continue;
            // VKD entries hold the list positions themselves. The bytes are read as signed, so
            // 0xFF becomes -1 and leaves the list without a choice.
            m_size[r] = static_cast<std::int8_t>(e[0]);
            m_rate[r] = static_cast<std::int8_t>(e[1]);
            m_quality[r] = static_cast<std::int8_t>(e[2]);
            m_audio[r] = static_cast<std::int8_t>(e[3]);
            m_alarm[r] = static_cast<std::int8_t>(e[4]);
        }
    }
}

// Each row costs its size factor times its rate, and what the four rows leave of the model's
// capacity must not fall below zero for OK to be enabled. For ZEL without PAL, a row with factor 4
// and rate 30 costs 120 and leaves 3 of 123; a second such row gives -117.
void zuRSetupRecordDlg::computeRemaining() {
    const kind k = given();
    const bool pal = m_videoSystem != 0;
    const int rate_kind = pal ? KIND_RATE_PAL : KIND_RATE_NTSC;
    bool shown = true;
    if (k == kind::zel) {
        int sum = 0;
        for (int r = 0; r < 4; ++r)
            sum += size_factor(m_size[r]) * (m_rate[r] < 0 ? 0 : ComboIndexToValueRec(rate_kind, m_rate[r]));
        m_remaining = (pal ? 103 : 123) - sum;
    } else if (k == kind::vkb) {
        // The VKB total starts from m_usedFrames, so that amount is gone before the four rows here
        // are counted.
        float used = m_usedFrames;
        for (int r = 0; r < 4; ++r)
            used += static_cast<float>(size_factor(m_size[r])) *
                    (m_rate[r] < 0 ? 0.0f : RateIndexToFpsF(rate_kind, m_rate[r]));
        // Rounds a fractional total up, so that part of a frame counts as a whole one: 30.5
        // becomes 31, while 30.0 stays 30.
        const int taken = static_cast<int>(used + 0.9999f);
        int capacity = -1;
        switch (m_model) {
            case 7:
            case 17:
                capacity = pal ? 107 : 127;
                break;
            case 8:
            case 18:
                capacity = pal ? 206 : 246;
                break;
            case 5:
            case 15:
                capacity = pal ? 115 : 135;
                break;
            case 9:
            case 19:
                capacity = pal ? 214 : 254;
                break;
            default:
                break;
        }
        // A model without a capacity above gets 0 remaining, which keeps OK enabled whatever the
        // rows use.
        m_remaining = capacity < 0 ? 0 : capacity - taken;
    } else if (k == kind::vkd && m_model == 23) {
        double sum = 0;
        for (int r = 0; r < 4; ++r)
            sum += size_factor(m_size[r]) *
                   (m_rate[r] < 0 ? 0.0 : RateIndexToFpsValue(KIND_RATE_NTSC, m_rate[r]));
        // The cast drops the fraction here, so a sum of 100.5 leaves 123 - 100 = 23.
        m_remaining = 123 - static_cast<int>(sum);
    } else {
        // No budget is kept in this case: the text stays as it was, and 0 leaves OK enabled.
        m_remaining = 0;
        shown = false;
    }
    if (shown)
        m_remainingText = theSetupApp().FormatText(TEXT_REMAINING_FPS, m_remaining);
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_remaining >= 0);
}

// Hiding a column leaves the selections of its lists in place, so OnOK still writes them back.
void zuRSetupRecordDlg::showColumn(int head, int first, bool show) {
    const int cmd = show ? SW_SHOW : SW_HIDE;
    if (CWnd* w = GetDlgItem(head))
        w->ShowWindow(cmd);
    for (int r = 0; r < 4; ++r)
        if (CWnd* w = GetDlgItem(first + r))
            w->ShowWindow(cmd);
}

// The first three branches test whether model, version and company qualify, and each then takes
// its answer from m_alarmAllowed. The tests after them can only hide the column again: model 23
// qualifies at any version, but not with company code 71 or 65.
bool zuRSetupRecordDlg::alarmColumnShown() const {
    const int c = theSetupApp().companyCode;
    const int m = m_model;
    bool shown = false;
    if (m_version >= 10 && (m == 13 || m == 15 || m == 17 || m == 18 || m == 19))
        shown = m_alarmAllowed != 0;
    else if ((c == 33 || c == 233) && m_version >= 10 &&
             (m == 3 || m == 8 || m == 9 || m == 15 || m == 17 || m == 18 || m == 19))
        shown = m_alarmAllowed != 0;
    else if (m_flags.f6 || m == 23 || m == 25 || m == 27)
        shown = m_alarmAllowed != 0;
    if ((c == 71 || c == 65) && m == 23)
        shown = false;
    if (c == 65 && m_flags.f6)
        shown = false;
    return shown;
}

BOOL zuRSetupRecordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(m_recordMode == 2 ? 20590 : m_recordMode == 3 ? 20010 : 20058));
    SetDlgItemText(IDC_REC_CAMERA_HEAD, app.GetText(TEXT_CAMERA));
    SetDlgItemText(IDC_REC_SIZE_HEAD, app.GetText(TEXT_SIZE));
    SetDlgItemText(IDC_REC_RATE_HEAD, app.GetText(TEXT_RATE));
    SetDlgItemText(IDC_REC_QUALITY_HEAD, app.GetText(TEXT_QUALITY));
    SetDlgItemText(IDC_REC_AUDIO_HEAD, app.GetText(TEXT_AUDIO));
    SetDlgItemText(IDC_REC_ALARM_HEAD, app.GetText(TEXT_ALARM));
    SetDlgItemText(IDC_REC_REMAINING, app.GetText(TEXT_REMAINING));
    SetDlgItemText(IDOK, app.GetText(TEXT_OK));
    SetDlgItemText(IDCANCEL, app.GetText(TEXT_CANCEL));

    // The lists need their entries before UpdateData(FALSE) can select a position in them.
    fillLists();
    entriesToSelections();
    UpdateData(FALSE);
    // Reading the controls straight back turns a position its list does not have into -1, so the
    // budget counts only what is really shown. The last UpdateData then displays the computed
    // text.
    UpdateData(TRUE);
    computeRemaining();
    UpdateData(FALSE);

    // m_firstChannel counts from zero, so a value of 4 labels the rows 5 to 8.
    for (int r = 0; r < 4; ++r)
        SetDlgItemText(IDC_REC_ROW_LABEL + r, number(m_firstChannel + r + 1));
    const int c = app.companyCode;
    // With these company codes, model 7 hides the audio column for the group whose rows are
    // labelled 5 to 8.
    if ((c == 33 || c == 133 || c == 1048 || c == 233 || c == 1056) && m_model == 7)
        showColumn(IDC_REC_AUDIO_HEAD, IDC_REC_AUDIO, m_firstChannel != 4);
    showColumn(IDC_REC_ALARM_HEAD, IDC_REC_ALARM, alarmColumnShown());
    return TRUE;
}

// The order matters: without the first call the budget would use the old positions, and without
// the last the new text would not appear.
void zuRSetupRecordDlg::OnSizeOrRateChange(UINT) {
    UpdateData(TRUE);
    computeRemaining();
    UpdateData(FALSE);
}

// Runs when the operator picks an audio input and sets another row that had the same input to
// none. The tests at the top limit this to certain models and companies; elsewhere rows may share
// an input.
void zuRSetupRecordDlg::OnAudioChange(UINT id) {
    const int c = theSetupApp().companyCode;
    if (c == 65 && m_flags.f6)
        return;
    if (!(m_flags.f6 ||
          ((c == 33 || c == 233) && (m_model == 8 || m_model == 9 || compare_model(m_model, 3)))))
        return;
    UpdateData(TRUE);
    const int none = compare_model(m_model, 4) ? 4 : 2;
    const int row = static_cast<int>(id) - IDC_REC_AUDIO;
    // Choosing none ends here, because several rows may have no audio input at the same time.
    if (row < 0 || row > 3 || m_audio[row] == none)
        return;
    // One audio input serves one channel.
    if (row == 0) {
        for (int r = 1; r < 4; ++r)
            if (m_audio[r] == m_audio[0])
                m_audio[r] = none;
    } else {
        // Lists the other rows in the order they are searched. Only the first match is cleared,
        // which is enough as long as no two rows shared an input before: if row 2 picks the input
        // of row 1, row 1 becomes none. The entry for row 0 is never read, as that row is handled
        // above.
        static const int order[4][3] = {{0, 0, 0}, {0, 2, 3}, {1, 0, 3}, {1, 2, 0}};
        for (int other : order[row]) {
            if (m_audio[other] == m_audio[row]) {
                m_audio[other] = none;
                break;
            }
        }
    }
    // Setting a selection from code sends no CBN_SELCHANGE, so this does not call the handler
    // again.
    UpdateData(FALSE);
}

void zuRSetupRecordDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    const kind k = given();
    // A list without a choice (-1) keeps the byte it came with.
    auto keep_or = [](std::uint8_t& byte, int position, int value) {
        if (position >= 0)
            byte = static_cast<std::uint8_t>(value);
    };
    for (int r = 0; r < 4; ++r) {
        if (k == kind::zel || k == kind::vkb) {
            std::uint8_t* e = k == kind::zel ? m_zel[r] : m_vkb[r];
            // The position is passed next to the converted value because only the position tells
            // whether there was a choice. The conversion runs even for -1, but its result is then
            // dropped.
            keep_or(e[0], m_size[r],
                    k == kind::zel ? ComboIndexToValueRec(KIND_IMAGE_SIZE, m_size[r])
                                   : ComboIndexToValueVKB(KIND_IMAGE_SIZE, m_size[r]));
            keep_or(e[1], m_rate[r],
                    k == kind::zel ? ComboIndexToValueRec(KIND_RATE_NTSC, m_rate[r])
                                   : ComboIndexToValueVKB(KIND_RATE_NTSC, m_rate[r]));
            keep_or(e[2], m_quality[r], m_quality[r]);
            int audio = m_audio[r];
            if (compare_model(m_model, 3) && audio > 1)
                audio = 2;
            // Each half of the byte keeps its stored bits if its list has no choice, so one can
            // change without the other. Audio 1 with alarm 4 gives 1 | (4 << 4) = 0x41.
            const int low = audio >= 0 ? (audio & 0x0F) : (e[3] & 0x0F);
            const int high = m_alarm[r] >= 0 ? (m_alarm[r] & 0x0F) : (e[3] >> 4);
            e[3] = static_cast<std::uint8_t>(low | (high << 4));
        } else if (k == kind::vkd) {
            // This must find the same slot as on opening, so m_weekly, m_day and m_hour must not
            // change while the dialog is open. A row without a valid slot is skipped.
            std::uint8_t* e = vkdEntry(r);
            if (!e)
                continue;
            keep_or(e[0], m_size[r], m_size[r]);
            keep_or(e[1], m_rate[r], m_rate[r]);
            keep_or(e[2], m_quality[r], m_quality[r]);
            keep_or(e[3], m_audio[r], m_audio[r]);
            keep_or(e[4], m_alarm[r], m_alarm[r]);
        }
    }
    EndDialog(IDOK);
}
