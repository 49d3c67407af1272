#pragma once
// The audio section's page: the live-audio channel and network audio.

#include "vka/vka_page.h"

constexpr UINT IDD_VKA_SOUND = 167;

class zuRSetupVKASoundDlg : public vka_page {
public:
    static constexpr int IDC_LIVE_AUDIO = 1024;
    static constexpr int IDC_TRANSMITTER = 1025;
    static constexpr int IDC_RECEIVER = 237;

    zuRSetupVKASoundDlg();

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
