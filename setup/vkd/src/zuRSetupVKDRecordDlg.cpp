/*
 * Edits the recording schedule of up to sixteen channels, four at a time, as daily or weekly
 * hours. loadGroup copies the record's entries into memory and derives one flag per hour for
 * continuous, motion and alarm; strips then show the entries and grids show the flags. saveGroup
 * goes the other way, merging strip entries and grid flags into the copies and writing those of
 * the schedule mode in force to the record. Handlers therefore save the shown group before they
 * change the group, day or mode, and refresh afterwards. A split layout keeps alarm recording in
 * blocks and strips of its own, while the combined one folds it into the main type byte.
 */
#include "vkd/zuRSetupVKDRecordDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_settings.h"
#include "setup/record_view.h"
#include "setup/remote_setup_main.h"
#include "setup/record_page.h"
#include "setup/value_tables.h"
#include "setup/zuRSetupRecordDlg.h"

#include <cstring>

namespace {

// Must equal the code by which the main dialog picks the split template. The code below looks up
// controls that stand in just one of the two templates, so split() and the template have to agree.
constexpr int COMPANY_SPLIT = 65;
constexpr int COMPANY_WITHOUT_ALARM_COLUMN = 71;

// Controls.
constexpr int IDC_GROUP_LABEL = 603;
// The index is the group number. The ids do not run in order (group 0 is 254, group 2 is 240), so
// a click is matched by searching this array. The message map's range 240 to 255 also covers ids
// that are no group button, and those fall through the search.
constexpr int IDC_GROUP_RADIOS[4] = {254, 255, 240, 241};
constexpr int IDC_RECORD_PAGE_LABEL = 642;
constexpr int IDC_RECORD_PAGE = 295;
constexpr int IDC_SCHEDULE_MODE = 356;
constexpr int IDC_DAY = 381;
constexpr int IDC_PRE_EVENT = 455;
constexpr int IDC_POST_EVENT = 226;
constexpr int IDC_INTENSIVE = 296;
constexpr int IDC_INTENSIVE_PRIORITY = 297;
constexpr int IDC_PANIC = 298;
constexpr int IDC_PANIC_TIME = 299;
constexpr int IDC_ADVANCED_SET = 257;
constexpr int IDC_RECORD_SET = 259;
constexpr int IDC_MAIN_STRIP_PLACE = 6292;
constexpr int IDC_ALARM_GRID_PLACE = 406;
constexpr int IDC_CONTINUOUS_GRID_PLACE = 407;
constexpr int IDC_MOTION_GRID_PLACE = 408;
constexpr int IDC_SELECT_LEGEND_PLACE = 405;
constexpr int IDC_CANCEL_LEGEND_PLACE = 411;
constexpr int IDC_ALARM_STRIP_PLACE = 404;
constexpr int IDC_ALARM_HEAD = 542;
constexpr int IDC_ADVANCED_LABELS = 265; // 265 to 268
constexpr int IDC_MANUAL_LABELS = 269;   // 269 to 272
constexpr int ADVANCED_SIZE[4] = {349, 352, 353, 354};
constexpr int ADVANCED_RATE[4] = {350, 357, 360, 363};
constexpr int ADVANCED_QUALITY[4] = {351, 358, 361, 364};
constexpr int ADVANCED_AUDIO[4] = {691, 359, 362, 365};
// OnInitDialog hides these four by their literal numbers, so a change here has to be made there
// too.
constexpr int ADVANCED_ALARM[4] = {402, 403, 409, 410};
constexpr int MANUAL_SIZE[4] = {382, 386, 390, 394};
constexpr int MANUAL_RATE[4] = {383, 387, 391, 395};
constexpr int MANUAL_QUALITY[4] = {384, 388, 392, 396};
constexpr int MANUAL_AUDIO[4] = {385, 389, 393, 397};

// The zero heading and the null id list mean that this table has no alarm column, which is why
// DoDataExchange passes null for it as well. Both layouts use the table: for the manual entries
// when combined, for the alarm strip's entries when split.
constexpr row_table_ids MANUAL_TABLE{{399, 400, 1240, 401, 1241, 0},
                                     IDC_MANUAL_LABELS,
                                     MANUAL_SIZE,
                                     MANUAL_RATE,
                                     MANUAL_QUALITY,
                                     MANUAL_AUDIO,
                                     nullptr,
                                     IDC_RECORD_SET};

constexpr int STRIP_HEIGHT = 36;
constexpr int GRID_HEIGHT = 74;
constexpr int LEGEND_HEIGHT = 17; // the swatch; a taller window would cover the table below it

// Which of continuous, motion and alarm each combined type byte 0..7 records.
constexpr bool COMBINED[8][3] = {{false, false, false}, {true, false, false}, {false, true, false},
                                 {false, false, true},  {true, true, false},  {true, false, true},
                                 {false, true, true},   {true, true, true}};
// By grid kind: the flag's column of COMBINED.
constexpr int CONTINUOUS = 0;
constexpr int MOTION = 1;
constexpr int ALARM = 2;

// Inverse of COMBINED, found by searching its rows: continuous with alarm but no motion matches
// row 5, so the byte is 5. The eight rows hold all eight combinations, so the search always finds
// one.
std::uint8_t combined_type(bool continuous, bool motion, bool alarm) {
    for (std::uint8_t t = 0; t < 8; ++t)
        if (COMBINED[t][CONTINUOUS] == continuous && COMBINED[t][MOTION] == motion &&
            COMBINED[t][ALARM] == alarm)
            return t;
    return 0;
}
// The split layout's main byte leaves alarm out, since the alarm block stores that on its own.
// Continuous with motion gives 4, the same value as in COMBINED.
std::uint8_t split_main_type(bool continuous, bool motion) {
    return continuous && motion ? 4 : continuous ? 1 : motion ? 2 : 0;
}

// The three flags of one hour from a main block's type byte: false when the value names none.
bool flags_of(std::uint8_t type, bool splitLayout, bool weekly, bool (&out)[3]) {
    // Cleared before any test, so a value that names no schedule leaves all three false. loadGroup
    // ignores the return value and relies on this.
    out[0] = out[1] = out[2] = false;
    // Type 8 counts in weekly blocks only. It is read but never produced by a save: once the day
    // is saved again it becomes 7 in the combined layout (all three flags) or 4 in the split one
    // (continuous and motion).
    if (weekly && type == 8) {
        out[CONTINUOUS] = out[MOTION] = true;
        out[ALARM] = !splitLayout;
        return true;
    }
    // Here 1, 2 and 4 are the only values with a meaning. A 3, which is alarm in the combined
    // layout, sets nothing in a split main block.
    if (splitLayout) {
        out[CONTINUOUS] = type == 1 || type == 4;
        out[MOTION] = type == 2 || type == 4;
        return out[CONTINUOUS] || out[MOTION];
    }
    if (type >= 1 && type <= 7) {
        for (int k = 0; k < 3; ++k)
            out[k] = COMBINED[type][k];
        return true;
    }
    return false;
}

// Both layouts: the operations on the left, the grids and the right-hand table on the right. The
// split one puts the alarm grid and an alarm strip into the right-hand group.
ui::dialog_template record_template(UINT id, bool splitLayout) {
    using namespace record_page_style;
    std::vector<ui::dialog_item> items;
    AddRecordPageHead(items, IDC_DAY, 100);
    // The intensive and panic pairs share the same coordinates, for example both labels at 192,
    // 72. That does no harm as long as OnInitDialog hides all eight controls; showing both pairs
    // would need new places.
    items.insert(
        items.end(),
        {
            // Carried lists, hidden at initialisation.
            {559, WC_STATIC, label, 0, u"Intensive Record", 192, 72, 40, 9},
            {IDC_INTENSIVE, WC_COMBOBOX, list, 0, u"", 234, 70, 36, 60},
            {560, WC_STATIC, label, 0, u"Intensive Record Priority", 192, 88, 40, 9},
            {IDC_INTENSIVE_PRIORITY, WC_COMBOBOX, list, 0, u"", 234, 86, 36, 60},
            {555, WC_STATIC, label, 0, u"Panic Recording", 192, 72, 40, 9},
            {IDC_PANIC, WC_COMBOBOX, list, 0, u"", 234, 70, 36, 60},
            {556, WC_STATIC, label, 0, u"Panic Recording Time", 192, 88, 40, 9},
            {IDC_PANIC_TIME, WC_COMBOBOX, list, 0, u"", 234, 86, 36, 100},
            {645, WC_BUTTON, group, 0, u"Advanced  Recording", 7, 110, 270, 100},
            {IDC_MAIN_STRIP_PLACE, WC_STATIC, hidden_label, 0, u"<Record Properties>", 14, 214, 256, 20},
            {689, WC_STATIC, label, 0, u"Continuous Schedule", 285, 7, 120, 9},
            {IDC_CONTINUOUS_GRID_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 17, 268, 46},
            {690, WC_STATIC, label, 0, u"Motion  Schedule", 285, 68, 120, 9},
            {IDC_MOTION_GRID_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 78, 268, 46},
        });
    AddRowTable(items, 14, 122,
                {{646, 647, 648, 649, 652, IDC_ALARM_HEAD},
                 IDC_ADVANCED_LABELS,
                 ADVANCED_SIZE,
                 ADVANCED_RATE,
                 ADVANCED_QUALITY,
                 ADVANCED_AUDIO,
                 ADVANCED_ALARM,
                 IDC_ADVANCED_SET},
                row_table_shape::set_below);
    // Group box 398 is in both branches but frames different things, alarm recording here and
    // manual recording below, and setTexts picks its caption by the same test.
    if (splitLayout) {
        items.push_back({398, WC_BUTTON, group, 0, u"Alarm Recording", 285, 130, 268, 192});
        items.push_back({651, WC_STATIC, label, 0, u"Alarm Schedule", 292, 142, 120, 9});
        items.push_back({IDC_ALARM_GRID_PLACE, WC_STATIC, hidden_label, 0, u"", 292, 152, 254, 46});
        items.push_back(
            {IDC_ALARM_STRIP_PLACE, WC_STATIC, hidden_label, 0, u"<Record Properties>", 292, 202, 254, 20});
        AddRowTable(items, 292, 228, MANUAL_TABLE, row_table_shape::set_below);
    } else {
        items.push_back({651, WC_STATIC, label, 0, u"Alarm Schedule", 285, 129, 120, 9});
        items.push_back({IDC_ALARM_GRID_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 139, 268, 46});
        // The legend placeholders and their labels exist in this branch only, so code that touches
        // them must first test split() or accept a null window.
        items.push_back({IDC_SELECT_LEGEND_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 190, 8, 12});
        items.push_back({655, WC_STATIC, label, 0, u"Select", 297, 191, 40, 9});
        items.push_back({IDC_CANCEL_LEGEND_PLACE, WC_STATIC, hidden_label, 0, u"", 340, 190, 8, 12});
        items.push_back({656, WC_STATIC, label, 0, u"Cancel", 352, 191, 40, 9});
        items.push_back({398, WC_BUTTON, group, 0, u"Manual Recording", 285, 208, 268, 100});
        AddRowTable(items, 292, 220, MANUAL_TABLE, row_table_shape::set_below);
    }
    return PageTemplate(id, 560, 362, std::move(items));
}

// Both layouts are registered when the program starts, before the company code is looked at. The
// choice between them is made later, by the template id the main dialog passes when it places the
// page.
const ui::dialog_template_registration combined_template{record_template(IDD_VKD_RECORD, false)};
const ui::dialog_template_registration split_template{record_template(IDD_VKD_RECORD_SPLIT, true)};

CString text(int id) {
    return theSetupApp().GetText(id);
}

// An entry not wholly inside the record reads as no recording at all.
RecordEntryVKD entry_from(std::span<const std::uint8_t> bytes) {
    // Callers ask for 8 bytes, so RecordEntryVKD has to stay 8 bytes long; with any other size the
    // test below would fail and every entry would read as zeros. A short span is what an entry
    // past the record's end gives.
    RecordEntryVKD e{};
    if (bytes.size() == sizeof e)
        std::memcpy(&e, bytes.data(), sizeof e);
    return e;
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKDRecordDlg, family_page_dialog)
ON_CONTROL_RANGE(BN_CLICKED, 240, 255, &zuRSetupVKDRecordDlg::OnGroupSelected)
ON_CBN_SELCHANGE(IDC_SCHEDULE_MODE, &zuRSetupVKDRecordDlg::OnScheduleModeChanged)
ON_CBN_SELCHANGE(IDC_DAY, &zuRSetupVKDRecordDlg::OnDayChanged)
ON_CBN_SELCHANGE(IDC_RECORD_PAGE, &zuRSetupVKDRecordDlg::OnRecordModeSelected)
ON_CBN_SELCHANGE(IDC_PANIC, &zuRSetupVKDRecordDlg::OnPanicChanged)
ON_CBN_SELCHANGE(IDC_PRE_EVENT, &zuRSetupVKDRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_POST_EVENT, &zuRSetupVKDRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_INTENSIVE, &zuRSetupVKDRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_INTENSIVE_PRIORITY, &zuRSetupVKDRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_PANIC_TIME, &zuRSetupVKDRecordDlg::OnListChoice)
ON_BN_CLICKED(IDC_ADVANCED_SET, &zuRSetupVKDRecordDlg::OnAdvancedSet)
ON_BN_CLICKED(IDC_RECORD_SET, &zuRSetupVKDRecordDlg::OnRecordSet)
ON_MESSAGE(WM_SETUP_STRIP_CHANGED, &zuRSetupVKDRecordDlg::OnStripChanged)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &zuRSetupVKDRecordDlg::OnGridChanged)
END_MESSAGE_MAP()

zuRSetupVKDRecordDlg::zuRSetupVKDRecordDlg() : family_page_dialog(IDD_VKD_RECORD) {}

void zuRSetupVKDRecordDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setOwner(values.mainDialog);
    setRecord(values.record);
}

bool zuRSetupVKDRecordDlg::split() const {
    return theSetupApp().companyCode == COMPANY_SPLIT;
}

// Before setup version 11 the record ends inside the split layout's weekly alarm block: the hours past
// its end show no alarm recording and are never written, since the recorder never gets them.
setup::record_view zuRSetupVKDRecordDlg::record() const {
    return setup::record_view(m_record, VkdRecordSize(m_version));
}

int zuRSetupVKDRecordDlg::groupFirstChannel(int group) {
    // Group 2 starts at channel 8. A number outside 0 to 3 falls back to channel 0, so the result
    // can always index four channels out of sixteen.
    return group >= 0 && group <= 3 ? 4 * group : 0;
}

void zuRSetupVKDRecordDlg::DoDataExchange(CDataExchange* pDX) {
    // The exchange moves everything at once: UpdateData(TRUE) overwrites all these members from
    // the controls, UpdateData(FALSE) does the reverse. A handler that sets a member must
    // therefore push it out before the next read. A list with no selection gives -1, which
    // saveGroup takes as leave the stored field alone.
    DDX_CBIndex(pDX, IDC_SCHEDULE_MODE, m_scheduleMode);
    DDX_CBIndex(pDX, IDC_PRE_EVENT, m_preEvent);
    DDX_CBIndex(pDX, IDC_POST_EVENT, m_postEvent);
    DDX_CBIndex(pDX, IDC_INTENSIVE, m_intensive);
    DDX_CBIndex(pDX, IDC_INTENSIVE_PRIORITY, m_intensivePriority);
    DDX_CBIndex(pDX, IDC_PANIC, m_panic);
    DDX_CBIndex(pDX, IDC_PANIC_TIME, m_panicTime);
    DDX_CBIndex(pDX, IDC_DAY, m_day);
    ExchangeRowTexts(pDX, ADVANCED_SIZE, ADVANCED_RATE, ADVANCED_QUALITY, ADVANCED_AUDIO, ADVANCED_ALARM, m_advanced);
    ExchangeRowTexts(pDX, MANUAL_SIZE, MANUAL_RATE, MANUAL_QUALITY, MANUAL_AUDIO, nullptr, m_manual);
}

void zuRSetupVKDRecordDlg::setTexts() {
    // Holds only ids that both layouts have; texts that depend on the layout are set after the
    // loop.
    static constexpr int by_id[][2] = {{IDC_GROUP_LABEL, 20003},
                                       {254, 20567},
                                       {255, 20568},
                                       {240, 20569},
                                       {241, 20570},
                                       {IDC_RECORD_PAGE_LABEL, 20016},
                                       {643, 20005},
                                       {644, 20006},
                                       {653, 20011},
                                       {654, 20012},
                                       {559, 20134},
                                       {560, 20436},
                                       {555, 20511},
                                       {556, 20510},
                                       {646, 10004},
                                       {647, 10005},
                                       {648, 20008},
                                       {649, 10006},
                                       {652, 10007},
                                       {IDC_ALARM_HEAD, 10095},
                                       {IDC_ADVANCED_SET, 10008},
                                       {651, 20009},
                                       {689, 20014},
                                       {690, 20015},
                                       {399, 10004},
                                       {400, 10005},
                                       {1240, 20008},
                                       {401, 10006},
                                       {1241, 10007},
                                       {IDC_RECORD_SET, 10008}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, text(textId));
    if (!split()) {
        SetDlgItemText(655, text(10162));
        SetDlgItemText(656, text(10181));
    }
    // The two group boxes keep their ids in both layouts, but their captions follow what they
    // frame.
    SetDlgItemText(645, text(split() ? 20590 : 20626));
    SetDlgItemText(398, text(split() ? 20440 : 20623));
}

void zuRSetupVKDRecordDlg::fillLists() {
    // An entry's position in the schedule, pre-event, post-event and intensive lists is the value
    // saved in the record: picking the third pre-event text stores 2. Reordering the texts would
    // change the meaning of records already written.
    FillComboFromStrings(this, IDC_SCHEDULE_MODE, SetupTexts({10067, 10068}));
    FillComboFromStrings(this, IDC_PRE_EVENT, SetupTexts({20572, 20573, 20574, 20575, 20576}));
    FillComboFromStrings(this, IDC_POST_EVENT,
                         SetupTexts({20576, 20577, 20578, 20579, 20580, 20583, 20584, 20585}));
    FillComboFromStrings(this, IDC_INTENSIVE, SetupTexts({10040, 10041}));
    FillComboFromStrings(this, IDC_INTENSIVE_PRIORITY, {u"FPS", u"SIZE"});
    FillComboFromStrings(this, IDC_PANIC_TIME, {u"5", u"10", u"20", u"30", u"40", u"50", u"60"});
    GetDlgItem(IDC_PANIC_TIME)->EnableWindow(TRUE);
    // The position is the day index within a channel's weekly entries, 0 to 6.
    FillComboFromStrings(this, IDC_DAY, SetupTexts({10069, 10086, 10087, 10088, 10089, 10090, 10091}));
    FillComboFromStrings(this, IDC_RECORD_PAGE, SetupTexts({10074, 10075}));
    // The list is not part of DoDataExchange, so its selection is set by hand. Entry 1 stands for
    // this page, which the main dialog shows when the record mode is not 0.
    SendDlgItemMessage(IDC_RECORD_PAGE, CB_SETCURSEL, 1, 0);
}

BOOL zuRSetupVKDRecordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    fillLists();
    labelGroup(0);
    // The rate fields hold numbers from the start, so the first exchange reads them.
    for (int r = 0; r < 4; ++r) {
        SetDlgItemText(ADVANCED_RATE[r], u"0");
        SetDlgItemText(MANUAL_RATE[r], u"0");
    }
    if (m_record != nullptr) {
        // loadGroup fills just four channels, so the copies of all the others start out as no
        // recording until their group is chosen. The sizeof works because these members are true
        // arrays; turned into pointers, they would be cleared only in part.
        std::memset(m_daily, 0, sizeof m_daily);
        std::memset(m_dailyAlarm, 0, sizeof m_dailyAlarm);
        std::memset(m_weekly, 0, sizeof m_weekly);
        std::memset(m_weeklyAlarm, 0, sizeof m_weeklyAlarm);
        std::memset(m_dailyFlags, 0, sizeof m_dailyFlags);
        std::memset(m_weeklyFlags, 0, sizeof m_weeklyFlags);
        // The byte is read as signed, so a stored 255 becomes -1 rather than 255.
        m_videoSystem = static_cast<std::int8_t>(
            record().u8(setup::block_named(VKD_LAYOUT, "identity.video_system").offset));
        UpdateData(TRUE);
        loadGroup(0);
        CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
        // Comes after loadGroup because the new strips and grids are fed from the copies and flags
        // it has just filled.
        createScheduleControls();
        const int mode = record().u8(setup::block_named(VKD_LAYOUT, "schedule_mode").offset);
        showScheduleSet(mode);
        // showStripRows takes every mode but 1 as daily, so a stored value that is neither 0 nor 1
        // is kept away from it here.
        if (mode == 0 || mode == 1) {
            showStripRows(false);
            // In the combined layout loadGroup has already put the manual entries into the
            // right-hand rows, so only the split layout fills them from a strip.
            if (split())
                showStripRows(true);
        }
        UpdateData(FALSE);
    }
    UpdateData(FALSE);
    // Hides the radio buttons of groups the model lacks: model 23 has one group and needs no
    // choice, model 27 keeps the first two. OnGroupSelected applies the same limits, so the two
    // places go together.
    if (m_model == 23) {
        for (int id : {IDC_GROUP_LABEL, 254, 255, 240, 241})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
    } else if (m_model == 27) {
        GetDlgItem(240)->ShowWindow(SW_HIDE);
        GetDlgItem(241)->ShowWindow(SW_HIDE);
    }
    for (int id : {555, 559, 560, IDC_INTENSIVE, IDC_INTENSIVE_PRIORITY, IDC_PANIC, 556, IDC_PANIC_TIME})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_PANIC_TIME)->EnableWindow(m_panic == 0 || m_panic == 1 ? FALSE : TRUE);
    const int company = theSetupApp().companyCode;
    if (company == COMPANY_SPLIT || company == COMPANY_WITHOUT_ALARM_COLUMN)
        for (int id : {IDC_ALARM_HEAD, 402, 403, 409, 410})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
    // The legend controls are missing from the split template, so GetDlgItem can give null here
    // and the pointer is tested, unlike in the loops above.
    if (company == COMPANY_SPLIT)
        for (int id : {IDC_RECORD_PAGE, IDC_RECORD_PAGE_LABEL, IDC_SELECT_LEGEND_PLACE, 655,
                       IDC_CANCEL_LEGEND_PLACE, 656})
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
    return TRUE;
}

// Daily and weekly windows are created visible in the same rectangles, one on top of the other.
// showScheduleSet has to run afterwards to leave one of each pair on view.
void zuRSetupVKDRecordDlg::createScheduleControls() {
    const DWORD style = WS_CHILD | WS_VISIBLE;
    CRect strip = PlaceholderRect(this, IDC_MAIN_STRIP_PLACE, STRIP_HEIGHT);
    m_dailyStrip.setWidth(strip.Width());
    m_weeklyStrip.setWidth(strip.Width());
    // Both main strips carry the same control id, so OnStripChanged tells them apart by window and
    // not by id.
    m_dailyStrip.Create(nullptr, u"", style, strip, this, ID_MAIN_STRIP);
    m_weeklyStrip.Create(nullptr, u"", style, strip, this, ID_MAIN_STRIP);
    // These three arrays must stand in the order of alarm_grid, continuous_grid and motion_grid,
    // because grid k is fed from flag set k. The columns of COMBINED run continuous, motion,
    // alarm, so an index of one kind cannot be used for the other.
    static constexpr int places[3] = {IDC_ALARM_GRID_PLACE, IDC_CONTINUOUS_GRID_PLACE, IDC_MOTION_GRID_PLACE};
    static constexpr int daily_ids[3] = {ID_DAILY_ALARM_GRID, ID_DAILY_CONTINUOUS_GRID, ID_DAILY_MOTION_GRID};
    static constexpr int weekly_ids[3] = {ID_WEEKLY_ALARM_GRID, ID_WEEKLY_CONTINUOUS_GRID,
                                          ID_WEEKLY_MOTION_GRID};
    for (int k = 0; k < 3; ++k) {
        const CRect r = PlaceholderRect(this, places[k], GRID_HEIGHT);
        m_dailyGrids[k].Create(nullptr, u"", style, r, this, daily_ids[k]);
        m_weeklyGrids[k].Create(nullptr, u"", style, r, this, weekly_ids[k]);
    }
    // Alarm strips get a window only in the split layout, the legend swatches only in the combined
    // one. In the combined layout the alarm strips stay objects without a window.
    if (split()) {
        CRect alarm = PlaceholderRect(this, IDC_ALARM_STRIP_PLACE, STRIP_HEIGHT);
        m_dailyAlarmStrip.setWidth(alarm.Width());
        m_weeklyAlarmStrip.setWidth(alarm.Width());
        m_dailyAlarmStrip.Create(nullptr, u"", style, alarm, this, ID_DAILY_ALARM_STRIP);
        m_weeklyAlarmStrip.Create(nullptr, u"", style, alarm, this, ID_WEEKLY_ALARM_STRIP);
    } else {
        m_selectLegend.setKind(1);
        m_selectLegend.Create(nullptr, u"", style,
                              PlaceholderRect(this, IDC_SELECT_LEGEND_PLACE, LEGEND_HEIGHT), this,
                              ID_SELECT_LEGEND);
        m_cancelLegend.setKind(0);
        m_cancelLegend.Create(nullptr, u"", style,
                              PlaceholderRect(this, IDC_CANCEL_LEGEND_PLACE, LEGEND_HEIGHT), this,
                              ID_CANCEL_LEGEND);
    }
    // The grids were fed before their windows existed; feed them again so they paint the group.
    feedDailyGrids(0);
    feedWeeklyGrids(0);
    m_dailyStrip.setBlock(&m_daily[0][0].size);
    feedWeeklyStrip(m_weeklyStrip, m_weekly, 0);
    if (split()) {
        m_dailyAlarmStrip.setBlock(&m_dailyAlarm[0][0].size);
        feedWeeklyStrip(m_weeklyAlarmStrip, m_weeklyAlarm, 0);
    }
}

// Mode 0 shows the daily strips and grids, 1 the weekly ones, any other value neither.
void zuRSetupVKDRecordDlg::showScheduleSet(int mode) {
    // The test lets the caller name all strips and grids without asking which were created; alarm
    // strips have no window in the combined layout, and ShowWindow needs a valid one.
    auto show = [](CWnd& w, bool visible) {
        if (::IsWindow(w.m_hWnd))
            w.ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    show(m_dailyStrip, mode == 0);
    show(m_weeklyStrip, mode == 1);
    for (int k = 0; k < 3; ++k) {
        show(m_dailyGrids[k], mode == 0);
        show(m_weeklyGrids[k], mode == 1);
    }
    show(m_dailyAlarmStrip, mode == 0 && split());
    show(m_weeklyAlarmStrip, mode == 1 && split());
}

void zuRSetupVKDRecordDlg::labelGroup(int group) {
    // Rows are numbered from 1 across the whole recorder: group 2 starts at channel 8, so its rows
    // read 9 to 12.
    const int first = groupFirstChannel(group);
    for (int r = 0; r < 4; ++r) {
        CString number;
        number.Format(u"%d", first + r + 1);
        SetDlgItemText(IDC_ADVANCED_LABELS + r, number);
        SetDlgItemText(IDC_MANUAL_LABELS + r, number);
    }
}

// A kind's daily flags lie as channel by hour, so the four channels from first are 96 bytes in a
// row and can be handed over without copying.
void zuRSetupVKDRecordDlg::feedDailyGrids(int first) {
    for (int k = 0; k < 3; ++k)
        m_dailyGrids[k].setCells(first, &m_dailyFlags[k][first][0]);
}

// Weekly flags have the day between channel and hour, so one day's cells of four channels are not
// adjacent and are gathered into a local block first. Row 2 at hour 5 lands in cell 24 * 2 + 5 =
// 53. saveGroup undoes this with the same formula.
void zuRSetupVKDRecordDlg::feedWeeklyGrids(int first) {
    const int d = day();
    for (int k = 0; k < 3; ++k) {
        std::uint8_t cells[RECORD_CELLS_SIZE];
        for (int r = 0; r < 4; ++r)
            for (int h = 0; h < 24; ++h)
                cells[24 * r + h] = m_weeklyFlags[k][first + r][d][h];
        m_weeklyGrids[k].setCells(first, cells, d);
    }
}

void zuRSetupVKDRecordDlg::feedWeeklyStrip(zuRSetupRecordPropertyVKDWeekly& strip, const weekly_entries& copy,
                                           int first) {
    // The pointer is to day 0 of the first channel, not to the shown day: the day goes along as
    // its own argument, so adding its offset here would count it twice.
    strip.setDay(&copy[first][0][0].size, day());
}

void zuRSetupVKDRecordDlg::takeWeeklyStrip(const zuRSetupRecordPropertyVKDWeekly& strip, weekly_entries& copy,
                                           int first) {
    // Mirror of feedWeeklyStrip: the strip's day goes back to its place in the copy, again
    // addressed from day 0.
    strip.copyDay(&copy[first][0][0].size, day());
}

// Reads four channels from the record into the copies and flags, then feeds the strips, grids and
// rows. What the controls held before is lost, so edits have to be saved first; selectGroup does
// so, while reloadFirstGroup drops them on purpose of showing the record afresh.
void zuRSetupVKDRecordDlg::loadGroup(int first) {
    // Twelve is the highest first channel, since 12 to 15 are the last four; anything higher would
    // index past the copies.
    if (m_record == nullptr || first < 0 || first > 12)
        return;
    setup::record_view rec = record();
    m_scheduleMode = rec.u8(setup::block_named(VKD_LAYOUT, "schedule_mode").offset);
    m_preEvent = rec.s32(setup::block_named(VKD_LAYOUT, "pre_event").offset);
    m_postEvent = rec.s32(setup::block_named(VKD_LAYOUT, "post_event").offset);
    m_intensive = static_cast<std::int8_t>(rec.u8(setup::block_named(VKD_LAYOUT, "intensive_record").offset));
    GetDlgItem(IDC_DAY)->ShowWindow(m_scheduleMode == 1 ? SW_SHOW : SW_HIDE);
    const bool splitLayout = split();
    constexpr auto daily = setup::block_named(VKD_LAYOUT, "daily");
    constexpr auto weekly = setup::block_named(VKD_LAYOUT, "weekly");
    constexpr auto dailyAlarm = setup::block_named(VKD_LAYOUT, "daily_alarm");
    constexpr auto weeklyAlarm = setup::block_named(VKD_LAYOUT, "weekly_alarm");
    // The hours of the loaded channels come from the record alone: a value that names no schedule
    // leaves the hour clear.
    auto take = [&](std::uint8_t type, bool isWeekly, std::uint8_t alarmType, std::uint8_t* continuous,
                    std::uint8_t* motion, std::uint8_t* alarm) {
        bool f[3];
        flags_of(type, splitLayout, isWeekly, f);
        *continuous = f[CONTINUOUS];
        *motion = f[MOTION];
        *alarm = splitLayout ? alarmType == 3 : f[ALARM];
    };
    // All seven days are read and not just the shown one, so a later day change can be served from
    // memory by refreshGroup.
    for (int c = first; c < first + 4; ++c)
        for (int h = 0; h < 24; ++h) {
            m_daily[c][h] = entry_from(rec.bytes(daily.element(c) + 8 * h, 8));
            // Stays 0 in the combined layout, where take() gets the alarm flag from the main type
            // byte and does not look at this.
            std::uint8_t alarmType = 0;
            if (splitLayout) {
                m_dailyAlarm[c][h] = entry_from(rec.bytes(dailyAlarm.element(c) + 8 * h, 8));
                alarmType = m_dailyAlarm[c][h].scheduleType;
            }
            take(m_daily[c][h].scheduleType, false, alarmType, &m_dailyFlags[continuous_grid][c][h],
                 &m_dailyFlags[motion_grid][c][h], &m_dailyFlags[alarm_grid][c][h]);
            for (int d = 0; d < 7; ++d) {
                // An entry is 8 bytes and a day 24 entries, hence 192 bytes. Day 2 at hour 5 lies
                // 192 * 2 + 8 * 5 = 424 bytes into the channel's part of the block.
                m_weekly[c][d][h] = entry_from(rec.bytes(weekly.element(c) + 192 * d + 8 * h, 8));
                std::uint8_t weeklyAlarmType = 0;
                if (splitLayout) {
                    m_weeklyAlarm[c][d][h] =
                        entry_from(rec.bytes(weeklyAlarm.element(c) + 192 * d + 8 * h, 8));
                    weeklyAlarmType = m_weeklyAlarm[c][d][h].scheduleType;
                }
                take(m_weekly[c][d][h].scheduleType, true, weeklyAlarmType,
                     &m_weeklyFlags[continuous_grid][c][d][h], &m_weeklyFlags[motion_grid][c][d][h],
                     &m_weeklyFlags[alarm_grid][c][d][h]);
            }
        }
    m_dailyStrip.setBlock(&m_daily[first][0].size);
    feedDailyGrids(first);
    UpdateData(FALSE);
    feedWeeklyStrip(m_weeklyStrip, m_weekly, first);
    feedWeeklyGrids(first);
    if (splitLayout) {
        m_dailyAlarmStrip.setBlock(&m_dailyAlarm[first][0].size);
        feedWeeklyStrip(m_weeklyAlarmStrip, m_weeklyAlarm, first);
    }
    UpdateData(FALSE);
    // The right-hand rows show manual entries only when the layout is combined; when split they
    // belong to the alarm strip. The call just fills the row members, and the last UpdateData
    // below puts them on screen.
    if (!splitLayout)
        showManualEntries(first);
    repaintSchedules();
    UpdateData(FALSE);
}

void zuRSetupVKDRecordDlg::repaintSchedules() {
    RepaintWindows({&m_dailyStrip, &m_weeklyStrip, &m_dailyAlarmStrip, &m_weeklyAlarmStrip, &m_dailyGrids[0],
                    &m_dailyGrids[1], &m_dailyGrids[2], &m_weeklyGrids[0], &m_weeklyGrids[1],
                    &m_weeklyGrids[2]});
}

// Collects the controls' state into the copies, then writes those copies to the record. It covers
// the schedule in force only: four channels of 24 hours in daily mode, or those channels' shown
// day in weekly mode. The list fields above all come from the members as they stand on entry, so a
// caller that wants the latest choices must run UpdateData(TRUE) first.
void zuRSetupVKDRecordDlg::saveGroup(int first) {
    if (m_record == nullptr || first < 0 || first > 12)
        return;
    setup::record_view rec = record();
    // A list without a selection could not show the stored value: the field keeps it.
    if (m_scheduleMode >= 0)
        rec.set_u8(setup::block_named(VKD_LAYOUT, "schedule_mode").offset,
                   static_cast<std::uint8_t>(m_scheduleMode));
    if (m_intensive >= 0)
        rec.set_u8(setup::block_named(VKD_LAYOUT, "intensive_record").offset,
                   static_cast<std::uint8_t>(m_intensive));
    if (m_preEvent >= 0)
        rec.set_le32(setup::block_named(VKD_LAYOUT, "pre_event").offset,
                     static_cast<std::uint32_t>(m_preEvent));
    if (m_postEvent >= 0)
        rec.set_le32(setup::block_named(VKD_LAYOUT, "post_event").offset,
                     static_cast<std::uint32_t>(m_postEvent));
    const bool splitLayout = split();
    constexpr auto daily = setup::block_named(VKD_LAYOUT, "daily");
    constexpr auto weekly = setup::block_named(VKD_LAYOUT, "weekly");
    constexpr auto dailyAlarm = setup::block_named(VKD_LAYOUT, "daily_alarm");
    constexpr auto weeklyAlarm = setup::block_named(VKD_LAYOUT, "weekly_alarm");
    // The alarm flag is dropped in the split layout, where it goes into the alarm block's own
    // entry instead.
    auto mainType = [&](bool c, bool m, bool a) {
        return splitLayout ? split_main_type(c, m) : combined_type(c, m, a);
    };
    auto write = [&](std::size_t offset, const RecordEntryVKD& e) {
        // Counterpart of entry_from: a span of another size means the entry is not wholly inside
        // the record, and it is skipped rather than written in part.
        const std::span<std::uint8_t> to = rec.bytes(offset, sizeof e);
        if (to.size() == sizeof e)
            std::memcpy(to.data(), &e, sizeof e);
    };
    // The branch is chosen before the UpdateData inside it can bring a newly picked mode into
    // m_scheduleMode. After a mode change the controls are thus still saved as the schedule they
    // show.
    if (m_scheduleMode == 0) {
        UpdateData(TRUE);
        m_dailyStrip.copyBlock(&m_daily[first][0].size);
        if (splitLayout)
            m_dailyAlarmStrip.copyBlock(&m_dailyAlarm[first][0].size);
        for (int k = 0; k < 3; ++k)
            m_dailyGrids[k].getCells(&m_dailyFlags[k][first][0]);
        for (int c = first; c < first + 4; ++c)
            for (int h = 0; h < 24; ++h) {
                // The strip's copy supplies the rest of the entry, but the grids decide the type.
                // With continuous and motion set and alarm clear, the byte becomes 4.
                m_daily[c][h].scheduleType =
                    mainType(m_dailyFlags[continuous_grid][c][h] != 0, m_dailyFlags[motion_grid][c][h] != 0,
                             m_dailyFlags[alarm_grid][c][h] != 0);
                write(daily.element(c) + 8 * h, m_daily[c][h]);
                if (splitLayout) {
                    // In an alarm block 3 means record and 0 means do not, which is the value
                    // loadGroup tests for.
                    m_dailyAlarm[c][h].scheduleType = m_dailyFlags[alarm_grid][c][h] != 0 ? 3 : 0;
                    write(dailyAlarm.element(c) + 8 * h, m_dailyAlarm[c][h]);
                }
            }
    } else if (m_scheduleMode == 1) {
        // Taken before the UpdateData(TRUE) further down can bring a newly picked day into m_day.
        // The strips and grids still hold the previous day, and reading the list first would save
        // their cells under the wrong one.
        const int d = day();
        takeWeeklyStrip(m_weeklyStrip, m_weekly, first);
        if (splitLayout)
            takeWeeklyStrip(m_weeklyAlarmStrip, m_weeklyAlarm, first);
        for (int k = 0; k < 3; ++k) {
            std::uint8_t cells[RECORD_CELLS_SIZE];
            m_weeklyGrids[k].getCells(cells, d);
            for (int r = 0; r < 4; ++r)
                for (int h = 0; h < 24; ++h)
                    m_weeklyFlags[k][first + r][d][h] = cells[24 * r + h];
        }
        UpdateData(TRUE);
        for (int c = first; c < first + 4; ++c)
            for (int h = 0; h < 24; ++h) {
                // A reference, so that the new type stays in the copy as well as going to the
                // record; refreshGroup later feeds the weekly strip from that copy.
                RecordEntryVKD& e = m_weekly[c][d][h];
                e.scheduleType = mainType(m_weeklyFlags[continuous_grid][c][d][h] != 0,
                                          m_weeklyFlags[motion_grid][c][d][h] != 0,
                                          m_weeklyFlags[alarm_grid][c][d][h] != 0);
                write(weekly.element(c) + 192 * d + 8 * h, e);
                if (splitLayout) {
                    RecordEntryVKD& a = m_weeklyAlarm[c][d][h];
                    a.scheduleType = m_weeklyFlags[alarm_grid][c][d][h] != 0 ? 3 : 0;
                    write(weeklyAlarm.element(c) + 192 * d + 8 * h, a);
                }
            }
    }
}

// Feeds the controls again for the mode and day now selected, without rebuilding the copies or
// flags as loadGroup does. It counts on saveGroup having run just before, so that record and
// copies agree with what the user last did.
void zuRSetupVKDRecordDlg::refreshGroup(int first) {
    if (m_record == nullptr || first < 0 || first > 12)
        return;
    UpdateData(TRUE);
    setup::record_view rec = record();
    const bool splitLayout = split();
    if (m_scheduleMode == 0) {
        constexpr auto daily = setup::block_named(VKD_LAYOUT, "daily");
        // The strip gets the record's own bytes here but a pointer to an entry's size field
        // elsewhere. Both work only while size is the first member of RecordEntryVKD and the four
        // channels lie one after another.
        m_dailyStrip.setBlock(rec.bytes(daily.element(first), 4 * daily.stride).data());
        if (splitLayout) {
            constexpr auto dailyAlarm = setup::block_named(VKD_LAYOUT, "daily_alarm");
            m_dailyAlarmStrip.setBlock(rec.bytes(dailyAlarm.element(first), 4 * dailyAlarm.stride).data());
        }
        feedDailyGrids(first);
    } else if (m_scheduleMode == 1) {
        feedWeeklyStrip(m_weeklyStrip, m_weekly, first);
        if (splitLayout)
            feedWeeklyStrip(m_weeklyAlarmStrip, m_weeklyAlarm, first);
        feedWeeklyGrids(first);
    }
    repaintSchedules();
    // Replaces what UpdateData has just read from the two lists by the record's values, so a
    // choice not yet saved would jump back here.
    m_preEvent = rec.s32(setup::block_named(VKD_LAYOUT, "pre_event").offset);
    m_postEvent = rec.s32(setup::block_named(VKD_LAYOUT, "post_event").offset);
    if (!splitLayout)
        showManualEntries(first);
    UpdateData(FALSE);
}

void zuRSetupVKDRecordDlg::saveShownGroup() {
    // Brings the lists' current choices into the members first, because saveGroup writes the mode
    // and event fields before it does any exchange of its own.
    UpdateData(TRUE);
    saveGroup(groupFirstChannel(m_shownGroup));
}

// Used when the record's content has been replaced. The shown group is not saved, since its
// controls still hold the old content and would overwrite the new.
void zuRSetupVKDRecordDlg::reloadFirstGroup() {
    if (m_record == nullptr)
        return;
    UpdateData(TRUE);
    loadGroup(0);
    GetDlgItem(IDC_DAY)->ShowWindow(m_scheduleMode == 1 ? SW_SHOW : SW_HIDE);
    UpdateData(FALSE);
    for (int g = 0; g < 4; ++g)
        CheckDlgButton(IDC_GROUP_RADIOS[g], g == 0 ? BST_CHECKED : BST_UNCHECKED);
    // Set without going through selectGroup, which would save the previous group first. Copies of
    // the other groups may be out of date now, but choosing a group loads it again.
    m_shownGroup = 0;
    labelGroup(0);
    showScheduleSet(record().u8(setup::block_named(VKD_LAYOUT, "schedule_mode").offset));
}

void zuRSetupVKDRecordDlg::selectGroup(int group) {
    labelGroup(group);
    UpdateData(TRUE);
    // Has to run while m_shownGroup still names the old group. Going from group 0 to 2, channels 0
    // to 3 are saved here and 8 to 11 loaded below; with the assignment first, the old group's
    // controls would be written over channels 8 to 11.
    saveGroup(groupFirstChannel(m_shownGroup));
    m_shownGroup = group;
    loadGroup(groupFirstChannel(m_shownGroup));
}

void zuRSetupVKDRecordDlg::OnGroupSelected(UINT id) {
    for (int g = 0; g < 4; ++g)
        if (IDC_GROUP_RADIOS[g] == static_cast<int>(id)) {
            // An 8-channel recorder has groups 0 and 1 only, a 4-channel one group 0.
            const int groups = m_model == 23 ? 1 : m_model == 27 ? 2 : 4;
            if (g < groups)
                selectGroup(g);
        }
}

void zuRSetupVKDRecordDlg::OnScheduleModeChanged() {
    if (m_record == nullptr)
        return;
    const int first = groupFirstChannel(m_shownGroup);
    // m_scheduleMode still holds the mode being left, because nothing has read the list since the
    // choice. The save therefore goes to the schedule that was on view, and the UpdateData below
    // then takes the new mode.
    saveGroup(first);
    UpdateData(TRUE);
    if (m_scheduleMode == 1) {
        GetDlgItem(IDC_DAY)->ShowWindow(SW_SHOW);
        m_weeklyStrip.setMode(day());
        if (split())
            m_weeklyAlarmStrip.setMode(day());
    } else {
        GetDlgItem(IDC_DAY)->ShowWindow(SW_HIDE);
    }
    // Any choice but weekly shows the daily set, even a list without a selection.
    showScheduleSet(m_scheduleMode == 1 ? 1 : 0);
    UpdateData(FALSE);
    refreshGroup(first);
    UpdateData(TRUE);
    // The rows still describe the previous schedule's entries, so they are rebuilt once
    // refreshGroup has fed the strips of the new mode.
    showStripRows(false);
    if (split())
        showStripRows(true);
    else
        showManualEntries(first);
    UpdateData(FALSE);
}

void zuRSetupVKDRecordDlg::OnDayChanged() {
    if (m_record == nullptr)
        return;
    const int first = groupFirstChannel(m_shownGroup);
    // Same order as for a mode change: the edited hours are saved under the old day before
    // UpdateData reads the new one.
    saveGroup(first);
    UpdateData(TRUE);
    refreshGroup(first);
    m_weeklyStrip.setMode(day());
    showStripRows(false);
    if (split()) {
        m_weeklyAlarmStrip.setMode(day());
        showStripRows(true);
    }
    UpdateData(FALSE);
}

// The main (or alarm) strip's entries at its first selected hour into the Advanced (right-hand) rows.
void zuRSetupVKDRecordDlg::showStripRows(bool alarmStrip) {
    // Only the row members are filled here. Callers follow with UpdateData(FALSE) to show them,
    // and an UpdateData(TRUE) in between would read the old texts back over them.
    for (int r = 0; r < 4; ++r) {
        RecordEntryVKD e{};
        if (m_scheduleMode == 1) {
            zuRSetupRecordPropertyVKDWeekly& strip = alarmStrip ? m_weeklyAlarmStrip : m_weeklyStrip;
            strip.getEntry(r, &e.size, day());
        } else {
            zuRSetupRecordPropertyVKDDaily& strip = alarmStrip ? m_dailyAlarmStrip : m_dailyStrip;
            strip.getEntry(r, &e.size);
        }
        if (alarmStrip)
            showManualRow(r, e);
        else
            showAdvancedRow(r, e);
    }
}

void zuRSetupVKDRecordDlg::showManualEntries(int first) {
    // Manual recording has a single 8-byte entry per channel, with no day or hour, so the channel
    // number alone finds it.
    constexpr auto manual = setup::block_named(VKD_LAYOUT, "manual");
    for (int r = 0; r < 4; ++r)
        showManualRow(r, entry_from(record().bytes(manual.element(first + r), 8)));
}

void zuRSetupVKDRecordDlg::OnRecordModeSelected() {
    if (m_record == nullptr)
        return;
    // The callback is selectGroup(0), which saves the shown group before it loads the first.
    AskForRecordPage(this, IDC_RECORD_PAGE, record(), setup::block_named(VKD_LAYOUT, "record_mode").offset,
                     m_owner, 1, [this] { selectGroup(0); });
}

void zuRSetupVKDRecordDlg::OnPanicChanged() {
    UpdateData(TRUE);
    // Only choice 2 turns the time list on; with no selection the list stays as it was.
    if (m_panic == 0 || m_panic == 1)
        GetDlgItem(IDC_PANIC_TIME)->EnableWindow(FALSE);
    else if (m_panic == 2)
        GetDlgItem(IDC_PANIC_TIME)->EnableWindow(TRUE);
}

// A list whose choice waits for the save: its member follows it at once, so that what the page shows
// next (the rows after a strip or grid change, a Set's entries) does not push the loaded choice back.
void zuRSetupVKDRecordDlg::OnListChoice() {
    UpdateData(TRUE);
}

LRESULT zuRSetupVKDRecordDlg::OnStripChanged(WPARAM, LPARAM lParam) {
    // The sender's window comes in lParam. Comparing addresses tells a main strip from an alarm
    // strip, which decides between the left and the right-hand rows.
    auto* strip = reinterpret_cast<CWnd*>(lParam);
    if (strip == &m_dailyStrip || strip == &m_weeklyStrip)
        showStripRows(false);
    else if (strip == &m_dailyAlarmStrip || strip == &m_weeklyAlarmStrip)
        showStripRows(true);
    // Must come before saveGroup, which reads all the controls again inside: the row texts just
    // built would otherwise be replaced by those still on screen.
    UpdateData(FALSE);
    saveGroup(groupFirstChannel(m_shownGroup));
    return 0;
}

LRESULT zuRSetupVKDRecordDlg::OnGridChanged(WPARAM, LPARAM) {
    const int first = groupFirstChannel(m_shownGroup);
    // Saving first takes the changed cells out of the grid into the flags. refreshGroup feeds the
    // grids from those flags, so in the other order the change would be undone.
    saveGroup(first);
    refreshGroup(first);
    return 0;
}

void zuRSetupVKDRecordDlg::formatEntryRow(const RecordEntryVKD& entry, row_texts& out) const {
    FormatEntryRowVKD(entry, out, m_videoSystem, m_model, m_scheduleMode == 0 || m_scheduleMode == 1);
}

void zuRSetupVKDRecordDlg::showAdvancedRow(int row, const RecordEntryVKD& entry) {
    if (row >= 0 && row < 4)
        formatEntryRow(entry, m_advanced[row]);
}

void zuRSetupVKDRecordDlg::showManualRow(int row, const RecordEntryVKD& entry) {
    if (row >= 0 && row < 4) {
        // The right-hand table has no alarm column, so the alarm text that the formatting may set
        // is put back to what the row had.
        CString alarm = m_manual[row].alarm;
        formatEntryRow(entry, m_manual[row]);
        m_manual[row].alarm = alarm;
    }
}

void zuRSetupVKDRecordDlg::setUpRecordDialog(zuRSetupRecordDlg& dlg) const {
    dlg.setModel(m_model, m_version);
    dlg.setVideoSystem(static_cast<std::int8_t>(
        record().u8(setup::block_named(VKD_LAYOUT, "identity.video_system").offset)));
    dlg.setFirmwareText(m_firmwareText);
}

void zuRSetupVKDRecordDlg::OnRecordSet() {
    // One button serves both layouts, since the right-hand rows show alarm entries when split and
    // manual entries otherwise.
    if (split())
        OnAlarmSet();
    else
        OnManualSet();
}

void zuRSetupVKDRecordDlg::OnManualSet() {
    // Left unset until RunManualSetVKD succeeds, so it is read only after the test below. A null
    // record ends the test before record() is passed on.
    RecordEntryVKD chosen[4];
    if (m_record == nullptr || !RunManualSetVKD(this, record(), m_model, m_version, m_firmwareText,
                                                m_videoSystem, groupFirstChannel(m_shownGroup), chosen))
        return;
    for (int i = 0; i < 4; ++i)
        showManualRow(i, chosen[i]);
    UpdateData(FALSE);
}

void zuRSetupVKDRecordDlg::OnAdvancedSet() {
    runScheduleSet(false);
}

void zuRSetupVKDRecordDlg::OnAlarmSet() {
    runScheduleSet(true);
}

// The Advanced Set on the main strips, or the alarm Set on the alarm strips: the entries of the
// selected hours, written without a budget check.
void zuRSetupVKDRecordDlg::runScheduleSet(bool alarm) {
    // Any other mode has neither strip on view, so there are no selected hours to edit.
    if (m_record == nullptr || (m_scheduleMode != 0 && m_scheduleMode != 1))
        return;
    zuRSetupRecordDlg dlg;
    setUpRecordDialog(dlg);
    // The dialog is told which kind of entries it edits: 1 for alarm, 2 for the split layout's
    // main entries. In the combined layout its initial setting stays.
    if (alarm)
        dlg.setRecordMode(1);
    else if (split())
        dlg.setRecordMode(2);
    dlg.setScheduleMode(m_scheduleMode);
    dlg.setLayoutFlag(1);
    const int f = groupFirstChannel(m_shownGroup);
    auto show = [&](int row, const RecordEntryVKD& e) {
        if (alarm)
            showManualRow(row, e);
        else
            showAdvancedRow(row, e);
    };
    if (m_scheduleMode == 0) {
        zuRSetupRecordPropertyVKDDaily& strip = alarm ? m_dailyAlarmStrip : m_dailyStrip;
        for (int i = 0; i < 4; ++i) {
            RecordEntryVKD e{};
            strip.getEntry(i, &e.size);
            dlg.setChannelEntry8(f, i, &e.size, m_videoSystem, 0);
        }
        // The strips are changed only after OK, so leaving by Cancel keeps the strip, the copy and
        // the record as they were.
        if (dlg.DoModal() != IDOK)
            return;
        for (int i = 0; i < 4; ++i) {
            RecordEntryVKD e{};
            dlg.getChannelEntry8(i, &e.size);
            strip.putEntry(i, &e.size);
            show(i, e);
        }
        const auto block = setup::block_named(VKD_LAYOUT, "daily");
        const auto alarmBlock = setup::block_named(VKD_LAYOUT, "daily_alarm");
        const auto& target = alarm ? alarmBlock : block;
        daily_entries& copy = alarm ? m_dailyAlarm : m_daily;
        // The entries go from the dialog to the strip, from the strip to the copy, and from there
        // to the record. Taking the strip's whole block picks up whatever putEntry did to the
        // hours.
        strip.copyBlock(&copy[f][0].size);
        // Copies four channels in one go, which works only while the copy is laid out like the
        // record's block: the stride has to equal 24 entries of 8 bytes, 192.
        std::memcpy(record().bytes(target.element(f), 4 * target.stride).data(), &copy[f][0],
                    4 * target.stride);
        strip.Invalidate();
    } else {
        // Unlike the daily branch, this one stops at the strip. The new entries reach the copy and
        // the record when saveGroup next takes the shown day from it.
        zuRSetupRecordPropertyVKDWeekly& strip = alarm ? m_weeklyAlarmStrip : m_weeklyStrip;
        // Day and hour also serve as the place in the dialog where the entries are put and fetched
        // again, so both are fixed before it opens and used unchanged after it closes.
        const int h = strip.getSelFirst();
        const int d = day();
        // This call is handed the day index, not a channel number; the channels go in through
        // setEntryVKD below.
        dlg.setChannel(d);
        dlg.setScheduleMode(1);
        dlg.setHour(h);
        for (int i = 0; i < 4; ++i) {
            RecordEntryVKD e{};
            strip.getEntry(i, &e.size, d);
            dlg.setEntryVKD(f, i, d, h, &e.size, m_videoSystem, 0);
        }
        if (dlg.DoModal() != IDOK)
            return;
        for (int i = 0; i < 4; ++i) {
            RecordEntryVKD e{};
            dlg.getEntryVKD(i, d, h, &e.size);
            strip.putEntry(i, &e.size, d);
            show(i, e);
        }
        strip.Invalidate();
    }
    // show() has only changed the row members, and this puts them on screen.
    UpdateData(FALSE);
}
