#pragma once
// The QX camera colour page: per channel four picture values 0 to 100, each a list of "0" to "100".

#include "qx/qx_grid_page.h"

constexpr UINT IDD_QX_CAMERA_COLOR = 347;

class zuRSetupQXSystemCameraColorDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_GROUP = 589;
    zuRSetupQXSystemCameraColorDlg() : qx_grid_page(IDD_QX_CAMERA_COLOR, IDC_GRID) {}

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
