#pragma once
// The QX alarm input page: per channel the sensor's two choices and its name.

#include "qx/qx_grid_page.h"

constexpr UINT IDD_QX_EVENT_ALARM_INPUT = 355;

class zuRSetupQXSystemEventSensorAlarmInputDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 6249;
    zuRSetupQXSystemEventSensorAlarmInputDlg() : qx_grid_page(IDD_QX_EVENT_ALARM_INPUT, IDC_GRID) {}

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
    // A typed name that is no valid host text is emptied.
    void OnGridEdited(int col, int row) override;
};
