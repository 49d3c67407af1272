/*
 * Builds and drives a recording setup page on which quality, size and rate have one value each,
 * while three grids assign every channel's hours to alarm, continuous or motion recording. The
 * record's bytes are the shared state: loading turns them into m_flags, grid cells, list
 * selections and row texts, and saving takes the controls back. Four channels show at a time, and
 * m_shownGroup tells which ones the grids hold. Schedule bytes are written when a grid reports a
 * change, whereas quality, size and rate wait in their lists for saveShownGroup. The record has to
 * be set before the window opens, because OnInitDialog fills lists and creates grids only with
 * one.
 */
#include "vkd/zuRSetupVKDSimpleRecordDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_page.h"
#include "setup/record_settings.h"

#include <cstring>

namespace {

// Only with this company code does OnInitDialog show the manual recording rows and the pre and
// post event lists.
constexpr int COMPANY_WITH_MANUAL = 71;

constexpr int IDC_GROUP_LABEL = 603;
// Indexed by group number. The ids are not in one run, so a group has to be looked up here and
// can't be computed from the id.
constexpr int IDC_GROUP_RADIOS[4] = {254, 255, 240, 241};
constexpr int IDC_RECORD_PAGE = 295;
constexpr int IDC_QUALITY = 349;
constexpr int IDC_SIZE = 350;
constexpr int IDC_RATE = 227;
constexpr int IDC_PRE_EVENT = 6264;
constexpr int IDC_POST_EVENT = 6265;
constexpr int IDC_INTENSIVE = 296;
constexpr int IDC_PRIORITY = 297;
constexpr int IDC_PANIC = 298;
constexpr int IDC_PANIC_TIME = 299;
constexpr int IDC_MANUAL_SET = 259;
constexpr int IDC_ALARM_GRID_PLACE = 406;
constexpr int IDC_CONTINUOUS_GRID_PLACE = 407;
constexpr int IDC_MOTION_GRID_PLACE = 408;
constexpr int IDC_SELECT_LEGEND_PLACE = 405;
constexpr int IDC_CANCEL_LEGEND_PLACE = 411;
constexpr int IDC_MANUAL_LABELS = 269; // 269 to 272
constexpr int MANUAL_SIZE[4] = {6248, 6249, 6250, 6251};
constexpr int MANUAL_RATE[4] = {6252, 6253, 6254, 6255};
constexpr int MANUAL_QUALITY[4] = {6256, 6257, 6258, 6259};
constexpr int MANUAL_AUDIO[4] = {6260, 6261, 6262, 6263};
constexpr int LEGEND_HEIGHT = 17;

// The simple schedule's value of an hour each grid records.
constexpr std::uint8_t HOUR_VALUE[3] = {3, 1, 2}; // alarm, continuous, motion

// Most captions are left empty because setTexts fills them in. Controls that stay hidden still
// have to exist, since OnInitDialog calls ShowWindow on the result of GetDlgItem without testing
// it.
ui::dialog_template simple_template() {
    using namespace record_page_style;
    std::vector<ui::dialog_item> items;
    AddSimpleRecordHead(items, u"Simple Redording");
    items.insert(items.end(), {
                                  {6266, WC_BUTTON, group, 0, u"", 7, 108, 270, 44},
                                  {6267, WC_STATIC, label, 0, u"Pre Event Recording Time", 14, 120, 92, 9},
                                  {IDC_PRE_EVENT, WC_COMBOBOX, list, 0, u"", 110, 118, 90, 100},
                                  {6268, WC_STATIC, label, 0, u"Post Event Recording Time", 14, 136, 92, 9},
                                  {IDC_POST_EVENT, WC_COMBOBOX, list, 0, u"", 110, 134, 90, 120},
                                  // Carried lists, always hidden.
                                  {559, WC_STATIC, label, 0, u"Intensive Record", 14, 300, 60, 9},
                                  {IDC_INTENSIVE, WC_COMBOBOX, list, 0, u"", 80, 298, 50, 60},
                                  {560, WC_STATIC, label, 0, u"Intensive Record Priority", 140, 300, 60, 9},
                                  {IDC_PRIORITY, WC_COMBOBOX, list, 0, u"", 206, 298, 50, 60},
                                  {555, WC_STATIC, label, 0, u"Panic Recording", 14, 316, 60, 9},
                                  {IDC_PANIC, WC_COMBOBOX, list, 0, u"", 80, 314, 50, 60},
                                  {556, WC_STATIC, label, 0, u"Panic Recording Time", 140, 316, 60, 9},
                                  {IDC_PANIC_TIME, WC_COMBOBOX, list, 0, u"", 206, 314, 50, 100},
                                  {IDC_SELECT_LEGEND_PLACE, WC_STATIC, hidden_label, 0, u"", 285, 190, 8, 12},
                                  {655, WC_STATIC, label, 0, u"Select", 297, 191, 40, 9},
                                  {IDC_CANCEL_LEGEND_PLACE, WC_STATIC, hidden_label, 0, u"", 340, 190, 8, 12},
                                  {656, WC_STATIC, label, 0, u"Cancel", 352, 191, 40, 9},
                                  {398, WC_BUTTON, group, 0, u"Manual Recording", 285, 208, 268, 100},
                              });
    AddRowTable(items, 292, 220,
                {{399, 400, 1240, 401, 1241, 0},
                 IDC_MANUAL_LABELS,
                 MANUAL_SIZE,
                 MANUAL_RATE,
                 MANUAL_QUALITY,
                 MANUAL_AUDIO,
                 nullptr,
                 IDC_MANUAL_SET},
                row_table_shape::set_below);
    return PageTemplate(IDD_VKD_SIMPLE_RECORD, 560, 362, std::move(items));
}

// Built during static initialisation, so the template is registered before a page with this dialog
// id is constructed at run time.
const ui::dialog_template_registration page_template{simple_template()};

// Rate entries a size offers, by model: the recorders with fewer channels record faster.
int rate_count(int model, int sizeIndex) {
    // No selection arrives here as -1 and gives 0, as does a stored size beyond the three entries
    // of the size list.
    if (sizeIndex < 0 || sizeIndex > 2)
        return 0;
    // Each step up in size index costs one rate. Model 27 offers 5 rates at size 0, 4 at size 1
    // and 3 at size 2; a model not named here offers none.
    const int most = model == 23 ? 6 : model == 27 ? 5 : model == 25 ? 4 : 0;
    return most == 0 ? 0 : most - sizeIndex;
}

// Gives CB_ERR, which is -1, when nothing is selected, so callers must accept a negative index.
int selection(CWnd* page, int id) {
    return static_cast<int>(page->SendDlgItemMessage(id, CB_GETCURSEL, 0, 0));
}

// An index of -1 or one past the end of the list clears the selection. No CBN_SELCHANGE is sent
// for it, so the page's own handlers don't run.
void select(CWnd* page, int id, int index) {
    page->SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

} // namespace

// The range 240 to 255 spans ids that are not group radios too; OnGroupClicked filters them by
// looking the id up.
BEGIN_MESSAGE_MAP(zuRSetupVKDSimpleRecordDlg, family_page_dialog)
ON_CONTROL_RANGE(BN_CLICKED, 240, 255, &zuRSetupVKDSimpleRecordDlg::OnGroupClicked)
ON_CBN_SELCHANGE(IDC_SIZE, &zuRSetupVKDSimpleRecordDlg::OnSizeChanged)
ON_CBN_SELCHANGE(IDC_RECORD_PAGE, &zuRSetupVKDSimpleRecordDlg::OnRecordModeSelected)
ON_BN_CLICKED(IDC_MANUAL_SET, &zuRSetupVKDSimpleRecordDlg::OnManualSet)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &zuRSetupVKDSimpleRecordDlg::OnGridChanged)
END_MESSAGE_MAP()

zuRSetupVKDSimpleRecordDlg::zuRSetupVKDSimpleRecordDlg() : family_page_dialog(IDD_VKD_SIMPLE_RECORD) {}

void zuRSetupVKDSimpleRecordDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setOwner(values.mainDialog);
    setRecord(values.record);
}

// Group 2 starts at channel 8. A group outside 0 to 3 falls back to channel 0, so the result is at
// most 12 and four channels from there end at 15, counted from 0.
int zuRSetupVKDSimpleRecordDlg::groupFirstChannel(int group) {
    return group >= 0 && group <= 3 ? 4 * group : 0;
}

// The byte is read as signed, so 0xFF comes out as -1. The list code here tests only for zero or
// not, and takes non-zero as PAL.
int zuRSetupVKDSimpleRecordDlg::videoSystem() const {
    return static_cast<std::int8_t>(
        record().u8(setup::block_named(VKD_LAYOUT, "identity.video_system").offset));
}

// Only the manual row texts in m_manual travel through UpdateData. List selections and grid cells
// are moved by explicit calls in the load and save methods, so an UpdateData call alone neither
// stores nor refreshes them.
void zuRSetupVKDSimpleRecordDlg::DoDataExchange(CDataExchange* pDX) {
    ExchangeRowTexts(pDX, MANUAL_SIZE, MANUAL_RATE, MANUAL_QUALITY, MANUAL_AUDIO, nullptr, m_manual);
}

void zuRSetupVKDSimpleRecordDlg::setTexts() {
    // Pairs of control id and text id. A control added to the template with an empty caption stays
    // blank until it gets a pair here.
    static constexpr int by_id[][2] = {{IDC_GROUP_LABEL, 20003},
                                       {254, 20567},
                                       {255, 20568},
                                       {240, 20569},
                                       {241, 20570},
                                       {642, 20016},
                                       {680, 20116},
                                       {12, 20042},
                                       {13, 20043},
                                       {14, 20044},
                                       {681, 20009},
                                       {682, 20014},
                                       {683, 20015},
                                       {655, 10162},
                                       {656, 10181},
                                       {6267, 20011},
                                       {6268, 20012},
                                       {559, 20134},
                                       {560, 20436},
                                       {555, 20511},
                                       {556, 20510},
                                       {398, 20623},
                                       {399, 10004},
                                       {400, 10005},
                                       {1240, 20008},
                                       {401, 10006},
                                       {1241, 10007},
                                       {IDC_MANUAL_SET, 10008}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, theSetupApp().GetText(textId));
}

// Offers the first n rate texts for the video system. On model 25 with size index 2 that is 4 - 2
// = 2 entries.
void zuRSetupVKDSimpleRecordDlg::fillRates(int sizeIndex) {
    // Emptied before the count is known, so a size without rates leaves an empty list instead of
    // the previous size's entries.
    SendDlgItemMessage(IDC_RATE, CB_RESETCONTENT, 0, 0);
    const int n = rate_count(m_model, sizeIndex);
    if (n > 0)
        FillComboFromPtrList(this, IDC_RATE, RecordRateTexts(videoSystem() != 0), n);
}

// Quality, size and rate as the record holds them; a stored index a list lacks shows no selection.
void zuRSetupVKDSimpleRecordDlg::takeListsFromRecord() {
    setup::record_view rec = record();
    const int size = static_cast<std::int8_t>(rec.u8(setup::block_named(VKD_LAYOUT, "simple.size").offset));
    // The rate list depends on the size and is reset when filled, so this must come before the
    // rate is selected below.
    fillRates(size);
    select(this, IDC_QUALITY,
           static_cast<std::int8_t>(rec.u8(setup::block_named(VKD_LAYOUT, "simple.quality").offset)));
    select(this, IDC_SIZE, size);
    select(this, IDC_RATE,
           static_cast<std::int8_t>(rec.u8(setup::block_named(VKD_LAYOUT, "simple.rate").offset)));
}

BOOL zuRSetupVKDSimpleRecordDlg::OnInitDialog() {
    // The base call already runs DoDataExchange once, before any text or record value has been put
    // in place.
    CDialog::OnInitDialog();
    setTexts();
    // The flags start clear even without a record; with one, loadGroup rebuilds them from the
    // schedule.
    std::memset(m_flags, 0, sizeof m_flags);
    // The rate cells get a text before the UpdateData(TRUE) further down reads the rows.
    for (int r = 0; r < 4; ++r)
        SetDlgItemText(MANUAL_RATE[r], u"0");
    if (m_record != nullptr) {
        const bool pal = videoSystem() != 0;
        FillComboFromPtrList(this, IDC_SIZE, RecordSizeTexts(pal, false), 3);
        FillComboFromStrings(this, IDC_QUALITY, SetupTexts({10043, 10093, 10042, 10094}));
        CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
        GetDlgItem(IDC_GROUP_LABEL)->ShowWindow(SW_HIDE);
        // Model 23 shows no radios at all, as a single group leaves nothing to choose.
        // OnGroupClicked counts that same model as one group, so the two numbers differ on purpose
        // of use, not in channels.
        const int groups = m_model == 23 ? 0 : m_model == 27 ? 2 : 4;
        for (int g = 0; g < 4; ++g)
            GetDlgItem(IDC_GROUP_RADIOS[g])->ShowWindow(g < groups ? SW_SHOW : SW_HIDE);
        FillComboFromStrings(this, IDC_RECORD_PAGE, SetupTexts({10074, 10075}));
        // The order of the entries is the stored format: pre_event and post_event hold the list
        // index, so inserting or moving an entry changes what existing records mean.
        FillComboFromStrings(this, IDC_PRE_EVENT, SetupTexts({20572, 20573, 20574, 20575, 20576}));
        FillComboFromStrings(this, IDC_POST_EVENT,
                             SetupTexts({20576, 20577, 20578, 20579, 20580, 20583, 20584, 20585}));
        FillComboFromStrings(this, IDC_INTENSIVE, SetupTexts({10040, 10041}));
        FillComboFromStrings(this, IDC_PRIORITY, {u"FPS", u"SIZE"});
        GetDlgItem(IDC_PANIC_TIME)->EnableWindow(TRUE);
        FillComboFromStrings(this, IDC_PANIC_TIME, {u"5", u"10", u"20", u"30", u"40", u"50", u"60"});
        const DWORD style = WS_CHILD | WS_VISIBLE;
        // The grids must exist before reloadFirstGroup below, because loadGroup hands them their
        // cells.
        CreateGridOver(m_alarmGrid, this, IDC_ALARM_GRID_PLACE, ID_ALARM_GRID);
        CreateGridOver(m_continuousGrid, this, IDC_CONTINUOUS_GRID_PLACE, ID_CONTINUOUS_GRID);
        CreateGridOver(m_motionGrid, this, IDC_MOTION_GRID_PLACE, ID_MOTION_GRID);
        m_selectLegend.setKind(1);
        m_selectLegend.Create(nullptr, u"", style,
                              PlaceholderRect(this, IDC_SELECT_LEGEND_PLACE, LEGEND_HEIGHT), this,
                              ID_SELECT_LEGEND);
        m_cancelLegend.setKind(0);
        m_cancelLegend.Create(nullptr, u"", style,
                              PlaceholderRect(this, IDC_CANCEL_LEGEND_PLACE, LEGEND_HEIGHT), this,
                              ID_CANCEL_LEGEND);
        UpdateData(TRUE);
        reloadFirstGroup();
        UpdateData(FALSE);
    }
    // These are hidden whatever the company code.
    for (int id : {555, 559, 560, IDC_INTENSIVE, IDC_PRIORITY, IDC_PANIC, 556, IDC_PANIC_TIME})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    const bool manual = theSetupApp().companyCode == COMPANY_WITH_MANUAL;
    // Hiding does not take the pre and post event lists out of use: loadGroup still selects in
    // them and saveGroup still stores from them, so a value survives on pages that don't show it.
    std::vector<int> companyOnly{6266, 6267, 6268, IDC_PRE_EVENT, IDC_POST_EVENT, 398,
                                 399,  400,  1240, 401,           1241,           IDC_MANUAL_SET};
    for (int r = 0; r < 4; ++r)
        companyOnly.insert(companyOnly.end(), {IDC_MANUAL_LABELS + r, MANUAL_SIZE[r], MANUAL_RATE[r],
                                               MANUAL_QUALITY[r], MANUAL_AUDIO[r]});
    for (int id : companyOnly)
        GetDlgItem(id)->ShowWindow(manual ? SW_SHOW : SW_HIDE);
    return TRUE;
}

// Numbers are shown from 1: group 1 starts at channel 4, so its rows read 5 to 8.
void zuRSetupVKDSimpleRecordDlg::labelManualRows(int group) {
    for (int r = 0; r < 4; ++r) {
        CString number;
        number.Format(u"%d", groupFirstChannel(group) + r + 1);
        SetDlgItemText(IDC_MANUAL_LABELS + r, number);
    }
}

// The hours of every channel from the schedule bytes alone: a value that names no schedule leaves
// the hour clear.
void zuRSetupVKDSimpleRecordDlg::loadGroup(int first) {
    // Four rows are read from first on, so 12 is the last start that stays within sixteen
    // channels.
    if (m_record == nullptr || first < 0 || first > 12)
        return;
    UpdateData(TRUE);
    setup::record_view rec = record();
    constexpr auto schedule = setup::block_named(VKD_LAYOUT, "simple.schedule");
    // Flags of all channels are rebuilt, not just the shown four. A flag that has not reached the
    // schedule bytes is therefore lost here, which is why OnGridChanged writes them before it
    // calls this.
    std::memset(m_flags, 0, sizeof m_flags);
    for (std::size_t c = 0; c < VKD_CHANNELS; ++c)
        for (std::size_t h = 0; h < 24; ++h) {
            const std::uint8_t v = rec.u8(schedule.element(c) + h);
            // A byte matches at most one value, so at most one of the three flags is set for an
            // hour. A 3 sets only the alarm flag, and a 0 sets none. The index k has to agree with
            // alarm_flag, continuous_flag and motion_flag, which pick the same rows below.
            for (int k = 0; k < 3; ++k)
                if (v == HOUR_VALUE[k])
                    m_flags[k][c][h] = 1;
        }
    m_alarmGrid.setCells(first, &m_flags[alarm_flag][first][0]);
    m_continuousGrid.setCells(first, &m_flags[continuous_flag][first][0]);
    m_motionGrid.setCells(first, &m_flags[motion_flag][first][0]);
    RepaintWindows({&m_alarmGrid, &m_continuousGrid, &m_motionGrid});
    select(this, IDC_PRE_EVENT, rec.s32(setup::block_named(VKD_LAYOUT, "pre_event").offset));
    select(this, IDC_POST_EVENT, rec.s32(setup::block_named(VKD_LAYOUT, "post_event").offset));
    constexpr auto manual = setup::block_named(VKD_LAYOUT, "manual");
    for (int i = 0; i < 4; ++i) {
        // The entry is copied out of the record's bytes into a local object, so the record's
        // alignment doesn't matter.
        RecordEntryVKD e{};
        std::memcpy(&e, rec.bytes(manual.element(static_cast<std::size_t>(first + i)), sizeof e).data(),
                    sizeof e);
        FormatEntryRowVKD(e, m_manual[i], videoSystem(), m_model, true);
    }
    // Puts the freshly formatted m_manual texts into the controls; without it the rows would keep
    // showing the former group.
    UpdateData(FALSE);
}

// The simple page always uses the daily schedule mode; a list without a selection keeps its field.
void zuRSetupVKDSimpleRecordDlg::saveGroup(int first) {
    if (m_record == nullptr || first < 0 || first > 12)
        return;
    setup::record_view rec = record();
    constexpr std::size_t mode = setup::block_named(VKD_LAYOUT, "schedule_mode").offset;
    // Only a mode of 1 is replaced by 0; other values stay as they are.
    if (rec.u8(mode) == 1)
        rec.set_u8(mode, 0);
    m_alarmGrid.getCells(&m_flags[alarm_flag][first][0]);
    m_continuousGrid.getCells(&m_flags[continuous_flag][first][0]);
    m_motionGrid.getCells(&m_flags[motion_flag][first][0]);
    StoreComboSelection32(this, IDC_PRE_EVENT, rec, setup::block_named(VKD_LAYOUT, "pre_event").offset);
    StoreComboSelection32(this, IDC_POST_EVENT, rec, setup::block_named(VKD_LAYOUT, "post_event").offset);
    UpdateData(TRUE);
}

// The only place here where quality, rate and size reach the record. Switching groups or editing a
// grid does not store them.
void zuRSetupVKDSimpleRecordDlg::saveShownGroup() {
    if (m_record == nullptr)
        return;
    setup::record_view rec = record();
    StoreComboSelection(this, IDC_QUALITY, rec, setup::block_named(VKD_LAYOUT, "simple.quality").offset);
    StoreComboSelection(this, IDC_RATE, rec, setup::block_named(VKD_LAYOUT, "simple.rate").offset);
    StoreComboSelection(this, IDC_SIZE, rec, setup::block_named(VKD_LAYOUT, "simple.size").offset);
    UpdateData(TRUE);
    saveGroup(groupFirstChannel(m_shownGroup));
}

// Saves nothing first, unlike selectGroup, so list choices not yet stored are replaced by what the
// record holds.
void zuRSetupVKDSimpleRecordDlg::reloadFirstGroup() {
    if (m_record == nullptr)
        return;
    takeListsFromRecord();
    loadGroup(0);
    for (int g = 0; g < 4; ++g)
        CheckDlgButton(IDC_GROUP_RADIOS[g], g == 0 ? BST_CHECKED : BST_UNCHECKED);
    m_shownGroup = 0;
    labelManualRows(0);
}

void zuRSetupVKDSimpleRecordDlg::selectGroup(int group) {
    UpdateData(TRUE);
    // Must run while m_shownGroup still names the old group, because the grids still hold that
    // group's cells.
    saveGroup(groupFirstChannel(m_shownGroup));
    m_shownGroup = group;
    loadGroup(groupFirstChannel(m_shownGroup));
    labelManualRows(group);
    UpdateData(FALSE);
    // The radios are set by code as well because the record mode callback also comes here, without
    // a click on a radio.
    for (int g = 0; g < 4; ++g)
        CheckDlgButton(IDC_GROUP_RADIOS[g], g == group ? BST_CHECKED : BST_UNCHECKED);
}

void zuRSetupVKDSimpleRecordDlg::OnGroupClicked(UINT id) {
    // A 4-channel recorder has group 0 only, an 8-channel one groups 0 and 1.
    const int groups = m_model == 23 ? 1 : m_model == 27 ? 2 : 4;
    // The loop bound keeps radios of groups the model lacks from doing anything, and other ids in
    // the mapped range match no entry.
    for (int g = 0; g < groups; ++g)
        if (IDC_GROUP_RADIOS[g] == static_cast<int>(id) && m_record != nullptr)
            selectGroup(g);
}

// Reached by a user's choice only. A selection set by code sends no notice, so takeListsFromRecord
// calls fillRates itself.
void zuRSetupVKDSimpleRecordDlg::OnSizeChanged() {
    if (m_record != nullptr)
        fillRates(selection(this, IDC_SIZE));
}

// The callback returns to group 0 through selectGroup, which first saves the group on show. It
// captures this, so the page has to outlive it.
void zuRSetupVKDSimpleRecordDlg::OnRecordModeSelected() {
    if (m_record != nullptr)
        AskForRecordPage(this, IDC_RECORD_PAGE, record(),
                         setup::block_named(VKD_LAYOUT, "record_mode").offset, m_owner, 0,
                         [this] { selectGroup(0); });
}

// A false result leaves the rows untouched, and chosen is read only after a true one.
void zuRSetupVKDSimpleRecordDlg::OnManualSet() {
    RecordEntryVKD chosen[4];
    if (!RunManualSetVKD(this, record(), m_model, m_version, m_firmwareText, videoSystem(),
                         groupFirstChannel(m_shownGroup), chosen))
        return;
    for (int i = 0; i < 4; ++i)
        FormatEntryRowVKD(chosen[i], m_manual[i], videoSystem(), m_model, true);
    UpdateData(FALSE);
}

// One schedule an hour: the grid that changed wins the hours it holds, unless the other two hold
// them both; an hour no grid holds is off.
LRESULT zuRSetupVKDSimpleRecordDlg::OnGridChanged(WPARAM, LPARAM lParam) {
    if (m_record == nullptr)
        return 0;
    const int first = groupFirstChannel(m_shownGroup);
    // Brings the edited cells into m_flags, and stores the pre and post event choices so that the
    // loadGroup at the end does not put older values back into the lists.
    saveGroup(first);
    auto* sender = reinterpret_cast<CWnd*>(lParam);
    // A sender that is none of the three grids gives -1. Then only hours without any flag are
    // written, and the rest keep their bytes.
    const int k = sender == &m_alarmGrid        ? alarm_flag
                  : sender == &m_continuousGrid ? continuous_flag
                  : sender == &m_motionGrid     ? motion_flag
                                                : -1;
    setup::record_view rec = record();
    constexpr auto schedule = setup::block_named(VKD_LAYOUT, "simple.schedule");
    for (int c = first; c < first + 4; ++c)
        for (int h = 0; h < 24; ++h) {
            const std::size_t at =
                schedule.element(static_cast<std::size_t>(c)) + static_cast<std::size_t>(h);
            const bool any = m_flags[0][c][h] || m_flags[1][c][h] || m_flags[2][c][h];
            // Covers the hour the user has just cleared in the grid that held it: no flag is left,
            // so its byte goes to 0.
            if (!any) {
                rec.set_u8(at, 0);
                continue;
            }
            // The changed grid doesn't hold this hour, so whichever kind does keeps it.
            if (k < 0 || !m_flags[k][c][h])
                continue;
            // The other two kinds, wrapping round: for motion, k = 2, they are 0 and 1.
            const int o1 = (k + 1) % 3, o2 = (k + 2) % 3;
            if (m_flags[o1][c][h] && m_flags[o2][c][h])
                continue;
            // Marking an hour in the alarm grid that was continuous finds flags 0 and 1 set and
            // flag 2 clear, so the byte changes from 1 to 3 and the continuous flag is dropped.
            rec.set_u8(at, HOUR_VALUE[k]);
            m_flags[o1][c][h] = m_flags[o2][c][h] = 0;
        }
    // Derives the flags again from the bytes just written and repaints all three grids, so an hour
    // taken over disappears from the grid that lost it.
    loadGroup(first);
    return 0;
}
