#pragma once
// The QX buzzer page: when and how the recorder's buzzer sounds, and a digit per channel in three
// columns.

#include "qx/qx_grid_page.h"

constexpr UINT IDD_QX_EVENT_BUZZER = 353;

class zuRSetupQXSystemEventSensorBuzzerOutDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 6249;
    static constexpr int IDC_OPERATION = 6275;
    static constexpr int IDC_HDD_EVENT = 363;
    static constexpr int IDC_MODE = 6273;
    static constexpr int IDC_DURATION = 1029;
    zuRSetupQXSystemEventSensorBuzzerOutDlg() : qx_grid_page(IDD_QX_EVENT_BUZZER, IDC_GRID) {}

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
