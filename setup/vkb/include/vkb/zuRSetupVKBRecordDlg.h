#pragma once
// The VKB full record page over a 16- or an 8-channel record: the schedule mode and the eight
// schedule sets, per channel and hour the continuous/motion and the alarm record properties and the
// three hour schedules, the panic record properties, the event times, intensive and panic recording;
// four channels at a time. Its Set buttons open the record-settings dialog on the shown four and
// write the result only when the recorder's frame budget holds.

#include "setup/family_page.h"
#include "setup/record_settings.h"
#include "setup/record_strips.h"
#include "setup/record_tables.h"
#include "setup/record_view.h"
#include "vkb/vkb_record.h"

constexpr UINT IDD_VKB_RECORD = 250;
constexpr UINT IDD_VKB_RECORD_65 = 341;

class zuRSetupRecordDlg;

class zuRSetupVKBRecordDlg : public family_page_dialog {
public:
    // Child ids of the created schedule controls.
    static constexpr int ID_ALARM_STRIP = 9991;
    static constexpr int ID_ALARM_GRID = 9992;
    static constexpr int ID_CM_STRIP = 9993;
    static constexpr int ID_CONTINUOUS_GRID = 9994;
    static constexpr int ID_MOTION_GRID = 9995;

    using row_texts = record_row_texts;
    enum section { alarm_rows, cm_rows, panic_rows };

    zuRSetupVKBRecordDlg();

    void setOwner(CWnd* owner) { m_owner = owner; }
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

    static int firstChannelOfGroup(int group);
    int cameraGroup() const { return m_group; }
    int scheduleSet() const { return m_set; }

    // The entry's texts into `out`; what the rules do not reach keeps its value.
    void formatEntry(const RecordEntryVKB& entry, row_texts& out) const;
    const row_texts& row(section s, int r) const { return m_rows[s][r & 3]; }

    // The schedule controls, for tests that act on them.
    zuRSetupRecordPropertyVKB& alarmStrip() { return m_alarmStrip; }
    zuRSetupRecordPropertyVKB& cmStrip() { return m_cmStrip; }
    zuRSetupRecordTableVKB& alarmGrid() { return m_alarmGrid; }
    zuRSetupRecordTableVKB& continuousGrid() { return m_continuousGrid; }
    zuRSetupRecordTableVKB& motionGrid() { return m_motionGrid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnCameraGroupClicked(UINT id);
    afx_msg void OnSetContinuousMotion();
    afx_msg void OnSetAlarm();
    afx_msg void OnSetPanic();
    afx_msg void OnScheduleModeChange();
    afx_msg void OnScheduleSetChange();
    afx_msg void OnPanicRecordingChange();
    afx_msg void OnListChoice();
    afx_msg void OnRecModeChange();
    afx_msg LRESULT OnStripChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGridChanged(WPARAM wParam, LPARAM lParam);

private:
    BYTE* data() const { return m_record16 != nullptr ? m_record16 : m_record8; }
    const vkb_layout& layout() const { return m_record16 != nullptr ? VKB16 : VKB8; }
    setup::record_view record() const { return setup::record_view(data(), layout().size); }
    int channels() const { return static_cast<int>(layout().channels); }
    bool validSet() const { return m_set >= 0 && m_set < static_cast<int>(VKB_SCHEDULE_SETS); }
    bool pal() const { return m_videoSystem != 0; }
    // Where channel `first`'s hour 0 lies in a block of the set, or nothing for a bad set or group.
    bool groupAt(const setup::layout_block& block, int set, int first, int stride, std::size_t& at) const;

    void setTexts();
    void fillLists();
    void applyVisibility();
    void createScheduleControls();
    void onCameraGroup(int group);
    void loadGroup(int first);
    void showGroup(int first);
    void saveGroup(int first);
    void saveHeader(int first);
    void exchangeSchedules(int first, int set, bool toRecord);
    void showStripRows(const zuRSetupRecordPropertyVKB& strip);
    void showPanicRows(int first);
    void offerEveryDaySet(bool offered);
    void followScheduleMode();
    void showLoadedSet(int first);
    void labelGroup(int group);
    void clearUnrecordedHours(int first, bool alarm);
    void repaintSchedules();

    // The Set paths.
    void setUpRecordDialog(zuRSetupRecordDlg& dlg, int mode) const;
    void runStripSet(bool alarm);
    float usedFrames(const setup::layout_block& cells, int first, int hour) const;
    bool budgetAllows(const setup::layout_block* cells, int first, int hour,
                      const RecordEntryVKB (&chosen)[4]);
    void shareAudioInputs(const setup::layout_block& cells, int first, int h0, int h1);

    CWnd* m_owner = nullptr;
    BYTE* m_record16 = nullptr;
    BYTE* m_record8 = nullptr;
    int m_videoSystem = 0;
    int m_group = 0;
    int m_set = -1;

    int m_scheduleMode = -1;
    int m_preEvent = -1;
    int m_postEvent = -1;
    int m_intensive = -1;
    int m_priority = -1;
    int m_panic = -1;
    int m_panicTime = -1;

    row_texts m_rows[3][4];

    zuRSetupRecordPropertyVKB m_alarmStrip;
    zuRSetupRecordPropertyVKB m_cmStrip;
    zuRSetupRecordTableVKB m_alarmGrid;
    zuRSetupRecordTableVKB m_continuousGrid;
    zuRSetupRecordTableVKB m_motionGrid;

    DECLARE_MESSAGE_MAP()
};
