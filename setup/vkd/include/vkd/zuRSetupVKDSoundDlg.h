#pragma once
// The VKD Sound tab: audio and buzzer choices, one record byte each.

#include "setup/family_page.h"
#include "setup/sound_choices.h"

constexpr UINT IDD_VKD_SOUND = 334;

class zuRSetupVKDSoundDlg : public family_page_dialog {
public:
    zuRSetupVKDSoundDlg();

    void setRecord(BYTE* record) { m_record = record; }

    void takeValues(const page_values& values) override;
    void saveToRecord() override;
    void loadFromRecord() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    BYTE* m_record = nullptr;
    sound_choices m_choices;
};
