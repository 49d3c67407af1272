#pragma once
// The ZEL Sound tab: four audio choices, one record byte each.

#include "setup/sound_choices.h"
#include "zel_orb/zuRSetupZELBaseDlg.h"

constexpr UINT IDD_ZEL_SOUND = 220;

class zuRSetupZELSoundDlg : public zuRSetupZELBaseDlg {
public:
    zuRSetupZELSoundDlg();

    void fillLists() override;
    void loadFromRecord() override;
    void saveToRecord() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSelChange() { notifyChanged(); }

private:
    sound_choices m_choices;

    DECLARE_MESSAGE_MAP()
};
