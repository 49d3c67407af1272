/*
 * Builds the tabbed setup window with its OK and Cancel buttons, and supplies the base class
 * remote_setup_main with the five pages. The pages are members of this dialog and are all given
 * m_record. Tabs and pages are matched by position alone, so tabTextIds and allPages must keep the
 * same order.
 */
#include "zel_orb/zuRSetupORBMainDlg.h"

#include "morvex.h"
#include "ui/commctrl.h"

namespace {

ui::dialog_template main_template() {
    // BS_PUSHBUTTON is zero, so OK can add BS_DEFPUSHBUTTON to these shared styles and become the
    // default button.
    constexpr DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    return {IDD_ORB_MAIN,
            DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
            0,
            0,
            0,
            418,
            294,
            u"Remote Setup",
            u"Microsoft Sans Serif",
            8,
            {
                {IDC_ORB_TABS, WC_TABCONTROL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, u"", 7, 7, 404, 262},
                {IDOK, WC_BUTTON, button | BS_DEFPUSHBUTTON, 0, u"OK", 303, 273, 50, 14},
                {IDCANCEL, WC_BUTTON, button, 0, u"Cancel", 361, 273, 50, 14},
            }};
}

const ui::dialog_template_registration main_registration{main_template()};

} // namespace

zuRSetupORBMainDlg::zuRSetupORBMainDlg(CWnd* parent)
    : remote_setup_main(IDD_ORB_MAIN, IDC_ORB_TABS, WM_SETUP_FW_UPGRADE, parent) {}

zuRSetupORBMainDlg::~zuRSetupORBMainDlg() = default;

std::vector<int> zuRSetupORBMainDlg::tabTextIds() const {
    // A page added here needs its counterpart at the same position in allPages.
    return {20201, 20202, 20204, 20199, 20207};
}

void zuRSetupORBMainDlg::setPageRecords() {
    m_recordPage.setRecord(m_record);
    m_cameraPage.setRecord(m_record);
    m_soundPage.setRecord(m_record);
    m_eventPage.setRecord(m_record);
    m_systemPage.setRecord(m_record);
}

void zuRSetupORBMainDlg::createPages() {
    // Every page has its record before its own initialisation reads it.
    setPageRecords();
    const page_values values = valuesFor(false, false, m_record);
    placePage(m_recordPage, values, IDD_ORB_RECORD);
    placePage(m_cameraPage, values, IDD_ORB_CAMERA);
    placePage(m_soundPage, values, IDD_ORB_SOUND);
    placePage(m_eventPage, values, IDD_ORB_EVENT);
    placePage(m_systemPage, values, IDD_ORB_SYSTEM);
}

family_page* zuRSetupORBMainDlg::pageOfTab(int tab) {
    const std::vector<family_page*> pages = allPages();
    // An index of -1, which a tab control reports when no tab is selected, gives nullptr, and so
    // does 5, one past the last page. Callers must check for it.
    return tab >= 0 && tab < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(tab)] : nullptr;
}

std::vector<family_page*> zuRSetupORBMainDlg::allPages() {
    return {&m_recordPage, &m_cameraPage, &m_soundPage, &m_eventPage, &m_systemPage};
}
