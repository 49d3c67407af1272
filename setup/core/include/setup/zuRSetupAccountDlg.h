#pragma once
// "Add / Modify User ID": one user account of the system page's list, edited in a private copy.

#include "setup/firmware_flags.h"
#include "ui/afx.h"

#include <cstddef>

constexpr UINT IDD_ACCOUNT = 224;
constexpr int IDC_ACCOUNT_USER = 578;
constexpr int IDC_ACCOUNT_GROUP = 385;
constexpr int IDC_ACCOUNT_EMAIL = 383;
constexpr int IDC_ACCOUNT_NOTIFY = 386;
constexpr int IDC_ACCOUNT_PASSWORD = 290;
constexpr int IDC_ACCOUNT_CONFIRM = 1051;
constexpr int IDC_ACCOUNT_EMAIL_LABEL = 101;

#pragma pack(push, 1)
struct AccountEntry {
    char userId[32];
    char password[32];
    char email[64];
    BYTE notification;
    BYTE group; // 0 USER, 1 MANAGER, 2 ADMIN
    BYTE reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(AccountEntry) == 132);
static_assert(offsetof(AccountEntry, password) == 32);
static_assert(offsetof(AccountEntry, email) == 64);
static_assert(offsetof(AccountEntry, notification) == 128);
static_assert(offsetof(AccountEntry, group) == 129);

class zuRSetupAccountDlg : public CDialog {
public:
    explicit zuRSetupAccountDlg(CWnd* parent = nullptr);

    void setModel(int model) { m_model = model; }
    void setFirmwareText(const char* text);
    // Add mode (editable 1) or modify mode (0); the two families' forms are one.
    void setAccountZEL(const BYTE* entry, int editable);
    void setAccountVKB(const BYTE* entry, int editable) { setAccountZEL(entry, editable); }
    void getAccountZEL(BYTE* entry) const;
    void getAccountVKB(BYTE* entry) const { getAccountZEL(entry); }

    // Whose recorders the password rules are those of: the ZEL and VKB models, or the VKD models.
    enum class rule_family { zel_vkb, vkd };
    // Whether a typed password may stand for this model under the company code (empty passes).
    static bool passwordAllowed(const CString& text, int model, int company,
                                rule_family family = rule_family::zel_vkb);
    // The warning text about the password rule, its digits adjusted to the model; a model and company
    // without an adjustment get the text as it is.
    static CString passwordRuleText(const CString& text, int model, int company,
                                    rule_family family = rule_family::zel_vkb);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnUserChanged();
    afx_msg void OnPasswordChanged();
    afx_msg void OnConfirmChanged();

private:
    void checkPassword(int id, CString& before);

    int m_model = 0;
    firmware_flags m_flags;
    char m_firmware[FIRMWARE_TEXT_SIZE] = {};
    AccountEntry m_entry{};
    int m_editable = 0;
    int m_group = -1;
    int m_notification = -1;
    CString m_userId;
    CString m_password;
    CString m_confirm;
    CString m_email;
    // The texts as the entry held them: one left as it was keeps its bytes.
    CString m_shownUserId, m_shownPassword, m_shownEmail;
    // What each password edit held before the change being checked.
    CString passwordBefore_;
    CString confirmBefore_;
    bool loading_ = false;

    DECLARE_MESSAGE_MAP()
};
