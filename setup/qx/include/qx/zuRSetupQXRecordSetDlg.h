#pragma once
// The QX "Set Record Parameter" dialog: image size, frame rate, quality and audio of sixteen channels
// in two grids of eight (group A channels 1-8, group B 9-16), over a copy of a schedule (the hours
// from the first to the last hour) or of the record block (the panic values). Each group's frame
// budget shows below it; OK is enabled only while no group is over its capacity. The caller's copy
// is written at OK and only then.

#include "com/host.h"
#include "grid/zuSpread.h"
#include "ui/afx.h"

#include <array>
#include <span>

constexpr UINT IDD_QX_RECORD_SET = 363;

class zuRSetupQXRecordSetDlg : public CDialog {
public:
    static constexpr int IDC_GROUP_A = 1002;
    static constexpr int IDC_GROUP_B = 1016;
    static constexpr int IDC_BUDGET_A = 6285;
    static constexpr int IDC_BUDGET_B = 6286;
    static constexpr int ROWS = 8;
    // Grid columns: channel title, then the four drop-down cells.
    static constexpr int COL_TITLE = 1, COL_SIZE = 2, COL_RATE = 3, COL_QUALITY = 4, COL_AUDIO = 5;

    zuRSetupQXRecordSetDlg();
    ~zuRSetupQXRecordSetDlg() override;

    // The opening page's setters, in this order, before DoModal; the hours only for a schedule.
    void setStartHour(int hour) { m_firstHour = hour; }
    void setEndHour(int hour) { m_lastHour = hour; }
    void setModel(int model) { m_model = model; }
    void setBlocks(BYTE* recordBlock, BYTE* cameraBlock, BYTE* record);
    // One of: a continuous/motion schedule copy, an alarm schedule copy (1,920 bytes each), a record
    // block copy (30,808 bytes, its panic values).
    void setScheduleBuffer(BYTE* buffer) { m_schedule = buffer; }
    void setCellBuffer(BYTE* buffer) { m_alarm = buffer; }
    void setPanicBuffer(BYTE* buffer) { m_panic = buffer; }

    zuSpread& groupA() { return m_gridA; }
    zuSpread& groupB() { return m_gridB; }

    // Frames one grid uses: its rows' frame rates times their size factors, in single precision.
    float getUsingFrame(bool pal, zuSpread& grid);
    // Both groups' budgets to their lines, and OK enabled while the groups in use fit. Returns 1.
    int recordCalc();

    // The arithmetic behind them: rows given as (rate index, size index) pairs.
    struct budget_row {
        int rate;
        int size;
    };
    static float FramesUsed(bool pal, std::span<const budget_row> rows);
    // What is left of the capacity (246 NTSC, 206 PAL) once `used` is rounded up.
    static int Remaining(bool pal, float used);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    BYTE* buffer() const;
    bool pal() const;
    int channels() const;
    bool groupBInUse() const { return channels() > ROWS; }
    void fillLists(zuSpread& grid);
    void load(zuSpread& grid, int firstChannel);
    void save(zuSpread& grid, int firstChannel);

    BYTE* m_schedule = nullptr;
    BYTE* m_alarm = nullptr;
    BYTE* m_panic = nullptr;
    BYTE* m_recordBlock = nullptr;
    BYTE* m_cameraBlock = nullptr;
    BYTE* m_record = nullptr;
    zuSpread m_gridA;
    zuSpread m_gridB;
    int m_firstHour = 0;
    int m_lastHour = 0;
    int m_model = 0;
    com::event_sink_map m_sinks;
};
