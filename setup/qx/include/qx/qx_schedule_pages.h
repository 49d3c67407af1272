#pragma once
// The QX record frame's schedule pages: the continuous/motion page, the alarm page and the IP
// continuous/motion page. Each edits one of eight schedules (one for every day, or one per day chosen
// in the day list) in two views: the channels' parameters of one hour under an hour strip, edited
// for the selected hours with the record-set dialog, or the schedule grid painting the record mode
// cells. Every edit reaches the record at once; the frame's OK writes the shown schedule once more.

#include "qx/qx_record_page.h"
#include "qx/qx_schedule_dialogs.h"
#include "setup/record_strips.h"

constexpr UINT IDD_QX_RECORD_MOTION = 356;
constexpr UINT IDD_QX_RECORD_ALARM = 360;
// The IP page's own template id; the frame makes it from the continuous/motion page's template.
constexpr UINT IDD_QX_IP_RECORD_MOTION = 700;

class qx_schedule_page : public qx_record_page {
public:
    static constexpr int IDC_MOTION_GROUP = 6281;
    static constexpr int IDC_ALARM_GROUP = 6280;
    static constexpr int IDC_DAY_LABEL = 644;
    static constexpr int IDC_DAY = 6257;
    static constexpr int IDC_MODE = 356;
    static constexpr int IDC_STRIP_PLACE = 357;
    static constexpr int IDC_LIST = 347;
    static constexpr int IDC_SET = 355;
    static constexpr int IDC_PARAMETER_VIEW = 367;
    static constexpr int IDC_SCHEDULE_VIEW = 368;
    static constexpr int IDC_STRIP = 9991;

    // Called by the frame.
    void setDayScheduleFlag(bool perDay) { m_perDay = perDay; }
    // Writes the strip's size, rate, quality and audio planes into the shown schedule.
    void SaveVal();
    // Shows the schedule the flag and the day list choose, from the record.
    void LoadVal();

    bool dayScheduleFlag() const { return m_perDay; }
    int scheduleIndex() const { return m_scheduleIndex; }
    CListCtrl& list() { return m_list; }
    zuRSetupRecordPropertyQX& strip() { return m_strip; }
    virtual qx_record_schedule_dlg& schedulePage() = 0;

protected:
    struct kind {
        std::size_t schedules; // block offset of schedule 0
        int group;             // the group box and its text
        int groupText;
        bool alarm;            // the strip's alarm copy, the alarm buffer of the record-set dialog
        bool palTexts;         // the list follows the video system (else NTSC texts always)
        bool swallowKeys;      // Enter and Escape do nothing
        bool reloadAfterStrip; // a strip change reloads the strip's copy from the record
        bool scheduleViewHidesMode; // the schedule view hides the (never shown) mode list too
    };
    qx_schedule_page(UINT templateId, const kind& k) : qx_record_page(templateId), m_kind(k) {}

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    afx_msg void OnSet();
    afx_msg void OnParameterView();
    afx_msg void OnScheduleView();
    afx_msg void OnDayChanged();
    afx_msg LRESULT OnStripChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGridChanged(WPARAM, LPARAM) { return 0; }

private:
    BYTE* currentSchedule() const;
    void takeSchedule();
    void copyStrip(BYTE* out) const;
    void putStrip(const BYTE* in);
    void rebuildList(const BYTE* schedule);
    void rebuildFromStrip();
    void writeSchedule();
    void reload();

    kind m_kind;
    CListCtrl m_list;
    zuRSetupRecordPropertyQX m_strip;
    int m_scheduleIndex = -1;
    bool m_perDay = false;

    DECLARE_MESSAGE_MAP()
};

class zuRSetupQXRecordContinuousMotionRecordingDlg : public qx_schedule_page {
public:
    zuRSetupQXRecordContinuousMotionRecordingDlg();
    qx_record_schedule_dlg& schedulePage() override { return m_schedule; }

protected:
    zuRSetupQXRecordContinuousMotionRecordingDlg(UINT templateId, const kind& k) : qx_schedule_page(templateId, k) {}

private:
    zuRSetupQXMotionRecordScheduleDlg m_schedule;
};

class zuRSetupQXRecordAlarmRecordingDlg : public qx_schedule_page {
public:
    zuRSetupQXRecordAlarmRecordingDlg();
    qx_record_schedule_dlg& schedulePage() override { return m_schedule; }

private:
    zuRSetupQXAlarmRecordScheduleDlg m_schedule;
};

// Created and loaded by the frame, never shown (its section button stays hidden).
class zuRSetupQXIPRecordContinuousMotionRecordingDlg : public zuRSetupQXRecordContinuousMotionRecordingDlg {
public:
    zuRSetupQXIPRecordContinuousMotionRecordingDlg();
};
