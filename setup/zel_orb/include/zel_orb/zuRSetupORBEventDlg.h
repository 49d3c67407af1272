#pragma once
// The ORB event tab: the four alarm inputs (status, camera, type) and the four relay outputs (on/off,
// mode, duration in seconds) with the relay type; one record byte a list, the durations two.

#include "zel_orb/orb_page.h"

constexpr UINT IDD_ORB_EVENT = 284;

class zuRSetupORBEventDlg : public orb_page {
public:
    zuRSetupORBEventDlg();

    void loadFromRecord() override;
    void saveToRecord() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnChoiceChanged(UINT) { UpdateData(TRUE); }

private:
    int m_alarmCamera[4] = {};
    int m_duration[4] = {};
    int m_mode[4] = {};
    int m_relayType = 0;
    int m_relayOut[4] = {};
    int m_status[4] = {};
    int m_type[4] = {};

    DECLARE_MESSAGE_MAP()
};
