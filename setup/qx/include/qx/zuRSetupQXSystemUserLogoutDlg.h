#pragma once
// The QX auto logout page: whether the recorder logs an idle user out, and after how many minutes.

#include "qx/qx_system_page.h"

constexpr UINT IDD_QX_SYSTEM_USER_LOGOUT = 697;

class zuRSetupQXSystemUserLogoutDlg : public qx_system_page {
public:
    zuRSetupQXSystemUserLogoutDlg() : qx_system_page(IDD_QX_SYSTEM_USER_LOGOUT) {}

    static constexpr int IDC_AUTO_LOGOUT = 6257;
    static constexpr int IDC_DURATION = 1029;

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
