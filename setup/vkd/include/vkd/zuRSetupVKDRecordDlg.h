#pragma once
// The VKD full record page: the schedule mode, per channel and hour the record properties and the
// continuous, motion and alarm hours (daily, or per weekday), the event times, and the Set buttons
// that open the record-settings dialog on the shown group of four channels. Under company 65 the
// alarm hours have blocks, a strip and a Set of their own (the split layout); elsewhere they are
// folded into the hour's type byte (the combined layout).

#include "setup/family_page.h"
#include "setup/record_strips.h"
#include "setup/record_tables.h"
#include "vkd/vkd_record.h"
#include "vkd/vkd_record_settings.h"

#include <cstdint>

constexpr UINT IDD_VKD_RECORD = 337;
constexpr UINT IDD_VKD_RECORD_SPLIT = 699;

class zuRSetupVKDRecordDlg : public family_page_dialog {
public:
    // Child ids of the created schedule controls.
    static constexpr int ID_MAIN_STRIP = 9991; // the daily and the weekly strip share it
    static constexpr int ID_DAILY_ALARM_GRID = 9992;
    static constexpr int ID_DAILY_CONTINUOUS_GRID = 9993;
    static constexpr int ID_DAILY_MOTION_GRID = 9994;
    static constexpr int ID_WEEKLY_ALARM_GRID = 9996;
    static constexpr int ID_WEEKLY_CONTINUOUS_GRID = 9997;
    static constexpr int ID_WEEKLY_MOTION_GRID = 9998;
    static constexpr int ID_SELECT_LEGEND = 9999;
    static constexpr int ID_CANCEL_LEGEND = 10000;
    static constexpr int ID_DAILY_ALARM_STRIP = 10001;
    static constexpr int ID_WEEKLY_ALARM_STRIP = 10002;

    // What one row of the two tables shows of an entry.
    using row_texts = vkd_row_texts;

    zuRSetupVKDRecordDlg();

    void setOwner(CWnd* owner) { m_owner = owner; }
    void setRecord(BYTE* record) { m_record = record; }
    void takeValues(const page_values& values) override;
    void saveToRecord() override { saveShownGroup(); }
    void loadFromRecord() override { reloadFirstGroup(); }

    void saveShownGroup();
    void reloadFirstGroup();
    static int groupFirstChannel(int group);
    int shownGroup() const { return m_shownGroup; }

    // The entry's texts into `out`; what the rules do not reach keeps its value.
    void formatEntryRow(const RecordEntryVKD& entry, row_texts& out) const;
    const row_texts& advancedRow(int row) const { return m_advanced[row & 3]; }
    const row_texts& manualRow(int row) const { return m_manual[row & 3]; }

    // The schedule controls, for tests that act on them.
    zuRSetupRecordPropertyVKDDaily& dailyStrip() { return m_dailyStrip; }
    zuRSetupRecordPropertyVKDWeekly& weeklyStrip() { return m_weeklyStrip; }
    zuRSetupRecordPropertyVKDDaily& dailyAlarmStrip() { return m_dailyAlarmStrip; }
    zuRSetupRecordPropertyVKDWeekly& weeklyAlarmStrip() { return m_weeklyAlarmStrip; }
    zuRSetupRecordTableVKD& dailyGrid(int kind) { return m_dailyGrids[kind]; }
    zuRSetupRecordTableVKDEx& weeklyGrid(int kind) { return m_weeklyGrids[kind]; }
    enum grid_kind { alarm_grid, continuous_grid, motion_grid };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnGroupSelected(UINT id);
    afx_msg void OnScheduleModeChanged();
    afx_msg void OnDayChanged();
    afx_msg void OnRecordModeSelected();
    afx_msg void OnPanicChanged();
    afx_msg void OnListChoice();
    afx_msg void OnAdvancedSet();
    afx_msg void OnRecordSet();
    afx_msg LRESULT OnStripChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGridChanged(WPARAM wParam, LPARAM lParam);

private:
    // One schedule's working copies: 16 channels x 24 hours (daily) or x 7 x 24 (weekly).
    using daily_entries = RecordEntryVKD[VKD_CHANNELS][24];
    using weekly_entries = RecordEntryVKD[VKD_CHANNELS][7][24];
    using daily_flags = std::uint8_t[VKD_CHANNELS][24];
    using weekly_flags = std::uint8_t[VKD_CHANNELS][7][24];

    bool split() const;
    setup::record_view record() const;
    int day() const { return m_day >= 0 && m_day < 7 ? m_day : 0; }
    void setTexts();
    void fillLists();
    void createScheduleControls();
    void showScheduleSet(int mode);
    void loadGroup(int first);
    void saveGroup(int first);
    void refreshGroup(int first);
    void selectGroup(int group);
    void labelGroup(int group);
    void feedDailyGrids(int first);
    void feedWeeklyGrids(int first);
    void feedWeeklyStrip(zuRSetupRecordPropertyVKDWeekly& strip, const weekly_entries& copy, int first);
    void takeWeeklyStrip(const zuRSetupRecordPropertyVKDWeekly& strip, weekly_entries& copy, int first);
    void showStripRows(bool alarmStrip);
    void showManualEntries(int first);
    void showAdvancedRow(int row, const RecordEntryVKD& entry);
    void showManualRow(int row, const RecordEntryVKD& entry);
    void setUpRecordDialog(class zuRSetupRecordDlg& dlg) const;
    void OnManualSet();
    void OnAlarmSet();
    void runScheduleSet(bool alarm);
    void repaintSchedules();

    CWnd* m_owner = nullptr;
    BYTE* m_record = nullptr;
    int m_videoSystem = 0;
    int m_shownGroup = 0;

    int m_scheduleMode = -1;
    int m_preEvent = -1;
    int m_postEvent = -1;
    int m_intensive = -1;
    int m_intensivePriority = -1;
    int m_panic = -1;
    int m_panicTime = -1;
    int m_day = -1;
    int m_recordPage = -1;

    row_texts m_advanced[4];
    row_texts m_manual[4];

    daily_entries m_daily{};
    daily_entries m_dailyAlarm{};
    weekly_entries m_weekly{};
    weekly_entries m_weeklyAlarm{};
    daily_flags m_dailyFlags[3]{};   // by grid_kind
    weekly_flags m_weeklyFlags[3]{}; // by grid_kind

    zuRSetupRecordPropertyVKDDaily m_dailyStrip;
    zuRSetupRecordPropertyVKDWeekly m_weeklyStrip;
    zuRSetupRecordPropertyVKDDaily m_dailyAlarmStrip;
    zuRSetupRecordPropertyVKDWeekly m_weeklyAlarmStrip;
    zuRSetupRecordTableVKD m_dailyGrids[3];
    zuRSetupRecordTableVKDEx m_weeklyGrids[3];
    zuRSetupRecordIcon m_selectLegend;
    zuRSetupRecordIcon m_cancelLegend;

    DECLARE_MESSAGE_MAP()
};
