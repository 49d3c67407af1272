/*
 * Runs the System Setup frame, which keeps fifteen child pages over one shared record and shows
 * one of them at a time. The pages table drives it: each row gives a page's section and sub page,
 * when it is saved or loaded again, and its place in the Apply order. OnInitDialog creates every
 * page hidden and shows the first camera page; after that changeSection moves between sections and
 * showSubPage moves within one. OnApply saves every page into the record, checks the two mail
 * addresses there and only then closes the dialog.
 */
#include "qx/zuRSetupQXSystemMainDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "setup/control_helpers.h"
#include "setup/record_view.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using frame = zuRSetupQXSystemMainDlg;
constexpr DWORD visible = WS_CHILD | WS_VISIBLE;
// Windows paints no face for an owner-drawn button, so these get their look in OnInitDialog,
// through the control objects that DoDataExchange attaches.
constexpr DWORD kit_button = visible | WS_TABSTOP | BS_OWNERDRAW;
constexpr int TEXT_WARNING_CAPTION = 10058;
constexpr int TEXT_ADDRESS_NEEDS = 30134;

// Positions are in dialog units, unlike page_place below, which is in pixels. OnInitDialog
// replaces the title and the group box caption and fills in the empty button captions from the
// application's texts.
const ui::dialog_template_registration frame_template{
    {IDD_QX_SYSTEM_MAIN,
     DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     0,
     0,
     477,
     300,
     u"System Setup",
     u"MS Shell Dlg",
     8,
     {{frame::IDC_MAIN_MENU, WC_BUTTON, visible | BS_GROUPBOX, 0, u"Main Menu", 3, 3, 57, 166},
      {frame::IDC_CAMERA_SECTION, WC_BUTTON, kit_button, 0, u"", 6, 16, 51, 27},
      {frame::IDC_SOUND_SECTION, WC_BUTTON, kit_button, 0, u"", 6, 46, 51, 27},
      {frame::IDC_USER_SECTION, WC_BUTTON, kit_button, 0, u"", 6, 76, 51, 27},
      {frame::IDC_EVENT_SECTION, WC_BUTTON, kit_button, 0, u"", 6, 106, 51, 27},
      {frame::IDC_MAIL_SECTION, WC_BUTTON, kit_button, 0, u"", 6, 136, 51, 27},
      {frame::IDC_PAGE_AREA, WC_STATIC, visible, 0, u"", 64, 3, 408, 275},
      {IDOK, WC_BUTTON, kit_button, 0, u"", 339, 282, 65, 17},
      {IDCANCEL, WC_BUTTON, kit_button, 0, u"", 408, 282, 65, 17}}}};

// Pages stand here in the frame's client area (pixels).
constexpr RECT page_place{95, 0, 95 + 608, 455};

// Creation order; Apply saves in the same order.
constexpr std::array<frame::page_entry, 15> pages{{
    {[](frame& f) -> qx_system_page& { return f.m_titlePage; }, frame::section::camera, 1, 1, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_colorPage; }, frame::section::camera, 2, 2, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_ptzPage; }, frame::section::camera, 3, 3, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_motionPage; }, frame::section::camera, 4, 4, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_soundPage; }, frame::section::sound, 1, 5, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_userListPage; }, frame::section::user, 1, 6, false, true},
    {[](frame& f) -> qx_system_page& { return f.m_rightsPage; }, frame::section::user, 2, 7, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_logoutPage; }, frame::section::user, 3, 8, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_hddPage; }, frame::section::event, 1, 9, false, true},
    {[](frame& f) -> qx_system_page& { return f.m_alarmInputPage; }, frame::section::event, 2, 10, false,
     false},
    {[](frame& f) -> qx_system_page& { return f.m_alarmOutputPage; }, frame::section::event, 3, 11, false,
     false},
    {[](frame& f) -> qx_system_page& { return f.m_buzzerPage; }, frame::section::event, 4, 12, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_emailPage; }, frame::section::event, 5, 13, false, false},
    {[](frame& f) -> qx_system_page& { return f.m_networkPage; }, frame::section::mail, 1, 14, true, true},
    {[](frame& f) -> qx_system_page& { return f.m_ipCameraPage; }, frame::section::camera, 5, 15, true,
     false},
}};

// The single-byte text of a record field, up to its first zero.
std::string field_text(BYTE* record, std::string_view name) {
    // A null record gives a view of size zero instead of one that claims RECORD_SIZE bytes.
    const setup::record_view view(record, record ? qx::RECORD_SIZE : 0);
    // The result is used without a test, so name has to be a block of qx::record_layout.
    const setup::layout_block* b = setup::find_block(qx::record_layout, name);
    return view.text_bytes(b->offset, b->size);
}

} // namespace

// IDOK is routed to OnApply, which decides whether the dialog may close. IDCANCEL has no entry and
// takes CDialog's own cancel path, where nothing here saves the pages.
BEGIN_MESSAGE_MAP(zuRSetupQXSystemMainDlg, CDialog)
ON_BN_CLICKED(zuRSetupQXSystemMainDlg::IDC_CAMERA_SECTION, &zuRSetupQXSystemMainDlg::OnCameraSection)
ON_BN_CLICKED(zuRSetupQXSystemMainDlg::IDC_SOUND_SECTION, &zuRSetupQXSystemMainDlg::OnSoundSection)
ON_BN_CLICKED(zuRSetupQXSystemMainDlg::IDC_USER_SECTION, &zuRSetupQXSystemMainDlg::OnUserSection)
ON_BN_CLICKED(zuRSetupQXSystemMainDlg::IDC_EVENT_SECTION, &zuRSetupQXSystemMainDlg::OnEventSection)
ON_BN_CLICKED(zuRSetupQXSystemMainDlg::IDC_MAIL_SECTION, &zuRSetupQXSystemMainDlg::OnMailSection)
ON_BN_CLICKED(IDOK, &zuRSetupQXSystemMainDlg::OnApply)
ON_MESSAGE(WM_SETUP_SHOW_CAMERA_PAGE, &zuRSetupQXSystemMainDlg::OnShowCameraPage)
ON_MESSAGE(WM_SETUP_SHOW_SOUND_PAGE, &zuRSetupQXSystemMainDlg::OnShowSoundPage)
ON_MESSAGE(WM_SETUP_SHOW_USER_PAGE, &zuRSetupQXSystemMainDlg::OnShowUserPage)
ON_MESSAGE(WM_SETUP_SHOW_EVENT_PAGE, &zuRSetupQXSystemMainDlg::OnShowEventPage)
ON_MESSAGE(WM_SETUP_SHOW_MAIL_PAGE, &zuRSetupQXSystemMainDlg::OnShowMailPage)
END_MESSAGE_MAP()

std::span<const zuRSetupQXSystemMainDlg::page_entry> zuRSetupQXSystemMainDlg::pageTable() {
    return pages;
}

zuRSetupQXSystemMainDlg::zuRSetupQXSystemMainDlg() : CDialog(IDD_QX_SYSTEM_MAIN) {}

// Call this before the dialog opens: createPages hands m_firmwareText to the pages once, while
// OnInitDialog runs.
void zuRSetupQXSystemMainDlg::setFirmwareVersion(const char* text) {
    m_flags = TakeFirmwareText(text, m_firmwareText);
}

void zuRSetupQXSystemMainDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PAGE_AREA, m_pageArea);
    // The order must follow the values of the section enum, because OnInitDialog and changeSection
    // compare a button's index with the section's number to find the one to mark.
    const int ids[] = {IDC_CAMERA_SECTION, IDC_SOUND_SECTION, IDC_USER_SECTION, IDC_EVENT_SECTION,
                       IDC_MAIL_SECTION};
    for (std::size_t i = 0; i < m_sectionButtons.size(); ++i)
        DDX_Control(pDX, ids[i], m_sectionButtons[i]);
    DDX_Control(pDX, IDOK, m_applyButton);
    DDX_Control(pDX, IDCANCEL, m_cancelButton);
}

BOOL zuRSetupQXSystemMainDlg::OnInitDialog() {
    // The base call runs DoDataExchange, so the button objects have their windows before their
    // look is set below.
    CDialog::OnInitDialog();
    CzuRemoteSetupApp& app = theSetupApp();
    SetWindowText(app.GetText(20207));
    for (auto [id, text] : {std::pair{IDC_CAMERA_SECTION, 10009},
                            {IDC_SOUND_SECTION, 10007},
                            {IDC_USER_SECTION, 10044},
                            {IDC_EVENT_SECTION, 20059},
                            {IDC_MAIL_SECTION, 10032},
                            {IDC_MAIN_MENU, 20153},
                            {IDOK, 10002},
                            {IDCANCEL, 10003}})
        SetDlgItemText(id, app.GetText(text));
    createPages();
    for (std::size_t i = 0; i < m_sectionButtons.size(); ++i)
        SetSectionButtonLook(m_sectionButtons[i], i == static_cast<std::size_t>(section::camera));
    SetFaceButtonLook(m_applyButton);
    SetFaceButtonLook(m_cancelButton);
    // The section is set directly instead of through changeSection, which would also save and load
    // pages; createPages has just left all of them hidden and freshly set up.
    m_section = section::camera;
    showSubPage(section::camera, 1);
    return TRUE;
}

void zuRSetupQXSystemMainDlg::createPages() {
    for (const page_entry& e : pages) {
        qx_system_page& p = e.page(*this);
        // Model, firmware text, picture source and record go in before Create, because Create
        // sends WM_INITDIALOG and a page may read the record right then, as the network, sound and
        // rights pages do through load().
        p.setModel(m_model);
        p.setFirmwareVersion(m_firmwareText);
        // Only the motion page takes a picture source, so it is recognised by its address while
        // the other pages pass by.
        if (&p == &m_motionPage)
            m_motionPage.setPictureSource(m_pictureSource);
        p.setRecord(m_record);
        p.Create(p.m_nIDTemplate, this);
        p.setOwnerHandle(m_hWnd);
        // MoveWindow wants a size, not a right and bottom edge: the width is 703 - 95 = 608 and
        // the height 455 - 0 = 455.
        p.MoveWindow(page_place.left, page_place.top, page_place.right - page_place.left,
                     page_place.bottom - page_place.top, TRUE);
        p.ShowWindow(SW_HIDE);
    }
}

void zuRSetupQXSystemMainDlg::hideAllPages() {
    for (const page_entry& e : pages)
        e.page(*this).ShowWindow(SW_HIDE);
    // Pages without the flag are not saved here. They are hidden, not destroyed, so the operator's
    // edits wait in their controls until OnApply.
    for (const page_entry& e : pages)
        if (e.saved_on_section_change)
            e.page(*this).save();
}

void zuRSetupQXSystemMainDlg::changeSection(section s) {
    for (std::size_t i = 0; i < m_sectionButtons.size(); ++i)
        m_sectionButtons[i].SetIcon(
            static_cast<int>(i == static_cast<std::size_t>(s) ? IDI_SECTION_SHOWN : IDI_SECTION_OTHER));
    // This must come before the load below: it saves the flagged pages, so the page being entered
    // reads a record that already holds their values.
    hideAllPages();
    m_section = s;
    // Only sub page 1 is considered, since that is the page shown on entry; the others keep what
    // their controls hold.
    for (const page_entry& e : pages)
        if (e.sec == s && e.sub_page == 1 && e.reloaded_on_entry)
            e.page(*this).load();
    showSubPage(s, 1);
}

// Hides and shows pages of section s only, so pages of other sections must already be hidden, as
// changeSection sees to. For example, section::event with sub 3 shows m_alarmOutputPage. A sub
// number that no row has leaves the section blank.
LRESULT zuRSetupQXSystemMainDlg::showSubPage(section s, WPARAM sub) {
    for (const page_entry& e : pages)
        if (e.sec == s)
            e.page(*this).ShowWindow(SW_HIDE);
    for (const page_entry& e : pages)
        if (e.sec == s && static_cast<WPARAM>(e.sub_page) == sub)
            e.page(*this).ShowWindow(SW_SHOW);
    return 0;
}

void zuRSetupQXSystemMainDlg::OnApply() {
    std::vector<const page_entry*> order;
    for (const page_entry& e : pages)
        order.push_back(&e);
    // Rows are sorted by save_rank, so the table may be rearranged for creation without changing
    // the save order; rows of equal rank would keep their table order.
    std::stable_sort(order.begin(), order.end(),
                     [](const page_entry* a, const page_entry* b) { return a->save_rank < b->save_rank; });
    for (const page_entry* e : order)
        e->page(*this).save();

    // Both addresses given: each must hold an '@'.
    const std::string test = field_text(m_record, "smtp.test_address");
    // Both addresses are read from the record, not from the boxes, so the saves above have to come
    // first.
    const std::string sender = field_text(m_record, "smtp.sender");
    // With "a@b" and "ops" the warning appears; with an empty test address and "ops" it does not,
    // because a single address is not judged here.
    if (!test.empty() && !sender.empty() &&
        (test.find('@') == std::string::npos || sender.find('@') == std::string::npos)) {
        CzuRemoteSetupApp& app = theSetupApp();
        MessageBox(app.FormatText(TEXT_ADDRESS_NEEDS, u"@"), app.GetText(TEXT_WARNING_CAPTION),
                   MB_OK | MB_ICONWARNING);
        // Returning without OnOK keeps the dialog open, so the operator can correct the address
        // and apply again.
        return;
    }
    CDialog::OnOK();
}

LRESULT zuRSetupQXSystemMainDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Closing the window ends with IDCANCEL, and no page is saved on this path.
    if (msg == WM_CLOSE) {
        // Editors and message boxes the pages hold open end first, innermost first.
        EndModalsAbove(this);
        EndDialog(IDCANCEL);
        return 0;
    }
    return CDialog::WindowProc(msg, wp, lp);
}
