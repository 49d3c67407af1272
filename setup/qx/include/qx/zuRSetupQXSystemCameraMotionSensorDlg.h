#pragma once
// The QX motion sensor page: per channel the motion sensitivity, and a button that opens the motion
// area editor over the camera's current picture (the area written at once when it ends with OK).

#include "qx/qx_grid_page.h"
#include "setup/motion_area_editor.h"

constexpr UINT IDD_QX_CAMERA_MOTION = 357;

class zuDrawInterface;

class zuRSetupQXSystemCameraMotionSensorDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_GROUP = 33;
    static constexpr int COL_BUTTON = 2;
    zuRSetupQXSystemCameraMotionSensorDlg() : qx_grid_page(IDD_QX_CAMERA_MOTION, IDC_GRID) {}

    // The caller's picture source (a zuDrawInterface), or 0.
    void setPictureSource(INT_PTR source) { m_pictureSource = reinterpret_cast<zuDrawInterface*>(source); }
    // The area editor while it runs.
    zuRSetupMotionAreaQXDlg* areaEditor() const { return m_areaEditor; }

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
    void OnGridButton(int col, int row) override;

private:
    zuDrawInterface* m_pictureSource = nullptr;
    zuRSetupMotionAreaQXDlg* m_areaEditor = nullptr;
};
