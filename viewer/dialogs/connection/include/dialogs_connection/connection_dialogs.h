#pragma once
// The small modal dialogs around connecting a group: the connection state of the eight slots, the
// wait for one recorder's reconnection, the countdown before the next attempt, the choice of one
// connected recorder, and the wait box shown while live video starts.

#include "dialogs_records/viewer_links.h"
#include "ui/afx/wnd.h"

#include <chrono>
#include <functional>
#include <string>

constexpr UINT IDD_CONNECTION_STATUS = 217;
constexpr UINT IDD_RETRY_TO_CONNECT = 257;
constexpr UINT IDD_RECONNECTION = 282;
constexpr UINT IDD_SELECT_DVR = 225;
constexpr UINT IDD_MESSAGE = 15;

// The timers and waits of these dialogs.
struct connection_dialog_timing {
    UINT status_poll_ms = 100;
    UINT status_close_delay_ms = 100;
    UINT retry_poll_ms = 250;
    UINT countdown_tick_ms = 1000;
    int countdown_seconds = 60;
    UINT wait_poll_ms = 100;
    // The wait box shows only once the answers it waits for take this long: most come at once, and a
    // box that flashes by at every click says nothing.
    UINT wait_box_delay_ms = 400;
    // The retry wait has no button: a connect that has not ended this long after the wait began
    // ends it as failed, however its state moves (a recorder that answers a byte at a time moves it
    // for minutes). The recovery countdown that follows has the operator's Cancel.
    std::chrono::seconds retry_limit{60};
};

// The clock of the retry watchdog; tests give their own.
using steady_clock_fn = std::function<std::chrono::steady_clock::time_point()>;

class zuconnection_status_dlg : public CDialog {
public:
    static constexpr UINT_PTR POLL_TIMER = 1;
    static constexpr UINT_PTR CLOSE_TIMER = 2;

    explicit zuconnection_status_dlg(CWnd* pParent = nullptr);

    void setMainDialog(viewer_main_link* main) { m_main = main; }
    void setAutoClose(bool on) { m_autoClose = on; }
    void setCompanyCode(WORD code) { m_companyCode = code; }
    void setTiming(const connection_dialog_timing& timing) { m_timing = timing; }
    // The recorders' factory account, which edition 30 asks the operator to change.
    void setFactoryAccount(std::u16string user, std::u16string password) {
        m_factoryUser = std::move(user);
        m_factoryPassword = std::move(password);
    }

    // The error column's text for a slot's last error.
    std::u16string errorText(const dvr_connection& slot) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnButton();
    afx_msg void OnDestroy();

    viewer_main_link* m_main = nullptr;
    bool m_autoClose = false;
    WORD m_companyCode = 0;
    connection_dialog_timing m_timing;
    std::u16string m_factoryUser = u"ADMIN";
    std::u16string m_factoryPassword;
    bool m_ready[viewer_main_link::slot_count] = {};
    bool m_finished[viewer_main_link::slot_count] = {};
    int m_counted = 0;
    bool m_closing = false;

    DECLARE_MESSAGE_MAP()
};

class zuRetryToConnectDlg : public CDialog {
public:
    static constexpr UINT_PTR POLL_TIMER = 1;

    zuRetryToConnectDlg(dvr_connection* agent, int slot, const CString& text, CWnd* pParent = nullptr);
    void setTiming(const connection_dialog_timing& timing) { m_timing = timing; }
    void setClock(steady_clock_fn clock) { m_clock = std::move(clock); }

protected:
    BOOL OnInitDialog() override;
    // Enter, Esc and the close box leave the wait open; the program's Exit ends it as failed.
    void OnOK() override {}
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();

    dvr_connection* m_agent;
    int m_slot;
    CString m_text;
    connection_dialog_timing m_timing;
    steady_clock_fn m_clock = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point m_since{};

    DECLARE_MESSAGE_MAP()
};

class zuReconnectionDlg : public CDialog {
public:
    static constexpr UINT_PTR TICK_TIMER = 1;

    zuReconnectionDlg(int slot, const CString& text, CWnd* pParent = nullptr);
    void setTiming(const connection_dialog_timing& timing) { m_timing = timing; }
    int secondsLeft() const { return m_count; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    void showCount();

    int m_slot;
    CString m_text;
    connection_dialog_timing m_timing;
    int m_count = 60;

    DECLARE_MESSAGE_MAP()
};

class zuSelectDvrDlg : public CDialog {
public:
    explicit zuSelectDvrDlg(CWnd* pParent = nullptr);

    void setMainDialog(viewer_main_link* main) { m_main = main; }
    void setGroup(const _GROUP_INFO* group) { m_group = group; }
    void setCompanyCode(WORD code) { m_companyCode = code; }
    int getSelection() const { return m_selection; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnListClick(NMHDR* nm, LRESULT* result);

    viewer_main_link* m_main = nullptr;
    const _GROUP_INFO* m_group = nullptr;
    WORD m_companyCode = 0;
    int m_selection = -1;
    int m_rowSlot[viewer_main_link::slot_count];

    DECLARE_MESSAGE_MAP()
};

// Ok and Escape end the box as in any dialog: the work it waits for goes on without it.
class CMessageDlg : public CDialog {
public:
    static constexpr UINT_PTR POLL_TIMER = 1;

    explicit CMessageDlg(CWnd* pParent = nullptr);
    void setMainDialog(viewer_main_link* main) { m_main = main; }
    void setText(const CString& text) { m_text = text; }
    void setTiming(const connection_dialog_timing& timing) { m_timing = timing; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);

    viewer_main_link* m_main = nullptr;
    CString m_text;
    connection_dialog_timing m_timing;

    DECLARE_MESSAGE_MAP()
};
