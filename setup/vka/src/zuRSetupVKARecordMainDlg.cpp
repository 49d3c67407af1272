/*
 * Runs the tabbed record setup dialog and passes its settings to the page shown under each tab.
 * The setters only keep values, so they must be called before the dialog opens: OnInitDialog
 * creates the pages and createPage hands them those values. All pages exist from then on as
 * children of the tab control, and a tab change hides them and shows one. The record block stays
 * with the caller and is reached through a pointer, which the pages share.
 */
#include "vka/zuRSetupVKARecordMainDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "ui/commctrl.h"

namespace {

using dialog = zuRSetupVKARecordMainDlg;

constexpr std::size_t MODE = setup::block_named(vka::record_layout, "record.mode").offset;
// Text numbers in tab order: entry t names the tab whose page page(t) returns, so both must change
// together.
constexpr int TAB_TEXTS[dialog::tabs] = {20132, 20133, 20134, 20010};
// Where a page sits inside the tab control: below the tab row, inside its frame.
constexpr int PAGE_LEFT = 1, PAGE_TOP = 21, PAGE_SHRINK_X = 4, PAGE_SHRINK_Y = 24;

constexpr DWORD visible = WS_CHILD | WS_VISIBLE;

const ui::dialog_template_registration record_template{
    {IDD_VKA_RECORD_MAIN,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     520,
     350,
     u"Record Setup",
     u"Microsoft Sans Serif",
     8,
     {
         {dialog::IDC_TABS, WC_TABCONTROL, visible | WS_TABSTOP, 0, u"", 4, 4, 512, 322},
         {IDOK, WC_BUTTON, visible | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, u"OK", 408, 331, 50, 14},
         {IDCANCEL, WC_BUTTON, visible | WS_TABSTOP, 0, u"Cancel", 464, 331, 50, 14},
     }}};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKARecordMainDlg, CDialog)
ON_NOTIFY(TCN_SELCHANGE, zuRSetupVKARecordMainDlg::IDC_TABS, &zuRSetupVKARecordMainDlg::OnTabChange)
ON_WM_CLOSE()
END_MESSAGE_MAP()

zuRSetupVKARecordMainDlg::zuRSetupVKARecordMainDlg() : CDialog(IDD_VKA_RECORD_MAIN) {}

zuRSetupVKARecordMainDlg::~zuRSetupVKARecordMainDlg() = default;

void zuRSetupVKARecordMainDlg::setNotifyWindow(HWND notifyWindow) {
    m_notifyWnd = notifyWindow;
}

void zuRSetupVKARecordMainDlg::setPictureSource(INT_PTR pictureSource) {
    m_pictureSource = pictureSource;
}

// The text is kept for the pages, while the level taken from it decides in refused() which tabs
// may be opened.
void zuRSetupVKARecordMainDlg::setFirmwareVersion(const char* text) {
    m_firmwareType = TakeFirmwareText(text, m_firmwareText).f7Level;
}

// Byte 0 of this block is the byte at RECORD_BLOCK_OFFSET in the record layout. The pointer is
// kept, so the block must outlive the dialog.
void zuRSetupVKARecordMainDlg::setRecord(BYTE* recordBlock) {
    m_recordBlock = recordBlock;
}

void zuRSetupVKARecordMainDlg::setModel(int model) {
    m_model = model;
}

void zuRSetupVKARecordMainDlg::setVersion(int version) {
    m_version = version;
}

vka_page* zuRSetupVKARecordMainDlg::page(int tab) const {
    switch (tab) {
        case tab_mode:
            return const_cast<zuRSetupVKARecordSub1Dlg*>(&m_mode);
        case tab_normal:
            return const_cast<zuRSetupVKARecordSub2Dlg*>(&m_normal);
        case tab_intensive:
            return const_cast<zuRSetupVKARecordSub3Dlg*>(&m_intensive);
        case tab_panic:
            return const_cast<zuRSetupVKARecordSub5Dlg*>(&m_panic);
        default:
            return nullptr;
    }
}

void zuRSetupVKARecordMainDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_TABS, m_tabs);
}

BOOL zuRSetupVKARecordMainDlg::OnInitDialog() {
    // The base call comes first because it runs DoDataExchange, which binds m_tabs before tabs are
    // inserted.
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(20201));
    SetDlgItemText(IDOK, app.GetText(10002));
    SetDlgItemText(IDCANCEL, app.GetText(10003));
    for (int t = 0; t < tabs; ++t)
        m_tabs.InsertItem(t, app.GetText(TAB_TEXTS[t]));
    for (int t = 0; t < tabs; ++t)
        if (vka_page* p = page(t))
            createPage(*p);
    for (int t = 0; t < tabs; ++t)
        if (vka_page* p = page(t))
            p->ShowWindow(t == tab_mode ? SW_SHOW : SW_HIDE);
    // SetCurSel sends no TCN_SELCHANGE, so the first page is shown by hand above and m_currentTab
    // is set here.
    m_tabs.SetCurSel(tab_mode);
    m_currentTab = tab_mode;
    return TRUE;
}

void zuRSetupVKARecordMainDlg::createPage(vka_page& p) {
    // The pages reach the block through the record's own offsets.
    p.setModel(m_model);
    // Moving the pointer back lets a page use layout offsets directly: base[MODE] is
    // m_recordBlock[MODE - RECORD_BLOCK_OFFSET]. Only offsets from RECORD_BLOCK_OFFSET on land in
    // the block.
    p.setRecord(m_recordBlock != nullptr ? m_recordBlock - vka::RECORD_BLOCK_OFFSET : nullptr);
    p.setFirmwareVersion(m_firmwareText);
    // Create sends the page its init message before it returns, so model, record and firmware must
    // be set by now.
    p.Create(p.m_nIDTemplate, &m_tabs);
    p.setFrameWindow(m_hWnd);
    CRect client;
    m_tabs.GetClientRect(&client);
    // A client area of 400 by 300 gives a page of 396 by 276.
    p.MoveWindow(PAGE_LEFT, PAGE_TOP, client.Width() - PAGE_SHRINK_X, client.Height() - PAGE_SHRINK_Y, TRUE);
}

bool zuRSetupVKARecordMainDlg::refused(int tab) const {
    // Older firmware records in one mode only: the other mode's page is not offered.
    if (m_firmwareType != 0 && m_firmwareType != 1)
        return false;
    // The mode is read afresh at each tab change, so a change in the block counts at once. A
    // missing block counts as mode 0, which refuses the intensive tab; a mode above 1 refuses
    // nothing.
    const std::uint8_t mode = m_recordBlock != nullptr ? m_recordBlock[MODE - vka::RECORD_BLOCK_OFFSET] : 0;
    return (mode == 0 && tab == tab_intensive) || (mode == 1 && tab == tab_normal);
}

void zuRSetupVKARecordMainDlg::OnTabChange(NMHDR*, LRESULT* result) {
    *result = 0;
    const int next = m_tabs.GetCurSel();
    if (refused(next)) {
        // The control has already moved its selection when this notification arrives, so a refusal
        // has to put the old tab back. The visible page was not touched yet.
        m_tabs.SetCurSel(m_currentTab);
        return;
    }
    for (int t = 0; t < tabs; ++t)
        if (vka_page* p = page(t); p != nullptr && p->m_hWnd != nullptr)
            p->ShowWindow(SW_HIDE);
    if (vka_page* p = page(next); p != nullptr && p->m_hWnd != nullptr)
        p->ShowWindow(SW_SHOW);
    m_currentTab = next;
}

void zuRSetupVKARecordMainDlg::OnOK() {
    m_mode.Save();
    m_panic.Save();
    CDialog::OnOK();
}

// Returning TRUE swallows the key before the dialog manager can turn it into IDOK or IDCANCEL.
BOOL zuRSetupVKARecordMainDlg::PreTranslateMessage(MSG* msg) {
    // Neither Enter nor Escape ends the dialog.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void zuRSetupVKARecordMainDlg::OnClose() {
    // An open parameter dialog or message box ends first, innermost first; then this dialog, as Cancel.
    EndModalsAbove(this);
    EndDialog(IDCANCEL);
}
