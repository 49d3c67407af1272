#pragma once
// The ZEL "Record" page: the schedule mode and the day shown, the event times and intensive
// recording, and for each of the eight day blocks the alarm and continuous/motion property strips
// and the three hour schedules of the four channels. Day data reaches the record as soon as it
// changes; the other settings when the main dialog saves.

#include "setup/record_settings.h"
#include "setup/record_strips.h"
#include "setup/record_tables.h"
#include "setup/record_view.h"
#include "zel_orb/zel_record.h"
#include "zel_orb/zuRSetupZELBaseDlg.h"

constexpr UINT IDD_ZEL_RECORD = 218;

class zuRSetupZELRecordDlg : public zuRSetupZELBaseDlg {
public:
    static constexpr int ID_ALARM_STRIP = 9991;
    static constexpr int ID_ALARM_GRID = 9992;
    static constexpr int ID_CONT_STRIP = 9993;
    static constexpr int ID_CONT_GRID = 9994;
    static constexpr int ID_MOTION_GRID = 9995;

    zuRSetupZELRecordDlg();

    void fillLists() override;
    void loadFromRecord() override;
    void saveToRecord() override;

    // The entry's texts into `out`; what the rules do not reach keeps its value.
    void formatEntry(const ZELRecordEntry& entry, record_row_texts& out) const;
    const record_row_texts& alarmRow(int r) const { return m_alarmRows[r & 3]; }
    const record_row_texts& continuousRow(int r) const { return m_contRows[r & 3]; }
    int shownDay() const;
    int settingsMode() const { return m_settingsMode; }

    zuRSetupRecordPropertyZEL& alarmStrip() { return m_alarmStrip; }
    zuRSetupRecordPropertyZEL& contStrip() { return m_contStrip; }
    zuRSetupRecordTableZEL& alarmGrid() { return m_alarmGrid; }
    zuRSetupRecordTableZEL& contGrid() { return m_contGrid; }
    zuRSetupRecordTableZEL& motionGrid() { return m_motionGrid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnSetAlarm();
    afx_msg void OnSetContinuous();
    afx_msg void OnScheduleModeChange();
    afx_msg void OnComboChange();
    afx_msg LRESULT OnStripChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGridChanged(WPARAM wParam, LPARAM lParam);

private:
    setup::record_view record() const { return setup::record_view(m_record, ZEL_RECORD_SIZE); }
    void setTexts();
    void createScheduleControls();
    // The five controls from day block d, or back into it.
    void exchangeDay(int d, bool toRecord);
    void storeDay();
    void showDay();
    void showRows();
    void runSet(bool alarm);

    int m_isPal = 0;
    int m_settingsMode = 0;
    int m_scheduleMode = -1;
    int m_preEvent = -1;
    int m_postEvent = -1;
    int m_intensiveUse = -1;
    int m_intensivePriority = -1;
    int m_day = -1;
    record_row_texts m_alarmRows[4];
    record_row_texts m_contRows[4];

    zuRSetupRecordPropertyZEL m_alarmStrip;
    zuRSetupRecordPropertyZEL m_contStrip;
    zuRSetupRecordTableZEL m_alarmGrid;
    zuRSetupRecordTableZEL m_contGrid;
    zuRSetupRecordTableZEL m_motionGrid;

    DECLARE_MESSAGE_MAP()
};
