#include "maindlg/standins.h"

#include "maindlg/zumain_dlg.h"

#include "settings/module_settings.h"
#include "ui/dialog.h"

namespace maindlg {

namespace {

constexpr DWORD modal_style = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD label = WS_VISIBLE | SS_LEFT;
constexpr DWORD button = WS_VISIBLE | WS_TABSTOP;
constexpr UINT_PTR poll_timer = 1;
constexpr UINT_PTR close_timer = 2;

std::vector<ui::dialog_item> status_items() {
    std::vector<ui::dialog_item> items;
    for (int i = 0; i < agent_count; ++i)
        items.push_back(
            {IDC_STATUS_ROW + i, WC_STATIC, label, 0, u"", 7, static_cast<short>(7 + 12 * i), 226, 9});
    items.push_back({IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"", 125, 106, 50, 14});
    items.push_back({IDCANCEL, WC_BUTTON, button | BS_PUSHBUTTON, 0, u"", 183, 106, 50, 14});
    return items;
}

const ui::dialog_template_registration status_template{
    {IDD_CONNECTION_STATUS, modal_style, 0, 0, 0, 240, 127, u"", u"MS Shell Dlg", 8, status_items()}};

const ui::dialog_template_registration select_template{
    {IDD_SELECT_DVR,
     modal_style,
     0,
     0,
     0,
     186,
     66,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_MESSAGE_TEXT, WC_STATIC, label, 0, u"", 7, 7, 172, 9},
         {IDC_SELECT_LIST, WC_COMBOBOX, button | CBS_DROPDOWNLIST | WS_VSCROLL, 0, u"", 7, 21, 172, 80},
         {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"", 75, 45, 50, 14},
         {IDCANCEL, WC_BUTTON, button | BS_PUSHBUTTON, 0, u"", 129, 45, 50, 14},
     }}};

const ui::dialog_template_registration message_template{
    {IDD_MESSAGE,
     DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION,
     0,
     0,
     0,
     160,
     36,
     u"",
     u"MS Shell Dlg",
     8,
     {
         {IDC_MESSAGE_TEXT, WC_STATIC, WS_VISIBLE | SS_CENTER, 0, u"", 7, 14, 146, 9},
     }}};

CString text_of(lang::text_id id) {
    return CString(viewer::language_text(id));
}

// The state texts of the connection-state rows.
lang::text_id state_text(int state) {
    switch (state) {
        case zuDVRAgent::STATE_IDLE:
            return 10128;
        case zuDVRAgent::STATE_CONNECTING:
            return 10127;
        case zuDVRAgent::STATE_CONNECTED:
            return 10126;
        default:
            return 10129;
    }
}

std::u16string number_text(int n) {
    std::u16string out;
    for (char c : std::to_string(n))
        out += static_cast<char16_t>(c);
    return out;
}

setup_library_state g_setup;

} // namespace

// --- Connection state ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuconnection_status_dlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

zuconnection_status_dlg::zuconnection_status_dlg() : CDialog(IDD_CONNECTION_STATUS, nullptr) {}

BOOL zuconnection_status_dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20486));
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->SetWindowText(text_of(10002));
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText(text_of(10003));
    refresh();
    SetTimer(poll_timer, 100);
    return TRUE;
}

bool zuconnection_status_dlg::refresh() {
    if (!m_main)
        return true;
    bool done = true;
    for (int i = 0; i < agent_count; ++i) {
        zuDVRAgent& a = m_main->agent(i);
        std::u16string row;
        if (m_main->agent_in_use(i)) {
            const int state = a.state();
            row = a.dvrInfo().name + u" (" + a.dvrInfo().host + u"): " +
                  viewer::language_text(state_text(state));
            if (state == zuDVRAgent::STATE_IDLE && a.getLastError() != 0)
                row += u" [" + number_text(a.getLastError()) + u"]";
            if (state != zuDVRAgent::STATE_CONNECTED)
                done = false;
        }
        SetDlgItemText(IDC_STATUS_ROW + i, CString(row));
    }
    return done;
}

void zuconnection_status_dlg::OnTimer(UINT_PTR id) {
    if (id == poll_timer) {
        if (refresh() && m_selfClosing && !m_closing) {
            // A short pause, so the last row is seen before the dialog goes.
            m_closing = true;
            KillTimer(poll_timer);
            SetTimer(close_timer, 100);
        }
    } else if (id == close_timer) {
        KillTimer(close_timer);
        EndDialog(IDOK);
    }
}

// --- Recorder choice -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(zuSelectDvrDlg, CDialog)
END_MESSAGE_MAP()

zuSelectDvrDlg::zuSelectDvrDlg() : CDialog(IDD_SELECT_DVR, nullptr) {}

BOOL zuSelectDvrDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(20497));
    std::u16string label = viewer::language_text(20401);
    if (m_group)
        label += u" " + m_group->name;
    SetDlgItemText(IDC_MESSAGE_TEXT, CString(label));
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->SetWindowText(text_of(10162));
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText(text_of(10003));
    int row = 0;
    for (int i = 0; m_main && i < agent_count; ++i) {
        zuDVRAgent& a = m_main->agent(i);
        if (!a.isConnected())
            continue;
        SendDlgItemMessage(IDC_SELECT_LIST, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(CString(a.dvrInfo().name).GetString()));
        m_rows[row++] = i;
    }
    return TRUE;
}

void zuSelectDvrDlg::OnOK() {
    const auto row = static_cast<int>(SendDlgItemMessage(IDC_SELECT_LIST, CB_GETCURSEL, 0, 0));
    if (row < 0 || row >= agent_count)
        return; // nothing chosen yet
    m_selection = m_rows[row];
    EndDialog(IDOK);
}

// --- Busy box --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMessageDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMessageDlg::CMessageDlg() : CDialog(IDD_MESSAGE, nullptr) {}

BOOL CMessageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(text_of(42000));
    SetDlgItemText(IDC_MESSAGE_TEXT, CString(m_text));
    SetTimer(poll_timer, 100);
    return TRUE;
}

void CMessageDlg::OnTimer(UINT_PTR id) {
    if (id == poll_timer && (!m_busy || !m_busy->load())) {
        KillTimer(poll_timer);
        EndDialog(IDOK);
    }
}

// --- Setup library ---------------------------------------------------------------------------------

int stpOpen(const std::string&, WORD company, WORD language, HWND window) {
    ++g_setup.opens;
    g_setup.window = window;
    g_setup.company = company;
    g_setup.language = language;
    return 1;
}

void stpClose() {
    ++g_setup.closes;
    g_setup.window = nullptr;
}

const setup_library_state& setup_library() {
    return g_setup;
}

} // namespace maindlg
