#pragma once
// The viewer's small input dialogs: a recorder account's password before remote setup, the local
// login, the password of a recorder entry that has none stored, a new group's name, and the button
// window shown over the full-screen wall.

#include "ui/afx/wnd.h"
#include "viewer_settings/dvr_info.h"

constexpr UINT IDD_CHECK_AUTHORITY = 227;
constexpr UINT IDD_INPUT_PASSWORD = 325;
constexpr UINT IDD_INPUT_DVR_PASSWORD = 330;
constexpr UINT IDD_INPUT_GROUPNAME = 221;
constexpr UINT IDD_IN_FULL_SCREEN = 10;

// Longest account password and user id a recorder keeps.
constexpr int dvr_account_chars = 31;

// Asks for one recorder account's password. Its text getter also reads the login and group-name
// dialogs, which derive from it.
class zuCheckAuthorityDlg : public CDialog {
public:
    explicit zuCheckAuthorityDlg(CWnd* pParent = nullptr, UINT nIDTemplate = IDD_CHECK_AUTHORITY);

    void setDvrNames(const CString& name, const CString& user_id);
    void setRecorder(const CString& name, const CString& user_id) { setDvrNames(name, user_id); }
    CString getPassword() const { return m_password; }
    void setCompanyCode(WORD code) { m_company_code = code; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnPasswordChange();

    CString m_dvr_name;
    CString m_user_id;
    CString m_password;
    WORD m_company_code = 0;

    DECLARE_MESSAGE_MAP()
};

// The local login asked before Local Setup.
class zuinput_password_dlg : public zuCheckAuthorityDlg {
public:
    explicit zuinput_password_dlg(CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};

// Asks for the name of a new address-book group; an empty name is refused.
class zuinput_groupname_dlg : public zuCheckAuthorityDlg {
public:
    explicit zuinput_groupname_dlg(CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};

// Asks for the password of a recorder entry before connecting, and stores it in the entry.
class zuInputDvrPassword : public CDialog {
public:
    explicit zuInputDvrPassword(CWnd* pParent = nullptr);

    void setDvrInfo(_DVR_INFO* dvr) { m_dvr = dvr; }
    void setCompanyCode(WORD code) { m_company_code = code; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnFieldChange();

    _DVR_INFO* m_dvr = nullptr;
    WORD m_company_code = 0;

    DECLARE_MESSAGE_MAP()
};

// What the full-screen button window asks of its owner.
class remote_setup_owner {
public:
    virtual ~remote_setup_owner() = default;
    virtual void show_remote_setup() = 0;
};

// The Remote Setup button shown over the full-screen wall; created hidden and modeless by the main
// dialog and shown or hidden with the full screen.
class zuInFullScreen : public CDialog {
public:
    zuInFullScreen(CWnd* pParent, remote_setup_owner* owner);
    BOOL Create() { return CDialog::Create(IDD_IN_FULL_SCREEN, m_pParentWnd); }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnRemoteSetup();

    remote_setup_owner* m_owner;

    DECLARE_MESSAGE_MAP()
};
