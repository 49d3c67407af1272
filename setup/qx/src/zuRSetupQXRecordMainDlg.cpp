/*
 * Runs the record setup frame, in which section buttons choose one of six child pages that share
 * the same place. The order in page() is the one that the templates, the creation loop and the
 * buttons follow. setRecord must come before the window is created, because OnInitDialog hands its
 * pointers to the pages, which then work on the caller's buffers. A change of schedule mode
 * arrives as a message and makes the schedule pages save and load again. OK saves the pages first,
 * and closing ends the dialogs above the frame before the frame itself.
 */
#include "qx/zuRSetupQXRecordMainDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"

namespace {

using frame = zuRSetupQXRecordMainDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
constexpr DWORD kit_button = visible | WS_TABSTOP | BS_OWNERDRAW;
// The longer section names take two lines.
constexpr DWORD section_button = kit_button | BS_MULTILINE;

// The section buttons need consecutive ids from IDC_FIRST_SECTION on, because the message range
// and the loops over SECTIONS count through them.
const ui::dialog_template_registration frame_template{
    {IDD_QX_RECORD_MAIN,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     524,
     302,
     u"Record Setup",
     u"MS Shell Dlg",
     8,
     {{frame::IDC_MAIN_MENU, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Main Menu", 3, 3, 76, 256},
      {frame::IDC_ANALOG_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Analog", 6, 12, 70, 152},
      {frame::IDC_FIRST_SECTION, WC_BUTTON, section_button, 0, u"", 9, 22, 64, 34},
      {frame::IDC_FIRST_SECTION + 1, WC_BUTTON, section_button, 0, u"", 9, 58, 64, 34},
      {frame::IDC_FIRST_SECTION + 2, WC_BUTTON, section_button, 0, u"", 9, 94, 64, 34},
      {frame::IDC_FIRST_SECTION + 3, WC_BUTTON, section_button, 0, u"", 9, 130, 64, 34},
      {frame::IDC_IP_GROUP, WC_BUTTON, visible | BS_GROUPBOX, 0, u"IP", 6, 168, 70, 84},
      {frame::IDC_IP_MOTION_SECTION, WC_BUTTON, section_button, 0, u"", 9, 178, 64, 34},
      {frame::IDC_IP_PANIC_SECTION, WC_BUTTON, section_button, 0, u"", 9, 214, 64, 34},
      {frame::IDC_PAGE_AREA, WC_STATIC, visible, 0, u"", 81, 6, 419, 265},
      {IDOK, WC_BUTTON, kit_button, 0, u"", 386, 282, 65, 17},
      {IDCANCEL, WC_BUTTON, kit_button, 0, u"", 455, 282, 65, 17}}}};

// The pages stand here in the frame's client area (pixels).
constexpr RECT page_place{122, 10, 750, 440};
// The template each page is made from, in page order.
constexpr UINT page_templates[] = {IDD_QX_RECORD_OPERATION, IDD_QX_RECORD_MOTION, IDD_QX_RECORD_ALARM,
                                   IDD_QX_RECORD_PANIC,     IDD_QX_RECORD_MOTION, IDD_QX_RECORD_PANIC};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupQXRecordMainDlg, CDialog)
ON_CONTROL_RANGE(BN_CLICKED, zuRSetupQXRecordMainDlg::IDC_FIRST_SECTION,
                 zuRSetupQXRecordMainDlg::IDC_FIRST_SECTION + zuRSetupQXRecordMainDlg::SECTIONS - 1,
                 &zuRSetupQXRecordMainDlg::OnSection)
ON_MESSAGE(WM_SETUP_QX_SCHEDULE_MODE, &zuRSetupQXRecordMainDlg::OnScheduleModeChanged)
ON_MESSAGE(WM_SETUP_QX_IP_SCHEDULE_MODE, &zuRSetupQXRecordMainDlg::OnIPScheduleModeChanged)
ON_WM_CLOSE()
END_MESSAGE_MAP()

zuRSetupQXRecordMainDlg::zuRSetupQXRecordMainDlg() : CDialog(IDD_QX_RECORD_MAIN) {}

// Keeps the pointers without copying the data, so the buffers must outlive the dialog.
void zuRSetupQXRecordMainDlg::setRecord(BYTE* recordBlock, BYTE* cameraBlock, BYTE* record) {
    m_recordBlock = recordBlock;
    m_cameraBlock = cameraBlock;
    m_record = record;
}

// The index is not checked, so it must stay within 0 to 5. The IP motion page is number 4 here and
// takes entry 4 of page_templates; a new page needs the same place in both.
qx_record_page& zuRSetupQXRecordMainDlg::page(int i) {
    qx_record_page* pages[] = {&m_operationPage, &m_motionPage,   &m_alarmPage,
                               &m_panicPage,     &m_ipMotionPage, &m_ipPanicPage};
    return *pages[i];
}

void zuRSetupQXRecordMainDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PAGE_AREA, m_pageArea);
    for (int i = 0; i < SECTIONS; ++i)
        DDX_Control(pDX, IDC_FIRST_SECTION + i, m_sectionButtons[static_cast<std::size_t>(i)]);
    DDX_Control(pDX, IDOK, m_okButton);
    DDX_Control(pDX, IDCANCEL, m_cancelButton);
}

BOOL zuRSetupQXRecordMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(20201));
    for (auto [id, text] : {std::pair{IDC_MAIN_MENU, 20153},
                            {IDC_FIRST_SECTION, 20005},
                            {IDC_FIRST_SECTION + 1, 20624},
                            {IDC_FIRST_SECTION + 2, 20440},
                            {IDC_FIRST_SECTION + 3, 20010},
                            {IDOK, 10002},
                            {IDCANCEL, 10003},
                            {IDC_ANALOG_GROUP, 10212},
                            {IDC_IP_GROUP, 10213},
                            {IDC_IP_MOTION_SECTION, 20624},
                            {IDC_IP_PANIC_SECTION, 20010}})
        SetDlgItemText(id, app.GetText(text));

    // The operation page's load tells the frame the schedule mode while the later pages do not exist.
    for (int i = 0; i < SECTIONS; ++i) {
        qx_record_page& p = page(i);
        // Creating a page runs its OnInitDialog, which loads its values, so the model and the
        // blocks have to be set first.
        p.setModel(m_model);
        if (i == 0)
            m_operationPage.setRecordBlock(m_recordBlock);
        else
            p.setBlocks(m_recordBlock, m_cameraBlock, m_record);
        p.Create(page_templates[i], this);
        p.setOwner(m_hWnd);
        p.MoveWindow(page_place.left, page_place.top, page_place.right - page_place.left,
                     page_place.bottom - page_place.top, TRUE);
        p.ShowWindow(SW_HIDE);
    }
    for (std::size_t i = 0; i < m_sectionButtons.size(); ++i)
        SetSectionButtonLook(m_sectionButtons[i], i == 0);
    // Needs every page created, as it shows or hides each of them.
    showSection(0);
    SetFaceButtonLook(m_okButton);
    SetFaceButtonLook(m_cancelButton);
    // The IP sections cannot be reached.
    for (int id : {IDC_ANALOG_GROUP, IDC_IP_GROUP, IDC_IP_MOTION_SECTION, IDC_IP_PANIC_SECTION})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL zuRSetupQXRecordMainDlg::PreTranslateMessage(MSG* msg) {
    // Neither Enter nor Escape ends the dialog.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void zuRSetupQXRecordMainDlg::OnSection(UINT id) {
    // The third button's id is IDC_FIRST_SECTION + 2, which gives page 2.
    showSection(static_cast<int>(id) - IDC_FIRST_SECTION);
}

void zuRSetupQXRecordMainDlg::showSection(int shown) {
    for (int i = 0; i < SECTIONS; ++i)
        m_sectionButtons[static_cast<std::size_t>(i)].SetIcon(
            static_cast<int>(i == shown ? IDI_SECTION_SHOWN : IDI_SECTION_OTHER));
    // The pages share one rectangle, so all are hidden first to keep two from standing over each
    // other.
    for (int i = 0; i < SECTIONS; ++i)
        page(i).ShowWindow(SW_HIDE);
    page(shown).ShowWindow(SW_SHOW);
}

LRESULT zuRSetupQXRecordMainDlg::OnScheduleModeChanged(WPARAM wParam, LPARAM) {
    // The flags are set even before the pages have windows, because the LoadVal in their
    // OnInitDialog reads them.
    m_motionPage.setDayScheduleFlag(wParam != 0);
    m_alarmPage.setDayScheduleFlag(wParam != 0);
    // The first message comes from the operation page's load, before these pages exist.
    if (m_motionPage.m_hWnd != nullptr || m_alarmPage.m_hWnd != nullptr) {
        // Saving has to come before loading. SaveVal still writes to the schedule chosen under the
        // old mode, since the new flag does not move m_scheduleIndex until LoadVal runs; loading
        // first would replace the strip's values before they were stored.
        m_motionPage.SaveVal();
        m_alarmPage.SaveVal();
        // Each page now takes the every-day schedule when wParam was 0, and otherwise the one
        // selected in its day box.
        m_motionPage.LoadVal();
        m_alarmPage.LoadVal();
    }
    return 0;
}

LRESULT zuRSetupQXRecordMainDlg::OnIPScheduleModeChanged(WPARAM wParam, LPARAM) {
    m_ipMotionPage.setDayScheduleFlag(wParam != 0);
    // Before the page is created, the flag alone is enough, as its first load uses it. Later the
    // same order of saving and then loading applies.
    if (m_ipMotionPage.m_hWnd != nullptr) {
        m_ipMotionPage.SaveVal();
        m_ipMotionPage.LoadVal();
    }
    return 0;
}

void zuRSetupQXRecordMainDlg::OnOK() {
    // Each SaveVal brings a page's values into the shared data, so all of them must finish before
    // CDialog::OnOK ends the dialog and its caller goes on.
    m_operationPage.SaveVal();
    m_motionPage.SaveVal();
    m_alarmPage.SaveVal();
    m_panicPage.SaveVal();
    CDialog::OnOK();
}

// The modal loops of inner dialogs lie above the frame's own loop on the call stack, so the
// frame's loop cannot return before theirs do. That is why the inner ones are ended first.
void zuRSetupQXRecordMainDlg::OnClose() {
    // A record-set dialog a page holds open ends first, as Cancel; then whatever else stands above the
    // frame, innermost first; then the frame, as Cancel.
    for (qx_record_page* p : {static_cast<qx_record_page*>(&m_motionPage), static_cast<qx_record_page*>(&m_alarmPage),
                              static_cast<qx_record_page*>(&m_panicPage)})
        if (CDialog* open = p->openRecordSetDialog(); open != nullptr && open->m_hWnd != nullptr)
            ::SendMessage(open->m_hWnd, WM_CLOSE, 0, 0);
    // The WM_CLOSE above was sent and not posted, so a record-set dialog has already handled it at
    // this point.
    EndModalsAbove(this);
    // This only tells the modal loop to end. The frame's window still exists while an interrupted
    // OnSet of a page returns from its dialog and writes its values.
    EndDialog(IDCANCEL);
}
