#pragma once
// The QX IP camera page: the recorder's four IP cameras (name, URL, two choices); a double click on a
// row opens the IP camera dialog on that camera.

#include "qx/qx_grid_page.h"

constexpr UINT IDD_QX_IP_CAMERA = 702;

class zuRSetupQXSystemIPCameraSetupPropertyDlg;

class zuRSetupQXSystemIPCameraSetupDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_GROUP = 6300;
    static constexpr int ENTRIES = 4;
    zuRSetupQXSystemIPCameraSetupDlg() : qx_grid_page(IDD_QX_IP_CAMERA, IDC_GRID) {}

    // The IP camera dialog while it runs.
    zuRSetupQXSystemIPCameraSetupPropertyDlg* propertyDialog() const { return m_dialog; }

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
    void OnGridDoubleClick(int col, int row) override;

private:
    zuRSetupQXSystemIPCameraSetupPropertyDlg* m_dialog = nullptr;
};
