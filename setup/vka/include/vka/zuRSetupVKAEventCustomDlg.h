#pragma once
// The user-defined events: a grid of the recorder's combined events (name, active, condition), and
// the "User Defined Event Editor" that picks the sensor, motion and video-loss sources of one event.

#include "vka/vka_event_pages.h"

#include <array>
#include <cstdint>
#include <string>

constexpr UINT IDD_VKA_EVENT_CUSTOM = 151;
constexpr UINT IDD_VKA_EVENT_USER_EDIT = 152;

// The condition of an event: its sources' items joined by "  &  " (bits 0 to 15 of each mask).
std::u16string VkaEventCondition(std::uint32_t sensorMask, std::uint32_t motionMask, std::uint32_t vlossMask);

class zuRSetupVKAEventUserEditDlg : public CDialog {
public:
    static constexpr int IDC_NUMBER = 1036;
    static constexpr int IDC_DESCRIPTION = 1038;
    static constexpr int IDC_CONDITION = 1041;
    static constexpr int IDC_OK = 1039;
    static constexpr int IDC_CANCEL = 1040;
    static constexpr int IDC_SENSOR_FIRST = 227;
    static constexpr int IDC_MOTION_FIRST = 243;
    static constexpr int IDC_VLOSS_FIRST = 259;
    static constexpr std::size_t SLOT_SIZE = 104;

    zuRSetupVKAEventUserEditDlg() : CDialog(IDD_VKA_EVENT_USER_EDIT) {}

    void setModel(int model) { m_model = model; }
    // The caller's copy of the event's slot, changed in place.
    void setSlot(std::uint8_t* slot) { m_slot = slot; }
    void setEventNumber(int number) { m_number = number; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    void buildCondition();
    void OnEnChangeEdtCondition();
    std::size_t maskOffset(int box) const;

    int m_model = 0;
    std::uint8_t* m_slot = nullptr;
    int m_number = 0;
    CString m_storedDescription;
    bool m_filling = false;
};

class zuRSetupVKAEventCustomDlg : public vka_event_page {
public:
    static constexpr int IDC_GRID = 1002;
    static constexpr int IDC_EDIT = 1018;
    static constexpr int COL_NAME = 1, COL_ACTIVE = 2, COL_CONDITION = 3;

    zuRSetupVKAEventCustomDlg();
    CDialog* editor() const { return m_editor; }
    // 16 with the firmware's field-7 flag, else 32.
    int events() const;

    void LoadVal() override;
    void SaveVal() override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnEdit();
    afx_msg void OnNothing() {}

private:
    void showCondition(int event);

    CDialog* m_editor = nullptr;

    DECLARE_MESSAGE_MAP()
};
