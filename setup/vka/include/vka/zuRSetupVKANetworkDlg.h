#pragma once
// The network section's page: the network speed.

#include "vka/vka_page.h"

constexpr UINT IDD_VKA_NETWORK = 695;

class zuRSetupVKANetworkDlg : public vka_page {
public:
    static constexpr int IDC_SPEED = 1120;

    zuRSetupVKANetworkDlg();

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
