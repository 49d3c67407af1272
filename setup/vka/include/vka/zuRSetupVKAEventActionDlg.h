#pragma once
// The event action host: the section's sub-menu, one tab per action, and the action pages as its own
// children, one shown at a time. It reads and writes no record field itself.

#include "ui/afx.h"
#include "ui/afx/common_controls.h"
#include "vka/vka_action_pages.h"
#include "vka/vka_event_pages.h"

#include <array>

constexpr UINT IDD_VKA_EVENT_ACTION = 168;

class zuRSetupVKAEventActionDlg : public vka_event_page {
public:
    static constexpr int IDC_TABS = 1048;
    enum tab : int { tab_relay, tab_email, tab_remote, tab_buzzer, tab_popup };

    zuRSetupVKAEventActionDlg();

    void setVersion(int version) { m_version = version; }
    // The pages' grids into the record (buzzer, e-mail, relay, remote, video pop-up).
    void SaveAllVal();
    // The record into the buzzer, e-mail, relay and remote pages.
    void LoadAllVal();
    // The frame's save and load reach the pages.
    void Save() override { SaveAllVal(); }
    void LoadVal() override { LoadAllVal(); }
    void SaveVal() override { SaveAllVal(); }

    zuRSetupVKAEventActionRelayDlg& relay() { return m_relay; }
    zuRSetupVKAEventActionEmailDlg& email() { return m_email; }
    zuRSetupVKAEventActionRemoteDlg& remote() { return m_remote; }
    zuRSetupVKAEventActionBuzzerDlg& buzzer() { return m_buzzer; }
    zuRSetupVKAEventActionVideoPopupDlg& popup() { return m_popup; }
    zuRSetupVKAEventActionLogDlg& log() { return m_log; }
    CTabCtrl& tabs() { return m_tabs; }
    // The memo editor while it runs.
    CDialog* editor() const { return m_email.editor(); }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTabChange(NMHDR* nmhdr, LRESULT* result);

private:
    // Construction order.
    zuRSetupVKAEventActionBuzzerDlg m_buzzer;
    zuRSetupVKAEventActionEmailDlg m_email;
    zuRSetupVKAEventActionLogDlg m_log;
    zuRSetupVKAEventActionRelayDlg m_relay;
    zuRSetupVKAEventActionRemoteDlg m_remote;
    zuRSetupVKAEventActionVideoPopupDlg m_popup;
    CTabCtrl m_tabs;
    int m_version = 0;

    DECLARE_MESSAGE_MAP()
};
