/*
 * Edits the hourly recording parameters of motion or alarm schedules, with one schedule for every
 * day or one for each weekday. The strip works on a copy of the selected schedule and the grid on
 * a pointer into the record block, so writeSchedule has to carry the strip's parameters back while
 * it leaves the modes alone. m_scheduleIndex ties the two together: the strip must be saved under
 * the old index before a new one is set and takeSchedule is called. The list shows one hour for
 * each channel, read from the strip's copy.
 */
#include "qx/qx_schedule_pages.h"

#include "qx/zuRSetupQXRecordSetDlg.h"
#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "ui/commctrl.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using page = qx_schedule_page;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
// There is no WS_VISIBLE here, so the mode box starts hidden; the day box adds the bit in the
// template.
constexpr DWORD drop_list = WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD radio = visible | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr DWORD report = visible | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER;
// The order matters, since the day box's selection is used directly as m_scheduleIndex.
constexpr int DAY_TEXTS[] = {10069, 10086, 10087, 10088, 10089, 10090, 10091};
// Where the schedule view stands on the page (pixels).
constexpr RECT schedule_place{170, 70, 170 + 470, 70 + 350};

// Builds the same page for each kind; only the dialog id and the group box id differ. OnInitDialog
// replaces the captions given here.
ui::dialog_template page_template(UINT id, int group) {
    return {id,
            WS_CHILD | DS_CONTROL,
            0,
            0,
            0,
            422,
            265,
            u"",
            u"MS Shell Dlg",
            8,
            {
                {group, WC_BUTTON, visible | BS_GROUPBOX, 0, u"", 4, 2, 414, 260},
                {page::IDC_DAY_LABEL, WC_STATIC, visible | SS_LEFT, 0, u"Schedule Mode", 12, 16, 70, 9},
                {page::IDC_DAY, WC_COMBOBOX, visible | drop_list, 0, u"", 84, 14, 90, 120},
                {page::IDC_MODE, WC_COMBOBOX, drop_list, 0, u"", 184, 14, 90, 60},
                {page::IDC_PARAMETER_VIEW, WC_BUTTON, radio | WS_GROUP, 0, u"Set Parameter", 12, 40, 96, 10},
                {page::IDC_SCHEDULE_VIEW, WC_BUTTON, radio, 0, u"Set Schedule", 12, 54, 96, 10},
                {page::IDC_STRIP_PLACE, WC_STATIC, WS_CHILD | SS_LEFT, 0, u"", 113, 34, 298, 12},
                {page::IDC_LIST, WC_LISTVIEW, report, 0, u"", 113, 50, 298, 188},
                {page::IDC_SET, WC_BUTTON, visible | WS_TABSTOP | BS_PUSHBUTTON, 0, u"Set Parameter", 331, 243, 80,
                 14},
            }};
}

const ui::dialog_template_registration motion_template{page_template(IDD_QX_RECORD_MOTION, page::IDC_MOTION_GROUP)};
const ui::dialog_template_registration alarm_template{page_template(IDD_QX_RECORD_ALARM, page::IDC_ALARM_GROUP)};
const ui::dialog_template_registration ip_motion_template{
    page_template(IDD_QX_IP_RECORD_MOTION, page::IDC_MOTION_GROUP)};

constexpr std::size_t MOTION_SCHEDULES = qx::record_block("schedules").offset;
constexpr std::size_t ALARM_SCHEDULES = qx::record_block("alarm_schedules").offset;

} // namespace

BEGIN_MESSAGE_MAP(qx_schedule_page, qx_record_page)
ON_BN_CLICKED(qx_schedule_page::IDC_SET, &qx_schedule_page::OnSet)
ON_BN_CLICKED(qx_schedule_page::IDC_PARAMETER_VIEW, &qx_schedule_page::OnParameterView)
ON_BN_CLICKED(qx_schedule_page::IDC_SCHEDULE_VIEW, &qx_schedule_page::OnScheduleView)
ON_CBN_SELCHANGE(qx_schedule_page::IDC_DAY, &qx_schedule_page::OnDayChanged)
ON_MESSAGE(WM_SETUP_STRIP_CHANGED, &qx_schedule_page::OnStripChanged)
ON_MESSAGE(WM_SETUP_GRID_CHANGED, &qx_schedule_page::OnGridChanged)
END_MESSAGE_MAP()

void qx_schedule_page::DoDataExchange(CDataExchange* pDX) {
    qx_record_page::DoDataExchange(pDX);
    if (m_list.m_hWnd == nullptr)
        DDX_Control(pDX, IDC_LIST, m_list);
}

BOOL qx_schedule_page::OnInitDialog() {
    qx_record_page::OnInitDialog();
    load_guard guard(*this);
    CzuRemoteSetupApp& app = theSetupApp();
    for (auto [id, text] : {std::pair{IDC_DAY_LABEL, 20006},
                            {IDC_PARAMETER_VIEW, 20509},
                            {IDC_SCHEDULE_VIEW, 20429},
                            {IDC_SET, 20509},
                            {m_kind.group, m_kind.groupText}})
        SetDlgItemText(id, app.GetText(text));
    // Makes sure the list is attached before its columns go in.
    UpdateData(FALSE);
    qx::SetRecordListColumns(m_list);

    const CRect place = ChildRect(this, IDC_STRIP_PLACE);
    m_strip.setWidth(place.Width());
    m_strip.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, place, this, IDC_STRIP);

    qx_record_schedule_dlg& schedule = schedulePage();
    // The schedule dialog sizes its grid by the model during Create, so the model goes in first.
    schedule.setModel(m_model);
    schedule.Create(IDD_QX_RECORD_SCHEDULE, this);
    schedule.MoveWindow(schedule_place.left, schedule_place.top, schedule_place.right - schedule_place.left,
                        schedule_place.bottom - schedule_place.top, TRUE);
    schedule.ShowWindow(SW_HIDE);

    FillComboFromStrings(this, IDC_MODE, {app.GetText(10067), app.GetText(10068)});
    std::vector<CString> days;
    for (int text : DAY_TEXTS)
        days.push_back(app.GetText(text));
    FillComboFromStrings(this, IDC_DAY, days);
    CheckRadioButton(IDC_PARAMETER_VIEW, IDC_SCHEDULE_VIEW, IDC_PARAMETER_VIEW);
    // Comes last because it reads the day box and fills the strip, the list and the schedule
    // dialog.
    LoadVal();
    UpdateData(FALSE);
    return TRUE;
}

BOOL qx_schedule_page::PreTranslateMessage(MSG* msg) {
    if (m_kind.swallowKeys && msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return qx_record_page::PreTranslateMessage(msg);
}

BYTE* qx_schedule_page::currentSchedule() const {
    if (m_scheduleIndex < 0 || m_scheduleIndex >= qx::SCHEDULES)
        return nullptr;
    // Schedule 2, for instance, starts 2 * SCHEDULE_SIZE bytes after the first one of this kind. A
    // missing record block gives null here too.
    return blockAt(m_kind.schedules + qx::SCHEDULE_SIZE * static_cast<std::size_t>(m_scheduleIndex));
}

// The strip takes a copy of the shown schedule, the grid a pointer to it.
void qx_schedule_page::takeSchedule() {
    // On null the strip keeps its previous copy, while the schedule dialog is handed the null.
    if (BYTE* s = currentSchedule()) {
        if (m_kind.alarm)
            m_strip.setAlarmBlock(s);
        else
            m_strip.setScheduleBlock(s);
    }
    schedulePage().setSchedule(currentSchedule());
}

void qx_schedule_page::copyStrip(BYTE* out) const {
    if (m_kind.alarm)
        m_strip.copyAlarmBlock(out);
    else
        m_strip.copyScheduleBlock(out);
}

void qx_schedule_page::putStrip(const BYTE* in) {
    if (m_kind.alarm)
        m_strip.putAlarmBlock(in);
    else
        m_strip.putScheduleBlock(in);
}

void qx_schedule_page::rebuildList(const BYTE* s) {
    m_list.DeleteAllItems();
    // The list shows the first selected hour. A value outside the day is pulled to the nearest
    // hour, so the cell index below stays within its channel's row.
    const auto h = static_cast<std::size_t>(std::clamp(m_strip.getSelFirst(), 0, qx::HOURS - 1));
    const bool p = m_kind.palTexts && pal();
    for (int c = 0; c < channels(); ++c) {
        // Cells run hour by hour within a channel, so channel 2 at hour 5 is cell 2 * HOURS + 5.
        const std::size_t cell = static_cast<std::size_t>(c) * qx::HOURS + h;
        // Size, rate, quality and audio lie in four planes, PLANE_SIZE bytes apart, and one cell
        // index serves them all.
        qx::FillRecordListRow(m_list, c, s[cell], s[qx::PLANE_SIZE + cell], s[2 * qx::PLANE_SIZE + cell],
                              s[3 * qx::PLANE_SIZE + cell], p);
    }
}

void qx_schedule_page::rebuildFromStrip() {
    std::array<BYTE, qx::SCHEDULE_SIZE> copy{};
    copyStrip(copy.data());
    rebuildList(copy.data());
}

// Chooses the schedule by m_perDay and fills the strip, the list and the grid from it. This
// replaces what the strip held, so a caller that wants those values kept calls SaveVal first.
void qx_schedule_page::LoadVal() {
    CWaitCursor wait;
    const int show = m_perDay ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDC_DAY_LABEL)->ShowWindow(show);
    GetDlgItem(IDC_DAY)->ShowWindow(show);
    m_scheduleIndex = qx::EVERY_DAY_SCHEDULE;
    // CB_GETCURSEL gives -1 when nothing is selected; the clamp turns that into day 0.
    if (m_perDay)
        m_scheduleIndex = std::clamp(static_cast<int>(SendDlgItemMessage(IDC_DAY, CB_GETCURSEL)), 0,
                                     qx::EVERY_DAY_SCHEDULE - 1);
    takeSchedule();
    rebuildFromStrip();
    schedulePage().refresh();
    m_strip.Invalidate(TRUE);
}

// The strip's parameter planes into the shown schedule; the mode plane stays the grid's.
void qx_schedule_page::writeSchedule() {
    UpdateData(TRUE);
    if (BYTE* s = currentSchedule()) {
        std::array<BYTE, qx::SCHEDULE_SIZE> copy{};
        copyStrip(copy.data());
        // The grid may have changed modes in the record since the strip took its copy, so copying
        // the whole schedule could bring old modes back.
        std::memcpy(s, copy.data(), qx::SCHEDULE_PARAMETER_BYTES);
    }
    UpdateData(FALSE);
}

// Only the strip's values need copying, as the grid has a pointer to the stored schedule; its
// dialog is just refreshed.
void qx_schedule_page::SaveVal() {
    writeSchedule();
    schedulePage().UpdateData(TRUE);
    schedulePage().Invalidate(TRUE);
    schedulePage().UpdateData(FALSE);
}

// The strip's copy from the shown schedule again.
void qx_schedule_page::reload() {
    // Picks up modes that changed in the record since the strip last took its copy.
    if (BYTE* s = currentSchedule()) {
        if (m_kind.alarm)
            m_strip.setAlarmBlock(s);
        else
            m_strip.setScheduleBlock(s);
    }
    m_strip.Invalidate(TRUE);
}

void qx_schedule_page::OnParameterView() {
    schedulePage().ShowWindow(SW_HIDE);
    for (int id : {IDC_STRIP, IDC_LIST, IDC_SET})
        GetDlgItem(id)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_DAY_LABEL)->ShowWindow(m_perDay ? SW_SHOW : SW_HIDE);
    // After LoadVal the index is EVERY_DAY_SCHEDULE exactly when m_perDay is false, so the day box
    // and its label agree.
    GetDlgItem(IDC_DAY)->ShowWindow(m_scheduleIndex == qx::EVERY_DAY_SCHEDULE ? SW_HIDE : SW_SHOW);
}

void qx_schedule_page::OnScheduleView() {
    schedulePage().ShowWindow(SW_SHOW);
    // With the day box hidden, the user cannot change the day while the grid is in view.
    for (int id : {IDC_STRIP, IDC_LIST, IDC_SET, IDC_DAY, IDC_DAY_LABEL})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    if (m_kind.scheduleViewHidesMode)
        GetDlgItem(IDC_MODE)->ShowWindow(SW_HIDE);
}

void qx_schedule_page::OnDayChanged() {
    // Must run while m_scheduleIndex still names the old day. Run after the change, it would write
    // the old day's parameters into the new day's schedule.
    SaveVal();
    const int day = static_cast<int>(SendDlgItemMessage(IDC_DAY, CB_GETCURSEL));
    // A day box without a selection keeps the old day.
    if (day >= 0 && day < qx::EVERY_DAY_SCHEDULE)
        m_scheduleIndex = day;
    takeSchedule();
    schedulePage().refresh();
    rebuildFromStrip();
    m_strip.Invalidate(TRUE);
}

LRESULT qx_schedule_page::OnStripChanged(WPARAM, LPARAM lParam) {
    if (reinterpret_cast<zuRSetupRecordPropertyQX*>(lParam) == &m_strip) {
        rebuildFromStrip();
        UpdateData(FALSE);
    }
    writeSchedule();
    if (m_kind.reloadAfterStrip)
        reload();
    return 0;
}

void qx_schedule_page::OnSet() {
    std::array<BYTE, qx::SCHEDULE_SIZE> edit{};
    copyStrip(edit.data());
    zuRSetupQXRecordSetDlg dialog;
    m_openRecordSet = &dialog;
    // The selection can run backwards: from hour 9 to hour 3 it becomes start 3 and end 9.
    dialog.setStartHour(std::min(m_strip.getSelStart(), m_strip.getSelEnd()));
    dialog.setEndHour(std::max(m_strip.getSelStart(), m_strip.getSelEnd()));
    dialog.setModel(m_model);
    dialog.setBlocks(m_recordBlock, m_cameraBlock, m_record);
    // Either call gives the dialog the local copy, so the strip sees no change before OK.
    if (m_kind.alarm)
        dialog.setCellBuffer(edit.data());
    else
        dialog.setScheduleBuffer(edit.data());
    if (dialog.DoModal() == IDOK) {
        putStrip(edit.data());
        m_strip.Invalidate(TRUE);
        rebuildList(edit.data());
        UpdateData(FALSE);
    }
    m_openRecordSet = nullptr;
    // The edited hours reach the record now.
    writeSchedule();
    // Reloading before the write would replace the edited parameters with the stored ones.
    reload();
}

zuRSetupQXRecordContinuousMotionRecordingDlg::zuRSetupQXRecordContinuousMotionRecordingDlg()
    : qx_schedule_page(IDD_QX_RECORD_MOTION,
                       {MOTION_SCHEDULES, IDC_MOTION_GROUP, 20624, false, true, true, true, false}) {}

zuRSetupQXRecordAlarmRecordingDlg::zuRSetupQXRecordAlarmRecordingDlg()
    : qx_schedule_page(IDD_QX_RECORD_ALARM, {ALARM_SCHEDULES, IDC_ALARM_GROUP, 20440, true, true, true, false, true}) {}

// Works on the same motion schedules as its base class, with its own template id and two of the
// flags turned off.
zuRSetupQXIPRecordContinuousMotionRecordingDlg::zuRSetupQXIPRecordContinuousMotionRecordingDlg()
    : zuRSetupQXRecordContinuousMotionRecordingDlg(
          IDD_QX_IP_RECORD_MOTION, {MOTION_SCHEDULES, IDC_MOTION_GROUP, 20624, false, false, false, true, false}) {}
