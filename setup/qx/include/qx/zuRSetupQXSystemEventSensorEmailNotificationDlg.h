#pragma once
// The QX e-mail notification page: which events the recorder reports by mail and how often, and a
// digit per channel in three columns.

#include "qx/qx_grid_page.h"

constexpr UINT IDD_QX_EVENT_EMAIL = 354;

class zuRSetupQXSystemEventSensorEmailNotificationDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 6249;
    static constexpr int IDC_NOTIFICATION = 386;
    static constexpr int IDC_HDD_EVENT = 363;
    static constexpr int IDC_BOOTING = 6277;
    static constexpr int IDC_SETUP_CHANGE = 6276;
    static constexpr int IDC_FREQUENCY = 364;
    zuRSetupQXSystemEventSensorEmailNotificationDlg() : qx_grid_page(IDD_QX_EVENT_EMAIL, IDC_GRID) {}

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
