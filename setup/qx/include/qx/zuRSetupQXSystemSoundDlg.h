#pragma once
// The QX sound page: live audio, default audio channel, network audio both ways and the key pad
// buzzer, each the index of a list's item.

#include "qx/qx_system_page.h"

constexpr UINT IDD_QX_SYSTEM_SOUND = 348;

class zuRSetupQXSystemSoundDlg : public qx_system_page {
public:
    zuRSetupQXSystemSoundDlg() : qx_system_page(IDD_QX_SYSTEM_SOUND) {}

    static constexpr int IDC_LIVE_AUDIO = 1024;
    static constexpr int IDC_AUDIO_CHANNEL = 1026;
    static constexpr int IDC_NETWORK_SEND = 1025;
    static constexpr int IDC_NETWORK_RECEIVE = 1027;
    static constexpr int IDC_KEY_PAD = 341;

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;
};
