#pragma once
// The VKB event page over the 16- or the 8-channel record: per camera group and relay the alarm
// inputs, the relay masks the action check boxes set at each click, the shown relay's own settings,
// the buzzer and e-mail settings, the smart alarm, panic, frequency and stop-record settings, and the
// PTZ presets moved to on events.

#include "setup/edit_baseline.h"
#include "setup/event_rows.h"
#include "setup/family_page.h"
#include "setup/record_view.h"
#include "vkb/vkb_record.h"

constexpr UINT IDD_VKB_EVENT = 249;
constexpr UINT IDD_VKB_EVENT_65 = 342;

// Where a VKB record keeps its event fields; every name is in both layouts.
struct vkb_event_fields {
    std::size_t recordSize;
    std::size_t channels;
    setup::layout_block vlossRelays, motionRelays, buzzerVloss, mailVloss, buzzerMotion, mailMotion;
    setup::layout_block inputs, inputRelays, inputBuzzer, inputMail, inputOperation, inputType;
    setup::layout_block relays, relayDuration, relayType, relayMode, relayOperation, relayStopRecord;
    setup::layout_block buzzerDuration, buzzerOperation, buzzerMode, buzzerHdd;
    setup::layout_block checkInterval, temperature, smartAlarm, hddRelays;
    setup::layout_block mailHdd, mailPanic, mailNotification, mailFrequency;
    setup::layout_block presetOperation, presets;
};

consteval vkb_event_fields make_vkb_event_fields(std::span<const setup::layout_block> t, std::size_t size,
                                                 std::size_t channels) {
    using setup::block_named;
    return {size,
            channels,
            block_named(t, "cameras.vloss_relays"),
            block_named(t, "cameras.motion_relays"),
            block_named(t, "cameras.buzzer_vloss"),
            block_named(t, "cameras.mail_vloss"),
            block_named(t, "cameras.buzzer_motion"),
            block_named(t, "cameras.mail_motion"),
            block_named(t, "alarm_inputs"),
            block_named(t, "alarm_inputs.relays"),
            block_named(t, "alarm_inputs.buzzer"),
            block_named(t, "alarm_inputs.mail"),
            block_named(t, "alarm_inputs.operation"),
            block_named(t, "alarm_inputs.type"),
            block_named(t, "relays"),
            block_named(t, "relays.duration"),
            block_named(t, "relays.type"),
            block_named(t, "relays.mode"),
            block_named(t, "relays.operation"),
            block_named(t, "relays.stop_record"),
            block_named(t, "buzzer.duration"),
            block_named(t, "buzzer.operation"),
            block_named(t, "buzzer.mode"),
            block_named(t, "buzzer.hdd"),
            block_named(t, "check_interval"),
            block_named(t, "temperature"),
            block_named(t, "smart_alarm"),
            block_named(t, "hdd_relays"),
            block_named(t, "mail.hdd"),
            block_named(t, "mail.panic"),
            block_named(t, "mail.notification"),
            block_named(t, "mail.frequency"),
            block_named(t, "ptz_presets.operation"),
            block_named(t, "ptz_presets")};
}

constexpr vkb_event_fields VKB16_EVENT = make_vkb_event_fields(VKB16_LAYOUT, VKB16_RECORD_SIZE, 16);
constexpr vkb_event_fields VKB8_EVENT = make_vkb_event_fields(VKB8_LAYOUT, VKB8_RECORD_SIZE, 8);
// Only the 8-channel record keeps the stop-record settings of the buzzer and of e-mail.
constexpr setup::layout_block VKB8_BUZZER_STOP = setup::block_named(VKB8_LAYOUT, "buzzer.stop_record");
constexpr setup::layout_block VKB8_MAIL_STOP = setup::block_named(VKB8_LAYOUT, "mail.stop_record");

class zuRSetupVKBEventDlg : public family_page_dialog {
public:
    static constexpr int IDC_RELAY = 279;
    static constexpr int IDC_SMART_ALARM = 345;
    static constexpr int IDC_TEMPERATURE = 340;
    static constexpr int IDC_MAIL_HDD = 343;
    static constexpr int IDC_MAIL_NOTIFICATION = 348;
    static constexpr int IDC_FREQUENCY = 350;
    static constexpr int IDC_PANIC = 553;
    static constexpr int IDC_STOP_OUT = 336, IDC_STOP_BUZZER = 346, IDC_STOP_MAIL = 554;

    zuRSetupVKBEventDlg();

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

    int group() const { return m_group; }
    int relay() const { return m_relay; }
    static int groupFirstChannel(int group);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnGroup(UINT id);
    afx_msg void OnMaskClick(UINT id);
    afx_msg void OnHddChange();
    afx_msg void OnRelayChange();
    afx_msg void OnPtzChannelChange();
    afx_msg void OnCheckIntervalKillFocus();

private:
    setup::record_view record() const;
    const vkb_event_fields& fields() const { return m_record16 != nullptr ? VKB16_EVENT : VKB8_EVENT; }
    bool eight() const { return m_record16 == nullptr && m_record8 != nullptr; }
    // Alarm-input models keep inputs 1..4 on every group.
    bool inputsFixed() const;
    // The alarm-input entry of row k, and the camera of row k, or -1 past the record's channels.
    int inputOf(int first, int k) const;
    int cameraOf(int first, int k) const;
    bool relayValid() const { return m_relay >= 0 && static_cast<std::size_t>(m_relay) < fields().channels; }
    void setTexts();
    void fillLists();
    void loadGroup(int first);
    void saveGroup(int first);
    void loadPresets(int first, int channel);
    // The shown channel's presets; a box is written where it differs from `was`.
    void savePresets(int first, int channel, const event_rows& was);
    event_shown shownNow() const {
        return {m_rows, m_temperature, event_rows::shownInterval(m_checkInterval)};
    }
    // Sets bit `relay` of a mask to `on`.
    void setMaskBit(std::size_t at, bool on);
    void showInputGroup(bool shown);

    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
    int m_relay = 0;
    int m_group = 0;
    int m_smartAlarm = -1;
    int m_temperature = 0;
    int m_checkInterval = 0;
    int m_mailHdd = -1;
    int m_mailNotification = -1;
    int m_stopOut = -1, m_stopBuzzer = -1, m_stopMail = -1;
    event_rows m_rows;
    setup::edit_baseline<event_shown> m_shown;

    DECLARE_MESSAGE_MAP()
};
