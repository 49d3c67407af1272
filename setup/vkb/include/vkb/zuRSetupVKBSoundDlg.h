#pragma once
// The VKB Sound tab: audio and buzzer choices in a 16- or an 8-channel record; where the remote
// control has no buzzer of its own, its byte follows the key pad's.

#include "setup/family_page.h"
#include "setup/sound_choices.h"

constexpr UINT IDD_VKB_SOUND = 247;

class zuRSetupVKBSoundDlg : public family_page_dialog {
public:
    zuRSetupVKBSoundDlg();

    void setRecord16(BYTE* record) {
        m_record16 = record;
        m_record8 = nullptr;
    }
    void setRecord8(BYTE* record) {
        m_record8 = record;
        m_record16 = nullptr;
    }

    void takeValues(const page_values& values) override;
    void saveToRecord() override;
    void loadFromRecord() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    setup::record_view record() const;
    sound_choices& choices() { return m_record8 != nullptr ? m_choices8 : m_choices16; }

    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
    sound_choices m_choices16;
    sound_choices m_choices8;
};
