#pragma once
// The QX camera title page: per channel the camera's title and two choices.

#include "qx/qx_grid_page.h"

constexpr UINT IDD_QX_CAMERA_TITLE = 345;

class zuRSetupQXSystemCameraTitleDlg : public qx_grid_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_GROUP = 61;
    zuRSetupQXSystemCameraTitleDlg() : qx_grid_page(IDD_QX_CAMERA_TITLE, IDC_GRID) {}

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
    // A typed title that is no valid host text is emptied.
    void OnGridEdited(int col, int row) override;
};
