#pragma once
// Camera page 3: each channel's PTZ ID, protocol and baud rate; an ID another channel has is refused.

#include "vka/vka_camera_page.h"

#include <array>

constexpr UINT IDD_VKA_CAMERA_PTZ = 137;

class zuRSetupVKACameraPtzDlg : public vka_camera_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_CONTENT = 594;
    static constexpr int COL_ID = 1;
    static constexpr int COL_PROTOCOL = 2;
    static constexpr int COL_BAUD = 3;

    zuRSetupVKACameraPtzDlg();

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
    void OnGridValueChanged(LONG col, LONG row) override;

private:
    void OnIdChanged(LONG row);

    // Each channel's PTZ ID as last accepted.
    std::array<int, vka::CHANNELS> lastPtzIds;
    // What the load put in the cells (-1: no item for the stored byte).
    std::array<std::array<int, 3>, vka::CHANNELS> m_shown{};
};
