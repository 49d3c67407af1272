#pragma once
// The QX camera PTZ page: per channel the PTZ address, protocol and baud rate, and a button that opens
// "PTZ Properties" on the channel's whole PTZ entry (written at once when it ends with OK).

#include "qx/qx_grid_page.h"
#include "setup/zuRSetupPtzDlg.h"

constexpr UINT IDD_QX_CAMERA_PTZ = 346;

class zuRSetupQXSystemCameraPtzDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_GROUP = 594;
    static constexpr int COL_BUTTON = 4;
    zuRSetupQXSystemCameraPtzDlg() : qx_grid_page(IDD_QX_CAMERA_PTZ, IDC_GRID) {}

    // The PTZ dialog while it runs.
    zuRSetupPtzDlg* ptzDialog() const { return m_ptzDialog; }

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
    void OnGridButton(int col, int row) override;

private:
    zuRSetupPtzDlg* m_ptzDialog = nullptr;
};
