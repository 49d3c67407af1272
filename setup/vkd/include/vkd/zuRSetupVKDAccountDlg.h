#pragma once
// "Add / Modify User ID" of the VKD recorders: one user slot of the system page's table, edited in a
// private copy that goes back to the page only after OK.

#include "ui/afx.h"
#include "vkd/vkd_record.h"

constexpr UINT IDD_VKD_ACCOUNT = 343;
constexpr int IDC_VKD_ACCOUNT_USER = 578;
constexpr int IDC_VKD_ACCOUNT_PASSWORD = 290;
constexpr int IDC_VKD_ACCOUNT_GROUP = 385;
constexpr int IDC_VKD_ACCOUNT_EMAIL = 383;
constexpr int IDC_VKD_ACCOUNT_NOTIFY = 386;
constexpr int IDC_VKD_ACCOUNT_EMAIL_LABEL = 101;

class zuRSetupVKDAccountDlg : public CDialog {
public:
    zuRSetupVKDAccountDlg();

    void setModel(int model) { m_model = model; }
    // Mode 1 add, 0 modify.
    void setEntry(const UserEntryVKD* entry, int mode);
    // The edited slot; only after IDOK.
    void getEntry(UserEntryVKD* entry) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnUserChanged();
    afx_msg void OnPasswordChanged();
    afx_msg void OnEmailChanged();

private:
    bool bothGiven() const;
    // Empties a field whose text is not printable; answers whether it did.
    bool emptyUnprintable(int id);

    int m_model = 0;
    UserEntryVKD m_entry{};
    int m_mode = 0;
    int m_group = -1;
    int m_notification = -1;
    CString m_email;
    CString m_password;
    CString m_userId;
    // The texts as the slot held them: one left as it was keeps its bytes.
    CString m_shownUserId, m_shownPassword, m_shownEmail;
    // The password as it stood before the change being checked.
    CString m_passwordBefore;
    // The dialog's own changes to its fields are no typing.
    bool m_settingText = false;

    DECLARE_MESSAGE_MAP()
};
