#pragma once
// The ORB system tab: the recorder's identity as the record gives it, the buzzer, disk overwrite and
// network speed choices, and the three accounts' passwords, which the password dialog writes into the
// record as soon as it ends with OK.

#include "zel_orb/orb_page.h"

constexpr UINT IDD_ORB_SYSTEM = 166;
constexpr UINT IDD_ORB_SYSTEM_PASSWORD = 110;

class zuRSetupORBSystemDlg : public orb_page {
public:
    zuRSetupORBSystemDlg();

    void loadFromRecord() override;
    void saveToRecord() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnChoiceChanged(UINT) { UpdateData(TRUE); }
    afx_msg void OnSetPassword();

private:
    int m_buzzerAlarm = 0;
    int m_buzzerDiskError = 0;
    int m_buzzerDiskFull = 0;
    int m_buzzerKey = 0;
    int m_buzzerVideoLoss = 0;
    int m_overwrite = 0;
    int m_account = 0;
    CString m_diskSize;
    CString m_hwVersion;
    CString m_ip;
    CString m_mac;
    CString m_disks;
    CString m_swVersion;
    CString m_videoSignal;
    int m_networkSpeed = 0;

    DECLARE_MESSAGE_MAP()
};

// Sets one account's password: the digits 1 to 4 only, typed twice alike.
class zuRSetupORBSystemPasswordDlg : public CDialog {
public:
    static constexpr int MAX_CHARS = 10;

    explicit zuRSetupORBSystemPasswordDlg(int account, CWnd* parent = nullptr);

    bool isValidPassword() const;
    // The new password with its terminator into a slot of `size` bytes (at most size - 1 characters).
    void copyPasswordTo(BYTE* destination, std::size_t size) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void setTexts();
    int warn(int textId);

    int m_account;
    CString m_accountName;
    CString m_password;
    CString m_confirm;
};
