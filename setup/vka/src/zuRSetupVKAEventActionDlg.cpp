/*
 * Hosts the event action pages behind one tab control. OnInitDialog creates all the pages on the
 * same area and shows the relay page; OnTabChange then switches which one is visible. SaveAllVal
 * and LoadAllVal pass saving and loading on to the pages.
 */
#include "vka/zuRSetupVKAEventActionDlg.h"

#include "setup/CzuRemoteSetupApp.h"
#include "ui/commctrl.h"

namespace {

using host = zuRSetupVKAEventActionDlg;

constexpr int VERSION_POPUP = 9;
constexpr int TAB_TEXTS[] = {20515, 20029, 20122, 10065, 20633};
// Where the pages sit inside the host, in pixels.
constexpr RECT PAGE_AREA = {100, 35, 100 + 600, 35 + 550};

ui::dialog_template host_template() {
    ui::dialog_template t = EventPageTemplate(
        IDD_VKA_EVENT_ACTION, 1243,
        {{host::IDC_TABS, WC_TABCONTROL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, u"", 66, 7, 325, 13},
         {1005, WC_STATIC, WS_CHILD | WS_VISIBLE, 0, u"", 7, 251, 19, 16}});
    t.cx = 500;
    return t;
}

const ui::dialog_template_registration action_template{host_template()};

} // namespace

BEGIN_MESSAGE_MAP(zuRSetupVKAEventActionDlg, vka_event_page)
ON_NOTIFY(TCN_SELCHANGE, zuRSetupVKAEventActionDlg::IDC_TABS, &zuRSetupVKAEventActionDlg::OnTabChange)
END_MESSAGE_MAP()

zuRSetupVKAEventActionDlg::zuRSetupVKAEventActionDlg() : vka_event_page(IDD_VKA_EVENT_ACTION, 1243) {}

BOOL zuRSetupVKAEventActionDlg::OnInitDialog() {
    vka_event_page::OnInitDialog();
    m_tabs.SubclassDlgItem(IDC_TABS, this);
    CzuRemoteSetupApp& app = theSetupApp();
    // From version 9 on there is a fifth tab, for the popup page. The page itself is created in
    // either case.
    const int tabs = m_version >= VERSION_POPUP ? 5 : 4;
    for (int i = 0; i < tabs; ++i)
        m_tabs.InsertItem(i, app.GetText(TAB_TEXTS[i]));
    vka_action_page* pages[] = {&m_relay, &m_email, &m_remote, &m_buzzer, &m_log, &m_popup};
    for (vka_action_page* p : pages) {
        // Record, model and versions are handed over before Create, because creating a dialog runs
        // its OnInitDialog, which may already need them.
        p->setRecord(m_record);
        p->setModel(m_model);
        p->setVersion(m_version);
        p->setFirmwareVersion(m_firmwareText);
        p->Create(p->m_nIDTemplate, this);
        p->setFrameWindow(m_frame);
        p->MoveWindow(PAGE_AREA.left, PAGE_AREA.top, PAGE_AREA.right - PAGE_AREA.left,
                      PAGE_AREA.bottom - PAGE_AREA.top, TRUE);
        p->ShowWindow(p == &m_relay ? SW_SHOW : SW_HIDE);
    }
    return TRUE;
}

void zuRSetupVKAEventActionDlg::SaveAllVal() {
    // A page nobody changed since its load leaves its block as it came; the log page is never saved.
    for (vka_page* p : std::initializer_list<vka_page*>{&m_buzzer, &m_email, &m_relay, &m_remote, &m_popup})
        if (p->m_hWnd != nullptr)
            p->Save();
}

void zuRSetupVKAEventActionDlg::LoadAllVal() {
    CWaitCursor wait;
    for (vka_page* p : std::initializer_list<vka_page*>{&m_buzzer, &m_email, &m_relay, &m_remote})
        if (p->m_hWnd != nullptr)
            p->Load();
}

void zuRSetupVKAEventActionDlg::OnTabChange(NMHDR*, LRESULT* result) {
    vka_action_page* pages[] = {&m_relay, &m_email, &m_remote, &m_buzzer, &m_log, &m_popup};
    for (vka_action_page* p : pages)
        p->ShowWindow(SW_HIDE);
    // The position in this array is the tab number, so its order must follow TAB_TEXTS: tab 3
    // shows the buzzer page. The log page has no tab and is only ever hidden. With no tab selected
    // GetCurSel gives -1 and no page is shown.
    vka_action_page* shown[] = {&m_relay, &m_email, &m_remote, &m_buzzer, &m_popup};
    if (const int tab = m_tabs.GetCurSel(); tab >= 0 && tab < static_cast<int>(std::size(shown)))
        shown[tab]->ShowWindow(SW_SHOW);
    *result = 0;
}
