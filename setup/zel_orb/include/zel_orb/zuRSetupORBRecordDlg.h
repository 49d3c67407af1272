#pragma once
// The ORB record tab: per camera the recording size, rate and quality within the recorder's frame
// budget, timer recording (a weekly schedule or daily hours), motion recording with its area, alarm
// recording with its hours, and the pre- and post-durations. The schedule and area editors it opens
// write into the record as soon as they end with OK.

#include "zel_orb/orb_page.h"

class zuDrawInterface;

constexpr UINT IDD_ORB_RECORD = 162;

class zuRSetupORBRecordDlg : public orb_page {
public:
    // Frames per second the recorder records, summed over the cameras, each weighted by its size.
    static constexpr int BUDGET_NTSC = 123;
    static constexpr int BUDGET_PAL = 103;

    zuRSetupORBRecordDlg();

    // The caller's draw object the motion-area editor takes its picture from; none shows black.
    void setPictureSource(zuDrawInterface* source) { m_pictureSource = source; }

    void loadFromRecord() override;
    void saveToRecord() override;

    // The budget left after the four cameras' choices; rewrites the budget line.
    int updateFrameBudget();
    // Whether the budget holds; warns when it does not.
    bool checkFrameBudget();
    // 1, 2, 4 for size index 0, 1, 2; a camera without a size weighs nothing.
    static int sizeWeight(int sizeIndex);
    void rememberSizeRate();
    void restoreSizeRate();
    // camera 1..4
    void enableTimerHours(int camera, bool enable);
    void enableMotionRow(int camera, bool enable);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnSizeRateChanged(UINT id);
    afx_msg void OnTimerRecordChanged(UINT id);
    afx_msg void OnTimerModeChanged(UINT id);
    afx_msg void OnRegionChanged(UINT id);
    afx_msg void OnChoiceChanged(UINT id);
    afx_msg void OnHourKillFocus(UINT id);
    afx_msg void OnHourChange(UINT) {}

private:
    void setTexts();
    void fillLists();
    // The frames per second of a rate index in the page's video system; none counts 0.
    int framesOf(int rateIndex) const;
    void openSchedule(int camera);
    void openMotionArea(int camera);

    int m_size[4] = {};
    int m_alarmRecord[4] = {};
    int m_timerMode[4] = {};
    int m_motion[4] = {};
    int m_preAlarm = 0;
    int m_preMotion = 0;
    int m_quality[4] = {};
    int m_rate[4] = {};
    int m_region[4] = {};
    int m_sensitivity[4] = {};
    int m_timerRecord[4] = {};
    int m_alarmStart[4] = {};
    int m_alarmStop[4] = {};
    int m_timerStart[4] = {};
    int m_timerStop[4] = {};
    CString m_budgetLine;
    int m_postAlarm = 0;
    int m_postMotion = 0;
    zuDrawInterface* m_pictureSource = nullptr;
    int m_videoSystem = 0;
    int m_rememberedSize[4] = {};
    int m_rememberedRate[4] = {};

    DECLARE_MESSAGE_MAP()
};
