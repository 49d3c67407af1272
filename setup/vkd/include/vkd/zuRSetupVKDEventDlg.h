#pragma once
// The VKD event page: per camera group the alarm inputs' operation and type and which inputs, video
// losses and motions drive the alarm out, the buzzer and e-mail ('0'/'1' bytes), the page-wide
// alarm-out, buzzer, e-mail, disk and frequency settings, and (hidden) PTZ presets moved to on events.

#include "setup/edit_baseline.h"
#include "setup/event_rows.h"
#include "setup/family_page.h"
#include "setup/record_view.h"

constexpr UINT IDD_VKD_EVENT = 339;

class zuRSetupVKDEventDlg : public family_page_dialog {
public:
    static constexpr int IDC_RELAY = 1296;
    static constexpr int IDC_DISK_FULL = 6247;
    static constexpr int IDC_FREQUENCY = 1299;
    static constexpr int IDC_BOOTING = 554;
    static constexpr int IDC_SMART_ALARM = 345;
    static constexpr int IDC_MAIL_HDD = 343;
    static constexpr int IDC_MAIL_NOTIFICATION = 348;

    zuRSetupVKDEventDlg();

    void setRecord(BYTE* record) { m_record = record; }
    void takeValues(const page_values& values) override;
    void saveToRecord() override;
    void loadFromRecord() override;

    int group() const { return m_group; }
    static int groupFirstChannel(int group);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnGroup(UINT id);
    afx_msg void OnEnablingChange(UINT id);
    afx_msg void OnRelayChange();
    afx_msg void OnPtzChannelChange();

private:
    setup::record_view record() const;
    void setTexts();
    void fillLists();
    void loadGroup(int first);
    void saveGroup(int first);
    void loadPresets(int first, int channel);
    // The shown channel's presets; a box is written where it differs from `was`.
    void savePresets(int first, int channel, const event_rows& was);
    // The company-71 rules of lists 328, 329, 337, 349 and 348.
    void applyEnabling(int list);

    BYTE* m_record = nullptr;
    int m_relay = 0;
    int m_group = 0;
    int m_mailHdd = -1;
    int m_mailNotification = -1;
    event_rows m_rows;
    setup::edit_baseline<event_rows> m_shown;

    DECLARE_MESSAGE_MAP()
};
