/*
 * Edits a recorder's recording schedules: for each set of hours, size, rate, quality and inputs
 * per channel, plus flags for continuous, motion and alarm recording. Four channels are on screen
 * at a time; strips hold their 4-byte cells, grids hold their hourly flags, and the text rows are
 * made from cells by formatEntry. Changes in a strip, a grid or a Set dialog go into the record at
 * once, while the lists at the top wait for saveHeader. m_set names the set that strips and grids
 * hold, so it must agree with them whenever saveGroup runs. Set dialogs check the recording budget
 * over all channels before anything is written.
 */
#include "vkb/zuRSetupVKBRecordDlg.h"

#include "fenrix.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_settings.h"
#include "setup/remote_setup_main.h"
#include "setup/record_page.h"
#include "setup/value_tables.h"
#include "setup/zuRSetupRecordDlg.h"
#include "vkb/vkb_company.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int TEXT_NONE = 10040;
constexpr int TEXT_ALL_DAYS = 10092;
constexpr int FAMILY_TWO_AUDIO = 3;
// These three values tell zuRSetupRecordDlg which kind of recording it edits.
constexpr int ALARM_RECORD = 1;
constexpr int CM_RECORD = 2;
constexpr int PANIC_RECORD = 3;
// Value of the low half of a cell's inputs byte that means no audio; shareAudioInputs writes it.
constexpr int AUDIO_OFF = 4;
// Sets 0 to 6 are the weekdays, so the every-day set is the eighth. The number doubles as its
// entry in the set list.
constexpr int EVERY_DAY_SET = 7;
constexpr int POST_EVENT_ZERO = 8; // the ninth entry, offered with F6

// Controls.
constexpr int IDC_GROUP_LABEL = 603;
constexpr int IDC_GROUP_RADIOS[4] = {254, 255, 240, 241};
constexpr int IDC_RECORD_PAGE_LABEL = 642;
constexpr int IDC_RECORD_PAGE = 295;
constexpr int IDC_SCHEDULE_MODE = 356;
constexpr int IDC_SCHEDULE_SET = 381;
constexpr int IDC_PRE_EVENT = 455;
constexpr int IDC_POST_EVENT = 226;
constexpr int IDC_INTENSIVE = 296;
constexpr int IDC_PRIORITY = 297;
constexpr int IDC_PANIC = 298;
constexpr int IDC_PANIC_TIME = 299;
constexpr int IDC_ALARM_SET = 257;
constexpr int IDC_CM_SET = 258;
constexpr int IDC_PANIC_SET = 259;
constexpr int IDC_ALARM_STRIP_PLACE = 404;
constexpr int IDC_CM_STRIP_PLACE = 405;
constexpr int IDC_ALARM_GRID_PLACE = 406;
constexpr int IDC_CONTINUOUS_GRID_PLACE = 407;
constexpr int IDC_MOTION_GRID_PLACE = 408;
constexpr int IDC_ALARM_HEAD = 542;
constexpr int ROW_LABELS[3] = {265, 261, 269}; // by section, four each
// First index is the section, second the row; these four tables must keep the same order. The ids
// are irregular, which is why they are listed and not computed.
constexpr int SIZE_IDS[3][4] = {{349, 352, 353, 354}, {355, 368, 369, 370}, {382, 386, 390, 394}};
constexpr int RATE_IDS[3][4] = {{350, 357, 360, 363}, {366, 372, 375, 378}, {383, 387, 391, 395}};
constexpr int QUALITY_IDS[3][4] = {{351, 358, 361, 364}, {367, 373, 376, 379}, {384, 388, 392, 396}};
constexpr int AUDIO_IDS[3][4] = {{691, 359, 362, 365}, {371, 374, 377, 380}, {385, 389, 393, 397}};
constexpr int ALARM_IDS[4] = {402, 403, 409, 410};

using section = zuRSetupVKBRecordDlg::section;

bool is_in(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The operations and the panic table at the top, the alarm section and the continuous/motion section
// below, each with its table on the left and its grids and strip on the right. Template 250 puts the
// intensive and panic-recording lists above the panic table, 341 below it.
ui::dialog_template record_template(UINT id, bool listsBelow) {
    using namespace record_page_style;
    std::vector<ui::dialog_item> items;
    AddRecordPageHead(items, IDC_SCHEDULE_SET, 120);
    // The panic group is 78 units high. At y = 4 it ends at 82, so the lists start at 86; with the
    // lists on top, their second row starts at 20 and the group at 36.
    const short listsY = listsBelow ? 86 : 4;
    const short panicY = listsBelow ? 4 : 36;
    items.insert(items.end(),
                 {
                     {559, WC_STATIC, label, 0, u"Intensive Record", 285, short(listsY + 2), 70, 9},
                     {IDC_INTENSIVE, WC_COMBOBOX, list, 0, u"", 357, listsY, 50, 60},
                     {560, WC_STATIC, label, 0, u"Intensive Record Priority", 411, short(listsY + 2), 90, 9},
                     {IDC_PRIORITY, WC_COMBOBOX, list, 0, u"", 503, listsY, 50, 60},
                     {555, WC_STATIC, label, 0, u"Panic Recording", 285, short(listsY + 18), 70, 9},
                     {IDC_PANIC, WC_COMBOBOX, list, 0, u"", 357, short(listsY + 16), 50, 80},
                     {556, WC_STATIC, label, 0, u"Panic Recording Time", 411, short(listsY + 18), 90, 9},
                     {IDC_PANIC_TIME, WC_COMBOBOX, list, 0, u"", 503, short(listsY + 16), 50, 120},
                     {398, WC_BUTTON, group, 0, u"Panic Record", 285, panicY, 268, 78},
                 });
    // A sixth heading of 0 together with a null alarm array marks a table without an alarm column;
    // of the three, the alarm table alone has one.
    auto table = [](int s, const int(&heads)[6], const int* alarm, int setButton) {
        return row_table_ids{{heads[0], heads[1], heads[2], heads[3], heads[4], heads[5]},
                             ROW_LABELS[s],
                             SIZE_IDS[s],
                             RATE_IDS[s],
                             QUALITY_IDS[s],
                             AUDIO_IDS[s],
                             alarm,
                             setButton};
    };
    AddRowTable(items, 292, short(panicY + 10),
                table(section::panic_rows, {399, 400, 1240, 401, 1241, 0}, nullptr, IDC_PANIC_SET),
                row_table_shape::set_beside);

    // The hidden labels draw nothing. They mark the places where createScheduleControls puts the
    // strips and grids, so moving a control means moving its label.
    items.insert(items.end(), {
                                  {645, WC_BUTTON, group, 0, u"Alarm Record Schedule", 7, 116, 546, 94},
                                  {651, WC_STATIC, label, 0, u"Alarm Schedule", 285, 126, 120, 9},
                                  {IDC_ALARM_GRID_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 136, 268, 46},
                                  {IDC_ALARM_STRIP_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 184, 264, 22},
                              });
    AddRowTable(
        items, 14, 128,
        table(section::alarm_rows, {646, 647, 648, 649, 652, IDC_ALARM_HEAD}, ALARM_IDS, IDC_ALARM_SET),
        row_table_shape::set_beside);

    items.insert(items.end(),
                 {
                     {685, WC_BUTTON, group, 0, u"Continuous / Motion Record Schedule", 7, 212, 546, 148},
                     {689, WC_STATIC, label, 0, u"Continuous Schedule", 285, 221, 120, 9},
                     {IDC_CONTINUOUS_GRID_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 230, 268, 46},
                     {690, WC_STATIC, label, 0, u"Motion  Schedule", 285, 277, 120, 9},
                     {IDC_MOTION_GRID_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 286, 268, 46},
                     {IDC_CM_STRIP_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 334, 264, 22},
                 });
    AddRowTable(items, 14, 224, table(section::cm_rows, {686, 124, 1237, 688, 1239, 0}, nullptr, IDC_CM_SET),
                row_table_shape::set_beside);
    return PageTemplate(id, 560, 362, std::move(items));
}

// Registered during static initialisation, before the main dialog creates the page from either id.
const ui::dialog_template_registration upper_template{record_template(IDD_VKB_RECORD, false)};
const ui::dialog_template_registration lower_template{record_template(IDD_VKB_RECORD_65, true)};

CString text(int id) {
    return theSetupApp().GetText(id);
}

CString number(int n) {
    CString s;
    s.Format(u"%d", n);
    return s;
}

// Copies the bytes out and so needs no alignment of the record. If the range does not fit, the
// result is an all-zero cell, which counts as recording nothing.
RecordEntryVKB entry_at(const setup::record_view& rec, std::size_t at) {
    RecordEntryVKB e{};
    const auto bytes = rec.bytes(at, sizeof e);
    if (bytes.size() == sizeof e)
        std::memcpy(&e, bytes.data(), sizeof e);
    return e;
}

// The counterpart of entry_at; a cell that does not fit into the record is not written at all.
void put_entry(setup::record_view& rec, std::size_t at, const RecordEntryVKB& e) {
    auto bytes = rec.bytes(at, sizeof e);
    if (bytes.size() == sizeof e)
        std::memcpy(bytes.data(), &e, sizeof e);
}

// A cell's frames per second: a rate outside the list counts as the highest, 0 records nothing.
float frames_of(const RecordEntryVKB& e, bool pal) {
    if (e.rate == 0)
        return 0.0f;
    const int index = ValueToComboIndexVKB(KIND_RATE_NTSC, e.rate);
    // Frames are weighted by the cell's size value, so a cell of size 2 counts twice as much as
    // one of size 1 at the same rate. The first argument picks the PAL or the NTSC table.
    return static_cast<float>(e.size) * RateIndexToFpsF(pal ? 3 : 2, index < 0 ? 5 : index);
}

// A cell as the budget counts it: a nonzero rate outside the list takes every slot.
RecordBudgetEntry budget_of(const RecordEntryVKB& e) {
    RecordBudgetEntry b{};
    b.size = static_cast<std::int8_t>(e.size);
    // A rate of 0 leaves the slots at 0 from the initialiser, so the cell takes nothing from the
    // budget.
    if (e.rate != 0) {
        const int index = ValueToComboIndexVKB(KIND_RATE_NTSC, e.rate);
        b.rate = static_cast<std::int8_t>(index < 0 ? 32 : RateIndexToSlots(index));
    }
    return b;
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKBRecordDlg, family_page_dialog)
ON_CONTROL_RANGE(BN_CLICKED, 240, 255, &zuRSetupVKBRecordDlg::OnCameraGroupClicked)
ON_BN_CLICKED(IDC_CM_SET, &zuRSetupVKBRecordDlg::OnSetContinuousMotion)
ON_BN_CLICKED(IDC_ALARM_SET, &zuRSetupVKBRecordDlg::OnSetAlarm)
ON_BN_CLICKED(IDC_PANIC_SET, &zuRSetupVKBRecordDlg::OnSetPanic)
ON_CBN_SELCHANGE(IDC_SCHEDULE_MODE, &zuRSetupVKBRecordDlg::OnScheduleModeChange)
ON_CBN_SELCHANGE(IDC_SCHEDULE_SET, &zuRSetupVKBRecordDlg::OnScheduleSetChange)
ON_CBN_SELCHANGE(IDC_PANIC, &zuRSetupVKBRecordDlg::OnPanicRecordingChange)
ON_CBN_SELCHANGE(IDC_PRE_EVENT, &zuRSetupVKBRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_POST_EVENT, &zuRSetupVKBRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_INTENSIVE, &zuRSetupVKBRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_PRIORITY, &zuRSetupVKBRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_PANIC_TIME, &zuRSetupVKBRecordDlg::OnListChoice)
ON_CBN_SELCHANGE(IDC_RECORD_PAGE, &zuRSetupVKBRecordDlg::OnRecModeChange)
ON_MESSAGE(WM_SETUP_STRIP_CHANGED, &zuRSetupVKBRecordDlg::OnStripChanged)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &zuRSetupVKBRecordDlg::OnGridChanged)
END_MESSAGE_MAP()

zuRSetupVKBRecordDlg::zuRSetupVKBRecordDlg() : family_page_dialog(IDD_VKB_RECORD) {}

// The 16-channel record is preferred. The owner is kept for OnRecModeChange, which passes it on
// when the operator picks the other record page.
void zuRSetupVKBRecordDlg::takeValues(const page_values& values) {
    if (values.record != nullptr)
        setRecord16(values.record);
    else
        setRecord8(values.record8);
    setOwner(values.mainDialog);
    takeSettings(values);
}

// Group 3 starts at channel 12; an invalid group falls back to channel 0.
int zuRSetupVKBRecordDlg::firstChannelOfGroup(int group) {
    return group >= 0 && group <= 3 ? 4 * group : 0;
}

// Finds where a group's bytes start within a set, and doubles as the range check for the code that
// then works on raw bytes. It fails without a record, for a set outside the stored ones (such as
// -1 for no selection) and for a group that runs past the last channel; `at` is then unchanged.
bool zuRSetupVKBRecordDlg::groupAt(const setup::layout_block& block, int set, int first, int stride,
                                   std::size_t& at) const {
    if (data() == nullptr || set < 0 || set >= static_cast<int>(VKB_SCHEDULE_SETS) || first < 0 ||
        first + 4 > channels())
        return false;
    // Stride is the bytes per channel: 96 for cells (24 hours of 4 bytes) and 24 for hourly flags.
    // The group starting at channel 4 is therefore 384 or 96 bytes into the set.
    at = block.element(static_cast<std::size_t>(set)) + static_cast<std::size_t>(stride * first);
    return true;
}

// The row texts are exchanged in both directions. A handler that has put new texts into m_rows
// must call UpdateData(FALSE) before the next UpdateData(TRUE), or the old texts on screen replace
// them.
void zuRSetupVKBRecordDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_CBIndex(pDX, IDC_SCHEDULE_MODE, m_scheduleMode);
    DDX_CBIndex(pDX, IDC_SCHEDULE_SET, m_set);
    DDX_CBIndex(pDX, IDC_PRE_EVENT, m_preEvent);
    DDX_CBIndex(pDX, IDC_POST_EVENT, m_postEvent);
    DDX_CBIndex(pDX, IDC_INTENSIVE, m_intensive);
    DDX_CBIndex(pDX, IDC_PRIORITY, m_priority);
    DDX_CBIndex(pDX, IDC_PANIC, m_panic);
    DDX_CBIndex(pDX, IDC_PANIC_TIME, m_panicTime);
    for (int s = 0; s < 3; ++s)
        ExchangeRowTexts(pDX, SIZE_IDS[s], RATE_IDS[s], QUALITY_IDS[s], AUDIO_IDS[s],
                         s == section::alarm_rows ? ALARM_IDS : nullptr, m_rows[s]);
}

void zuRSetupVKBRecordDlg::setTexts() {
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
                                       {645, 20007},
                                       {646, 10004},
                                       {647, 10005},
                                       {648, 20008},
                                       {649, 10006},
                                       {652, 10007},
                                       {IDC_ALARM_HEAD, 10095},
                                       {IDC_ALARM_SET, 10008},
                                       {651, 20009},
                                       {685, 20013},
                                       {686, 10004},
                                       {124, 10005},
                                       {1237, 20008},
                                       {688, 10006},
                                       {1239, 10007},
                                       {IDC_CM_SET, 10008},
                                       {689, 20014},
                                       {690, 20015},
                                       {398, 20010},
                                       {399, 10004},
                                       {400, 10005},
                                       {1240, 20008},
                                       {401, 10006},
                                       {1241, 10007},
                                       {IDC_PANIC_SET, 10008}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, text(textId));
}

// Comes before the first load, so that the indices loaded from the record find their entries.
void zuRSetupVKBRecordDlg::fillLists() {
    const int company = theSetupApp().companyCode;
    FillComboFromStrings(this, IDC_SCHEDULE_MODE, SetupTexts({10067, 10068}));
    FillComboFromStrings(this, IDC_PRE_EVENT, SetupTexts({20571, 20572, 20573, 20574, 20575, 20576}));
    // The zero entry has to come after the eight regular ones, because POST_EVENT_ZERO is its
    // index.
    std::vector<CString> post = SetupTexts({20576, 20577, 20578, 20579, 20580, 20583, 20584, 20585});
    if (m_flags.f6)
        post.push_back(text(20698));
    FillComboFromStrings(this, IDC_POST_EVENT, post);
    FillComboFromStrings(this, IDC_INTENSIVE, SetupTexts({10040, 10041}));
    FillComboFromStrings(this, IDC_PRIORITY, {u"FPS", u"SIZE"});
    GetDlgItem(IDC_PANIC_TIME)->EnableWindow(TRUE);
    // These recorders have three panic choices, and the time list opens only with the last of
    // them; OnPanicRecordingChange sees to that.
    if (m_version >= 15 && (company == 32 || company == 28)) {
        FillComboFromStrings(this, IDC_PANIC, SetupTexts({10061, 10183, 10182}));
        GetDlgItem(IDC_PANIC_TIME)->EnableWindow(FALSE);
    } else {
        FillComboFromStrings(this, IDC_PANIC, SetupTexts({10040, 10041}));
    }
    FillComboFromStrings(this, IDC_PANIC_TIME, {u"5", u"10", u"20", u"30", u"40", u"50", u"60"});
    // Seven weekday entries. The eighth, every day, is added and removed by offerEveryDaySet as
    // the mode requires.
    FillComboFromStrings(this, IDC_SCHEDULE_SET,
                         SetupTexts({10069, 10086, 10087, 10088, 10089, 10090, 10091}));
    FillComboFromStrings(this, IDC_RECORD_PAGE, SetupTexts({10074, 10075}));
    // Entry 1 is the full record page, which is this one, so the list starts on the page the
    // operator is looking at.
    SendDlgItemMessage(IDC_RECORD_PAGE, CB_SETCURSEL, 1, 0);
}

BOOL zuRSetupVKBRecordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setTexts();
    fillLists();
    labelGroup(0);
    // The rate fields hold numbers from the start, so the first exchange reads them.
    for (const auto& ids : RATE_IDS)
        for (int id : ids)
            SetDlgItemText(id, u"0");
    if (data() != nullptr) {
        // Read before the load, because formatEntry chooses its size and rate texts by video
        // system.
        m_videoSystem = record().u8(layout().videoSystem.offset);
        UpdateData(TRUE);
        loadGroup(0);
        CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
        // Settles m_set for the loaded mode. The strips and grids were filled by loadGroup before
        // this, so showLoadedSet fills them again once their windows exist.
        followScheduleMode();
        createScheduleControls();
        showLoadedSet(0);
        // An 8-channel recorder has no third and fourth group.
        if (m_record8 != nullptr)
            for (int id : {240, 241})
                GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    UpdateData(FALSE);
    applyVisibility();
    return TRUE;
}

// Which controls the company, the setup version, the model and the firmware offer; a later step
// overrides an earlier one.
void zuRSetupVKBRecordDlg::applyVisibility() {
    const int company = theSetupApp().companyCode;
    const int model = m_model;
    const bool f6 = m_flags.f6;
    auto show = [this](std::initializer_list<int> ids, bool shown) {
        for (int id : ids)
            GetDlgItem(id)->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    };
    const std::initializer_list<int> recordPage = {IDC_RECORD_PAGE_LABEL, IDC_RECORD_PAGE};
    const std::initializer_list<int> alarmColumn = {IDC_ALARM_HEAD, 402, 403, 409, 410};
    if (is_in(company, {33, 133, 1048, 233, 1056, 1000, 8, 30, 1031}) || model == 15 || model == 17 || f6 ||
        m_flags.f4) {
        // Takes away the whole panic table along with the panic list; the loop below covers its
        // four rows of labels and fields.
        show({398, 399, 400, 1240, 401, 1241, 259, 555, IDC_PANIC}, false);
        for (int r = 0; r < 4; ++r)
            show({269 + r, SIZE_IDS[2][r], RATE_IDS[2][r], QUALITY_IDS[2][r], AUDIO_IDS[2][r]}, false);
    }
    // The choice of the other record page is offered here and withdrawn again by some of the tests
    // below. For company 65 with f6, for example, this line shows it and a later one hides it.
    show(recordPage, (m_version >= 9 && is_in(company, {33, 133, 233, 65}) && is_in(model, {7, 8, 9})) || f6);
    if (company == 65 && (model == 18 || model == 19))
        show(recordPage, false);
    if (m_version >= 10 && (company == 33 || company == 233) && is_in(model, {3, 15, 17}))
        show(recordPage, false);
    // Decides about the alarm input column on its own, so it also hides the column when no earlier
    // step has touched it.
    show(alarmColumn, (m_version >= 10 && (dvrCompareModel(model, FAMILY_TWO_AUDIO) != 0 ||
                                           ((company == 33 || company == 233) && is_in(model, {3, 8, 9})))) ||
                          f6);
    if (company == 65 && f6) {
        show(recordPage, false);
        show(alarmColumn, false);
    }
    // The panic list is in this line and in the last one, and the last one decides. For company 32
    // at version 15 it is hidden here and shown there, while the intensive lists stay hidden.
    show({555, 559, 560, IDC_INTENSIVE, IDC_PRIORITY, IDC_PANIC}, m_version >= 11 && company == 28);
    GetDlgItem(IDC_PANIC_TIME)->EnableWindow(m_panic == 0 || m_panic == 1 ? FALSE : TRUE);
    show({555, IDC_PANIC, 556, IDC_PANIC_TIME}, m_version >= 15 && (company == 32 || company == 28));
}

// The strips and grids are created over the placeholder labels of the template, so the dialog must
// already exist. Their ids tell them apart from the template's controls.
void zuRSetupVKBRecordDlg::createScheduleControls() {
    CreateStripOver(m_alarmStrip, this, IDC_ALARM_STRIP_PLACE, ID_ALARM_STRIP);
    CreateGridOver(m_alarmGrid, this, IDC_ALARM_GRID_PLACE, ID_ALARM_GRID);
    CreateStripOver(m_cmStrip, this, IDC_CM_STRIP_PLACE, ID_CM_STRIP);
    CreateGridOver(m_continuousGrid, this, IDC_CONTINUOUS_GRID_PLACE, ID_CONTINUOUS_GRID);
    CreateGridOver(m_motionGrid, this, IDC_MOTION_GRID_PLACE, ID_MOTION_GRID);
}

void zuRSetupVKBRecordDlg::labelGroup(int group) {
    // Channels are numbered from 1 on screen: group 1 labels its rows 5 to 8 in all three tables.
    // The label ids within a table are consecutive.
    const int first = firstChannelOfGroup(group);
    for (int r = 0; r < 4; ++r)
        for (int labels : ROW_LABELS)
            SetDlgItemText(labels + r, number(first + r + 1));
}

// Combo 381 offers the eighth set (every day) while the schedule mode is 0; a mode change to
// another mode takes it away again.
void zuRSetupVKBRecordDlg::offerEveryDaySet(bool offered) {
    // The count shows whether the eighth entry is there, so repeated calls neither add it twice
    // nor delete a weekday.
    const int count = static_cast<int>(SendDlgItemMessage(IDC_SCHEDULE_SET, CB_GETCOUNT, 0, 0));
    if (offered && count < 8)
        SendDlgItemMessage(IDC_SCHEDULE_SET, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text(TEXT_ALL_DAYS))));
    else if (!offered && count >= 8)
        SendDlgItemMessage(IDC_SCHEDULE_SET, CB_DELETESTRING, EVERY_DAY_SET, 0);
}

// The set the mode shows: mode 0 the every-day set, any other mode one of the weekday sets; 381 is
// shown in mode 1 only.
void zuRSetupVKBRecordDlg::followScheduleMode() {
    GetDlgItem(IDC_SCHEDULE_SET)->ShowWindow(m_scheduleMode == 1 ? SW_SHOW : SW_HIDE);
    // Mode 0 forces the every-day set. In another mode only that set is replaced, by 0, so a
    // weekday already chosen, say 3, stays chosen.
    if (m_scheduleMode == 0)
        m_set = EVERY_DAY_SET;
    else if (m_set == EVERY_DAY_SET)
        m_set = 0;
}

// After a load has settled the set: a mode other than 0 and 1 loads the every-day set and then
// shows a weekday set, which must be the set the strips and grids hold, or a save would write one
// set's hours into the other.
void zuRSetupVKBRecordDlg::showLoadedSet(int first) {
    exchangeSchedules(first, m_set, false);
    showPanicRows(first);
    showStripRows(m_alarmStrip);
    showStripRows(m_cmStrip);
}

// The group's five blocks of a set into the strips and grids, or back into the record.
void zuRSetupVKBRecordDlg::exchangeSchedules(int first, int set, bool toRecord) {
    // The one place where schedules pass between record and controls, always for the four channels
    // from first. A block whose group or set is out of range is skipped, and the others still go
    // through.
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    for (auto [strip, block] : {std::pair{&m_alarmStrip, &l.alarmCells}, std::pair{&m_cmStrip, &l.cells}}) {
        std::size_t at = 0;
        if (!groupAt(*block, set, first, 96, at))
            continue;
        // Works on a raw pointer into the record, so groupAt must have accepted the place first.
        std::uint8_t* bytes = rec.bytes(at, ENTRY4_BLOCK_SIZE).data();
        if (toRecord)
            strip->copyBlock(bytes);
        else
            strip->setBlock(bytes);
    }
    // The three grids share one form, a byte per hour and 24 per channel. They are also told the
    // first channel when they are filled.
    for (auto [grid, block] : {std::pair{&m_alarmGrid, &l.alarm}, std::pair{&m_continuousGrid, &l.continuous},
                               std::pair{&m_motionGrid, &l.motion}}) {
        std::size_t at = 0;
        if (!groupAt(*block, set, first, 24, at))
            continue;
        std::uint8_t* bytes = rec.bytes(at, RECORD_CELLS_SIZE).data();
        if (toRecord)
            grid->getCells(bytes);
        else
            grid->setCells(first, bytes);
    }
    // Reading from the controls changes nothing on screen, so only a load repaints.
    if (!toRecord)
        repaintSchedules();
}

void zuRSetupVKBRecordDlg::repaintSchedules() {
    RepaintWindows({&m_alarmStrip, &m_cmStrip, &m_alarmGrid, &m_continuousGrid, &m_motionGrid});
}

// Loads the header lists, the schedules and the row texts for one group, and shows them. It
// chooses the set anew, so a weekday picked earlier goes back to set 0 in mode 1.
void zuRSetupVKBRecordDlg::loadGroup(int first) {
    if (data() == nullptr || first < 0 || first + 4 > channels())
        return;
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    m_scheduleMode = rec.u8(l.scheduleMode.offset);
    m_preEvent = ValueToComboIndexRec(KIND_IDENTITY, rec.s32(l.preEvent.offset));
    const std::int32_t post = rec.s32(l.postEvent.offset);
    // A stored 0 is an entry of its own only with f6, where the list has the ninth entry.
    // Otherwise the value goes through the table of seconds.
    m_postEvent = m_flags.f6 && post == 0 ? POST_EVENT_ZERO : ValueToComboIndexRec(KIND_SECONDS_5_180, post);
    // Read as signed, so a stored 0xFF becomes -1, which is no selection; saveHeader then leaves
    // the byte alone.
    m_intensive = static_cast<std::int8_t>(rec.u8(l.intensiveRecord.offset));
    m_priority = static_cast<std::int8_t>(rec.u8(l.intensivePriority.offset));
    m_panic = static_cast<std::int8_t>(rec.u8(l.panicRecord.offset));
    if (m_scheduleMode == 1) {
        m_set = 0;
    } else {
        m_set = EVERY_DAY_SET;
        // The list must have its eighth entry before UpdateData(FALSE) tries to select index 7.
        offerEveryDaySet(true);
    }
    exchangeSchedules(first, m_set, false);
    showPanicRows(first);
    // The row texts are read out of the strips, so the strips must have been filled first.
    showStripRows(m_alarmStrip);
    showStripRows(m_cmStrip);
    UpdateData(FALSE);
}

// Refreshes strips and grids from the record without touching the header or the row texts; callers
// that need new texts call showStripRows afterwards.
void zuRSetupVKBRecordDlg::showGroup(int first) {
    exchangeSchedules(first, m_scheduleMode != 0 ? m_set : EVERY_DAY_SET, false);
}

void zuRSetupVKBRecordDlg::showPanicRows(int first) {
    // Panic cells belong to a channel and not to a set or hour, so there is one per channel and
    // they do not change with the schedule set.
    const setup::layout_block& panic = layout().panic;
    for (int r = 0; r < 4; ++r)
        if (first + r < channels())
            formatEntry(entry_at(record(), panic.element(static_cast<std::size_t>(first + r))),
                        m_rows[section::panic_rows][r]);
}

// The strip's cells at its first selected hour into its rows.
void zuRSetupVKBRecordDlg::showStripRows(const zuRSetupRecordPropertyVKB& strip) {
    // The strip's address tells which table its texts belong to, so a copy of the strip would not
    // do.
    const section s = &strip == &m_alarmStrip ? section::alarm_rows : section::cm_rows;
    for (int r = 0; r < 4; ++r) {
        RecordEntryVKB e{};
        // size is the first byte of the 4-byte cell, so its address stands for the whole cell that
        // getEntry fills.
        strip.getEntry(r, &e.size);
        formatEntry(e, m_rows[s][r]);
    }
}

// A cell that records nothing in an hour clears that hour's schedules.
void zuRSetupVKBRecordDlg::clearUnrecordedHours(int first, bool alarm) {
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    std::size_t cells = 0, a = 0, c = 0, m = 0;
    // All four blocks must be in range before a flag is changed, so an invalid set or group leaves
    // the record as it was.
    if (!groupAt(alarm ? l.alarmCells : l.cells, m_set, first, 96, cells) ||
        !groupAt(l.alarm, m_set, first, 24, a) || !groupAt(l.continuous, m_set, first, 24, c) ||
        !groupAt(l.motion, m_set, first, 24, m))
        return;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t h = 0; h < VKB_HOURS; ++h) {
            // Byte 1 of a cell is its rate. For row 1 at hour 6 the cell is at 96 + 24 = 120, its
            // rate at 121, and the matching flag at 24 + 6 = 30.
            if (rec.u8(cells + 96 * r + 4 * h + 1) != 0)
                continue;
            // Alarm cells govern the alarm flags; the other cells govern continuous and motion
            // together.
            if (alarm) {
                rec.set_u8(a + 24 * r + h, 0);
            } else {
                rec.set_u8(c + 24 * r + h, 0);
                rec.set_u8(m + 24 * r + h, 0);
            }
        }
}

// Writes the strips and grids into the set named by m_set, then drops flags for hours that record
// nothing. The record can differ from the grids afterwards, until showGroup reads it back.
void zuRSetupVKBRecordDlg::saveGroup(int first) {
    if (data() == nullptr)
        return;
    UpdateData(TRUE);
    exchangeSchedules(first, m_set, true);
    // Needs the cells that were just written, so it cannot come before the exchange.
    clearUnrecordedHours(first, true);
    clearUnrecordedHours(first, false);
}

// A list without a selection could not show its stored value: the field keeps it.
void zuRSetupVKBRecordDlg::saveHeader(int first) {
    // Expects the caller to have run UpdateData(TRUE). It stores the lists and goes on to the
    // schedules, so one call saves all that the page shows for the group.
    if (data() == nullptr)
        return;
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    if (m_scheduleMode >= 0)
        rec.set_u8(l.scheduleMode.offset, static_cast<std::uint8_t>(m_scheduleMode));
    if (m_preEvent >= 0) {
        const auto pre = static_cast<std::uint32_t>(ComboIndexToValueRec(KIND_IDENTITY, m_preEvent));
        rec.set_le32(l.preEvent.offset, pre);
        // The record holds both event times twice. Both copies are written together so that they
        // cannot drift apart.
        rec.set_le32(l.preEventCopy.offset, pre);
    }
    if (m_postEvent >= 0) {
        const auto post = static_cast<std::uint32_t>(
            m_postEvent == POST_EVENT_ZERO ? 0 : ComboIndexToValueRec(KIND_SECONDS_5_180, m_postEvent));
        rec.set_le32(l.postEvent.offset, post);
        rec.set_le32(l.postEventCopy.offset, post);
    }
    for (const auto& [value, block] :
         {std::pair{m_intensive, &l.intensiveRecord}, std::pair{m_priority, &l.intensivePriority},
          std::pair{m_panic, &l.panicRecord}})
        if (value >= 0)
            rec.set_u8(block->offset, static_cast<std::uint8_t>(value));
    saveGroup(first);
}

void zuRSetupVKBRecordDlg::saveToRecord() {
    UpdateData(TRUE);
    saveHeader(firstChannelOfGroup(m_group));
}

// Shows a record that was changed from outside, from the first group on. The screen is not saved
// first, as that would undo the change.
void zuRSetupVKBRecordDlg::loadFromRecord() {
    if (data() == nullptr)
        return;
    UpdateData(TRUE);
    loadGroup(0);
    // Followed by showLoadedSet, because the set may change here and the strips and grids must
    // hold the same one.
    followScheduleMode();
    showLoadedSet(0);
    UpdateData(FALSE);
    for (int g = 0; g < 4; ++g)
        CheckDlgButton(IDC_GROUP_RADIOS[g], g == 0 ? BST_CHECKED : BST_UNCHECKED);
    labelGroup(0);
    m_group = 0;
}

void zuRSetupVKBRecordDlg::OnCameraGroupClicked(UINT id) {
    // Ids in the range that are not group radios match nothing. A group that does not fit is
    // ignored too: group 2 needs 12 channels, which an 8-channel record lacks.
    for (int g = 0; g < 4; ++g)
        if (IDC_GROUP_RADIOS[g] == static_cast<int>(id) && firstChannelOfGroup(g) + 4 <= channels())
            onCameraGroup(g);
}

void zuRSetupVKBRecordDlg::onCameraGroup(int group) {
    labelGroup(group);
    UpdateData(TRUE);
    // Saved under the old m_group, since the strips and grids still hold that group. Assigning the
    // new group first would write its channels with the old group's hours.
    saveHeader(firstChannelOfGroup(m_group));
    m_group = group;
    loadGroup(firstChannelOfGroup(m_group));
    UpdateData(FALSE);
    // These recorders have four audio inputs, for the first four channels.
    if (is_in(theSetupApp().companyCode, {33, 133, 1048, 233, 1056}) && m_model == 7 && group <= 1)
        for (int id : {652, 691, 359, 362, 365, 1239, 371, 374, 377, 380})
            GetDlgItem(id)->ShowWindow(group == 1 ? SW_HIDE : SW_SHOW);
}

// The order matters: the set is settled first, then the list gains or loses its eighth entry, and
// only then can UpdateData(FALSE) select it. The second UpdateData(FALSE) brings out the row texts
// of the newly loaded set.
void zuRSetupVKBRecordDlg::OnScheduleModeChange() {
    UpdateData(TRUE);
    followScheduleMode();
    offerEveryDaySet(m_scheduleMode == 0);
    UpdateData(FALSE);
    const int first = firstChannelOfGroup(m_group);
    showGroup(first);
    showStripRows(m_alarmStrip);
    showStripRows(m_cmStrip);
    UpdateData(FALSE);
}

// The set left behind needs no saving here, because strip and grid changes were stored as they
// were made.
void zuRSetupVKBRecordDlg::OnScheduleSetChange() {
    UpdateData(TRUE);
    showGroup(firstChannelOfGroup(m_group));
    showStripRows(m_alarmStrip);
    showStripRows(m_cmStrip);
    UpdateData(FALSE);
}

void zuRSetupVKBRecordDlg::OnPanicRecordingChange() {
    UpdateData(TRUE);
    // The time applies to choice 2. On recorders whose list has two entries, a choice therefore
    // leaves the time disabled.
    if (m_panic == 0 || m_panic == 1)
        GetDlgItem(IDC_PANIC_TIME)->EnableWindow(FALSE);
    else if (m_panic == 2)
        GetDlgItem(IDC_PANIC_TIME)->EnableWindow(TRUE);
}

void zuRSetupVKBRecordDlg::OnRecModeChange() {
    // The mode byte is looked up by model. A model without a record here, or one whose pointer is
    // null, is not asked about.
    BYTE* target = m_model == 7 || m_model == 8   ? m_record8
                   : m_model == 5 || m_model == 9 ? m_record16
                                                  : nullptr;
    if (target == nullptr)
        return;
    const vkb_layout& l = target == m_record16 ? VKB16 : VKB8;
    // The 1 is this page's own entry in the list. The callback returns to the first group, and
    // onCameraGroup saves the header and the current group on the way.
    AskForRecordPage(this, IDC_RECORD_PAGE, setup::record_view(target, l.size), l.recordMode.offset, m_owner,
                     1, [this] { onCameraGroup(0); });
}

// A list whose choice waits for the save: its member follows it at once, so that what the page shows
// next (the rows after a strip or grid change, a Set's entries) does not push the loaded choice back.
void zuRSetupVKBRecordDlg::OnListChoice() {
    UpdateData(TRUE);
}

LRESULT zuRSetupVKBRecordDlg::OnStripChanged(WPARAM, LPARAM lParam) {
    auto* strip = reinterpret_cast<CWnd*>(lParam);
    // The message carries the sending window; any sender other than the alarm strip is treated as
    // the continuous/motion strip.
    showStripRows(strip == &m_alarmStrip ? m_alarmStrip : m_cmStrip);
    // Must come before saveGroup, which begins with UpdateData(TRUE) and would otherwise fetch the
    // old row texts back from the screen.
    UpdateData(FALSE);
    saveGroup(firstChannelOfGroup(m_group));
    return 0;
}

LRESULT zuRSetupVKBRecordDlg::OnGridChanged(WPARAM, LPARAM lParam) {
    const int first = firstChannelOfGroup(m_group);
    // The click is stored first, so the comparison below can work on the record alone.
    saveGroup(first);
    const int company = theSetupApp().companyCode;
    // Where a recorder records continuous and motion together, nothing is excluded.
    if (((company == 33 || company == 233) && m_version >= 10 && is_in(m_model, {3, 8, 9, 15, 17, 18, 19})) ||
        m_flags.f6 || (m_version >= 10 && (company == 28 || company == 65)))
        return 0;
    auto* sender = reinterpret_cast<CWnd*>(lParam);
    if (sender != &m_continuousGrid && sender != &m_motionGrid)
        return 0;
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    std::size_t c = 0, m = 0;
    if (!groupAt(l.continuous, m_set, first, 24, c) || !groupAt(l.motion, m_set, first, 24, m))
        return 0;
    // The grid just clicked wins. If an hour is now 1 in both and the click came from the
    // continuous grid, the motion flag goes to 0, and the other way round.
    const std::size_t cleared = sender == &m_continuousGrid ? m : c;
    for (std::size_t i = 0; i < RECORD_CELLS_SIZE; ++i)
        if (rec.u8(c + i) == 1 && rec.u8(m + i) == 1)
            rec.set_u8(cleared + i, 0);
    // The clearing was done in the record, so the grids are loaded again to show it.
    showGroup(first);
    return 0;
}

// Turns one cell into the texts of a row. A size or quality outside the known values leaves the
// text already in the row, while an unlisted rate shows as 0.
void zuRSetupVKBRecordDlg::formatEntry(const RecordEntryVKB& entry, row_texts& out) const {
    const int company = theSetupApp().companyCode;
    const int size = ValueToComboIndexVKB(KIND_IMAGE_SIZE, entry.size);
    if (size >= 0)
        out.size = CString(RecordSizeTexts(pal(), company == 63)[size]);
    const int rate = ValueToComboIndexVKB(KIND_RATE_NTSC, entry.rate);
    // The record keeps the NTSC rate for either video system. Its list index is what both systems
    // share, and PAL looks up its own number at the same index.
    out.rate = rate < 0 ? 0 : ComboIndexToValueVKB(pal() ? KIND_RATE_PAL : KIND_RATE_NTSC, rate);
    static constexpr int qualities[4] = {10043, 10093, 10042, 10094};
    if (entry.quality <= 3)
        out.quality = text(qualities[entry.quality]);
    // n + 1, or "none" for the value that means none.
    auto input = [](int n, int none) { return n == none ? text(TEXT_NONE) : number(n + 1); };
    // One byte holds both inputs, audio in the low half and alarm in the high half. 0x42 is audio
    // 2, shown as "3", and alarm 4, shown as none where 4 means none.
    const int audio = entry.inputs & 0x0F;
    // This family has two audio inputs: 0 and 1 show as "1" and "2", and any other value shows as
    // none.
    if (dvrCompareModel(m_model, FAMILY_TWO_AUDIO) != 0)
        out.audio = audio <= 1 ? number(audio + 1) : text(TEXT_NONE);
    else
        out.audio = input(audio, 4);
    const int alarm = entry.inputs >> 4;
    if (company == 33 || company == 233 || m_flags.f6) {
        // With eight alarm inputs the value for none moves from 4 to 8, so a 4 is shown as "5"
        // here and as none for the models below.
        if (m_model == 8 || m_model == 9)
            out.alarm = input(alarm, 8);
        else if (is_in(m_model, {13, 15, 17, 18, 19}))
            out.alarm = input(alarm, 4);
        else
            out.alarm.Empty();
    } else {
        out.alarm = input(alarm, 4);
    }
}

// ---- The Set paths ----

void zuRSetupVKBRecordDlg::setUpRecordDialog(zuRSetupRecordDlg& dlg, int mode) const {
    // Common to the Set paths; the mode decides whether the dialog edits alarm, continuous/motion
    // or panic cells.
    dlg.setModel(m_model, m_version);
    dlg.setFirmwareText(m_firmwareText);
    dlg.setRecordMode(mode);
}

// Frames per second that the channels outside the group use at an hour of the set's cells (or of the
// panic cells when `cells` is the panic block).
float zuRSetupVKBRecordDlg::usedFrames(const setup::layout_block& cells, int first, int hour) const {
    setup::record_view rec = record();
    // Recognised by address, so the caller has to pass the layout's own panic block and not a
    // copy. The hour and the set play no part in that case.
    const bool panic = &cells == &layout().panic;
    float used = 0.0f;
    for (int c = 0; c < channels(); ++c) {
        if (c >= first && c < first + 4)
            continue;
        // A schedule cell of channel 5 at hour 3 is 480 + 12 = 492 bytes into the set.
        const std::size_t at = panic ? cells.element(static_cast<std::size_t>(c))
                                     : cells.element(static_cast<std::size_t>(m_set)) +
                                           static_cast<std::size_t>(96 * c + 4 * hour);
        used += frames_of(entry_at(rec, at), pal());
    }
    return used;
}

// The budget of every channel at an hour with the group's four replaced by the chosen cells; null
// `cells` takes the panic cells.
bool zuRSetupVKBRecordDlg::budgetAllows(const setup::layout_block* cells, int first, int hour,
                                        const RecordEntryVKB (&chosen)[4]) {
    setup::record_view rec = record();
    // Starts out zeroed, so places beyond the recorder's channels add nothing to the budget.
    RecordBudgetEntry table[BUDGET_CHANNELS] = {};
    for (int c = 0; c < channels(); ++c) {
        const std::size_t at = cells == nullptr ? layout().panic.element(static_cast<std::size_t>(c))
                                                : cells->element(static_cast<std::size_t>(m_set)) +
                                                      static_cast<std::size_t>(96 * c + 4 * hour);
        // Group channels count with what the operator chose, as the record still holds their old
        // cells at this point.
        table[c] = budget_of(c >= first && c < first + 4 ? chosen[c - first] : entry_at(rec, at));
    }
    return RecordBudgetAllows(this, m_model, table);
}

// One audio input serves one channel: a channel outside the group that used an input the group now
// uses gives it up in the selected hours.
void zuRSetupVKBRecordDlg::shareAudioInputs(const setup::layout_block& cells, int first, int h0, int h1) {
    const int company = theSetupApp().companyCode;
    if (company == 65 && m_flags.f6)
        return;
    // Which models share inputs this way depends on the record in use; f6 applies it to any model,
    // except for company 65.
    const bool listed = m_record16 != nullptr ? is_in(m_model, {9, 15, 19}) : is_in(m_model, {7, 8, 17, 18});
    if (!(((company == 33 || company == 233) && listed) || m_flags.f6))
        return;
    setup::record_view rec = record();
    const std::size_t set = cells.element(static_cast<std::size_t>(m_set));
    for (int h = h0; h <= h1; ++h)
        for (int g = first; g < first + 4; ++g) {
            // The inputs byte is the fourth of a cell, hence the + 3. The group's new cells must
            // already be in the record when this runs.
            const int audio = rec.u8(set + 96 * g + 4 * h + 3) & 0x0F;
            if (audio == AUDIO_OFF)
                continue;
            for (int o = 0; o < channels(); ++o) {
                if (o >= first && o < first + 4)
                    continue;
                const std::size_t at = set + static_cast<std::size_t>(96 * o + 4 * h + 3);
                const std::uint8_t inputs = rec.u8(at);
                // Replaces the audio half and keeps the alarm half: with audio input 1 taken, 0x21
                // becomes 0x24.
                if ((inputs & 0x0F) == audio)
                    rec.set_u8(at, static_cast<std::uint8_t>((inputs & 0xF0) | AUDIO_OFF));
            }
        }
}

void zuRSetupVKBRecordDlg::OnSetContinuousMotion() {
    runStripSet(false);
}

void zuRSetupVKBRecordDlg::OnSetAlarm() {
    runStripSet(true);
}

// The continuous/motion or the alarm properties of the selected hours: every selected hour must keep
// within the budget with the chosen cells.
void zuRSetupVKBRecordDlg::runStripSet(bool alarm) {
    const int first = firstChannelOfGroup(m_group);
    std::size_t unused = 0;
    // Checks the record, the set and the group once for the whole method. The offset itself is not
    // needed.
    if (!groupAt(layout().cells, m_set, first, 96, unused))
        return;
    zuRSetupRecordPropertyVKB& strip = alarm ? m_alarmStrip : m_cmStrip;
    const setup::layout_block& cells = alarm ? layout().alarmCells : layout().cells;
    zuRSetupRecordDlg dlg;
    setUpRecordDialog(dlg, alarm ? ALARM_RECORD : CM_RECORD);
    if (!alarm)
        dlg.setLayoutFlag(0);
    const std::uint8_t videoSystem = record().u8(layout().videoSystem.offset);
    // The dialog starts from the cells at the first selected hour, even if later hours of the
    // selection differ.
    for (int r = 0; r < 4; ++r) {
        RecordEntryVKB e{};
        strip.getEntry(r, &e.size);
        dlg.setChannelEntry4(first, r, &e.size, videoSystem);
    }
    const int h0 = strip.getSelFirst();
    const int h1 = strip.getSelLast();
    float used = 0.0f;
    // The same choice goes to each selected hour, so the dialog is given the busiest one. If the
    // other channels use 30 frames at one hour and 60 at the next, it gets 60.
    for (int h = h0; h <= h1; ++h)
        used = std::max(used, usedFrames(cells, first, h));
    dlg.setUsedFrames(used);
    if (dlg.DoModal() != IDOK)
        return;
    RecordEntryVKB chosen[4];
    for (int r = 0; r < 4; ++r)
        dlg.getChannelEntry4(r, &chosen[r].size);
    // All hours are checked before anything is written. One hour over the budget ends the whole
    // action with strip and record unchanged.
    for (int h = h0; h <= h1; ++h)
        if (!budgetAllows(&cells, first, h, chosen))
            return;
    for (int r = 0; r < 4; ++r) {
        strip.putEntry(r, &chosen[r].size);
        formatEntry(chosen[r], m_rows[alarm ? section::alarm_rows : section::cm_rows][r]);
    }
    strip.Invalidate();
    // Puts the new row texts on screen before another handler's UpdateData(TRUE) can read the old
    // ones back.
    UpdateData(FALSE);
    setup::record_view rec = record();
    std::size_t at = 0;
    if (groupAt(cells, m_set, first, 96, at))
        strip.copyBlock(rec.bytes(at, ENTRY4_BLOCK_SIZE).data());
    // Both steps read the cells just copied into the record, so they follow the copy.
    clearUnrecordedHours(first, alarm);
    shareAudioInputs(cells, first, h0, h1);
    // The two steps above may have changed flags in the record, and the grids would write their
    // old ones back at the next save.
    showGroup(first);
}

// The panic counterpart of runStripSet: one cell per channel, with no strip, set or hours, so
// cells go straight from the record to the dialog and back.
void zuRSetupVKBRecordDlg::OnSetPanic() {
    if (data() == nullptr)
        return;
    const int first = firstChannelOfGroup(m_group);
    if (first + 4 > channels())
        return;
    const setup::layout_block& panic = layout().panic;
    setup::record_view rec = record();
    zuRSetupRecordDlg dlg;
    setUpRecordDialog(dlg, PANIC_RECORD);
    const std::uint8_t videoSystem = rec.u8(layout().videoSystem.offset);
    for (int r = 0; r < 4; ++r) {
        const RecordEntryVKB e = entry_at(rec, panic.element(static_cast<std::size_t>(first + r)));
        dlg.setChannelEntry4(first, r, &e.size, videoSystem);
    }
    // The hour is ignored for the panic block; 0 just fills the argument.
    dlg.setUsedFrames(usedFrames(panic, first, 0));
    if (dlg.DoModal() != IDOK)
        return;
    RecordEntryVKB chosen[4];
    for (int r = 0; r < 4; ++r)
        dlg.getChannelEntry4(r, &chosen[r].size);
    // A null block selects the panic cells. The check comes before the loop below, so a refused
    // choice leaves the record alone.
    if (!budgetAllows(nullptr, first, 0, chosen))
        return;
    for (int r = 0; r < 4; ++r) {
        put_entry(rec, panic.element(static_cast<std::size_t>(first + r)), chosen[r]);
        formatEntry(chosen[r], m_rows[section::panic_rows][r]);
    }
    // The rows were formatted from the chosen cells, so showing them is all that is left; the
    // record already holds the cells.
    UpdateData(FALSE);
}
