/*
 * Shows and edits the recording settings held in a ZEL record: lists for the schedule mode and
 * event times, then an alarm table and a continuous table, each beside the strip and grids of one
 * day block. Opening the page fills the lists, loads the members and the day block from the
 * record, and then places the strips and grids. After that, strip, grid and Set changes write the
 * shown day at once, while the lists' choices stay in members until saveToRecord. UpdateData(TRUE)
 * overwrites members from the controls, so a handler that changes a member must push it out before
 * anything reads back.
 */
#include "zel_orb/zuRSetupZELRecordDlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_page.h"
#include "setup/value_tables.h"
#include "setup/zuRSetupRecordDlg.h"

#include <algorithm>

namespace {

// Text id that formatEntry shows in place of a channel number when an entry has no audio or alarm
// channel.
constexpr int TEXT_NONE = 10040;
constexpr int FAMILY_TWO_AUDIO = 3;
// One past the weekday indexes 0 to 6: the day block used whenever the schedule mode is not 1.
constexpr int SHARED_DAY = 7;

constexpr int IDC_SCHEDULE_MODE = 356;
constexpr int IDC_DAY = 381;
constexpr int IDC_PRE_EVENT = 455;
constexpr int IDC_POST_EVENT = 226;
constexpr int IDC_INTENSIVE = 296;
constexpr int IDC_PRIORITY = 297;
constexpr int IDC_ALARM_SET = 257;
constexpr int IDC_CONT_SET = 258;
constexpr int IDC_ALARM_STRIP_PLACE = 404;
constexpr int IDC_CONT_STRIP_PLACE = 405;
constexpr int IDC_ALARM_GRID_PLACE = 406;
constexpr int IDC_CONT_GRID_PLACE = 407;
constexpr int IDC_MOTION_GRID_PLACE = 408;
// The arrays from here on are indexed by table row, and row r shows strip entry r, so position r
// in each must name a control of the same row.
constexpr int ALARM_SIZE[4] = {349, 352, 353, 354};
constexpr int ALARM_RATE[4] = {350, 357, 360, 363};
constexpr int ALARM_QUALITY[4] = {351, 358, 361, 364};
constexpr int ALARM_AUDIO[4] = {691, 359, 362, 365};
constexpr int ALARM_ALARM[4] = {402, 403, 409, 410};
constexpr int CONT_SIZE[4] = {355, 368, 369, 370};
constexpr int CONT_RATE[4] = {366, 372, 375, 378};
constexpr int CONT_QUALITY[4] = {367, 373, 376, 379};
constexpr int CONT_AUDIO[4] = {371, 374, 377, 380};

bool is_in(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The operations across the top, then the alarm section and the continuous/motion section, each
// with its table on the left and its schedules on the right.
ui::dialog_template record_template() {
    using namespace record_page_style;
    std::vector<ui::dialog_item> items{
        {115, WC_BUTTON, group, 0, u"Recording Operations", 7, 4, 564, 60},
        {644, WC_STATIC, label, 0, u"Schedule Mode", 14, 18, 92, 9},
        {IDC_SCHEDULE_MODE, WC_COMBOBOX, list, 0, u"", 110, 16, 76, 60},
        {IDC_DAY, WC_COMBOBOX, list, 0, u"", 192, 16, 78, 120},
        {119, WC_STATIC, label, 0, u"Pre Event Recording Time", 14, 34, 92, 9},
        {IDC_PRE_EVENT, WC_COMBOBOX, list, 0, u"", 110, 32, 76, 100},
        {120, WC_STATIC, label, 0, u"Post Event Recording Time", 14, 50, 92, 9},
        {IDC_POST_EVENT, WC_COMBOBOX, list, 0, u"", 110, 48, 76, 120},
        {559, WC_STATIC, label, 0, u"Intensive Recording Use", 292, 18, 110, 9},
        {IDC_INTENSIVE, WC_COMBOBOX, list, 0, u"", 406, 16, 60, 60},
        {560, WC_STATIC, label, 0, u"Intensive Recording Priority", 292, 34, 110, 9},
        {IDC_PRIORITY, WC_COMBOBOX, list, 0, u"", 406, 32, 60, 60},
        {117, WC_BUTTON, group, 0, u"Alarm Record Schedule", 7, 66, 564, 94},
        {651, WC_STATIC, label, 0, u"Alarm Schedule", 292, 76, 120, 9},
        {IDC_ALARM_GRID_PLACE, WC_STATIC, hidden_label, 0, u"<Alarm Schedule Table>", 292, 86, 268, 46},
        {IDC_ALARM_STRIP_PLACE, WC_STATIC, hidden_label, 0, u"<Record Properties>", 292, 134, 264, 22},
        {116, WC_BUTTON, group, 0, u"Continuous / Motion Record Schedule", 7, 162, 564, 130},
        {IDC_CONT_STRIP_PLACE, WC_STATIC, hidden_label, 0, u"<Record Properties>", 14, 252, 256, 22},
        {689, WC_STATIC, label, 0, u"Continuous Schedule", 292, 171, 120, 9},
        {IDC_CONT_GRID_PLACE, WC_STATIC, hidden_label, 0, u"<Continuous Schedule Table>", 292, 180, 268, 46},
        {690, WC_STATIC, label, 0, u"Motion  Schedule", 292, 228, 120, 9},
        {IDC_MOTION_GRID_PLACE, WC_STATIC, hidden_label, 0, u"<Motion Schedule Table>", 292, 237, 268, 46},
    };
    AddRowTable(items, 14, 78,
                {{122, 647, 648, 649, 652, 542},
                 0,
                 ALARM_SIZE,
                 ALARM_RATE,
                 ALARM_QUALITY,
                 ALARM_AUDIO,
                 ALARM_ALARM,
                 IDC_ALARM_SET},
                row_table_shape::set_beside);
    // The continuous table has no alarm column: nullptr stands where the alarm table passes its
    // ids, and DoDataExchange must pass nullptr for the same rows.
    AddRowTable(items, 14, 174,
                {{123, 124, 1237, 688, 1239, 0},
                 0,
                 CONT_SIZE,
                 CONT_RATE,
                 CONT_QUALITY,
                 CONT_AUDIO,
                 nullptr,
                 IDC_CONT_SET},
                row_table_shape::set_beside);
    return PageTemplate(IDD_ZEL_RECORD, 578, 296, std::move(items));
}

const ui::dialog_template_registration page_template{record_template()};

} // namespace

// The mode and day lists share one handler, since either choice changes which day block is shown.
BEGIN_MESSAGE_MAP(zuRSetupZELRecordDlg, zuRSetupZELBaseDlg)
ON_BN_CLICKED(IDC_ALARM_SET, &zuRSetupZELRecordDlg::OnSetAlarm)
ON_BN_CLICKED(IDC_CONT_SET, &zuRSetupZELRecordDlg::OnSetContinuous)
ON_CBN_SELCHANGE(IDC_SCHEDULE_MODE, &zuRSetupZELRecordDlg::OnScheduleModeChange)
ON_CBN_SELCHANGE(IDC_DAY, &zuRSetupZELRecordDlg::OnScheduleModeChange)
ON_CBN_SELCHANGE(IDC_PRE_EVENT, &zuRSetupZELRecordDlg::OnComboChange)
ON_CBN_SELCHANGE(IDC_POST_EVENT, &zuRSetupZELRecordDlg::OnComboChange)
ON_CBN_SELCHANGE(IDC_INTENSIVE, &zuRSetupZELRecordDlg::OnComboChange)
ON_CBN_SELCHANGE(IDC_PRIORITY, &zuRSetupZELRecordDlg::OnComboChange)
ON_MESSAGE(WM_SETUP_STRIP_CHANGED, &zuRSetupZELRecordDlg::OnStripChanged)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &zuRSetupZELRecordDlg::OnGridChanged)
END_MESSAGE_MAP()

zuRSetupZELRecordDlg::zuRSetupZELRecordDlg() : zuRSetupZELBaseDlg(IDD_ZEL_RECORD) {}

// Mode 1 keeps a block per weekday and any other mode uses the shared one: day 2 gives block 2 in
// mode 1 but block 7 in mode 0. The result can be -1 in mode 1 when the day list has no selection,
// so callers check the range.
int zuRSetupZELRecordDlg::shownDay() const {
    return m_scheduleMode == 1 ? m_day : SHARED_DAY;
}

void zuRSetupZELRecordDlg::DoDataExchange(CDataExchange* pDX) {
    // An index without a list entry, such as day 7 in the seven-entry day list, clears the
    // selection and comes back as -1 on the next UpdateData(TRUE).
    DDX_CBIndex(pDX, IDC_SCHEDULE_MODE, m_scheduleMode);
    DDX_CBIndex(pDX, IDC_DAY, m_day);
    DDX_CBIndex(pDX, IDC_PRE_EVENT, m_preEvent);
    DDX_CBIndex(pDX, IDC_POST_EVENT, m_postEvent);
    DDX_CBIndex(pDX, IDC_INTENSIVE, m_intensiveUse);
    DDX_CBIndex(pDX, IDC_PRIORITY, m_intensivePriority);
    ExchangeRowTexts(pDX, ALARM_SIZE, ALARM_RATE, ALARM_QUALITY, ALARM_AUDIO, ALARM_ALARM, m_alarmRows);
    ExchangeRowTexts(pDX, CONT_SIZE, CONT_RATE, CONT_QUALITY, CONT_AUDIO, nullptr, m_contRows);
}

void zuRSetupZELRecordDlg::setTexts() {
    // Pairs of control id and text id; 257 and 258 are the two Set buttons.
    static constexpr int by_id[][2] = {{115, 20005},  {644, 20006}, {119, 20011}, {120, 20012},  {559, 20134},
                                       {560, 20436},  {117, 20007}, {122, 10004}, {647, 10005},  {648, 20008},
                                       {649, 10006},  {652, 10007}, {542, 10095}, {257, 10008},  {651, 20009},
                                       {116, 20013},  {123, 10004}, {124, 10005}, {1237, 20008}, {688, 10006},
                                       {1239, 10007}, {258, 10008}, {689, 20014}, {690, 20015}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, theSetupApp().GetText(textId));
}

BOOL zuRSetupZELRecordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    // The rate is exchanged as a number, and fillLists runs UpdateData(TRUE) before any row has
    // been formatted, so the rate controls need a readable number by then.
    for (int r = 0; r < 4; ++r) {
        SetDlgItemText(ALARM_RATE[r], u"0");
        SetDlgItemText(CONT_RATE[r], u"0");
    }
    fillLists();
    const int company = theSetupApp().companyCode;
    // Version 10 with model 15 shows the alarm column, while version 9 with the same model shows
    // it only if f6 is set. Model 3 also needs company 33 or 233.
    const bool alarmColumn = (m_version >= 10 && is_in(m_model, {13, 15, 17})) ||
                             (m_version >= 10 && (company == 33 || company == 233) && m_model == 3) ||
                             m_flags.f6;
    // 542 is the column's heading and the other four are the ids in ALARM_ALARM.
    for (int id : {542, 402, 403, 409, 410})
        GetDlgItem(id)->ShowWindow(alarmColumn ? SW_SHOW : SW_HIDE);
    // Hiding affects the display only: loading and saving these two fields depend on the version
    // and not on the company, so hidden lists still carry the stored values.
    for (int id : {559, 560, IDC_INTENSIVE, IDC_PRIORITY})
        GetDlgItem(id)->ShowWindow(m_version >= 11 && company == 28 ? SW_SHOW : SW_HIDE);
    return TRUE;
}

void zuRSetupZELRecordDlg::fillLists() {
    // Must be set before showRows, because formatEntry picks size texts and rates by it.
    m_isPal =
        static_cast<std::int8_t>(record().u8(setup::block_named(ZEL_LAYOUT, "identity.video_system").offset));
    FillComboFromStrings(this, IDC_SCHEDULE_MODE, SetupTexts({10067, 10068}));
    FillComboFromStrings(this, IDC_PRE_EVENT, SetupTexts({20571, 20572, 20573, 20574, 20575, 20576}));
    FillComboFromStrings(this, IDC_POST_EVENT,
                         SetupTexts({20576, 20577, 20578, 20579, 20580, 20583, 20584, 20585}));
    FillComboFromStrings(this, IDC_INTENSIVE, {u"Off", u"On"});
    FillComboFromStrings(this, IDC_PRIORITY, {u"FPS", u"SIZE"});
    FillComboFromStrings(this, IDC_DAY, SetupTexts({10069, 10086, 10087, 10088, 10089, 10090, 10091}));
    // Runs before the load on purpose: afterwards, the still unselected lists would overwrite the
    // loaded members with -1.
    UpdateData(TRUE);
    loadFromRecord();
    GetDlgItem(IDC_DAY)->ShowWindow(m_scheduleMode == 1 ? SW_SHOW : SW_HIDE);
    // Keeps m_day in step with the mode: 7 has no entry in the day list, so a mode other than 0
    // starts from the first weekday.
    if (m_scheduleMode == 0)
        m_day = SHARED_DAY;
    else if (m_day == SHARED_DAY)
        m_day = 0;
    createScheduleControls();
    showRows();
    UpdateData(FALSE);
}

// Runs after loadFromRecord, so the strips and grids already hold their cells when they are placed
// over the hidden labels.
void zuRSetupZELRecordDlg::createScheduleControls() {
    CreateStripOver(m_alarmStrip, this, IDC_ALARM_STRIP_PLACE, ID_ALARM_STRIP);
    CreateGridOver(m_alarmGrid, this, IDC_ALARM_GRID_PLACE, ID_ALARM_GRID);
    CreateStripOver(m_contStrip, this, IDC_CONT_STRIP_PLACE, ID_CONT_STRIP);
    CreateGridOver(m_contGrid, this, IDC_CONT_GRID_PLACE, ID_CONT_GRID);
    CreateGridOver(m_motionGrid, this, IDC_MOTION_GRID_PLACE, ID_MOTION_GRID);
}

// Copies one day's two strip blocks and three grid blocks between the controls and the record, in
// the direction toRecord gives. A null record or a day outside the layout's blocks changes
// nothing.
void zuRSetupZELRecordDlg::exchangeDay(int d, bool toRecord) {
    if (m_record == nullptr || d < 0 || d >= static_cast<int>(ZEL_DAY_BLOCKS))
        return;
    setup::record_view rec = record();
    const auto day = static_cast<std::size_t>(d);
    for (auto [strip, name] :
         {std::pair{&m_alarmStrip, "days.alarm_cells"}, std::pair{&m_contStrip, "days.cells"}}) {
        // The pointer leads into the record itself, so copyBlock changes the record directly. The
        // names must exist in ZEL_LAYOUT, as the result of find_block is dereferenced without a
        // check.
        std::uint8_t* bytes =
            rec.bytes(setup::find_block(ZEL_LAYOUT, name)->element(day), ENTRY4_BLOCK_SIZE).data();
        if (toRecord)
            strip->copyBlock(bytes);
        else
            strip->setBlock(bytes);
    }
    for (auto [grid, name] :
         {std::pair{&m_alarmGrid, "days.alarm"}, std::pair{&m_contGrid, "days.continuous"},
          std::pair{&m_motionGrid, "days.motion"}}) {
        std::uint8_t* bytes =
            rec.bytes(setup::find_block(ZEL_LAYOUT, name)->element(day), RECORD_CELLS_SIZE).data();
        if (toRecord)
            grid->getCells(bytes);
        else
            grid->setCells(bytes);
    }
    // Only a load changes what the controls hold, so a store needs no repaint.
    if (!toRecord)
        RepaintWindows({&m_alarmStrip, &m_contStrip, &m_alarmGrid, &m_contGrid, &m_motionGrid});
}

void zuRSetupZELRecordDlg::loadFromRecord() {
    if (m_record == nullptr)
        return;
    setup::record_view rec = record();
    m_scheduleMode = rec.u8(setup::block_named(ZEL_LAYOUT, "schedule_mode").offset);
    m_preEvent =
        ValueToComboIndexZEL(KIND_IDENTITY, rec.s32(setup::block_named(ZEL_LAYOUT, "pre_event").offset));
    m_postEvent = ValueToComboIndexZEL(KIND_SECONDS_5_180,
                                       rec.s32(setup::block_named(ZEL_LAYOUT, "post_event").offset));
    // Older versions leave both members as they were, and saveToRecord makes the same check before
    // writing these fields.
    if (m_version >= ZEL_FULL_RECORD_VERSION) {
        // Read as signed: a stored 255 becomes -1, which selects nothing, and the save then leaves
        // the byte alone.
        m_intensiveUse =
            static_cast<std::int8_t>(rec.u8(setup::block_named(ZEL_LAYOUT, "v11.intensive_record").offset));
        m_intensivePriority =
            static_cast<std::int8_t>(rec.u8(setup::block_named(ZEL_LAYOUT, "v11.intensive_priority").offset));
    }
    // Opens on the first weekday in mode 1 and on the shared block otherwise.
    m_day = m_scheduleMode == 1 ? 0 : SHARED_DAY;
    exchangeDay(m_day, false);
}

// A list without a selection could not show the stored value: the field keeps it.
void zuRSetupZELRecordDlg::saveToRecord() {
    if (m_record == nullptr)
        return;
    setup::record_view rec = record();
    if (m_scheduleMode >= 0)
        rec.set_u8(setup::block_named(ZEL_LAYOUT, "schedule_mode").offset,
                   static_cast<std::uint8_t>(m_scheduleMode));
    // The value is stored twice, and both fields are written together or not at all so that a save
    // cannot make them differ.
    if (m_preEvent >= 0) {
        const auto pre = static_cast<std::uint32_t>(ComboIndexToValueZEL(KIND_IDENTITY, m_preEvent));
        rec.set_le32(setup::block_named(ZEL_LAYOUT, "pre_event").offset, pre);
        rec.set_le32(setup::block_named(ZEL_LAYOUT, "pre_event_copy").offset, pre);
    }
    if (m_postEvent >= 0) {
        const auto post = static_cast<std::uint32_t>(ComboIndexToValueZEL(KIND_SECONDS_5_180, m_postEvent));
        rec.set_le32(setup::block_named(ZEL_LAYOUT, "post_event").offset, post);
        rec.set_le32(setup::block_named(ZEL_LAYOUT, "post_event_copy").offset, post);
    }
    if (m_version >= ZEL_FULL_RECORD_VERSION) {
        if (m_intensiveUse >= 0)
            rec.set_u8(setup::block_named(ZEL_LAYOUT, "v11.intensive_record").offset,
                       static_cast<std::uint8_t>(m_intensiveUse));
        if (m_intensivePriority >= 0)
            rec.set_u8(setup::block_named(ZEL_LAYOUT, "v11.intensive_priority").offset,
                       static_cast<std::uint8_t>(m_intensivePriority));
    }
    // Comes after the list fields, which are written from the members as they stand. The
    // UpdateData(TRUE) inside is too late for them, so the change handlers must have kept the
    // members current.
    storeDay();
}

void zuRSetupZELRecordDlg::storeDay() {
    UpdateData(TRUE);
    // In shared mode the hidden day list may still hold a weekday or nothing, so the member is set
    // back to the shared block after the read.
    if (m_scheduleMode != 1)
        m_day = SHARED_DAY;
    exchangeDay(shownDay(), true);
}

void zuRSetupZELRecordDlg::showDay() {
    // Reads the lists again, so a caller that has just changed m_day or the mode must call
    // UpdateData(FALSE) first or lose the change.
    UpdateData(TRUE);
    exchangeDay(shownDay(), false);
}

// Each strip's entries at its first selected hour into its rows.
void zuRSetupZELRecordDlg::showRows() {
    for (int r = 0; r < 4; ++r) {
        ZELRecordEntry e{};
        m_alarmStrip.getEntry(r, &e.size);
        formatEntry(e, m_alarmRows[r]);
        m_contStrip.getEntry(r, &e.size);
        // formatEntry also fills the alarm text, which the continuous table does not show, so the
        // previous text is put back.
        const CString alarm = m_contRows[r].alarm;
        formatEntry(e, m_contRows[r]);
        m_contRows[r].alarm = alarm;
    }
}

// Turns one packed entry into a row's texts. An unknown size or quality code leaves the text
// already in the row.
void zuRSetupZELRecordDlg::formatEntry(const ZELRecordEntry& entry, record_row_texts& out) const {
    CzuRemoteSetupApp& app = theSetupApp();
    // Codes 1, 2 and 4 become positions 0, 1 and 2 in the size texts.
    const int size = entry.size == 1 ? 0 : entry.size == 2 ? 1 : entry.size == 4 ? 2 : -1;
    if (size >= 0)
        out.size = CString(RecordSizeTexts(m_isPal != 0, app.companyCode == 63)[size]);
    // A rate with no PAL equivalent shows as stored.
    const int index = ValueToComboIndexRec(KIND_RATE_NTSC, entry.rate);
    // The stored rate is looked up in the NTSC list and the PAL rate at the same position is
    // shown.
    out.rate = m_isPal != 0 && index >= 0 ? ComboIndexToValueRec(KIND_RATE_PAL, index) : entry.rate;
    static constexpr int qualities[4] = {10043, 10093, 10042, 10094};
    if (entry.quality <= 3)
        out.quality = app.GetText(qualities[entry.quality]);
    auto number = [](int n) {
        CString s;
        s.Format(u"%d", n);
        return s;
    };
    // One byte holds both channels, audio in the low four bits and alarm in the high four: 0x41
    // gives audio 1, shown as "2", and alarm 4, shown as the none text.
    const int audio = entry.inputs & 0x0F;
    // With a nonzero comparison only audio 0 and 1 are channels and anything higher shows none;
    // otherwise 4 alone means none, so 3 shows as "4".
    if (dvrCompareModel(m_model, FAMILY_TWO_AUDIO) != 0)
        out.audio = audio < 2 ? number(audio + 1) : app.GetText(TEXT_NONE);
    else
        out.audio = audio == 4 ? app.GetText(TEXT_NONE) : number(audio + 1);
    const int alarm = entry.inputs >> 4;
    out.alarm = alarm == 4 ? app.GetText(TEXT_NONE) : number(alarm + 1);
}

LRESULT zuRSetupZELRecordDlg::OnStripChanged(WPARAM, LPARAM) {
    // The new row texts must reach the controls before storeDay, whose UpdateData(TRUE) would
    // otherwise read the old ones back.
    showRows();
    UpdateData(FALSE);
    storeDay();
    return 0;
}

// Stores the day first, then removes hours set in both the continuous and the motion grid, working
// on the record's cells. The owner is told before any of the early returns.
LRESULT zuRSetupZELRecordDlg::OnGridChanged(WPARAM, LPARAM lParam) {
    storeDay();
    notifyChanged();
    const int company = theSetupApp().companyCode;
    // These recorders record continuous and motion in the same hour.
    if (m_version >= 10 && (((company == 33 || company == 233) && is_in(m_model, {17, 15, 3, 8, 9})) ||
                            company == 28 || company == 65))
        return 0;
    // lParam carries the window object of the grid that changed; the alarm grid has no counterpart
    // to clear, so it stops at the check below.
    auto* sender = reinterpret_cast<CWnd*>(lParam);
    const int d = shownDay();
    if ((sender != &m_contGrid && sender != &m_motionGrid) || m_record == nullptr || d < 0 ||
        d >= static_cast<int>(ZEL_DAY_BLOCKS))
        return 0;
    setup::record_view rec = record();
    const std::size_t c =
        setup::block_named(ZEL_LAYOUT, "days.continuous").element(static_cast<std::size_t>(d));
    const std::size_t m = setup::block_named(ZEL_LAYOUT, "days.motion").element(static_cast<std::size_t>(d));
    // The grid just changed wins. Setting a motion cell to 1 where the continuous cell is already
    // 1 turns the continuous cell to 0; pairs with any other values stay as they are.
    const std::size_t cleared = sender == &m_contGrid ? m : c;
    for (std::size_t i = 0; i < RECORD_CELLS_SIZE; ++i)
        if (rec.u8(c + i) == 1 && rec.u8(m + i) == 1)
            rec.set_u8(cleared + i, 0);
    // The clearing was done in the record only, so the grids are loaded again to show it.
    showDay();
    return 0;
}

// Only loads and never stores: the lists already name the new day, so storing here would write the
// old day's cells over the new day's block.
void zuRSetupZELRecordDlg::OnScheduleModeChange() {
    UpdateData(TRUE);
    GetDlgItem(IDC_DAY)->ShowWindow(m_scheduleMode == 1 ? SW_SHOW : SW_HIDE);
    // The shared block's day has no entry in the weekday list: leaving mode 0 shows the first day.
    if (m_scheduleMode != 0 && (m_day < 0 || m_day >= SHARED_DAY))
        m_day = 0;
    // Needed before showDay. Coming from mode 0 with no day selected, m_day goes from -1 to 0
    // above; without this push showDay would read -1 again and exchangeDay would load nothing.
    UpdateData(FALSE);
    showDay();
    showRows();
    UpdateData(FALSE);
}

// The event-time and intensive lists' choices wait for the save: their members follow them at once, so
// that what the page shows next (the rows after a strip change, a Set's entries) does not push the
// loaded choice back.
void zuRSetupZELRecordDlg::OnComboChange() {
    UpdateData(TRUE);
    notifyChanged();
}

void zuRSetupZELRecordDlg::OnSetAlarm() {
    runSet(true);
}

void zuRSetupZELRecordDlg::OnSetContinuous() {
    runSet(false);
}

// The record-settings dialog on a strip's entries at its first selected hour; OK puts them into
// every selected hour and the day block the strip shows. The recorder's own figure guards the frames.
void zuRSetupZELRecordDlg::runSet(bool alarm) {
    if (m_record == nullptr)
        return;
    zuRSetupRecordPropertyZEL& strip = alarm ? m_alarmStrip : m_contStrip;
    // Nonzero only while the dialog is open; it returns to 0 before the result is checked, so
    // cancelling resets it too.
    m_settingsMode = alarm ? 1 : 2;
    zuRSetupRecordDlg dlg;
    dlg.setRecordMode(alarm ? 1 : 2);
    if (!alarm)
        dlg.setLayoutFlag(0);
    dlg.setModel(m_model, m_version);
    dlg.setFirmwareText(m_firmwareText);
    const int video =
        static_cast<std::int8_t>(record().u8(setup::block_named(ZEL_LAYOUT, "identity.video_system").offset));
    // The dialog works on copies of the four entries, so a cancel leaves the strip and the record
    // untouched.
    for (int r = 0; r < 4; ++r) {
        ZELRecordEntry e{};
        strip.getEntry(r, &e.size);
        dlg.setChannelEntryZEL(r, &e.size, video);
    }
    const bool accepted = dlg.DoModal() == IDOK;
    m_settingsMode = 0;
    if (!accepted)
        return;
    for (int r = 0; r < 4; ++r) {
        ZELRecordEntry e{};
        dlg.getChannelEntryZEL(r, &e.size);
        strip.putEntry(r, &e.size);
    }
    showRows();
    strip.Invalidate();
    UpdateData(FALSE);
    const int d = shownDay();
    if (d >= 0 && d < static_cast<int>(ZEL_DAY_BLOCKS)) {
        const char* name = alarm ? "days.alarm_cells" : "days.cells";
        // Copies straight from this strip and not through storeDay, so the other strip and the
        // grids are not written.
        strip.copyBlock(record()
                            .bytes(setup::find_block(ZEL_LAYOUT, name)->element(static_cast<std::size_t>(d)),
                                   ENTRY4_BLOCK_SIZE)
                            .data());
    }
    notifyChanged();
}
