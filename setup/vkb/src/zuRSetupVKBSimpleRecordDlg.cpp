/*
 * Sets one size, rate and quality for the whole record and marks hours in three grids, alarm,
 * continuous and motion, four channels at a time. The grids hold only the group in m_group, so
 * saveGroup has to run before another group is shown. Display reads schedule set 7, while saving
 * copies the same values into every set. A grid change goes through the record: the three grids
 * are saved, clashing hours are cleared there, and the group is shown again.
 */
#include "vkb/zuRSetupVKBSimpleRecordDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_page.h"
#include "setup/record_settings.h"
#include "setup/value_tables.h"

namespace {

constexpr int IDC_RECORD_PAGE = 295;
constexpr int IDC_QUALITY = 349;
constexpr int IDC_SIZE = 350;
constexpr int IDC_RATE = 227;
// In group order, which is not numeric order: the first group is 254 and the third is 240.
constexpr int IDC_GROUP_RADIOS[4] = {254, 255, 240, 241};
constexpr int IDC_ALARM_GRID_PLACE = 406;
constexpr int IDC_CONTINUOUS_GRID_PLACE = 407;
constexpr int IDC_MOTION_GRID_PLACE = 408;
constexpr int EVERY_DAY_SET = 7;

ui::dialog_template simple_template() {
    std::vector<ui::dialog_item> items;
    AddSimpleRecordHead(items, u"Simple Record");
    return PageTemplate(IDD_VKB_SIMPLE_RECORD, 560, 362, std::move(items));
}

const ui::dialog_template_registration page_template{simple_template()};

// Rate entries a size offers: the 8-channel recorders record faster.
int rate_count(bool eightChannels, int sizeIndex) {
    static constexpr int eight[3] = {6, 5, 4};
    static constexpr int sixteen[3] = {5, 4, 3};
    // No selection (-1) or an unknown size offers no rates. Size 1 offers 5 rates on an 8-channel
    // recorder and 4 on the others.
    if (sizeIndex < 0 || sizeIndex > 2)
        return 0;
    return eightChannels ? eight[sizeIndex] : sixteen[sizeIndex];
}

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKBSimpleRecordDlg, family_page_dialog)
ON_CONTROL_RANGE(BN_CLICKED, 240, 255, &zuRSetupVKBSimpleRecordDlg::OnCameraGroupClicked)
ON_CBN_SELCHANGE(IDC_SIZE, &zuRSetupVKBSimpleRecordDlg::OnSizeChange)
ON_CBN_SELCHANGE(IDC_RECORD_PAGE, &zuRSetupVKBSimpleRecordDlg::OnRecModeChange)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &zuRSetupVKBSimpleRecordDlg::OnGridChanged)
END_MESSAGE_MAP()

zuRSetupVKBSimpleRecordDlg::zuRSetupVKBSimpleRecordDlg() : family_page_dialog(IDD_VKB_SIMPLE_RECORD) {}

void zuRSetupVKBSimpleRecordDlg::takeValues(const page_values& values) {
    setRecord16(values.record);
    setRecord8(values.record8);
    setOwner(values.mainDialog);
    takeSettings(values);
}

// Group 2 starts at channel 8; a group outside 0 to 3 falls back to channel 0.
int zuRSetupVKBSimpleRecordDlg::firstChannelOfGroup(int group) {
    return group >= 0 && group <= 3 ? 4 * group : 0;
}

// Null for models other than 7, 8 and 9, and then loading, saving and the grids do nothing.
BYTE* zuRSetupVKBSimpleRecordDlg::data() const {
    return m_model == 7 || m_model == 8 ? m_record8 : m_model == 9 ? m_record16 : nullptr;
}

bool zuRSetupVKBSimpleRecordDlg::pal() const {
    return record().u8(layout().videoSystem.offset) != 0;
}

void zuRSetupVKBSimpleRecordDlg::fillRates(int sizeIndex) {
    SendDlgItemMessage(IDC_RATE, CB_RESETCONTENT, 0, 0);
    const int n = rate_count(data() == m_record8, sizeIndex);
    // pal() reads the record, so it is called only when there are rates to list. Without a record
    // the size list stays empty, its selection is -1 and the count is 0.
    if (n > 0)
        FillComboFromPtrList(this, IDC_RATE, RecordRateTexts(pal()), n);
}

BOOL zuRSetupVKBSimpleRecordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    static constexpr int by_id[][2] = {{603, 20003}, {642, 20016}, {680, 20116}, {12, 20042},  {13, 20043},
                                       {14, 20044},  {681, 20009}, {682, 20014}, {683, 20015}, {254, 20567},
                                       {255, 20568}, {240, 20569}, {241, 20570}};
    for (const auto& [id, textId] : by_id)
        SetDlgItemText(id, theSetupApp().GetText(textId));
    if (data() != nullptr) {
        const vkb_layout& l = layout();
        const int size = ValueToComboIndexVKB(KIND_IMAGE_SIZE, record().u8(l.cells.element(EVERY_DAY_SET)));
        // With 8 channels the third and fourth groups, from channels 8 and 12, do not exist.
        if (data() == m_record8)
            for (int id : {240, 241})
                GetDlgItem(id)->ShowWindow(SW_HIDE);
        FillComboFromStrings(this, IDC_QUALITY, SetupTexts({10043, 10093, 10042, 10094}));
        FillComboFromPtrList(this, IDC_SIZE, RecordSizeTexts(pal(), theSetupApp().companyCode == 63), 3);
        // The rates go in before loadFromRecord selects one, since CB_SETCURSEL sends no
        // CBN_SELCHANGE that would fill them. A size other than 0 or 1 gets the list of size 2,
        // the shortest.
        fillRates(size == 0 || size == 1 ? size : 2);
        CreateGridOver(m_alarmGrid, this, IDC_ALARM_GRID_PLACE, ID_ALARM_GRID);
        CreateGridOver(m_continuousGrid, this, IDC_CONTINUOUS_GRID_PLACE, ID_CONTINUOUS_GRID);
        CreateGridOver(m_motionGrid, this, IDC_MOTION_GRID_PLACE, ID_MOTION_GRID);
        loadFromRecord();
    }
    CheckDlgButton(IDC_GROUP_RADIOS[0], BST_CHECKED);
    FillComboFromStrings(this, IDC_RECORD_PAGE, SetupTexts({10074, 10075}));
    return TRUE;
}

void zuRSetupVKBSimpleRecordDlg::showGroup(int first) {
    // A group must fit whole: with 8 channels, a first channel of 8 gives 12 and is refused before
    // any offset is formed.
    if (data() == nullptr || first < 0 || first + 4 > channels())
        return;
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    // One byte per channel and hour: group 1 starts at channel 4, which is 96 bytes into the set.
    const std::size_t row = static_cast<std::size_t>(24 * first);
    m_alarmGrid.setCells(first, rec.bytes(l.alarm.element(EVERY_DAY_SET) + row, RECORD_CELLS_SIZE).data());
    m_continuousGrid.setCells(first,
                              rec.bytes(l.continuous.element(EVERY_DAY_SET) + row, RECORD_CELLS_SIZE).data());
    m_motionGrid.setCells(first, rec.bytes(l.motion.element(EVERY_DAY_SET) + row, RECORD_CELLS_SIZE).data());
    RepaintWindows({&m_alarmGrid, &m_continuousGrid, &m_motionGrid});
}

// The shown group's hours into every schedule set.
void zuRSetupVKBSimpleRecordDlg::saveGroup(int first) {
    if (data() == nullptr || first < 0 || first + 4 > channels())
        return;
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    const std::size_t row = static_cast<std::size_t>(24 * first);
    for (std::size_t set = 0; set < VKB_SCHEDULE_SETS; ++set) {
        m_alarmGrid.getCells(rec.bytes(l.alarm.element(set) + row, RECORD_CELLS_SIZE).data());
        m_continuousGrid.getCells(rec.bytes(l.continuous.element(set) + row, RECORD_CELLS_SIZE).data());
        m_motionGrid.getCells(rec.bytes(l.motion.element(set) + row, RECORD_CELLS_SIZE).data());
    }
}

// A list without a selection leaves its byte in every cell: rate 0 would stop all recording.
void zuRSetupVKBSimpleRecordDlg::saveToRecord() {
    if (data() == nullptr)
        return;
    const int quality = static_cast<int>(SendDlgItemMessage(IDC_QUALITY, CB_GETCURSEL, 0, 0));
    const int size = static_cast<int>(SendDlgItemMessage(IDC_SIZE, CB_GETCURSEL, 0, 0));
    const int rate = static_cast<int>(SendDlgItemMessage(IDC_RATE, CB_GETCURSEL, 0, 0));
    // The order matches the bytes of a cell: size, rate, quality. The rate uses the NTSC kind for
    // PAL too, as loadFromRecord does; pal() changes only the texts. Quality is stored as its list
    // index.
    const int values[3] = {size < 0 ? -1 : ComboIndexToValueVKB(KIND_IMAGE_SIZE, size),
                           rate < 0 ? -1 : ComboIndexToValueVKB(KIND_RATE_NTSC, rate), quality};
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    // A cell has 4 bytes and a channel 96, so the rate of channel 2 at hour 5 lies at 96 * 2 + 4 *
    // 5 + 1 = 213 in its set. The fourth byte of the cell stays as it was.
    for (std::size_t set = 0; set < VKB_SCHEDULE_SETS; ++set)
        for (const setup::layout_block* cells : {&l.cells, &l.alarmCells})
            for (std::size_t c = 0; c < l.channels; ++c)
                for (std::size_t h = 0; h < VKB_HOURS; ++h)
                    for (std::size_t b = 0; b < 3; ++b)
                        if (values[b] >= 0)
                            rec.set_u8(cells->element(set) + 96 * c + 4 * h + b,
                                       static_cast<std::uint8_t>(values[b]));
    saveGroup(firstChannelOfGroup(m_group));
}

void zuRSetupVKBSimpleRecordDlg::loadFromRecord() {
    if (data() == nullptr)
        return;
    const vkb_layout& l = layout();
    setup::record_view rec = record();
    // Channel 0 at hour 0 stands for the whole record; a later save gives the values selected here
    // to every cell.
    const std::size_t cell = l.cells.element(EVERY_DAY_SET);
    SendDlgItemMessage(IDC_QUALITY, CB_SETCURSEL, static_cast<WPARAM>(static_cast<int>(rec.u8(cell + 2))), 0);
    SendDlgItemMessage(IDC_SIZE, CB_SETCURSEL,
                       static_cast<WPARAM>(ValueToComboIndexVKB(KIND_IMAGE_SIZE, rec.u8(cell))), 0);
    SendDlgItemMessage(IDC_RATE, CB_SETCURSEL,
                       static_cast<WPARAM>(ValueToComboIndexVKB(KIND_RATE_NTSC, rec.u8(cell + 1))), 0);
    showGroup(0);
    for (int g = 0; g < 4; ++g)
        CheckDlgButton(IDC_GROUP_RADIOS[g], g == 0 ? BST_CHECKED : BST_UNCHECKED);
    m_group = 0;
}

// Id 240 is group 2, which needs channels 8 to 11, so a click on it does nothing on an 8-channel
// recorder.
void zuRSetupVKBSimpleRecordDlg::OnCameraGroupClicked(UINT id) {
    for (int g = 0; g < 4; ++g)
        if (IDC_GROUP_RADIOS[g] == static_cast<int>(id) && data() != nullptr &&
            firstChannelOfGroup(g) + 4 <= channels())
            onCameraGroup(g);
}

void zuRSetupVKBSimpleRecordDlg::onCameraGroup(int group) {
    // This comes before m_group changes, or the hours on screen would land in the rows of the new
    // group.
    saveGroup(firstChannelOfGroup(m_group));
    m_group = group;
    showGroup(firstChannelOfGroup(m_group));
    for (int g = 0; g < 4; ++g)
        CheckDlgButton(IDC_GROUP_RADIOS[g], g == group ? BST_CHECKED : BST_UNCHECKED);
}

void zuRSetupVKBSimpleRecordDlg::OnSizeChange() {
    fillRates(static_cast<int>(SendDlgItemMessage(IDC_SIZE, CB_GETCURSEL, 0, 0)));
}

void zuRSetupVKBSimpleRecordDlg::OnRecModeChange() {
    // The callback goes through onCameraGroup, so the hours on screen are saved before the first
    // group appears.
    if (data() != nullptr)
        AskForRecordPage(this, IDC_RECORD_PAGE, record(), layout().recordMode.offset, m_owner, 0,
                         [this] { onCameraGroup(0); });
}

// One schedule an hour: the grid that changed wins the hours it holds.
LRESULT zuRSetupVKBSimpleRecordDlg::OnGridChanged(WPARAM, LPARAM lParam) {
    const int first = firstChannelOfGroup(m_group);
    if (data() == nullptr || first + 4 > channels())
        return 0;
    // All three grids go into the record first; the redraw at the end reads from there and would
    // otherwise lose the change.
    saveGroup(first);
    auto* sender = reinterpret_cast<CWnd*>(lParam);
    const vkb_layout& l = layout();
    const setup::layout_block* order[3] = {&l.alarm, &l.continuous, &l.motion};
    const int winner = sender == &m_alarmGrid        ? 0
                       : sender == &m_continuousGrid ? 1
                       : sender == &m_motionGrid     ? 2
                                                     : -1;
    if (winner >= 0) {
        setup::record_view rec = record();
        const std::size_t row = static_cast<std::size_t>(24 * first);
        for (std::size_t i = 0; i < RECORD_CELLS_SIZE; ++i) {
            // Only a marked hour wins. If motion is set to 1 where alarm also has 1, the alarm
            // byte becomes 0; a cleared motion cell leaves alarm alone.
            if (rec.u8(order[winner]->element(EVERY_DAY_SET) + row + i) != 1)
                continue;
            for (int k = 0; k < 3; ++k)
                if (k != winner)
                    rec.set_u8(order[k]->element(EVERY_DAY_SET) + row + i, 0);
        }
    }
    // The clashes were cleared in set 7 only; the grids take that over here, and the next
    // saveGroup carries it to the other sets.
    showGroup(first);
    return 0;
}
