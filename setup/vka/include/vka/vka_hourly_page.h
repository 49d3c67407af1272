#pragma once
// What the normal and intensive record pages share: eight schedules chosen by a mode and a day list,
// each with 24 hourly parameter entries held by an hour strip and shown in a list, and the schedule
// grid view. Every change reaches the record block at once: after a strip mouse-up, after the
// parameter editor's OK and on every grid command.

#include "ui/afx/common_controls.h"
#include "vka/vka_page.h"
#include "vka/zuRSetupVKARecordScheduleDlg.h"

#include <cstdint>
#include <vector>

class vka_hourly_page : public vka_page {
public:
    static constexpr int IDC_MODE_GROUP = 644;
    static constexpr int IDC_SCHEDULE_MODE = 356;
    static constexpr int IDC_DAY = 381;
    static constexpr int IDC_VIEW_GROUP = 96;
    static constexpr int IDC_PARAMETER_VIEW = 367;
    static constexpr int IDC_SCHEDULE_VIEW = 368;
    static constexpr int IDC_STRIP_PLACE = 357;
    static constexpr int IDC_LIST = 347;
    static constexpr int IDC_SET = 355;
    static constexpr int IDC_STRIP = 9991;
    static constexpr int SINGLE_SCHEDULE = 7;

    // The schedule index shown: 7 while the mode list stands on its first item, else the day.
    int scheduleIndex();
    zuRSetupRecordPropertyVKA& strip() { return m_strip; }
    zuRSetupVKARecordScheduleDlg& schedulePage() { return m_schedule; }
    CListCtrl& list() { return m_list; }
    // The parameter editor while it is open (the record dialog's close ends it first).
    CDialog* parameterDialog() const { return m_parameterDialog; }

protected:
    struct shape {
        UINT templateId;
        std::size_t entrySize;
        std::size_t entries;   // record offset of schedule 0's first entry
        std::size_t schedules; // record offset of schedule 0
        int scheduleX, scheduleY;
    };
    vka_hourly_page(const shape& s);

    BOOL OnInitDialog() override;
    void LoadVal() override;
    void SaveVal() override {}

    // The rows of the lists from one entry.
    virtual void fillLists(const std::uint8_t* entry) = 0;
    // The intensive page's grid reads the hours' conditions.
    virtual bool givesSettings() const { return false; }
    // The first item of the mode list at start.
    virtual int initialScheduleMode() = 0;

    void fillRateQualityRow(int row, int resolution, int rate, int quality, int audio);
    void setColumns(std::initializer_list<std::pair<int, int>> columns);
    std::uint8_t* entriesOf(int schedule);
    void firstSelectedEntry(std::uint8_t* out);
    void reselect();
    void saveStrip();
    void fillFromStrip();
    int rows() const;

    afx_msg void OnScheduleModeChanged();
    afx_msg void OnDayChanged();
    afx_msg void OnParameterView();
    afx_msg void OnScheduleView();
    afx_msg void OnSet();
    afx_msg LRESULT OnStripChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClose() {}

    CDialog* m_parameterDialog = nullptr;

private:
    void showView(bool schedule);

    shape m_shape;
    zuRSetupVKARecordScheduleDlg m_schedule;
    CListCtrl m_list;
    zuRSetupRecordPropertyVKA m_strip;

    DECLARE_MESSAGE_MAP()
};

constexpr UINT IDD_VKA_RECORD_NORMAL = 312;
constexpr UINT IDD_VKA_RECORD_PANIC = 315;
constexpr UINT IDD_VKA_RECORD_INTENSIVE = 313;
constexpr UINT IDD_VKA_RECORD_TYPE = 314;

class zuRSetupVKARecordSub2Dlg : public vka_hourly_page {
public:
    zuRSetupVKARecordSub2Dlg();

protected:
    BOOL OnInitDialog() override;
    void fillLists(const std::uint8_t* entry) override;
    int initialScheduleMode() override;
};

class zuRSetupVKARecordSub3Dlg : public vka_hourly_page {
public:
    static constexpr int IDC_CONDITIONS = 348;
    static constexpr int IDC_CONDITIONS_LABEL = 538;
    static constexpr int IDC_PARAMETERS_LABEL = 97;

    zuRSetupVKARecordSub3Dlg();
    CListCtrl& conditions() { return m_conditions; }

protected:
    BOOL OnInitDialog() override;
    void fillLists(const std::uint8_t* entry) override;
    bool givesSettings() const override { return true; }
    int initialScheduleMode() override { return 0; }

private:
    CListCtrl m_conditions;
};

// The record type page. The record dialog holds one but never opens it, so the record type
// schedules and entries pass through the dialog as they came: it loads and saves nothing.
class zuRSetupVKARecordSub4Dlg : public vka_page {
public:
    zuRSetupVKARecordSub4Dlg() : vka_page(IDD_VKA_RECORD_TYPE) {}

protected:
    void LoadVal() override {}
    void SaveVal() override {}
};

// The panic record page: one entry edited through the parameter editor; its copies follow it.
class zuRSetupVKARecordSub5Dlg : public vka_page {
public:
    static constexpr int IDC_LIST = vka_hourly_page::IDC_LIST;
    static constexpr int IDC_SET = vka_hourly_page::IDC_SET;

    zuRSetupVKARecordSub5Dlg();
    CListCtrl& list() { return m_list; }
    CDialog* parameterDialog() const { return m_parameterDialog; }

protected:
    BOOL OnInitDialog() override;
    void LoadVal() override;
    // The edited entry over its seven copies.
    void SaveVal() override;

    afx_msg void OnSet();
    afx_msg void OnClose() {}

private:
    void fillList();

    CListCtrl m_list;
    CDialog* m_parameterDialog = nullptr;

    DECLARE_MESSAGE_MAP()
};
