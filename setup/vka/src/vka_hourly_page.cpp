/*
 * Edits recording parameters by camera on a normal, an intensive and a panic page. The first two
 * share a base in which the mode and day lists choose a schedule, reselect hands its 24 hourly
 * entries to the strip and its schedule to the grid, and fillLists shows the first selected entry
 * camera by camera. Changes made in the strip or in the parameter dialog go back to the record
 * through saveStrip. The panic page has no hours: it edits one entry and copies it over seven
 * others.
 */
#include "vka/vka_hourly_page.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/value_tables.h"
#include "ui/commctrl.h"
#include "win/strconv.h"
#include "vka/zuRSetupVKARecordParam1Dlg.h"

#include <cstring>
#include <string>

namespace {

using hourly = vka_hourly_page;

constexpr std::size_t SCHEDULE_CHOICE = setup::block_named(vka::record_layout, "record.normal_schedule_choice").offset;
constexpr std::size_t VIDEO_SYSTEM = setup::block_named(vka::record_layout, "record.video_system").offset;
constexpr setup::layout_block NORMAL_ENTRIES = setup::block_named(vka::record_layout, "record.normal_params");
constexpr setup::layout_block INTENSIVE_ENTRIES = setup::block_named(vka::record_layout, "record.intensive_params");
constexpr setup::layout_block NORMAL_SCHEDULES = setup::block_named(vka::record_layout, "record.normal_schedules");
constexpr setup::layout_block INTENSIVE_SCHEDULES =
    setup::block_named(vka::record_layout, "record.intensive_schedules");
// Both hourly pages step through their schedules with this size, so the normal and the intensive
// schedule blocks need equal element sizes.
constexpr std::size_t SCHEDULE_SIZE = NORMAL_SCHEDULES.size;
constexpr int HOURS = 24;
constexpr int DAY_TEXTS[] = {10069, 10086, 10087, 10088, 10089, 10090, 10091};
constexpr int QUALITY_TEXTS[] = {10043, 10093, 10042, 10094};
constexpr const char16_t* RESOLUTIONS[] = {u"D1", u"2CIF", u"CIF"};
constexpr int AUDIO_NONE = 4;

constexpr int RATE_OFF = 6;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD list = visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD radio = visible | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD report = visible | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER;

// Builds the controls both hourly pages share; only the list width differs. IDC_STRIP_PLACE lacks
// WS_VISIBLE because it just marks the rectangle in which OnInitDialog creates the strip.
std::vector<ui::dialog_item> common_items(short listWidth) {
    return {
        {hourly::IDC_MODE_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Schedule Mode", 7, 2, 250, 28},
        {hourly::IDC_SCHEDULE_MODE, WC_COMBOBOX, list, 0, u"", 15, 13, 110, 60},
        {hourly::IDC_DAY, WC_COMBOBOX, list, 0, u"", 135, 13, 110, 120},
        {hourly::IDC_VIEW_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Set Type", 265, 2, 232, 28},
        {hourly::IDC_PARAMETER_VIEW, WC_BUTTON, radio | WS_GROUP, 0, u"Set Paramater", 275, 15, 100, 10},
        {hourly::IDC_SCHEDULE_VIEW, WC_BUTTON, radio, 0, u"Set Schedule", 385, 15, 100, 10},
        {hourly::IDC_STRIP_PLACE, WC_STATIC, WS_CHILD | SS_LEFT, 0, u"<Record Properties>", 7, 40, 490, 14},
        {hourly::IDC_LIST, WC_LISTVIEW, report, 0, u"", 7, 70, listWidth, 206},
        {hourly::IDC_SET, WC_BUTTON, visible | WS_TABSTOP | BS_PUSHBUTTON, 0, u"Set", 447, 284, 50, 14},
    };
}

ui::dialog_template page_template(UINT id, short cx, std::vector<ui::dialog_item> items) {
    return {id, WS_CHILD | DS_CONTROL, 0, 0, 0, cx, 305, u"", u"Microsoft Sans Serif", 8, std::move(items)};
}

const ui::dialog_template_registration normal_template{
    page_template(IDD_VKA_RECORD_NORMAL, 509, common_items(490))};

std::vector<ui::dialog_item> intensive_items() {
    std::vector<ui::dialog_item> items = common_items(320);
    items.push_back({zuRSetupVKARecordSub3Dlg::IDC_PARAMETERS_LABEL, WC_STATIC, visible | SS_LEFT, 0,
                     u"Timer Recording Parameter", 7, 59, 200, 8});
    items.push_back({zuRSetupVKARecordSub3Dlg::IDC_CONDITIONS_LABEL, WC_STATIC, visible | SS_LEFT, 0,
                     u"Recording Condition", 335, 59, 160, 8});
    items.push_back({zuRSetupVKARecordSub3Dlg::IDC_CONDITIONS, WC_LISTVIEW, report, 0, u"", 335, 70, 162, 206});
    return items;
}
const ui::dialog_template_registration intensive_template{
    page_template(IDD_VKA_RECORD_INTENSIVE, 504, intensive_items())};

CString number(int value) {
    return CString(std::to_string(value).c_str());
}

} // namespace

// One camera's row of a record list: resolution, frame rate, quality and audio as the lists show them.
void FillRecordRow(CListCtrl& list, setup::record_view r, int row, int resolution, int rate, int quality, int audio) {
    CzuRemoteSetupApp& app = theSetupApp();
    list.InsertItem(row, number(row + 1));
    list.SetItemText(row, 1, resolution >= 0 && resolution < 3 ? RESOLUTIONS[resolution] : u"");
    // A rate byte outside the list shows nothing; "off" shows 0.
    CString rateText;
    if (rate >= 0 && rate <= RATE_OFF) {
        // The same index means a different rate for each video system, so the system byte picks
        // the table: 0 for NTSC, 1 for PAL. Any other system shows 0, as does an index for which
        // the table gives a negative value.
        const std::uint8_t system = r.u8(VIDEO_SYSTEM);
        const int value = system == 0   ? ComboIndexToValueVKA(KIND_RATE_NTSC, rate)
                          : system == 1 ? ComboIndexToValueVKA(KIND_RATE_PAL, rate)
                                        : 0;
        rateText = number(value < 0 ? 0 : value);
    }
    list.SetItemText(row, 2, rateText);
    list.SetItemText(row, 3, quality >= 0 && quality < 4 ? app.GetText(QUALITY_TEXTS[quality]) : CString());
    // Audio 0 to 3 show as 1 to 4, and 4 shows the text for none.
    list.SetItemText(row, 4, audio == AUDIO_NONE ? app.GetText(10040) : number(audio + 1));
}

BEGIN_MESSAGE_MAP(vka_hourly_page, vka_page)
ON_CBN_SELCHANGE(vka_hourly_page::IDC_SCHEDULE_MODE, &vka_hourly_page::OnScheduleModeChanged)
ON_CBN_SELCHANGE(vka_hourly_page::IDC_DAY, &vka_hourly_page::OnDayChanged)
ON_BN_CLICKED(vka_hourly_page::IDC_PARAMETER_VIEW, &vka_hourly_page::OnParameterView)
ON_BN_CLICKED(vka_hourly_page::IDC_SCHEDULE_VIEW, &vka_hourly_page::OnScheduleView)
ON_BN_CLICKED(vka_hourly_page::IDC_SET, &vka_hourly_page::OnSet)
ON_MESSAGE(WM_SETUP_STRIP_CHANGED, &vka_hourly_page::OnStripChanged)
ON_WM_CLOSE()
END_MESSAGE_MAP()

vka_hourly_page::vka_hourly_page(const shape& s) : vka_page(s.templateId), m_shape(s) {}

// Chooses the schedule the page works on. Mode item 0 is the single schedule, stored behind the
// days; otherwise the day list's position counts, and with no day selected the single schedule is
// used again. It reads the lists afresh, so right after a selection change it already gives the
// new schedule.
int vka_hourly_page::scheduleIndex() {
    if (SendDlgItemMessage(IDC_SCHEDULE_MODE, CB_GETCURSEL) == 0)
        return SINGLE_SCHEDULE;
    const int day = static_cast<int>(SendDlgItemMessage(IDC_DAY, CB_GETCURSEL));
    return day >= 0 && day < SINGLE_SCHEDULE ? day : SINGLE_SCHEDULE;
}

// Cameras per model: 8 for model 11, 16 for model 10. Any other model gives 0 and so empty lists.
int vka_hourly_page::rows() const {
    if (m_model == 11)
        return 8;
    return m_model == 10 ? 16 : 0;
}

std::uint8_t* vka_hourly_page::entriesOf(int schedule) {
    // Each schedule is 24 entries in a row, so schedule 2 starts 48 entries after the first.
    // Without a record the result is null, which callers that use the entries test.
    const std::size_t offset = m_shape.entries + static_cast<std::size_t>(schedule) * HOURS * m_shape.entrySize;
    return m_record != nullptr ? m_record + offset : nullptr;
}

// Builds the parts both pages share and leaves Load to the derived pages, because LoadVal fills
// lists whose columns they have yet to add.
BOOL vka_hourly_page::OnInitDialog() {
    vka_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    for (const auto& [id, text] : std::initializer_list<std::pair<int, int>>{
             {IDC_MODE_GROUP, 20006}, {IDC_VIEW_GROUP, 20149}, {IDC_PARAMETER_VIEW, 20509},
             {IDC_SCHEDULE_VIEW, 20429}, {IDC_STRIP_PLACE, 10160}, {IDC_SET, 10008}})
        SetDlgItemText(id, app.GetText(text));
    FillComboFromStrings(this, IDC_SCHEDULE_MODE, {app.GetText(10067), app.GetText(10068)});
    std::vector<CString> days;
    for (int text : DAY_TEXTS)
        days.push_back(app.GetText(text));
    FillComboFromStrings(this, IDC_DAY, days);
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

    // GetWindowRect gives screen coordinates, while a child window is placed relative to its
    // parent, hence the conversion.
    CRect place;
    GetDlgItem(IDC_STRIP_PLACE)->GetWindowRect(&place);
    ScreenToClient(&place);
    m_strip.setWidth(place.Width());
    m_strip.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, place, this, IDC_STRIP);

    m_schedule.setModel(m_model);
    m_schedule.setFirmwareVersion(m_firmwareText);
    m_schedule.Create(IDD_VKA_RECORD_SCHEDULE, this);
    CRect client;
    GetClientRect(&client);
    m_schedule.MoveWindow(m_shape.scheduleX, m_shape.scheduleY, client.Width(), client.Height() - 200, TRUE);
    // Starts hidden, as the page opens on the parameter view; showView swaps the two.
    m_schedule.ShowWindow(SW_HIDE);
    return TRUE;
}

// Setting the mode by message raises no CBN_SELCHANGE, so the day list's state, the strip and the
// lists are brought in line here by hand. A mode value without an item clears the list, which
// reads as -1 and leaves the day list enabled.
void vka_hourly_page::LoadVal() {
    CWaitCursor wait;
    SendDlgItemMessage(IDC_SCHEDULE_MODE, CB_SETCURSEL, static_cast<WPARAM>(initialScheduleMode()));
    // The mode list, then the day list's state, the shown schedule and its entries.
    GetDlgItem(IDC_DAY)->EnableWindow(SendDlgItemMessage(IDC_SCHEDULE_MODE, CB_GETCURSEL) != 0);
    reselect();
    fillFromStrip();
    CheckRadioButton(IDC_PARAMETER_VIEW, IDC_SCHEDULE_VIEW, IDC_PARAMETER_VIEW);
    showView(false);
}

// Gives the strip and the schedule grid the schedule the lists now name. Strip entries not yet
// saved are replaced, so saveStrip has to come first where there are any. The entry size tells the
// two page kinds apart and picks the matching strip call.
void vka_hourly_page::reselect() {
    const int s = scheduleIndex();
    if (std::uint8_t* entries = entriesOf(s)) {
        if (m_shape.entrySize == NORMAL_ENTRIES.size)
            m_strip.setBlock308(entries);
        else
            m_strip.setBlock160(entries);
    }
    if (m_strip.m_hWnd != nullptr)
        m_strip.Invalidate(TRUE);
    BYTE* schedule = m_record != nullptr ? m_record + m_shape.schedules + static_cast<std::size_t>(s) * SCHEDULE_SIZE
                                         : nullptr;
    m_schedule.setSchedule(schedule);
    if (givesSettings())
        m_schedule.setSettings(entriesOf(s));
    m_schedule.refresh();
}

// Writes the strip's entries to the schedule the lists name at this moment. Calling it after a
// mode or day change would put the old entries into the new schedule.
void vka_hourly_page::saveStrip() {
    if (std::uint8_t* entries = entriesOf(scheduleIndex())) {
        if (m_shape.entrySize == NORMAL_ENTRIES.size)
            m_strip.copyBlock308(entries);
        else
            m_strip.copyBlock160(entries);
    }
    m_schedule.beforeSwitch();
}

void vka_hourly_page::firstSelectedEntry(std::uint8_t* out) {
    if (m_shape.entrySize == NORMAL_ENTRIES.size)
        m_strip.getEntry308(0, out);
    else
        m_strip.getEntry160(0, out);
}

void vka_hourly_page::fillFromStrip() {
    std::vector<std::uint8_t> entry(m_shape.entrySize);
    firstSelectedEntry(entry.data());
    fillLists(entry.data());
}

void vka_hourly_page::setColumns(std::initializer_list<std::pair<int, int>> columns) {
    int i = 0;
    for (const auto& [text, width] : columns)
        m_list.InsertColumn(i++, theSetupApp().GetText(text), LVCFMT_LEFT, width);
}

void vka_hourly_page::fillRateQualityRow(int row, int resolution, int rate, int quality, int audio) {
    FillRecordRow(m_list, record(), row, resolution, rate, quality, audio);
}

// Shows either the schedule grid or the strip, the lists and the Set button. The conditions list
// and the two headings exist only on the intensive page, so GetDlgItem may find nothing and the
// null test skips them.
void vka_hourly_page::showView(bool schedule) {
    m_schedule.ShowWindow(schedule ? SW_SHOW : SW_HIDE);
    const int rest = schedule ? SW_HIDE : SW_SHOW;
    m_strip.ShowWindow(rest);
    m_list.ShowWindow(rest);
    GetDlgItem(IDC_SET)->ShowWindow(rest);
    // The intensive page's condition list and headings would show through below the grid.
    for (int id : {zuRSetupVKARecordSub3Dlg::IDC_CONDITIONS, zuRSetupVKARecordSub3Dlg::IDC_CONDITIONS_LABEL,
                   zuRSetupVKARecordSub3Dlg::IDC_PARAMETERS_LABEL})
        if (CWnd* extra = GetDlgItem(id))
            extra->ShowWindow(rest);
}

// By now the lists already name the new schedule, so saveStrip is not called here; OnStripChanged
// and OnSet store the strip's entries at the time of the change. The grid gets its beforeSwitch
// call before reselect gives it another schedule.
void vka_hourly_page::OnScheduleModeChanged() {
    GetDlgItem(IDC_DAY)->EnableWindow(SendDlgItemMessage(IDC_SCHEDULE_MODE, CB_GETCURSEL) != 0);
    m_schedule.beforeSwitch();
    reselect();
    fillFromStrip();
}

void vka_hourly_page::OnDayChanged() {
    m_schedule.beforeSwitch();
    reselect();
    fillFromStrip();
}

void vka_hourly_page::OnParameterView() {
    showView(false);
}

void vka_hourly_page::OnScheduleView() {
    showView(true);
}

// The lists are refilled only when the message comes from this page's own strip; the save happens
// in either case.
LRESULT vka_hourly_page::OnStripChanged(WPARAM, LPARAM lParam) {
    if (reinterpret_cast<zuRSetupRecordPropertyVKA*>(lParam) == &m_strip)
        fillFromStrip();
    saveStrip();
    return 0;
}

// Edits a copy of the first selected entry. OK puts it back into the strip, and Cancel leaves the
// strip alone.
void vka_hourly_page::OnSet() {
    const bool normal = m_shape.entrySize == NORMAL_ENTRIES.size;
    std::vector<std::uint8_t> working(m_shape.entrySize);
    firstSelectedEntry(working.data());
    zuRSetupVKARecordParam1Dlg editor;
    editor.setModel(m_model);
    editor.setEntryKind(normal ? zuRSetupVKARecordParam1Dlg::normal_entry : zuRSetupVKARecordParam1Dlg::intensive_entry);
    editor.setRecord(m_record);
    editor.setFirmwareVersion(m_firmwareText);
    editor.setEntry(working.data());
    // Seven rates reach up to index 6, RATE_OFF; the intensive list is one shorter.
    editor.setRateListLength(normal ? 7 : 6);
    if (normal)
        editor.setDayAndHour(static_cast<int>(SendDlgItemMessage(IDC_DAY, CB_GETCURSEL)), m_strip.getSelFirst());
    m_parameterDialog = &editor;
    const INT_PTR result = editor.DoModal();
    m_parameterDialog = nullptr;
    if (result == IDOK) {
        if (normal)
            m_strip.putEntry308(0, working.data());
        else
            m_strip.putEntry160(0, working.data());
        m_strip.Invalidate(TRUE);
        fillLists(working.data());
    }
    // The order matters: reselect reloads the strip from the record, so the edited entry must be
    // in the record by then.
    saveStrip();
    reselect();
}

// --- Normal record page --------------------------------------------------------------------------------

zuRSetupVKARecordSub2Dlg::zuRSetupVKARecordSub2Dlg()
    : vka_hourly_page({IDD_VKA_RECORD_NORMAL, NORMAL_ENTRIES.size, NORMAL_ENTRIES.offset, NORMAL_SCHEDULES.offset,
                       180, 60}) {}

BOOL zuRSetupVKARecordSub2Dlg::OnInitDialog() {
    vka_hourly_page::OnInitDialog();
    // Columns come before Load, since the rows it brings set texts in these five.
    setColumns({{10103, 38}, {20138, 114}, {20139, 114}, {10006, 114}, {10007, 99}});
    Load();
    return TRUE;
}

// A stored 0 opens the page on the single schedule, any other value on the day schedules.
int zuRSetupVKARecordSub2Dlg::initialScheduleMode() {
    return record().u8(SCHEDULE_CHOICE);
}

// An entry keeps one byte per camera in runs of sixteen: audio from 4, resolution from 52, rate
// from 68, quality from 84. Camera 3 has c = 2 and reads e[54], e[70], e[86] and e[6].
void zuRSetupVKARecordSub2Dlg::fillLists(const std::uint8_t* e) {
    CListCtrl& l = list();
    l.DeleteAllItems();
    for (int c = 0; c < rows(); ++c)
        fillRateQualityRow(c, e[52 + c], e[68 + c], e[84 + c], e[4 + c]);
}

// --- Intensive record page -----------------------------------------------------------------------------

zuRSetupVKARecordSub3Dlg::zuRSetupVKARecordSub3Dlg()
    : vka_hourly_page({IDD_VKA_RECORD_INTENSIVE, INTENSIVE_ENTRIES.size, INTENSIVE_ENTRIES.offset,
                       INTENSIVE_SCHEDULES.offset, 180, 50}) {}

BOOL zuRSetupVKARecordSub3Dlg::OnInitDialog() {
    vka_hourly_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_CONDITIONS_LABEL, app.GetText(20144));
    SetDlgItemText(IDC_PARAMETERS_LABEL, app.GetText(20143));
    SetDlgItemText(IDC_STRIP_PLACE, app.GetText(20058));
    setColumns({{10103, 38}, {20138, 76}, {20139, 76}, {10006, 76}, {10007, 76}});
    m_conditions.SubclassDlgItem(IDC_CONDITIONS, this);
    m_conditions.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Below level 2 the conditions have a third column. At exactly 2 the view buttons are hidden,
    // so the page stays on the parameter view that LoadVal sets.
    const bool older = flags().f7Level < 2;
    m_conditions.InsertColumn(0, app.GetText(10051), LVCFMT_LEFT, 50);
    m_conditions.InsertColumn(1, app.GetText(10102), LVCFMT_LEFT, 50);
    if (older)
        m_conditions.InsertColumn(2, app.GetText(20077), LVCFMT_LEFT, 68);
    if (flags().f7Level == 2)
        for (int id : {IDC_VIEW_GROUP, IDC_PARAMETER_VIEW, IDC_SCHEDULE_VIEW})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
    Load();
    return TRUE;
}

// Three condition runs at 52, 68 and 84 push resolution, rate and quality on by 48 bytes compared
// with a normal entry, to 100, 116 and 132. Camera 3 thus takes its rate from e[118]. Audio stays
// at 4.
void zuRSetupVKARecordSub3Dlg::fillLists(const std::uint8_t* e) {
    CListCtrl& l = list();
    l.DeleteAllItems();
    m_conditions.DeleteAllItems();
    auto mark = [](std::uint8_t b) { return b != 0 ? u"O" : u"X"; };
    for (int c = 0; c < rows(); ++c) {
        fillRateQualityRow(c, e[100 + c], e[116 + c], e[132 + c], e[4 + c]);
        m_conditions.InsertItem(c, mark(e[52 + c]));
        m_conditions.SetItemText(c, 1, mark(e[68 + c]));
        m_conditions.SetItemText(c, 2, mark(e[84 + c]));
    }
}

// --- Panic record page ---------------------------------------------------------------------------------

namespace {

constexpr setup::layout_block PANIC_ENTRIES = setup::block_named(vka::record_layout, "record.panic_params");
// Index of the entry the page shows and edits; SaveVal copies it over entries 0 to 6.
constexpr std::size_t PANIC_EDITED = 7;

// The controls carry the hourly page's ids, while the class uses its own IDC_LIST and IDC_SET; the
// numbers must agree.
const ui::dialog_template_registration panic_template{page_template(
    IDD_VKA_RECORD_PANIC, 504,
    {
        {vka_hourly_page::IDC_LIST, WC_LISTVIEW, report, 0, u"", 7, 7, 490, 270},
        {vka_hourly_page::IDC_SET, WC_BUTTON, visible | WS_TABSTOP | BS_PUSHBUTTON, 0, u"Set", 447, 284, 50, 14},
    })};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKARecordSub5Dlg, vka_page)
ON_BN_CLICKED(zuRSetupVKARecordSub5Dlg::IDC_SET, &zuRSetupVKARecordSub5Dlg::OnSet)
ON_WM_CLOSE()
END_MESSAGE_MAP()

zuRSetupVKARecordSub5Dlg::zuRSetupVKARecordSub5Dlg() : vka_page(IDD_VKA_RECORD_PANIC) {
    // Pressing Set changes nothing yet; OnSet calls mark_edited itself once the dialog ends with
    // OK.
    not_an_edit({IDC_SET});
}

BOOL zuRSetupVKARecordSub5Dlg::OnInitDialog() {
    vka_page::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetDlgItemText(IDC_SET, app.GetText(10008));
    m_list.SubclassDlgItem(IDC_LIST, this);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // From level 2 on the audio column is left out; FillRecordRow still sets its text, which then
    // has nowhere to show.
    const int columns = flags().f7Level >= 2 ? 4 : 5;
    const std::pair<int, int> heads[] = {{10103, 38}, {20138, 114}, {20139, 114}, {10006, 114}, {10007, 99}};
    for (int i = 0; i < columns; ++i)
        m_list.InsertColumn(i, app.GetText(heads[i].first), LVCFMT_LEFT, heads[i].second);
    Load();
    return TRUE;
}

void zuRSetupVKARecordSub5Dlg::LoadVal() {
    fillList();
}

void zuRSetupVKARecordSub5Dlg::fillList() {
    m_list.DeleteAllItems();
    if (m_record == nullptr)
        return;
    const std::uint8_t* e = m_record + PANIC_ENTRIES.element(PANIC_EDITED);
    const int rows = m_model == 11 ? 8 : m_model == 10 ? 16 : 0;
    for (int c = 0; c < rows; ++c)
        FillRecordRow(m_list, record(), c, e[52 + c], e[68 + c], e[84 + c], e[4 + c]);
}

// Makes entries 0 to 6 equal to entry 7, whatever they held before.
void zuRSetupVKARecordSub5Dlg::SaveVal() {
    if (m_record == nullptr)
        return;
    const std::uint8_t* edited = m_record + PANIC_ENTRIES.element(PANIC_EDITED);
    for (std::size_t k = 0; k < PANIC_EDITED; ++k)
        std::memcpy(m_record + PANIC_ENTRIES.element(k), edited, PANIC_ENTRIES.size);
}

void zuRSetupVKARecordSub5Dlg::OnSet() {
    if (m_record == nullptr)
        return;
    // The editor works on a copy: Cancel leaves the record as it was.
    BYTE* entry = m_record + PANIC_ENTRIES.element(PANIC_EDITED);
    std::vector<std::uint8_t> working(entry, entry + PANIC_ENTRIES.size);
    zuRSetupVKARecordParam1Dlg editor;
    editor.setModel(m_model);
    editor.setEntryKind(zuRSetupVKARecordParam1Dlg::panic_entry);
    editor.setRecord(m_record);
    editor.setFirmwareVersion(m_firmwareText);
    editor.setEntry(working.data());
    editor.setRateListLength(7);
    m_parameterDialog = &editor;
    const INT_PTR result = editor.DoModal();
    m_parameterDialog = nullptr;
    if (result != IDOK)
        return;
    // The edited entry goes into the record first: fillList reads it there, and SaveVal takes it
    // as the source for the seven copies.
    std::memcpy(entry, working.data(), working.size());
    mark_edited();
    fillList();
    SaveVal();
}
