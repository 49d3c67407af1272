#pragma once
// The ZEL event page: the four alarm inputs and cameras, what drives the alarm out, the buzzer and
// e-mail, their settings, the disk events, and (setup version 11 on, company 28) the PTZ preset of each
// PTZ channel; every operator change is told to the main dialog.

#include "setup/edit_baseline.h"
#include "setup/event_rows.h"
#include "setup/record_view.h"
#include "zel_orb/zel_record.h"
#include "zel_orb/zuRSetupZELBaseDlg.h"

constexpr UINT IDD_ZEL_EVENT = 243;

class zuRSetupZELEventDlg : public zuRSetupZELBaseDlg {
public:
    static constexpr int IDC_TEMPERATURE = 336;
    static constexpr int IDC_KEYPAD = 340, IDC_REMOTE = 341;
    static constexpr int IDC_MAIL_HDD = 342, IDC_MAIL_NOTIFICATION = 343;
    static constexpr int IDC_DRIVE = 344, IDC_SMART_ALARM = 345;
    static constexpr int IDC_FREQUENCY = 350;

    zuRSetupZELEventDlg();

    void fillLists() override;
    void loadFromRecord() override;
    void saveToRecord() override;
    BOOL applyPage();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnFieldChange(UINT id);
    afx_msg void OnTemperatureKillFocus();
    afx_msg void OnCheckIntervalKillFocus();
    afx_msg void OnPresetChannelChange();
    afx_msg void OnNothing() {}

private:
    setup::record_view record() const { return setup::record_view(m_record, ZEL_RECORD_SIZE); }
    bool frequencyStored() const;
    bool presetsStored() const;
    void loadPresets(int channel);
    // The shown channel's presets; a box is written where it differs from `was`.
    void savePresets(int channel, const event_rows& was);
    event_shown shownNow() const {
        return {m_rows, m_temperature, event_rows::shownInterval(m_checkInterval)};
    }

    event_rows m_rows;
    setup::edit_baseline<event_shown> m_shown;
    int m_keypad = -1, m_remote = -1, m_mailHdd = -1, m_mailNotification = -1;
    int m_drive = -1, m_smartAlarm = -1;
    int m_checkInterval = 0;
    int m_temperature = 0;

    DECLARE_MESSAGE_MAP()
};
