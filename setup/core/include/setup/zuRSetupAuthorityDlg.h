#pragma once
// "User authority": the rights of the MANAGER and USER groups, one bit per right.

#include "ui/afx.h"

constexpr UINT IDD_USER_AUTHORITY = 331;

// Rights bits.
constexpr BYTE RIGHT_LIVE = 0x01;
constexpr BYTE RIGHT_ARCHIVE = 0x02;
constexpr BYTE RIGHT_RECORDING = 0x04;
constexpr BYTE RIGHT_SETUP = 0x08;
constexpr BYTE RIGHT_SEARCH = 0x10;

// Check boxes by right (live, archive, recording, setup, search).
constexpr int IDC_MANAGER_RIGHTS[5] = {544, 551, 550, 549, 235};
constexpr int IDC_USER_RIGHTS[5] = {545, 546, 547, 548, 236};

class zuRSetupAuthorityDlg : public CDialog {
public:
    zuRSetupAuthorityDlg(BYTE managerRights, BYTE userRights, CWnd* parent = nullptr);
    BYTE getManagerRights() const { return manager_; }
    BYTE getUserRights() const { return user_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    BYTE manager_;
    BYTE user_;
};
