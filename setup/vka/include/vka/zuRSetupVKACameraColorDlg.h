#pragma once
// Camera page 2: each channel's brightness, contrast, tint and colour, 1 to 100.

#include "vka/vka_camera_page.h"

constexpr UINT IDD_VKA_CAMERA_COLOR = 135;

class zuRSetupVKACameraColorDlg : public vka_camera_page {
public:
    static constexpr int IDC_GRID = 1016;
    static constexpr int IDC_CONTENT = 589;

    zuRSetupVKACameraColorDlg();

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
