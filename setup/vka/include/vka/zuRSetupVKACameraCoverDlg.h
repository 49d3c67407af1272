#pragma once
// Camera page 4: each channel's covert flag and the on-screen display of the main and spot monitors.

#include "ui/afx/common_controls.h"
#include "vka/vka_camera_page.h"

#include <array>

constexpr UINT IDD_VKA_CAMERA_COVER = 141;

class zuRSetupVKACameraCoverDlg : public vka_camera_page {
public:
    static constexpr int IDC_GRID = 1016;
    static constexpr int IDC_SUB_MENU_GROUP = 47;
    static constexpr int IDC_CONTENT = 48;
    static constexpr int IDC_MAIN_TITLE = 1025;
    static constexpr int IDC_MAIN_STATUS = 1026;
    static constexpr int IDC_MAIN_TIME = 1027;
    static constexpr int IDC_BORDER_COLOR = 1024;
    static constexpr int IDC_GUI_ALPHA = 1019;
    static constexpr int IDC_GUI_ALPHA_VALUE = 412;
    static constexpr int IDC_MOTION_DISPLAY = 410;
    static constexpr int IDC_ACTIVE_AREA = 1029;
    static constexpr int IDC_INACTIVE_AREA = 1030;
    static constexpr int IDC_SPOT_TITLE = 1028;
    static constexpr int IDC_SPOT_STATUS = 1031;
    static constexpr int IDC_SPOT_TIME = 1032;
    static constexpr int IDC_SPOT_COLOR = 1033;
    static constexpr int IDC_ALPHA_LABEL = 52;
    static constexpr int IDC_TIME_LABEL = 60;

    zuRSetupVKACameraCoverDlg();

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;

    afx_msg void OnSliderDraw(NMHDR* header, LRESULT* result);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnMotionDisplayCheck();
    afx_msg void OnAreaClicked();

private:
    // 0: Active Area selected, 1: Inactive Area, -1: neither.
    int radioValue() const;

    CSliderCtrl m_slider;
    // What the load put in each control, so a control nobody changed leaves its byte as it came.
    std::array<int, vka::CHANNELS> m_shownCovert{};
    struct shown_box {
        int id;
        std::size_t offset;
        UINT state;
    };
    std::array<shown_box, 7> m_shownBoxes{};
    int m_shownBorder = -1, m_shownSpotColor = -1;
    bool m_sliderMoved = false;
    bool m_areaClicked = false;

    DECLARE_MESSAGE_MAP()
};
