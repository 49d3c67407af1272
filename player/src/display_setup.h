#pragma once
// The Display Setup dialog after each open: pictures of the two-field video types woven
// (Interlace) or line-doubled (De-Interlace).
#include "ui/afx.h"

constexpr UINT IDD_DISPLAY_SETUP = 136;
constexpr int IDC_INTERLACE = 1035;
constexpr int IDC_DEINTERLACE = 1036;

class DisplaySetup : public CDialog {
public:
    explicit DisplaySetup(CWnd* parent = nullptr) : CDialog(IDD_DISPLAY_SETUP, parent) {}
    // 1 Interlace, 0 De-Interlace, -1 neither (also before OK).
    int result = -1;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};
