/*
 * Modal dialogs shown while the viewer links up with its recorders: a status table, a wait during
 * one retry, a countdown before a new attempt, a recorder picker and a busy box. The templates
 * leave most wording blank, and OnInitDialog fills it in from the language table. Apart from the
 * picker, the dialogs start a timer there and decide in OnTimer when to end. OnInitDialog already
 * reads the main link, timing and company code, so these have to be set before DoModal, whose IDOK
 * or IDCANCEL is the outcome.
 */
#include "dialogs_connection/connection_dialogs.h"

#include "dialogs_logs/resizable_list_dialog.h"

#include "lang/text_format.h"
#include "ui/commctrl.h"
#include "ui/window.h"
#include "viewer_settings/module_settings.h"

namespace {

// The tests find these controls by number. An id need be unique only inside one dialog:
// IDC_MESSAGE_TEXT serves both the retry and the countdown template.
enum : int {
    IDC_STATUS_LIST = 275,
    IDC_STATUS_GROUP = 425,
    IDC_STATUS_CANCEL = 253,
    IDC_MESSAGE_TEXT = 278,
    IDC_DVR_LIST = 235,
    IDC_WAIT_TEXT = 262,
};

constexpr DWORD modal_style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD tab = WS_VISIBLE | WS_TABSTOP;
// What the recovery countdown's buttons do.
constexpr lang::text_id text_recovery_buttons = 30221;

const ui::dialog_template_registration status_template{
    {IDD_CONNECTION_STATUS,
     modal_style,
     0,
     0,
     0,
     468,
     150,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_STATUS_GROUP, WC_BUTTON, WS_VISIBLE | BS_GROUPBOX, 0, u"", 7, 4, 454, 118},
         {IDC_STATUS_LIST, WC_LISTVIEW, tab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER, 0,
          u"", 14, 16, 440, 100},
         {IDC_STATUS_CANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 411, 128, 50, 14},
         {IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 357, 128, 50, 14},
     }}};

const ui::dialog_template_registration retry_template{
    {IDD_RETRY_TO_CONNECT,
     modal_style,
     0,
     0,
     0,
     220,
     44,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_MESSAGE_TEXT, WC_STATIC, WS_VISIBLE | SS_CENTER, 0, u"", 7, 10, 206, 24},
     }}};

const ui::dialog_template_registration reconnection_template{
    {IDD_RECONNECTION,
     modal_style,
     0,
     0,
     0,
     220,
     80,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_MESSAGE_TEXT, WC_STATIC, WS_VISIBLE | SS_CENTER, 0, u"", 7, 8, 206, 42},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 56, 58, 50, 14},
         {IDCANCEL, WC_BUTTON, tab | BS_PUSHBUTTON, 0, u"", 114, 58, 50, 14},
     }}};

const ui::dialog_template_registration select_template{
    {IDD_SELECT_DVR,
     modal_style,
     0,
     0,
     0,
     170,
     130,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_DVR_LIST, WC_LISTVIEW, tab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, u"",
          7, 7, 156, 96},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 113, 109, 50, 14},
     }}};

const ui::dialog_template_registration message_template{
    {IDD_MESSAGE,
     modal_style,
     0,
     0,
     0,
     200,
     58,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_WAIT_TEXT, WC_STATIC, WS_VISIBLE | SS_CENTER, 0, u"", 7, 10, 186, 20},
         {IDOK, WC_BUTTON, tab | BS_DEFPUSHBUTTON, 0, u"", 75, 37, 50, 14},
     }}};

std::u16string text_of(lang::text_id id) {
    return viewer::language_text(id);
}

// Equal texts, compared in a time that does not depend on where they differ.
bool same_secret(std::u16string_view a, std::u16string_view b) {
    // The length difference goes in first, because the loop pads the shorter text with zeros and
    // would otherwise take a text and the same text with a trailing zero character for equal.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = i < a.size() ? a[i] : 0;
        const char16_t y = i < b.size() ? b[i] : 0;
        // Differences are gathered with OR, and once a bit is set nothing clears it. 'a' against
        // 'b' gives 0x61 ^ 0x62 = 3, and the loop still runs on to the longer length.
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

// Writing column 0 inserts a new row, so it must happen once per row, in rising row order and
// before the row's other columns. A second write to column 0 would push existing rows down instead
// of changing the text.
void set_cell(HWND list, int row, int column, const std::u16string& text) {
    if (column == 0)
        list_view::insert_row(list, row, text);
    else
        list_view::set_text(list, row, column, text);
}

int client_width(HWND h) {
    RECT rc{};
    GetClientRect(h, &rc);
    return rc.right - rc.left;
}

} // namespace

// --- Connection state ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuconnection_status_dlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_STATUS_CANCEL, &zuconnection_status_dlg::OnButton)
END_MESSAGE_MAP()

zuconnection_status_dlg::zuconnection_status_dlg(CWnd* pParent) : CDialog(IDD_CONNECTION_STATUS, pParent) {}

// Builds the table with one row per slot, used or not, so that a row number is also the slot
// number; OnTimer writes its cells on that footing. The state and description columns stay blank
// until the first poll.
BOOL zuconnection_status_dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20486).c_str());
    SetDlgItemText(IDC_STATUS_GROUP, text_of(10177).c_str());
    SetDlgItemText(IDC_STATUS_CANCEL, text_of(m_companyCode == 65 ? 10002 : 10003).c_str());
    SetDlgItemText(IDCANCEL, text_of(10002).c_str());

    HWND list = ::GetDlgItem(m_hWnd, IDC_STATUS_LIST);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // The border takes its share so that the four columns fill the list without a scroll bar. The
    // name holds a recorder's name with its address ("Simulated recorder[192.168.100.200]") and the
    // description the longest error ("The DVR firmware is not supported by Durvel."); a user id and
    // a state are short.
    const int width = client_width(list) - 4;
    // The shares add up to 100 and the integer division rounds down, so the columns never exceed
    // the width. With 655 pixels they get 222, 65, 91 and 275, which is 653.
    const int percent[] = {34, 10, 14, 42};
    const lang::text_id titles[] = {10035, 10046, 10123, 20155};
    for (int i = 0; i < 4; ++i)
        list_view::add_column(list, i, text_of(titles[i]), width * percent[i] / 100, LVCFMT_CENTER);
    for (int i = 4; i < 8; ++i)
        list_view::add_column(list, i, u"", 0, LVCFMT_CENTER);

    for (int slot = 0; slot < viewer_main_link::slot_count; ++slot) {
        m_ready[slot] = false;
        m_finished[slot] = false;
        dvr_connection* agent = m_main ? &m_main->agent(slot) : nullptr;
        if (agent && agent->inUse()) {
            const _DVR_INFO& info = agent->dvrInfo();
            // Company code 49 shows the name alone; the others add the host in brackets.
            set_cell(list, slot, 0,
                     m_companyCode == 49 ? lang::format_text(u"%s", {info.name})
                                         : lang::format_text(u"%s[%s]", {info.name, info.host}));
            set_cell(list, slot, 1, info.user_id);
        } else {
            set_cell(list, slot, 0, text_of(10140));
        }
    }
    GetDlgItem(IDC_STATUS_CANCEL)->EnableWindow(TRUE);
    SetTimer(POLL_TIMER, m_timing.status_poll_ms);
    CenterWindow();
    if (m_companyCode == 65)
        GetDlgItem(IDC_STATUS_GROUP)->ShowWindow(SW_HIDE);
    m_counted = 0;
    m_closing = false;
    // With code 71 both buttons start disabled and a poll decides which one opens. The count of
    // slots in use and not idle is taken here once; a connection that starts later does not raise
    // it.
    if (m_companyCode == 71) {
        GetDlgItem(IDC_STATUS_CANCEL)->EnableWindow(FALSE);
        GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
        for (int slot = 0; m_main && slot < viewer_main_link::slot_count; ++slot)
            if (m_main->agent(slot).inUse() && m_main->agent(slot).state() != dvr_connection::STATE_IDLE)
                ++m_counted;
    } else {
        // Hiding the button also turns Esc off, since OnCancel acts only when IDCANCEL is visible
        // and enabled.
        GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Codes that are not listed, such as 1040, get the general text 20252. Company code 30 has its own
// wording for 1002 and for one case of 1006.
std::u16string zuconnection_status_dlg::errorText(const dvr_connection& slot) const {
    switch (slot.getLastError()) {
        case 0:
            return {};
        case 1002:
            return m_companyCode == 30 ? u"DVR 네트워크 설정오류" : text_of(30017);
        // The recorder libraries' codes: 1004 an unknown user, 1005 a wrong password (an H.264
        // recorder's refused login too), 1006 an account the recorder refuses.
        case 1004:
        case 1005:
            return text_of(20248);
        // The password hint needs a configured factory password and a match of both user and
        // password. The emptiness test keeps a blank login from matching when no factory account
        // was set.
        case 1006: {
            const _DVR_INFO& info = slot.dvrInfo();
            if (m_companyCode == 30 && !m_factoryPassword.empty() &&
                same_secret(info.user_id, m_factoryUser) && same_secret(info.password, m_factoryPassword))
                return u"초기 DVR 비밀번호 변경요망";
            return text_of(20247);
        }
        case 1007:
        case 1008:
            return text_of(20249);
        case 1009:
            return text_of(20250);
        case 1033:
            return text_of(30075);
        default:
            return text_of(20252);
    }
}

// Two timers arrive here. The poll timer refreshes the rows and may arm the close timer, which
// ends the dialog after a delay during which the final states stay on screen.
void zuconnection_status_dlg::OnTimer(UINT_PTR id) {
    if (id == CLOSE_TIMER) {
        // A close tick counts only once a poll has found every slot ready; one that comes earlier
        // is dropped.
        if (!m_closing)
            return;
        KillTimer(CLOSE_TIMER);
        EndDialog(IDOK);
        return;
    }
    if (id != POLL_TIMER || !m_main)
        return;
    HWND list = ::GetDlgItem(m_hWnd, IDC_STATUS_LIST);
    bool all_ready = true;
    for (int slot = 0; slot < viewer_main_link::slot_count; ++slot) {
        dvr_connection& agent = m_main->agent(slot);
        if (!agent.inUse()) {
            // An unused slot must count as ready, or automatic closing could not happen unless all
            // slots were taken.
            m_ready[slot] = true;
            continue;
        }
        switch (agent.state()) {
            // Idle means no attempt is running: finished, which is what code 71 waits for, but not
            // marked ready, so a slot that failed keeps an auto-closing dialog open.
            case dvr_connection::STATE_IDLE:
                set_cell(list, slot, 2, text_of(10128));
                m_finished[slot] = true;
                break;
            case dvr_connection::STATE_CONNECTING:
                set_cell(list, slot, 2, text_of(10127));
                m_finished[slot] = false;
                break;
            case dvr_connection::STATE_CONNECTED:
                set_cell(list, slot, 2, text_of(10126));
                // This mark stays for the life of the dialog; no later state clears m_ready.
                m_ready[slot] = true;
                m_finished[slot] = true;
                break;
            case dvr_connection::STATE_RETRYING:
                set_cell(list, slot, 2, text_of(10129));
                break;
            default:
                break;
        }
        set_cell(list, slot, 3, errorText(agent));
        all_ready = all_ready && m_ready[slot];
    }
    // Stopping the poll first means the close timer is armed once and the rows no longer change
    // during the delay. If no slot is in use, all_ready holds at the first poll.
    if (m_autoClose && all_ready) {
        KillTimer(POLL_TIMER);
        m_closing = true;
        SetTimer(CLOSE_TIMER, m_timing.status_close_delay_ms);
        return;
    }
    if (m_companyCode == 71) {
        if (m_counted >= 1 && m_counted <= 4) {
            bool settled = true;
            for (int slot = 0; slot < m_counted; ++slot)
                settled = settled && m_finished[slot];
            GetDlgItem(IDCANCEL)->EnableWindow(settled ? TRUE : FALSE);
            GetDlgItem(IDC_STATUS_CANCEL)->EnableWindow(settled ? FALSE : TRUE);
        }
    } else {
        GetDlgItem(IDC_STATUS_CANCEL)->EnableWindow(TRUE);
    }
}

void zuconnection_status_dlg::OnButton() {
    EndDialog(IDOK);
}

void zuconnection_status_dlg::OnCancel() {
    // The IDCANCEL button is the OK of edition 71; both buttons end the dialog with OK. Esc with
    // the button hidden or disabled does nothing.
    CWnd* ok = GetDlgItem(IDCANCEL);
    if (ok && ok->IsWindowVisible() && ok->IsWindowEnabled())
        EndDialog(IDOK);
}

// Runs however the dialog ended, so a timer still running does not outlive the window. KillTimer
// for one that is not running merely returns FALSE.
void zuconnection_status_dlg::OnDestroy() {
    KillTimer(POLL_TIMER);
    KillTimer(CLOSE_TIMER);
}

// --- Retry wait ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuRetryToConnectDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

zuRetryToConnectDlg::zuRetryToConnectDlg(dvr_connection* agent, int slot, const CString& text, CWnd* pParent)
    : CDialog(IDD_RETRY_TO_CONNECT, pParent), m_agent(agent), m_slot(slot), m_text(text) {}

BOOL zuRetryToConnectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The program's Exit ends the wait (the recorder given up); nothing else a person does.
    ui::take_leave_requests(m_hWnd);
    SetWindowText(text_of(20481).c_str());
    SetDlgItemText(IDC_MESSAGE_TEXT, lang::format_text(text_of(20254), {m_text.str()}).c_str());
    m_since = m_clock();
    SetTimer(POLL_TIMER, m_timing.retry_poll_ms);
    return TRUE;
}

// Connected ends the wait with IDOK and idle, where no attempt is running any more, with IDCANCEL.
// Other states only let time run on toward the limit, which is counted from the opening.
void zuRetryToConnectDlg::OnTimer(UINT_PTR id) {
    if (id != POLL_TIMER || !m_agent)
        return;
    const int state = m_agent->state();
    if (state == dvr_connection::STATE_CONNECTED || state == dvr_connection::STATE_IDLE) {
        KillTimer(POLL_TIMER);
        EndDialog(state == dvr_connection::STATE_CONNECTED ? IDOK : IDCANCEL);
        return;
    }
    // The state is examined first, so a link that comes up on the very tick that reaches the limit
    // still returns IDOK.
    if (m_clock() - m_since >= m_timing.retry_limit) {
        KillTimer(POLL_TIMER);
        EndDialog(IDCANCEL);
    }
}

// Esc and the close box come here too and are ignored unless ui::leave_kept() returns true. The
// caller then sees the same IDCANCEL as after a failed attempt.
void zuRetryToConnectDlg::OnCancel() {
    if (ui::leave_kept())
        EndDialog(IDCANCEL);
}

void zuRetryToConnectDlg::OnDestroy() {
    KillTimer(POLL_TIMER);
}

// --- Recovery countdown --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuReconnectionDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

zuReconnectionDlg::zuReconnectionDlg(int slot, const CString& text, CWnd* pParent)
    : CDialog(IDD_RECONNECTION, pParent), m_slot(slot), m_text(text) {}

BOOL zuReconnectionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The program's Exit ends the countdown as its Cancel does.
    ui::take_leave_requests(m_hWnd);
    SetWindowText(text_of(20496).c_str());
    SetDlgItemText(IDOK, text_of(10002).c_str());
    SetDlgItemText(IDCANCEL, text_of(10003).c_str());
    m_count = m_timing.countdown_seconds;
    showCount();
    SetTimer(TICK_TIMER, m_timing.countdown_tick_ms);
    return TRUE;
}

void zuReconnectionDlg::showCount() {
    // What the buttons do is said under the countdown: OK tries now, Cancel gives the recorder up.
    SetDlgItemText(IDC_MESSAGE_TEXT, (m_text.str() + u"\n" + lang::format_text(text_of(30046), {m_count}) +
                                      u"\n" + text_of(text_recovery_buttons))
                                         .c_str());
}

void zuReconnectionDlg::OnTimer(UINT_PTR id) {
    if (id != TICK_TIMER)
        return;
    // Zero is tested before counting down, so 0 stays visible for one tick. Starting at 60, ticks
    // 1 to 60 show 59 down to 0 and tick 61 closes. Running out gives IDOK, the same result as
    // pressing OK.
    if (m_count <= 0) {
        KillTimer(TICK_TIMER);
        EndDialog(IDOK);
        return;
    }
    --m_count;
    showCount();
}

void zuReconnectionDlg::OnDestroy() {
    KillTimer(TICK_TIMER);
}

// --- Recorder choice -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuSelectDvrDlg, CDialog)
ON_NOTIFY(NM_CLICK, IDC_DVR_LIST, &zuSelectDvrDlg::OnListClick)
END_MESSAGE_MAP()

zuSelectDvrDlg::zuSelectDvrDlg(CWnd* pParent) : CDialog(IDD_SELECT_DVR, pParent) {
    for (int& slot : m_rowSlot)
        slot = -1;
}

// Lists just the recorders connected at the moment of opening, so row and slot numbers drift apart
// and m_rowSlot links them. With slots 0 and 2 connected, row 0 maps to 0 and row 1 to 2.
BOOL zuSelectDvrDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20497).c_str());
    if (m_group)
        SetWindowText(lang::format_text(text_of(20401), {m_group->name}).c_str());
    SetDlgItemText(IDOK, text_of(10162).c_str());
    HWND list = ::GetDlgItem(m_hWnd, IDC_DVR_LIST);
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list_view::add_column(list, 0, text_of(20302), client_width(list) - 4, LVCFMT_LEFT);
    m_selection = -1;
    for (int& slot : m_rowSlot)
        slot = -1;
    int row = 0;
    for (int slot = 0; m_main && slot < viewer_main_link::slot_count; ++slot) {
        dvr_connection& agent = m_main->agent(slot);
        if (!agent.isConnected())
            continue;
        set_cell(list, row, 0, agent.dvrInfo().name);
        m_rowSlot[row++] = slot;
    }
    return TRUE;
}

void zuSelectDvrDlg::OnListClick(NMHDR* nm, LRESULT*) {
    const int row = reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem;
    // A click below the rows reports item -1, and the range test has to come before the array is
    // read. Such a click leaves the previous choice in place.
    if (row >= 0 && row < viewer_main_link::slot_count && m_rowSlot[row] >= 0)
        m_selection = m_rowSlot[row];
}

// Keeps IDOK from being returned without a choice, so a caller that gets IDOK finds a slot number
// of 0 or more in the selection.
void zuSelectDvrDlg::OnOK() {
    if (m_selection < 0) {
        MessageBox(text_of(30067).c_str(), text_of(lang::warning_caption_id).c_str(), MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}

// --- Wait box ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMessageDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMessageDlg::CMessageDlg(CWnd* pParent) : CDialog(IDD_MESSAGE, pParent) {}

BOOL CMessageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(42000).c_str());
    SetDlgItemText(IDOK, u"Ok");
    SetDlgItemText(IDC_WAIT_TEXT, m_text);
    SetTimer(POLL_TIMER, m_timing.wait_poll_ms);
    return TRUE;
}

// The box gets no notice from the work it waits for; it asks the main link at each poll and closes
// at the first one that finds no answers outstanding, or no main link.
void CMessageDlg::OnTimer(UINT_PTR id) {
    if (id != POLL_TIMER)
        return;
    if (!m_main || !m_main->awaits_answers()) {
        KillTimer(POLL_TIMER);
        EndDialog(IDOK);
    }
}
