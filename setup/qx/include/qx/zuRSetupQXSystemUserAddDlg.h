#pragma once
// The "Add / Modify User ID" editor: one 232-byte user entry, handed in and handed back on OK.

#include "qx/qx_record_layout.h"
#include "ui/afx.h"

#include <array>
#include <cstdint>

constexpr UINT IDD_QX_SYSTEM_USER_ADD = 358;

class zuRSetupQXSystemUserAddDlg : public CDialog {
public:
    zuRSetupQXSystemUserAddDlg() : CDialog(IDD_QX_SYSTEM_USER_ADD) {}

    static constexpr int IDC_USER_ID = 578;
    static constexpr int IDC_PASSWORD = 290;
    static constexpr int IDC_EMAIL = 383;
    static constexpr int IDC_CONFIRM = 1051;
    static constexpr int IDC_GROUP = 385;
    static constexpr int IDC_NOTIFY = 386;

    using entry = std::array<std::uint8_t, sizeof(qx::QXUserEntry)>;
    void setEntry(const std::uint8_t* entry, bool newUser);
    void getEntry(std::uint8_t* entry) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    afx_msg void OnUserIdChange();
    afx_msg void OnPasswordChange();
    afx_msg void OnEmailChange();
    afx_msg void OnOkButton();

private:
    void enableOk();
    void buildEntry();

    entry m_entry{};
    bool m_newUser = false;
    int m_group = 0;
    int m_notify = 0;
    CString m_userId, m_password, m_email, m_confirm;
    // What the entry held, to tell the operator's changes from stored values.
    CString m_storedUserId, m_storedPassword, m_storedEmail;
    int m_storedGroup = 0, m_storedNotify = 0;
    bool m_filling = false; // the dialog's own writes to its boxes
};
