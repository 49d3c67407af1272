#pragma once
// The QX HDD event page: the disk-full event, the smart alarm and its check interval.

#include "qx/qx_grid_page.h"

constexpr UINT IDD_QX_EVENT_HDD = 351;

class zuRSetupQXSystemEventSensorHDDEventDlg : public qx_grid_page {
public:
    static constexpr int IDC_DISK_FULL = 6247;
    static constexpr int IDC_SMART_ALARM = 345;
    static constexpr int IDC_CHECK_INTERVAL = 362;
    static constexpr int IDC_HDD_FAIL = 6267; // never shown, loaded or saved
    zuRSetupQXSystemEventSensorHDDEventDlg() : qx_grid_page(IDD_QX_EVENT_HDD, 0) {}

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
