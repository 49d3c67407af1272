#pragma once
// The schedule view of the QX continuous/motion and alarm pages: an hour ruler over the grid of
// channels by hours, the grid writing the record mode cells straight into one schedule of the record.

#include "setup/record_strips.h"
#include "setup/record_tables.h"
#include "ui/afx.h"

// Both schedule dialogs are made from this template.
constexpr UINT IDD_QX_RECORD_SCHEDULE = 361;

class qx_record_schedule_dlg : public CDialog {
public:
    static constexpr int IDC_RULER_PLACE = 358;
    static constexpr int IDC_GRID_PLACE = 364;
    static constexpr int IDC_RULER = 9992;
    static constexpr int IDC_GRID = 9993;

    void setModel(int model) { m_model = model; }
    // The schedule in the record whose mode cells the grid edits.
    void setSchedule(BYTE* schedule) { m_schedule = schedule; }
    // Hands the schedule to the grid in use and repaints it.
    void refresh();

    int model() const { return m_model; }
    BYTE* schedule() const { return m_schedule; }
    // The grid in use: 8 rows for an 8-channel model, else 16.
    virtual zuRSetupRecordTableBase& grid() = 0;
    zuRSetupRecordPropertyQX& ruler() { return m_ruler; }

protected:
    qx_record_schedule_dlg() : CDialog(IDD_QX_RECORD_SCHEDULE) {}
    bool eightRows() const;
    virtual void handModel() = 0;
    virtual void handSchedule() = 0;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg LRESULT OnGridChanged(WPARAM wParam, LPARAM lParam);

    zuRSetupRecordPropertyQX m_unusedStrip;
    zuRSetupRecordPropertyQX m_ruler;
    BYTE* m_schedule = nullptr;
    int m_model = 0;

    DECLARE_MESSAGE_MAP()
};

// The grid pair of a schedule dialog: 8 rows for an 8-channel model, else 16.
template <class Grid16, class Grid8> class qx_schedule_grids : public qx_record_schedule_dlg {
public:
    zuRSetupRecordTableBase& grid() override { return use(); }

protected:
    void handModel() override { use().setModel(m_model); }
    void handSchedule() override { use().setSchedule(m_schedule); }

private:
    Grid16& use() { return eightRows() ? m_grid8 : m_grid16; }

    Grid16 m_grid16;
    Grid8 m_grid8;
};

// Continuous/motion schedules: cells '0' off, '1' timer, '2' motion, '3' continuous and motion.
class zuRSetupQXMotionRecordScheduleDlg : public qx_schedule_grids<zuRSetupRecordTableQX, zuRSetupRecordTableQX8> {
private:
    zuRSetupAlarmRecordTableQX m_unusedGrid;
};

// Alarm schedules: cells '1' alarm record, '0' off.
class zuRSetupQXAlarmRecordScheduleDlg
    : public qx_schedule_grids<zuRSetupAlarmRecordTableQX, zuRSetupAlarmRecordTableQX8> {};
