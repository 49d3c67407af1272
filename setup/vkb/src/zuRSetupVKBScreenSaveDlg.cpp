/*
 * Edits the screen saver settings of a record: brightness, the on switch, the event monitor and
 * the from and to times. takeValues hands in the record buffers, and record() picks buffer and
 * layout by model, so loading and saving address the same bytes. OnInitDialog fills the lists
 * before loadFromRecord selects in them. The times shown after loading are kept in m_shown, and
 * saveToRecord writes a time only if it differs from them.
 */
#include "vkb/zuRSetupVKBScreenSaveDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_view.h"
#include "vkb/vkb_record.h"

#include <utility>

namespace {

constexpr int COMPANY_WITH_EVENT_MONITOR = 65;
constexpr int TEXT_OFF = 10040;
constexpr int TEXT_ON = 10041;
constexpr DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD picker = WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN;

const ui::dialog_template_registration saver_template{
    PageTemplate(IDD_VKB_SCREEN_SAVER, 300, 120,
                 {{19, WC_BUTTON, group, 0, u"Screen Saver", 7, 7, 286, 100},
                  {15, WC_STATIC, label, 0, u"Auto Brightness", 16, 23, 120, 8},
                  {IDC_SAVER_BRIGHTNESS, WC_COMBOBOX, list, 0, u"", 150, 21, 80, 100},
                  {16, WC_STATIC, label, 0, u"Screen saver", 16, 39, 120, 8},
                  {IDC_SAVER_ON, WC_COMBOBOX, list, 0, u"", 150, 37, 80, 60},
                  {17, WC_STATIC, label, 0, u"From", 16, 55, 120, 8},
                  {IDC_SAVER_FROM, DATETIMEPICK_CLASS, picker, 0, u"", 150, 53, 80, 13},
                  {18, WC_STATIC, label, 0, u"To", 16, 71, 120, 8},
                  {IDC_SAVER_TO, DATETIMEPICK_CLASS, picker, 0, u"", 150, 69, 80, 13},
                  {IDC_SAVER_EVENT_LABEL, WC_STATIC, label, 0, u"Event Monitor", 16, 87, 120, 8},
                  {IDC_SAVER_EVENT_MONITOR, WC_COMBOBOX, list, 0, u"", 150, 85, 80, 60}})};

// The pickers take a whole date, so a fixed valid day carries the hour and minute. Only the low 16
// bits of each record value survive: 65537 becomes 1.
SYSTEMTIME time_of(std::uint32_t hour, std::uint32_t minute) {
    SYSTEMTIME t{};
    t.wYear = 2000;
    t.wMonth = 1;
    t.wDay = 1;
    t.wHour = static_cast<WORD>(hour & 0xFFFF);
    t.wMinute = static_cast<WORD>(minute & 0xFFFF);
    return t;
}

// The date is left out because only hour and minute belong to the record.
bool same_time(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wHour == b.wHour && a.wMinute == b.wMinute;
}

} // namespace

zuRSetupVKBScreenSaveDlg::zuRSetupVKBScreenSaveDlg() : family_page_dialog(IDD_VKB_SCREEN_SAVER) {}

void zuRSetupVKBScreenSaveDlg::takeValues(const page_values& values) {
    takeSettings(values);
    setRecord16(values.record);
    setRecord8(values.record8);
}

// Models 7 and 8 give VKB8 with m_record8, 5 and 9 give VKB16 with m_record16. For other models
// both results are null, so callers test the pointer before they touch the layout.
BYTE* zuRSetupVKBScreenSaveDlg::record(const vkb_layout*& layout) const {
    if (m_model == 7 || m_model == 8) {
        layout = &VKB8;
        return m_record8;
    }
    if (m_model == 5 || m_model == 9) {
        layout = &VKB16;
        return m_record16;
    }
    layout = nullptr;
    return nullptr;
}

// CDialog::OnInitDialog runs this exchange, so both pickers are attached before SetFormat and
// SetTime use them.
void zuRSetupVKBScreenSaveDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_SAVER_FROM, m_from);
    DDX_Control(pDX, IDC_SAVER_TO, m_to);
}

BOOL zuRSetupVKBScreenSaveDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    const std::pair<int, int> texts[] = {{19, 20045}, {15, 20046}, {16, 20045},
                                         {17, 10030}, {18, 10031}, {IDC_SAVER_EVENT_LABEL, 20700}};
    for (const auto& [id, text] : texts)
        SetDlgItemText(id, app.GetText(text));
    // The position in this list is the value of the record byte: Off is 0 and text 20112 is 6.
    // Reordering the texts would change what stored records mean.
    std::vector<CString> brightness;
    for (int text : {TEXT_OFF, 20079, 20080, 20081, 20082, 20083, 20112})
        brightness.push_back(app.GetText(text));
    FillComboFromStrings(this, IDC_SAVER_BRIGHTNESS, brightness);
    FillComboFromStrings(this, IDC_SAVER_ON, {app.GetText(TEXT_OFF), app.GetText(TEXT_ON)});
    FillComboFromStrings(this, IDC_SAVER_EVENT_MONITOR, {app.GetText(TEXT_OFF), app.GetText(TEXT_ON)});
    // For other companies the event monitor list is only hidden; it is still filled, loaded and
    // included in the save.
    const int shown = app.companyCode == COMPANY_WITH_EVENT_MONITOR ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDC_SAVER_EVENT_LABEL)->ShowWindow(shown);
    GetDlgItem(IDC_SAVER_EVENT_MONITOR)->ShowWindow(shown);
    m_from.SetFormat(u"HH:mm");
    m_to.SetFormat(u"HH:mm");
    loadFromRecord();
    return TRUE;
}

void zuRSetupVKBScreenSaveDlg::loadFromRecord() {
    const vkb_layout* l = nullptr;
    BYTE* data = record(l);
    if (data == nullptr || m_hWnd == nullptr)
        return;
    const setup::record_view view(data, l->size);
    // A byte past the end of the list, such as 9 among seven entries, leaves the list without a
    // selection.
    SendDlgItemMessage(IDC_SAVER_BRIGHTNESS, CB_SETCURSEL, view.u8(l->autoBrightness.offset));
    SendDlgItemMessage(IDC_SAVER_ON, CB_SETCURSEL, view.u8(l->screenSaverOn.offset));
    SendDlgItemMessage(IDC_SAVER_EVENT_MONITOR, CB_SETCURSEL, view.u8(l->eventMonitor.offset));
    const SYSTEMTIME from = time_of(view.le32(l->fromHour.offset), view.le32(l->fromMinute.offset));
    const SYSTEMTIME to = time_of(view.le32(l->toHour.offset), view.le32(l->toMinute.offset));
    m_from.SetTime(&from);
    m_to.SetTime(&to);
    // Read back from the pickers instead of copied from the record: a picker refuses an impossible
    // time such as 25:00 and keeps its own, which must not count as a change on saving.
    saver_times shown;
    m_from.GetTime(&shown.from);
    m_to.GetTime(&shown.to);
    m_shown.take(shown);
}

void zuRSetupVKBScreenSaveDlg::saveToRecord() {
    const vkb_layout* l = nullptr;
    BYTE* data = record(l);
    if (data == nullptr || m_hWnd == nullptr)
        return;
    setup::record_view view(data, l->size);
    StoreComboSelection(this, IDC_SAVER_BRIGHTNESS, view, l->autoBrightness.offset);
    StoreComboSelection(this, IDC_SAVER_ON, view, l->screenSaverOn.offset);
    StoreComboSelection(this, IDC_SAVER_EVENT_MONITOR, view, l->eventMonitor.offset);
    m_shown.save([&](const saver_times& was) {
        saver_times now = was;
        SYSTEMTIME from{}, to{};
        // An untouched time keeps its record bytes. If 22:00 was shown and the picker now says
        // 22:30, hour and minute are both written, as 22 and 30, and the returned times include
        // the new one.
        if (m_from.GetTime(&from) == GDT_VALID && !same_time(from, was.from)) {
            view.set_le32(l->fromHour.offset, from.wHour);
            view.set_le32(l->fromMinute.offset, from.wMinute);
            now.from = from;
        }
        if (m_to.GetTime(&to) == GDT_VALID && !same_time(to, was.to)) {
            view.set_le32(l->toHour.offset, to.wHour);
            view.set_le32(l->toMinute.offset, to.wMinute);
            now.to = to;
        }
        return now;
    });
}
