#pragma once
// The QX alarm output page: one output at a time, chosen by a selector; switching writes the shown
// output's entry at once and shows the chosen one.

#include "qx/qx_grid_page.h"

constexpr UINT IDD_QX_EVENT_ALARM_OUTPUT = 352;

class zuRSetupQXSystemEventSensorAlarmOutputDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 6249;
    static constexpr int IDC_OUTPUT = 6272;
    static constexpr int IDC_MODE = 6273;
    static constexpr int IDC_TYPE = 6274;
    static constexpr int IDC_OPERATION = 6275;
    static constexpr int IDC_DURATION = 1029;
    static constexpr int IDC_HDD_EVENT = 363;
    zuRSetupQXSystemEventSensorAlarmOutputDlg() : qx_grid_page(IDD_QX_EVENT_ALARM_OUTPUT, IDC_GRID) {}

    int currentOutput() const { return m_current; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void LoadVal() override;
    void SaveVal() override;

private:
    void OnOutputChange();
    void storeOutput(int output);
    void loadOutput(int output);

    int m_current = 0;
};
