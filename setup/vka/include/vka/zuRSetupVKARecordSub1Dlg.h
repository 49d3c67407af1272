#pragma once
// The record dialog's first tab: normal or intensive recording and weekly or daily schedules (both
// written the moment a radio button is clicked), each camera's sensor and user-event links, the
// pre- and post-event times and the panic recording (written by the dialog's OK).

#include "vka/vka_page.h"

#include <array>

constexpr UINT IDD_VKA_RECORD_MODE = 311;

class zuRSetupVKARecordSub1Dlg : public vka_page {
public:
    static constexpr int IDC_MODE_GROUP = 93;
    static constexpr int IDC_NORMAL = 300;
    static constexpr int IDC_INTENSIVE = 301;
    static constexpr int IDC_SCHEDULE_GROUP = 6270;
    static constexpr int IDC_WEEKLY = 1032;
    static constexpr int IDC_DAILY = 1033;
    static constexpr int IDC_LINK_GROUP = 94;
    static constexpr int IDC_SENSOR_HEAD = 95;
    static constexpr int IDC_EVENT_HEAD = 86;
    static constexpr int IDC_CAMERA_LABEL = 6205; // + c
    static constexpr int IDC_PRE_LABEL = 406;
    static constexpr int IDC_PRE = 455;
    static constexpr int IDC_POST_LABEL = 407;
    static constexpr int IDC_POST = 226;
    static constexpr int IDC_PANIC_LABEL = 408;
    static constexpr int IDC_PANIC = 456;
    static constexpr int IDC_PANIC_TIME_LABEL = 409;
    static constexpr int IDC_PANIC_TIME = 227;
    // The company whose recorders offer panic recording and a post-event time of 0.
    static constexpr int COMPANY_PANIC = 32;

    static constexpr int sensorCombo(int camera) { return camera == 0 ? 303 : 304 + 2 * camera; }
    static constexpr int eventCombo(int camera) { return camera == 0 ? 302 : 305 + 2 * camera; }

    zuRSetupVKARecordSub1Dlg();

    int recordMode() const { return m_recordMode; }
    int scheduleMode() const { return m_scheduleMode; }

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override;

    afx_msg void OnRecordModeClicked();
    afx_msg void OnScheduleModeClicked();
    afx_msg void OnPanicChanged();
    afx_msg void OnClose();

private:
    void fillLists();
    void takeRadios();
    void showRadios();
    void applyPanicRule();
    int selection(int id);

    // -1 while no radio of the group is selected.
    int m_recordMode = -1;
    int m_scheduleMode = -1;

    DECLARE_MESSAGE_MAP()
};
