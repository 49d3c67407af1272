#pragma once
// The ORB sound tab: audio recording and its channel per camera, the live, monitoring and network audio
// choices; one record byte a list.

#include "zel_orb/orb_page.h"

constexpr UINT IDD_ORB_SOUND = 164;

class zuRSetupORBSoundDlg : public orb_page {
public:
    zuRSetupORBSoundDlg();

    void loadFromRecord() override;
    void saveToRecord() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnChoiceChanged(UINT) { UpdateData(TRUE); }

private:
    int m_audioChannel[4] = {};
    int m_audioRec[4] = {};
    int m_liveAudio = 0;
    int m_monitor = 0;
    int m_networkAudio = 0;

    DECLARE_MESSAGE_MAP()
};
